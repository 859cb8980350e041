#include "approval/approval_window.h"

#include "approval/split_store.h"
#include "data/data_components.h"
#include "data/session.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"
#include "masterdata/store_messages.h"
#include "purchasing/sound.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"
#include "widgets/named_controls.h"
#include "widgets/picture_window.h"
#include "widgets/prompter.h"
#include "widgets/pumped_delay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace cxycg {
namespace {

struct GridColumn {
    const char16_t *header;
    const char16_t *source; // empty for the row number
    int upperWidth;
    int lowerWidth;
};

// Both grids show these columns; a width of 0 hides one. The hidden "CD出库号" carries the line's
// ID, the key of every approval and reversal.
constexpr GridColumn gridColumns[] = {
    {u"序号", u"", 40, 40},
    {u"仓库名称", u"仓库名称", 200, 200},
    {u"入库日期", u"入库日期", 80, 0},
    {u"出库日期", u"出库日期", 80, 100},
    {u"商品名称", u"商品名称", 150, 150},
    {u"商品规格", u"商品规格", 150, 150},
    {u"商品单位", u"商品单位", 80, 80},
    {u"商品数量", u"商品数量", 80, 80},
    {u"采购单价", u"采购单价", 80, 80},
    {u"销售单价", u"销售单价", 80, 80},
    {u"采购金额", u"采购金额", 80, 80},
    {u"销售金额", u"销售金额", 80, 80},
    {u"备注", u"备注", 80, 80},
    {u"审批签字", u"审批签名", 80, 80},
    {u"CD出库号", u"ID", 0, 0},
    {u"出款次数", u"出款编号", 80, 80},
    {u"收款日期", u"收款日期", 80, 100},
    {u"CD单号", u"CD单号", 120, 120},
};
constexpr int columnCount = static_cast<int>(std::size(gridColumns));

enum Column {
    SiteColumn = 1,
    StockInDateColumn = 2,
    GoodsNameColumn = 4,
    SpecificationColumn = 5,
    UnitColumn = 6,
    QuantityColumn = 7,
    PurchasePriceColumn = 8,
    SalePriceColumn = 9,
    PurchaseAmountColumn = 10,
    SaleAmountColumn = 11,
    RemarkColumn = 12,
    IdColumn = 14,
    DeliveryNumberColumn = 17,
};

// The columns of a pending line the user may edit; the others are grey and read-only.
bool isEditableColumn(int column)
{
    return column == GoodsNameColumn || column == SpecificationColumn ||
           column == PurchasePriceColumn || column == SalePriceColumn || column == RemarkColumn;
}

bool isRedColumn(int column)
{
    return column == QuantityColumn || column == SalePriceColumn || column == SaleAmountColumn;
}

const QColor readOnlyBackground(236, 236, 236);
constexpr int lowerGridHeight = 150;
// The pause after a batch run, in milliseconds.
constexpr int batchPause = 500;
// A delivery number is queried once it is this wide.
constexpr int deliveryNumberWidth = 12;

const QString siteColumn = QStringLiteral("仓库名称");
const QString approvalColumn = QStringLiteral("审批签名");
const QString deliveryNumberColumn = QStringLiteral("CD单号");
const QString issueNumberColumn = QStringLiteral("CD编号");
const QString noProjectText = QStringLiteral("请选择仓库名称！！");

// The width of a text as the delivery numbers are measured: a Chinese character (any character
// beyond ASCII) counts two.
int textWidth(const QString &text)
{
    int width = 0;
    for (const QChar character : text)
        width += character.unicode() > 0x7f ? 2 : 1;
    return width;
}

// An amount of a grid row: quantity times price with two decimals, empty without a price.
QString amountText(const QString &quantity, const QString &price)
{
    if (price.trimmed().isEmpty())
        return {};
    return twoDecimalText(numberFromText(quantity) * numberFromText(price));
}

double columnSum(const AdvancedGrid *grid, int column)
{
    double sum = 0;
    for (int row = 1; row < grid->rowCount(); ++row)
        sum += numberFromText(grid->text(row, column));
    return sum;
}

void setLabelColour(QLabel *label, bool red)
{
    label->setStyleSheet(red ? QStringLiteral("color: red") : QStringLiteral("color: black"));
}

// Reads the distinct non-empty values of a column in table order of first appearance, of one
// site's rows or of all rows. The database groups the values, walking the site's index, so a
// list is quick on a ledger of a million lines; the filter still passes each value, which keeps
// its rules (the empty value skipped) in one place.
bool readDistinct(Database &database, LedgerTable table, const QString &column, const QString &site,
                  DistinctFilter &filter, QStringList *values, QString *error)
{
    values->clear();
    filter.reset();
    const QString quotedColumn = SqlDialect::quoted(column);
    QString sql =
        QStringLiteral("SELECT %1 FROM %2").arg(quotedColumn, SqlDialect::quoted(tableName(table)));
    QVariantList bound;
    if (!site.isNull()) {
        sql += QStringLiteral(" WHERE %1 = ?").arg(SqlDialect::quoted(siteColumn));
        bound << site;
    }
    sql += QStringLiteral(" GROUP BY %1 ORDER BY MIN(\"ID\")").arg(quotedColumn);
    RecordSet records(&database);
    if (!records.openQuery(sql, bound)) {
        *error = records.lastError();
        return false;
    }
    for (; !records.isAfterLast(); records.moveNext()) {
        const QString passed = filter.pass(records.readField(column));
        if (!passed.isEmpty())
            values->append(passed);
    }
    return true;
}

} // namespace

