#pragma once

#include "masterdata/print_header_store.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace cxycg {

struct DataComponents;
class Prompter;
class SettingsFile;
struct Session;
struct SettingKey;

// "系统默认设置": the print headers to use, the debt keyword, the tax rate and the calendar on the
// main window, each saved to the settings file as the user confirms it; and the online speech
// service's keys, saved to the user's credential store, never to the shared settings file.
class SystemDefaultsWindow : public QDialog {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void(bool)> showCalendar; // shows or hides the main window's calendar
        // Starts opening a web address in the browser; false when no opener could be started.
        // An opener that starts but finds no browser says so itself, later.
        std::function<bool(const QUrl &)> openAddress;
        // The user's credential store for the speech service's keys; empty: the default file.
        QString credentialFile;
    };

    SystemDefaultsWindow(Session &session, DataComponents &data, Prompter &prompter, Hooks hooks,
                         QWidget *parent = nullptr);

protected:
    void done(int result) override;

private:
    QWidget *buildHeadersPage();
    QWidget *buildTaxAndDebtPage();
    QWidget *buildSystemPage();
    void load();
    void fillHeaderList(QComboBox *list, HeaderKind kind, const QString &chosen);
    void saveHeaders();
    void saveDebtKeyword();
    void saveTaxRate();
    void saveCalendar(bool shown);
    void saveSpeechService();
    bool writeSetting(const SettingKey &key, const QString &value);
    void reportSaved(bool saved);

    Session &m_session;
    DataComponents &m_data;
    Prompter &m_prompter;
    Hooks m_hooks;
    QComboBox *m_invoiceHeaders = nullptr;
    QComboBox *m_statementHeaders = nullptr;
    QLineEdit *m_debtKeyword = nullptr;
    QLineEdit *m_taxText = nullptr;
    QLineEdit *m_taxFactor = nullptr;
    QLineEdit *m_taxRate = nullptr;
    QCheckBox *m_calendar = nullptr;
    QLineEdit *m_speechApiKey = nullptr;
    QLineEdit *m_speechSecretKey = nullptr;
    QLineEdit *m_speechSpeaker = nullptr;
};

} // namespace cxycg
