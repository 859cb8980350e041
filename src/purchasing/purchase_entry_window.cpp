/*
 * Builds the purchase-entry dialog and drives it: the boxes where a line is typed, a search list
 * that GoodsSearch fills as the goods name is typed, and a grid holding the line last stored. The
 * window is in one of three modes. NewLine stores a fresh pending line. Correction overwrites the
 * line chosen through openForCorrection or the recent grid. Closing follows a stored correction.
 * confirm checks the boxes with checkEntry, stores through the line store and refreshes the sales
 * table. A one-second timer starts a search whenever the trimmed goods name differs from the one
 * last searched; the advanced-search button alternates between a plain search and the compression
 * of its results.
 */
#include "purchasing/purchase_entry_window.h"

#include "data/data_components.h"
#include "data/purchase_change.h"
#include "data/session.h"
#include "data/settings_file.h"
#include "data/text_forms.h"
#include "lists/ledger_list_model.h"
#include "masterdata/site_list.h"
#include "masterdata/site_window.h"
#include "purchasing/entry_rules.h"
#include "purchasing/goods_search.h"
#include "purchasing/line_store.h"
#include "purchasing/sales_table_refresh.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/sound.h"
#include "widgets/store_messages.h"
#include "widgets/table_look.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <array>
#include <utility>

