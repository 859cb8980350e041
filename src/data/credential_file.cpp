#include "data/credential_file.h"

#include "data/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sys/stat.h>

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

QList<QPair<QString, QString>> entriesOf(const QByteArray &content)
{
    QList<QPair<QString, QString>> entries;
    for (const QByteArray &line : content.split('\n')) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            entries.append({decodePart(line.left(tab)), decodePart(line.mid(tab + 1))});
    }
    return entries;
}

QList<QPair<QString, QString>> readEntries(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? entriesOf(file.readAll())
                                          : QList<QPair<QString, QString>>();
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
    const QString directory = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(directory)) {
        m_lastError = QStringLiteral("无法创建目录 %1").arg(directory);
        return false;
    }
    // The directory is the owner's alone, so the file is never readable by others, not even
    // while it is being replaced.
    QFile::setPermissions(directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Two programs of the user may store a secret at once; each builds on the other's file.
    FileChangeLock lock;
    if (!lock.acquire(m_path, S_IRUSR | S_IWUSR)) {
        m_lastError = lock.error();
        return false;
    }
    auto entries = entriesOf(lock.content());
    entries.removeIf([&](const auto &entry) { return entry.first == name; });
    if (!secret.isEmpty())
        entries.append({name, secret});
    QByteArray content;
    for (const auto &entry : entries)
        content += encodePart(entry.first) + '\t' + encodePart(entry.second) + '\n';
    // The replacement is the owner's alone, also where an older version left the file wider open.
    return replaceFileContent(m_path, content, S_IRUSR | S_IWUSR, &m_lastError);
}

QString databasePasswordName(const QString &user, const QString &host, int port,
                             const QString &databaseName)
{
    return QStringLiteral("postgresql:%1@%2:%3/%4").arg(user, host).arg(port).arg(databaseName);
}

} // namespace cxycg