ApprovalWindow::ApprovalWindow(Session &session, DataComponents &data, Prompter &prompter,
                               SplitStore &splits, Sound &sound,
                               std::function<void(const QString &)> statusText, QWidget *parent)
    : QWidget(parent), m_session(session), m_data(data), m_prompter(prompter), m_splits(splits),
      m_sound(sound), m_statusText(std::move(statusText))
{
    // The main window knows its embedded working windows by these names.
    setObjectName(QStringLiteral("出入库"));
    // The window covers the wallpaper, so the gaps between its parts read as one surface.
    setAutoFillBackground(true);
    buildControls();
    setUpGrid(m_upperGrid, true);
    setUpGrid(m_lowerGrid, false);
    fillProjectList();
    updateTotals();
    m_issueNumber = upcomingIssueNumber(m_data.shared);
    m_recomputation = true;
}

QString ApprovalWindow::pendingFilter()
{
    return QStringLiteral("未审批");
}

QString ApprovalWindow::approvedFilter()
{
    return QStringLiteral("已审批");
}

void ApprovalWindow::buildControls()
{
    m_upperGrid = named(new AdvancedGrid, QStringLiteral("高级表格1"));
    m_lowerGrid = named(new AdvancedGrid, QStringLiteral("高级表格2"));
    m_lowerGrid->setFixedHeight(lowerGridHeight);
    m_totalsStrip = named(new QWidget, QStringLiteral("外形框3"));
    m_totals = named(new QLabel, QStringLiteral("标签_显示金额"));
    auto *stripLayout = new QHBoxLayout(m_totalsStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(m_totals, 1);
    stripLayout->addWidget(named(new BusyPicture, QStringLiteral("图片框_动态")));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildQueryGroup());
    layout->addWidget(m_upperGrid, 1);
    layout->addWidget(m_totalsStrip);
    layout->addWidget(m_lowerGrid);

    connect(m_upperGrid, &AdvancedGrid::cellEdited, this, &ApprovalWindow::cellEdited);
    connect(m_upperGrid, &AdvancedGrid::mouseReleased, this,
            [this](Qt::MouseButton mouseButton, const QPoint &globalPos) {
                if (mouseButton == Qt::RightButton)
                    showCopyMenu(globalPos);
                else if (mouseButton == Qt::LeftButton)
                    selectLine();
            });
    m_copyMenu = named(new QMenu(QStringLiteral("复制"), this), QStringLiteral("复制"));
    m_copyMenu->addAction(QStringLiteral("F 复制CD号到CD输入框"), this, [this] {
        m_deliveryNumber->setText(
            m_upperGrid->text(m_upperGrid->currentRow(), DeliveryNumberColumn));
    });
    m_copyMenu->addSeparator();
    m_copyMenu->addAction(QStringLiteral("C 拆单*增_减*变动"), this,
                          &ApprovalWindow::changeQuantity);
}

