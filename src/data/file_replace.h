#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace cxycg {

// The right to change a small file that other processes, also on other workstations sharing the
// directory, read and change too: an exclusive lock on the file itself, held from reading it to
// putting its new content in place, so two writers never build on the same old content and lose
// each other's change. Readers take no lock: the content is replaced by a rename, so a reader
// sees the old file or the new one, never half of one.
class FileChangeLock {
public:
    FileChangeLock() = default;
    ~FileChangeLock();
    FileChangeLock(const FileChangeLock &) = delete;
    FileChangeLock &operator=(const FileChangeLock &) = delete;

    // Opens the file (creating it empty with newFileMode when there is none), waits up to
    // timeoutMs for the lock and reads the content under it. A writer that got the lock first
    // may have replaced the file meanwhile; then the lock is taken again on the file now under
    // the name. False with the reason when the file cannot be opened or read, or the lock not
    // had in time.
    bool acquire(const QString &path, mode_t newFileMode, int timeoutMs = 10000);

    const QByteArray &content() const { return m_content; }
    // The permissions of the locked file, which its replacement keeps.
    mode_t mode() const { return m_mode; }
    const QString &error() const { return m_error; }

    // Replaces the locked file's content (see replaceFileContent); the lock is held until this
    // object goes.
    bool replaceContent(const QByteArray &content);

private:
    void release();

    QString m_path;
    int m_descriptor = -1;
    mode_t m_mode = 0;
    QByteArray m_content;
    QString m_error;
};

// The name a writer gives the temporary file it fills before renaming it over the target:
// hidden beside the target, "DIR/.NAME.XXXXXX", the Xs to be replaced by six letters or digits
// (mkstemp, QTemporaryFile).
QString temporaryNameTemplate(const QString &targetPath);

// A writer killed before its rename leaves its temporary file behind, and nothing else would ever
// remove it.
constexpr qint64 staleTemporaryAgeSeconds = 3600;

// Removes the temporary files of temporaryNameTemplate(targetPath) that nobody has written to for
// minimumAgeSeconds: files of that target's name alone, never another file of the directory. On a
// shared directory another workstation may be writing one of them right now, so only the age
// tells a leftover; a writer busy with a file that long is told by its rename failing, never left
// with half a file. Answers how many were removed; one that cannot be removed is left as it is,
// for it harms nothing and the next write tries again.
int removeStaleTemporaries(const QString &targetPath,
                           qint64 minimumAgeSeconds = staleTemporaryAgeSeconds);

// Replaces the file's content in one step: writes a temporary file beside it, checks that every
// byte was written and flushed to the disk, and renames it over the file. On any failure (a full
// disk, a lost share) false with the reason; the old file is then as it was and no temporary file
// is left. Temporaries that killed writers left beside the file are removed first.
bool replaceFileContent(const QString &path, const QByteArray &content, mode_t mode,
                        QString *error);

} // namespace cxycg
