/*
 * Builds the import dialog: a preview list over its own ImportRowsModel, a summary label, a hidden
 * progress bar, the two buttons and a status bar. The first show queues extract(), which asks for
 * the start row, reads the workbook's first sheet while reporting the rows read, fills the preview
 * and marks unregistered sites. Accepting copies the preview rows into the target model in chunks,
 * repainting between them, then emits imported() and closes. setBusy() gates both buttons, and
 * accepting stays off until an extraction has succeeded.
 */
#include "exchange/data_import_dialog.h"

#include "exchange/import_rows_model.h"
#include "widgets/cell_colour_list.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

constexpr int previewColumnWidth = 70;
// The rows copied between two repaints of the progress bar.
constexpr int rowsPerStep = 5000;

// Lets the window repaint its status and progress while a long step runs; input waits, so no
// button is pressed twice.
void repaintNow()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// The preview model is parented to the dialog; the target model and the database are held by
// reference, so both must outlive the dialog.
DataImportDialog::DataImportDialog(const QString &fileName, Database &database, Prompter &prompter,
                                   ImportRowsModel &target, QWidget *parent)
    : QDialog(parent), m_fileName(fileName), m_database(database), m_prompter(prompter),
      m_target(target), m_preview(new ImportRowsModel(this))
{
    setWindowTitle(u"数据导入"_s);
    setModal(true);
    resize(900, 560);

    m_list = named(new CellColourListView(this), u"超级列表框_导入预览"_s);
    m_list->setModel(m_preview);
    m_list->horizontalHeader()->setDefaultSectionSize(previewColumnWidth);
    m_list->verticalHeader()->setVisible(true);
    m_summary = named(new QLabel(this), u"标签_预览说明"_s);
    m_summary->setWordWrap(true);
    m_progress = named(new QProgressBar(this), u"进度条1"_s);
    m_progress->hide();
    m_accept = namedButton(u"按钮1"_s, u"确定导入"_s, this);
    m_accept->setDefault(true);
    m_cancel = namedButton(u"按钮2"_s, u"取消"_s, this);
    m_status = named(new QStatusBar(this), u"状态条1"_s);
    m_status->setSizeGripEnabled(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addStretch();
    buttons->addWidget(m_accept);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    connect(m_accept, &QPushButton::clicked, this, &DataImportDialog::acceptRows);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both buttons start disabled, so nothing can be pressed before extract() has run.
    setBusy(true);
}

void DataImportDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent fires again when a hidden dialog is shown anew; the flag keeps extract() to its
    // first showing.
    if (!m_started) {
        m_started = true;
        // Once the dialog is on the screen, so the question and the progress show over it.
        QTimer::singleShot(0, this, &DataImportDialog::extract);
    }
}

void DataImportDialog::setBusy(bool busy)
{
    m_accept->setEnabled(!busy && m_extracted);
    m_cancel->setEnabled(!busy);
}

// Loops until an answer trims to a non-negative integer: " 3 " gives 3, while "-1" or "abc" asks
// again with the bad answer quoted. The default "2" skips the title row, and 0 (a cancel) takes
// row 1 too.
int DataImportDialog::askStartRow()
{
    QString prompt = u"请输入EXCEL数据开始的行号,行号从1开始。"_s;
    for (;;) {
        const std::optional<QString> answer =
            m_prompter.inputText(this, u"输入行号"_s, prompt, u"2"_s);
        // A cancelled box takes every row, the first one too.
        if (!answer)
            return 0;
        bool ok = false;
        const int row = answer->trimmed().toInt(&ok);
        if (ok && row >= 0)
            return row;
        prompt = u"“%1”不是行号。请输入EXCEL数据开始的行号,行号从1开始。"_s.arg(*answer);
    }
}

void DataImportDialog::extract()
{
    // The question comes before the busy status, so the box is answered while the dialog is still
    // idle.
    const int startRow = askStartRow();
    m_status->showMessage(u"正在提取数据请稍等............................"_s);
    setBusy(true);
    repaintNow();

    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(m_fileName, &sheet, [this](int rows) {
        m_status->showMessage(u"正在提取数据请稍等……已读 %1 行"_s.arg(rows));
        repaintNow();
    });
    // m_extracted stays false here, so setBusy(false) re-enables only the cancel button.
    if (!result.ok()) {
        m_status->showMessage(u"数据提取失败"_s);
        m_summary->setText(result.error);
        setBusy(false);
        m_prompter.message(this, result.error, u"无法导入"_s, PromptIcon::Warning);
        return;
    }
    const ImportPreview preview = previewRows(sheet, startRow);
    m_preview->setTitles(preview.titles);
    m_preview->setRows(preview.rows);
    QSet<QString> unknown;
    QString siteNote;
    // When the site names cannot be read, nothing is highlighted and no note is added; the preview
    // still shows every row.
    if (unknownSites(m_database, preview.rows, &unknown)) {
        m_preview->setUnknownSites(unknown);
        if (!unknown.isEmpty()) {
            // The unknown names are sorted and at most eight are listed: with ten unknown sites,
            // the note counts 10, shows the first eight and ends with "……".
            QStringList names(unknown.cbegin(), unknown.cend());
            names.sort();
            for (QString &name : names)
                name = name.isEmpty() ? u"（空）"_s : u"“%1”"_s.arg(name);
            siteNote =
                u" 有 %1 个仓库名称不是已录入的仓库（黄色标出，保存后照样记入）：%2"_s
                    .arg(names.size())
                    .arg(names.mid(0, 8).join(u"、") + (names.size() > 8 ? u"……"_s : QString()));
        }
    }
    // A cancelled start-row question gives 0, which the summary shows as row 1.
    m_summary->setText(u"工作表“%1”，从第 %2 行起共 %3 行，%4 列。"_s.arg(sheet.sheetName)
                           .arg(qMax(startRow, 1))
                           .arg(preview.rows.size())
                           .arg(preview.titles.size()) +
                       siteNote);
    m_extracted = true;
    m_status->showMessage(u"数据提取完成"_s);
    setBusy(false);
}

void DataImportDialog::acceptRows()
{
    m_status->showMessage(u"正在导入数据,请稍候..."_s);
    const QList<ImportRow> &rows = m_preview->rows();
    m_progress->setMaximum(static_cast<int>(rows.size()));
    m_progress->setValue(0);
    m_progress->show();
    setBusy(true);
    m_target.setTitles(m_preview->titles());
    // The target's rows are replaced, not merged with what it held.
    m_target.clearRows();
    m_target.setUnknownSites(m_preview->unknownSites());
    // With 12000 rows the chunks start at 0, 5000 and 10000, and the bar shows 5000, 10000, then
    // 12000, the last value clamped by qMin. An empty preview runs no chunk at all.
    for (qsizetype from = 0; from < rows.size(); from += rowsPerStep) {
        m_target.appendRows(rows.mid(from, rowsPerStep));
        m_status->showMessage(u"正在导入..."_s);
        m_progress->setValue(static_cast<int>(qMin(from + rowsPerStep, rows.size())));
        repaintNow();
    }
    m_progress->hide();
    m_status->showMessage(u"数据导入完成"_s);
    // Said over the history window, which stays open when this one closes.
    m_prompter.balloon(parentWidget() ? parentWidget() : this, u"数据导入成功！"_s);
    emit imported();
    accept();
}

} // namespace cxycg
