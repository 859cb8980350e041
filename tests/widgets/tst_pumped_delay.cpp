/*
 * Checks two helpers: delayMilliseconds, which turns an amount and a unit number into
 * milliseconds, and pumpedDelay, which must keep handling queued calls and timers while it waits.
 * Each test slot reads its cases from the matching _data slot through QFETCH.
 */
#include "widgets/pumped_delay.h"

#include <QTest>
#include <QTimer>

using namespace cxycg;

class TestPumpedDelay : public QObject {
    Q_OBJECT

private slots:
    void unitsGiveMilliseconds_data();
    void unitsGiveMilliseconds();
    void eventsRunWhileWaiting_data();
    void eventsRunWhileWaiting();
};

void TestPumpedDelay::unitsGiveMilliseconds_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("milliseconds");

    // Rows pair unit 0 with plain milliseconds, 1 with ×1000, 2 with ×60000 and 3 with ×3600000,
    // so 3 h gives 10800000.
    QTest::newRow("500 ms") << 500 << 0 << qint64(500);
    QTest::newRow("1 s") << 1 << 1 << qint64(1000);
    QTest::newRow("2 min") << 2 << 2 << qint64(120000);
    QTest::newRow("3 h") << 3 << 3 << qint64(10800000);
    // 1000 × 3600000 = 3600000000 is past the largest 32-bit int, 2147483647, so the result has to
    // be a qint64.
    QTest::newRow("beyond what an int holds") << 1000 << 3 << qint64(3600000000);
    QTest::newRow("nothing") << 0 << 1 << qint64(0);
    // Zero and negative amounts both give 0, never a negative wait.
    QTest::newRow("negative is no wait") << -5 << 1 << qint64(0);
}

void TestPumpedDelay::unitsGiveMilliseconds()
{
    QFETCH(int, amount);
    QFETCH(int, unit);
    QFETCH(qint64, milliseconds);

    QCOMPARE(delayMilliseconds(amount, DelayUnit(unit)), milliseconds);
}

void TestPumpedDelay::eventsRunWhileWaiting_data()
{
    QTest::addColumn<int>("amount");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("timerAfter");

    // A timer due well inside the wait can only fire if the wait lasts at least that long.
    QTest::newRow("milliseconds") << 200 << 0 << 20;
    // A 1 s wait with a 300 ms timer fails if the seconds unit is not scaled up.
    QTest::newRow("seconds") << 1 << 1 << 300;
}

void TestPumpedDelay::eventsRunWhileWaiting()
{
    QFETCH(int, amount);
    QFETCH(int, unit);
    QFETCH(int, timerAfter);

    bool queuedCallRan = false;
    bool timerFired = false;
    QObject receiver;
    // Posted to the event queue, so the flag only turns true if pumpedDelay processes events
    // instead of simply sleeping.
    QMetaObject::invokeMethod(
        &receiver, [&] { queuedCallRan = true; }, Qt::QueuedConnection);
    QTimer::singleShot(timerAfter, &receiver, [&] { timerFired = true; });

    pumpedDelay(amount, DelayUnit(unit));
    QVERIFY(queuedCallRan);
    QVERIFY(timerFired);
}

QTEST_MAIN(TestPumpedDelay)
#include "tst_pumped_delay.moc"
