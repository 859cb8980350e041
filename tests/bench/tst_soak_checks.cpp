/*
 * Checks the soak bench's pure checks on hand-made data: nearest-rank percentiles, lines reported
 * against lines found in the store, gaps and doubles in running numbers, and how long each store
 * waits for a notice. Each check is a free function from the bench's header. It takes plain lists
 * or counts and returns a result whose fields the tests compare one by one, so no database or
 * event loop is involved.
 */
#include "soak_checks.h"

#include <QTest>

using namespace cxycg::bench;
using namespace Qt::StringLiterals;

using Announcements = QList<QPair<qint64, qint64>>;
using Notices = QList<qint64>;

class TestSoakChecks : public QObject {
    Q_OBJECT

private slots:
    void percentileTakesTheNearestRank_data();
    void percentileTakesTheNearestRank();
    void reportedLinesAreFoundOnceEach_data();
    void reportedLinesAreFoundOnceEach();
    void runningNumbersAreNeitherDoubledNorSkipped_data();
    void runningNumbersAreNeitherDoubledNorSkipped();
    void aStoreWaitsForTheFirstNoticeAfterIt_data();
    void aStoreWaitsForTheFirstNoticeAfterIt();
};

void TestSoakChecks::percentileTakesTheNearestRank_data()
{
    QTest::addColumn<QList<double>>("sorted");
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("expected");

    // Ten values 1 to 10 and a hundred values 0.5 to 50.0, so that the rank can be read straight
    // off the value.
    const QList<double> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QList<double> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred << i * 0.5;
    // An empty list gives 0 rather than failing.
    QTest::newRow("none") << QList<double>() << 50.0 << 0.0;
    QTest::newRow("one value is every percentile") << QList<double>{7.5} << 99.0 << 7.5;
    // Nearest rank is ceil(p/100 × n): 50% of 10 is rank 5, and 99% of 10 is 9.9, rounded up to
    // rank 10.
    QTest::newRow("median of ten is the fifth") << ten << 50.0 << 5.0;
    QTest::newRow("p99 of ten is the largest") << ten << 99.0 << 10.0;
    // 99% of 100 is rank 99, and the 99th value is 99 × 0.5 = 49.5.
    QTest::newRow("p99 of a hundred is the 99th") << hundred << 99.0 << 49.5;
    QTest::newRow("p50 of a hundred is the 50th") << hundred << 50.0 << 25.0;
}

void TestSoakChecks::percentileTakesTheNearestRank()
{
    QFETCH(QList<double>, sorted);
    QFETCH(double, percent);
    QFETCH(double, expected);

    QCOMPARE(percentile(sorted, percent), expected);
}

void TestSoakChecks::reportedLinesAreFoundOnceEach_data()
{
    QTest::addColumn<QStringList>("inStore");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("doubled");
    QTest::addColumn<int>("unreported");

    const QStringList three = {u"W1 #1"_s, u"W1 #2"_s, u"W2 #1"_s};
    QTest::newRow("each once") << three << three << 0 << 0 << 0;
    QTest::newRow("in another order")
        << QStringList{u"W2 #1"_s, u"W1 #1"_s, u"W1 #2"_s} << three << 0 << 0 << 0;
    QTest::newRow("one missing") << QStringList{u"W1 #1"_s, u"W2 #1"_s} << three << 1 << 0 << 0;
    // A mark found twice counts one double; found three times, it counts two, one for each extra
    // copy.
    QTest::newRow("one twice") << three + QStringList{u"W1 #2"_s} << three << 0 << 1 << 0;
    QTest::newRow("one three times")
        << three + QStringList{u"W2 #1"_s, u"W2 #1"_s} << three << 0 << 2 << 0;
    // A mark in the store that no one reported is counted apart from lost and doubled lines.
    QTest::newRow("one nobody reported") << three + QStringList{u"W3 #9"_s} << three << 0 << 0 << 1;
    // W1 #1 found twice and W1 #2 not at all give one double and one loss together.
    QTest::newRow("one missing, another twice")
        << QStringList{u"W1 #1"_s, u"W1 #1"_s, u"W2 #1"_s} << three << 1 << 1 << 0;
    // An empty store loses every reported line.
    QTest::newRow("an empty store") << QStringList() << three << 3 << 0 << 0;
}

