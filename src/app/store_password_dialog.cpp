/*
 * Builds the modal password dialog and the asker that shows it. ask makes one dialog over the
 * stored parent for each question and runs it. It reads the password field and the remember box
 * only when the dialog was accepted, so any other ending gives no answer and logInToStore treats
 * it as a cancel.
 */
#include "app/store_password_dialog.h"

#include "app/dialog_buttons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace cxycg {

using namespace Qt::StringLiterals;

StorePasswordDialog::StorePasswordDialog(const DatabaseConfig &config, const QString &refusal,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"数据库密码"_s);
    setWindowTitle(u"数据库密码"_s);
    setModal(true);

    // Names the host, port, database and user from the configuration, so the user sees which login
    // the password is for.
    auto *login =
        new QLabel(u"服务器 %1:%2 上的数据库 %3\n用户 %4 的密码："_s.arg(
                       config.host, QString::number(config.port), config.databaseName, config.user),
                   this);
    login->setObjectName(u"标签_登录"_s);
    auto *why = new QLabel(refusal, this);
    why->setObjectName(u"标签_原因"_s);
    // The refusal carries the server's own words and may be long, so it wraps within the window's
    // width.
    why->setWordWrap(true);

    m_password = new QLineEdit(this);
    m_password->setObjectName(u"编辑框_数据库密码"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(u"记住密码"_s, this);
    m_remember->setObjectName(u"选择框_记住密码"_s);

    auto *form = new QFormLayout;
    form->addRow(u"密码："_s, m_password);
    form->addRow(QString(), m_remember);

    QDialogButtonBox *buttons = okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(12);
    layout->addWidget(login);
    layout->addWidget(why);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->activate();
    // Fixes the size to the laid-out hint, widened to at least 420 pixels; the refusal label wraps
    // within that width rather than widening the window.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    m_password->setFocus();
}

StorePasswordAnswer StorePasswordDialog::answer() const
{
    return {m_password->text(), m_remember->isChecked()};
}

std::optional<StorePasswordAnswer> DialogStorePasswordAsker::ask(const DatabaseConfig &config,
                                                                 const QString &refusal)
{
    // A fresh dialog for each question, so the field starts empty and the box unticked every time
    // the server refuses again.
    StorePasswordDialog dialog(config, refusal, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.answer();
}

} // namespace cxycg
