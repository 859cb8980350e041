#pragma once

#include <QString>

namespace cxycg {

class SettingsFile;

// One entry of the settings file and the value it reads as when it is missing.
struct SettingKey {
    QString section;
    QString key;
    QString defaultValue;
};

// Every section, key and default of the settings file, so that no window spells one itself.
// The names are those existing installations' files use; the colons in them are full-width.
namespace settings {

// The main window's geometry, per operator account.
SettingKey windowHeight(const QString &account);
SettingKey windowWidth(const QString &account);
SettingKey windowLeft(const QString &account);
SettingKey windowTop(const QString &account);

// A counter raised by each stored stock-in line, and the value the cash-flow window last saw;
// empty reads as 0.
SettingKey changeCounter();
SettingKey changeCounterSeen();

// The number of the wallpaper last shown.
SettingKey wallpaper();

// The names of the print headers chosen for invoices and for statements.
SettingKey invoiceHeader();
SettingKey statementHeader();

// The debt keywords 1 to 3.
SettingKey debtKeyword(int number);

// The tax rate (such as 0.03), the factor before it (such as 1.03) and the rate as printed.
SettingKey taxRate();
SettingKey taxFactor();
SettingKey taxRateText();

// "真" when the main window shows its calendar.
SettingKey calendarShown();

// The login choices of one workstation, under its machine key (which may be empty).
SettingKey autoLogin(const QString &machineKey);         // "自动" or "手动"
SettingKey rememberLogin(const QString &machineKey);     // "自动" or "关闭"
SettingKey rememberedAccount(const QString &machineKey); // the account name
// Where older versions kept the remembered password, percent-encoded; it is moved to the
// workstation's credential store and removed from the file.
SettingKey legacyRememberedPassword(const QString &machineKey);

// The store: "SQLite" (the run directory's database file) or "PostgreSQL" with the host, port,
// database name and user below; the password lives in the credential store.
SettingKey databaseBackend();
SettingKey databaseHost();
SettingKey databasePort();
SettingKey databaseName();
SettingKey databaseUser();

// The stored (hashed) form of a new installation's administrator password, never the password.
SettingKey initialAdminPassword();

// The web address of the tax authority's online service.
SettingKey taxAuthorityAddress();

// The software supplier's telephone number, shown in the status bar.
SettingKey supplierTelephone();

// The help window's video tutorial (a web address; empty: none) and the supplier's contact line
// shown beneath it (by default the login window's line).
SettingKey tutorialAddress();
SettingKey supplierContact();

// The folder today's purchase preview saves the picture of its list in; by default the desktop
// folder of the user running the program.
SettingKey picturesFolder();

// The online speech service: scheme ("https" or "http"), host and port of its token endpoint and
// of its text-to-audio endpoint, and the speaker code of the voice. Its API key and secret key
// live in the user's credential store, never here.
SettingKey speechTokenScheme();
SettingKey speechTokenHost();
SettingKey speechTokenPort();
SettingKey speechAudioScheme();
SettingKey speechAudioHost();
SettingKey speechAudioPort();
SettingKey speechSpeaker();

QString read(const SettingsFile &file, const SettingKey &setting);
bool write(SettingsFile &file, const SettingKey &setting, const QString &value);

} // namespace settings

} // namespace cxycg
