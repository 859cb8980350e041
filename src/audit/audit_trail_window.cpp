/*
 * Builds the audit trail window: filter controls across the top, a table view over
 * AuditTrailModel, and a status line below. runQuery turns the controls into an AuditFilter
 * through filter(), hands it to the model and moves the focus to the list. The model's counted
 * signal replaces the status text with the row count, and readFailed clears it and shows a failure
 * prompt. The window filters key presses on every filter box so that Return or Enter runs the
 * query. The constructor runs one query itself, so the list opens already filled.
 */
#include "audit/audit_trail_window.h"

#include "audit/audit_trail_model.h"
#include "data/data_components.h"
#include "widgets/date_box.h"
#include "widgets/named_controls.h"
#include "widgets/store_messages.h"
#include "widgets/table_look.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// This is the action box's first entry, added ahead of the listed actions. filter() passes
// whatever text is chosen to auditActionFromText, this entry included.
const QString allActions = u"全部"_s;

// Each column wide enough for what it usually holds; the changes take the rest.
int columnWidth(const QTableView &view, AuditShownColumn column)
{
    // Each sample text is the widest value its column usually holds, and the number beside it is
    // passed on to widthForText. Columns without a case fall through to 90.
    switch (column) {
    case AuditShownColumn::Time:
        return widthForText(view, u"2026-12-31 23:59:59"_s, 130);
    case AuditShownColumn::Operator:
    case AuditShownColumn::Action:
        return widthForText(view, u"汇款人更改"_s, 60);
    case AuditShownColumn::Count:
        return widthForText(view, u"1000000"_s, 50);
    case AuditShownColumn::RecordIds:
        return widthForText(view, u"1000000-1001000"_s, 110);
    case AuditShownColumn::IssueNumber:
        return widthForText(view, u"CD2026120001"_s, 90);
    case AuditShownColumn::Workstation:
    case AuditShownColumn::Table:
    case AuditShownColumn::Site:
    case AuditShownColumn::Changes:
        break;
    }
    // Workstation, Table and Site get this fixed width. The constructor's loop stops before
    // Changes, so Changes is never set here and is left to the stretching last section.
    return 90;
}

} // namespace

AuditTrailWindow::AuditTrailWindow(DataComponents &data, Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window), m_prompter(prompter),
      m_model(new AuditTrailModel(data.background, this))
{
    setWindowTitle(u"审计记录"_s);
    setObjectName(u"审计记录"_s);
    resize(1200, 700);

    // The day range counts only when its box is ticked: most look-ups are not by day.
    m_days = named(new QGroupBox(u"日期"_s, this), u"分组框_日期"_s);
    // Checkable and unchecked at start, so the first query has no day range.
    m_days->setCheckable(true);
    m_days->setChecked(false);
    // Both dates start at today's midnight, so ticking the box alone narrows the list to today.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    m_from = named(new DateBox(m_days), u"日期框_开始"_s);
    m_to = named(new DateBox(m_days), u"日期框_结束"_s);
    m_from->setValue(today);
    m_to->setValue(today);
    auto *days = new QHBoxLayout(m_days);
    days->setContentsMargins(6, 2, 6, 4);
    days->addWidget(m_from);
    days->addWidget(new QLabel(u"至"_s, m_days));
    days->addWidget(m_to);

    m_operator = named(new QLineEdit(this), u"编辑框_操作员"_s);
    m_site = named(new QLineEdit(this), u"编辑框_仓库名称"_s);
    m_issueNumber = named(new QLineEdit(this), u"编辑框_出库单号"_s);
    m_action = named(new QComboBox(this), u"组合框_操作"_s);
    m_action->addItem(allActions);
    for (AuditAction action : auditActions())
        m_action->addItem(auditActionText(action));
    QPushButton *search = namedButton(u"按钮_查询"_s, u"查询"_s, this);
    // Narrowed with the window, each box still shows a whole name or number.
    const int boxWidth = fontMetrics().horizontalAdvance(u"CD2026120001"_s) + 16;
    for (QLineEdit *box : {m_operator, m_site, m_issueNumber})
        box->setMinimumWidth(boxWidth);

    auto *fields = new QHBoxLayout;
    // Each field gets its caption label and a stretch. The site box has stretch 2, so it takes
    // twice the spare width of the other fields.
    const auto addField = [&](const QString &caption, QWidget *field, int stretch) {
        fields->addWidget(new QLabel(caption, this));
        fields->addWidget(field, stretch);
    };
    addField(u"操作员"_s, m_operator, 1);
    addField(u"仓库名称"_s, m_site, 2);
    addField(u"操作"_s, m_action, 1);
    addField(u"出库单号"_s, m_issueNumber, 1);
    fields->addWidget(search);
    auto *filters = new QHBoxLayout;
    filters->addWidget(m_days);
    filters->addLayout(fields, 1);

    m_list = named(new QTableView(this), u"列表_审计记录"_s);
    m_list->setModel(m_model);
    setUpTableLook(*m_list);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sets the width of every column before Changes, from the table's own font.
    for (int column = 0; column < int(AuditShownColumn::Changes); ++column)
        m_list->setColumnWidth(column, columnWidth(*m_list, AuditShownColumn(column)));
    m_list->horizontalHeader()->setStretchLastSection(true);

    m_status = named(new QLabel(this), u"标签_行数"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_status);

    connect(search, &QPushButton::clicked, this, &AuditTrailWindow::runQuery);
    connect(m_model, &AuditTrailModel::counted, this, &AuditTrailWindow::showCount);
    connect(m_model, &AuditTrailModel::readFailed, this, &AuditTrailWindow::showFailure);
    // Enter in any filter box runs the query.
    for (QWidget *box : std::initializer_list<QWidget *>{m_from, m_to, m_operator, m_site,
                                                         m_issueNumber, m_action})
        box->installEventFilter(this);

    // The window's first query, run before it is shown.
    runQuery();
}

AuditFilter AuditTrailWindow::filter() const
{
    AuditFilter filter;
    // The dates are set only while the group box is ticked. Otherwise from and to keep their
    // default values.
    if (m_days->isChecked()) {
        filter.from = m_from->value().date();
        filter.to = m_to->value().date();
    }
    // Text is trimmed, so a box holding only spaces counts the same as an empty box.
    filter.operatorAccount = m_operator->text().trimmed();
    filter.site = m_site->text().trimmed();
    filter.issueNumber = m_issueNumber->text().trimmed();
    filter.action = auditActionFromText(m_action->currentText());
    return filter;
}

void AuditTrailWindow::runQuery()
{
    // This text stays until counted or readFailed replaces it.
    m_status->setText(u"正在统计行数……"_s);
    m_model->query(filter());
    m_list->setFocus();
}

bool AuditTrailWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runQuery();
            // The key press is consumed, so the box itself never handles Return or Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AuditTrailWindow::showCount(qint64 count)
{
    m_status->setText(u"共 %1 条记录"_s.arg(count));
}

void AuditTrailWindow::showFailure(const QString &error)
{
    // Cleared so the "counting" text does not stay beside the failure prompt.
    m_status->setText(QString());
    showReadFailure(m_prompter, this, error);
}

} // namespace cxycg
