#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// A file system of a few kilobytes (tmpfs), to see what the program does when the disk is
// full. Mounting needs root; elsewhere isMounted() is false and the test skips.
namespace cxycg::testing {

class SmallFilesystem {
public:
    explicit SmallFilesystem(int kilobytes = 64)
    {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = m_directory.isValid() &&
                    ::mount("tmpfs", QFile::encodeName(m_directory.path()).constData(), "tmpfs", 0,
                            options.constData()) == 0;
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_directory.path()).constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString filePath(const QString &name) const { return m_directory.filePath(name); }

    // Takes every free block with a filler file; true once a write is refused for want of space.
    bool fill() const
    {
        const int descriptor = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return false;
        const QByteArray block(4096, 'f');
        while (::write(descriptor, block.constData(), block.size()) > 0) {
        }
        const bool full = errno == ENOSPC;
        ::close(descriptor);
        return full;
    }

private:
    QTemporaryDir m_directory;
    bool m_mounted = false;
};

} // namespace cxycg::testing

// Skips the test where no small file system can be mounted (not root).
#define CXYCG_REQUIRE_SMALL_FILESYSTEM(filesystem)                                                 \
    do {                                                                                           \
        if (!(filesystem).isMounted())                                                             \
            QSKIP("a full disk is tried on a small tmpfs, which only root can mount");             \
    } while (false)
