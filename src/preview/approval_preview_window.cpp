/*
 * Shows the approved lines of one site in one of three preview templates and lets the user filter,
 * sign, print and export them. The site list and that site's filter lists are read on the
 * background worker. Every list load goes through fill, which loads the PreviewListModel with
 * conditions built from the filter boxes and ticks. It then fits the number column, scrolls to the
 * newest lines and writes the totals into the summary line. Nothing loads until both a site and a
 * template are chosen; choosing a template or querying first rebuilds the model to the template's
 * columns. Signing writes to the shared database and starts a single-shot timer that reloads the
 * current template.
 */
#include "preview/approval_preview_window.h"

#include "data/background_read.h"
#include "data/data_components.h"
#include "data/session.h"
#include "exchange/list_export.h"
#include "preview/preview_list_model.h"
#include "preview/preview_query.h"
#include "printing/delivery_documents.h"
#include "printing/form_printing.h"
#include "printing/report_printing.h"
#include "widgets/named_controls.h"
#include "widgets/picture_window.h"
#include "widgets/prompter.h"
#include "widgets/sound.h"
#include "widgets/store_messages.h"
#include "widgets/table_look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// Texts of the balloons shown at the pointer or beside a control.
const QString chooseSiteNote = u"温馨提示：请选择仓库名称哦！...."_s;
const QString chooseTemplateFirst = u"温馨提示：请选择下面模板在重新勾选我哦！...."_s;
const QString chooseTemplateNote = u"温馨提示：请先选择下面的预览模板哦！...."_s;
const QString printDateNote = u"温馨提示：鼠标双击我可更改日期，只对打印日期有效哦！...."_s;

// "序号" leads every template.
constexpr int numberColumn = 0;

// The order matches the three radio buttons built in buildFilterGroup: index 0 is Profit, 1 is
// Purchase, 2 is Sales.
constexpr PreviewTemplate templates[3] = {PreviewTemplate::Profit, PreviewTemplate::Purchase,
                                          PreviewTemplate::Sales};

// Maps the template to its print layout. None, and any value the switch does not name, give
// ListLayout::None.
ListLayout layoutOf(PreviewTemplate chosen)
{
    switch (chosen) {
    case PreviewTemplate::None:
        return ListLayout::None;
    case PreviewTemplate::Profit:
        return ListLayout::Profit;
    case PreviewTemplate::Purchase:
        return ListLayout::Purchase;
    case PreviewTemplate::Sales:
        return ListLayout::Sales;
    }
    return ListLayout::None;
}

// A filter box lying over the text part of the drop-down list of the values it may take. Enter
// does not add the typed text to the list: the list holds the store's values alone.
QComboBox *filterBox(const QString &listName, const QString &boxName, QWidget *parent)
{
    auto *list = named(new QComboBox(parent), listName);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMinimumWidth(130);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(10);
    list->lineEdit()->setObjectName(boxName);
    // A contains-filter must search for what was typed, not for the first entry that begins
    // with it, which inline completion would put in the box.
    list->setCompleter(nullptr);
    return list;
}

// Refills a filter list, keeping the text typed over it.
void refill(QComboBox *list, const QStringList &values)
{
    // Clearing the items also clears the editable text, so the typed filter is kept first and put
    // back. Index -1 leaves no entry chosen, so the first value does not take its place.
    const QString typed = list->lineEdit()->text();
    list->clear();
    list->addItems(values);
    list->setCurrentIndex(-1);
    list->lineEdit()->setText(typed);
}

} // namespace

