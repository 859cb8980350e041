#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;

namespace cxycg {

class CellColourListView;
struct DataComponents;
class DateBox;
class ImportRowsModel;
class Prompter;
class SalesTableLink;
struct Session;

// "历史记录导入": purchase history from a workbook into the ledger. "导入" chooses the file and
// lets "数据导入" read it into the list; "保存" stores every row as a pending line with the
// date of the date box, all in one transaction, keeps the rows the table cannot hold in the
// list with the reason, raises the change counter and has the sales table show the last row's
// site.
class HistoryImportWindow : public QWidget {
    Q_OBJECT

public:
    HistoryImportWindow(Session &session, DataComponents &data, Prompter &prompter,
                        SalesTableLink &salesTable, QWidget *parent = nullptr);

    ImportRowsModel *rows() const { return m_rows; }

    // "导入", "保存".
    void importFile();
    void save();

private:
    void showCount();

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    SalesTableLink &m_salesTable;
    ImportRowsModel *m_rows;
    QToolBar *m_toolBar;
    DateBox *m_date;
    QLineEdit *m_issueNumber;
    CellColourListView *m_list;
    QLabel *m_count;
};

} // namespace cxycg
