#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace cxycg {

struct AccountChange;
struct DataComponents;
class Prompter;

// The window "用户添加管理", where the administrator adds, renames and deletes operators and
// changes their passwords. It opens at a gate that asks for the administrator's password; past
// the gate its one button adds an account, or changes the one opened from the list.
class AccountsWindow : public QDialog {
    Q_OBJECT

public:
    enum class Mode { Gate, Add, Change };

    AccountsWindow(DataComponents &data, Prompter &prompter, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void setMode(Mode mode);
    void refillList();
    void clearEdits();
    void actOnMode();
    void passGate();
    void add();
    void change();
    void deleteSelected();
    void openForChange(qint64 id, const QString &account);
    void showNote(const AccountChange &change);

    DataComponents &m_data;
    Prompter &m_prompter;
    Mode m_mode = Mode::Gate;
    // The ID of the list row last selected or opened for change.
    qint64 m_selectedId = -1;

    QLineEdit *m_account = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_modeButton = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace cxycg
