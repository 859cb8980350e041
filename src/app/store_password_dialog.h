#pragma once

#include "app/store_login.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace cxycg {

// Asks for the password of the shared store's login: the server, database and user it is for,
// why it is asked (the server's refusal), a password field and "记住密码".
class StorePasswordDialog : public QDialog {
    Q_OBJECT

public:
    StorePasswordDialog(const DatabaseConfig &config, const QString &refusal,
                        QWidget *parent = nullptr);

    // What the user entered; meaningful once the dialog is accepted.
    StorePasswordAnswer answer() const;

private:
    QLineEdit *m_password = nullptr;
    QCheckBox *m_remember = nullptr;
};

// The program's asker: the dialog, modal over the window.
class DialogStorePasswordAsker : public StorePasswordAsker {
public:
    explicit DialogStorePasswordAsker(QWidget *parent) : m_parent(parent) {}

    std::optional<StorePasswordAnswer> ask(const DatabaseConfig &config,
                                           const QString &refusal) override;

private:
    QWidget *m_parent;
};

} // namespace cxycg
