/*
 * Lists the purchase lines of one site, from either the pending or the approved table, for the
 * opening day, a month range or the whole history, narrowed by the goods, CD and remark boxes.
 * Each query runs on a background read and lands in the ledger list model, and the status hook
 * then shows the total in figures and in Chinese capitals. m_mode keeps the last query kind, so
 * rerunLastQuery repeats it. The window attaches itself to the SalesTableLink for its lifetime,
 * which lets the entry windows call selectProject, rerunLastQuery and focusList after storing. Row
 * actions are correction through the openCorrection hook, deletion of pending lines only, and
 * copying the CD number, together with printing, export and opening a new entry.
 */
#include "sales/sales_table_window.h"

#include "data/background_read.h"
#include "data/data_components.h"
#include "data/database.h"
#include "data/session.h"
#include "data/table_access.h"
#include "data/text_forms.h"
#include "exchange/list_export.h"
#include "lists/ledger_list_model.h"
#include "masterdata/site_list.h"
#include "printing/delivery_documents.h"
#include "printing/report_printing.h"
#include "purchasing/line_store.h"
#include "purchasing/purchase_entry_window.h"
#include "widgets/date_box.h"
#include "widgets/menu_caption.h"
#include "widgets/named_controls.h"
#include "widgets/picture_window.h"
#include "widgets/prompter.h"
#include "widgets/sound.h"
#include "widgets/store_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

using Kind = LedgerListColumn::Kind;

// Indexes into salesTableColumns(): 3 is 商品名称, 10 is CD单号 and 11 is the hidden CD编号, so inserting
// or moving a column there must move these too.
enum Column {
    GoodsNameColumn = 3,
    DeliveryNumberColumn = 10,
    IdColumn = 11,
};

// A long list shows the Picture window while its first screen is read.
constexpr int longList = 100;

QLineEdit *namedEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// Each entry gives a caption, a width in pixels and a kind, plus the shown line field for line
// columns; the last column has width 0 and holds the line's ID, and buildControls hides it as
// well.
QList<LedgerListColumn> salesTableColumns()
{
    return {{u"序号"_s, 50, Kind::RowNumber},
            {u"入库日期"_s, 145, Kind::Line, LineColumn::StockInDate},
            {u"仓库名称"_s, 138, Kind::Line, LineColumn::Site},
            {u"商品名称"_s, 200, Kind::Line, LineColumn::GoodsName},
            {u"规格"_s, 150, Kind::Line, LineColumn::Specification},
            {u"单位"_s, 80, Kind::Line, LineColumn::Unit},
            {u"数量"_s, 80, Kind::Line, LineColumn::Quantity},
            {u"采购单价"_s, 130, Kind::Line, LineColumn::PurchasePrice},
            {u"采购金额"_s, 130, Kind::Line, LineColumn::PurchaseAmount},
            {u"备注"_s, 100, Kind::Line, LineColumn::Remark},
            {u"CD单号"_s, 160, Kind::Line, LineColumn::DeliveryNumber},
            {u"CD编号"_s, 0, Kind::Id}};
}

// The month range defaults to the first of this month through today, and the hidden day box keeps
// today for the day query; with no project chosen and no query run, the list stays empty until the
// operator picks a site.
SalesTableWindow::SalesTableWindow(Session &session, DataComponents &data, Prompter &prompter,
                                   Sound &sound, SalesTableLink &link, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_session(session), m_data(data), m_prompter(prompter), m_sound(sound),
      m_link(link), m_hooks(std::move(hooks))
{
    setObjectName(u"出入库"_s);
    m_model = new LedgerListModel(m_data.shared, salesTableColumns(), this);
    m_listRead = new BackgroundRead(m_data.background, this);
    m_remarksRead = new BackgroundRead(m_data.background, this);
    buildControls();
    const QDate today = QDate::currentDate();
    m_start->setValue(QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0)));
    m_end->setValue(QDateTime(today, QTime(0, 0)));
    m_day->setValue(QDateTime(today, QTime(0, 0)));
    m_pendingMode->setChecked(true);
    fillProjects();
    // Attached only after the controls exist, so a refresh arriving through the link finds the
    // project list and the view ready.
    m_link.attach(this);
}

SalesTableWindow::~SalesTableWindow()
{
    // Detached first so that the link never keeps a pointer to this window; a refresh timer still
    // waiting then finds no window and does nothing. The empty text clears the total that
    // showFilled put in the status.
    m_link.detach(this);
    if (m_hooks.showStatus)
        m_hooks.showStatus(QString());
}

