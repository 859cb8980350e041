#include "data/background_read.h"
#include "data/database.h"
#include "test_store.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

using namespace cxycg;

namespace {

// The one figure the statement reads, on the worker.
bool readCount(Database &database, const QString &sql, qint64 *count, QString *error)
{
    QSqlQuery query(database.connection());
    if (!query.exec(sql) || !query.next()) {
        *error = errorText(query.lastError());
        return false;
    }
    *count = query.value(0).toLongLong();
    return true;
}

// A count of the rows of the table `t`.
bool countRows(Database &database, qint64 *count, QString *error)
{
    return readCount(database, QStringLiteral("SELECT count(*) FROM t"), count, error);
}

struct FollowingCount {
    qint64 count = -1; // -1: none came
    qsizetype finishedSignals = 0;
};

// Starts a count of `t` on the read and waits up to 20 s for it: the worker runs one read at a
// time, so it comes only once the read before it has ended.
FollowingCount countAfter(BackgroundRead &read)
{
    FollowingCount following;
    read.start<qint64>(
        countRows, [&](const qint64 &count) { following.count = count; },
        [](const QString &error) { qWarning("%s", qPrintable(error)); });
    QSignalSpy finished(&read, &BackgroundRead::finished);
    finished.wait(20000);
    following.finishedSignals = finished.count();
    return following;
}

// A statement that runs until it is interrupted (or for minutes, on a store that cannot
// interrupt one): it counts a long recursive sequence.
const QString endlessCount = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) "
    "SELECT count(*) FROM c");

} // namespace

class BackgroundReadTest : public QObject {
    Q_OBJECT

private slots:
    void answersOnTheWindowThreadFromItsOwnConnection_data() { testing::addBackendRows(); }
    void answersOnTheWindowThreadFromItsOwnConnection();
    void failureGivesTheStoresWords_data() { testing::addBackendRows(); }
    void failureGivesTheStoresWords();
    void newerReadInterruptsAndDropsTheOlder_data() { testing::addBackendRows(); }
    void newerReadInterruptsAndDropsTheOlder();
    void droppedReadStopsAtItsNextStatement();
    void readOfAClosedWindowReachesNobody();
    void closeEndsTheConnectionAndTheNextReadOpensIt();

private:
    std::unique_ptr<testing::TestStore> storeWithRows(Backend backend, Database &database,
                                                      int rows);
};

std::unique_ptr<testing::TestStore> BackgroundReadTest::storeWithRows(Backend backend,
                                                                      Database &database, int rows)
{
    auto store = std::make_unique<testing::TestStore>(backend);
    if (!database.open(store->config(), true))
        qFatal("%s", qPrintable(database.lastError()));
    if (!database.execute(QStringLiteral("CREATE TABLE t (v INTEGER)")))
        qFatal("%s", qPrintable(database.lastError()));
    for (int row = 0; row < rows; ++row)
        database.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {row});
    return store;
}

void BackgroundReadTest::answersOnTheWindowThreadFromItsOwnConnection()
{
    QFETCH(Backend, backend);
    Database database;
    const auto store = storeWithRows(backend, database, 3);
    BackgroundReads reads(database);
    BackgroundRead read(reads);
    QThread *readThread = nullptr;
    QThread *answerThread = nullptr;
    qint64 answered = -1;
    read.start<qint64>(
        [&](Database &worker, qint64 *count, QString *error) {
            readThread = QThread::currentThread();
            // Not the window's connection: a transaction left open there does not hold it up.
            if (&worker == &database)
                return false;
            return countRows(worker, count, error);
        },
        [&](const qint64 &count) {
            answerThread = QThread::currentThread();
            answered = count;
        },
        [](const QString &error) { QFAIL(qPrintable(error)); });
    QVERIFY(read.isRunning());
    QSignalSpy finished(&read, &BackgroundRead::finished);
    QVERIFY(finished.wait(10000));
    QCOMPARE(answered, 3);
    QVERIFY(readThread != QThread::currentThread());
    QCOMPARE(answerThread, QThread::currentThread());
    QVERIFY(!read.isRunning());
}

void BackgroundReadTest::failureGivesTheStoresWords()
{
    QFETCH(Backend, backend);
    Database database;
    const auto store = storeWithRows(backend, database, 0);
    BackgroundReads reads(database);
    BackgroundRead read(reads);
    QString failure;
    bool answered = false;
    read.start<qint64>(
        [](Database &worker, qint64 *, QString *error) {
            QSqlQuery query(worker.connection());
            if (query.exec(QStringLiteral("SELECT count(*) FROM no_such_table")))
                return true;
            *error = errorText(query.lastError());
            return false;
        },
        [&](const qint64 &) { answered = true; }, [&](const QString &error) { failure = error; });
    QSignalSpy finished(&read, &BackgroundRead::finished);
    QVERIFY(finished.wait(10000));
    QVERIFY(!answered);
    QVERIFY2(failure.contains(QStringLiteral("no_such_table")), qPrintable(failure));
}