namespace cxycg {
namespace {

// The confirm button's captions in the new-line and correction modes.
const QString confirmCaption = QStringLiteral("确认入库");
const QString correctCaption = QStringLiteral("修改入库");
// Shared by both lists' double-click handlers when no data row was hit.
const QString noRowText = QStringLiteral("未选择浏览的项目添加，请重新双击选择！！");
const QString correctionFailedText = QStringLiteral("修改失败！！");

// A header text with its column width in pixels.
struct GridColumn {
    const char16_t *header;
    int width;
};

// The search grid's columns; the recent grid has the same ones but the site, and shows the new
// line's ID under "CD单号" in a narrower column.
constexpr GridColumn searchColumns[] = {
    {u"序号", 40},     {u"商品名称", 90}, {u"商品规格", 90}, {u"单位", 40}, {u"数量", 40},
    {u"采购单价", 70}, {u"销售单价", 70}, {u"CD单号", 100},  {u"仓库", 70},
};
// The first eight search columns, from 序号 to CD单号, so the site is left out.
constexpr int recentColumnCount = 8;
// Where the search list shows each column after its row number.
constexpr LineColumn searchLineColumns[] = {
    LineColumn::GoodsName,      LineColumn::Specification, LineColumn::Unit,
    LineColumn::Quantity,       LineColumn::PurchasePrice, LineColumn::SalePrice,
    LineColumn::DeliveryNumber, LineColumn::Site,
};
// Model columns of the search list. Column 0 is the row number, so each value is one more than the
// column's index in searchLineColumns: SearchSpecification is 2, searchLineColumns[1]. The same
// values index searchColumns' headers.
enum SearchColumn {
    SearchGoodsName = 1,
    SearchSpecification,
    SearchUnit,
    SearchQuantity,
    SearchPurchasePrice,
    SearchSalePrice
};

// A row-number column first, then each line column with the header and width of searchColumns one
// place further on.
QList<LedgerListColumn> searchListColumns()
{
    QList<LedgerListColumn> columns{{QString::fromUtf16(searchColumns[0].header),
                                     searchColumns[0].width, LedgerListColumn::Kind::RowNumber}};
    for (int at = 0; at < int(std::size(searchLineColumns)); ++at) {
        const GridColumn &shown = searchColumns[at + 1];
        columns.append({QString::fromUtf16(shown.header), shown.width, LedgerListColumn::Kind::Line,
                        searchLineColumns[at]});
    }
    return columns;
}
// Replaces the 100 pixels that setUpGrid gives the last recent column, which holds the ID.
constexpr int recentIdWidth = 80;

QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

// Row 0 holds the headers, so data rows start at 1; loadRecentLine refuses any row below 1 for
// that reason.
void setUpGrid(AdvancedGrid *grid, int columns)
{
    grid->setColumnCount(columns);
    grid->setRowCount(1);
    grid->setEditable(false);
    for (int column = 0; column < columns; ++column) {
        const GridColumn &definition = searchColumns[column];
        grid->setText(0, column, QString::fromUtf16(definition.header));
        grid->setColumnWidth(column, definition.width);
        grid->setAlignment(0, column, Qt::AlignCenter);
    }
}

} // namespace

PurchaseEntryWindow::PurchaseEntryWindow(Session &session, DataComponents &data, Prompter &prompter,
                                         Sound &sound, SalesTableLink &salesTable, QWidget *parent)
    : QDialog(parent), m_session(session), m_data(data), m_prompter(prompter), m_sound(sound),
      m_salesTable(salesTable)
{
    setWindowTitle(QStringLiteral("采购-订单入库"));
    // buildControls must run first: setUpGrids and fillLists use the widgets it creates.
    buildControls();
    setUpGrids();
    fillLists();
    m_deliveryNumber->setCursorPosition(m_deliveryNumber->text().size());
    m_searchTimer.setInterval(1000);
    connect(&m_searchTimer, &QTimer::timeout, this, &PurchaseEntryWindow::searchTick);
    m_searchTimer.start();
    // Compared with the amount at the time a correction is stored, to tell whether the cash-flow
    // windows need to hear of it. openForCorrection takes it again once the quantity and price
    // boxes have recomputed the amount.
    m_openingPurchaseAmount = numberFromText(m_purchaseAmount->text());
}

void PurchaseEntryWindow::buildControls()
{
    m_site = new QComboBox(this);
    m_site->setObjectName(QStringLiteral("组合框_仓库名称"));
    m_site->setEditable(true);
    m_site->setMinimumWidth(220);
    m_addSite = namedButton(QStringLiteral("按钮_添加"), QStringLiteral("增加项目"), this);
    m_stockInDate = new DateBox(this);
    m_stockInDate->setObjectName(QStringLiteral("日期框1"));
    m_stockInDate->setValue(QDateTime::currentDateTime());
    // The change date is the day the window opened: a box the operator never sees or sets.
    m_changeDate = new DateBox(this);
    m_changeDate->setObjectName(QStringLiteral("日期框_修改日期"));
    m_changeDate->setValue(QDateTime::currentDateTime());
    // Off screen and without focus, it only holds the date for typedLine.
    m_changeDate->setGeometry(-1000, -1000, 120, 24);
    m_changeDate->setFocusPolicy(Qt::NoFocus);

    m_deliveryNumber = lineEdit(QStringLiteral("编辑框_CD单号"), this);
    // The filter shows a reminder balloon each time the box gets focus.
    m_deliveryNumber->installEventFilter(this);
    m_goodsName = lineEdit(QStringLiteral("编辑框_商品名称"), this);
    m_advancedSearch = namedButton(QStringLiteral("按钮_二次筛选"),
                                   advancedSearchCaption(m_advancedSearchStep), this);
    m_searchNow = namedButton(QStringLiteral("按钮_查找"), QStringLiteral("筛选（1）"), this);
    m_specification = lineEdit(QStringLiteral("编辑框_商品规格"), this);
    m_unit = lineEdit(QStringLiteral("编辑框_商品单位"), this);
    m_unitList = new QComboBox(this);
    m_unitList->setObjectName(QStringLiteral("组合框_商品单位"));
    m_unitList->setFixedWidth(70);
    m_quantity = lineEdit(QStringLiteral("编辑框_商品数量"), this);
    m_purchasePrice = lineEdit(QStringLiteral("编辑框_采购单价"), this);
    m_salePrice = lineEdit(QStringLiteral("编辑框_销售单价"), this);
    m_purchaseAmount = lineEdit(QStringLiteral("编辑框_采购金额"), this);
    // A placeholder until a quantity or price is typed; updateAmounts then replaces it.
    m_purchaseAmount->setText(QStringLiteral("*"));
    m_saleAmount = lineEdit(QStringLiteral("编辑框_销售金额"), this);
    m_saleAmount->setText(QStringLiteral("*"));
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(QStringLiteral("编辑框_备注"));
    m_remark->setFixedHeight(60);
    // Tab goes on to the confirm button, as from every other box; Enter starts a new line.
    m_remark->setTabChangesFocus(true);
    m_confirm = namedButton(QStringLiteral("超级按钮_录单"), confirmCaption, this);
    m_confirm->setMinimumHeight(40);
    m_clear = namedButton(QStringLiteral("按钮_清空"), QStringLiteral("清空"), this);
    m_searchRows = new LedgerListModel(m_data.shared, searchListColumns(), this);
    m_search = new GoodsSearch(m_data.shared, this);
    m_searchView = new QTableView(this);
    m_searchView->setObjectName(QStringLiteral("高级表格1"));
    m_searchView->setModel(m_searchRows);
    setUpTableLook(*m_searchView);
    m_searchView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_searchView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_searchView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The widths come from the model's column definitions.
    for (int column = 0; column < m_searchRows->columnCount(); ++column)
        m_searchView->setColumnWidth(column, m_searchRows->columnWidth(column));
    // A double-click below the rows still asks for a row.
    m_searchView->viewport()->installEventFilter(this);
    m_recentGrid = new AdvancedGrid(this);
    m_recentGrid->setObjectName(QStringLiteral("高级表格2"));
    m_recentGrid->setFixedHeight(90);

    auto *form = new QGridLayout;
    int row = 0;
    // Each row puts the label in column 0, the field in column 1 and up to two extra widgets in
    // columns 2 and 3.
    const auto addRow = [&form, &row, this](const QString &label, QWidget *field,
                                            QWidget *extra = nullptr, QWidget *more = nullptr) {
        form->addWidget(new QLabel(label, this), row, 0);
        form->addWidget(field, row, 1);
        if (extra)
            form->addWidget(extra, row, 2);
        if (more)
            form->addWidget(more, row, 3);
        ++row;
    };
    addRow(QStringLiteral("项目名称"), m_site, m_addSite);
    addRow(QStringLiteral("入库日期"), m_stockInDate);
    addRow(QStringLiteral("CD-单号 *"), m_deliveryNumber);
    addRow(QStringLiteral("商品名称"), m_goodsName, m_advancedSearch, m_searchNow);
    addRow(QStringLiteral("商品规格"), m_specification);
    auto *unitLabel = new QLabel(QStringLiteral("单位筛选"), this);
    unitLabel->setObjectName(QStringLiteral("标签15"));
    addRow(QStringLiteral("商品单位"), m_unit, m_unitList, unitLabel);
    addRow(QStringLiteral("商品数量"), m_quantity);
    addRow(QStringLiteral("采购单价"), m_purchasePrice);
    addRow(QStringLiteral("销售单价"), m_salePrice);
    addRow(QStringLiteral("采购金额"), m_purchaseAmount);
    addRow(QStringLiteral("销售金额"), m_saleAmount);
    addRow(QStringLiteral("备    注"), m_remark);

    auto *entryBox = new QGroupBox(QStringLiteral("系统录单"), this);
    auto *entryLayout = new QHBoxLayout(entryBox);
    entryLayout->addWidget(m_confirm, 1);
    entryLayout->addWidget(m_clear);
    // The confirm group spans all four form columns under the last row.
    form->addWidget(entryBox, row, 0, 1, 4);

    auto *searchBox = new QGroupBox(QStringLiteral("自动筛选"), this);
    (new QVBoxLayout(searchBox))->addWidget(m_searchView);
    auto *recentBox = new QGroupBox(QStringLiteral("鼠标双击修改"), this);
    (new QVBoxLayout(recentBox))->addWidget(m_recentGrid);
    auto *grids = new QVBoxLayout;
    grids->addWidget(searchBox, 1);
    grids->addWidget(recentBox);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(grids, 1);
    resize(1180, 560);

    // Tab walks the boxes in the order a line is typed, top to bottom, then the confirm
    // button; the buttons beside the boxes and the two lists come after it.
    const QList<QWidget *> tabOrder = {
        m_site,           m_stockInDate,    m_deliveryNumber, m_goodsName,     m_specification,
        m_unit,           m_unitList,       m_quantity,       m_purchasePrice, m_salePrice,
        m_purchaseAmount, m_saleAmount,     m_remark,         m_confirm,       m_clear,
        m_addSite,        m_advancedSearch, m_searchNow,      m_searchView,    m_recentGrid};
    // Chaining neighbouring pairs sets the whole order.
    for (qsizetype at = 1; at < tabOrder.size(); ++at)
        setTabOrder(tabOrder.at(at - 1), tabOrder.at(at));

    connect(m_addSite, &QPushButton::clicked, this, [this] {
        SiteWindow sites(m_data, m_prompter, this);
        sites.exec();
    });
    // Kept trimmed for searchTick's comparison with the last searched name.
    connect(m_goodsName, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_currentGoodsName = text.trimmed(); });
    connect(m_searchNow, &QPushButton::clicked, this, &PurchaseEntryWindow::search);
    connect(m_advancedSearch, &QPushButton::clicked, this,
            &PurchaseEntryWindow::toggleAdvancedSearch);
    // textActivated fires only on the operator's choice, so filling the list never overwrites the
    // box.
    connect(m_unitList, &QComboBox::textActivated, m_unit, &QLineEdit::setText);
    // The list shows the unit in the box, or nothing: never a unit the line does not have.
    connect(m_unit, &QLineEdit::textChanged, this, [this](const QString &unit) {
        m_unitList->setCurrentIndex(m_unitList->findText(unit));
    });
    // Each of the three boxes recomputes both amounts.
    for (QLineEdit *source : {m_quantity, m_purchasePrice, m_salePrice})
        connect(source, &QLineEdit::textChanged, this, &PurchaseEntryWindow::updateAmounts);
    // The purchase amount as a number, for storeCorrection's comparison.
    connect(m_purchaseAmount, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_currentPurchaseAmount = numberFromText(text); });
    connect(m_searchView, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { useSearchRow(index.row()); });
    // Outside compression, rows go straight to the model. During compression, (table, ID) pairs
    // and texts collect in two parallel lists; the texts begin with the header, so text i + 1
    // belongs to pair i.
    connect(m_search, &GoodsSearch::found, this,
            [this](const LedgerRows &rows, const QStringList &specifications) {
                if (!m_compressing) {
                    m_searchRows->append(rows);
                    return;
                }
                for (qint64 id : rows.ids)
                    m_firstLines.append({rows.table, id});
                m_firstLinesSpecifications += specifications;
            });
    connect(m_search, &GoodsSearch::finished, this, [this](bool succeeded, const QString &error) {
        // Cleared on every end, failed or not, so the next plain search appends to the list again.
        const bool compressed = std::exchange(m_compressing, false);
        if (succeeded && compressed)
            showCompressedList();
        if (!succeeded) {
            m_prompter.message(this, QStringLiteral("查询失败!") + error, QStringLiteral("错误"),
                               PromptIcon::Warning);
        }
    });
    connect(m_recentGrid, &AdvancedGrid::cellDoubleClicked, this,
            &PurchaseEntryWindow::loadRecentLine);
    connect(m_clear, &QPushButton::clicked, this, &PurchaseEntryWindow::clearBoxes);
    connect(m_confirm, &QPushButton::clicked, this, &PurchaseEntryWindow::confirm);
}

