/*
 * Shows the cash-flow window, five tabs each holding an AdvancedGrid: three tabs list the
 * registered names with their sums, the sales tab has two views, and the last is the funds
 * overview. Choosing a tab, or a patrol tick that finds a stored purchase change, calls refill.
 * refill starts a background read through m_tabRead for the named tabs or through m_overviewRead
 * for the overview. The read lambdas always return true, recording each step's success flag and
 * error in the figures. The show functions then turn a failed step into "—" cells and a failure
 * prompt. speakTotal and printPreview read whatever the last shown figures left in m_total,
 * m_grandTotal and the grids.
 */
#include "cashflow/cash_flow_window.h"

#include "collection/grid_report.h"
#include "data/background_read.h"
#include "data/data_components.h"
#include "data/purchase_change.h"
#include "data/session.h"
#include "data/text_forms.h"
#include "voice/speaker.h"
#include "widgets/advanced_grid.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/store_messages.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// The width goes to setColumnWidth, and a width of 0 keeps the column out of sight.
struct ColumnLook {
    QString caption;
    int width;
};

// A figure the store could not give: shown instead of a 0 that would look real.
const QString unknownFigure = u"—"_s;

// The patrol checks for stored changes every 3 seconds.
constexpr int patrolMilliseconds = 3000;

// The sales tab's columns in its view of sales beside cost.
enum ProfitColumn { SalesColumn = 2, CostColumn, ProfitColumn, MarginColumn, ProfitColumnEnd };

// The overview tab would also map to ApprovedSales, but refill sends the overview to readOverview
// before this is ever called for it.
SumKind kindOf(int tab)
{
    switch (tab) {
    case CashFlowWindow::PendingTab:
        return SumKind::PendingPurchases;
    case CashFlowWindow::ApprovedTab:
        return SumKind::ApprovedPurchases;
    case CashFlowWindow::RemittanceTab:
        return SumKind::Remittances;
    default:
        return SumKind::ApprovedSales;
    }
}

QList<ColumnLook> amountColumns(const QString &nameCaption)
{
    // The four columns are number, name, amount and amount in capitals, matching NumberColumn,
    // NameColumn, AmountColumn and CapitalsColumn.
    return {{u"序号"_s, 40}, {nameCaption, 200}, {u"金额/资金"_s, 200}, {u"人民币大写"_s, 500}};
}

QList<ColumnLook> namedTabColumns(int tab)
{
    QList<ColumnLook> looks =
        amountColumns(tab == CashFlowWindow::RemittanceTab ? u"姓名"_s : u"工地仓名称"_s);
    // The sales tab keeps its profit columns out of sight while it shows the sales alone.
    if (tab == CashFlowWindow::SalesTab)
        looks << ColumnLook{u"毛利润"_s, 0} << ColumnLook{u"利润率"_s, 0};
    return looks;
}

const QList<ColumnLook> &profitColumns()
{
    // Positions 2 to 5 match SalesColumn to MarginColumn, so the loops that run to ProfitColumnEnd
    // cover exactly these four columns.
    static const QList<ColumnLook> looks{{u"序号"_s, 40},      {u"工地仓名称"_s, 150},
                                         {u"销售金额"_s, 180}, {u"成本金额"_s, 180},
                                         {u"毛利润"_s, 180},   {u"利润率"_s, 210}};
    return looks;
}

void setColumns(AdvancedGrid &grid, const QList<ColumnLook> &looks)
{
    // Row 0 of every grid holds the captions. That is why setRowCount(1) empties a grid of data
    // and every data loop starts at row 1.
    grid.setColumnCount(static_cast<int>(looks.size()));
    for (int column = 0; column < looks.size(); ++column) {
        grid.setText(0, column, looks.at(column).caption);
        grid.setColumnWidth(column, looks.at(column).width);
    }
}

void setFigure(AdvancedGrid &grid, int row, int column, const QString &text)
{
    grid.setText(row, column, text);
    grid.setAlignment(row, column, Qt::AlignRight | Qt::AlignVCenter);
}

// The order must match values[] in showOverview: A, B, C, D, then the remaining cash.
const QString overviewRows[] = {u"总汇款【金额】"_s, u"现金材料【未审批】"_s,
                                u"现金材料【已审批】"_s, u"赊账材料【已欠款】"_s,
                                u"剩余现金【卡余额】"_s};

} // namespace

