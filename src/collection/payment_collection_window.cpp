/*
 * Shows every site's payment-out batches in a table that a background read fills, with a read-only
 * line of totals above it that follows the chosen cell. computeBatches starts the read and marks
 * the window busy; endReading undoes those marks, and showBatches hands the rows to the model,
 * clears the old total and widens the text columns. Choosing a cell runs showTotalsOf, which
 * records a site or a money column in m_shownColumn and m_shownSite; showTotals turns that pair
 * into text, and removeTickedRows reuses the pair to take the total again over the rows left.
 * printRows builds a preview from the model's printout.
 */
#include "collection/payment_collection_window.h"

#include "collection/collection_batches.h"
#include "collection/collection_model.h"
#include "collection/grid_report.h"
#include "data/background_read.h"
#include "data/data_components.h"
#include "data/session.h"
#include "data/text_forms.h"
#include "widgets/named_controls.h"
#include "widgets/picture_window.h"
#include "widgets/prompter.h"
#include "widgets/store_messages.h"
#include "widgets/table_look.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace cxycg {
namespace {

// How many rows, from the top, the header measures when a column is fitted to its contents;
// showBatches fits four columns with it after every read.
constexpr int fittedRows = 100;

} // namespace

PaymentCollectionWindow::PaymentCollectionWindow(Session &session, DataComponents &data,
                                                 Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_session(session), m_data(data), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("回款详细预览"));
    // A QDialog shows no maximise button unless this flag is set.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    buildControls();
    resize(1180, 640);
}

void PaymentCollectionWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *progressBox =
        named(new QGroupBox(QStringLiteral("进度"), this), QStringLiteral("分组框_进度"));
    auto *progressLayout = new QHBoxLayout(progressBox);
    m_progress = named(new QProgressBar(progressBox), QStringLiteral("进度条1"));
    // The range 0..100 is the resting state. computeBatches swaps it for 0..0, which QProgressBar
    // draws as a bar of unknown length, and endReading puts it back.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setMinimumWidth(160);
    progressLayout->addWidget(m_progress);
    bar->addWidget(progressBox);

    auto *print = namedButton(QStringLiteral("按钮_打印"), QStringLiteral("打印预览"), this);
    auto *remove = namedButton(QStringLiteral("按钮_删除"), QStringLiteral("删除选中项"), this);
    auto *refresh = namedButton(QStringLiteral("按钮_刷新"), QStringLiteral("查看数据"), this);
    print->setToolTip(QStringLiteral("打印预览（Ctrl+P）"));
    remove->setToolTip(QStringLiteral("从列表中移去勾选的行，不改动数据库（Delete）"));
    refresh->setToolTip(QStringLiteral("计算各项目各批次的回款情况（F5）"));
    // The tooltips name the keys that the last lines of this method bind to the same slots.
    for (QPushButton *button : {print, remove, refresh})
        bar->addWidget(button);
    m_totals = named(new QLineEdit(this), QStringLiteral("编辑框1"));
    m_totals->setReadOnly(true);
    m_totals->setPlaceholderText(QStringLiteral("点击项目名称或金额列，显示合计"));
    // The stretch factor of 1 lets the totals box take whatever width the buttons and pictures
    // leave.
    bar->addWidget(m_totals, 1);
    auto *decoration = named(new QLabel(this), QStringLiteral("图片框2"));
    decoration->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(24, 24));
    bar->addWidget(decoration);
    layout->addLayout(bar);

    // It stays hidden until a read is under way: computeBatches shows it and endReading hides it.
    m_busy = named(new BusyPicture(this), QStringLiteral("图片框_进度显示"));
    m_busy->hide();
    layout->addWidget(m_busy, 0, Qt::AlignHCenter);

    m_batchesRead = new BackgroundRead(m_data.background, this);
    m_model = new CollectionModel(this);
    m_grid = named(new QTableView(this), QStringLiteral("高级表格_明细表"));
    m_grid->setModel(m_model);
    setUpTableLook(*m_grid);
    // With single-cell selection there is one current cell, and its column alone decides which
    // total showTotalsOf takes.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int column = 0; column < CollectionModel::ColumnCount; ++column)
        m_grid->setColumnWidth(column, CollectionModel::screenWidth(column));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Columns fitted to their texts measure the first rows only: measuring a thousand rows of
    // each of four columns held the window up for a tenth of a second after every sum.
    m_grid->horizontalHeader()->setResizeContentsPrecision(fittedRows);
    layout->addWidget(m_grid, 1);

    connect(refresh, &QPushButton::clicked, this, &PaymentCollectionWindow::computeBatches);
    connect(remove, &QPushButton::clicked, this, &PaymentCollectionWindow::removeTickedRows);
    connect(print, &QPushButton::clicked, this, &PaymentCollectionWindow::printRows);
    // Moving the current cell by keys or mouse shows that column's total. An invalid index, with
    // no cell current, is ignored.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    showTotalsOf(current.row(), current.column());
            });
    // A click on the cell already current shows its totals again (another site's may show).
    connect(m_grid, &QTableView::clicked, this,
            [this](const QModelIndex &index) { showTotalsOf(index.row(), index.column()); });
    // These shortcuts belong to the dialog, so they act wherever focus sits inside it.
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this,
            &PaymentCollectionWindow::computeBatches);
    connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, this,
            &PaymentCollectionWindow::printRows);
    connect(new QShortcut(QKeySequence(Qt::Key_Delete), this), &QShortcut::activated, this,
            &PaymentCollectionWindow::removeTickedRows);
}