QWidget *ApprovalWindow::buildQueryGroup()
{
    auto *group = named(new QWidget, QStringLiteral("外形框6"));
    m_filter = named(new QComboBox, QStringLiteral("组合框_过滤"));
    m_filter->addItems({pendingFilter(), approvedFilter()});
    m_project = named(new QComboBox, QStringLiteral("组合框_项目查找"));
    const int digit = m_project->fontMetrics().horizontalAdvance(u'0');
    m_project->setMinimumWidth(digit * 18);
    m_deliveryNumber = named(new QLineEdit, QStringLiteral("编辑框1"));
    m_deliveryNumbers = named(new QComboBox, QStringLiteral("组合框_cd单号"));
    m_goodsName = named(new QLineEdit, QStringLiteral("编辑框2"));
    m_goodsNames = named(new QComboBox, QStringLiteral("组合框_材料名称"));
    // A delivery number is twelve characters; the goods name box can do with less.
    m_deliveryNumber->setMinimumWidth(digit * 14);
    m_goodsName->setMinimumWidth(digit * 8);
    auto *clear = namedButton(QStringLiteral("按钮2"), QStringLiteral("清空"));

    auto *paymentGroup = named(
        new QGroupBox(QStringLiteral(
            "-----输入出款备注---------选择出款日期---------选择收款日期----------资产分类-----")),
        QStringLiteral("分组框1"));
    m_paymentRemark = named(new QLineEdit, QStringLiteral("编辑框3"));
    m_paymentRemark->setMinimumWidth(digit * 8);
    m_paymentRemarks = named(new QComboBox, QStringLiteral("组合框_出库备注"));
    // The choice lists are narrow buttons beside their boxes; their drop-downs open wide enough
    // to read a whole delivery number, goods name or remark.
    for (QComboBox *list : {m_deliveryNumbers, m_goodsNames, m_paymentRemarks})
        list->view()->setMinimumWidth(list->fontMetrics().horizontalAdvance(u'字') * 12);
    m_remarkRequired = named(new QCheckBox(QStringLiteral("出款备注")), QStringLiteral("选择框1"));
    m_issueDate = named(new DateBox, QStringLiteral("日期框_ck"));
    m_paymentDate = named(new DateBox, QStringLiteral("日期框_sk"));
    m_fixedAsset = named(new QCheckBox, QStringLiteral("选择框_固定资产"));
    m_fixedAssetLabel = new QLabel(QStringLiteral("固定资产"));
    m_consumableAsset = named(new QCheckBox, QStringLiteral("选择框_耗材资产"));
    m_consumableAssetLabel = new QLabel(QStringLiteral("耗材资产"));
    m_fixedAssetMirror = named(new QCheckBox, QStringLiteral("选择框_模糊判断"));
    m_fixedAssetMirror->setVisible(false);
    m_changeDate = named(new DateBox, QStringLiteral("日期框1"));
    m_changeDate->setValue(QDateTime::currentDateTime());
    m_changeDate->setVisible(false);
    fixedAssetToggled(false);

    auto *paymentLayout = new QHBoxLayout(paymentGroup);
    paymentLayout->addWidget(m_remarkRequired);
    paymentLayout->addWidget(m_paymentRemark, 1);
    paymentLayout->addWidget(m_paymentRemarks);
    paymentLayout->addWidget(new QCheckBox(QStringLiteral("出款日期")));
    paymentLayout->addWidget(m_issueDate);
    paymentLayout->addWidget(new QCheckBox(QStringLiteral("收款日期")));
    paymentLayout->addWidget(m_paymentDate);
    paymentLayout->addWidget(m_fixedAsset);
    paymentLayout->addWidget(m_fixedAssetLabel);
    paymentLayout->addWidget(m_consumableAsset);
    paymentLayout->addWidget(m_consumableAssetLabel);
    paymentLayout->addWidget(m_fixedAssetMirror);
    paymentLayout->addWidget(m_changeDate);

    // The look-up fields run across the top; below them the payment boxes, with the buttons at
    // the right, so the whole fits the main window's default width.
    auto *fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("审批预览模式")));
    fields->addWidget(m_filter);
    fields->addWidget(new QLabel(QStringLiteral("项目选择")));
    fields->addWidget(m_project, 3);
    fields->addWidget(new QLabel(QStringLiteral("CD单号选择")));
    fields->addWidget(m_deliveryNumber, 2);
    fields->addWidget(m_deliveryNumbers);
    fields->addWidget(new QLabel(QStringLiteral("材料名称")));
    fields->addWidget(m_goodsName, 2);
    fields->addWidget(m_goodsNames);
    fields->addWidget(clear);
    auto *layout = new QGridLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fields, 0, 0, 1, 2);
    layout->addWidget(paymentGroup, 1, 0);
    layout->addWidget(buildButtonGroup(), 1, 1, Qt::AlignTop);
    layout->setColumnStretch(0, 1);

    m_filter->setCurrentIndex(0);
    connect(m_filter, &QComboBox::activated, this, &ApprovalWindow::chooseFilter);
    connect(m_project, &QComboBox::activated, this, &ApprovalWindow::chooseProject);
    connect(m_deliveryNumbers, &QComboBox::textActivated, m_deliveryNumber, &QLineEdit::setText);
    connect(m_goodsNames, &QComboBox::textActivated, m_goodsName, &QLineEdit::setText);
    connect(m_paymentRemarks, &QComboBox::textActivated, m_paymentRemark, &QLineEdit::setText);
    connect(m_deliveryNumber, &QLineEdit::textChanged, this, &ApprovalWindow::deliveryNumberEdited);
    // A typed goods name filters at Enter, as "筛选读取" does.
    connect(m_goodsName, &QLineEdit::returnPressed, this, &ApprovalWindow::runQuery);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_deliveryNumber->clear();
        m_goodsName->clear();
        runQuery();
    });
    connect(m_fixedAsset, &QCheckBox::toggled, this, &ApprovalWindow::fixedAssetToggled);
    connect(m_consumableAsset, &QCheckBox::toggled, this, &ApprovalWindow::consumableAssetToggled);
    return group;
}