CashFlowWindow::CashFlowWindow(Session &session, DataComponents &data, Prompter &prompter,
                               Speaker &speaker, CashFlowLink &link,
                               std::function<void(QWidget *)> openLivingExpenses, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_data(data), m_prompter(prompter),
      m_speaker(speaker), m_link(link), m_openLivingExpenses(std::move(openLivingExpenses))
{
    setObjectName(u"流动资金"_s);
    setWindowTitle(u"流动资金"_s);
    buildControls();
    // What was stored before the window opened is no news.
    m_watch = new PurchaseChangeWatch(session.runDirectory, data.shared, this);
    // m_patrol is created in buildControls, so buildControls must run before this.
    m_patrol->setInterval(patrolMilliseconds);
    m_patrol->start();
    m_total->clear();
    m_tabs->setCurrentIndex(PendingTab);
    // On this freshly built widget the current index is already 0, and currentChanged was
    // connected only after the tabs were added. So no signal fires here, and the first read is
    // started directly.
    tabChosen(PendingTab);
    m_link.attach(this, this);
}

CashFlowWindow::~CashFlowWindow()
{
    m_link.detach(this);
}

void CashFlowWindow::buildControls()
{
    m_heading = named(new QLabel(tabHeading(PendingTab), this), u"标签1"_s);
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.3);
    m_heading->setFont(headingFont);
    m_heading->setStyleSheet(u"color: #2f6fb0;"_s);
    QPushButton *print = namedButton(u"按钮1"_s, u"打印预览"_s, this);
    QPushButton *speak = namedButton(u"按钮2"_s, u"语音提示"_s, this);
    QPushButton *expenses = namedButton(u"按钮_开支增加"_s, u"生活开支"_s, this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_heading, 1);
    for (QPushButton *button : {print, speak, expenses})
        top->addWidget(button);

    m_tabs = named(new QTabWidget(this), u"高级选择夹1"_s);
    const QString tabTexts[TabCount] = {u"物料（未）对账"_s, u"物料（已）对账"_s, u"汇款明细"_s,
                                        u"出款毛利润明细"_s, u"总浏览数据表"_s};
    for (int tab = 0; tab < TabCount; ++tab) {
        auto *page = new QWidget(m_tabs);
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(4, 4, 4, 4);
        // The grids are named 高级表格1 to 高级表格5 by tab.
        auto *grid = named(new AdvancedGrid(page), u"高级表格"_s + QString::number(tab + 1));
        grid->setEditable(false);
        grid->setRowCount(1);
        // The sales tab gets its columns up front. The other tabs get an empty name caption until
        // listNames sets their own columns.
        setColumns(*grid, tab == SalesTab ? namedTabColumns(tab) : amountColumns(QString()));
        // m_grids is indexed by tab number, which every show function relies on.
        m_grids.at(static_cast<size_t>(tab)) = grid;
        pageLayout->addWidget(grid, 1);
        if (tab == SalesTab) {
            auto *views = new QGroupBox(page);
            m_salesView = named(new QRadioButton(u"销售金额"_s, views), u"单选框1"_s);
            m_profitView = named(new QRadioButton(u"采购金额与销售款"_s, views), u"单选框2"_s);
            m_salesView->setChecked(true);
            auto *viewRow = new QHBoxLayout(views);
            viewRow->addWidget(m_salesView);
            viewRow->addWidget(m_profitView);
            viewRow->addStretch(1);
            pageLayout->addWidget(views);
        } else if (tab == OverviewTab) {
            auto *living = new QGroupBox(u"公司开支项目明细"_s, page);
            m_livingLabel = named(new QLabel(u"开支金额"_s, living), u"标签_私人开支金额"_s);
            auto *livingRow = new QHBoxLayout(living);
            livingRow->addWidget(m_livingLabel);
            pageLayout->addWidget(living);
        }
        m_tabs->addTab(page, tabTexts[tab]);
    }

    auto *totalCaption = new QLabel(u"合计金额"_s, this);
    m_total = named(new QLabel(this), u"透明标签_数据金额显示"_s);
    m_total->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont totalFont = m_total->font();
    totalFont.setBold(true);
    totalFont.setPointSizeF(totalFont.pointSizeF() * 1.3);
    m_total->setFont(totalFont);
    totalCaption->setFont(totalFont);
    m_total->setStyleSheet(u"color: #b02020;"_s);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(totalCaption);
    bottom->addWidget(m_total, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);

    // Out of sight, only to hold the keyboard focus once the overview is shown, so no grid cell
    // looks chosen there.
    m_focusSink = named(new QLineEdit(this), u"编辑框3"_s);
    // Placed outside the window so it can take focus without being seen.
    m_focusSink->setGeometry(-200, -200, 20, 20);
    m_patrol = named(new QTimer(this), u"时钟_巡查事件"_s);
    // Two separate reads let a named-tab read and an overview recompute run side by side. refill
    // cancels m_tabRead when the overview is chosen.
    m_tabRead = new BackgroundRead(m_data.background, this);
    m_overviewRead = new BackgroundRead(m_data.background, this);

    connect(m_tabs, &QTabWidget::currentChanged, this, &CashFlowWindow::tabChosen);
    connect(m_patrol, &QTimer::timeout, this, &CashFlowWindow::patrol);
    connect(print, &QPushButton::clicked, this, &CashFlowWindow::printPreview);
    connect(speak, &QPushButton::clicked, this, &CashFlowWindow::speakTotal);
    connect(expenses, &QPushButton::clicked, this, [this] {
        if (m_openLivingExpenses)
            m_openLivingExpenses(this);
    });
    // toggled fires for both radio buttons on a switch, but only the newly chosen one redraws.
    connect(m_salesView, &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            showSalesView(false);
    });
    connect(m_profitView, &QRadioButton::toggled, this, [this](bool chosen) {
        if (chosen)
            showSalesView(true);
    });
    resize(1000, 620);
}

