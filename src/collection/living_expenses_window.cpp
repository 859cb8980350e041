/*
 * A dialog over the living expenses. It has an entry bar to add or correct one expense, a search
 * bar that takes the entry bar's place, and a read-only grid of the expenses whose total is shown
 * in the list box's title. All data goes through expense_store. listAll and search fill the grid
 * through showExpenses. addEntry and correctEntry check the entry, store it, then relist, refill
 * the item boxes, clear the entry and tell the cash-flow link. m_storeMode decides what the store
 * button does. A double-click loads a row's ID into m_loadedId and switches to Change, and
 * setMode(Add) forgets that ID again.
 */
#include "collection/living_expenses_window.h"

#include "collection/cash_flow_link.h"
#include "collection/expense_store.h"
#include "collection/grid_report.h"
#include "data/data_components.h"
#include "data/text_forms.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/store_messages.h"
#include "widgets/table_look.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace cxycg {
namespace {

// The grid's columns in order. Id has width 0, so a printout leaves it out, while rowId still
// reads each row's record ID from it.
enum Column { Number, Date, Item, Amount, Capitals, Remark, Id, ColumnCount };

struct ColumnLook {
    const char16_t *caption;
    int width;
};

// The caption and screen width of each column, indexed by Column. The printout also spreads its
// columns over the page in these proportions.
constexpr ColumnLook columnLooks[ColumnCount] = {
    {u"序号", 40},        {u"日期", 110}, {u"事项", 80}, {u"金额/资金", 200},
    {u"人民币大写", 200}, {u"备注", 330}, {u"编号", 0},
};

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

} // namespace