QWidget *ApprovalWindow::buildButtonGroup()
{
    auto *group = named(new QWidget, QStringLiteral("外形框2"));
    m_sign = namedButton(QStringLiteral("按钮_签字"), QStringLiteral("签  字"));
    m_sign->setEnabled(false); // until a query has listed lines
    m_batchMode = named(new QCheckBox, QStringLiteral("选择框4"));
    m_batchLabel = named(new QLabel(QStringLiteral("(K)审批")), QStringLiteral("标签启动"));
    auto *print = namedButton(QStringLiteral("按钮_打印"), QStringLiteral("打印"));
    auto *filteredRead =
        namedButton(QStringLiteral("按钮_读取筛选全部"), QStringLiteral("筛选读取"));
    auto *projectRead = namedButton(QStringLiteral("按钮_读取全部"), QStringLiteral("项目读取"));
    filteredRead->setToolTip(QStringLiteral("按起终日期过滤资料"));
    projectRead->setToolTip(QStringLiteral("按起终日期过滤资料"));
    m_selectedId = named(new QLabel, QStringLiteral("透明标签1"));
    m_selectedId->setMinimumWidth(m_selectedId->fontMetrics().horizontalAdvance(u'0') * 8);

    auto *batch = new QHBoxLayout;
    batch->addWidget(m_batchMode);
    batch->addWidget(m_batchLabel);
    batch->addStretch();
    auto *layout = new QGridLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sign, 0, 0);
    layout->addWidget(print, 0, 1);
    layout->addWidget(filteredRead, 1, 0);
    layout->addWidget(projectRead, 1, 1);
    layout->addLayout(batch, 2, 0);
    layout->addWidget(m_selectedId, 2, 1);

    m_signMenu = named(new QMenu(QStringLiteral("设置"), this), QStringLiteral("设置"));
    m_approveAction =
        m_signMenu->addAction(QStringLiteral("S 审批入库"), this, &ApprovalWindow::approve);
    m_signMenu->addSeparator();
    m_reverseAction =
        m_signMenu->addAction(QStringLiteral("F 反审出库"), this, &ApprovalWindow::reverse);
    auto *printMenu =
        named(new QMenu(QStringLiteral("打印菜单"), this), QStringLiteral("打印菜单"));
    printMenu->addAction(QStringLiteral("打印"), m_upperGrid, &AdvancedGrid::print);
    printMenu->addAction(QStringLiteral("打印预览"), m_upperGrid, &AdvancedGrid::printPreview);
    connect(m_sign, &QPushButton::clicked, this,
            [this, group] { m_signMenu->popup(group->mapToGlobal(QPoint(0, group->height()))); });
    connect(print, &QPushButton::clicked, this, [group, printMenu] {
        printMenu->popup(group->mapToGlobal(QPoint(0, group->height())));
    });
    connect(filteredRead, &QPushButton::clicked, this, &ApprovalWindow::runQuery);
    connect(projectRead, &QPushButton::clicked, this, &ApprovalWindow::runProjectQuery);
    connect(m_batchMode, &QCheckBox::toggled, this, &ApprovalWindow::batchModeToggled);
    return group;
}

