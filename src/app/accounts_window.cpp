/*
 * Shows the administrator's accounts dialog. It opens in Gate mode at the reduced height, with the
 * list and delete button hidden. The mode button and Return in the password field both reach
 * actOnMode, which picks passGate, add or change by m_mode. Passing the gate fills the list, shows
 * it with the delete button, switches to Add and grows the window. A double click on a row opens
 * that account in Change mode; one on empty list space goes back to Add. Each action calls the
 * account_rules functions, balloons their note and refills the list only when the outcome is Done;
 * m_selectedId links the list to change and delete.
 */
#include "app/accounts_window.h"

#include "app/account_rules.h"
#include "app/login_throttle.h"
#include "data/data_components.h"
#include "widgets/prompter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// The window shows only its upper part until the administrator has passed the gate.
constexpr int gateHeight = 223;
// Tall enough to show the list under the form.
constexpr int fullHeight = 452;
constexpr int windowWidth = 380;

// The caption of the single action button for each mode.
QString captionOf(AccountsWindow::Mode mode)
{
    switch (mode) {
    case AccountsWindow::Mode::Gate:
        return u"登录"_s;
    case AccountsWindow::Mode::Add:
        return u"添加"_s;
    case AccountsWindow::Mode::Change:
        return u"修改"_s;
    }
    // Reached only by a value outside the three modes.
    return {};
}

} // namespace

AccountsWindow::AccountsWindow(DataComponents &data, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter)
{
    setObjectName(u"用户添加管理"_s);
    setWindowTitle(u"用户添加管理"_s);
    setModal(true);
    // The controls must exist before setMode sets the button's text.
    buildControls();
    setMode(Mode::Gate);
    m_delete->hide();
    m_list->hide();
    setFixedSize(windowWidth, gateHeight);
    m_password->setFocus();
}

void AccountsWindow::buildControls()
{
    auto *group = new QGroupBox(u"管理员设置"_s, this);
    // Only the typed password reaches passAdministratorGate, which always checks the administrator
    // account, so the account text does not matter at the gate.
    m_account = new QLineEdit(u"admin"_s, group);
    m_account->setObjectName(u"编辑框1"_s);
    m_password = new QLineEdit(group);
    m_password->setObjectName(u"编辑框2"_s);
    m_password->setEchoMode(QLineEdit::Password);
    // Return in the password edit performs the same action as the mode button: passing the gate,
    // adding or changing.
    connect(m_password, &QLineEdit::returnPressed, this, &AccountsWindow::actOnMode);

    auto *accountLabel = new QLabel(u"用户名："_s, group);
    accountLabel->setBuddy(m_account);
    auto *passwordLabel = new QLabel(u"密码  ："_s, group);
    passwordLabel->setBuddy(m_password);
    auto *hint = new QLabel(u"登录前请输入管理员密码"_s, group);
    hint->setStyleSheet(u"color: #6b7d90;"_s);

    auto *form = new QGridLayout(group);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);
    form->addWidget(accountLabel, 0, 0);
    form->addWidget(m_account, 0, 1);
    form->addWidget(passwordLabel, 1, 0);
    form->addWidget(m_password, 1, 1);
    form->addWidget(hint, 2, 1);

    m_delete = new QPushButton(u"删除"_s, this);
    m_delete->setObjectName(u"按钮_删除"_s);
    // With auto-default off, Return in an edit does not also press this button through the dialog,
    // which would act a second time.
    m_delete->setAutoDefault(false);
    connect(m_delete, &QPushButton::clicked, this, &AccountsWindow::deleteSelected);

    m_modeButton = new QPushButton(this);
    m_modeButton->setObjectName(u"按钮_变量添加"_s);
    m_modeButton->setAutoDefault(false);
    connect(m_modeButton, &QPushButton::clicked, this, &AccountsWindow::actOnMode);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_delete);
    buttons->addWidget(m_modeButton);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(u"超级列表框1"_s);
    m_list->setHeaderLabels({u"ID"_s, u"登录账号"_s});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 70);
    // Double clicks on empty space reach only the viewport, never itemDoubleClicked, so the
    // viewport is filtered.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // A null current item, as when the list is cleared, keeps the previous ID.
        if (current)
            m_selectedId = current->data(0, Qt::UserRole).toLongLong();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // The row's ID is taken from the user data set in refillList, and its name from the second
        // column.
        openForChange(item->data(0, Qt::UserRole).toLongLong(), item->text(1));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->addWidget(m_list, 1);
    // Takes the spare height while the list is hidden, so the group keeps its own.
    layout->addStretch(0);
}