void TestSoakChecks::reportedLinesAreFoundOnceEach()
{
    QFETCH(QStringList, inStore);
    QFETCH(QStringList, reported);
    QFETCH(int, lost);
    QFETCH(int, doubled);
    QFETCH(int, unreported);

    QHash<QString, int> counts;
    // The check takes how often each mark was found, not the raw list.
    for (const QString &mark : inStore)
        ++counts[mark];
    const LineCheck check = checkLines(counts, reported);
    QCOMPARE(check.lost, qsizetype(lost));
    QCOMPARE(check.doubled, qsizetype(doubled));
    QCOMPARE(check.unreported, qsizetype(unreported));
}

void TestSoakChecks::runningNumbersAreNeitherDoubledNorSkipped_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("digits");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<int>("missing");

    QTest::newRow("none") << QStringList() << 6 << 0 << 0;
    QTest::newRow("in a row") << QStringList{u"CD000041"_s, u"CD000042"_s, u"CD000043"_s} << 6 << 0
                              << 0;
    QTest::newRow("in a row, stored out of order")
        << QStringList{u"CD000043"_s, u"CD000041"_s, u"CD000042"_s} << 6 << 0 << 0;
    QTest::newRow("one taken twice")
        << QStringList{u"CD000041"_s, u"CD000042"_s, u"CD000042"_s} << 6 << 1 << 0;
    // Between 41 and 44, the numbers 42 and 43 are skipped, which makes two missing.
    QTest::newRow("two skipped") << QStringList{u"CD000041"_s, u"CD000044"_s} << 6 << 0 << 2;
    QTest::newRow("taken twice and skipped")
        << QStringList{u"CD000001"_s, u"CD000001"_s, u"CD000003"_s} << 6 << 1 << 1;
    // Only the last `digits` characters are the counter: 00009 and 00010 follow on, whatever comes
    // before them.
    QTest::newRow("the counter is the last digits")
        << QStringList{u"RMB00009"_s, u"RMB00010"_s} << 5 << 0 << 0;
    // With three digits, 001, 002 and 004 leave 003 missing.
    QTest::newRow("short counters") << QStringList{u"D001"_s, u"D002"_s, u"D004"_s} << 3 << 0 << 1;
}

void TestSoakChecks::runningNumbersAreNeitherDoubledNorSkipped()
{
    QFETCH(QStringList, numbers);
    QFETCH(int, digits);
    QFETCH(int, duplicates);
    QFETCH(int, missing);

    const NumberCheck check = checkRunningNumbers(numbers, digits);
    QCOMPARE(check.duplicates, qsizetype(duplicates));
    QCOMPARE(check.missing, qsizetype(missing));
}

void TestSoakChecks::aStoreWaitsForTheFirstNoticeAfterIt_data()
{
    QTest::addColumn<Announcements>("announced");
    QTest::addColumn<Notices>("notices");
    QTest::addColumn<QList<double>>("delays");
    QTest::addColumn<int>("unnoticed");

    // Times in µs; delays in ms, from the beginning of the announcement.
    QTest::newRow("noticed after it")
        << Announcements{{1000, 3000}} << Notices{2000, 51000} << QList<double>{50.0} << 0;
    QTest::newRow("a notice at its very end counts")
        << Announcements{{1000, 3000}} << Notices{3000} << QList<double>{2.0} << 0;
    // One notice at 11000 µs serves both stores: 10 ms after the first began and 6 ms after the
    // second.
    QTest::newRow("two stores, one notice") << Announcements{{1000, 2000}, {5000, 6000}}
                                            << Notices{11000} << QList<double>{10.0, 6.0} << 0;
    // The notice at 21000 µs serves only the first store, 20 ms after its start; the store ending
    // at 91000 µs has none after it and is counted unnoticed.
    QTest::newRow("no notice after the last store") << Announcements{{1000, 2000}, {90000, 91000}}
                                                    << Notices{21000} << QList<double>{20.0} << 1;
    QTest::newRow("no notices") << Announcements{{1000, 2000}} << Notices() << QList<double>() << 1;
}

void TestSoakChecks::aStoreWaitsForTheFirstNoticeAfterIt()
{
    QFETCH(Announcements, announced);
    QFETCH(Notices, notices);
    QFETCH(QList<double>, delays);
    QFETCH(int, unnoticed);

    // Starts at −1 so that a count the call never writes cannot pass as a match.
    qsizetype counted = -1;
    QCOMPARE(noticeDelays(announced, notices, &counted), delays);
    QCOMPARE(counted, qsizetype(unnoticed));
}

QTEST_GUILESS_MAIN(TestSoakChecks)
#include "tst_soak_checks.moc"
