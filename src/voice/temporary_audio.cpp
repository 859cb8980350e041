/*
 * Writes audio bytes into a newly created file under a random name in the temporary directory,
 * trying up to eight names. O_EXCL makes open fail on an existing name instead of reusing it.
 * O_NOFOLLOW refuses a symbolic link there, and 0600 keeps the file to the user.
 */
#include "voice/temporary_audio.h"

#include "voice/speech_client.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace cxycg {

QString writeTemporaryAudio(const QByteArray &audio, const QString &prefix, const QString &suffix)
{
    const QString directory = QDir::tempPath();
    // A few attempts: a name already taken (by chance or by someone else) is skipped, never
    // reused.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString path = directory + QLatin1Char('/') + prefix + randomCharacters(8) + suffix;
        const QByteArray native = QFile::encodeName(path);
        const int fd =
            ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        qsizetype written = 0;
        // Loops because write may store fewer bytes than asked. A write cut short by a signal
        // (EINTR) is retried.
        while (written < audio.size()) {
            const ssize_t n =
                ::write(fd, audio.constData() + written, size_t(audio.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
        const bool closed = ::close(fd) == 0;
        if (written == audio.size() && closed)
            return path;
        // A short write or a failed close leaves an incomplete file, so it is removed before the
        // empty answer.
        QFile::remove(path);
        return {};
    }
    // Reached only when all eight names were already taken.
    return {};
}

} // namespace cxycg
