/*
 * Lists remittances from the shared data store, either all of them or those matching a remitter
 * name and date range, and lets the user print, delete, add or correct them. The buttons lead to
 * listAll or filterQuery, and both hand a RemittanceListing to fillGrid, which keeps a caption row
 * at grid row 0 and supplies the data rows on demand. m_listMode records which query a button last
 * chose, so rebuildList can repeat it after a delete or after the entry window saves. m_selectedId
 * holds the ID of the row the cursor last chose and is reset to 0 by every fill. A second add or
 * correct request raises the entry window already in m_entry instead of opening another.
 */
#include "funds/finance_window.h"

#include "data/data_components.h"
#include "data/session.h"
#include "data/text_forms.h"
#include "funds/funds_entry_window.h"
#include "masterdata/remitter_store.h"
#include "printing/delivery_documents.h"
#include "printing/report_printing.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"
#include "widgets/named_controls.h"
#include "widgets/prompter.h"
#include "widgets/row_source.h"
#include "widgets/store_messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// The caption goes into grid row 0 and the width is applied to the column in buildControls; the
// number and ID columns get a width of 0.
struct ColumnLook {
    const char16_t *caption;
    int width;
};

// Entries are indexed by FinanceWindow's column values, so their order must follow those values:
// buildControls, fillGrid and printList all index by column.
constexpr ColumnLook columns[FinanceWindow::ColumnCount] = {
    {u"序号", 40},        {u"日期", 110}, {u"姓名", 80}, {u"金额/资金", 200},
    {u"人民币大写", 200}, {u"备注", 330}, {u"编号", 0},  {u"ID", 0},
};

// Shown when the cursor or a double-click lands on a row that carries no remittance, such as the
// caption row.
const QString noRowChosen = u"未选择浏览的项目添加，请重新选择！！"_s;

} // namespace