void ApprovalWindow::setUpGrid(AdvancedGrid *grid, bool upper)
{
    grid->setColumnCount(columnCount);
    grid->setRowCount(1);
    for (int column = 0; column < columnCount; ++column) {
        const GridColumn &definition = gridColumns[column];
        grid->setText(0, column, QString::fromUtf16(definition.header));
        grid->setAlignment(0, column, Qt::AlignCenter);
        grid->setColumnWidth(column, upper ? definition.upperWidth : definition.lowerWidth);
    }
}

bool ApprovalWindow::isPendingFilter() const
{
    return m_filter->currentText() == pendingFilter();
}

void ApprovalWindow::chooseFilter()
{
    fillProjectList();
    if (m_project->currentText().isEmpty())
        m_project->setCurrentIndex(m_project->findText(m_rememberedProject));
    if (m_project->currentText().isEmpty()) {
        emptyGrid(m_upperGrid);
        m_deliveryNumbers->clear();
        m_goodsNames->clear();
        m_paymentRemarks->clear();
        return;
    }
    fillProjectLists();
    runQuery();
    setMenuStates();
}

void ApprovalWindow::chooseProject()
{
    m_rememberedProject = m_project->currentText();
    fillProjectLists();
    runQuery();
}

void ApprovalWindow::fillProjectList()
{
    m_project->clear();
    const QString filter = m_filter->currentText();
    if (filter != pendingFilter() && filter != approvedFilter())
        return;
    QStringList sites;
    QString error;
    const LedgerTable table =
        isPendingFilter() ? LedgerTable::PendingLines : LedgerTable::ApprovedLines;
    if (!readDistinct(m_data.shared, table, siteColumn, QString(),
                      m_session.distinctFilters.approvalSites, &sites, &error)) {
        showReadFailure(m_prompter, this, error);
    }
    m_project->addItems(sites);
    m_project->setCurrentIndex(-1);
    setMenuStates();
}

void ApprovalWindow::fillProjectLists()
{
    m_deliveryNumbers->clear();
    m_goodsNames->clear();
    m_paymentRemarks->clear();
    const QString project = m_project->currentText();
    if (project.isEmpty())
        return;
    const LedgerTable table =
        isPendingFilter() ? LedgerTable::PendingLines : LedgerTable::ApprovedLines;
    DistinctFilters &filters = m_session.distinctFilters;
    const struct {
        QComboBox *list;
        LedgerTable table;
        QString column;
        DistinctFilter &filter;
    } lists[] = {
        {m_paymentRemarks, LedgerTable::ApprovedLines, QStringLiteral("出款编号"),
         filters.approvalRemarks},
        {m_deliveryNumbers, table, deliveryNumberColumn, filters.approvalNumbers},
        {m_goodsNames, table, QStringLiteral("商品名称"), filters.approvalOnly},
    };
    for (const auto &list : lists) {
        QStringList values;
        QString error;
        if (!readDistinct(m_data.shared, list.table, list.column, project, list.filter, &values,
                          &error)) {
            showReadFailure(m_prompter, this, error);
            return;
        }
        list.list->addItems(values);
        list.list->setCurrentIndex(-1);
    }
}

void ApprovalWindow::setMenuStates()
{
    m_approveAction->setEnabled(isPendingFilter());
    m_reverseAction->setEnabled(m_filter->currentText() == approvedFilter());
}

void ApprovalWindow::runQuery()
{
    query(false);
}

void ApprovalWindow::runProjectQuery()
{
    query(true);
}

void ApprovalWindow::query(bool projectOnly)
{
    const QString project = m_project->currentText();
    if (project.isEmpty()) {
        note(noProjectText);
        return;
    }
    Criteria criteria{Criterion::equals(siteColumn, project)};
    const QString filter = m_filter->currentText();
    if (!projectOnly) {
        if (filter == pendingFilter() || filter == approvedFilter())
            criteria << Criterion::equals(approvalColumn, filter);
        if (!m_deliveryNumber->text().trimmed().isEmpty())
            criteria << Criterion::equals(deliveryNumberColumn, m_deliveryNumber->text());
        if (!m_goodsName->text().trimmed().isEmpty())
            criteria << Criterion::contains(QStringLiteral("商品名称"), m_goodsName->text());
    }
    showLines(m_upperGrid,
              isPendingFilter() ? LedgerTable::PendingLines : LedgerTable::ApprovedLines, criteria);
    updateTotals();
    const double purchaseTotal = columnSum(m_lowerGrid, PurchaseAmountColumn);
    const double saleTotal = columnSum(m_lowerGrid, SaleAmountColumn);
    m_statusText(QStringLiteral("采购金额：") + twoDecimalText(purchaseTotal) +
                 QStringLiteral(" 大写：") + chineseCapitalText(purchaseTotal) +
                 QStringLiteral("  销售总金额：") + twoDecimalText(saleTotal) +
                 QStringLiteral("  大写：") + chineseCapitalText(saleTotal));
    m_sign->setEnabled(true);
}