void PaymentCollectionWindow::computeBatches()
{
    // The store adds the batches up on the worker, a second or more on a big ledger; meanwhile
    // the window moves, scrolls and closes, and a second "查看数据" starts the sum afresh.
    m_busy->show();
    m_progress->setRange(0, 0);
    setCursor(Qt::BusyCursor);
    // readCollectionBatches runs on the worker and answers through one of the two callbacks. Both
    // callbacks start with endReading, so the busy picture, the cursor and the moving bar end with
    // the read whatever its outcome.
    m_batchesRead->start<QList<CollectionBatch>>(
        readCollectionBatches,
        [this](const QList<CollectionBatch> &batches) {
            endReading();
            showBatches(batches);
            // This is set after endReading has reset the bar to 0, so a finished read leaves the
            // bar full and a failed one leaves it empty.
            m_progress->setValue(100);
            if (batches.isEmpty())
                m_prompter.balloon(this, QStringLiteral("没有带出款编号的已审批记录"));
        },
        [this](const QString &error) {
            endReading();
            // The empty list clears the rows of any earlier read, so they do not stay on screen
            // beside the error.
            showBatches({});
            showStoreError(m_prompter, this, QStringLiteral("查询失败!") + error);
        });
}

void PaymentCollectionWindow::endReading()
{
    unsetCursor();
    m_busy->hide();
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
}

void PaymentCollectionWindow::showBatches(const QList<CollectionBatch> &batches)
{
    // The old total goes with the old rows: with m_shownColumn at -1, showTotals does nothing
    // until a cell is chosen again.
    m_shownColumn = -1;
    m_shownSite.clear();
    m_totals->clear();
    // The model receives today's date together with the batches, taken afresh on each refresh.
    m_model->setBatches(batches, QDate::currentDate());
    if (batches.isEmpty())
        return;
    // The site, the dates and the batch number are read whole: their columns grow to the widest
    // text of the first rows (fittedRows), never below their set widths.
    for (int column : {CollectionModel::Site, CollectionModel::IssueDate,
                       CollectionModel::PaymentDate, CollectionModel::PaymentRemark}) {
        m_grid->resizeColumnToContents(column);
        // For example, a site column whose first 100 rows fit in 70 pixels, but whose set width is
        // 90, goes back to 90.
        if (m_grid->columnWidth(column) < CollectionModel::screenWidth(column))
            m_grid->setColumnWidth(column, CollectionModel::screenWidth(column));
    }
}

void PaymentCollectionWindow::removeTickedRows()
{
    // An empty grid has nothing to remove and no total to take again.
    if (m_model->rowCount() == 0)
        return;
    {
        // m_removing is true only inside this block; the rollback restores false on leaving it,
        // before showTotals runs.
        const QScopedValueRollback<bool> removing(m_removing, true);
        m_model->removeTicked();
    }
    // The total shown was of the rows before; it is now taken again over the rows left.
    showTotals();
}

void PaymentCollectionWindow::showTotalsOf(int row, int column)
{
    // Calls made while rows are being removed, and calls for a row the model no longer has, change
    // nothing.
    if (m_removing || row < 0 || row >= m_model->rowCount())
        return;
    switch (column) {
    case CollectionModel::Site: {
        const QString site = m_model->batch(row).site;
        // A click that moves the current cell fires both currentChanged and clicked, so a second
        // call for the same site stops here. Money columns have no such check and are summed
        // again.
        if (m_shownColumn == column && site == m_shownSite)
            return;
        m_shownSite = site;
        break;
    }
    case CollectionModel::Sales:
    case CollectionModel::Purchases:
    case CollectionModel::Consumables:
    case CollectionModel::FixedAssets:
        // A column's total replaces the site's, so the site's shows again when it is chosen next.
        m_shownSite.clear();
        break;
    default:
        return;
    }
    m_shownColumn = column;
    showTotals();
}

void PaymentCollectionWindow::showTotals()
{
    QString label;
    double sum = 0;
    // The label follows m_shownColumn. -1, meaning nothing chosen, returns early and leaves the
    // box's text as it is.
    switch (m_shownColumn) {
    case CollectionModel::Site:
        // The site's total is the sales of that one site's rows, with the site's name placed
        // before the label.
        label = m_shownSite + QStringLiteral("总销售金额：");
        sum = m_model->siteSales(m_shownSite);
        break;
    case CollectionModel::Sales:
        label = QStringLiteral("销售总金额：");
        break;
    case CollectionModel::Purchases:
        label = QStringLiteral("采购总金额：");
        break;
    case CollectionModel::Consumables:
        label = QStringLiteral("耗材资产总金额：");
        break;
    case CollectionModel::FixedAssets:
        label = QStringLiteral("固定资产总金额：");
        break;
    default:
        return;
    }
    // Each money column is summed over every row the model still holds, so ticked rows that were
    // removed no longer count.
    if (m_shownColumn != CollectionModel::Site)
        sum = m_model->columnSum(m_shownColumn);
    // The text is the label, then the sum in plainNumberText's form, then 元整.
    m_totals->setText(label + plainNumberText(sum) + QStringLiteral("元整"));
}

void PaymentCollectionWindow::printRows()
{
    QString title;
    QString error;
    // The title is built from the shared data and the session's statement header. When it cannot
    // be read, the failure is shown and no preview opens.
    if (!collectionPrintTitle(m_data.shared, m_session.printTexts.statementHeader, &title,
                              &error)) {
        showReadFailure(m_prompter, this, error);
        return;
    }
    // m_preview is a QPointer, so preview() answers null once this preview window is destroyed.
    m_preview = showGridPreview(m_model->printout(title), m_prompter, this);
}

} // namespace cxycg