LivingExpensesWindow::LivingExpensesWindow(DataComponents &data, Prompter &prompter,
                                           CashFlowLink &cashFlow, QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter), m_cashFlow(cashFlow)
{
    setWindowTitle(QStringLiteral("开支明细"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    buildControls();
    buildMenus();
    resize(1060, 620);
    // The search starts at the first day of this month; the end stays today.
    const QDate today = QDate::currentDate();
    // The search bar opens on the first day of the current month through to today, and the entry
    // date is today.
    m_from->setValue(QDate(today.year(), today.month(), 1).startOfDay());
    m_to->setValue(today.startOfDay());
    m_date->setValue(today.startOfDay());
    // The list and the item boxes are filled first, the entry is emptied after that, and the
    // search bar is hidden last so the entry bar is the one shown.
    listAll();
    refillItems();
    clearEntry();
    showSearchBar(false);
}

void LivingExpensesWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bars = new QHBoxLayout;
    auto *decoration = named(new QLabel(this), QStringLiteral("图片框1"));
    decoration->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    bars->addWidget(decoration, 0, Qt::AlignTop);

    m_entryBar =
        named(new QGroupBox(QStringLiteral("添加开支"), this), QStringLiteral("分组框_添加"));
    auto *entry = new QGridLayout(m_entryBar);
    m_date = named(new DateBox(m_entryBar), QStringLiteral("日期框_开支日期"));
    m_item = named(new QComboBox(m_entryBar), QStringLiteral("组合框_开支事项"));
    m_item->setEditable(true);
    // A typed item is not added to the box's list; the list comes only from refillItems.
    m_item->setInsertPolicy(QComboBox::NoInsert);
    m_item->setMinimumWidth(160);
    m_amount = named(new QLineEdit(m_entryBar), QStringLiteral("编辑框_开支金额"));
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    m_amount->setMaximumWidth(200);
    m_remark = named(new QLineEdit(m_entryBar), QStringLiteral("编辑框_开支备注"));
    m_store = namedButton(QStringLiteral("按钮_开支添加"), storeCaption(m_storeMode), m_entryBar);
    auto *up1 =
        namedButton(QStringLiteral("按钮_向上滚动1"), QStringLiteral("向上滚动"), m_entryBar);
    auto *down1 =
        namedButton(QStringLiteral("按钮_向下滚动1"), QStringLiteral("向下滚动"), m_entryBar);
    entry->addWidget(label(QStringLiteral("日  期："), m_entryBar), 0, 0);
    entry->addWidget(m_date, 0, 1);
    entry->addWidget(label(QStringLiteral("事  项："), m_entryBar), 0, 2);
    entry->addWidget(m_item, 0, 3);
    entry->addWidget(label(QStringLiteral("金 额："), m_entryBar), 0, 4);
    entry->addWidget(m_amount, 0, 5);
    entry->addWidget(m_store, 0, 6);
    entry->addWidget(label(QStringLiteral("备 注："), m_entryBar), 1, 0);
    entry->addWidget(m_remark, 1, 1, 1, 5);
    entry->addWidget(up1, 1, 6);
    entry->addWidget(down1, 1, 7);
    entry->setColumnStretch(3, 1);
    entry->setColumnStretch(5, 1);
    bars->addWidget(m_entryBar, 1);

    m_searchBar =
        named(new QGroupBox(QStringLiteral("搜索开支"), this), QStringLiteral("分组框_搜索"));
    auto *searchLayout = new QGridLayout(m_searchBar);
    m_from = named(new DateBox(m_searchBar), QStringLiteral("日期框_开始日期"));
    m_to = named(new DateBox(m_searchBar), QStringLiteral("日期框_结束日期"));
    m_searchItem = named(new QComboBox(m_searchBar), QStringLiteral("组合框_搜索开支事项"));
    m_searchItem->setEditable(true);
    m_searchItem->setInsertPolicy(QComboBox::NoInsert);
    m_searchItem->setMinimumWidth(120);
    auto *find = namedButton(QStringLiteral("按钮_查询"), QStringLiteral("查询(S)"), m_searchBar);
    auto *all = namedButton(QStringLiteral("按钮_查询1"), QStringLiteral("查询(X)"), m_searchBar);
    auto *up =
        namedButton(QStringLiteral("按钮_向上滚动"), QStringLiteral("向上滚动"), m_searchBar);
    auto *down =
        namedButton(QStringLiteral("按钮_向下滚动"), QStringLiteral("向下滚动"), m_searchBar);
    find->setToolTip(QStringLiteral("按日期和事项搜索（Alt+S）；事项为空时搜索日期内的全部开支"));
    all->setToolTip(QStringLiteral("列出全部开支（Alt+X）"));
    searchLayout->addWidget(label(QStringLiteral("开始日期："), m_searchBar), 0, 0);
    searchLayout->addWidget(m_from, 0, 1);
    searchLayout->addWidget(label(QStringLiteral("结束日期："), m_searchBar), 0, 2);
    searchLayout->addWidget(m_to, 0, 3);
    searchLayout->addWidget(label(QStringLiteral("事  项："), m_searchBar), 0, 4);
    searchLayout->addWidget(m_searchItem, 0, 5);
    searchLayout->addWidget(find, 1, 1);
    searchLayout->addWidget(all, 1, 3);
    searchLayout->addWidget(up, 1, 4);
    searchLayout->addWidget(down, 1, 5);
    searchLayout->setColumnStretch(5, 1);
    bars->addWidget(m_searchBar, 1);
    layout->addLayout(bars);

    m_listBox = named(new QGroupBox(this), QStringLiteral("分组框1"));
    auto *listLayout = new QVBoxLayout(m_listBox);
    m_grid = named(new AdvancedGrid(m_listBox), QStringLiteral("高级表格1"));
    m_grid->setEditable(false);
    m_grid->setColumnCount(ColumnCount);
    // Row 0 holds the captions, so the data rows start at 1, which is also what rowId and
    // showExpenses expect.
    m_grid->setRowCount(1);
    for (int column = 0; column < ColumnCount; ++column) {
        m_grid->setText(0, column, QString::fromUtf16(columnLooks[column].caption));
        m_grid->setColumnWidth(column, columnLooks[column].width);
    }
    listLayout->addWidget(m_grid);
    layout->addWidget(m_listBox, 1);

    // The button and Return in either the amount box or the remark box all go through storeEntry,
    // so each of them follows the current mode.
    connect(m_store, &QPushButton::clicked, this, &LivingExpensesWindow::storeEntry);
    connect(m_amount, &QLineEdit::returnPressed, this, &LivingExpensesWindow::storeEntry);
    connect(m_remark, &QLineEdit::returnPressed, this, &LivingExpensesWindow::storeEntry);
    connect(find, &QPushButton::clicked, this, &LivingExpensesWindow::search);
    connect(all, &QPushButton::clicked, this, &LivingExpensesWindow::listAll);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), this), &QShortcut::activated, this,
            &LivingExpensesWindow::search);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_X), this), &QShortcut::activated, this,
            &LivingExpensesWindow::listAll);
    // Each bar has its own pair of scroll buttons, and both pairs page the same grid.
    for (QPushButton *button : {up, up1})
        connect(button, &QPushButton::clicked, this, [this] { scrollPage(false); });
    for (QPushButton *button : {down, down1})
        connect(button, &QPushButton::clicked, this, [this] { scrollPage(true); });
    connect(m_grid, &AdvancedGrid::cellDoubleClicked, this, &LivingExpensesWindow::loadRow);
    // Delete is bound on the grid and removes its current row after asking first.
    connect(new QShortcut(QKeySequence(Qt::Key_Delete), m_grid), &QShortcut::activated, this,
            &LivingExpensesWindow::deleteSelected);
}