// The model starts with no template, so the list stays empty until one is chosen. The background
// reads start last, once the controls they fill exist.
ApprovalPreviewWindow::ApprovalPreviewWindow(Session &session, DataComponents &data,
                                             Prompter &prompter, Sound &sound, QWidget *parent)
    : QWidget(parent), m_session(session), m_data(data), m_prompter(prompter), m_sound(sound)
{
    setObjectName(u"预览审批"_s);
    // sign() starts this timer. When it fires, the current template is chosen again, which
    // rebuilds the columns and reloads the list with the signed state.
    m_rerun.setSingleShot(true);
    m_rerun.setInterval(rerunPause);
    connect(&m_rerun, &QTimer::timeout, this, [this] { chooseTemplate(m_template); });
    m_model = new PreviewListModel(m_data.shared, PreviewTemplate::None, this);
    buildControls();
    m_printDate->setText(printDateText(QDate::currentDate()));
    m_sitesRead = new BackgroundRead(m_data.background, this);
    m_listsRead = new BackgroundRead(m_data.background, this);
    // The site read has only just started, so the site box is still empty. fillFilterLists
    // therefore only empties the lists here.
    fillSites();
    fillFilterLists();
}

ApprovalPreviewWindow::~ApprovalPreviewWindow() = default;

// The filter pointers are the combo boxes' own line edits, so text typed over a list and a value
// picked from it end up where fill reads them.
QGroupBox *ApprovalPreviewWindow::buildFilterGroup()
{
    auto *group = named(new QGroupBox(this), u"外形框6"_s);
    m_site = named(new QComboBox(group), u"组合框_项目"_s);
    m_site->setMinimumWidth(160);
    m_paymentRemarks = filterBox(u"组合框_出库备注"_s, u"编辑框_审批预览表"_s, group);
    m_paymentRemark = m_paymentRemarks->lineEdit();
    m_goodsNames = filterBox(u"组合框_材料名称"_s, u"编辑框2"_s, group);
    m_goods = m_goodsNames->lineEdit();
    m_deliveryNumbers = filterBox(u"组合框_cd单号"_s, u"编辑框3"_s, group);
    m_deliveryNumber = m_deliveryNumbers->lineEdit();
    m_query = namedButton(u"按钮_查找"_s, u"查询"_s, group);
    m_fixedAssets = named(new QCheckBox(u"固定资产"_s, group), u"选择框_固定资产"_s);
    m_consumables = named(new QCheckBox(u"非固资产"_s, group), u"选择框_耗材资产"_s);
    m_printDate = named(new QLineEdit(group), u"编辑框_日期"_s);
    // Read-only, so the date changes only through askPrintDate, which the event filter opens.
    m_printDate->setReadOnly(true);
    m_printDate->setToolTip(u"打印日期：双击或按回车更改"_s);
    // As wide as a date: the row's spare room goes to its end, not into this box.
    m_printDate->setFixedWidth(m_printDate->fontMetrics().horizontalAdvance(u"2024年12月31日"_s) +
                               16);
    m_printDate->installEventFilter(this);
    m_assetHint = named(new QLabel(group), u"透明标签_提示"_s);
    // Wide enough for the longer of the two texts assetTicked writes here, so the row does not
    // shift when the hint changes.
    m_assetHint->setMinimumWidth(m_assetHint->fontMetrics().horizontalAdvance(u"非固定资产"_s));

    m_assetButton = namedButton(u"按钮_添加固定资产"_s, u"变更固定资产"_s, group);
    m_assetButton->setToolTip(u"选中未固定资产（未选中未耗材资产）"_s);
    m_signButton = namedButton(u"按钮_批量收款"_s, u"签字收款"_s, group);
    m_signButton->setToolTip(u"选中已收款（红的）-未选中未收款（蓝色）"_s);

    m_buttonGroup = named(new QGroupBox(group), u"外形框2"_s);
    auto *buttonRow = new QHBoxLayout(m_buttonGroup);
    buttonRow->setContentsMargins(4, 2, 4, 2);
    QPushButton *print = namedButton(u"按钮_打印"_s, u"打印"_s, m_buttonGroup);
    QPushButton *exporting = namedButton(u"按钮_导出报表2"_s, u"导出"_s, m_buttonGroup);
    m_readAll = namedButton(u"按钮_读取全部"_s, u"读取全部"_s, m_buttonGroup);
    m_readAll->setToolTip(u"按起终日期过滤资料"_s);
    buttonRow->addWidget(print);
    buttonRow->addWidget(exporting);
    buttonRow->addWidget(m_readAll);

    // Only an anchor for the signing balloons in sign(); it takes no focus and has no click
    // handler.
    m_resultAnchor = named(new QToolButton(group), u"图形按钮_标签"_s);
    m_resultAnchor->setAutoRaise(true);
    m_resultAnchor->setFocusPolicy(Qt::NoFocus);
    m_resultAnchor->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_resultAnchor->setToolTip(u"签字结果"_s);
    auto *picture = named(new QLabel(group), u"图片框_动态"_s);
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(20, 20));

    // Three rows, each narrower than the window embedded on a screen 1024 pixels wide: the
    // filters with their query; the asset filters, the print date and the templates; the
    // commands. In one or two rows the controls would not fit there and would lie over one
    // another, a label over the arrow of the box before it.
    auto *filterRow = new QHBoxLayout;
    const auto labelled = [group, filterRow](const QString &caption, QWidget *box) {
        filterRow->addWidget(new QLabel(caption, group));
        filterRow->addWidget(box);
        filterRow->addSpacing(8);
    };
    labelled(u"项目筛选"_s, m_site);
    labelled(u"签字备注"_s, m_paymentRemarks);
    labelled(u"材料"_s, m_goodsNames);
    labelled(u"CD号"_s, m_deliveryNumbers);
    filterRow->addWidget(m_query);
    filterRow->addStretch();
    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(m_fixedAssets);
    templateRow->addWidget(m_consumables);
    templateRow->addSpacing(8);
    templateRow->addWidget(new QLabel(u"打印日期"_s, group));
    templateRow->addWidget(m_printDate);
    templateRow->addWidget(m_assetHint);
    templateRow->addSpacing(12);
    const QString captions[3] = {u"预览盈利模板"_s, u"预览采购模板"_s, u"预览销售模板"_s};
    const QString names[3] = {u"选择框_预览盈利模板"_s, u"选择框_预览采购模板"_s,
                              u"选择框_预览销售模板"_s};
    // A button chooses its template only when it becomes checked. chooseTemplate also checks the
    // button itself when the template comes back through the timer.
    for (int at = 0; at < 3; ++at) {
        m_templateButtons[at] = named(new QRadioButton(captions[at], group), names[at]);
        templateRow->addWidget(m_templateButtons[at]);
        const PreviewTemplate chosen = templates[at];
        connect(m_templateButtons[at], &QRadioButton::clicked, this, [this, chosen](bool checked) {
            if (checked)
                chooseTemplate(chosen);
        });
    }
    templateRow->addStretch();
    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(m_assetButton);
    commandRow->addWidget(m_signButton);
    commandRow->addWidget(m_buttonGroup);
    commandRow->addStretch();
    commandRow->addWidget(picture);
    commandRow->addWidget(m_resultAnchor);
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(4);
    rows->addLayout(filterRow);
    rows->addLayout(templateRow);
    rows->addLayout(commandRow);

    // activated fires only on the user's pick, not on the clear and refill done in fillSites.
    connect(m_site, &QComboBox::activated, this, [this] { chooseSite(); });
    // Picking a signing remark runs the query at once. Picking a goods name or a delivery number
    // only fills its box and waits for Enter or the query button.
    connect(m_paymentRemarks, &QComboBox::textActivated, this, [this](const QString &text) {
        m_paymentRemark->setText(text);
        runQuery();
    });
    connect(m_goodsNames, &QComboBox::textActivated, m_goods, &QLineEdit::setText);
    connect(m_deliveryNumbers, &QComboBox::textActivated, m_deliveryNumber, &QLineEdit::setText);
    // Enter in a filter box runs the query, as the button does once a template is chosen.
    for (QLineEdit *box : {m_paymentRemark, m_goods, m_deliveryNumber}) {
        connect(box, &QLineEdit::returnPressed, this, [this] {
            if (m_query->isEnabled())
                runQuery();
        });
    }
    connect(m_query, &QPushButton::clicked, this, [this] { runQuery(); });
    // Each box passes itself and its partner, so assetTicked can untick the other: the two asset
    // filters exclude each other.
    connect(m_fixedAssets, &QCheckBox::clicked, this,
            [this](bool ticked) { assetTicked(m_fixedAssets, m_consumables, ticked); });
    connect(m_consumables, &QCheckBox::clicked, this,
            [this](bool ticked) { assetTicked(m_consumables, m_fixedAssets, ticked); });
    // The menu opens at the pointer's x, 60 pixels below the top of the button group.
    connect(print, &QPushButton::clicked, this, [this] {
        m_printMenu->popup(
            QPoint(QCursor::pos().x(), m_buttonGroup->mapToGlobal(QPoint(0, 0)).y() + 60));
    });
    connect(exporting, &QPushButton::clicked, this, [this] { exportList(); });
    connect(m_readAll, &QPushButton::clicked, this, [this] { readAll(); });
    connect(m_assetButton, &QPushButton::clicked, this, [this] {
        m_assetMenu->popup(m_assetButton->mapToGlobal(QPoint(0, m_assetButton->height())));
    });
    connect(m_signButton, &QPushButton::clicked, this, [this] {
        m_signMenu->popup(m_signButton->mapToGlobal(QPoint(0, m_signButton->height())));
    });
    // The buttons that act on a template's list wait for the first template.
    for (QPushButton *button : {m_query, m_readAll, m_assetButton, m_signButton})
        button->setEnabled(false);
    return group;
}

