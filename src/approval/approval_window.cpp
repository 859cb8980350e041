/*
 * Runs the approval working window: the chosen filter (pending or approved) picks the ledger
 * table, which fills the site list, and choosing a site starts background reads of the value lists
 * and shows the site's lines in the upper grid. Approve and reverse pass the selected upper-grid
 * line, or in batch mode every upper-grid line, to approveLine, approveLines, reverseLine or
 * reverseLines. They then show the lines that run moved in the lower grid and query the upper grid
 * again. m_recomputation stops cell edits from recomputing rows while a run is under way, and
 * m_selectedRow, set by selectLine, is the row a single run takes.
 */
#include "approval/approval_window.h"

#include "approval/approval_grid.h"
#include "approval/line_value_lists.h"
#include "approval/split_store.h"
#include "data/data_components.h"
#include "data/running_number.h"
#include "data/text_forms.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"
#include "widgets/prompter.h"
#include "widgets/sound.h"
#include "widgets/store_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

namespace cxycg {
namespace {

// The pause after a batch run, in milliseconds.
constexpr int batchPause = 500;
// A delivery number is queried once it is this wide.
constexpr int deliveryNumberWidth = 12;

// Shown whenever a query is asked for while no site is chosen.
const QString noProjectText = QStringLiteral("请选择仓库名称！！");

// The width of a text as the delivery numbers are measured: a Chinese character (any character
// beyond ASCII) counts two.
int textWidth(const QString &text)
{
    // Example: "CD2401" measures 6, while two Chinese characters followed by ten digits measure 4
    // + 10 = 14.
    int width = 0;
    for (const QChar character : text)
        width += character.unicode() > 0x7f ? 2 : 1;
    return width;
}

void setLabelColour(QLabel *label, bool red)
{
    // Sets the whole style sheet, so any earlier style on the label is replaced, not added to.
    label->setStyleSheet(red ? QStringLiteral("color: red") : QStringLiteral("color: black"));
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
    // The controls must exist first, because every call below uses m_upper, the lists or the
    // filter box.
    buildControls();
    // Totals are refreshed when the upper grid's reading ends, whether it succeeds or fails; a
    // failure is also shown to the user.
    m_upper->watchReading([this] { updateTotals(); },
                          [this](const QString &error) {
                              updateTotals();
                              showReadFailure(m_prompter, this, error);
                          });
    for (ListFill &fill : m_listFills) {
        // Each fill has its own reader, so the filtered table and the approved remarks can be read
        // at the same time.
        fill.read = std::make_unique<LineValueLists>(m_data.shared);
        connect(fill.read.get(), &LineValueLists::valuesFound, this,
                [&fill](const QList<QStringList> &values) {
                    // Value list i goes into combo box i, so fill.lists must follow the column
                    // order given to start(). Items are appended and the current index is put
                    // back, so a choice the user already made survives the fill.
                    for (qsizetype i = 0; i < values.size(); ++i) {
                        QComboBox *list = fill.lists.at(i);
                        const int current = list->currentIndex();
                        list->addItems(values.at(i));
                        list->setCurrentIndex(current);
                    }
                });
        // A failure in either reader cancels both, so the lists are never left half-filled from
        // one table only.
        connect(fill.read.get(), &LineValueLists::failed, this, [this](const QString &error) {
            cancelListReads();
            showReadFailure(m_prompter, this, error);
        });
    }
    fillProjectList();
    updateTotals();
    // Only peeks at the next issue number without taking it; an approval run takes the number
    // itself under its table locks.
    m_issueNumber =
        peekNextRunningNumber(m_data.shared, RunningNumber::IssueNumber).value_or(QString());
    // Switched on last, so cell changes made while the window is being built never trigger
    // recomputation.
    m_recomputation = true;
}

ApprovalWindow::~ApprovalWindow() = default;

QString ApprovalWindow::pendingFilter()
{
    return stateText(ApprovalState::Pending);
}

QString ApprovalWindow::approvedFilter()
{
    return stateText(ApprovalState::Approved);
}

AdvancedGrid *ApprovalWindow::upperGrid() const
{
    return m_upper->widget();
}

bool ApprovalWindow::isReading() const
{
    return m_upper->isReading() ||
           std::any_of(m_listFills.cbegin(), m_listFills.cend(),
                       [](const ListFill &fill) { return fill.read->isRunning(); });
}

AdvancedGrid *ApprovalWindow::lowerGrid() const
{
    return m_lower->widget();
}

std::optional<ApprovalState> ApprovalWindow::chosenFilter() const
{
    // The combo box index is cast straight to ApprovalState, so the filter entries must keep the
    // enum's order; an index of -1 (nothing chosen) gives nullopt.
    const int index = m_filter->currentIndex();
    if (index < 0)
        return std::nullopt;
    return static_cast<ApprovalState>(index);
}

bool ApprovalWindow::isPendingFilter() const
{
    return chosenFilter() == ApprovalState::Pending;
}

LedgerTable ApprovalWindow::filteredTable() const
{
    // With no filter chosen this still answers ApprovedLines; fillProjectList returns before using
    // it in that case.
    return isPendingFilter() ? LedgerTable::PendingLines : LedgerTable::ApprovedLines;
}

void ApprovalWindow::chooseFilter()
{
    // Refilling the site list clears the current site, so the site remembered from chooseProject
    // is put back by its text; findText gives -1 when that site no longer has lines, which leaves
    // the text empty.
    fillProjectList();
    if (m_project->currentText().isEmpty())
        m_project->setCurrentIndex(m_project->findText(m_rememberedProject));
    // When no site can be chosen, the grid, the pending list reads and all three lists are
    // cleared, so nothing from the previous site is left on screen.
    if (m_project->currentText().isEmpty()) {
        m_upper->clear();
        cancelListReads();
        m_deliveryNumbers->clear();
        m_goodsNames->clear();
        m_paymentRemarks->clear();
        updateTotals();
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
    if (!chosenFilter())
        return;
    QStringList sites;
    QString error;
    // A failed read is reported, and the list is still filled with whatever sites came back.
    if (!readSitesWithLines(m_data.shared, filteredTable(), &sites, &error)) {
        showReadFailure(m_prompter, this, error);
    }
    m_project->addItems(sites);
    // No site is preselected; chooseFilter restores the remembered one, and a plain filter refill
    // leaves it to the user.
    m_project->setCurrentIndex(-1);
    setMenuStates();
}

void ApprovalWindow::fillProjectLists()
{
    // Reads are cancelled before the lists are cleared, so late results from the previous site
    // cannot land in the new lists.
    cancelListReads();
    m_deliveryNumbers->clear();
    m_goodsNames->clear();
    m_paymentRemarks->clear();
    const QString project = m_project->currentText();
    if (project.isEmpty())
        return;
    // The payment remarks are always the approved lines'; the other two lists follow the filter.
    // Lists of the same table are read in one pass over the site's lines.
    ListFill &filtered = m_listFills[0];
    // In the approved filter all three columns come from the same table, so one reader does the
    // work and the second fill stays unused.
    if (filteredTable() == LedgerTable::ApprovedLines) {
        filtered.lists = {m_paymentRemarks, m_deliveryNumbers, m_goodsNames};
        filtered.read->start(
            LedgerTable::ApprovedLines, project,
            {LineColumn::PaymentRemark, LineColumn::DeliveryNumber, LineColumn::GoodsName});
        return;
    }
    filtered.lists = {m_deliveryNumbers, m_goodsNames};
    filtered.read->start(LedgerTable::PendingLines, project,
                         {LineColumn::DeliveryNumber, LineColumn::GoodsName});
    ListFill &remarks = m_listFills[1];
    remarks.lists = {m_paymentRemarks};
    remarks.read->start(LedgerTable::ApprovedLines, project, {LineColumn::PaymentRemark});
}

void ApprovalWindow::cancelListReads()
{
    for (ListFill &fill : m_listFills)
        fill.read->cancel();
}

void ApprovalWindow::setMenuStates()
{
    // Approving is offered only under the pending filter and reversing only under the approved
    // one, so a run always starts from the table its lines are stored in.
    m_approveAction->setEnabled(isPendingFilter());
    m_reverseAction->setEnabled(chosenFilter() == ApprovalState::Approved);
}

void ApprovalWindow::runQuery()
{
    query(false);
}

void ApprovalWindow::runProjectQuery()
{
    query(true);
}

// A project-only query drops the state, delivery-number and goods-name conditions and shows every
// line of the site in the filtered table.
void ApprovalWindow::query(bool projectOnly)
{
    const QString project = m_project->currentText();
    if (project.isEmpty()) {
        note(noProjectText);
        return;
    }
    LineQuery lines(filteredTable(), project);
    if (!projectOnly) {
        lines.state = chosenFilter();
        // Emptiness is judged on the trimmed text, but the untrimmed text is what the query
        // receives.
        if (!m_deliveryNumber->text().trimmed().isEmpty())
            lines.deliveryNumber = m_deliveryNumber->text();
        if (!m_goodsName->text().trimmed().isEmpty())
            lines.goodsNameContains = m_goodsName->text();
    }
    showLines(*m_upper, lines);
    updateTotals();
    // The status line totals the lower grid, which holds the lines shown after the last run, not
    // the lines just queried.
    const ApprovalGrid::Totals lower = m_lower->totals();
    const double purchaseTotal = lower.purchaseAmount;
    const double saleTotal = lower.saleAmount;
    m_statusText(QStringLiteral("采购金额：") + twoDecimalText(purchaseTotal) +
                 QStringLiteral(" 大写：") + chineseCapitalText(purchaseTotal) +
                 QStringLiteral("  销售总金额：") + twoDecimalText(saleTotal) +
                 QStringLiteral("  大写：") + chineseCapitalText(saleTotal));
    m_sign->setEnabled(true);
}

void ApprovalWindow::showLines(ApprovalGrid &grid, const LineQuery &query)
{
    QString error;
    // In the pending filter only the goods name, goods specification, prices and remark are open
    // to editing.
    if (&grid == m_upper.get()) {
        // A site's whole history can run to tens of thousands of lines: the upper grid reads
        // only the lines it shows, and their IDs and totals between the window's events.
        m_selectedRow = -1;
        // Row numbers change with a new query, so the selected row is cleared; a single run then
        // needs a fresh selection.
        grid.show(m_data.shared, query, isPendingFilter());
        return;
    }
    QList<PurchaseLine> lines;
    if (!readLines(m_data.shared, query, &lines, &error)) {
        showReadFailure(m_prompter, this, error);
        return;
    }
    grid.show(lines, isPendingFilter());
}

void ApprovalWindow::deliveryNumberEdited()
{
    // A number narrower than 12 (for example "CD2401", width 6) clears the upper grid instead of
    // querying, so partial typing does not run a query for each key.
    if (textWidth(m_deliveryNumber->text().trimmed()) < deliveryNumberWidth)
        m_upper->clear();
    else
        runQuery();
    updateTotals();
}

void ApprovalWindow::updateTotals()
{
    const auto sums = [](const ApprovalGrid &grid) {
        const ApprovalGrid::Totals totals = grid.totals();
        return std::array<QString, 3>{twoDecimalText(totals.quantity),
                                      twoDecimalText(totals.purchaseAmount),
                                      twoDecimalText(totals.saleAmount)};
    };
    const auto upper = sums(*m_upper);
    const auto lower = sums(*m_lower);
    // The lower grid's sums fill the first bracket (▼) and the upper grid's the second (▲).
    m_totals->setText(QStringLiteral("【数量：%1个；采购金额：%2元  销售金额：%3元】 ▼ "
                                     "【数量：%4个；成本金额：%5元；销售金额：%6元】 ▲ ")
                          .arg(lower[0], lower[1], lower[2], upper[0], upper[1], upper[2]));
}

void ApprovalWindow::selectLine()
{
    const int row = m_upperGrid->currentRow();
    // Rows numbered below 1 count as no selection.
    if (row < 1) {
        note(QStringLiteral("未选择浏览的项目添加，请重新双击选择！！"));
        return;
    }
    m_selectedRow = row;
    // m_selectedRow is the row approveLine and reverseLine take, and the ID box shows its ID.
    m_selectedId->setText(m_upper->idText(row));
}

void ApprovalWindow::cellEdited(int row, int column)
{
    Q_UNUSED(column)
    if (!m_recomputation || row < 1 || m_upperGrid->currentRow() < 1)
        return;
    m_upper->recomputeRow(row);
    selectLine();
    updateTotals();
}

void ApprovalWindow::fixedAssetToggled(bool ticked)
{
    // The blocker keeps the other box's toggled handler from firing again, so the two boxes stay
    // opposite and the asset choice is set once.
    const QSignalBlocker blocker(m_consumableAsset);
    m_consumableAsset->setChecked(!ticked);
    m_assetChoice = ticked ? AssetClass::FixedAsset : AssetClass::Consumable;
    setLabelColour(m_fixedAssetLabel, ticked);
    setLabelColour(m_consumableAssetLabel, !ticked);
}

void ApprovalWindow::consumableAssetToggled(bool ticked)
{
    const QSignalBlocker blocker(m_fixedAsset);
    m_fixedAsset->setChecked(!ticked);
    m_assetChoice = ticked ? AssetClass::Consumable : AssetClass::FixedAsset;
    setLabelColour(m_fixedAssetLabel, !ticked);
    setLabelColour(m_consumableAssetLabel, ticked);
}

void ApprovalWindow::batchModeToggled(bool ticked)
{
    if (ticked) {
        note(QStringLiteral("批量审批模式开启：需要输入CD单号进行筛选批量审批！！！"));
        // Focus moves to the remark only when a remark is required and still empty.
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

ApprovalBoxes ApprovalWindow::boxes() const
{
    // Positional, so the order must match ApprovalBoxes: issue date, payment date, payment remark,
    // fixed asset, change date.
    return {m_issueDate->value(), m_paymentDate->value(), m_paymentRemark->text(),
            m_assetChoice == AssetClass::FixedAsset, m_changeDate->value()};
}

void ApprovalWindow::approve()
{
    // Recomputation stays off for the whole run; every early return goes through stop(), and
    // finishRun turns it back on after the run.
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
    // A batch runs on every line of the grid, those still being read included.
    if (batch && !m_upper->finishReading())
        return stop();
    // The lower grid later shows the approved lines by delivery number: a batch uses the box's
    // number, a single run the selected line's.
    const QString deliveryNumber =
        batch ? m_deliveryNumber->text() : m_upper->deliveryNumber(m_selectedRow);
    const RunResult result =
        batch ? approveLines(m_data.shared, m_splits, m_upper->lines(), boxes())
              : approveLine(m_data.shared, m_splits, m_upper->line(m_selectedRow), boxes());
    LineQuery approved(LedgerTable::ApprovedLines, m_project->currentText());
    approved.deliveryNumber = deliveryNumber;
    // Narrows the lower grid to this run's issue number; a refused run comes back without one, but
    // finishRun returns before showing anything in that case.
    approved.issueNumber = result.issueNumber;
    finishRun(result, batch, approved,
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
    if (batch && (!confirmBatchRun() || !m_upper->finishReading())) {
        return;
    }
    // Turned off only after every check has passed, so the early returns above leave it as it was.
    m_recomputation = false;
    const RunResult result =
        batch ? reverseLines(m_data.shared, m_upper->lines(), boxes())
              : reverseLine(m_data.shared, m_upper->line(m_selectedRow), boxes());
    LineQuery reversed(LedgerTable::PendingLines, m_project->currentText());
    reversed.deliveryNumber = m_deliveryNumber->text();
    finishRun(result, batch, reversed,
              batch ? QStringLiteral("温馨提示：系统已成功反审出库。")
                    : QStringLiteral("温馨提示：系统已成功反审出库...."));
}

bool ApprovalWindow::confirmBatchRun()
{
    return m_prompter.question(
        this, QStringLiteral("请仔细审查审批单价，确认后系统将自动审批已下表格所有账单？"),
        QStringLiteral("提示信息"));
}

void ApprovalWindow::finishRun(const RunResult &result, bool batch, const LineQuery &moved,
                               const QString &doneText)
{
    m_recomputation = true;
    // A failed run has committed nothing, so only the store's error is shown and both grids stay
    // as they are.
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
        // LineMissing has no message text, so that refusal shows no box at all.
        if (const QString text = refusalMessage(result.outcome); !text.isEmpty())
            m_prompter.message(this, text, QStringLiteral("错误"), PromptIcon::Warning);
        return;
    }
    m_sound.play(SoundCue::Confirmation);
    // A batch lets the chime sound before the grids change under the user's eyes. The wait is a
    // timer, with the window's commands held back, so nothing starts another run meanwhile.
    if (!batch)
        return showRunOutcome(moved, doneText);
    // Disabling the window takes the keyboard focus away; it goes back where it was.
    const QPointer<QWidget> focused = focusWidget();
    setEnabled(false);
    QTimer::singleShot(batchPause, this, [this, moved, doneText, focused] {
        setEnabled(true);
        if (focused)
            focused->setFocus();
        showRunOutcome(moved, doneText);
    });
}

void ApprovalWindow::showRunOutcome(const LineQuery &moved, const QString &doneText)
{
    showLines(*m_lower, moved);
    // An approval has taken the number that was shown, so the next one is peeked again.
    m_issueNumber =
        peekNextRunningNumber(m_data.shared, RunningNumber::IssueNumber).value_or(QString());
    runQuery();
    updateTotals();
    noteBelowTotals(doneText);
}

void ApprovalWindow::changeQuantity()
{
    const int row = m_upperGrid->currentRow();
    if (row < 1)
        return;
    const QString oldQuantity = m_upper->quantity(row);
    const std::optional<QString> entered = m_prompter.inputText(
        this, QStringLiteral("数量变动输入"),
        QStringLiteral(
            "警告,如果数量减少系统将自动补充添加新单入库！！！\r\n必须入库才能启用否则无效！"),
        oldQuantity);
    if (!entered)
        return;
    // Rejected before the grid changes, so an invalid entry leaves the row untouched.
    if (!isQuantityText(*entered)) {
        m_prompter.message(this, QStringLiteral("数量必须是不小于0的数字！数量未改。"),
                           QStringLiteral("信息："), PromptIcon::Warning);
        return;
    }
    const PurchaseLine current = m_upper->line(row);
    // Both products are checked against the new quantity, so neither amount can go beyond the
    // range the grid can record.
    if (!isRecordableProduct(*entered, current.purchasePrice) ||
        !isRecordableProduct(*entered, current.salePrice)) {
        m_prompter.message(this, QStringLiteral("数量太大，金额超出可记录的范围！数量未改。"),
                           QStringLiteral("信息："), PromptIcon::Warning);
        return;
    }
    m_upper->setQuantity(row, *entered);
    // Only a drop in quantity above reductionThreshold is recorded in the split store; approveLine
    // later writes it back as pending lines.
    const double missing = missingQuantity(oldQuantity, *entered);
    if (missing > reductionThreshold) {
        if (m_splits.record(m_upper->loweredLine(row), missing)) {
            noteBelowTotals(QStringLiteral("审批完后系统将重新为你补入") +
                            plainNumberText(missing));
        } else {
            // The split store refused to record the drop; the new quantity stays in the grid, but
            // no split row is kept for it.
            m_prompter.message(this, SplitStore::fullMessage(), QStringLiteral("信息："),
                               PromptIcon::Warning);
        }
    }
    // Recomputed after the split is recorded, so the amounts follow the quantity the user entered.
    m_upper->recomputeRow(row);
    selectLine();
    updateTotals();
}

void ApprovalWindow::noteBelowTotals(const QString &text)
{
    // The balloon appears at the cursor's horizontal position, 30 pixels below the top of the
    // totals strip.
    m_prompter.balloonAt(this, text,
                         QPoint(QCursor::pos().x(), m_totalsStrip->mapToGlobal(QPoint(0, 30)).y()));
}

void ApprovalWindow::note(const QString &text)
{
    m_prompter.balloon(this, text);
}

} // namespace cxycg