void PurchaseEntryWindow::setUpGrids()
{
    setUpGrid(m_recentGrid, recentColumnCount);
    m_recentGrid->setColumnWidth(recentColumnCount - 1, recentIdWidth);
}

void PurchaseEntryWindow::fillLists()
{
    // Both lists are cleared first, so refilling them adds no duplicates.
    m_unitList->clear();
    m_site->clear();
    QStringList units;
    QString error;
    if (!readUnits(m_data.shared, &units, &error))
        showReadFailure(m_prompter, this, error);
    m_unitList->addItems(units);
    // The unit box may already hold a unit; the list shows it if it is offered.
    m_unitList->setCurrentIndex(m_unitList->findText(m_unit->text()));
    QStringList sites;
    if (!readSiteNames(m_data.shared, &sites))
        showReadFailure(m_prompter, this, m_data.shared.lastError());
    m_site->addItems(sites);
    // No site is preselected, so the site check refuses confirm until one is chosen or typed.
    m_site->setCurrentIndex(-1);
}

// The boxes are filled in an order that matters: setting the quantity and prices recomputes both
// amounts, and the stored sale amount is set after the sale price so that it replaces the computed
// one. The site comes from the location, not from the line read.
void PurchaseEntryWindow::openForCorrection(const LineLocation &location)
{
    PurchaseLine line;
    QString error;
    switch (readLine(m_data.shared, location.table, location.id, &line, &error)) {
    case LineLookup::Found:
        selectSite(location.site);
        m_goodsName->setText(line.goodsName);
        m_deliveryNumber->setText(line.deliveryNumber);
        m_unit->setText(line.unit);
        m_specification->setText(line.specification);
        m_quantity->setText(line.quantity);
        m_purchasePrice->setText(line.purchasePrice);
        m_salePrice->setText(line.salePrice);
        m_saleAmount->setText(line.saleAmount);
        m_remark->setPlainText(line.remark);
        m_stockInDate->setValue(line.stockInDate);
        break;
    case LineLookup::Missing:
        break;
    case LineLookup::Failed:
        showReadFailure(m_prompter, this, error);
        break;
    }
    // A line that is gone still opens the correction; storing it then reports the failure.
    enterCorrection(location.table, location.id);
    m_deliveryNumber->setCursorPosition(m_deliveryNumber->text().size());
    // The purchase amount now reflects the loaded quantity and purchase price.
    m_openingPurchaseAmount = numberFromText(m_purchaseAmount->text());
}

