/*
 * Exercises the shell's pure rules without any window. It covers whether a saved geometry opens
 * maximised, how the wallpaper index steps through 18 pictures, and how close-time settings are
 * kept per operator. It also covers how print texts are read back, that a restart runs the program
 * path without a shell reading it, and the lunar calendar texts. Each data-driven slot has a
 * matching _data slot, and its columns are fetched by name. The settings tests make the "sjkrd"
 * folder inside a temporary run directory before they open the settings file there.
 */
#include "app/lunar_date.h"
#include "app/restart.h"
#include "app/shell_rules.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;

class ShellRulesTest : public QObject {
    Q_OBJECT

private slots:
    void opensMaximisedAtTheScreenSize_data();
    void opensMaximisedAtTheScreenSize();
    void wallpaperRotation_data();
    void wallpaperRotation();
    void closeSettingsKeepOperatorsApart();
    void printTextsAreTrimmedAndRead();
    void restartTakesThePathAsItIs();
    void lunarDates_data();
    void lunarDates();
};

// A saved window opens maximised once its height reaches the screen's 1080 or its width reaches
// 1920. The row with 1079.99999999 still counts as full height, so the comparison allows a small
// tolerance. A height of 1079 with a width of 1919 falls short on both sides. The default 678 by
// 1006 also stays normal.
void ShellRulesTest::opensMaximisedAtTheScreenSize_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("defaults") << 678.0 << 1006.0 << false;
    QTest::newRow("height of the screen") << 1080.0 << 1006.0 << true;
    QTest::newRow("one pixel less") << 1079.0 << 1919.0 << false;
    QTest::newRow("width of the screen") << 600.0 << 1920.0 << true;
    QTest::newRow("within the tolerance") << 1079.99999999 << 800.0 << true;
    QTest::newRow("beyond the screen") << 2000.0 << 3000.0 << true;
}

void ShellRulesTest::opensMaximisedAtTheScreenSize()
{
    QFETCH(double, height);
    QFETCH(double, width);
    QFETCH(bool, maximised);
    SavedGeometry saved;
    saved.height = height;
    saved.width = width;
    // The screen size is fixed here, so every row gives the same result on any test machine.
    QCOMPARE(opensMaximised(saved, QSize(1920, 1080)), maximised);
}

// The stored column is the index read from the settings. The shown column holds what successive
// advance() calls return, and onShow is what onShow() reports afterwards: the last index handed
// out.
void ShellRulesTest::wallpaperRotation_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<int>("onShow");
    QTest::newRow("first start") << 1 << QList<int>{1} << 1;
    QTest::newRow("goes on") << 5 << QList<int>{5, 6, 7} << 7;
    QTest::newRow("wraps after the last") << 17 << QList<int>{17, 18, 1} << 1;
    QTest::newRow("above the last starts over") << 40 << QList<int>{1, 2} << 2;
    // Anything above 18 starts over at 1, so 40 gives 1 and then 2. Anything below 1 gives 1.
    QTest::newRow("below one counts as one") << 0 << QList<int>{1} << 1;
}

void ShellRulesTest::wallpaperRotation()
{
    QFETCH(int, stored);
    QFETCH(QList<int>, shown);
    QFETCH(int, onShow);
    // 18 is the number of pictures. The stored index is where rotation begins, so the first
    // advance() returns the stored value itself (5 gives 5, 6, 7). After 18 it wraps to 1 (17
    // gives 17, 18, 1).
    WallpaperRotation rotation(18, stored);
    QList<int> actual;
    for (int i = 0; i < shown.size(); ++i)
        actual << rotation.advance();
    QCOMPARE(actual, shown);
    QCOMPARE(rotation.onShow(), onShow);
}