void SalesTableWindow::buildControls()
{
    auto *strip = new QLabel(u"未审批"_s, this);
    strip->setObjectName(u"图片框1"_s);
    strip->setStyleSheet(u"background: #2f6fbf; color: white; font-weight: bold; padding: 2px;"_s);
    m_start = new DateBox(this);
    m_start->setObjectName(u"日期框_开始"_s);
    m_end = new DateBox(this);
    m_end->setObjectName(u"日期框_结束"_s);
    m_day = new DateBox(this);
    m_day->setObjectName(u"日期框_自动不改变"_s);
    // Hidden: it only holds the opening day, which the day query uses whatever the date boxes
    // show.
    m_day->hide();
    m_doubleClickCorrects = new QCheckBox(u"双击修改模式"_s, this);
    m_doubleClickCorrects->setObjectName(u"选择框1"_s);
    m_pendingMode = new QRadioButton(u"未审批预览模式"_s, this);
    m_pendingMode->setObjectName(u"单选框_未审批模式"_s);
    m_approvedMode = new QRadioButton(u"已审批预览模式"_s, this);
    m_approvedMode->setObjectName(u"单选框_已审批模式"_s);
    m_project = new QComboBox(this);
    m_project->setObjectName(u"组合框_项目"_s);
    m_project->setMinimumWidth(160);
    m_goods = namedEdit(u"编辑框_商品"_s, this);
    m_deliveryNumber = namedEdit(u"编辑框_CD"_s, this);
    m_remarks = new QComboBox(this);
    m_remarks->setObjectName(u"组合框_备注"_s);
    m_remarks->setEditable(true);
    // The editable combo's own line edit is the remark filter, so a picked remark and a typed one
    // end up in the same text.
    m_remark = m_remarks->lineEdit();
    m_remark->setObjectName(u"编辑框_备注"_s);
    QPushButton *clear = namedButton(u"按钮_清空"_s, u"№清空"_s, this);

    auto *buttons = new QGroupBox(this);
    buttons->setObjectName(u"外形框2"_s);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(4, 2, 4, 2);
    // Puts each button into the group box's row, wires its click to the slot and returns it, so a
    // caller can add a tooltip or connect it further.
    const auto button = [&](const QString &name, const QString &text, auto slot) {
        QPushButton *added = namedButton(name, text, buttons);
        connect(added, &QPushButton::clicked, this, slot);
        buttonRow->addWidget(added);
        return added;
    };
    button(u"按钮_删除"_s, u"№ 删除"_s, [this] { deleteSelected(); });
    // Its own slot does nothing; the connection below pops up the print menu instead.
    QPushButton *print = button(u"按钮_打印"_s, u"打印"_s, [] {});
    button(u"按钮_导出"_s, u"导出"_s, [this] { exportList(); });
    button(u"按钮_查月份"_s, u"查月份"_s, [this] {
        runMonthQuery();
    })->setToolTip(u"显示当天或月份"_s);
    button(u"按钮_查历史记录"_s, u"查历史记录"_s, [this] {
        runHistoryQuery();
    })->setToolTip(u"显示全部记录"_s);
    button(u"按钮_录单"_s, u"录单"_s, [this] { startEntry(); });

    m_printMenu = new QMenu(u"打印菜单"_s, this);
    m_printMenu->setObjectName(u"打印菜单"_s);
    m_printMenu->addAction(menuCaption(u"D 打印"_s), this, [this] { printList(); });
    m_printMenu->addAction(menuCaption(u"Y 打印预览"_s), this, [this] { printList(); });
    connect(print, &QPushButton::clicked, this, [this, print, buttons] {
        // Drops the menu under the print button: its x inside the group box, 48 pixels down from
        // the box's top.
        m_printMenu->popup(buttons->mapToGlobal(QPoint(print->x(), 48)));
    });

    m_view = new QTableView(this);
    m_view->setObjectName(u"超级列表框1"_s);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    for (int column = 0; column < m_model->columnCount(); ++column)
        m_view->setColumnWidth(column, m_model->columnWidth(column));
    // The ID stays in the model for deleteSelected's question and is never shown.
    m_view->setColumnHidden(IdColumn, true);

    m_rowMenu = new QMenu(u"设置"_s, this);
    m_rowMenu->setObjectName(u"设置"_s);
    m_rowMenu->addAction(menuCaption(u"X 修改"_s), this, [this] { correctSelected(); });
    m_rowMenu->addSeparator();
    // Kept so that showMenu can disable deletion for approved rows.
    m_deleteAction =
        m_rowMenu->addAction(menuCaption(u"S 删除"_s), this, [this] { deleteSelected(); });
    m_rowMenu->addSeparator();
    QMenu *copy = m_rowMenu->addMenu(menuCaption(u"F 复制"_s));
    copy->addAction(menuCaption(u"J 复制CD单号"_s), this, [this] { copyDeliveryNumber(); });
    copy->addAction(menuCaption(u"S 复制CD单号到输入框"_s), this,
                    [this] { copyDeliveryNumberToFilter(); });

    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(u"起始时间:"_s, this));
    dates->addWidget(m_start);
    dates->addWidget(new QLabel(u"终止时间:"_s, this));
    dates->addWidget(m_end);
    dates->addWidget(m_doubleClickCorrects);
    dates->addWidget(m_pendingMode);
    dates->addWidget(m_approvedMode);
    dates->addStretch();
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(u"项目名称"_s, this));
    filters->addWidget(m_project);
    filters->addWidget(new QLabel(u"物料"_s, this));
    filters->addWidget(m_goods);
    filters->addWidget(new QLabel(u"CD"_s, this));
    filters->addWidget(m_deliveryNumber);
    filters->addWidget(new QLabel(u"备注"_s, this));
    filters->addWidget(m_remarks);
    filters->addWidget(clear);
    filters->addStretch();
    filters->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(strip);
    layout->addLayout(dates);
    layout->addLayout(filters);
    layout->addWidget(m_view, 1);
    setAutoFillBackground(true);

    // A programmatic choice (the refresh after an entry) runs none of these.
    connect(m_project, &QComboBox::activated, this, [this] { chooseProject(); });
    connect(m_pendingMode, &QRadioButton::clicked, this, [this] { chooseProject(); });
    connect(m_approvedMode, &QRadioButton::clicked, this, [this] { chooseProject(); });
    // A picked remark only fills the filter box; the next query uses it, and none runs now.
    connect(m_remarks, &QComboBox::textActivated, m_remark, &QLineEdit::setText);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_deliveryNumber->clear();
        m_remark->clear();
        m_goods->clear();
    });
    connect(m_view, &QTableView::clicked, this, [this] {
        if (selectedRow() < 0)
            note(u"该表为空!请选择有内容的表项！！！"_s);
    });
    // Double-click corrects only while the 双击修改模式 box is checked.
    connect(m_view, &QTableView::doubleClicked, this, [this] {
        if (m_doubleClickCorrects->isChecked())
            correctSelected();
    });
    connect(m_view, &QTableView::customContextMenuRequested, this, &SalesTableWindow::showMenu);
}