void CashFlowWindow::tabChosen(int tab)
{
    m_heading->setText(tabHeading(tab));
    refill();
}

void CashFlowWindow::refill(bool speakAfter)
{
    const int tab = m_tabs->currentIndex();
    if (tab == OverviewTab) {
        m_tabRead->cancel();
        readOverview(true, speakAfter);
    } else {
        readNamedTab(tab, speakAfter);
    }
}

void CashFlowWindow::patrol()
{
    // Without a stored change the patrol does nothing. With one, it refills and speaks the new
    // total.
    if (!m_watch->takeChange())
        return;
    refill(true);
}

void CashFlowWindow::readNamedTab(int tab, bool speakAfter)
{
    const SumKind kind = kindOf(tab);
    // The busy cursor stays until the result or the failure arrives.
    setCursor(Qt::BusyCursor);
    m_tabRead->start<NamedTabFigures>(
        [kind](Database &database, NamedTabFigures *figures, QString *) {
            // Sums are read only when the names were listed, and each step keeps its own flag and
            // error for showNamedTab.
            figures->listed = readListedNames(database, kind, &figures->names, &figures->listError);
            if (figures->listed) {
                figures->summed = readNameSums(database, kind, &figures->sums, &figures->sumError);
            }
            return true;
        },
        [this, tab, speakAfter](const NamedTabFigures &figures) {
            unsetCursor();
            showNamedTab(tab, figures);
            if (speakAfter)
                speakTotal();
        },
        [this](const QString &error) {
            unsetCursor();
            readFailed(error);
        });
}

void CashFlowWindow::showNamedTab(int tab, const NamedTabFigures &figures)
{
    AdvancedGrid &grid = *m_grids.at(static_cast<size_t>(tab));
    // Names are listed even after a failed listing, which leaves only the caption row before the
    // "—" total.
    listNames(tab, figures.names);
    if (!figures.listed) {
        showTotal(unknownFigure);
        readFailed(figures.listError);
        return;
    }
    if (tab == SalesTab) {
        // The sales figures are kept, so switching views redraws them without reading the store
        // again.
        m_salesFigures = figures;
        showSalesView(profitViewChosen());
        return;
    }
    // Passing nullptr makes showNamedSums fill every figure with "—".
    showNamedSums(tab, figures.summed ? &figures.sums : nullptr);
    if (!figures.summed)
        readFailed(figures.sumError);
    grid.view()->setFocus();
}

void CashFlowWindow::listNames(int tab, const QStringList &names)
{
    AdvancedGrid &grid = *m_grids.at(static_cast<size_t>(tab));
    // Drops the previous data rows and resets the columns, since they differ between the sales
    // views.
    grid.setRowCount(1);
    setColumns(grid, namedTabColumns(tab));
    QList<QList<GridCell>> rows;
    rows.reserve(names.size());
    const int columns = grid.columnCount();
    for (int i = 0; i < names.size(); ++i) {
        // The amount cells are left empty here; showNamedSums or showSalesView fills them.
        QList<GridCell> row(columns);
        row[NumberColumn].text = QString::number(i + 1);
        row[NameColumn].text = names.at(i);
        rows.append(row);
    }
    grid.appendRows(std::move(rows));
}

