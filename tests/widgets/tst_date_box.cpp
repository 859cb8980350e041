/*
 * Checks that DateBox shows a set date as year, month and day in Chinese without zero padding,
 * drops the time so value() is that day's midnight, and emits valueChanged once with that
 * midnight.
 */
#include "widgets/date_box.h"

#include <QSignalSpy>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

class TestDateBox : public QObject {
    Q_OBJECT

private slots:
    void showsChineseDateAndKeepsMidnight_data();
    void showsChineseDateAndKeepsMidnight();
};

void TestDateBox::showsChineseDateAndKeepsMidnight_data()
{
    QTest::addColumn<QDateTime>("set");
    QTest::addColumn<QString>("shown");

    QTest::newRow("one-digit month and day")
        << QDateTime(QDate(2024, 5, 6), QTime(14, 3, 9)) << u"2024年5月6日"_s;
    QTest::newRow("two-digit month and day")
        << QDateTime(QDate(2023, 12, 25), QTime(0, 0)) << u"2023年12月25日"_s;
    QTest::newRow("leap day a second before midnight")
        << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)) << u"2024年2月29日"_s;
}

void TestDateBox::showsChineseDateAndKeepsMidnight()
{
    QFETCH(QDateTime, set);
    QFETCH(QString, shown);

    DateBox box;
    // Set before the spy so the later setValue is a real change and its single signal is counted.
    box.setValue(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    QSignalSpy changed(&box, &DateBox::valueChanged);
    box.setValue(set);

    // Every row expects midnight, even the 23:59:59 one, whose day must not roll over.
    const QDateTime midnight(set.date(), QTime(0, 0));
    QCOMPARE(box.text(), shown);
    QCOMPARE(box.value(), midnight);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toDateTime(), midnight);
}

QTEST_MAIN(TestDateBox)
#include "tst_date_box.moc"