void LivingExpensesWindow::buildMenus()
{
    auto *menus = named(new QMenuBar(this), QStringLiteral("菜单栏"));
    // buildMenus has to run after buildControls, because layout() is the box layout made there.
    // The menu bar is placed through the layout, above its contents.
    layout()->setMenuBar(menus);
    QMenu *file = menus->addMenu(QStringLiteral("菜单"));
    QAction *print =
        file->addAction(QStringLiteral("打印"), this, &LivingExpensesWindow::printList);
    print->setShortcut(QKeySequence::Print);
    QMenu *query = menus->addMenu(QStringLiteral("查询"));
    query->addAction(QStringLiteral("搜索开支明细"), this, [this] { showSearchBar(true); });
    query->addAction(QStringLiteral("添加开支明细"), this, [this] { showSearchBar(false); });
    QMenu *edit = menus->addMenu(QStringLiteral("编辑"));
    edit->addAction(QStringLiteral("添加"), this, [this] { setMode(StoreMode::Add); });
    edit->addAction(QStringLiteral("修改"), this, [this] { setMode(StoreMode::Change); });
    edit->addAction(QStringLiteral("删除"), this, &LivingExpensesWindow::deleteSelected);
}

void LivingExpensesWindow::listAll()
{
    QList<Expense> expenses;
    QString error;
    // A failed read reports its reason and then shows the list listExpenses left behind, which it
    // cleared at its start.
    if (!listExpenses(m_data.shared, std::nullopt, &expenses, &error))
        showReadFailure(m_prompter, this, error);
    showExpenses(expenses);
}

void LivingExpensesWindow::search()
{
    QList<Expense> expenses;
    QString error;
    // Only the date parts of the two boxes are used. An empty item text searches every item in the
    // date range.
    const ExpenseSearch wanted{m_from->value().date(), m_to->value().date(),
                               m_searchItem->currentText()};
    if (!listExpenses(m_data.shared, wanted, &expenses, &error))
        showStoreError(m_prompter, this, QStringLiteral("查询失败!") + error);
    showExpenses(expenses);
}

void LivingExpensesWindow::showExpenses(const QList<Expense> &expenses)
{
    // The grid shrinks back to its header row before the new rows are supplied, so no rows from an
    // earlier listing remain.
    m_grid->setRowCount(1);
    // A row's cells are made when the view shows it (or a printout reads it): ten thousand
    // expenses open at once, where making every cell first held the window up for a fifth of a
    // second.
    m_grid->supplyRows(int(expenses.size()), [expenses](int firstRow, int count) {
        QList<QList<GridCell>> rows;
        rows.reserve(count);
        for (int row = firstRow; row < firstRow + count; ++row) {
            const Expense &expense = expenses.at(row - 1);
            const double amount = numberFromText(expense.amount);
            const QStringList texts = {QString::number(row),
                                       dateText(expense.date),
                                       expense.item,
                                       expenseAmountText(expense.amount),
                                       chineseCapitalText(amount),
                                       expense.remark,
                                       QString::number(expense.id)};
            QList<GridCell> cells;
            cells.reserve(texts.size());
            for (const QString &text : texts) {
                GridCell cell;
                cell.text = text;
                cell.readOnly = true;
                cells << cell;
            }
            rows << cells;
        }
        return rows;
    });
    // The running number's column is as wide as its largest number.
    fitNumberColumn(*m_grid->view(), Number, columnLooks[Number].width);
    // The total covers every listed expense, not only the rows made so far.
    m_listBox->setTitle(expenseTotalCaption(expenseTotal(expenses)));
    m_grid->setFocus();
    // The newest expenses, the ones just entered among them, are in sight.
    m_grid->view()->scrollToBottom();
}