void PurchaseEntryWindow::openForSite(const QString &site)
{
    selectSite(site);
}

// A site not in the list leaves the selection as it was.
void PurchaseEntryWindow::selectSite(const QString &site)
{
    const int index = m_site->findText(site, Qt::MatchExactly);
    if (index >= 0)
        m_site->setCurrentIndex(index);
}

// An empty quantity or price empties the amount; quantity "3" with price "2.5" gives 7.5 as a
// two-decimal text.
void PurchaseEntryWindow::updateAmounts()
{
    m_purchaseAmount->setText(liveAmount(m_quantity->text(), m_purchasePrice->text()));
    m_saleAmount->setText(liveAmount(m_quantity->text(), m_salePrice->text()));
}

// Runs every second.
void PurchaseEntryWindow::searchTick()
{
    // While the operator works in the grid its rows must not change under the mouse.
    if (m_currentGoodsName.isEmpty() || m_currentGoodsName == m_lastSearchedGoodsName ||
        m_searchView->hasFocus()) {
        return;
    }
    search();
}

// Starting the search cancels any that is running, so only the new search's rows reach the cleared
// list.
void PurchaseEntryWindow::search()
{
    m_compressing = false;
    m_lastSearchedGoodsName = m_goodsName->text().trimmed();
    m_searchRows->clear();
    m_search->start(m_lastSearchedGoodsName);
}

