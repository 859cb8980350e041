/*
 * Runs a list export from the user's side. It refuses an empty list, makes the Excel folder under
 * the run directory, and asks for a file name. It then has exportRows write the file while a
 * progress window advances, and reports any outcome other than Written.
 */
#include "exchange/list_export.h"

#include "data/row_source.h"
#include "exchange/spreadsheet_export.h"
#include "widgets/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString failed = u"失败"_s;

// The progress window: one bar, shown over the list's window while the rows are written.
class ExportProgressWindow : public QWidget {
public:
    ExportProgressWindow(QWidget *parent, int rows) : QWidget(parent, Qt::Window)
    {
        setObjectName(u"正在导出"_s);
        setWindowTitle(u"正在导出，请稍候......"_s);
        setFixedSize(419, 87);
        m_bar = new QProgressBar(this);
        m_bar->setFixedSize(400, 24);
        // The range is at least 1, since a 0 to 0 range makes QProgressBar show a busy indicator
        // instead.
        m_bar->setRange(0, std::max(1, rows));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_bar, 0, Qt::AlignCenter);
    }

    void advanceTo(int rows)
    {
        m_bar->setValue(rows);
        // Lets the bar repaint while the export runs on this thread, without letting clicks or
        // keys reach any window.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QProgressBar *m_bar = nullptr;
};

} // namespace

void exportList(const RowSource &rows, const QString &sheetName, const QString &runDirectory,
                Prompter &prompter, QWidget *parent)
{
    if (rows.rowCount() == 0) {
        prompter.message(parent, u"当前列表没有可导出的数据。"_s, u"温馨提示"_s,
                         PromptIcon::Information);
        return;
    }
    const QString directory = runDirectory + u"/Excel"_s;
    QDir().mkpath(directory);
    QString fileName = prompter.saveFileName(parent, u"导出Excel"_s, directory,
                                             u"Excel文件(*.xls);;Excel 工作簿(*.xlsx)"_s);
    if (fileName.isEmpty())
        return;
    // A name without either extension gets .xls: "report" becomes "report.xls", and "report.csv"
    // becomes "report.csv.xls".
    if (!fileName.endsWith(u".xls"_s, Qt::CaseInsensitive) &&
        !fileName.endsWith(u".xlsx"_s, Qt::CaseInsensitive)) {
        fileName += u".xls"_s;
    }
    ExportProgressWindow progress(parent, rows.rowCount());
    progress.show();
    // The callback always answers true, so the export is never cancelled from here; refusals and
    // failures both reach the message below.
    const ExportResult result = exportRows(rows, sheetName, fileName, [&progress](int written) {
        progress.advanceTo(written);
        return true;
    });
    progress.close();
    if (result.outcome != ExportOutcome::Written) {
        prompter.message(parent, u"导出Excel文件失败！\n"_s + result.error, failed,
                         PromptIcon::Critical);
    }
}

} // namespace cxycg
