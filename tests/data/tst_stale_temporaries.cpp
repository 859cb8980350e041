/*
 * Checks removeStaleTemporaries, which deletes leftover files beside a target. Per the data rows,
 * a leftover is named as a dot, the target's name, a dot and six letters or digits, and is removed
 * only once older than staleTemporaryAgeSeconds. The other names and younger files are kept, and
 * so is the target. A second test writes a SettingsFile, plants two leftovers of different ages
 * and a directory named like one, and writes again. Only the old file must be gone, and the new
 * value must read back.
 */
#include "data/file_replace.h"
#include "data/settings_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// A file last written the given number of seconds ago.
bool leaveFile(const QString &path, qint64 secondsAgo)
{
    // Writes seven bytes, then backdates the modification time by secondsAgo; any failed step
    // returns false so the caller's QVERIFY stops.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("partial") != 7 || !file.flush())
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                            QFileDevice::FileModificationTime);
}

QStringList entriesOf(const QString &directory)
{
    // Hidden and system entries are listed too, because leftovers start with a dot; sorting by
    // name makes the list comparable.
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class StaleTemporariesTest : public QObject {
    Q_OBJECT

private slots:
    void removesOnlyOldTemporariesOfTheTarget_data();
    void removesOnlyOldTemporariesOfTheTarget();
    void settingsWriteTakesAKilledWritersLeftoverAway();
};

void StaleTemporariesTest::removesOnlyOldTemporariesOfTheTarget_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<bool>("removed");
    // Twice the age is well past it; the rows 60 seconds either side of the age mark the boundary.
    const qint64 old = 2 * staleTemporaryAgeSeconds;
    QTest::newRow("a leftover of the target") << u".kz.ini.aZ09bY"_s << old << true;
    QTest::newRow("just past the age")
        << u".kz.ini.QRSTUV"_s << staleTemporaryAgeSeconds + 60 << true;
    QTest::newRow("one another writer is filling") << u".kz.ini.aZ09bY"_s << qint64(5) << false;
    QTest::newRow("not yet an hour old")
        << u".kz.ini.aZ09bY"_s << staleTemporaryAgeSeconds - 60 << false;
    // A name that adds text between the target's name and the suffix belongs to another file, not
    // to this target.
    QTest::newRow("another target's") << u".kz.ini.bak.aZ09bY"_s << old << false;
    QTest::newRow("another file's") << u".cxycg.mdb.aZ09bY"_s << old << false;
    // Only a suffix of exactly six letters or digits counts; five, seven or a dash each keep the
    // file.
    QTest::newRow("five characters") << u".kz.ini.aZ09b"_s << old << false;
    QTest::newRow("seven characters") << u".kz.ini.aZ09bYx"_s << old << false;
    QTest::newRow("not a letter or digit") << u".kz.ini.aZ-9bY"_s << old << false;
    QTest::newRow("not hidden") << u"kz.ini.aZ09bY"_s << old << false;
    QTest::newRow("the target itself") << u"kz.ini"_s << old << false;
}

void StaleTemporariesTest::removesOnlyOldTemporariesOfTheTarget()
{
    QFETCH(QString, name);
    QFETCH(qint64, secondsAgo);
    QFETCH(bool, removed);
    QTemporaryDir directory;
    const QString target = directory.filePath(u"kz.ini"_s);
    QVERIFY(leaveFile(target, 0));
    QVERIFY(leaveFile(directory.filePath(name), secondsAgo));

    // The return counts the files removed: 1 when this one goes, 0 otherwise.
    QCOMPARE(removeStaleTemporaries(target), removed ? 1 : 0);

    QCOMPARE(QFile::exists(directory.filePath(name)), !removed);
    QVERIFY(QFile::exists(target));
}

// A settings write killed before its rename left its temporary file; the next write of the
// file takes it away, and leaves alone one that another workstation is writing now.
void StaleTemporariesTest::settingsWriteTakesAKilledWritersLeftoverAway()
{
    QTemporaryDir directory;
    SettingsFile settings(directory.filePath(u"kz.ini"_s));
    QVERIFY(settings.write(u"壁纸"_s, u"启动"_s, u"1"_s));
    // One leftover three times the age and one written a second ago, so only the first is stale.
    QVERIFY(leaveFile(directory.filePath(u".kz.ini.Ab12Cd"_s), 3 * staleTemporaryAgeSeconds));
    QVERIFY(leaveFile(directory.filePath(u".kz.ini.Ef34Gh"_s), 1));
    // Not a temporary at all, however old: a directory of that name.
    QVERIFY(QDir(directory.path()).mkdir(u".kz.ini.Ij56Kl"_s));

    QVERIFY(settings.write(u"壁纸"_s, u"启动"_s, u"2"_s));

    // Only the old file is gone; the recent file, the directory and the target remain, listed by
    // name.
    QCOMPARE(entriesOf(directory.path()),
             (QStringList{u".kz.ini.Ef34Gh"_s, u".kz.ini.Ij56Kl"_s, u"kz.ini"_s}));
    QCOMPARE(settings.read(u"壁纸"_s, u"启动"_s), u"2"_s);
}

QTEST_GUILESS_MAIN(StaleTemporariesTest)
#include "tst_stale_temporaries.moc"
