#include "data/conflict_retry.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QThread>

namespace cxycg {
namespace {

// Counts the conflicts this thread's statements met; a watch compares before and after.
thread_local quint64 conflictsMet = 0;

} // namespace

bool isTransientConflict(const QSqlError &error)
{
    // SQLSTATE 40P01 deadlock_detected, 40001 serialization_failure; SQLite's write lock taken
    // at BEGIN IMMEDIATE leaves no such conflict to break.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("40P01") || code == QLatin1String("40001");
}

void noteStoreFailure(const QSqlError &error)
{
    if (isTransientConflict(error))
        ++conflictsMet;
}

ConflictWatch::ConflictWatch() : m_conflictsBefore(conflictsMet) {}

bool ConflictWatch::seen() const
{
    return conflictsMet != m_conflictsBefore;
}

void pauseBeforeRetry(int attempt)
{
    const int milliseconds = 10 * attempt + QRandomGenerator::global()->bounded(20);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace cxycg
