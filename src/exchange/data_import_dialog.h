#pragma once

#include "exchange/history_import.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace cxycg {

class CellColourListView;
class Database;
class ImportRowsModel;
class Prompter;

// "数据导入": reads the first sheet of the chosen workbook into its preview list, from the row
// the user names on, with the sheet's first row as the titles and unregistered sites
// highlighted. "确定导入" hands the rows to the history import window; "取消" leaves it as it
// was. A file that cannot be read is said in the status bar and a message, and only "取消"
// stays offered.
class DataImportDialog : public QDialog {
    Q_OBJECT

public:
    // Copies the accepted rows into the target list (the history window's).
    DataImportDialog(const QString &fileName, Database &database, Prompter &prompter,
                     ImportRowsModel &target, QWidget *parent = nullptr);

    // Asks for the start row, then reads the file. Called once the dialog shows.
    void extract();

    ImportRowsModel *preview() const { return m_preview; }
    bool extracted() const { return m_extracted; }

signals:
    // The rows went into the target list.
    void imported();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void acceptRows();
    int askStartRow();
    void setBusy(bool busy);

    QString m_fileName;
    Database &m_database;
    Prompter &m_prompter;
    ImportRowsModel &m_target;
    ImportRowsModel *m_preview;
    CellColourListView *m_list;
    QLabel *m_summary;
    QProgressBar *m_progress;
    QPushButton *m_accept;
    QPushButton *m_cancel;
    QStatusBar *m_status;
    bool m_started = false;
    bool m_extracted = false;
};

} // namespace cxycg