void BackgroundReadTest::newerReadInterruptsAndDropsTheOlder()
{
    QFETCH(Backend, backend);
    Database database;
    const auto store = storeWithRows(backend, database, 2);
    BackgroundReads reads(database);
    BackgroundRead read(reads);
    std::atomic<bool> endlessStarted{false};
    std::atomic<bool> endlessEnded{false};
    bool endlessAnswered = false;
    QString endlessFailure;
    read.start<qint64>(
        [&](Database &worker, qint64 *count, QString *error) {
            endlessStarted = true;
            const bool ran = readCount(worker, endlessCount, count, error);
            endlessEnded = true;
            return ran;
        },
        [&](const qint64 &) { endlessAnswered = true; },
        [&](const QString &error) { endlessFailure = error; });
    QTRY_VERIFY_WITH_TIMEOUT(endlessStarted, 10000);
    // An interruption reaches a statement under way, not one about to begin.
    QTest::qWait(200);

    // Left to run, the first statement would take minutes; interrupted, it ends at once and the
    // second read follows it on the worker.
    const FollowingCount following = countAfter(read);
    QVERIFY(endlessEnded);
    QCOMPARE(following.count, 2);
    QCOMPARE(following.finishedSignals, 1);
    QVERIFY(!endlessAnswered);
    QVERIFY(endlessFailure.isEmpty());
}

// Dropped between two of its statements, a read on SQLite runs none of the rest to its end.
// (A server is only asked to cancel the statement it runs at the time.)
void BackgroundReadTest::droppedReadStopsAtItsNextStatement()
{
    Database database;
    const auto store = storeWithRows(Backend::Sqlite, database, 2);
    BackgroundReads reads(database);
    BackgroundRead read(reads);
    QSemaphore dropped;
    std::atomic<bool> between{false};
    std::atomic<bool> endlessEnded{false};
    bool endlessAnswered = false;
    read.start<qint64>(
        [&](Database &worker, qint64 *count, QString *error) {
            between = true;
            dropped.acquire();
            const bool ran = readCount(worker, endlessCount, count, error);
            endlessEnded = true;
            return ran;
        },
        [&](const qint64 &) { endlessAnswered = true; }, [](const QString &) {});
    QTRY_VERIFY_WITH_TIMEOUT(between, 10000);
    read.cancel();
    dropped.release();

    const FollowingCount following = countAfter(read);
    QVERIFY(endlessEnded);
    QCOMPARE(following.count, 2);
    QVERIFY(!endlessAnswered);
}

void BackgroundReadTest::readOfAClosedWindowReachesNobody()
{
    Database database;
    const auto store = storeWithRows(Backend::Sqlite, database, 1);
    BackgroundReads reads(database);
    bool reached = false;
    {
        BackgroundRead closing(reads);
        closing.start<qint64>(
            [](Database &worker, qint64 *count, QString *error) {
                QThread::msleep(50); // the window closes while the store works
                return countRows(worker, count, error);
            },
            [&](const qint64 &) { reached = true; }, [&](const QString &) { reached = true; });
    }
    // Reads run in order: once a later one has answered, the earlier one's answer would have
    // been handed over before it.
    BackgroundRead later(reads);
    QSignalSpy finished(&later, &BackgroundRead::finished);
    later.start<qint64>(
        countRows, [](const qint64 &) {}, [](const QString &) {});
    QVERIFY(finished.wait(10000));
    QCoreApplication::processEvents();
    QVERIFY(!reached);
}

void BackgroundReadTest::closeEndsTheConnectionAndTheNextReadOpensIt()
{
    Database database;
    const auto store = storeWithRows(Backend::Sqlite, database, 4);
    BackgroundReads reads(database);
    BackgroundRead read(reads);
    QSignalSpy finished(&read, &BackgroundRead::finished);
    qint64 answered = -1;
    const auto answer = [&](const qint64 &count) {
        answered = count;
    };
    const auto fail = [](const QString &error) {
        QFAIL(qPrintable(error));
    };
    read.start<qint64>(countRows, answer, fail);
    QVERIFY(finished.wait(10000));

    reads.close();
    // With the worker's connection closed, the file is the window's alone: a replacement can
    // take it (the use lock is no longer shared by the worker).
    database.close();
    QString error;
    StoreUseLock replacing;
    QVERIFY2(replacing.take(store->config().sqliteFile, StoreUseLock::Kind::Exclusive, &error),
             qPrintable(error));
    replacing.release();

    QVERIFY(database.open(store->config()));
    database.execute(QStringLiteral("INSERT INTO t (v) VALUES (9)"));
    read.start<qint64>(countRows, answer, fail);
    QVERIFY(finished.wait(10000));
    QCOMPARE(answered, 5);
}

QTEST_GUILESS_MAIN(BackgroundReadTest)
#include "tst_background_read.moc"