// Each menu entry leads to a print function or to sign() with its command. The asset changes go
// through the same confirm-and-write path as payment signing.
void ApprovalPreviewWindow::buildMenus()
{
    m_printMenu = named(new QMenu(u"打印菜单"_s, this), u"打印菜单"_s);
    m_printMenu->addAction(u"打印销售明细"_s, this, [this] { printDeliveryNote(); });
    m_printMenu->addSeparator();
    m_printMenu->addAction(u"打印发票明细"_s, this, [this] { printInvoiceDetail(); });
    m_printMenu->addSeparator();
    m_printMenu->addAction(u"打印盈利销售明细"_s, this, [this] { printProfitStatement(); });
    m_assetMenu = named(new QMenu(u"设置"_s, this), u"设置"_s);
    m_assetMenu->addAction(u"变更固定资产"_s, this, [this] { sign(LineCommand::SignFixedAsset); });
    m_assetMenu->addSeparator();
    m_assetMenu->addAction(u"变更耗材资产"_s, this, [this] { sign(LineCommand::SignConsumable); });
    m_signMenu = named(new QMenu(u"签单回款"_s, this), u"签单回款"_s);
    m_signMenu->addAction(u"签字已回款"_s, this, [this] { sign(LineCommand::SignPaid); });
    m_signMenu->addSeparator();
    m_signMenu->addAction(u"签字未回款"_s, this, [this] { sign(LineCommand::SignUnpaid); });
}