FinanceWindow::FinanceWindow(Session &session, DataComponents &data, Prompter &prompter,
                             QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_data(data), m_prompter(prompter)
{
    setObjectName(u"财务"_s);
    setWindowTitle(u"财务"_s);
    // The controls must exist before the date boxes are set and the lists filled below.
    buildControls();
    const QDate today = QDate::currentDate();
    // Sets the start to the first of the current month: on day 17, addDays(1 - 17) goes back 16
    // days to day 1.
    m_from->setValue(QDateTime(today.addDays(1 - today.day()), QTime(0, 0)));
    m_to->setValue(QDateTime(today, QTime(0, 0)));
    refillNames();
    // The first listing shows every remittance and ignores the date and name fields just set.
    listAll();
}

FinanceWindow::~FinanceWindow() = default;

void FinanceWindow::buildControls()
{
    auto *title = named(new QLabel(u"财务\ncaiwu"_s, this), u"透明标签1"_s);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    title->setStyleSheet(u"color: #2f6fb0;"_s);

    m_from = named(new DateBox(this), u"日期框1"_s);
    m_to = named(new DateBox(this), u"日期框2"_s);
    m_name = named(new QComboBox(this), u"组合框_姓名"_s);
    // Editable with NoInsert, so a typed name can be used to filter without being added to the
    // items.
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMinimumWidth(120);
    QPushButton *refresh = namedButton(u"按钮1"_s, u"刷新"_s, this);
    refresh->setToolTip(u"重新读取汇款人姓名"_s);
    // The button is sized to its caption plus 24 pixels of padding.
    refresh->setFixedWidth(refresh->fontMetrics().horizontalAdvance(refresh->text()) + 24);

    auto *commands = new QGroupBox(this);
    QPushButton *print = namedButton(u"按钮_打印"_s, u"打印"_s, commands);
    QPushButton *remove = namedButton(u"按钮_删除"_s, u"删  除"_s, commands);
    QPushButton *filter = namedButton(u"按钮_筛选查询"_s, u"筛选查询"_s, commands);
    QPushButton *all = namedButton(u"按钮_查询记录"_s, u"查询记录"_s, commands);
    QPushButton *add = namedButton(u"按钮_添加"_s, u"添加"_s, commands);
    remove->setToolTip(u"删除当前行（Delete）"_s);
    auto *commandRow = new QHBoxLayout(commands);
    commandRow->setContentsMargins(4, 2, 4, 2);
    commandRow->setSpacing(4);
    // Narrow buttons keep the one top row within a window as wide as the grid's columns.
    for (QPushButton *button : {print, remove, filter, all, add}) {
        button->setMinimumWidth(0);
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
        commandRow->addWidget(button);
    }

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(1);
    separator->setStyleSheet(u"background: #9cb3c9;"_s);

    m_grid = named(new AdvancedGrid(this), u"高级表格1"_s);
    m_grid->setEditable(false);
    m_grid->setColumnCount(ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        m_grid->setColumnWidth(column, columns[column].width);
    // The remarks take what the window gives beyond the columns' widths.
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);

    // Double-clicking a row opens it for correction only while this box is checked.
    m_editMode = named(new QCheckBox(u"修重新编辑"_s, this), u"选择框_修重新编辑"_s);
    m_editMode->setToolTip(u"勾选后双击一行即可修改这条汇款"_s);

    // A small mark at the bottom left, in the colours of the title.
    auto *picture = named(new QLabel(this), u"图片框1"_s);
    picture->setFixedSize(90, 8);
    picture->setStyleSheet(u"background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                           "stop:0 #2f6fb0, stop:1 #9cc3e6); border-radius: 3px;"_s);

    auto *top = new QHBoxLayout;
    top->addWidget(title);
    top->addSpacing(10);
    top->addWidget(new QLabel(u"从："_s, this));
    top->addWidget(m_from);
    top->addWidget(new QLabel(u"到："_s, this));
    top->addWidget(m_to);
    top->addWidget(new QLabel(u"姓名："_s, this));
    top->addWidget(m_name);
    top->addWidget(refresh);
    top->addStretch();
    top->addWidget(commands);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(picture, 0, Qt::AlignVCenter);
    bottom->addStretch();
    bottom->addWidget(m_editMode);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->addLayout(top);
    layout->addWidget(separator);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(1040, 600);
    m_grid->setFocus();

    connect(refresh, &QPushButton::clicked, this, &FinanceWindow::refillNames);
    connect(print, &QPushButton::clicked, this, &FinanceWindow::printList);
    connect(remove, &QPushButton::clicked, this, &FinanceWindow::deleteSelected);
    // The mode is set before the query runs, so a later rebuildList repeats the filter rather than
    // the full list.
    connect(filter, &QPushButton::clicked, this, [this] {
        m_listMode = FinanceListMode::Filter;
        filterQuery();
    });
    connect(all, &QPushButton::clicked, this, [this] {
        m_listMode = FinanceListMode::All;
        listAll();
    });
    connect(add, &QPushButton::clicked, this, [this] { openEntry(); });
    // Return in the name field clicks the filter button, which sets the mode through the same
    // handler.
    connect(m_name->lineEdit(), &QLineEdit::returnPressed, filter, &QPushButton::click);
    connect(m_grid, &AdvancedGrid::currentCellChanged, this, [this](int row) { cursorMoved(row); });
    connect(m_grid, &AdvancedGrid::cellDoubleClicked, this,
            [this](int row) { doubleClicked(row); });
    // The shortcut is scoped to the grid and its children, so Delete pressed in the name field or
    // a date box edits that field and does not delete a row.
    auto *deleteKey = new QShortcut(QKeySequence::Delete, m_grid);
    deleteKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(deleteKey, &QShortcut::activated, this, &FinanceWindow::deleteSelected);
}

void FinanceWindow::listAll()
{
    RemittanceListing listing;
    QString message;
    // The grid is filled even when the read fails, with whatever the listing holds, and the error
    // is reported after that.
    const bool read = listAllRemittances(m_data.shared, &listing, &message);
    fillGrid(listing);
    setWindowTitle(financeCaption(FinanceListMode::All, listing.total));
    if (!read)
        showStoreError(m_prompter, this, message);
}

void FinanceWindow::filterQuery()
{
    RemittanceListing listing;
    const ChangeResult result = listRemittances(
        m_data.shared, {m_name->currentText(), m_from->value().date(), m_to->value().date()},
        &listing);
    // A refused filter leaves the grid and the title as they were and only shows the reason; any
    // other outcome that is not done still fills the grid before the error is shown.
    if (result.outcome == ChangeResult::Outcome::Refused) {
        m_prompter.balloon(this, result.message);
        return;
    }
    fillGrid(listing);
    setWindowTitle(financeCaption(FinanceListMode::Filter, listing.total));
    if (!result.isDone())
        showStoreError(m_prompter, this, result.message);
}

void FinanceWindow::rebuildList()
{
    if (m_listMode == FinanceListMode::Filter)
        filterQuery();
    else
        listAll();
}

// After a fill the cursor is on the header row and nothing is chosen, so a delete never takes a
// row the user did not pick after the list changed.
void FinanceWindow::fillGrid(const RemittanceListing &listing)
{
    // While this is true, cursorMoved ignores the cell changes that resizing the grid and placing
    // the cursor cause; the rollback restores the old value on every return.
    const QScopedValueRollback filling(m_filling, true);
    // Row 0 is the caption row, so data rows start at 1: grid row 1 shows remittances[0] and the
    // row number "1".
    m_grid->setRowCount(1);
    for (int column = 0; column < ColumnCount; ++column)
        m_grid->setText(0, column, QString::fromUtf16(columns[column].caption));
    // A row's cells are made when the view shows it (or a printout reads it), so thousands of
    // remittances open at once instead of after every cell of them was made.
    const QList<Remittance> remittances = listing.rows;
    m_grid->supplyRows(int(remittances.size()), [remittances](int firstRow, int count) {
        QList<QList<GridCell>> rows;
        rows.reserve(count);
        for (int gridRow = firstRow; gridRow < firstRow + count; ++gridRow) {
            const Remittance &remittance = remittances.at(gridRow - 1);
            QList<GridCell> row(ColumnCount);
            row[RowNumberColumn].text = QString::number(gridRow);
            row[DateColumn].text =
                remittance.date.isValid() ? dateText(remittance.date) : QString();
            row[NameColumn].text = remittance.remitter;
            row[AmountColumn].text = amountFigures(remittance.amount);
            row[AmountColumn].alignment = Qt::AlignRight | Qt::AlignVCenter;
            row[CapitalsColumn].text = amountCapitals(remittance.amount);
            row[RemarkColumn].text = remittance.remark;
            row[NumberColumn].text = remittance.number;
            // The ID is stored as text so that rowId can read it back from the grid.
            row[IdColumn].text = QString::number(remittance.id);
            rows.append(row);
        }
        return rows;
    });
    // The cursor goes to the caption row, so no remittance is chosen until the user picks one.
    m_grid->setCurrentCell(0, NameColumn);
    // The newest remittances come last in table order; they are the ones in sight.
    m_grid->view()->scrollToBottom();
    m_selectedId = 0;
}

void FinanceWindow::refillNames()
{
    QList<Remitter> remitters;
    const bool read = listRemitters(m_data.shared, &remitters);
    // The typed text is kept across the refill: findText gives -1 for a name that is no longer
    // listed, which clears the selection, and setEditText then puts the text back.
    const QString shown = m_name->currentText();
    m_name->clear();
    for (const Remitter &remitter : std::as_const(remitters))
        m_name->addItem(remitter.name);
    m_name->setCurrentIndex(m_name->findText(shown));
    m_name->setEditText(shown);
    if (!read)
        showReadFailure(m_prompter, this, m_data.shared.lastError());
}

qint64 FinanceWindow::rowId(int row) const
{
    // Returns 0 for the caption row, for a row past the end, and for ID text that does not parse,
    // so 0 always means that no remittance is chosen.
    return row > 0 && row < m_grid->rowCount() ? m_grid->text(row, IdColumn).toLongLong() : 0;
}

void FinanceWindow::cursorMoved(int row)
{
    if (m_filling)
        return;
    // Moving onto the caption row also clears the choice, so a later delete has no row to take.
    m_selectedId = rowId(row);
    if (m_selectedId == 0)
        m_prompter.balloon(this, noRowChosen);
}

void FinanceWindow::doubleClicked(int row)
{
    const qint64 id = rowId(row);
    if (id == 0) {
        m_prompter.balloon(this, noRowChosen);
        return;
    }
    // Without edit mode a double-click on a data row does nothing beyond the check above.
    if (m_editMode->isChecked())
        openEntry(id);
}

void FinanceWindow::deleteSelected()
{
    // The question names the row, for the cursor may have moved since the user last looked.
    const ChangeResult result = deleteRemittance(m_data.shared, m_selectedId, [this] {
        // The question reads the cursor's current row, which after a fill is the caption row.
        const int row = m_grid->currentRow();
        return m_prompter.question(this,
                                   u"真的删除此条记录吗？\n%1  %2  %3元"_s.arg(
                                       m_grid->text(row, DateColumn), m_grid->text(row, NameColumn),
                                       m_grid->text(row, AmountColumn)),
                                   u"提示信息"_s);
    });
    switch (result.outcome) {
    case ChangeResult::Outcome::Ignored:
        // Ignored and refused deletes return without rebuilding, so the list and the chosen ID
        // stay as they were.
        return;
    case ChangeResult::Outcome::Refused:
        m_prompter.balloon(this, result.message);
        return;
    case ChangeResult::Outcome::Failed:
        showStoreError(m_prompter, this, result.message);
        break;
    case ChangeResult::Outcome::Done:
        m_prompter.balloon(this, result.message);
        break;
    }
    // A failed or a completed delete rebuilds the list with the last query, which also resets the
    // chosen row.
    rebuildList();
}

void FinanceWindow::printList()
{
    // The header is a reference into the session's print texts, so the lookup updates the copy
    // that the session keeps.
    DeliveryHeader &header = m_session.printTexts.deliveryHeader;
    if (!lookUpDeliveryHeader(m_data.shared, m_session.printTexts.statementHeader, &header))
        showReadFailure(m_prompter, this, m_data.shared.lastError());
    ReportRequest request =
        remittanceListRequest(header.deliveringUnit, printDateText(QDate::currentDate()));
    // At the list's own 10 mm a three-character name and the remarks break over two lines the
    // row's height cuts off; these widths keep the page within A4's printable width.
    request.columnWidths[NameColumn] = 160;
    request.columnWidths[RemarkColumn] = 400;
    // The source reads from the grid, so the printout follows the current listing, including rows
    // the view has not yet shown.
    const GridRowSource source(*m_grid);
    printReport(source, request, m_prompter, this);
}

void FinanceWindow::openEntry(qint64 correctedId)
{
    // A request made while an entry window is open only brings that window forward, and its
    // correctedId is then ignored.
    if (m_entry) {
        m_entry->raise();
        m_entry->activateWindow();
        return;
    }
    m_entry = new FundsEntryWindow(m_data, m_prompter, correctedId, this);
    m_entry->setAttribute(Qt::WA_DeleteOnClose);
    // Modal without a loop of its own: this window's list is rebuilt from the entry's signal.
    m_entry->setWindowModality(Qt::ApplicationModal);
    // After each save, the list is rebuilt with whichever query was chosen last.
    connect(m_entry, &FundsEntryWindow::saved, this, &FinanceWindow::rebuildList);
    m_entry->show();
}

void FinanceWindow::closeEvent(QCloseEvent *event)
{
    // The entry window is closed together with this one, so it does not stay open after the list
    // it belongs to has closed.
    if (m_entry)
        m_entry->close();
    QWidget::closeEvent(event);
}

} // namespace cxycg
