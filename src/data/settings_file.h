#pragma once

#include <QString>

namespace cxycg {

// The settings file `sjkrd/kz.ini`: a Windows INI file in GBK (or in UTF-8, when an editor saved
// it so), read and written one key at a time with the semantics of the Windows profile routines.
// Several workstations share the file, so nothing is cached: every read looks at the file as it
// is now, and every change is made under the file's lock on the content as it is then.
class SettingsFile {
public:
    explicit SettingsFile(const QString &path);

    // The settings file under a run directory.
    static SettingsFile inRunDirectory(const QString &runDirectory);

    const QString &path() const { return m_path; }

    // The value of the key, or defaultValue when the file, the section or the key is missing.
    // Names match without regard to the case of ASCII letters and to blanks around them.
    QString read(const QString &section, const QString &key,
                 const QString &defaultValue = QString()) const;

    // Creates the file, section or key as needed and keeps every other line as it was. The file
    // is replaced atomically. False, with the file as it was, when the entry would not read back
    // (an empty name, a line break, a character the file's encoding lacks, a key with "=") or
    // the file cannot be written (a full disk among the reasons); the directory must exist.
    bool write(const QString &section, const QString &key, const QString &value);

    // Takes the key's line out of the file, keeping every other line as it was; a section left
    // without keys stays. True when the key is not in the file afterwards (also when it never
    // was); false, with the file as it was, when the file cannot be read or written.
    bool remove(const QString &section, const QString &key);

    // Why the last write or remove failed, for the user: what was not saved and why.
    const QString &lastError() const { return m_lastError; }

    // Empty when the file can be read or is not there; otherwise why it cannot be read, which
    // matters where falling back to the defaults would choose another store.
    QString readProblem() const;

private:
    QString m_path;
    QString m_lastError;
};

} // namespace cxycg
