/*
 * Builds the approval window's widgets, lays them out and connects their signals to the window's
 * slots. buildControls makes the two grids, wraps each in an ApprovalGrid by role, puts the totals
 * strip between them and builds the right-click copy menu. It calls buildQueryGroup for the top
 * area, which in turn calls buildButtonGroup, so the look-up fields, payment boxes and buttons
 * exist before buildControls connects the grids. The sign and print buttons do not act themselves:
 * each pops up a menu whose actions approve, reverse, print or preview.
 */
#include "approval/approval_grid.h"
#include "approval/approval_window.h"
#include "widgets/advanced_grid.h"
#include "widgets/date_box.h"
#include "widgets/menu_caption.h"
#include "widgets/named_controls.h"
#include "widgets/picture_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// The approval window's controls, their layout and their connections; what the controls do
// lives in approval_window.cpp.
namespace cxycg {
namespace {
// The lower grid keeps this fixed pixel height; only the upper grid gets layout stretch, so
// resizing the window grows the upper list alone.
constexpr int lowerGridHeight = 150;
}

void ApprovalWindow::buildControls()
{
    m_upperGrid = named(new AdvancedGrid, QStringLiteral("高级表格1"));
    m_lowerGrid = named(new AdvancedGrid, QStringLiteral("高级表格2"));
    m_lowerGrid->setFixedHeight(lowerGridHeight);
    // The wrappers differ here only by role; line-level work goes through m_upper and m_lower,
    // while the raw grids serve signals, current rows and printing.
    m_upper = std::make_unique<ApprovalGrid>(m_upperGrid, ApprovalGrid::Role::Upper);
    m_lower = std::make_unique<ApprovalGrid>(m_lowerGrid, ApprovalGrid::Role::Lower);
    m_totalsStrip = named(new QWidget, QStringLiteral("外形框3"));
    m_totals = named(new QLabel, QStringLiteral("标签_显示金额"));
    auto *stripLayout = new QHBoxLayout(m_totalsStrip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(m_totals, 1);
    // The busy picture is added without stretch, so the totals label takes all spare width of the
    // strip.
    stripLayout->addWidget(named(new BusyPicture, QStringLiteral("图片框_动态")));

    // The order of the additions is the top-to-bottom order on screen: query group, upper grid
    // with stretch 1, totals strip, fixed-height lower grid.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildQueryGroup());
    layout->addWidget(m_upperGrid, 1);
    layout->addWidget(m_totalsStrip);
    layout->addWidget(m_lowerGrid);

    connect(m_upperGrid, &AdvancedGrid::cellEdited, this, &ApprovalWindow::cellEdited);
    connect(m_upperGrid, &AdvancedGrid::mouseReleased, this,
            [this](Qt::MouseButton mouseButton, const QPoint &globalPos) {
                // A right release opens the copy menu at the pointer's screen position, a left
                // release selects the line; other buttons do nothing.
                if (mouseButton == Qt::RightButton)
                    showCopyMenu(globalPos);
                else if (mouseButton == Qt::LeftButton)
                    selectLine();
            });
    m_copyMenu = named(new QMenu(QStringLiteral("复制"), this), QStringLiteral("复制"));
    m_copyMenu->addAction(menuCaption(QStringLiteral("F 复制CD号到CD输入框")), this, [this] {
        // setText emits textChanged, so deliveryNumberEdited runs just as if the user had typed
        // the copied number.
        m_deliveryNumber->setText(m_upper->deliveryNumber(m_upperGrid->currentRow()));
    });
    m_copyMenu->addSeparator();
    m_copyMenu->addAction(menuCaption(QStringLiteral("C 拆单*增_减*变动")), this,
                          &ApprovalWindow::changeQuantity);
}

QWidget *ApprovalWindow::buildQueryGroup()
{
    auto *group = named(new QWidget, QStringLiteral("外形框6"));
    m_filter = named(new QComboBox, QStringLiteral("组合框_过滤"));
    // In the order of ApprovalState.
    m_filter->addItems({pendingFilter(), approvedFilter()});
    m_project = named(new QComboBox, QStringLiteral("组合框_项目查找"));
    // Minimum widths are counted in widths of the digit '0' in the box's font, so they scale with
    // the font: the project box gets 18 of them.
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
    // Each tick box has no text of its own; the label beside it shows the asset class's stateText.
    m_fixedAssetLabel = new QLabel(stateText(AssetClass::FixedAsset));
    m_consumableAsset = named(new QCheckBox, QStringLiteral("选择框_耗材资产"));
    m_consumableAssetLabel = new QLabel(stateText(AssetClass::Consumable));
    m_changeDate = named(new DateBox, QStringLiteral("日期框1"));
    // The change date starts at the current time and hidden, though it still takes its place in
    // the payment row.
    m_changeDate->setValue(QDateTime::currentDateTime());
    m_changeDate->setVisible(false);
    // The fixed-asset handler is run once by hand with an unticked box, because its toggled
    // connection is made only further down and cannot supply the starting state.
    fixedAssetToggled(false);

    auto *paymentLayout = new QHBoxLayout(paymentGroup);
    paymentLayout->addWidget(m_remarkRequired);
    paymentLayout->addWidget(m_paymentRemark, 1);
    paymentLayout->addWidget(m_paymentRemarks);
    // These two date tick boxes are neither stored nor connected; they only sit before their date
    // boxes.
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
    // The fields row spans both columns; in row 1 the payment group takes column 0, which has the
    // stretch, and the buttons sit top-aligned in column 1.
    layout->addLayout(fields, 0, 0, 1, 2);
    layout->addWidget(paymentGroup, 1, 0);
    layout->addWidget(buildButtonGroup(), 1, 1, Qt::AlignTop);
    layout->setColumnStretch(0, 1);

    // The index is set before activated is connected, and activated answers only user choices, so
    // no filter change runs while building.
    m_filter->setCurrentIndex(0);
    connect(m_filter, &QComboBox::activated, this, &ApprovalWindow::chooseFilter);
    connect(m_project, &QComboBox::activated, this, &ApprovalWindow::chooseProject);
    // Picking an entry copies its text into the edit box; for the delivery number this also
    // reaches deliveryNumberEdited through textChanged.
    connect(m_deliveryNumbers, &QComboBox::textActivated, m_deliveryNumber, &QLineEdit::setText);
    connect(m_goodsNames, &QComboBox::textActivated, m_goodsName, &QLineEdit::setText);
    connect(m_paymentRemarks, &QComboBox::textActivated, m_paymentRemark, &QLineEdit::setText);
    connect(m_deliveryNumber, &QLineEdit::textChanged, this, &ApprovalWindow::deliveryNumberEdited);
    // A typed goods name filters at Enter, as "筛选读取" does.
    connect(m_goodsName, &QLineEdit::returnPressed, this, &ApprovalWindow::runQuery);
    // Both boxes are emptied before the query runs, so it reads without either condition; clearing
    // a non-empty delivery number also fires deliveryNumberEdited.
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
    // Room for eight digits keeps the selected line's id from resizing the button grid as it
    // changes.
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
    // The approve and reverse actions are kept as members, unlike the print actions, which are
    // reached only through their menu.
    m_approveAction = m_signMenu->addAction(menuCaption(QStringLiteral("S 审批入库")), this,
                                            &ApprovalWindow::approve);
    m_signMenu->addSeparator();
    m_reverseAction = m_signMenu->addAction(menuCaption(QStringLiteral("F 反审出库")), this,
                                            &ApprovalWindow::reverse);
    auto *printMenu =
        named(new QMenu(QStringLiteral("打印菜单"), this), QStringLiteral("打印菜单"));
    // A printout shows every line of the query: a big site's lines still being read are read
    // first, so nothing is left off the paper.
    printMenu->addAction(QStringLiteral("打印"), this, [this] {
        // Nothing is printed when finishReading returns false, so a half-read list is never sent
        // to paper or preview.
        if (m_upper->finishReading())
            m_upperGrid->print();
    });
    printMenu->addAction(QStringLiteral("打印预览"), this, [this] {
        if (m_upper->finishReading())
            m_upperGrid->printPreview();
    });
    connect(m_sign, &QPushButton::clicked, this,
            [this, group] { m_signMenu->popup(group->mapToGlobal(QPoint(0, group->height()))); });
    connect(print, &QPushButton::clicked, this, [group, printMenu] {
        printMenu->popup(group->mapToGlobal(QPoint(0, group->height())));
    });
    // Filtered reads reach runQuery from this button, from Enter in the goods name box and from
    // the clear button; only this other button runs the project-only read.
    connect(filteredRead, &QPushButton::clicked, this, &ApprovalWindow::runQuery);
    connect(projectRead, &QPushButton::clicked, this, &ApprovalWindow::runProjectQuery);
    connect(m_batchMode, &QCheckBox::toggled, this, &ApprovalWindow::batchModeToggled);
    return group;
}

} // namespace cxycg
