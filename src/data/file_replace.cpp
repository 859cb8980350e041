/*
 * Serialises changes to one file among processes and swaps in its new content in a single step.
 * FileChangeLock takes an exclusive flock on the file itself and reads its current content once
 * locked. replaceContent then hands new content to replaceFileContent, which writes a hidden
 * temporary beside the target, syncs it and renames it over the name. That rename puts a new inode
 * under the name, so a waiter that locked the old inode finds it stale and retries. Call acquire
 * before replaceContent; the lock lasts until release or destruction.
 */
#include "data/file_replace.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cxycg {
namespace {

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString failure(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2：%3").arg(what, path, systemReason());
}

// Writes the whole buffer, going on after a short write; false with errno set when the system
// refuses (a full disk says so here or at the flush).
bool writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written,
                                     static_cast<size_t>(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        // A write that returns zero makes no progress and would loop forever, so it ends the loop
        // as a refusal.
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

// Reads from the descriptor's current offset to end of file; acquire calls it on a freshly opened
// descriptor, so that is the whole file.
bool readAll(int descriptor, QByteArray *bytes)
{
    bytes->clear();
    char buffer[16384];
    for (;;) {
        const ssize_t step = ::read(descriptor, buffer, sizeof buffer);
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return false;
        if (step == 0)
            return true;
        bytes->append(buffer, step);
    }
}

bool isSameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FileChangeLock::~FileChangeLock()
{
    release();
}

void FileChangeLock::release()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor); // closing gives the lock up
    m_descriptor = -1;
}

bool FileChangeLock::acquire(const QString &path, mode_t newFileMode, int timeoutMs)
{
    release();
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // O_CREAT lets a missing file be locked too: it is created with newFileMode and read back
        // as empty content.
        m_descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, newFileMode);
        if (m_descriptor < 0) {
            m_error = failure(QStringLiteral("无法打开"), path);
            return false;
        }
        // The non-blocking attempt is retried every 5 ms until the deadline, so a timeoutMs of
        // 1000 gives roughly 200 attempts before giving up.
        if (::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
            release();
            if (deadline.hasExpired()) {
                m_error = QStringLiteral("文件 %1 正被其他程序修改，请稍后再试").arg(path);
                return false;
            }
            QThread::msleep(5);
            continue;
        }
        // The holder before us may have put a new file under the name; its lock is on the old
        // one, which nobody reads any more.
        struct stat locked {};
        struct stat named {};
        if (::fstat(m_descriptor, &locked) == 0 && ::stat(name.constData(), &named) == 0 &&
            isSameFile(locked, named)) {
            // The permission bits are kept so the replacement gets the same mode, for example
            // 0640.
            m_mode = locked.st_mode & 07777;
            break;
        }
        release();
    }
    if (!readAll(m_descriptor, &m_content)) {
        m_error = failure(QStringLiteral("无法读取"), path);
        release();
        return false;
    }
    return true;
}

bool FileChangeLock::replaceContent(const QByteArray &content)
{
    // Only a holder of the lock may replace the content.
    if (m_descriptor < 0) {
        m_error = QStringLiteral("文件 %1 未加锁").arg(m_path);
        return false;
    }
    return replaceFileContent(m_path, content, m_mode, &m_error);
}

QString temporaryNameTemplate(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() +
           QStringLiteral(".XXXXXX");
}

int removeStaleTemporaries(const QString &targetPath, qint64 minimumAgeSeconds)
{
    const QFileInfo target(targetPath);
    const QString prefix = u'.' + target.fileName() + u'.';
    const qsizetype suffixLength = 6; // the XXXXXX of the template
    const auto isTemporaryName = [&](const QString &name) {
        // The name must be the prefix plus exactly six ASCII letters or digits: for a target
        // "a.txt", ".a.txt.Q7x2Lm" matches, but ".a.txt.lock" does not.
        if (name.size() != prefix.size() + suffixLength || !name.startsWith(prefix))
            return false;
        for (qsizetype i = prefix.size(); i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
                return false;
        }
        return true;
    };
    const QDateTime writtenBefore = QDateTime::currentDateTime().addSecs(-minimumAgeSeconds);
    int removed = 0;
    QDirIterator entries(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (!isTemporaryName(entry.fileName()))
            continue;
        // The last write, not the creation: a writer busy with its file keeps it fresh.
        const QDateTime written = entry.lastModified();
        // Entries with no valid modification time are kept.
        if (written.isValid() && written < writtenBefore && QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

bool replaceFileContent(const QString &path, const QByteArray &content, mode_t mode, QString *error)
{
    removeStaleTemporaries(path);
    QByteArray temporary = QFile::encodeName(temporaryNameTemplate(path));
    // mkostemp writes the generated name over the XXXXXX in this buffer, so the later rename and
    // unlink use the real temporary name.
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        *error = failure(QStringLiteral("无法在其目录中写入"), path);
        return false;
    }
    // The mode is set before any byte is written, and the data is synced before the rename makes
    // it visible under the name.
    const bool written = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, content) &&
                         ::fdatasync(descriptor) == 0;
    // The reason is taken before close, which could overwrite errno.
    const QString reason = written ? QString() : systemReason();
    const bool closed = ::close(descriptor) == 0;
    // A failed close also counts as failure, since it can report a write error that surfaced late.
    if (written && closed && ::rename(temporary.constData(), QFile::encodeName(path)) == 0)
        return true;
    *error = QStringLiteral("无法写入 %1：%2").arg(path, written ? systemReason() : reason);
    ::unlink(temporary.constData());
    // The temporary has been unlinked, so no partial file stays under a name
    // removeStaleTemporaries would have to collect.
    return false;
}

} // namespace cxycg