void ApprovalPreviewWindow::buildControls()
{
    auto *strip = named(new QLabel(u"已审批预览"_s, this), u"图片框1"_s);
    strip->setStyleSheet(u"background: #2f6fbf; color: white; font-weight: bold; padding: 2px;"_s);
    QGroupBox *filters = buildFilterGroup();
    buildMenus();
    m_summary = named(new QLineEdit(this), u"编辑框_显示金额数据"_s);
    m_summary->setReadOnly(true);
    m_summary->setFocusPolicy(Qt::ClickFocus);
    // Whole rows are selected one at a time and never edited in place.
    m_view = named(new QTableView(this), u"超级列表框1"_s);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    // Each row is the font's line height plus 8 pixels.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(strip);
    layout->addWidget(filters);
    layout->addWidget(m_summary);
    // Stretch factor 1 gives the list all the height that the strip, the filters and the summary
    // leave.
    layout->addWidget(m_view, 1);
    setAutoFillBackground(true);
}

// The sites and the filter lists are read on the background worker: on a big ledger each takes
// a store's while, and the window answers the keys and the mouse meanwhile.
void ApprovalPreviewWindow::fillSites()
{
    // On success the site box is refilled with no site chosen, so the user must pick one. On
    // failure the box stays empty and the error is shown.
    m_sitesRead->start<QStringList>(
        readPreviewSites,
        [this](const QStringList &sites) {
            m_site->clear();
            m_site->addItems(sites);
            m_site->setCurrentIndex(-1);
        },
        [this](const QString &error) {
            m_site->clear();
            showReadFailure(m_prompter, this, error);
        });
}

