#include "exchange/read_ahead.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace cxycg {

namespace {

// Rows go over in batches, so that the two threads meet once every few hundred rows rather
// than at every row; a few batches may wait, so that neither thread waits on the other's
// unevenness.
constexpr std::size_t rowsPerBatch = 256;
constexpr std::size_t batchesWaiting = 4;

using RowBatch = std::vector<SheetRow>;

// Where the reading thread leaves batches of rows and the caller's thread takes them.
class RowHandover {
public:
    // Reader: a full batch, waiting while enough are waiting already. False once the caller
    // stopped taking rows.
    bool send(RowBatch &&batch, const QString &sheetName)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_stopped || m_batches.size() < batchesWaiting; });
        if (m_stopped)
            return false;
        m_sheetName = sheetName;
        m_batches.push_back(std::move(batch));
        m_arrived.notify_one();
        // The rows the caller is done with go here, on the thread that made their texts.
        std::vector<RowBatch> spent;
        spent.swap(m_spent);
        lock.unlock();
        return true;
    }

    // Caller: a batch whose rows the sink is done with, for the reader to free. Memory goes
    // back faster to the thread that took it: freed on the caller's thread, every text of every
    // row would be handed back through the reader's allocator, the two threads taking turns.
    void giveBack(RowBatch &&batch)
    {
        const std::lock_guard lock(m_mutex);
        m_spent.push_back(std::move(batch));
    }

    // Reader: the rows of the last, partly filled batch and how the reading ended.
    void finish(RowBatch &&batch, const QString &sheetName, const WorkbookReadResult &result)
    {
        const std::lock_guard lock(m_mutex);
        m_sheetName = sheetName;
        if (!batch.empty())
            m_batches.push_back(std::move(batch));
        m_result = result;
        m_finished = true;
        m_arrived.notify_one();
    }

    // Caller: the next batch, with the sheet's name as far as the reader knows it; false once
    // the reading has finished and every batch has been taken.
    bool receive(RowBatch *batch, QString *sheetName)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, [this] { return m_finished || !m_batches.empty(); });
        *sheetName = m_sheetName;
        if (m_batches.empty())
            return false;
        *batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_room.notify_one();
        return true;
    }

    // Caller: no more rows are wanted; the reader stops at its next batch.
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_batches.clear();
        m_room.notify_one();
    }

    // How the reading ended, once the reading thread has ended.
    WorkbookReadResult result() const
    {
        const std::lock_guard lock(m_mutex);
        return m_result;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::condition_variable m_room;
    std::deque<RowBatch> m_batches;
    std::vector<RowBatch> m_spent;
    QString m_sheetName;
    WorkbookReadResult m_result;
    bool m_finished = false;
    bool m_stopped = false;
};

} // namespace

WorkbookReadResult readFirstSheetRowsAhead(const QString &fileName, QString *sheetName,
                                           const SheetRowSink &sink, const ReadLimits &limits)
{
    RowHandover handover;
    std::thread reader([&handover, fileName, limits] {
        QString name;
        RowBatch batch;
        batch.reserve(rowsPerBatch);
        const auto handOn = [&](SheetRow &&row) {
            batch.push_back(std::move(row));
            if (batch.size() < rowsPerBatch)
                return true;
            const bool wanted = handover.send(std::move(batch), name);
            batch = RowBatch();
            batch.reserve(rowsPerBatch);
            return wanted;
        };
        const WorkbookReadResult result = readFirstSheetRows(fileName, &name, handOn, {}, limits);
        handover.finish(std::move(batch), name, result);
    });
    bool stopped = false;
    RowBatch batch;
    while (!stopped && handover.receive(&batch, sheetName)) {
        for (SheetRow &row : batch) {
            if (!sink(std::move(row))) {
                stopped = true;
                break;
            }
        }
        handover.giveBack(std::move(batch));
    }
    handover.stop();
    reader.join();
    // Stopped by the sink is how it ended, whatever the reader met after the rows it handed.
    if (stopped)
        return {WorkbookFailure::Stopped, QString()};
    return handover.result();
}

} // namespace cxycg