// Two presses make one advanced search: the first lists the lines, the second compresses that
// list.
void PurchaseEntryWindow::toggleAdvancedSearch()
{
    if (m_goodsName->text().isEmpty())
        return;
    switch (m_advancedSearchStep) {
    case AdvancedSearchStep::Search:
        search();
        setAdvancedSearchStep(AdvancedSearchStep::Compress);
        break;
    case AdvancedSearchStep::Compress:
        compressSearchGrid();
        setAdvancedSearchStep(AdvancedSearchStep::Search);
        break;
    }
}

QString PurchaseEntryWindow::advancedSearchCaption(AdvancedSearchStep step)
{
    return step == AdvancedSearchStep::Compress ? QStringLiteral("筛选压缩")
                                                : QStringLiteral("高级查找");
}

void PurchaseEntryWindow::setAdvancedSearchStep(AdvancedSearchStep step)
{
    m_advancedSearchStep = step;
    m_advancedSearch->setText(advancedSearchCaption(step));
}

// Compresses the name last searched, which is the list shown, even if the box has changed since.
void PurchaseEntryWindow::compressSearchGrid()
{
    // Only the first line of each 规格 text can stay, so those are all the rule is given;
    // the store finds them, a table per turn of the event loop, and the list then shows the
    // lines kept.
    m_compressing = true;
    m_firstLines.clear();
    // rowsKeptByCompression expects the header's text first; searchColumns[SearchSpecification] is
    // "商品规格".
    m_firstLinesSpecifications = {QString::fromUtf16(searchColumns[SearchSpecification].header)};
    m_search->start(m_lastSearchedGoodsName, GoodsSearch::Finding::FirstOfEachSpecification);
}