void ApprovalWindow::showLines(AdvancedGrid *grid, LedgerTable table, const Criteria &criteria)
{
    RecordSet records(&m_data.shared);
    if (!records.openTable(table) || !records.setFilter(criteria)) {
        showReadFailure(m_prompter, this, records.lastError());
        return;
    }
    // A site's whole history can run to tens of thousands of lines.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    emptyGrid(grid);
    if (grid == m_upperGrid)
        m_selectedRow = -1;
    // The cells come formatted by the filter: in the pending filter only the goods name, goods
    // specification, prices and remark are open to editing, the rest grey; otherwise all white.
    const bool editable = isPendingFilter();
    QList<GridCell> formatted(columnCount);
    for (int column = 0; column < columnCount; ++column) {
        GridCell &cell = formatted[column];
        cell.readOnly = editable && !isEditableColumn(column);
        cell.background = cell.readOnly ? readOnlyBackground : QColor(Qt::white);
        if (isRedColumn(column))
            cell.textColour = Qt::red;
    }
    // The fields are looked up once, not for every line.
    std::array<int, columnCount> fields{};
    for (int column = 1; column < columnCount; ++column)
        fields[column] = records.fieldIndex(QString::fromUtf16(gridColumns[column].source));
    QList<QList<GridCell>> rows;
    for (; !records.isAfterLast(); records.moveNext()) {
        QList<GridCell> row = formatted;
        row[0].text = QString::number(rows.size() + 1);
        for (int column = 1; column < columnCount; ++column)
            row[column].text = records.readField(fields[column]);
        rows.append(std::move(row));
    }
    grid->appendRows(std::move(rows));
    grid->setEditable(editable);
    for (int column = 0; column < columnCount; ++column) {
        if (isRedColumn(column))
            grid->setTextColour(0, column, Qt::red);
    }
}

void ApprovalWindow::emptyGrid(AdvancedGrid *grid)
{
    grid->setRowCount(1);
}

void ApprovalWindow::deliveryNumberEdited()
{
    if (textWidth(m_deliveryNumber->text().trimmed()) < deliveryNumberWidth)
        emptyGrid(m_upperGrid);
    else
        runQuery();
    updateTotals();
}

void ApprovalWindow::updateTotals()
{
    const auto sums = [](const AdvancedGrid *grid) {
        return std::array<QString, 3>{twoDecimalText(columnSum(grid, QuantityColumn)),
                                      twoDecimalText(columnSum(grid, PurchaseAmountColumn)),
                                      twoDecimalText(columnSum(grid, SaleAmountColumn))};
    };
    const auto upper = sums(m_upperGrid);
    const auto lower = sums(m_lowerGrid);
    m_totals->setText(QStringLiteral("【数量：%1个；采购金额：%2元  销售金额：%3元】 ▼ "
                                     "【数量：%4个；成本金额：%5元；销售金额：%6元】 ▲ ")
                          .arg(lower[0], lower[1], lower[2], upper[0], upper[1], upper[2]));
}

void ApprovalWindow::selectLine()
{
    const int row = m_upperGrid->currentRow();
    if (row < 1) {
        note(QStringLiteral("未选择浏览的项目添加，请重新双击选择！！"));
        return;
    }
    m_selectedRow = row;
    m_selectedId->setText(m_upperGrid->text(row, IdColumn));
}

void ApprovalWindow::cellEdited(int row, int column)
{
    Q_UNUSED(column)
    if (!m_recomputation || row < 1 || m_upperGrid->currentRow() < 1)
        return;
    recomputeRow(row);
    selectLine();
    updateTotals();
}

void ApprovalWindow::recomputeRow(int row)
{
    const QString quantity = m_upperGrid->text(row, QuantityColumn);
    m_upperGrid->setText(row, SaleAmountColumn,
                         amountText(quantity, m_upperGrid->text(row, SalePriceColumn)));
    m_upperGrid->setText(row, PurchaseAmountColumn,
                         amountText(quantity, m_upperGrid->text(row, PurchasePriceColumn)));
}

