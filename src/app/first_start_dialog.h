#pragma once

#include <QDialog>

class QLineEdit;

namespace cxycg {

struct DataComponents;
class Prompter;
class SettingsFile;

// Asks the administrator to choose the password of "admin" before the first login on a new data
// directory whose administrator has none (adminPasswordIsUnset()). Accepted once the password is
// stored; rejected when the administrator cancels, and then nobody can log in.
class FirstStartDialog : public QDialog {
    Q_OBJECT

public:
    FirstStartDialog(DataComponents &data, SettingsFile &settings, Prompter &prompter,
                     QWidget *parent = nullptr);

private:
    void confirm();

    DataComponents &m_data;
    SettingsFile &m_settings;
    Prompter &m_prompter;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_repeated = nullptr;
};

} // namespace cxycg