void LivingExpensesWindow::refillItems()
{
    QStringList items;
    QString error;
    if (!listExpenseItems(m_data.shared, &items, &error)) {
        showReadFailure(m_prompter, this, error);
        return;
    }
    // The text in each box is kept across the clear, so a half-typed item or the current search
    // item survives a refill.
    for (QComboBox *box : {m_item, m_searchItem}) {
        const QString typed = box->currentText();
        box->clear();
        box->addItems(items);
        box->setCurrentText(typed);
    }
}

void LivingExpensesWindow::storeEntry()
{
    switch (m_storeMode) {
    case StoreMode::Add:
        addEntry();
        break;
    case StoreMode::Change:
        correctEntry();
        break;
    }
}

namespace {
Expense entryOf(const DateBox &date, const QComboBox &item, const QLineEdit &amount,
                const QLineEdit &remark)
{
    Expense expense;
    // The boxes are read as they stand, with the date box's time included; the store cuts that
    // time to midnight.
    expense.date = date.value();
    expense.item = item.currentText();
    expense.amount = amount.text();
    expense.remark = remark.text();
    return expense;
}
} // namespace

void LivingExpensesWindow::addEntry()
{
    const Expense expense = entryOf(*m_date, *m_item, *m_amount, *m_remark);
    // The check runs here before anything is stored, so a refusal can send the focus to the amount
    // box instead of counting as a failed store.
    const QString refusal = newExpenseRefusal(expense);
    if (!refusal.isEmpty()) {
        refuseEntry(refusal);
        return;
    }
    qint64 id = 0;
    QString error;
    // Any outcome other than Done counts as a failure, and the list and the entry are then left as
    // they are.
    if (addExpense(m_data.shared, expense, &id, &error) != ExpenseChange::Done) {
        m_prompter.balloon(this, QStringLiteral("添加信息失败！！") + error);
        return;
    }
    m_prompter.balloon(this, QStringLiteral("添加记录成功！！"));
    // After a success the list is reread, the boxes gain any new item, the entry is emptied and
    // the cash flow is told.
    listAll();
    refillItems();
    clearEntry();
    m_cashFlow.expensesChanged();
}

void LivingExpensesWindow::correctEntry()
{
    // In Change mode with no row loaded, pressing the button only shows a hint.
    if (!m_loadedId) {
        m_prompter.balloon(this, QStringLiteral("请先双击要修改的记录，再按“修改”！！"));
        return;
    }
    const Expense expense = entryOf(*m_date, *m_item, *m_amount, *m_remark);
    // A correction skips the "nothing entered" check of a new entry and is held to the amount rule
    // alone.
    const QString refusal = correctedExpenseRefusal(expense);
    if (!refusal.isEmpty()) {
        refuseEntry(refusal);
        return;
    }
    QString error;
    switch (correctExpense(m_data.shared, *m_loadedId, expense, &error)) {
    case ExpenseChange::Done:
        break;
    case ExpenseChange::Missing:
        // Deleted meanwhile, here or at another workstation: nothing to correct any more.
        m_prompter.balloon(this, QStringLiteral("要修改的记录已不存在，未写入！！"));
        // Going back to Add forgets the loaded ID, so the next press adds the entry as a new
        // expense.
        setMode(StoreMode::Add);
        listAll();
        return;
    // Refused and Failed both come here. The window stays in Change mode so the entry can be put
    // right and pressed again.
    default:
        m_prompter.balloon(this, QStringLiteral("添加信息失败！！") + error);
        return;
    }
    m_prompter.balloon(this, QStringLiteral("修改记录成功！！"));
    // Add mode forgets the loaded ID, so a second press cannot overwrite the same row again by
    // accident.
    setMode(StoreMode::Add);
    listAll();
    refillItems();
    clearEntry();
    m_cashFlow.expensesChanged();
}

// Nothing is stored; the amount box gets the focus with what was typed, to be put right.
void LivingExpensesWindow::refuseEntry(const QString &refusal)
{
    m_prompter.balloon(this, refusal);
    m_amount->setFocus();
}

qint64 LivingExpensesWindow::rowId(int row) const
{
    // The header row, a row past the end and an ID text that is not a number all give 0. Every
    // caller treats 0 as "no row chosen".
    return row >= 1 && row < m_grid->rowCount() ? m_grid->text(row, Id).toLongLong() : 0;
}

