#pragma once

#include <QString>

namespace cxycg {

// Secrets of this user on this workstation (the shared store's password), kept in a file under
// the user's own configuration directory that only the user may read (mode 0600) — never in the
// shared data directory and never in the settings file.
class CredentialFile {
public:
    explicit CredentialFile(const QString &path = defaultPath());

    static QString defaultPath();

    const QString &path() const { return m_path; }

    // The secret stored under the name, or an empty text.
    QString read(const QString &name) const;

    // Stores (or with an empty secret, removes) the secret; the file is replaced atomically and
    // created readable by its owner alone.
    bool write(const QString &name, const QString &secret);

    QString lastError() const { return m_lastError; }

private:
    QString m_path;
    QString m_lastError;
};

// The name under which the password of a PostgreSQL login is stored.
QString databasePasswordName(const QString &user, const QString &host, int port,
                             const QString &databaseName);

} // namespace cxycg