// Two operators' close settings must not overwrite each other. A file with nothing saved reads as
// the default geometry: 678 high, 1006 wide, at left 511 and top 194.
void ShellRulesTest::closeSettingsKeepOperatorsApart()
{
    QTemporaryDir run;
    QVERIFY(QDir().mkpath(run.filePath(QStringLiteral("sjkrd"))));
    SettingsFile settings = SettingsFile::inRunDirectory(run.path());
    // The change counter is set to 12 first, so the test can see writeCloseSettings reset it, and
    // the seen counter, to "0".
    QVERIFY(settings::write(settings, settings::changeCounter(), QStringLiteral("12")));

    // Nothing saved yet: the defaults.
    const SavedGeometry fresh = readSavedGeometry(settings, QStringLiteral("张三"));
    QCOMPARE(fresh.height, 678.0);
    QCOMPARE(fresh.width, 1006.0);
    QCOMPARE(fresh.left, 511.0);
    QCOMPARE(fresh.top, 194.0);

    // The QRect is left, top, width, height. The last argument is the wallpaper index, and that
    // setting is shared. After both writes it holds 3 from the second call, not 1.
    QVERIFY(writeCloseSettings(settings, QStringLiteral("张三"), QRect(10, 20, 800, 600), 1));
    QVERIFY(writeCloseSettings(settings, QStringLiteral("admin"), QRect(30, 40, 1024, 700), 3));
    const SavedGeometry zhang = readSavedGeometry(settings, QStringLiteral("张三"));
    QCOMPARE(zhang.left, 10.0);
    QCOMPARE(zhang.top, 20.0);
    QCOMPARE(zhang.width, 800.0);
    QCOMPARE(zhang.height, 600.0);
    // A width of 1024 for the second operator, next to 800 for the first, shows that each operator
    // has its own section.
    QCOMPARE(readSavedGeometry(settings, QStringLiteral("admin")).width, 1024.0);
    QCOMPARE(settings::read(settings, settings::changeCounter()), QStringLiteral("0"));
    QCOMPARE(settings::read(settings, settings::changeCounterSeen()), QStringLiteral("0"));
    QCOMPARE(settings::read(settings, settings::wallpaper()), QStringLiteral("3"));
    // The geometry lives under the operator's sections and the percent-encoded key.
    QCOMPARE(
        settings.read(QStringLiteral("张三：高度"), QStringLiteral("%C6%F4%B6%AF%CE%BB%D6%C3")),
        QStringLiteral("600"));
}

// Debt keyword setting 2 lands in debtKeywords[1], so the settings count from one and the array
// from zero. An unset keyword reads back as a null string. The tab and the trailing space are
// trimmed away.
void ShellRulesTest::printTextsAreTrimmedAndRead()
{
    QTemporaryDir run;
    QVERIFY(QDir().mkpath(run.filePath(QStringLiteral("sjkrd"))));
    SettingsFile settings = SettingsFile::inRunDirectory(run.path());
    QVERIFY(settings::write(settings, settings::debtKeyword(2), QStringLiteral("\t欠款 ")));
    QVERIFY(settings::write(settings, settings::taxRate(), QStringLiteral("abc")));
    QVERIFY(settings::write(settings, settings::taxFactor(), QStringLiteral("1.03")));
    QVERIFY(settings::write(settings, settings::taxRateText(), QStringLiteral("3%")));
    const PrintTexts texts = readPrintTexts(settings);
    QCOMPARE(texts.debtKeywords[1], QStringLiteral("欠款"));
    QCOMPARE(texts.debtKeywords[0], QString());
    // A tax rate that is not a number reads as 0.0. The factor is parsed as a number, and the rate
    // text is kept exactly as written.
    QCOMPARE(texts.taxRate, 0.0);
    QCOMPARE(texts.taxFactor, 1.03);
    QCOMPARE(texts.taxRateText, QStringLiteral("3%"));
}

void ShellRulesTest::restartTakesThePathAsItIs()
{
    // A program whose path would do harm if it were ever spliced into the shell's text.
    QTemporaryDir directory;
    const QString folder = directory.filePath(QStringLiteral("运行 $(touch injected) 'x\"y"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/cxycg");
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script only touches "restarted" next to itself, so that file appearing proves the
    // program itself was started.
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/restarted\"\n");
    script.close();
    // The owner's execute bit is needed so the script can be started directly as a program.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A path to a program that does not exist is refused, and the call returns false.
    QVERIFY(!scheduleRestart(folder + QStringLiteral("/missing"), 0));
    QVERIFY(scheduleRestart(program, 0));
    // The restarted program runs on its own, so this check polls until the file appears or QTRY's
    // default timeout runs out.
    QTRY_VERIFY(QFile::exists(folder + QStringLiteral("/restarted")));
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("injected"))));
    QVERIFY(!QFile::exists(directory.filePath(QStringLiteral("injected"))));
}