// Row indexes are one past m_firstLines because of the header: kept rows {0, 1, 3} give
// m_firstLines[0] and [2]. Runs of IDs from the same table form one LedgerRows, pending before
// approved.
void PurchaseEntryWindow::showCompressedList()
{
    QList<LedgerRows> kept;
    for (int row : rowsKeptByCompression(m_firstLinesSpecifications)) {
        if (row == 0) // the caption's
            continue;
        const auto &[table, id] = m_firstLines.at(row - 1);
        if (kept.isEmpty() || kept.last().table != table)
            kept.append({table, {}});
        kept.last().ids << id;
    }
    // show replaces the list's content with the kept lines.
    m_searchRows->show(kept);
}

// A row of -1, from the double-click below the rows, only shows the note.
void PurchaseEntryWindow::useSearchRow(int row)
{
    if (row < 0 || row >= m_searchRows->rowCount()) {
        note(noRowText);
        return;
    }
    const auto shown = [this, row](int column) {
        return m_searchRows->text(row, column);
    };
    m_goodsName->setText(shown(SearchGoodsName));
    m_specification->setText(shown(SearchSpecification));
    m_unit->setText(shown(SearchUnit));
    // The quantity starts at 1 and is selected, so typing replaces it.
    m_quantity->setText(QStringLiteral("1"));
    m_purchasePrice->setText(shown(SearchPurchasePrice));
    m_salePrice->setText(shown(SearchSalePrice));
    m_quantity->setFocus();
    m_quantity->selectAll();
    // The name came from the list's own search: it must not start another one.
    m_currentGoodsName = m_lastSearchedGoodsName;
}

// The columns read match the order storeNewLine writes them in.
void PurchaseEntryWindow::loadRecentLine(int row)
{
    if (row < 1) {
        note(noRowText);
        return;
    }
    m_goodsName->setText(m_recentGrid->text(row, 1));
    m_specification->setText(m_recentGrid->text(row, 2));
    m_unitList->setCurrentText(m_recentGrid->text(row, 3));
    m_unit->setText(m_recentGrid->text(row, 3));
    m_quantity->setText(m_recentGrid->text(row, 4));
    m_purchasePrice->setText(m_recentGrid->text(row, 5));
    m_salePrice->setText(m_recentGrid->text(row, 6));
    // The stored form, already starting with "CD", which storing keeps unchanged.
    m_deliveryNumber->setText(m_recentDeliveryNumber);
    // The line just typed here is always pending.
    enterCorrection(LedgerTable::PendingLines, m_recentId);
}

