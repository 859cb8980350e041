#include "data/store_use_lock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cxycg {
namespace {

// A replacement takes a few seconds at most; a program starting meanwhile waits for it.
constexpr int sharedWaitMs = 10000;

} // namespace

QString storeUseLockFile(const QString &databaseFile)
{
    return databaseFile + QStringLiteral(".lock");
}

StoreUseLock::~StoreUseLock()
{
    release();
}

void StoreUseLock::release()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

bool StoreUseLock::take(const QString &databaseFile, Kind kind, QString *error)
{
    release();
    const QString lockFile = storeUseLockFile(databaseFile);
    // Opened for writing, so the lock also holds where the file system lends byte-range locks
    // for it (network file systems).
    const int descriptor =
        ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        *error = QStringLiteral("无法打开数据库的锁文件 %1：%2")
                     .arg(lockFile, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int operation = kind == Kind::Shared ? LOCK_SH : LOCK_EX;
    const QDeadlineTimer deadline(kind == Kind::Shared ? sharedWaitMs : 0);
    while (::flock(descriptor, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            *error = QStringLiteral("无法锁定数据库的锁文件 %1：%2")
                         .arg(lockFile, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(descriptor);
            return false;
        }
        if (deadline.hasExpired()) {
            *error = kind == Kind::Shared
                         ? QStringLiteral("数据库正在被恢复或初始化，请稍后再启动程序")
                         : QStringLiteral("数据库正被其他程序使用（本机或其他工作站上运行的"
                                          "程序），请先关闭它们再试");
            ::close(descriptor);
            return false;
        }
        QThread::msleep(20);
    }
    m_descriptor = descriptor;
    return true;
}

} // namespace cxycg