// The cell column is what a calendar cell shows: the month name on the first day of a lunar month,
// otherwise the day's name. The month column gives the month, with the leap prefix for leap
// months. Some rows pick days where the official table and an astronomical reckoning differ by one
// day. The last rows sit at both ends of the table and one day beyond it.
void ShellRulesTest::lunarDates_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("month");
    QTest::newRow("spring festival 2024")
        << QDate(2024, 2, 10) << QStringLiteral("正月") << QStringLiteral("正月");
    QTest::newRow("lantern festival")
        << QDate(2024, 2, 24) << QStringLiteral("十五") << QStringLiteral("正月");
    QTest::newRow("mid-autumn 2024")
        << QDate(2024, 9, 17) << QStringLiteral("十五") << QStringLiteral("八月");
    QTest::newRow("twentieth") << QDate(2024, 9, 22) << QStringLiteral("二十")
                               << QStringLiteral("八月");
    QTest::newRow("leap sixth month 2025")
        << QDate(2025, 7, 25) << QStringLiteral("闰六月") << QStringLiteral("闰六月");
    QTest::newRow("last month of 2024")
        << QDate(2025, 1, 28) << QStringLiteral("廿九") << QStringLiteral("腊月");
    QTest::newRow("leap second month 2023")
        << QDate(2023, 3, 22) << QStringLiteral("闰二月") << QStringLiteral("闰二月");
    QTest::newRow("leap fourth month 2020")
        << QDate(2020, 5, 23) << QStringLiteral("闰四月") << QStringLiteral("闰四月");
    // Months where the official calendar and an astronomical reckoning part by a day.
    QTest::newRow("spring festival 2027")
        << QDate(2027, 2, 6) << QStringLiteral("正月") << QStringLiteral("正月");
    QTest::newRow("eve of 2027") << QDate(2027, 2, 5) << QStringLiteral("廿九")
                                 << QStringLiteral("腊月");
    QTest::newRow("spring festival 2030")
        << QDate(2030, 2, 3) << QStringLiteral("正月") << QStringLiteral("正月");
    QTest::newRow("eve of 2030") << QDate(2030, 2, 2) << QStringLiteral("三十")
                                 << QStringLiteral("腊月");
    QTest::newRow("seventh month 2012")
        << QDate(2012, 8, 17) << QStringLiteral("七月") << QStringLiteral("七月");
    QTest::newRow("end of the ninth month 2018")
        << QDate(2018, 11, 7) << QStringLiteral("三十") << QStringLiteral("九月");
    // The ends of the table of the official calendar, and a day past it.
    QTest::newRow("spring festival 1900")
        << QDate(1900, 1, 31) << QStringLiteral("正月") << QStringLiteral("正月");
    QTest::newRow("last month of 2100")
        << QDate(2100, 12, 31) << QStringLiteral("腊月") << QStringLiteral("腊月");
    QTest::newRow("past the table")
        << QDate(2101, 6, 1) << QStringLiteral("初五") << QStringLiteral("五月");
}

void ShellRulesTest::lunarDates()
{
    QFETCH(QDate, date);
    QFETCH(QString, cell);
    QFETCH(QString, month);
    const LunarDate lunar = lunarDate(date);
    // Every row, including the one past the table, must give a valid date.
    QVERIFY(lunar.valid);
    QCOMPARE(lunar.cellText(), cell);
    QCOMPARE(lunar.monthName(), month);
}

// No QApplication is created, because none of these rules needs a widget.
QTEST_GUILESS_MAIN(ShellRulesTest)
#include "tst_shell_rules.moc"