void CashFlowWindow::showNamedSums(int tab, const QHash<QString, NameSums> *sums)
{
    AdvancedGrid &grid = *m_grids.at(static_cast<size_t>(tab));
    double total = 0;
    for (int row = 1; row < grid.rowCount(); ++row) {
        if (!sums) {
            setFigure(grid, row, AmountColumn, unknownFigure);
            grid.setText(row, CapitalsColumn, unknownFigure);
            continue;
        }
        // A listed name with no rows gets a default NameSums, so it shows 0. For example, with
        // sites A, B and C and sums only for A=100 and C=50, B shows 0 and the total is 150.
        const double amount = sums->value(grid.text(row, NameColumn)).amount;
        total += amount;
        setFigure(grid, row, AmountColumn, cashAmountText(amount));
        grid.setText(row, CapitalsColumn, chineseCapitalText(amount));
    }
    // printPreview writes this number in capitals for the named tabs.
    m_grandTotal = total;
    showTotal(sums ? cashAmountText(total) : unknownFigure);
}

bool CashFlowWindow::profitViewChosen() const
{
    return m_profitView->isChecked();
}

// Switching between the two views of the sales tab shows the figures last read for it in the
// other columns; the store is read again when the tab is chosen or the patrol finds a change.
void CashFlowWindow::showSalesView(bool profit)
{
    AdvancedGrid &grid = *m_grids.at(SalesTab);
    setColumns(grid, profit ? profitColumns() : namedTabColumns(SalesTab));
    const bool read = m_salesFigures.summed;
    const QHash<QString, NameSums> &sums = m_salesFigures.sums;
    if (!profit) {
        showNamedSums(SalesTab, read ? &sums : nullptr);
    } else if (!read) {
        // Every profit column shows "—" when the sums were not read.
        for (int row = 1; row < grid.rowCount(); ++row) {
            for (int column = SalesColumn; column < ProfitColumnEnd; ++column)
                setFigure(grid, row, column, unknownFigure);
        }
        showTotal(unknownFigure);
    } else {
        double sales = 0;
        double cost = 0;
        for (int row = 1; row < grid.rowCount(); ++row) {
            const NameSums site = sums.value(grid.text(row, NameColumn));
            sales += site.amount;
            cost += site.cost;
            setFigure(grid, row, SalesColumn, cashAmountText(site.amount));
            setFigure(grid, row, CostColumn, cashAmountText(site.cost));
            setFigure(grid, row, ProfitColumn, cashAmountText(site.amount - site.cost));
            setFigure(grid, row, MarginColumn,
                      marginText(site.amount, site.cost).value_or(unknownFigure));
        }
        // For example, sales of 1000 and cost of 800 make m_grandTotal 200, which is printed in
        // capitals.
        m_grandTotal = sales - cost;
        showTotal(u"销售金额："_s + twoDecimalText(sales) + u"元  成本金额："_s +
                  twoDecimalText(cost) + u"元  毛利润："_s + twoDecimalText(sales - cost) +
                  u"元"_s);
    }
    // An unread sum is prompted again on each view switch while the sales tab is shown. An empty
    // error prompts nothing.
    if (!read && m_tabs->currentIndex() == SalesTab && !m_salesFigures.sumError.isEmpty())
        readFailed(m_salesFigures.sumError);
    grid.view()->setFocus();
}

void CashFlowWindow::readOverview(bool withLivingExpenses, bool speakAfter)
{
    // An empty keyword after trimming makes D 0 in readFundsFigures.
    const QString debtKeyword = m_session.printTexts.debtKeywords[0].trimmed();
    m_overviewRead->start<OverviewFigures>(
        [withLivingExpenses, debtKeyword](Database &database, OverviewFigures *figures, QString *) {
            if (withLivingExpenses) {
                figures->livingRead =
                    readLivingExpenseTotal(database, &figures->livingTotal, &figures->livingError);
            }
            figures->fundsRead =
                readFundsFigures(database, debtKeyword, &figures->funds, &figures->fundsError);
            return true;
        },
        [this, withLivingExpenses, speakAfter](const OverviewFigures &figures) {
            // Shown before showOverview, because the remaining cash uses m_livingExpenses, which
            // this sets.
            if (withLivingExpenses)
                showLivingExpenses(figures);
            showOverview(figures);
            // Speaks only if the overview is still the current tab.
            if (speakAfter && m_tabs->currentIndex() == OverviewTab)
                speakTotal();
        },
        [this](const QString &error) { readFailed(error); });
}