// When the read fails, the failure is shown and the list is still refilled from whatever the names
// hold; index -1 leaves no project chosen, so queries stay silent or warn until one is picked.
void SalesTableWindow::fillProjects()
{
    QStringList sites;
    if (!readSiteNames(m_data.shared, &sites))
        showReadFailure(m_prompter, this, m_data.shared.lastError());
    m_project->clear();
    m_project->addItems(sites);
    m_project->setCurrentIndex(-1);
}

LedgerTable SalesTableWindow::listedTable() const
{
    // The radio buttons decide which table the next query reads; rows already listed keep the
    // table they were read from, which the model's query records.
    return m_approvedMode->isChecked() ? LedgerTable::ApprovedLines : LedgerTable::PendingLines;
}

void SalesTableWindow::fillRemarks()
{
    // Another site's remarks are never offered: the list stands empty until this site's come.
    const QString typed = m_remark->text();
    // The typed filter is saved before clear() and put back right after, so refilling the list
    // never loses it.
    m_remarks->clear();
    m_remark->setText(typed);
    const LedgerTable table = listedTable();
    const QString site = m_project->currentText();
    // The table and site are copied into the worker's function, so a change of mode or site while
    // it runs does not alter this read.
    m_remarksRead->start<QStringList>(
        [table, site](Database &database, QStringList *remarks, QString *error) {
            // Offers the distinct remarks of the chosen site in the listed table.
            if (distinctValues(database, table, lineColumnName(LineColumn::Remark),
                               {{lineColumnName(LineColumn::Site), site}}, remarks)) {
                return true;
            }
            *error = database.lastError();
            return false;
        },
        [this](const QStringList &remarks) {
            // What was typed into the remark box meanwhile stays.
            const QString kept = m_remark->text();
            m_remarks->clear();
            m_remarks->addItems(remarks);
            m_remarks->setCurrentIndex(-1);
            m_remark->setText(kept);
        },
        [this](const QString &error) { showReadFailure(m_prompter, this, error); });
}

// The operator's choice of a site or a mode: refresh the remarks, then list that site's lines for
// the opening day.
void SalesTableWindow::chooseProject()
{
    fillRemarks();
    runDayQuery();
}