// A double click on the list where there is no row goes back to adding.
bool AccountsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *click = static_cast<QMouseEvent *>(event);
        // itemAt gives null where no row is under the click.
        if (!m_list->itemAt(click->position().toPoint()))
            setMode(Mode::Add);
    }
    // The event always continues, so the list still handles its own double clicks.
    return QDialog::eventFilter(watched, event);
}

void AccountsWindow::setMode(Mode mode)
{
    m_mode = mode;
    m_modeButton->setText(captionOf(mode));
}

void AccountsWindow::refillList()
{
    // The list is rebuilt from the store after each successful change, so it never shows stale
    // rows.
    m_list->clear();
    for (const OperatorAccount &row : listAccounts(m_data)) {
        auto *item = new QTreeWidgetItem(m_list, {QString::number(row.id), row.account});
        item->setData(0, Qt::UserRole, row.id);
    }
}

void AccountsWindow::clearEdits()
{
    m_account->clear();
    m_password->clear();
}

void AccountsWindow::actOnMode()
{
    switch (m_mode) {
    case Mode::Gate:
        passGate();
        break;
    case Mode::Add:
        add();
        break;
    case Mode::Change:
        change();
        break;
    }
}

void AccountsWindow::passGate()
{
    const GateResult gate = passAdministratorGate(m_data, m_password->text());
    // A positive wait means the password was not even checked.
    if (gate.waitSeconds > 0) {
        m_prompter.balloon(this, mustWaitMessage(gate.waitSeconds));
        return;
    }
    if (!gate.passed) {
        m_prompter.balloon(this, u"密码与账号错误！！"_s);
        return;
    }
    // Clears the prefilled name and the gate password, so the add form starts empty.
    clearEdits();
    // Past the gate the administrator types new passwords in the open, to see them as typed.
    m_password->setEchoMode(QLineEdit::Normal);
    refillList();
    m_list->show();
    m_delete->show();
    setMode(Mode::Add);
    // The list, now shown, takes the extra height.
    setFixedSize(windowWidth, fullHeight);
    m_account->setFocus();
}

void AccountsWindow::add()
{
    const AccountChange result = addAccount(m_data, m_account->text(), m_password->text());
    showNote(result);
    if (result.outcome == AccountChange::Outcome::Done)
        refillList();
}

void AccountsWindow::change()
{
    const AccountChange result =
        changeAccount(m_data, m_selectedId, m_account->text(), m_password->text());
    // Done and Refused leave Change mode with emptied fields. Failed and Ignored keep the edits
    // and the mode, so the user can try again.
    if (result.outcome == AccountChange::Outcome::Done ||
        result.outcome == AccountChange::Outcome::Refused) {
        clearEdits();
        setMode(Mode::Add);
    }
    showNote(result);
    if (result.outcome == AccountChange::Outcome::Done)
        refillList();
}

void AccountsWindow::deleteSelected()
{
    // deleteAccount asks this question only after its administrator check, and only a yes
    // proceeds.
    const AccountChange result = deleteAccount(m_data, m_selectedId, [this] {
        return m_prompter.question(this, u"是否删除"_s, u"信息"_s);
    });
    showNote(result);
    if (result.outcome == AccountChange::Outcome::Done)
        refillList();
}

void AccountsWindow::openForChange(qint64 id, const QString &account)
{
    m_selectedId = id;
    m_account->setText(account);
    // An empty password field means changeAccount keeps the stored password.
    m_password->clear();
    setMode(Mode::Change);
}

void AccountsWindow::showNote(const AccountChange &change)
{
    // Ignored outcomes carry no note, so nothing is shown for them.
    if (!change.note.isEmpty())
        m_prompter.balloon(this, change.note);
}

} // namespace cxycg