// The site and the dates stay; clearing the quantity and prices empties the amounts through
// updateAmounts.
void PurchaseEntryWindow::clearBoxes()
{
    for (QLineEdit *box : {m_deliveryNumber, m_goodsName, m_specification, m_quantity,
                           m_purchasePrice, m_salePrice, m_unit}) {
        box->clear();
    }
    m_remark->clear();
    m_deliveryNumber->setFocus();
}

void PurchaseEntryWindow::confirm()
{
    // Every press counts, including one the checks refuse.
    ++m_session.changeCounter;
    const EntryProblem problem =
        checkEntry({m_site->currentText(), m_goodsName->text(), m_unit->text(), m_quantity->text(),
                    m_purchasePrice->text(), m_salePrice->text()});
    switch (problem) {
    case EntryProblem::None:
        break;
    case EntryProblem::NoSite:
        // The site balloon points at a fixed offset from the site list.
        m_prompter.balloonAt(this, problemText(problem), m_site->mapToGlobal(QPoint(400, 30)));
        return;
    case EntryProblem::NoGoodsName:
        m_prompter.balloon(this, problemText(problem), m_goodsName);
        return;
    case EntryProblem::NoUnit:
        // The unit balloon points at the unit list beside the box.
        m_prompter.balloon(this, problemText(problem), m_unitList);
        return;
    case EntryProblem::NoQuantity:
    case EntryProblem::OutOfRange:
        m_prompter.balloon(this, problemText(problem), m_quantity);
        return;
    }
    // The raw box texts; the store trims and converts them.
    const PurchaseLine line = typedLine();
    // In Closing mode neither branch runs.
    if (m_mode == Mode::NewLine)
        storeNewLine(line);
    else if (m_mode == Mode::Correction)
        storeCorrection(line);
    // Refreshed for the site in the box.
    m_salesTable.refreshAfterStore(m_site->currentText());
}

void PurchaseEntryWindow::storeNewLine(const PurchaseLine &line)
{
    // Stays -1 until the insert assigns the ID.
    qint64 id = -1;
    QString error;
    if (!addPendingLine(m_data.shared, line, &id, &error)) {
        showStoreError(m_prompter, this, QStringLiteral("写入数据失败，原因为：") + error);
        return;
    }
    storeChangeCounter();
    // Dropping back to the header row keeps only the newest line, always at row 1.
    m_recentGrid->setRowCount(1);
    const int row = m_recentGrid->appendRow();
    const QStringList texts{QStringLiteral("1"), line.goodsName,     line.specification,
                            line.unit,           line.quantity,      line.purchasePrice,
                            line.salePrice,      QString::number(id)};
    for (int column = 0; column < texts.size(); ++column)
        m_recentGrid->setText(row, column, texts.at(column));
    m_recentId = id;
    // Kept in its stored form for a correction started from the recent grid.
    m_recentDeliveryNumber = storedDeliveryNumber(line.deliveryNumber);
    m_sound.play(SoundCue::Confirmation);
    note(QStringLiteral("入单成功....."));
    // The site, the delivery number and the dates stay for the next item of the same delivery.
    for (QLineEdit *box :
         {m_goodsName, m_specification, m_quantity, m_purchasePrice, m_salePrice, m_unit}) {
        box->clear();
    }
    m_remark->clear();
}

