/*
 * Asks for the administrator's first password twice. OK runs confirm, which checks that the entry
 * is not empty and that both entries match, then stores the password through
 * setFirstAdminPassword. The dialog is accepted only on success; after a failure it shows the
 * store's words and stays open.
 */
#include "app/first_start_dialog.h"

#include "app/account_rules.h"
#include "app/dialog_buttons.h"
#include "widgets/prompter.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

FirstStartDialog::FirstStartDialog(DataComponents &data, SettingsFile &settings, Prompter &prompter,
                                   QWidget *parent)
    : QDialog(parent), m_data(data), m_settings(settings), m_prompter(prompter)
{
    setObjectName(u"设置管理员密码"_s);
    setWindowTitle(u"设置管理员密码"_s);
    setModal(true);

    auto *explanation = new QLabel(u"这是新建的数据库，系统管理员 admin 还没有密码。\n"
                                   u"请为 admin 设置登录密码，并妥善保管。"_s,
                                   this);

    m_password = new QLineEdit(this);
    m_password->setObjectName(u"编辑框_新密码"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_repeated = new QLineEdit(this);
    m_repeated->setObjectName(u"编辑框_确认密码"_s);
    m_repeated->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(u"新密码："_s, m_password);
    form->addRow(u"确认密码："_s, m_repeated);

    QDialogButtonBox *buttons = okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FirstStartDialog::confirm);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(14);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Sized now, so the window is made at its final size.
    layout->activate();
    // The width is at least 380 pixels, and the height comes from the activated layout.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
    m_password->setFocus();
}

void FirstStartDialog::confirm()
{
    // The empty case is caught here, with a balloon pointing at the field, before the rules are
    // called.
    if (m_password->text().isEmpty()) {
        m_prompter.balloon(this, u"密码不能为空"_s, m_password);
        m_password->setFocus();
        return;
    }
    if (m_repeated->text() != m_password->text()) {
        m_prompter.balloon(this, u"两次输入的密码不一致"_s, m_repeated);
        // Only the repeated entry is cleared; the first one is kept for the next try.
        m_repeated->clear();
        m_repeated->setFocus();
        return;
    }
    QString error;
    if (!setFirstAdminPassword(m_data, m_settings, m_password->text(), &error)) {
        m_prompter.message(this, u"写入数据失败，原因为："_s + error, u"错误"_s,
                           PromptIcon::Warning);
        // The dialog stays open, so the administrator can retry or cancel.
        return;
    }
    accept();
}

} // namespace cxycg
