#include "data/credential_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace cxycg {
namespace {

// One "name<TAB>secret" line per entry; both parts percent-encoded so that neither a tab nor a
// line break inside them can change the file's structure.
QByteArray encodePart(const QString &part)
{
    return part.toUtf8().toPercentEncoding();
}

QString decodePart(const QByteArray &part)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

QList<QPair<QString, QString>> readEntries(const QString &path)
{
    QList<QPair<QString, QString>> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            entries.append({decodePart(line.left(tab)), decodePart(line.mid(tab + 1))});
    }
    return entries;
}

} // namespace

CredentialFile::CredentialFile(const QString &path) : m_path(path) {}

QString CredentialFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/cxycg/credentials");
}

QString CredentialFile::read(const QString &name) const
{
    for (const auto &entry : readEntries(m_path)) {
        if (entry.first == name)
            return entry.second;
    }
    return {};
}

bool CredentialFile::write(const QString &name, const QString &secret)
{
    auto entries = readEntries(m_path);
    entries.removeIf([&](const auto &entry) { return entry.first == name; });
    if (!secret.isEmpty())
        entries.append({name, secret});

    const QString directory = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(directory)) {
        m_lastError = QStringLiteral("无法创建目录 %1").arg(directory);
        return false;
    }
    // The directory is the owner's alone, so the file is never readable by others, not even
    // while it is being replaced.
    QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_lastError = file.errorString();
        return false;
    }
    for (const auto &entry : entries)
        file.write(encodePart(entry.first) + '\t' + encodePart(entry.second) + '\n');
    if (!file.commit() || !QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner)) {
        m_lastError = file.errorString();
        return false;
    }
    return true;
}

QString databasePasswordName(const QString &user, const QString &host, int port,
                             const QString &databaseName)
{
    return QStringLiteral("postgresql:%1@%2:%3/%4").arg(user, host).arg(port).arg(databaseName);
}

} // namespace cxycg
