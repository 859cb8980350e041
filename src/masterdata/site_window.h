#pragma once

#include "masterdata/site_store.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace cxycg {

struct DataComponents;
class NumberedList;
class Prompter;

// "项目名称增加": adds, renames and deletes the site warehouses. The main window shows it as a
// window of its own; the purchase entry window opens it as a modal dialog. Every note goes into
// the balloon at the mouse pointer; only a failed write is a message box.
class SiteWindow : public QDialog {
    Q_OBJECT

public:
    SiteWindow(DataComponents &data, Prompter &prompter, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void showNextNumber();
    void refillList();
    void add();
    void rename();
    void deleteSelected();
    void selectRow(int row);
    void openRowForRename(int row);
    Site siteOfRow(int row) const;
    void note(const QString &text);

    DataComponents &m_data;
    Prompter &m_prompter;
    // The site of the list row last selected or double-clicked; a double click makes its name
    // the one "X 修改" renames.
    Site m_remembered;

    NumberedList *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_nextNumber = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace cxycg
