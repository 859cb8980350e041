#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace cxycg {

class Database;
class ReadWorker;
struct ReadTicket;

// Reads that can take longer than a frame (a grouping over a million lines, a site's lists) run
// here, on a thread of their own over a connection of their own to the same store, so the window
// that asked stays usable while the store works. One worker serves every window: reads run one
// after the other, in the order they were asked for. The worker's connection is opened at the
// first read, from the configuration of the connection it stands beside.
class BackgroundReads {
public:
    explicit BackgroundReads(Database &beside);
    ~BackgroundReads();
    BackgroundReads(const BackgroundReads &) = delete;
    BackgroundReads &operator=(const BackgroundReads &) = delete;

    // Ends the read under way and closes the worker's connection, as before the store is
    // replaced; the next read opens it again.
    void close();

private:
    friend class BackgroundRead;
    // Runs on the worker with its connection, and whether that connection could be opened.
    using Job = std::function<void(Database &, bool opened)>;
    void run(const std::shared_ptr<ReadTicket> &ticket, quint64 generation, Job job);
    void interrupt(const std::shared_ptr<ReadTicket> &ticket, quint64 generation);

    Database &m_beside;
    std::unique_ptr<QThread> m_thread;
    ReadWorker *m_worker = nullptr; // lives on m_thread
};

// One window's read of one kind. Starting it again cancels the read it started before: that
// read is interrupted where the store allows it (SQLite), and nothing of it reaches the window
// in any case. The window hears of the outcome on its own thread, from the event loop, and never
// after this object is gone.
class BackgroundRead : public QObject {
    Q_OBJECT

public:
    explicit BackgroundRead(BackgroundReads &reads, QObject *parent = nullptr);
    ~BackgroundRead() override;

    // Runs `read` on the worker: it fills a Result from the store and answers whether it could,
    // with the store's words in the error when not. `done` then takes the result, or `failed`
    // the error, on this object's thread.
    template <class Result>
    void start(std::function<bool(Database &, Result *, QString *)> read,
               std::function<void(const Result &)> done,
               std::function<void(const QString &)> failed)
    {
        auto result = std::make_shared<Result>();
        startJob([read, result](Database &database,
                                QString *error) { return read(database, result.get(), error); },
                 [done, result] { done(*result); }, failed);
    }

    // Drops the read under way: none of it reaches the window.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // A read started here came to its end, answered or failed, after its callback ran.
    void finished();

private:
    using Work = std::function<bool(Database &, QString *)>;
    void startJob(Work work, std::function<void()> done,
                  std::function<void(const QString &)> failed);

    BackgroundReads &m_reads;
    std::shared_ptr<ReadTicket> m_ticket;
    bool m_running = false;
};

} // namespace cxycg
