#include "approval/approval_window.h"

#include "approval/approval_grid.h"
#include "approval/split_store.h"
#include "data/data_components.h"
#include "data/running_number.h"
#include "data/text_forms.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"
#include "widgets/named_controls.h"
#include "widgets/picture_window.h"
#include "widgets/prompter.h"
#include "widgets/sound.h"
#include "widgets/store_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace cxycg {
namespace {

// The pause after a batch run, in milliseconds.
constexpr int batchPause = 500;
constexpr int lowerGridHeight = 150;
// A delivery number is queried once it is this wide.
constexpr int deliveryNumberWidth = 12;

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

void setLabelColour(QLabel *label, bool red)
{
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
    buildControls();
    fillProjectList();
    updateTotals();
    m_issueNumber =
        peekNextRunningNumber(m_data.shared, RunningNumber::IssueNumber).value_or(QString());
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

AdvancedGrid *ApprovalWindow::lowerGrid() const
{
    return m_lower->widget();
}

void ApprovalWindow::buildControls()
{
    m_upperGrid = named(new AdvancedGrid, QStringLiteral("高级表格1"));
    m_lowerGrid = named(new AdvancedGrid, QStringLiteral("高级表格2"));
    m_lowerGrid->setFixedHeight(lowerGridHeight);
    m_upper = std::make_unique<ApprovalGrid>(m_upperGrid, ApprovalGrid::Role::Upper);
    m_lower = std::make_unique<ApprovalGrid>(m_lowerGrid, ApprovalGrid::Role::Lower);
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
        m_deliveryNumber->setText(m_upper->deliveryNumber(m_upperGrid->currentRow()));
    });
    m_copyMenu->addSeparator();
    m_copyMenu->addAction(QStringLiteral("C 拆单*增_减*变动"), this,
                          &ApprovalWindow::changeQuantity);
}

QWidget *ApprovalWindow::buildQueryGroup()
{
    auto *group = named(new QWidget, QStringLiteral("外形框6"));
    m_filter = named(new QComboBox, QStringLiteral("组合框_过滤"));
    // In the order of ApprovalState.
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
    m_fixedAssetLabel = new QLabel(stateText(AssetClass::FixedAsset));
    m_consumableAsset = named(new QCheckBox, QStringLiteral("选择框_耗材资产"));
    m_consumableAssetLabel = new QLabel(stateText(AssetClass::Consumable));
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

std::optional<ApprovalState> ApprovalWindow::chosenFilter() const
{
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
    return isPendingFilter() ? LedgerTable::PendingLines : LedgerTable::ApprovedLines;
}

void ApprovalWindow::chooseFilter()
{
    fillProjectList();
    if (m_project->currentText().isEmpty())
        m_project->setCurrentIndex(m_project->findText(m_rememberedProject));
    if (m_project->currentText().isEmpty()) {
        m_upper->clear();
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
    if (!chosenFilter())
        return;
    QStringList sites;
    QString error;
    if (!readLineValues(m_data.shared, filteredTable(), LineColumn::Site, QString(), &sites,
                        &error)) {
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
    const LedgerTable table = filteredTable();
    const struct {
        QComboBox *list;
        LedgerTable table;
        LineColumn column;
    } lists[] = {
        {m_paymentRemarks, LedgerTable::ApprovedLines, LineColumn::PaymentRemark},
        {m_deliveryNumbers, table, LineColumn::DeliveryNumber},
        {m_goodsNames, table, LineColumn::GoodsName},
    };
    for (const auto &list : lists) {
        QStringList values;
        QString error;
        if (!readLineValues(m_data.shared, list.table, list.column, project, &values, &error)) {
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
        if (!m_deliveryNumber->text().trimmed().isEmpty())
            lines.deliveryNumber = m_deliveryNumber->text();
        if (!m_goodsName->text().trimmed().isEmpty())
            lines.goodsNameContains = m_goodsName->text();
    }
    showLines(*m_upper, lines);
    updateTotals();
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
    QList<PurchaseLine> lines;
    QString error;
    if (!readLines(m_data.shared, query, &lines, &error)) {
        showReadFailure(m_prompter, this, error);
        return;
    }
    if (&grid == m_upper.get())
        m_selectedRow = -1;
    // In the pending filter only the goods name, goods specification, prices and remark are open
    // to editing.
    grid.show(lines, isPendingFilter());
}

void ApprovalWindow::deliveryNumberEdited()
{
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
    return {m_issueDate->value(), m_paymentDate->value(), m_paymentRemark->text(),
            m_assetChoice == AssetClass::FixedAsset, m_changeDate->value()};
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
        batch ? m_deliveryNumber->text() : m_upper->deliveryNumber(m_selectedRow);
    const RunResult result =
        batch ? approveLines(m_data.shared, m_splits, m_upper->lines(), boxes())
              : approveLine(m_data.shared, m_splits, m_upper->line(m_selectedRow), boxes());
    LineQuery approved(LedgerTable::ApprovedLines, m_project->currentText());
    approved.deliveryNumber = deliveryNumber;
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
    if (batch && !confirmBatchRun()) {
        return;
    }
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
    // A batch lets the chime sound before the grids change under the user's eyes. The wait is a
    // timer, with the window's commands held back, so nothing starts another run meanwhile.
    if (!batch)
        return showRunOutcome(moved, doneText);
    setEnabled(false);
    QTimer::singleShot(batchPause, this, [this, moved, doneText] {
        setEnabled(true);
        showRunOutcome(moved, doneText);
    });
}

void ApprovalWindow::showRunOutcome(const LineQuery &moved, const QString &doneText)
{
    showLines(*m_lower, moved);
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
    m_upper->setQuantity(row, *entered);
    const double missing = missingQuantity(oldQuantity, *entered);
    if (missing > reductionThreshold) {
        if (m_splits.record(m_upper->splitSource(row), missing)) {
            noteBelowTotals(QStringLiteral("审批完后系统将重新为你补入") +
                            plainNumberText(missing));
        } else {
            m_prompter.message(this, SplitStore::fullMessage(), QStringLiteral("信息："),
                               PromptIcon::Warning);
        }
    }
    m_upper->recomputeRow(row);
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