void ApprovalPreviewWindow::fillFilterLists()
{
    // Another site's values are never offered: the lists stand empty until this site's come.
    const PreviewFilterLists none;
    showFilterLists(none);
    const QString site = m_site->currentText();
    // An empty site cancels any list read in flight and leaves the lists empty.
    if (site.isEmpty()) {
        m_listsRead->cancel();
        return;
    }
    m_listsRead->start<PreviewFilterLists>(
        [site](Database &database, PreviewFilterLists *lists, QString *error) {
            return readPreviewFilterLists(database, site, lists, error);
        },
        [this](const PreviewFilterLists &lists) { showFilterLists(lists); },
        [this](const QString &error) { showReadFailure(m_prompter, this, error); });
}

void ApprovalPreviewWindow::showFilterLists(const PreviewFilterLists &lists)
{
    refill(m_deliveryNumbers, lists.deliveryNumbers);
    refill(m_goodsNames, lists.goodsNames);
    refill(m_paymentRemarks, lists.paymentRemarks);
}

// A site change reloads the list only once a template is chosen; the filter lists follow the site
// either way. Typed filter texts survive, since refill keeps them.
void ApprovalPreviewWindow::chooseSite()
{
    if (m_template != PreviewTemplate::None) {
        rebuildColumns();
        fill(false);
    }
    fillFilterLists();
}

// Ignores None. The four list buttons are enabled after the first load has been tried, whether or
// not a site was chosen.
void ApprovalPreviewWindow::chooseTemplate(PreviewTemplate chosen)
{
    if (chosen == PreviewTemplate::None)
        return;
    m_template = chosen;
    for (int at = 0; at < 3; ++at) {
        if (templates[at] == chosen)
            m_templateButtons[at]->setChecked(true);
    }
    rebuildColumns();
    fill(false);
    for (QPushButton *button : {m_query, m_readAll, m_assetButton, m_signButton})
        button->setEnabled(true);
}

// Builds a model for the current template and swaps it in. The view does not delete the selection
// model it made for the old model, so that one is deleted here, then the old model once the view
// no longer refers to it.
void ApprovalPreviewWindow::rebuildColumns()
{
    PreviewListModel *old = m_model;
    QItemSelectionModel *oldSelection = m_view->selectionModel();
    // The same template read again keeps the columns in sight; another one starts at the left.
    const int across =
        old->chosenTemplate() == m_template ? m_view->horizontalScrollBar()->value() : 0;
    m_model = new PreviewListModel(m_data.shared, m_template, this);
    m_view->setModel(m_model);
    delete oldSelection;
    delete old;
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const int width = m_model->columnWidth(column);
        // A model width of 0 marks a column the template does not show.
        m_view->setColumnHidden(column, width == 0);
        if (width > 0)
            m_view->setColumnWidth(column, width);
    }
    m_view->horizontalScrollBar()->setValue(across);
}

void ApprovalPreviewWindow::runQuery()
{
    if (m_template == PreviewTemplate::None)
        return;
    rebuildColumns();
    fill(false);
}