void CashFlowWindow::showLivingExpenses(const OverviewFigures &figures)
{
    // On failure m_livingExpenses keeps the value from the last successful read, and the remaining
    // cash uses that value.
    if (!figures.livingRead) {
        m_livingLabel->setText(u"开支金额："_s + unknownFigure);
        readFailed(figures.livingError);
        return;
    }
    const QString shown = plainNumberText(figures.livingTotal);
    m_livingLabel->setText(u"开支金额："_s + shown + u"元"_s);
    // The remaining cash subtracts the total as shown.
    m_livingExpenses = numberFromText(shown);
}

void CashFlowWindow::showOverview(const OverviewFigures &figures)
{
    AdvancedGrid &grid = *m_grids.at(OverviewTab);
    // The overview is rebuilt whole on each read.
    grid.setRowCount(1);
    setColumns(grid, amountColumns(u"姓名"_s));
    const bool read = figures.fundsRead;
    // For example, A=1000, B=200, C=300, L=100 and D=50 give a remaining cash of 450.
    const double remaining = remainingCash(figures.funds, m_livingExpenses);
    const double values[] = {figures.funds.remitted, figures.funds.pendingPurchases,
                             figures.funds.approvedPurchases, figures.funds.creditPurchases,
                             remaining};
    QList<QList<GridCell>> rows;
    for (int i = 0; i < 5; ++i) {
        QList<GridCell> row(grid.columnCount());
        row[NumberColumn].text = QString::number(i + 1);
        row[NameColumn].text = overviewRows[i];
        // A failed funds read shows "—" in every amount and capitals cell, not 0.
        row[AmountColumn].text = read ? cashAmountText(values[i]) : unknownFigure;
        row[AmountColumn].alignment = Qt::AlignRight | Qt::AlignVCenter;
        row[CapitalsColumn].text = read ? chineseCapitalText(values[i]) : unknownFigure;
        rows.append(row);
    }
    grid.appendRows(std::move(rows));
    // Recomputed for the living expenses while another tab is shown, the overview leaves that
    // tab's total and focus alone.
    if (m_tabs->currentIndex() == OverviewTab) {
        showTotal(read ? cashAmountText(remaining) : unknownFigure);
        // The focus sink takes the focus, so no grid cell looks chosen.
        m_focusSink->setFocus();
    }
    if (!read)
        readFailed(figures.fundsError);
}

void CashFlowWindow::recomputeAfterExpenses()
{
    // Living expenses changed, so the overview is recomputed without speaking.
    readOverview(true, false);
}

void CashFlowWindow::showTotal(const QString &text)
{
    m_total->setText(text);
}

void CashFlowWindow::readFailed(const QString &error)
{
    showReadFailure(m_prompter, this, error);
}

void CashFlowWindow::speakTotal()
{
    // On the sales tab the lead is empty, so only the label text is spoken.
    m_speaker.say(spokenTotal(m_tabs->currentIndex(), m_total->text()));
}

void CashFlowWindow::printPreview()
{
    const int tab = m_tabs->currentIndex();
    const AdvancedGrid &grid = *m_grids.at(static_cast<size_t>(tab));
    QString closing;
    if (tab == OverviewTab) {
        // Row 5 is the remaining-cash row, after the caption row and rows 1 to 4. The bound check
        // covers a grid not yet filled.
        closing = u"  合计银行卡金额："_s + m_total->text() + u"  （大写："_s +
                  (grid.rowCount() > 5 ? grid.text(5, CapitalsColumn) : QString()) + u") @："_s +
                  m_livingLabel->text();
    } else {
        // m_grandTotal holds the sum last shown by showNamedSums or by the profit view.
        closing = u"  合计金额："_s + m_total->text() + u"       （大写："_s +
                  chineseCapitalText(m_grandTotal) + u")"_s;
    }
    m_preview = showGridPreview(gridPrintout(grid, m_heading->text(), closing), m_prompter, this);
}

void CashFlowWindow::closeEvent(QCloseEvent *event)
{
    // The patrol is stopped on close, so a closed window starts no more reads.
    m_patrol->stop();
    event->accept();
}

} // namespace cxycg
