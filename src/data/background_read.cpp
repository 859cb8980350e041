#include "data/background_read.h"

#include "data/database.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace cxycg {

// What a BackgroundRead and the reads it started share. The generation changes with every read
// started or cancelled, so the worker passes over reads nobody waits for any more; `owner` is
// only touched on the window's thread, where the outcome is handed over.
struct ReadTicket {
    std::atomic<quint64> generation{0};
    BackgroundRead *owner = nullptr;
};

// The worker's side: its own connection, opened and used on its own thread only, and which read
// it is running, for an interruption from the window's thread to reach that read and no other.
class ReadWorker : public QObject {
public:
    Database database;

    // Which read runs now, on which connection. A null ticket: none.
    void setRunning(const ReadTicket *ticket, quint64 generation, const QSqlDatabase &connection)
    {
        sqlite3 *sqlite = sqliteHandle(connection);
        std::shared_ptr<PGcancel> serverCancel = ticket ? postgresCancel(connection) : nullptr;
        {
            const QMutexLocker locker(&m_runningLock);
            m_runningTicket = ticket;
            m_runningGeneration = generation;
            m_runningSqlite = ticket ? sqlite : nullptr;
            m_runningServerCancel = std::move(serverCancel);
            m_dropped = ticket && ticket->generation.load() != generation;
        }
        // sqlite3_interrupt stops only the statements running when it comes: one the read
        // begins after it, between two of its statements, would run to its end. SQLite asks
        // this every thousand steps of any statement whether to go on.
        if (sqlite)
            sqlite3_progress_handler(sqlite, ticket ? 1000 : 0, ticket ? stopIfDropped : nullptr,
                                     this);
    }

    // Stops the read under way when it is that one (any, for a null ticket). On SQLite the
    // statement running stops with an error at its next step, and so do those the read runs
    // after it until its last one ends; a server is asked to cancel the statement it runs. The
    // read's outcome is dropped.
    void interruptIfRunning(const ReadTicket *ticket, quint64 generation)
    {
        const QMutexLocker locker(&m_runningLock);
        if (!m_runningTicket)
            return;
        if (ticket && (m_runningTicket != ticket || m_runningGeneration != generation))
            return;
        m_dropped = true;
        if (m_runningSqlite)
            sqlite3_interrupt(m_runningSqlite);
        if (m_runningServerCancel) {
            // Asking the server to cancel opens a connection of its own to it, which may take
            // a while: it is done on a thread of the pool, never on the window's.
            QThreadPool::globalInstance()->start([cancel = m_runningServerCancel] {
                char error[256];
                PQcancel(cancel.get(), error, sizeof error);
            });
        }
    }

private:
    // SQLite's progress handler: non-zero stops the statement with SQLITE_INTERRUPT.
    static int stopIfDropped(void *worker)
    {
        return static_cast<ReadWorker *>(worker)->m_dropped.load() ? 1 : 0;
    }

    // What cancels the statement a PostgreSQL connection runs; null for other stores. Made
    // before the read, for it may be used from the window's thread while the read runs.
    static std::shared_ptr<PGcancel> postgresCancel(const QSqlDatabase &connection)
    {
        if (!connection.driver() || connection.driverName() != QLatin1String("QPSQL"))
            return nullptr;
        const QVariant handle = connection.driver()->handle();
        // The driver names the type by libpq's struct, which PGconn stands for.
        if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
                                  qstrcmp(handle.typeName(), "PGconn*") != 0)) {
            return nullptr;
        }
        PGcancel *cancel = PQgetCancel(*static_cast<PGconn *const *>(handle.constData()));
        if (!cancel)
            return nullptr;
        return {cancel, PQfreeCancel};
    }

    QMutex m_runningLock;
    // Whether the read under way is no longer wanted; read by SQLite's progress handler.
    std::atomic<bool> m_dropped{false};
    const ReadTicket *m_runningTicket = nullptr;
    quint64 m_runningGeneration = 0;
    sqlite3 *m_runningSqlite = nullptr;
    // Shared with a cancellation under way, which may outlast the read.
    std::shared_ptr<PGcancel> m_runningServerCancel;
};

BackgroundReads::BackgroundReads(Database &beside)
    : m_beside(beside), m_thread(std::make_unique<QThread>()), m_worker(new ReadWorker)
{
    m_worker->moveToThread(m_thread.get());
    m_thread->setObjectName(QStringLiteral("background reads"));
    m_thread->start();
}

BackgroundReads::~BackgroundReads()
{
    close();
    // The worker is deleted on its own thread, where its connection lives.
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->quit();
    m_thread->wait();
}

void BackgroundReads::close()
{
    m_worker->interruptIfRunning(nullptr, 0);
    ReadWorker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->database.close(); }, Qt::BlockingQueuedConnection);
}

void BackgroundReads::run(const std::shared_ptr<ReadTicket> &ticket, quint64 generation, Job job)
{
    ReadWorker *worker = m_worker;
    const DatabaseConfig config = m_beside.config();
    QMetaObject::invokeMethod(
        worker,
        [worker, ticket, generation, config, job = std::move(job)] {
            // A read started anew or cancelled before its turn came is not run at all.
            if (ticket->generation.load() != generation)
                return;
            Database &database = worker->database;
            if (!database.isOpen() && !database.open(config)) {
                job(database, false);
                return;
            }
            worker->setRunning(ticket.get(), generation, database.connection());
            job(database, true);
            worker->setRunning(nullptr, 0, {});
        },
        Qt::QueuedConnection);
}

void BackgroundReads::interrupt(const std::shared_ptr<ReadTicket> &ticket, quint64 generation)
{
    m_worker->interruptIfRunning(ticket.get(), generation);
}

BackgroundRead::BackgroundRead(BackgroundReads &reads, QObject *parent)
    : QObject(parent), m_reads(reads), m_ticket(std::make_shared<ReadTicket>())
{
    m_ticket->owner = this;
}

BackgroundRead::~BackgroundRead()
{
    cancel();
    m_ticket->owner = nullptr;
}

void BackgroundRead::cancel()
{
    const quint64 dropped = m_ticket->generation.fetch_add(1);
    if (m_running)
        m_reads.interrupt(m_ticket, dropped);
    m_running = false;
}

void BackgroundRead::startJob(Work work, std::function<void()> done,
                              std::function<void(const QString &)> failed)
{
    cancel();
    const quint64 generation = m_ticket->generation.load();
    m_running = true;
    std::shared_ptr<ReadTicket> ticket = m_ticket;
    m_reads.run(ticket, generation,
                [ticket, generation, work, done, failed](Database &database, bool opened) {
                    QString error;
                    bool answered = false;
                    if (opened)
                        answered = work(database, &error);
                    else
                        error = database.lastError();
                    // Handed over on the thread of the application's event loop; the ticket tells
                    // there whether anybody still waits for this read.
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [ticket, generation, answered, error, done, failed] {
                            BackgroundRead *owner = ticket->owner;
                            if (!owner || ticket->generation.load() != generation)
                                return;
                            owner->m_running = false;
                            if (answered)
                                done();
                            else
                                failed(error);
                            // The callback may have started another read, which ends later, or
                            // closed the window: `owner` is only used while the ticket still names
                            // it.
                            if (ticket->owner == owner && ticket->generation.load() == generation)
                                emit owner->finished();
                        },
                        Qt::QueuedConnection);
                });
}

} // namespace cxycg