// Keeps the current model and columns, and loads with siteOnly set; previewConditions decides what
// that leaves out of the conditions.
void ApprovalPreviewWindow::readAll()
{
    if (m_template == PreviewTemplate::None)
        return;
    fill(true);
}

void ApprovalPreviewWindow::noSite()
{
    m_prompter.balloon(this, chooseSiteNote, m_site);
}

void ApprovalPreviewWindow::fill(bool siteOnly)
{
    PreviewFilters filters;
    filters.site = m_site->currentText();
    if (filters.site.isEmpty()) {
        noSite();
        return;
    }
    filters.paymentRemark = m_paymentRemark->text();
    filters.goods = m_goods->text();
    filters.deliveryNumber = m_deliveryNumber->text();
    filters.fixedAssetsOnly = m_fixedAssets->isChecked();
    filters.consumablesOnly = m_consumables->isChecked();
    QString error;
    // A failed load clears the summary, so no old totals stand beside the error.
    if (!m_model->load(previewConditions(filters, siteOnly), &error)) {
        m_summary->clear();
        showReadFailure(m_prompter, this, error);
        return;
    }
    const int rows = m_model->rowCount();
    // With more rows than longList, the loop reads column 1 of each row from rows - longList to
    // rows - 1 while the view is hidden. m_pictureShown counts how often this happened.
    if (rows > longList) {
        // The last screen of a long list, which the list opens on, is read while the picture
        // turns.
        ++m_pictureShown;
        PictureWindow picture(this);
        picture.showOverParent();
        m_view->hide();
        for (int row = std::max(0, rows - longList); row < rows; ++row)
            m_model->text(row, 1);
        m_view->show();
    }
    // The running number is never cut short, however many lines the list holds.
    fitNumberColumn(*m_view, numberColumn, m_model->columnWidth(numberColumn));
    // The newest lines are the last: the list opens on them, as it always has.
    m_view->scrollToBottom();
    m_summary->setText(previewSummary(m_template, m_model->totals()));
}

// Ticking 固定资产 unticks 非固资产, reloads, and shows 固定资产 in red. Unticking it clears the hint and
// still sets red. Without a template or a site the box keeps its new tick, but nothing else
// changes.
void ApprovalPreviewWindow::assetTicked(QCheckBox *ticked, QCheckBox *other, bool nowTicked)
{
    if (m_template == PreviewTemplate::None) {
        m_prompter.balloonAt(this, chooseTemplateFirst, QCursor::pos());
        return;
    }
    if (m_site->currentText().isEmpty()) {
        noSite();
        return;
    }
    other->setChecked(false);
    fill(false);
    const bool fixed = ticked == m_fixedAssets;
    m_assetHint->setText(nowTicked ? (fixed ? u"固定资产"_s : u"非固定资产"_s) : QString());
    m_assetHint->setStyleSheet(fixed ? u"color: rgb(255, 0, 0);"_s : u"color: rgb(0, 0, 255);"_s);
}

bool ApprovalPreviewWindow::templateChosen()
{
    if (m_template != PreviewTemplate::None)
        return true;
    m_prompter.balloonAt(this, chooseTemplateNote, QCursor::pos());
    return false;
}

// Signs every line the list holds, not only the selected one, after a yes to a question that
// states their count. A busy outcome gets a warning box, other failures the store's error. Success
// plays the confirmation sound, shows the result at the anchor and starts the rerun timer.
void ApprovalPreviewWindow::sign(LineCommand command)
{
    if (!templateChosen())
        return;
    const QList<qint64> ids = m_model->listedIds();
    if (ids.isEmpty()) {
        m_prompter.balloon(this, u"温馨提示：列表中没有记录可以签字...."_s, m_resultAnchor);
        return;
    }
    if (!m_prompter.question(this, signingConfirmation(command, ids.size()), u"温馨提示！"_s))
        return;
    SigningOutcome outcome;
    QString error;
    if (!signListedLines(m_data.shared, command, ids, &outcome, &error)) {
        if (outcome.busy)
            m_prompter.message(this, signingBusyText(), u"温馨提示！"_s, PromptIcon::Warning);
        else
            showStoreError(m_prompter, this, u"写入数据失败，原因为："_s + error);
        return;
    }
    m_sound.play(SoundCue::Confirmation);
    m_prompter.balloon(this, signingResultText(command, outcome), m_resultAnchor);
    m_rerun.start();
}