void ApprovalWindow::fixedAssetToggled(bool ticked)
{
    const QSignalBlocker blocker(m_consumableAsset);
    m_consumableAsset->setChecked(!ticked);
    m_fixedAssetMirror->setChecked(ticked);
    setLabelColour(m_fixedAssetLabel, ticked);
    setLabelColour(m_consumableAssetLabel, !ticked);
}

void ApprovalWindow::consumableAssetToggled(bool ticked)
{
    const QSignalBlocker blocker(m_fixedAsset);
    m_fixedAsset->setChecked(!ticked);
    m_fixedAssetMirror->setChecked(!ticked);
    setLabelColour(m_fixedAssetLabel, !ticked);
    setLabelColour(m_consumableAssetLabel, ticked);
}

void ApprovalWindow::batchModeToggled(bool ticked)
{
    if (ticked) {
        note(QStringLiteral("批量审批模式开启：需要输入CD单号进行筛选批量审批！！！"));
        if (m_remarkRequired->isChecked() && m_paymentRemark->text().isEmpty())
            m_paymentRemark->setFocus();
        m_batchLabel->setText(QStringLiteral("(Q)审批"));
    } else {
        note(QStringLiteral("单独审批模式开启：注意哦只对已下材料选中有效！！！"));
        m_batchLabel->setText(QStringLiteral("(K)审批"));
    }
}

void ApprovalWindow::showCopyMenu(const QPoint &globalPos)
{
    if (m_upperGrid->currentRow() < 1) {
        note(QStringLiteral("未选中项目，请重新选择！！"));
        return;
    }
    m_copyMenu->popup(globalPos + QPoint(-30, 15));
}

ApprovalLine ApprovalWindow::gridLine(int row) const
{
    if (row < 1 || row >= m_upperGrid->rowCount())
        return {};
    const auto cell = [this, row](int column) {
        return m_upperGrid->text(row, column);
    };
    return {cell(IdColumn).trimmed().toLongLong(),
            cell(GoodsNameColumn),
            cell(SpecificationColumn),
            cell(QuantityColumn),
            cell(PurchasePriceColumn),
            cell(SalePriceColumn),
            cell(PurchaseAmountColumn),
            cell(SaleAmountColumn),
            cell(RemarkColumn)};
}

QList<ApprovalLine> ApprovalWindow::gridLines() const
{
    QList<ApprovalLine> lines;
    for (int row = 1; row < m_upperGrid->rowCount(); ++row)
        lines << gridLine(row);
    return lines;
}

ApprovalBoxes ApprovalWindow::boxes() const
{
    return {m_issueDate->value(), m_paymentDate->value(), m_paymentRemark->text(),
            m_fixedAssetMirror->isChecked(), m_changeDate->value()};
}

void ApprovalWindow::approve()
{
    m_recomputation = false;
    const auto stop = [this] {
        m_recomputation = true;
    };
    if (m_deliveryNumber->text().trimmed().isEmpty()) {
        m_prompter.balloon(this, QStringLiteral("警告；请输入CD单号【筛选CD单号材料】进行入库...."),
                           m_deliveryNumber);
        return stop();
    }
    const bool batch = m_batchMode->isChecked();
    if (m_paymentRemark->text().trimmed().isEmpty()) {
        m_prompter.balloon(this,
                           batch ? QStringLiteral("警告；请重新输入出库备注，避免重复一样....")
                                 : QStringLiteral("请重新输入出库备注，避免重复一样...."),
                           m_paymentRemark);
        return stop();
    }
    if (batch && !confirmBatchRun()) {
        return stop();
    }
    const QString deliveryNumber =
        batch ? m_deliveryNumber->text() : m_upperGrid->text(m_selectedRow, DeliveryNumberColumn);
    const RunResult result =
        batch ? approveLines(m_data.shared, m_splits, gridLines(), boxes())
              : approveLine(m_data.shared, m_splits, gridLine(m_selectedRow), boxes());
    finishRun(result, batch, LedgerTable::ApprovedLines,
              {Criterion::equals(siteColumn, m_project->currentText()),
               Criterion::equals(deliveryNumberColumn, deliveryNumber),
               Criterion::equals(issueNumberColumn, result.issueNumber)},
              batch ? QStringLiteral("温馨提示：系统已成功审核入库。")
                    : QStringLiteral("温馨提示：系统已成功审核入库...."));
}