// Reached through the link after a store. Unlike chooseProject it runs no query, because the link
// reruns the last one after its delay; a site missing from the list leaves the selection
// unchanged.
void SalesTableWindow::selectProject(const QString &site)
{
    const int index = m_project->findText(site);
    if (index < 0)
        return;
    m_project->setCurrentIndex(index);
    fillRemarks();
}

void SalesTableWindow::rerunLastQuery()
{
    // None means no query has run yet and falls back to the month query; for example, a store made
    // before any listing shows the start-to-end date range.
    switch (m_mode) {
    case QueryMode::History:
        runHistoryQuery();
        return;
    case QueryMode::Day:
        runDayQuery();
        return;
    case QueryMode::Month:
    case QueryMode::None:
        runMonthQuery();
        return;
    }
}

void SalesTableWindow::focusList()
{
    m_view->setFocus();
}

void SalesTableWindow::runDayQuery()
{
    runQuery(QueryMode::Day);
}

void SalesTableWindow::runMonthQuery()
{
    runQuery(QueryMode::Month);
}

void SalesTableWindow::runHistoryQuery()
{
    runQuery(QueryMode::History);
}

// Writes the date range and the text filters into the query. The day query takes only the opening
// day, history only the text filters, and month both the text filters and the date range.
void SalesTableWindow::addFilters(QueryMode mode, LedgerQuery *query)
{
    if (mode == QueryMode::Day) {
        // The day the window was opened, whatever the filters hold.
        query->from = m_day->value().date();
        query->until = query->from->addDays(1);
        return;
    }
    QString number = m_deliveryNumber->text();
    if (!number.isEmpty()) {
        // Operators type the number without its "CD"; the test is case-sensitive, as it always was.
        if (!number.startsWith(u"CD"_s)) {
            // For example, a typed "123" becomes "CD123" and is written back into the box, while
            // "cd123" becomes "CDcd123".
            number.prepend(u"CD"_s);
            m_deliveryNumber->setText(number);
        }
        query->deliveryNumber = number;
    }
    query->remarkContains = m_remark->text();
    query->goodsNameContains = m_goods->text();
    if (mode == QueryMode::Month) {
        query->from = m_start->value().date();
        // One day is added, the same way the day query does, so lines from any time on the end
        // date are included; for example, the 1st to the 5th reaches up to the 6th.
        query->until = m_end->value().date().addDays(1);
    }
}

void SalesTableWindow::runQuery(QueryMode mode)
{
    // Recorded before the site check, so rerunLastQuery repeats the kind the operator last asked
    // for, even when that attempt listed nothing.
    m_mode = mode;
    const QString site = m_project->currentText();
    if (site.isEmpty()) {
        // The day query, run by choosing a mode with no site, stays silent; the month and history
        // buttons warn at the project box instead.
        if (mode != QueryMode::Day) {
            m_prompter.balloon(
                this, mode == QueryMode::Month ? u"请选择仓库名称！！！"_s : u"请选择仓库名称"_s,
                m_project);
        }
        return;
    }
    LedgerQuery query;
    query.table = listedTable();
    query.site = site;
    addFilters(mode, &query);
    fill(query);
}

// The lines are found on the background worker: a big site's history takes the store a while,
// and the window answers the keys meanwhile. A newer query drops the one still under way.
void SalesTableWindow::fill(const LedgerQuery &query)
{
    // The columns the model totals are handed to the worker, so the totals come back with the
    // listing.
    const LineColumns summed = m_model->summedColumns();
    setCursor(Qt::BusyCursor);
    m_listRead->start<LedgerListing>(
        [query, summed](Database &database, LedgerListing *listing, QString *error) {
            return readLedgerListing(database, query, summed, listing, error);
        },
        [this, query](const LedgerListing &listing) {
            unsetCursor();
            m_model->showListing(query, listing);
            showFilled();
        },
        [this](const QString &) {
            unsetCursor();
            // On a failed read the old rows are dropped, so no stale list remains beside the error
            // message.
            m_model->clear();
            m_prompter.message(this, u"打开失败"_s, {}, PromptIcon::Critical);
        });
}

void SalesTableWindow::showFilled()
{
    // For example, 150 rows show the picture and prepare 60 rows, while 80 rows skip straight to
    // the status total.
    if (m_model->rowCount() > longList) {
        // The first screen of a long list is read while the picture turns.
        ++m_pictureShown;
        // The picture lives only for this block and goes away once the first rows have been read.
        PictureWindow picture(this);
        picture.showOverParent();
        m_view->hide();
        for (int row = 0; row < std::min(m_model->rowCount(), 60); ++row)
            m_model->text(row, 1);
        m_view->show();
    }
    if (m_hooks.showStatus) {
        // The total is shown to two decimals, followed by the same amount in Chinese capital
        // figures.
        m_hooks.showStatus(u"金额："_s + twoDecimalText(m_model->total()) + u"     大写："_s +
                           chineseCapitalText(m_model->total()));
    }
}