void LivingExpensesWindow::loadRow(int row, int)
{
    // The clicked column is ignored, so any cell of a row loads that row.
    const qint64 id = rowId(row);
    if (id <= 0) {
        m_prompter.balloon(this, QStringLiteral("未选择浏览的项目添加，请重新选择！！"));
        return;
    }
    // The entry bar gets the texts as stored, not as the list shows them: the list rounds the
    // amount to two decimals, and a correction of the note alone must keep it as it was typed.
    Expense expense;
    QString error;
    switch (readExpense(m_data.shared, id, &expense, &error)) {
    case ExpenseChange::Done:
        break;
    case ExpenseChange::Missing:
        m_prompter.balloon(this, QStringLiteral("该记录已不存在，请重新选择！！"));
        // The list is reread so the vanished row leaves the grid.
        listAll();
        return;
    default:
        showReadFailure(m_prompter, this, error);
        return;
    }
    // The ID is set before setMode so the bar's title can name it.
    m_loadedId = id;
    setMode(StoreMode::Change);
    m_item->setCurrentText(expense.item);
    m_amount->setText(expense.amount);
    m_remark->setText(expense.remark);
    // An invalid stored date leaves the date box as it was.
    if (expense.date.isValid())
        m_date->setValue(expense.date);
    // The entry bar is brought forward so the loaded expense is in sight.
    showSearchBar(false);
}

void LivingExpensesWindow::deleteSelected()
{
    const qint64 id = rowId(m_grid->currentRow());
    if (id <= 0) {
        m_prompter.balloon(this, QStringLiteral("未选择事项删除，请重新选择！！"));
        return;
    }
    if (!m_prompter.question(this, QStringLiteral("真的删除此条记录吗？"),
                             QStringLiteral("提示信息")))
        return;
    QString error;
    const ExpenseChange change = deleteExpense(m_data.shared, id, &error);
    // Missing is not treated as an error: the row was already gone, so no success is shown, but
    // the list is still reread below.
    if (change == ExpenseChange::Failed) {
        showStoreError(m_prompter, this, QStringLiteral("删除失败，原因为：") + error);
        return;
    }
    if (change == ExpenseChange::Done)
        m_prompter.balloon(this, QStringLiteral("删除成功！！！"));
    // A deleted expense can no longer be corrected.
    if (m_loadedId == id) {
        setMode(StoreMode::Add);
        clearEntry();
    }
    listAll();
    refillItems();
    // The remaining cash counts the expenses, so the cash-flow window follows a deletion too.
    if (change == ExpenseChange::Done)
        m_cashFlow.expensesChanged();
}

QString LivingExpensesWindow::storeCaption(StoreMode mode)
{
    return mode == StoreMode::Change ? QStringLiteral("修改") : QStringLiteral("添加");
}

void LivingExpensesWindow::setMode(StoreMode mode)
{
    m_storeMode = mode;
    m_store->setText(storeCaption(mode));
    // Switching to Add forgets the loaded ID; switching to Change keeps any ID already loaded.
    if (mode == StoreMode::Add)
        m_loadedId.reset();
    // The bar says which expense a press of "修改" will overwrite.
    m_entryBar->setTitle(m_loadedId ? QStringLiteral("修改开支（编号 %1）").arg(*m_loadedId)
                         : mode == StoreMode::Change
                             ? QStringLiteral("修改开支（请先双击要修改的记录）")
                             : QStringLiteral("添加开支"));
}

void LivingExpensesWindow::clearEntry()
{
    // The index is set to -1 and the text emptied, so the editable box shows nothing even when it
    // has items.
    m_item->setCurrentIndex(-1);
    m_item->setCurrentText(QString());
    m_amount->clear();
    m_remark->clear();
}

void LivingExpensesWindow::showSearchBar(bool search)
{
    // The bar leaving goes first: for a moment with both shown, the window would widen to hold
    // both, past a small screen's edge, and keep that width.
    (search ? m_entryBar : m_searchBar)->hide();
    (search ? m_searchBar : m_entryBar)->show();
}

void LivingExpensesWindow::scrollPage(bool down)
{
    // This moves one page up or down, as a click in the scroll bar's track would.
    m_grid->view()->verticalScrollBar()->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                                                            : QAbstractSlider::SliderPageStepSub);
}

void LivingExpensesWindow::printList()
{
    // The closing row is the list box's title, which is the total caption, so the printout ends
    // with the same total as the window.
    m_preview =
        showGridPreview(gridPrintout(*m_grid, QStringLiteral("其他费用明细"), m_listBox->title()),
                        m_prompter, this);
}

} // namespace cxycg