void ApprovalWindow::reverse()
{
    if (m_deliveryNumber->text().trimmed().isEmpty()) {
        m_prompter.balloon(this, QStringLiteral("警告；请输入CD单号【筛选CD单号材料】进行退库...."),
                           m_deliveryNumber);
        return;
    }
    const bool batch = m_batchMode->isChecked();
    if (batch && !confirmBatchRun()) {
        return;
    }
    m_recomputation = false;
    const RunResult result = batch ? reverseLines(m_data.shared, gridLines(), boxes())
                                   : reverseLine(m_data.shared, gridLine(m_selectedRow), boxes());
    finishRun(result, batch, LedgerTable::PendingLines,
              {Criterion::equals(siteColumn, m_project->currentText()),
               Criterion::equals(deliveryNumberColumn, m_deliveryNumber->text())},
              batch ? QStringLiteral("温馨提示：系统已成功反审出库。")
                    : QStringLiteral("温馨提示：系统已成功反审出库...."));
}

bool ApprovalWindow::confirmBatchRun()
{
    return m_prompter.question(
        this, QStringLiteral("请仔细审查审批单价，确认后系统将自动审批已下表格所有账单？"),
        QStringLiteral("提示信息"));
}

void ApprovalWindow::finishRun(const RunResult &result, bool batch, LedgerTable movedTo,
                               const Criteria &lowerCriteria, const QString &doneText)
{
    m_recomputation = true;
    if (result.outcome == RunOutcome::Failed) {
        m_prompter.message(this,
                           (batch ? QStringLiteral("修改数据失败，原因为：")
                                  : QStringLiteral("审核失败，原因为：")) +
                               result.error,
                           QStringLiteral("错误"), PromptIcon::Warning);
        return;
    }
    // The split lines are stored before the run looks at the grid, so a refused run keeps them.
    if (result.splitLinesAdded > 0) {
        noteBelowTotals(
            QStringLiteral("系统已重新为你补入拆单数量为：【%1】个").arg(result.splitLinesAdded));
    }
    if (result.outcome != RunOutcome::Done) {
        if (const QString text = refusalMessage(result.outcome); !text.isEmpty())
            m_prompter.message(this, text, QStringLiteral("错误"), PromptIcon::Warning);
        return;
    }
    m_sound.play(SoundCue::Confirmation);
    // A batch lets the chime sound before the grids change under the user's eyes.
    if (batch)
        pumpedDelay(batchPause);
    showLines(m_lowerGrid, movedTo, lowerCriteria);
    m_issueNumber = upcomingIssueNumber(m_data.shared);
    runQuery();
    updateTotals();
    noteBelowTotals(doneText);
}

void ApprovalWindow::changeQuantity()
{
    const int row = m_upperGrid->currentRow();
    if (row < 1)
        return;
    const QString oldQuantity = m_upperGrid->text(row, QuantityColumn);
    const std::optional<QString> entered = m_prompter.inputText(
        this, QStringLiteral("数量变动输入"),
        QStringLiteral(
            "警告,如果数量减少系统将自动补充添加新单入库！！！\r\n必须入库才能启用否则无效！"),
        oldQuantity);
    if (!entered)
        return;
    m_upperGrid->setText(row, QuantityColumn, *entered);
    const double missing = missingQuantity(oldQuantity, *entered);
    if (missing > reductionThreshold) {
        const auto cell = [this, row](int column) {
            return m_upperGrid->text(row, column);
        };
        const SplitSource source{cell(SiteColumn),           cell(StockInDateColumn),
                                 cell(GoodsNameColumn),      cell(SpecificationColumn),
                                 cell(QuantityColumn),       cell(PurchasePriceColumn),
                                 cell(SalePriceColumn),      cell(RemarkColumn),
                                 cell(DeliveryNumberColumn), cell(UnitColumn)};
        if (m_splits.record(source, missing)) {
            noteBelowTotals(QStringLiteral("审批完后系统将重新为你补入") +
                            plainNumberText(missing));
        } else {
            m_prompter.message(this, SplitStore::fullMessage(), QStringLiteral("信息："),
                               PromptIcon::Warning);
        }
    }
    recomputeRow(row);
    selectLine();
    updateTotals();
}

void ApprovalWindow::noteBelowTotals(const QString &text)
{
    m_prompter.balloonAt(this, text,
                         QPoint(QCursor::pos().x(), m_totalsStrip->mapToGlobal(QPoint(0, 30)).y()));
}

void ApprovalWindow::note(const QString &text)
{
    m_prompter.balloon(this, text);
}

} // namespace cxycg