int SalesTableWindow::selectedRow() const
{
    // The view allows a single selected row, so the first selected row is the only one; none gives
    // -1.
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void SalesTableWindow::note(const QString &text)
{
    m_prompter.balloonAt(this, text, QCursor::pos());
}

void SalesTableWindow::showMenu(const QPoint &position)
{
    // No menu appears without a selected row. Deletion is offered only when the listed rows came
    // from the pending table.
    if (selectedRow() < 0)
        return;
    m_deleteAction->setEnabled(m_model->query().table == LedgerTable::PendingLines);
    m_rowMenu->popup(m_view->viewport()->mapToGlobal(position));
}

void SalesTableWindow::deleteSelected()
{
    // The rows' own table decides, whatever the mode buttons show since they were read.
    if (m_model->query().table == LedgerTable::ApprovedLines) {
        note(u"警告;已审批过订单无法删除记录"_s);
        return;
    }
    const int row = selectedRow();
    if (row < 0) {
        note(u"该表未选择!请选择有内容的删除项!！"_s);
        return;
    }
    const QString goods = m_model->text(row, GoodsNameColumn);
    const QString id = m_model->text(row, IdColumn);
    // The question names the goods, the ID and the CD number, so the operator can check which line
    // will go.
    if (!m_prompter.question(this,
                             u"真的删除【"_s + goods + u"】记录吗？\r\nCD编号："_s + id +
                                 u"\r\nCD单号："_s + m_model->text(row, DeliveryNumberColumn),
                             u"提示信息"_s)) {
        return;
    }
    QString error;
    // The line is removed by the ID held in the model. Gone means no line was removed and is
    // reported without detail; Failed also shows the store's error.
    switch (removePendingLine(m_data.shared, m_model->idAt(row), goods, &error)) {
    case RemovalOutcome::Removed:
        break;
    case RemovalOutcome::Gone:
        note(u"删除失败!"_s);
        return;
    case RemovalOutcome::Failed:
        note(u"删除失败!"_s + error);
        return;
    }
    m_sound.play(SoundCue::Deletion);
    // Rerunning the same kind of query takes the removed row off the list and updates the total.
    rerunLastQuery();
}

void SalesTableWindow::correctSelected()
{
    const int row = selectedRow();
    if (row < 0 || !m_hooks.openCorrection)
        return;
    // The site, the ID and the table the rows came from make up the LineLocation that the
    // correction window loads; with no hook set, nothing happens.
    m_hooks.openCorrection({m_model->lineAt(row).site, m_model->idAt(row), m_model->query().table});
}

void SalesTableWindow::copyDeliveryNumber()
{
    const int row = selectedRow();
    if (row >= 0)
        QApplication::clipboard()->setText(m_model->text(row, DeliveryNumberColumn));
}

void SalesTableWindow::copyDeliveryNumberToFilter()
{
    const int row = selectedRow();
    if (row >= 0)
        m_deliveryNumber->setText(m_model->text(row, DeliveryNumberColumn));
}

void SalesTableWindow::printList()
{
    DeliveryHeader &header = m_session.printTexts.deliveryHeader;
    // The header is looked up into the session's print texts, so later prints start from it; a
    // failed lookup is reported, but printing goes on with the header as it stands.
    if (!lookUpDeliveryHeader(m_data.shared, m_session.printTexts.statementHeader, &header))
        showReadFailure(m_prompter, this, m_data.shared.lastError());
    // Prints the model's columns 0 and 3 to 8: the row number, then the goods name through the
    // purchase amount.
    printReport(*m_model,
                deliveryNoteRequest(header, printDateText(QDate::currentDate()),
                                    header.deliveringUnit, {0, 3, 4, 5, 6, 7, 8}, 8),
                m_prompter, this);
}

void SalesTableWindow::exportList()
{
    // Qualified, so that it calls the free export function and not this member.
    cxycg::exportList(*m_model, m_project->currentText(), m_session.runDirectory, m_prompter, this);
}

void SalesTableWindow::startEntry()
{
    // The current site text is passed even when it is empty; the hook decides what to do with it.
    if (m_hooks.openEntry)
        m_hooks.openEntry(m_project->currentText());
}

} // namespace cxycg