void ApprovalPreviewWindow::printDeliveryNote()
{
    if (!templateChosen())
        return;
    // The header is a reference into the session's print texts, so what the lookup writes stays in
    // the session. A failed lookup is reported, yet the note still prints with whatever the header
    // holds.
    DeliveryHeader &header = m_session.printTexts.deliveryHeader;
    if (!lookUpDeliveryHeader(m_data.shared, m_session.printTexts.statementHeader, &header))
        showReadFailure(m_prompter, this, m_data.shared.lastError());
    const bool profit = m_template == PreviewTemplate::Profit;
    // In each list the last column index is also the number passed after the list: 10 for the
    // profit template, 8 for the others.
    const QList<int> printed =
        profit ? QList<int>{0, 3, 4, 5, 6, 8, 10} : QList<int>{0, 3, 4, 5, 6, 7, 8};
    printReport(*m_model,
                deliveryNoteRequest(header, m_printDate->text(), header.deliveringUnit, printed,
                                    profit ? 10 : 8),
                m_prompter, this);
}

void ApprovalPreviewWindow::printInvoiceDetail()
{
    if (!templateChosen())
        return;
    InvoiceDetailValues values;
    values.layout = layoutOf(m_template);
    if (!findInvoiceHeader(m_data.shared, m_session.printTexts.invoiceHeader, &values.header)) {
        showReadFailure(m_prompter, this, m_data.shared.lastError());
        return;
    }
    values.printDate = m_printDate->text();
    values.taxFactor = m_session.printTexts.taxFactor;
    values.taxRate = m_session.printTexts.taxRate;
    values.taxRateText = m_session.printTexts.taxRateText;
    cxycg::printInvoiceDetail(*m_model, values, m_session.runDirectory, m_prompter, this);
}

// Runs even with no template chosen, and then lays out as ListLayout::None. Only the profit
// template looks up the statement header, and a failed lookup stops the print.
void ApprovalPreviewWindow::printProfitStatement()
{
    ProfitStatementValues values;
    values.printDate = m_printDate->text();
    if (m_template == PreviewTemplate::Profit &&
        !findStatementHeader(m_data.shared, m_session.printTexts.statementHeader, &values.header)) {
        showReadFailure(m_prompter, this, m_data.shared.lastError());
        return;
    }
    cxycg::printProfitStatement(*m_model, layoutOf(m_template), values, m_session.runDirectory,
                                m_prompter, this);
}

// The export takes the site name as well as the listed lines.
void ApprovalPreviewWindow::exportList()
{
    if (!templateChosen())
        return;
    cxycg::exportList(*m_model, m_site->currentText(), m_session.runDirectory, m_prompter, this);
}

// The text entered is used as typed, with no check that it is a date; an empty optional leaves the
// date unchanged.
void ApprovalPreviewWindow::askPrintDate()
{
    if (const std::optional<QString> date = m_prompter.inputText(
            this, u"日期输入框"_s, u"温馨提示：动态输入日期只对打印有效哦！！！！"_s,
            m_printDate->text())) {
        m_printDate->setText(*date);
    }
}

// Entering the box shows the balloon and lets the event through. A double click, or Return, Enter
// or F2, opens the date box and the event goes no further.
bool ApprovalPreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_printDate) {
        switch (event->type()) {
        case QEvent::Enter:
            m_prompter.balloon(this, printDateNote, m_printDate);
            break;
        case QEvent::MouseButtonDblClick:
            askPrintDate();
            return true;
        case QEvent::KeyPress: {
            // The keyboard's way to the same box.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
                askPrintDate();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace cxycg
