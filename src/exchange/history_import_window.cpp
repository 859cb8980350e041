/*
 * Builds the history import window and runs its two steps. importFile hands a chosen workbook and
 * the shared ImportRowsModel to DataImportDialog. save passes the model's rows, with the date
 * box's day, to storeImportedRows. The model is the only state the two steps share: the list view
 * shows it, and showCount follows its resets and insertions. After a store, the model is cut down
 * to the refused rows, the change counter is raised and announced, and the sales table is
 * refreshed for the site of the last row.
 */
#include "exchange/history_import_window.h"

#include "data/data_components.h"
#include "data/purchase_change.h"
#include "data/session.h"
#include "exchange/data_import_dialog.h"
#include "exchange/history_import.h"
#include "exchange/import_rows_model.h"
#include "purchasing/line_store.h"
#include "purchasing/sales_table_refresh.h"
#include "widgets/cell_colour_list.h"
#include "widgets/date_box.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// How many refused rows a message names; the rest stay in the list, highlighted.
constexpr int refusalsNamed = 15;

} // namespace

HistoryImportWindow::HistoryImportWindow(Session &session, DataComponents &data, Prompter &prompter,
                                         SalesTableLink &salesTable, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_data(data), m_prompter(prompter),
      m_salesTable(salesTable), m_rows(new ImportRowsModel(this))
{
    setWindowTitle(
        u"历史记录导入{警告：导入记录仓库名称必须与已录入仓库名称一致，否则系统出错无效}"_s);
    resize(980, 600);

    m_toolBar = named(new QToolBar(this), u"工具条_顶部"_s);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction *importAction = m_toolBar->addAction(u"导入"_s, this, &HistoryImportWindow::importFile);
    importAction->setToolTip(u"导入EXCL到数据库"_s);
    importAction->setShortcut(QKeySequence::Open);
    QAction *saveAction = m_toolBar->addAction(u"保存"_s, this, &HistoryImportWindow::save);
    saveAction->setToolTip(u"写出EXCL到数据库"_s);
    saveAction->setShortcut(QKeySequence::Save);
    m_toolBar->addAction(u"帮助"_s, this, [this] {
        m_prompter.balloon(this, u"“导入”选择.xls或.xlsx文件，核对预览后“确定导入”，再按“保存”"
                                 u"记入未审批明细。"_s);
    });
    m_toolBar->addAction(u"关于"_s, this,
                         [this] { m_prompter.balloon(this, u"智能系统，无所不能！"_s); });
    m_toolBar->addAction(u"退出"_s, this, &QWidget::close);

    m_date = named(new DateBox(this), u"日期框1"_s);
    m_date->setValue(QDateTime::currentDateTime());
    m_issueNumber = named(new QLineEdit(this), u"编辑框_cd编号"_s);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(u"日期："_s, this));
    dateRow->addWidget(m_date);
    dateRow->addSpacing(12);
    dateRow->addWidget(m_issueNumber);
    dateRow->addStretch();

    m_rows->setTitles(defaultImportTitles());
    m_list = named(new CellColourListView(this), u"超级列表框_主窗口"_s);
    m_list->setModel(m_rows);
    m_list->horizontalHeader()->setDefaultSectionSize(90);
    m_list->verticalHeader()->setVisible(true);
    m_count = named(new QLabel(this), u"标签_行数"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 4);
    layout->addWidget(m_toolBar);
    layout->addLayout(dateRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_count);
    // Both signals are needed, because setRows and keepRefused reset the model while appendRows
    // inserts into it, and the count line must follow either change.
    connect(m_rows, &QAbstractItemModel::modelReset, this, &HistoryImportWindow::showCount);
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, &HistoryImportWindow::showCount);
    showCount();
}

void HistoryImportWindow::showCount()
{
    // Counts the rows whose site cell is in the model's unknown set; for example, 120 rows with 3
    // such give "共 120 行，其中 3 行…".
    int unknown = 0;
    const int rows = m_rows->rowCount();
    for (int row = 0; row < rows; ++row)
        unknown += m_rows->isUnknownSite(row) ? 1 : 0;
    QString text = u"共 %1 行"_s.arg(rows);
    if (unknown > 0)
        text += u"，其中 %1 行的仓库名称不是已录入的仓库（黄色标出）"_s.arg(unknown);
    m_count->setText(text);
}

void HistoryImportWindow::importFile()
{
    const QString file =
        m_prompter.openFileName(this, u"选择要导入的Excel文件"_s, m_session.runDirectory,
                                u"Excel工作簿 (*.xls *.xlsx);;所有文件 (*)"_s);
    // An empty name means the file dialog was cancelled, and nothing changes.
    if (file.isEmpty())
        return;
    DataImportDialog dialog(file, m_data.shared, m_prompter, *m_rows, this);
    dialog.exec();
}

void HistoryImportWindow::save()
{
    // This check must come first, since constLast below is undefined on an empty list.
    if (m_rows->rowCount() == 0) {
        m_prompter.balloon(this, u"导入Excel_失败！"_s);
        return;
    }
    // A copy taken before keepRefused replaces the model's rows, so the refused indices, which
    // point into the rows as sent, can still be read below.
    const QList<ImportRow> rows = m_rows->rows();
    const QString lastSite = rows.constLast().cells.value(SiteColumn);
    // The wait cursor is restored before any message box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ImportReport report = storeImportedRows(m_data.shared, rows, m_date->value().date());
    QApplication::restoreOverrideCursor();
    // Returns before keepRefused, so on a store error the list keeps every row.
    if (!report.storeError.isEmpty()) {
        m_prompter.message(this,
                           u"写入数据失败，原因为："_s + report.storeError +
                               u"\n\n没有记入任何一行，列表保持原样。"_s,
                           u"错误"_s, PromptIcon::Warning);
        return;
    }
    m_rows->keepRefused(report.refused);
    m_issueNumber->clear();
    // The counter is raised and the sales table refreshed only when at least one row went in; a
    // failure to write the counter is shown but does not stop the refresh.
    if (report.stored > 0) {
        ++m_session.changeCounter;
        QString error;
        if (!announcePurchaseChange(m_session, m_data.shared, &error))
            m_prompter.balloon(this, u"无法写入设置文件中的变更计数："_s + error);
        m_salesTable.refreshAfterStore(lastSite);
    }
    if (report.complete()) {
        m_prompter.balloon(this, u"导入Excel_OK！"_s);
        return;
    }
    QStringList lines;
    // At most refusalsNamed rows are named: with 20 refused, 15 lines follow and then "……另有 5 行".
    for (const RefusedRow &refused : report.refused.mid(0, refusalsNamed))
        lines << refusalText(rows.at(refused.index), refused.reason);
    if (report.refused.size() > refusalsNamed)
        lines << u"……另有 %1 行"_s.arg(report.refused.size() - refusalsNamed);
    m_prompter.message(
        this,
        u"已记入 %1 行；下列 %2 行没有记入，仍留在列表中（红色标出）：\n\n"_s.arg(report.stored)
                .arg(report.refused.size()) +
            lines.join(u'\n'),
        u"错误"_s, PromptIcon::Warning);
}

} // namespace cxycg