void PurchaseEntryWindow::storeCorrection(const PurchaseLine &line)
{
    QString error;
    // The table and key were set by enterCorrection.
    switch (correctLine(m_data.shared, m_correctionTable, m_correctionKey, line, &error)) {
    case CorrectionOutcome::Missing:
        note(correctionFailedText);
        return;
    case CorrectionOutcome::Failed:
        note(correctionFailedText + error);
        return;
    case CorrectionOutcome::Corrected:
        break;
    }
    // Only a changed purchase amount concerns the cash-flow windows.
    if (qAbs(m_currentPurchaseAmount - m_openingPurchaseAmount) > 0.0000001)
        storeChangeCounter();
    // After this the window stores nothing more before it closes.
    m_mode = Mode::Closing;
    m_confirm->setText(QStringLiteral("更新中..."));
    note(QStringLiteral("修改完毕！！"));
    m_sound.play(SoundCue::Confirmation);
    m_correctionKey = -1;
    // The line in the boxes is stored: nothing to ask about.
    QDialog::reject();
}

// Only the mode, the target and the caption change; the boxes keep what they hold.
void PurchaseEntryWindow::enterCorrection(LedgerTable table, qint64 key)
{
    m_mode = Mode::Correction;
    m_correctionTable = table;
    m_correctionKey = key;
    m_confirm->setText(correctCaption);
}

// Tells the other windows about a purchase change; a failure shows the settings-file error text.
void PurchaseEntryWindow::storeChangeCounter()
{
    QString error;
    if (!announcePurchaseChange(m_session, m_data.shared, &error))
        showStoreError(m_prompter, this, QStringLiteral("写入设置文件失败，原因为：") + error);
}

// Every box as shown, untrimmed; enteredLine does the conversion.
PurchaseLine PurchaseEntryWindow::typedLine() const
{
    PurchaseLine line;
    line.site = m_site->currentText();
    line.stockInDate = m_stockInDate->value();
    line.deliveryNumber = m_deliveryNumber->text();
    line.goodsName = m_goodsName->text();
    line.specification = m_specification->text();
    line.unit = m_unit->text();
    line.quantity = m_quantity->text();
    line.purchasePrice = m_purchasePrice->text();
    line.salePrice = m_salePrice->text();
    line.purchaseAmount = m_purchaseAmount->text();
    line.saleAmount = m_saleAmount->text();
    line.remark = m_remark->toPlainText();
    line.changeDate = m_changeDate->value();
    return line;
}

void PurchaseEntryWindow::note(const QString &text)
{
    m_prompter.balloon(this, text);
}

// A double-click below the rows is consumed after the note; the focus balloon lets the event go
// on.
bool PurchaseEntryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchView->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        !m_searchView->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).isValid()) {
        useSearchRow(-1);
        return true;
    }
    if (watched == m_deliveryNumber && event->type() == QEvent::FocusIn)
        m_prompter.balloon(this, QStringLiteral("无需输入【CD】字母"), m_deliveryNumber);
    return QDialog::eventFilter(watched, event);
}

// Only the goods name, specification, quantity, prices and remark count as a half-typed line; the
// site, unit and delivery number do not. Declining the question leaves the window open.
void PurchaseEntryWindow::reject()
{
    const std::array<const QLineEdit *, 5> lineBoxes = {m_goodsName, m_specification, m_quantity,
                                                        m_purchasePrice, m_salePrice};
    const bool halfTyped =
        std::any_of(lineBoxes.begin(), lineBoxes.end(),
                    [](const QLineEdit *box) { return !box->text().trimmed().isEmpty(); }) ||
        !m_remark->toPlainText().trimmed().isEmpty();
    if (halfTyped && !m_prompter.question(this,
                                          QStringLiteral("录入的商品尚未确认入库，关闭窗口将"
                                                         "丢弃它。是否关闭？"),
                                          QStringLiteral("提示"))) {
        return;
    }
    QDialog::reject();
}

// Every close passes here: the timer and the search stop so that neither runs once the window is
// gone, and the correction target is reset.
void PurchaseEntryWindow::done(int result)
{
    m_searchTimer.stop();
    m_search->cancel();
    m_correctionKey = -1;
    m_correctionTable = LedgerTable::PendingLines;
    QDialog::done(result);
}

} // namespace cxycg
