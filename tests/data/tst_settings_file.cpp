/*
 * Tests a settings-file reader and writer, `SettingsFile`, and `DatabaseConfig::forRunDirectory`,
 * which picks the store from those settings. Each test works in a fresh temporary directory. It
 * plants raw bytes through the helpers below or writes through `SettingsFile`, then compares the
 * file's exact bytes and what `read` returns. Slots ending in `_data` add rows that the slot of
 * the same name fetches with `QFETCH`. Besides lookup rules, the checks cover line-for-line byte
 * preservation, refused writes that leave no trace, file replacement without leftovers, a full
 * disk, concurrent writer processes and mixed encodings.
 */
#include "data/database.h"
#include "data/settings_file.h"
#include "small_filesystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// Most fixtures are built with this, because a file the program writes from scratch comes out in
// GBK, as the first test asserts.
QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder(text);
}

// The text in one of the encodings a settings file may come in; UTF-16 with its byte-order mark.
QByteArray encoded(const QString &encoding, const QString &text)
{
    // Names match the `blockEncoding` column below. Anything other than "gbk" or "utf8" is taken
    // as UTF-16, and only "utf16le" picks little-endian.
    if (encoding == u"gbk"_s)
        return gbk(text);
    if (encoding == u"utf8"_s)
        return text.toUtf8();
    const bool little = encoding == u"utf16le"_s;
    QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    // The byte-order mark is prefixed by hand. For example, `encoded("utf16be", "a")` gives FE FF
    // 00 61, and `bytesOf` further down strips these two bytes to find one line inside a file.
    return (little ? "\xFF\xFE"_ba : "\xFE\xFF"_ba) + QByteArray(encoder(text));
}

// An unreadable or missing file yields an empty array, so a missing file compares equal to an
// empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `WriteOnly` truncates, so a fixture replaces any earlier content. The call succeeds only when
// every byte is written.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hidden entries are listed too, so a leftover whose name starts with a dot still shows when
// compared against `{"kz.ini"}`.
QStringList entriesOf(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Passed as the fallback to `read`; a row expecting it means the lookup found no matching line.
const QString defaultValue = u"默认"_s;

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void writesNewFileInGbkWithWindowsLineBreaks();
    void writeKeepsEveryOtherByte_data();
    void writeKeepsEveryOtherByte();
    void reads_data();
    void reads();
    void readsAtMost10240Bytes_data();
    void readsAtMost10240Bytes();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void refusesWhatCannotBeReadBack_data();
    void refusesWhatCannotBeReadBack();
    void removeTakesOutOnlyTheKeyLine_data();
    void removeTakesOutOnlyTheKeyLine();
    void removeWithoutFileCreatesNone();
    void replacesFileWithoutTemporariesLeft();
    void runDirectoryFileNeedsItsDirectory();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void writersInSeveralProcessesKeepEachOthersChanges();
    void fileSavedInUtf8IsReadAndWrittenInUtf8_data();
    void fileSavedInUtf8IsReadAndWrittenInUtf8();
    void readsEachLineInItsOwnEncoding_data();
    void readsEachLineInItsOwnEncoding();
    void storeChoiceIsFollowedOrRefused_data();
    void storeChoiceIsFollowedOrRefused();
};

void TestSettingsFile::writesNewFileInGbkWithWindowsLineBreaks()
{
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));

    // The first write creates the file. Sections stay in the order they first appear.
    QVERIFY(settings.write(u"发票"_s, u"发票打印抬头："_s, u"甲"_s));
    QVERIFY(settings.write(u"日历"_s, u"显示："_s, u"真"_s));
    QVERIFY(settings.write(u"发票"_s, u"备注"_s, u"a=b"_s));
    // Rewriting an existing key keeps its place above 备注 rather than moving it to the end of its
    // section.
    QVERIFY(settings.write(u"发票"_s, u"发票打印抬头："_s, u"安徽五金"_s));

    // A new file has no blanks around '=', no blank line between sections, and CRLF after every
    // line, including the last.
    QCOMPARE(fileBytes(settings.path()), gbk(u"[发票]\r\n"
                                             u"发票打印抬头：=安徽五金\r\n"
                                             u"备注=a=b\r\n"
                                             u"[日历]\r\n"
                                             u"显示：=真\r\n"_s));
    QCOMPARE(settings.read(u"发票"_s, u"发票打印抬头："_s), u"安徽五金"_s);
    QCOMPARE(settings.read(u"发票"_s, u"备注"_s), u"a=b"_s);
    QCOMPARE(settings.read(u"日历"_s, u"显示："_s), u"真"_s);
}

void TestSettingsFile::writeKeepsEveryOtherByte_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // Hand-made file with LF breaks, comments, a blank line and blanks around names, so any
    // reformatting by the writer would show in the expected bytes.
    const QByteArray handMade = gbk(u"; 澄溪苑的设置\n"
                                    u"[Main]\n"
                                    u"Key = old\n"
                                    u"\n"
                                    u"; 下一节\n"
                                    u"  [ 发票 ]  \n"
                                    u"发票打印抬头：= 甲 \n"
                                    u"\n"_s);
    // Section and key match ignoring ASCII case. The line keeps its own spelling and "Key = "
    // spacing, and only the text after the blank that follows '=' changes.
    QTest::newRow("key in another case keeps its spelling")
        << handMade << u"MAIN"_s << u"kEY"_s << u"new"_s
        << gbk(u"; 澄溪苑的设置\n[Main]\nKey = new\n\n; 下一节\n  [ 发票 ]  \n"
               u"发票打印抬头：= 甲 \n\n"_s);
    // The old value " 甲 " becomes " 乙": the blank after '=' is kept, but the trailing blank is not
    // written back.
    QTest::newRow("chinese key")
        << handMade << u"发票"_s << u"发票打印抬头："_s << u"乙"_s
        << gbk(u"; 澄溪苑的设置\n[Main]\nKey = old\n\n; 下一节\n  [ 发票 ]  \n"
               u"发票打印抬头：= 乙\n\n"_s);
    // A new key lands after the section's last key line, ahead of the blank line and comment that
    // lead into the next section.
    QTest::newRow("new key after the last key, before blank lines")
        << handMade << u"main"_s << u"Other"_s << u"1"_s
        << gbk(u"; 澄溪苑的设置\n[Main]\nKey = old\nOther=1\n\n; 下一节\n  [ 发票 ]  \n"
               u"发票打印抬头：= 甲 \n\n"_s);
    // A missing section is appended at the end, using the file's LF breaks.
    QTest::newRow("new section at the end")
        << handMade << u"壁纸"_s << u"启动"_s << u"2"_s
        << gbk(u"; 澄溪苑的设置\n[Main]\nKey = old\n\n; 下一节\n  [ 发票 ]  \n"
               u"发票打印抬头：= 甲 \n\n[壁纸]\n启动=2\n"_s);
    // Only the first section whose name matches ignoring case is changed; the later [A] keeps x=2.
    QTest::newRow("first of two sections of one name")
        << gbk(u"[a]\nx=1\n[A]\nx=2\n"_s) << u"A"_s << u"x"_s << u"3"_s
        << gbk(u"[a]\nx=3\n[A]\nx=2\n"_s);
    // A commented line never matches. With no key line in [a], the new line goes right after the
    // header.
    QTest::newRow("comment that looks like the key")
        << gbk(u"[a]\n;x=1\n[b]\n"_s) << u"a"_s << u"x"_s << u"2"_s
        << gbk(u"[a]\nx=2\n;x=1\n[b]\n"_s);
    // A break is added before the new line, and the file still ends without one.
    QTest::newRow("no line break at the end, new key")
        << gbk(u"[a]\nx=1"_s) << u"a"_s << u"y"_s << u"2"_s << gbk(u"[a]\nx=1\ny=2"_s);
    // A new section, unlike a new key, ends with a line break.
    QTest::newRow("no line break at the end, new section")
        << gbk(u"[a]\nx=1"_s) << u"b"_s << u"y"_s << u"2"_s << gbk(u"[a]\nx=1\n[b]\ny=2\n"_s);
    // CRLF lines stay CRLF, and the inserted line uses CRLF too.
    QTest::newRow("windows line breaks stay")
        << gbk(u"[a]\r\nx=1\r\n\r\n[b]\r\n"_s) << u"a"_s << u"y"_s << u"2"_s
        << gbk(u"[a]\r\nx=1\r\ny=2\r\n\r\n[b]\r\n"_s);
    // Untouched lines are copied as bytes, so bytes that are not valid GBK survive a write
    // elsewhere in the file.
    QTest::newRow("bytes that are not GBK stay")
        << "[a]\n; \xFF\x80\x81\nx=1\n"_ba << u"a"_s << u"x"_s << u"2"_s
        << "[a]\n; \xFF\x80\x81\nx=2\n"_ba;
}

void TestSettingsFile::writeKeepsEveryOtherByte()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));
    QVERIFY(writeBytes(settings.path(), original));

    QVERIFY(settings.write(section, key, value));

    QCOMPARE(fileBytes(settings.path()), expected);
    // Reading through the same object confirms the new line is found where it was written.
    QCOMPARE(settings.read(section, key), value);
}

void TestSettingsFile::reads_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Content is GBK-encoded by `reads` before the lookup. ASCII letters in both names compare
    // ignoring case.
    QTest::newRow("ascii case ignored") << u"[Main]\nKey=v\n"_s << u"mAIN"_s << u"kEY"_s << u"v"_s;
    // Full-width letters are compared exactly, so this lookup misses and returns the default.
    QTest::newRow("full-width letters keep their case")
        << u"[Ａ]\nk=v\n"_s << u"ａ"_s << u"k"_s << defaultValue;
    // Spaces and tabs are trimmed around the section name, key and value; the blank inside "v w"
    // stays.
    QTest::newRow("blanks around names and value")
        << u"  [ a ]  \n \t k  =  v w \t\n"_s << u"a"_s << u"k"_s << u"v w"_s;
    // The names asked for are trimmed the same way before matching.
    QTest::newRow("blanks around the names asked for")
        << u"[a]\nk=v\n"_s << u" a "_s << u"\tk"_s << u"v"_s;
    // The full-width space is not trimmed, neither in names nor in the value.
    QTest::newRow("full-width blanks are text")
        << u"[　a]\nk=　v　\n"_s << u"　a"_s << u"k"_s << u"　v　"_s;
    // After trimming, one pair of matching quotes is removed; blanks inside the pair are kept.
    QTest::newRow("double quotes") << u"[a]\nk= \" v \" \n"_s << u"a"_s << u"k"_s << u" v "_s;
    QTest::newRow("single quotes") << u"[a]\nk='v'\n"_s << u"a"_s << u"k"_s << u"v"_s;
    // Quotes that do not match are left as part of the value.
    QTest::newRow("unmatched quotes") << u"[a]\nk=\"v'\n"_s << u"a"_s << u"k"_s << u"\"v'"_s;
    // A present key with nothing after '=' reads as empty, not as the default.
    QTest::newRow("empty value") << u"[a]\nk=\n"_s << u"a"_s << u"k"_s << QString();
    // Only the first '=' separates key from value.
    QTest::newRow("equals sign in value") << u"[a]\nk=x=y\n"_s << u"a"_s << u"k"_s << u"x=y"_s;
    QTest::newRow("windows line breaks") << u"[a]\r\nk=v\r\n"_s << u"a"_s << u"k"_s << u"v"_s;
    QTest::newRow("no line break at the end") << u"[a]\nk=v"_s << u"a"_s << u"k"_s << u"v"_s;
    // The key is matched as literal text; nothing in it is decoded.
    QTest::newRow("chinese names")
        << u"[管理员：高度]\n%C6%F4%B6%AF%CE%BB%D6%C3=700\n"_s << u"管理员：高度"_s
        << u"%C6%F4%B6%AF%CE%BB%D6%C3"_s << u"700"_s;
    QTest::newRow("missing section") << u"[b]\nk=v\n"_s << u"a"_s << u"k"_s << defaultValue;
    QTest::newRow("missing key") << u"[a]\nj=v\n"_s << u"a"_s << u"k"_s << defaultValue;
    // A key after a later header belongs to that section, not to [a].
    QTest::newRow("key of the next section")
        << u"[a]\n[b]\nk=v\n"_s << u"a"_s << u"k"_s << defaultValue;
    // Lines before the first header belong to no section.
    QTest::newRow("key before any section") << u"k=v\n[a]\n"_s << u"a"_s << u"k"_s << defaultValue;
    // A ';' after leading blanks still marks a comment.
    QTest::newRow("commented out") << u"[a]\n ;k=v\n"_s << u"a"_s << u"k"_s << defaultValue;
    // With two sections matching ignoring case, only the first is searched, as the next row shows.
    QTest::newRow("first of two sections")
        << u"[a]\nk=1\n[A]\nk=2\n"_s << u"a"_s << u"k"_s << u"1"_s;
    QTest::newRow("only the first of two sections")
        << u"[a]\nk=1\n[A]\nj=2\n"_s << u"a"_s << u"j"_s << defaultValue;
    // With two keys matching ignoring case, the first wins.
    QTest::newRow("first of two keys") << u"[a]\nk=1\nK=2\n"_s << u"a"_s << u"k"_s << u"1"_s;
}

void TestSettingsFile::reads()
{
    QFETCH(QString, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const SettingsFile settings(dir.filePath(u"kz.ini"_s));
    QVERIFY(writeBytes(settings.path(), gbk(content)));

    QCOMPARE(settings.read(section, key, defaultValue), expected);
}

void TestSettingsFile::readsAtMost10240Bytes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    // The limit counts encoded GBK bytes, not characters. For example, 5120 two-byte characters
    // make exactly 10240 bytes.
    const QString ascii = QString(10240, u'a');
    QTest::newRow("exactly the limit") << ascii << ascii;
    QTest::newRow("one byte over") << ascii + u'b' << ascii;
    QTest::newRow("two-byte characters at the limit")
        << QString(5120, u'中') << QString(5120, u'中');
    // 1 + 5120×2 = 10241 bytes would split the last character, so it is dropped whole, leaving 1 +
    // 5119×2 = 10239 bytes.
    QTest::newRow("never half a character")
        << u'a' + QString(5120, u'中') << u'a' + QString(5119, u'中');
    // The surrounding quotes are stripped and not counted, so 10242 stored bytes still give all
    // 10240 'a's.
    QTest::newRow("quotes do not count") << u'"' + ascii + u'"' << ascii;
}

void TestSettingsFile::readsAtMost10240Bytes()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const SettingsFile settings(dir.filePath(u"kz.ini"_s));
    QVERIFY(writeBytes(settings.path(), gbk(u"[a]\r\nk="_s + stored + u"\r\n"_s)));

    QCOMPARE(settings.read(u"a"_s, u"k"_s), expected);
}

void TestSettingsFile::valuesReadBackAsWritten_data()
{
    // `read` trims blanks and strips matching quotes, so for each row to round-trip, `write` must
    // store such values in a form the reader restores.
    QTest::addColumn<QString>("value");

    QTest::newRow("empty") << QString();
    QTest::newRow("blanks around") << u"  两边有空格 "_s;
    QTest::newRow("own double quotes") << u"\"引号\""_s;
    QTest::newRow("own single quotes") << u"'引号'"_s;
    QTest::newRow("one quote") << u"\""_s;
    QTest::newRow("semicolon first") << u";不是注释"_s;
    QTest::newRow("brackets") << u"[x]"_s;
    // "一" is D2 BB in GBK, which is also valid UTF-8: a line of such bytes would read as UTF-8.
    QTest::newRow("GBK bytes that are valid UTF-8") << u"一位"_s;
}

void TestSettingsFile::valuesReadBackAsWritten()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));

    // First write into a missing file, which creates it.
    QVERIFY(settings.write(u"a"_s, u"k"_s, value));
    QCOMPARE(settings.read(u"a"_s, u"k"_s, defaultValue), value);
    // Written again over the line, in a file of the program's GBK lines.
    QVERIFY(settings.write(u"壁纸"_s, u"启动"_s, u"1"_s));
    // Writing "x" first makes the last write replace an existing line instead of adding one.
    QVERIFY(settings.write(u"a"_s, u"k"_s, u"x"_s));
    QVERIFY(settings.write(u"a"_s, u"k"_s, value));
    QCOMPARE(settings.read(u"a"_s, u"k"_s, defaultValue), value);
    QCOMPARE(settings.read(u"壁纸"_s, u"启动"_s), u"1"_s);
}

void TestSettingsFile::refusesWhatCannotBeReadBack_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Each row is a value that could not survive a round trip. GBK has no emoji, an empty or blank
    // name has no line form, and a line break would split the line. An '=' in a key would move the
    // split, and a leading ';' would read as a comment.
    QTest::newRow("emoji in value") << u"a"_s << u"k"_s << u"笑😀"_s;
    QTest::newRow("emoji in key") << u"a"_s << u"😀"_s << u"v"_s;
    QTest::newRow("emoji in section") << u"😀"_s << u"k"_s << u"v"_s;
    QTest::newRow("empty section") << QString() << u"k"_s << u"v"_s;
    QTest::newRow("blank key") << u"a"_s << u" \t"_s << u"v"_s;
    QTest::newRow("line feed in value") << u"a"_s << u"k"_s << u"x\ny"_s;
    QTest::newRow("carriage return in value") << u"a"_s << u"k"_s << u"x\ry"_s;
    QTest::newRow("line break in section") << u"a\nb"_s << u"k"_s << u"v"_s;
    QTest::newRow("equals sign in key") << u"a"_s << u"k=1"_s << u"v"_s;
    QTest::newRow("key like a comment") << u"a"_s << u";k"_s << u"v"_s;
}

void TestSettingsFile::refusesWhatCannotBeReadBack()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));
    const QByteArray original = gbk(u"[a]\r\nk=旧\r\n"_s);
    QVERIFY(writeBytes(settings.path(), original));

    QVERIFY(!settings.write(section, key, value));

    // A refused write leaves the old bytes and creates no other file in the directory.
    QCOMPARE(fileBytes(settings.path()), original);
    QCOMPARE(entriesOf(dir), QStringList{u"kz.ini"_s});
}

void TestSettingsFile::removeTakesOutOnlyTheKeyLine_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("key among others")
        << gbk(u"[a]\r\nx=1\r\n登录密码=%C6%F4\r\ny=2\r\n[b]\r\n"_s) << u"a"_s << u"登录密码"_s
        << gbk(u"[a]\r\nx=1\r\ny=2\r\n[b]\r\n"_s);
    // Names are trimmed and compared ignoring ASCII case, as `read` does.
    QTest::newRow("names matched as the reader matches them")
        << gbk(u"[Main]\nKey = v\nk2=w\n"_s) << u" MAIN"_s << u"kEY "_s << gbk(u"[Main]\nk2=w\n"_s);
    // The removed last line takes nothing else with it; the header keeps its own break.
    QTest::newRow("last line without a line break")
        << gbk(u"[a]\nx=1"_s) << u"a"_s << u"x"_s << gbk(u"[a]\n"_s);
    // The key exists only in the second section of the same name, so nothing changes, yet `remove`
    // still reports success.
    QTest::newRow("only the first section of a name")
        << gbk(u"[a]\ny=1\n[A]\nx=2\n"_s) << u"a"_s << u"x"_s << gbk(u"[a]\ny=1\n[A]\nx=2\n"_s);
    QTest::newRow("the same key in another section stays")
        << gbk(u"[b]\nx=1\n[a]\nx=2\n"_s) << u"a"_s << u"x"_s << gbk(u"[b]\nx=1\n[a]\n"_s);
    // A commented line is not a match and stays.
    QTest::newRow("commented key stays")
        << gbk(u"[a]\n;x=1\n"_s) << u"a"_s << u"x"_s << gbk(u"[a]\n;x=1\n"_s);
}

void TestSettingsFile::removeTakesOutOnlyTheKeyLine()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));
    QVERIFY(writeBytes(settings.path(), original));

    // `remove` returns true even when no line matches, as the last rows show.
    QVERIFY(settings.remove(section, key));

    QCOMPARE(fileBytes(settings.path()), expected);
    QCOMPARE(settings.read(section, key, defaultValue), defaultValue);
    QCOMPARE(entriesOf(dir), QStringList{u"kz.ini"_s});
}

void TestSettingsFile::removeWithoutFileCreatesNone()
{
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));

    // Removing from a missing file succeeds without creating it.
    QVERIFY(settings.remove(u"a"_s, u"k"_s));

    QVERIFY(entriesOf(dir).isEmpty());
}

void TestSettingsFile::replacesFileWithoutTemporariesLeft()
{
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));
    QVERIFY(settings.write(u"a"_s, u"k"_s, u"旧"_s));
    const QByteArray before = fileBytes(settings.path());
    // The handle is opened before either write and read only after both.
    QFile reader(settings.path());
    QVERIFY(reader.open(QIODevice::ReadOnly));

    QVERIFY(settings.write(u"a"_s, u"k"_s, u"新"_s));
    QVERIFY(settings.write(u"b"_s, u"k"_s, u"新"_s));

    // A reader that opened the file before the write still sees the whole old file.
    QCOMPARE(reader.readAll(), before);
    QCOMPARE(settings.read(u"a"_s, u"k"_s), u"新"_s);
    // Only the settings file is left; no temporary from either replacement remains.
    QCOMPARE(entriesOf(dir), QStringList{u"kz.ini"_s});
}

void TestSettingsFile::runDirectoryFileNeedsItsDirectory()
{
    QTemporaryDir runDirectory;
    // The file lives in the sjkrd subdirectory of the run directory.
    SettingsFile settings = SettingsFile::inRunDirectory(runDirectory.path());
    QCOMPARE(settings.path(), runDirectory.filePath(u"sjkrd/kz.ini"_s));

    // A missing file reads as the given default.
    QCOMPARE(settings.read(u"壁纸"_s, u"启动"_s, u"1"_s), u"1"_s);
    // The writer does not create sjkrd, so the write fails and nothing appears.
    QVERIFY(!settings.write(u"壁纸"_s, u"启动"_s, u"2"_s));
    QVERIFY(entriesOf(runDirectory).isEmpty());

    QVERIFY(QDir(runDirectory.path()).mkdir(u"sjkrd"_s));
    QVERIFY(settings.write(u"壁纸"_s, u"启动"_s, u"2"_s));
    QCOMPARE(settings.read(u"壁纸"_s, u"启动"_s, u"1"_s), u"2"_s);
}

void TestSettingsFile::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("removing");
    QTest::newRow("write") << false;
    QTest::newRow("remove") << true;
}

void TestSettingsFile::fullDiskKeepsTheOldFile()
{
    QFETCH(bool, removing);
    // Two writes are made before the fill, so the file exists with known bytes.
    const testing::SmallFilesystem disk;
    CXYCG_REQUIRE_SMALL_FILESYSTEM(disk);
    SettingsFile settings(disk.filePath(u"kz.ini"_s));
    QVERIFY(settings.write(u"数据库"_s, u"类型"_s, u"PostgreSQL"_s));
    QVERIFY(settings.write(u"数据库"_s, u"主机"_s, u"db.example"_s));
    const QByteArray before = fileBytes(settings.path());
    // Judging by the listing checked below, filling leaves a file named filler beside kz.ini.
    QVERIFY(disk.fill());

    // Both paths must rewrite the file. The write uses a 200-character value so that it needs more
    // room than is left.
    const bool done = removing ? settings.remove(u"数据库"_s, u"主机"_s)
                               : settings.write(u"壁纸"_s, u"启动"_s, QString(200, u'7'));

    QVERIFY(!done);
    QVERIFY(!settings.lastError().isEmpty());
    QCOMPARE(fileBytes(settings.path()), before);
    // After the failure, only filler and the untouched kz.ini remain; no partial replacement is
    // left behind.
    QCOMPARE(
        QDir(QFileInfo(settings.path()).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList{u"filler"_s, u"kz.ini"_s}));
}

// Each writer process stores its own keys over and over; without the lock, writers that read
// the file at the same moment write back each other's old values.
void TestSettingsFile::writersInSeveralProcessesKeepEachOthersChanges()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kz.ini"_s);
    constexpr int writers = 4;
    constexpr int keys = 10;
    constexpr int rounds = 20;
    QList<QProcess *> processes;
    for (int writer = 0; writer < writers; ++writer) {
        auto *process = new QProcess(this);
        process->start(
            QStringLiteral(SETTINGS_WRITER),
            {path, QString::number(writer), QString::number(keys), QString::number(rounds)});
        processes << process;
    }
    for (QProcess *process : processes) {
        // Up to 60 seconds per process; a nonzero exit fails the test.
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitCode(), 0);
    }

    const SettingsFile settings(path);
    for (int writer = 0; writer < writers; ++writer) {
        for (int key = 0; key < keys; ++key) {
            // Every key must hold `rounds` − 1 = 19, the final round when rounds are counted from
            // 0. An older value means one process's write overwrote another's later one.
            QCOMPARE(settings.read(u"写入者%1"_s.arg(writer), u"键%1"_s.arg(key)),
                     QString::number(rounds - 1));
        }
    }
}

void TestSettingsFile::fileSavedInUtf8IsReadAndWrittenInUtf8_data()
{
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("with a byte-order mark") << "\xEF\xBB\xBF"_ba;
    QTest::newRow("without one") << QByteArray();
}

void TestSettingsFile::fileSavedInUtf8IsReadAndWrittenInUtf8()
{
    QFETCH(QByteArray, mark);
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));
    QVERIFY(writeBytes(settings.path(),
                       mark + u"[数据库]\r\n类型=PostgreSQL\r\n主机=账本服务器\r\n"_s.toUtf8()));

    // The file without a mark is still recognised as UTF-8 and read correctly.
    QCOMPARE(settings.read(u"数据库"_s, u"类型"_s), u"PostgreSQL"_s);
    QCOMPARE(settings.read(u"数据库"_s, u"主机"_s), u"账本服务器"_s);
    // A character GBK lacks fits a file in UTF-8.
    QVERIFY(settings.write(u"数据库"_s, u"名称"_s, u"账本€"_s));
    QVERIFY(settings.write(u"日历"_s, u"显示："_s, u"真"_s));

    // The mark, if any, is kept; new lines are UTF-8 with CRLF, like the existing ones.
    QCOMPARE(fileBytes(settings.path()),
             mark + u"[数据库]\r\n类型=PostgreSQL\r\n主机=账本服务器\r\n"
                    u"名称=账本€\r\n[日历]\r\n显示：=真\r\n"_s.toUtf8());
    QCOMPARE(settings.read(u"数据库"_s, u"名称"_s), u"账本€"_s);
}

void TestSettingsFile::readsEachLineInItsOwnEncoding_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("blockEncoding"); // of the [数据库] lines

    const QString program = u"[壁纸]\r\n启动=3\r\n[明细]\r\n明细打印抬头：=澄溪苑\r\n"_s;
    const QString block = u"[数据库]\n类型=PostgreSQL\n主机=账本服务器\n"_s;
    // The program's lines are GBK with CRLF; the [数据库] block is UTF-8 with LF, placed after them
    // or before them.
    QTest::newRow("GBK, a UTF-8 block appended") << gbk(program) + block.toUtf8() << u"utf8"_s;
    QTest::newRow("a UTF-8 block, GBK after it") << block.toUtf8() + gbk(program) << u"utf8"_s;
    QTest::newRow("GBK alone") << gbk(program + block) << u"gbk"_s;
    QTest::newRow("UTF-8 alone") << (program + block).toUtf8() << u"utf8"_s;
    // After a UTF-8 mark, a GBK line is still read as GBK.
    QTest::newRow("UTF-8 byte-order mark, a GBK line in it")
        << "\xEF\xBB\xBF"_ba + block.toUtf8() + gbk(program) << u"utf8"_s;
    QTest::newRow("UTF-16LE") << encoded(u"utf16le"_s, program + block) << u"utf16le"_s;
    QTest::newRow("UTF-16BE") << encoded(u"utf16be"_s, program + block) << u"utf16be"_s;
}

// Each line is read in its own encoding, and writing keys keeps every other line's bytes: the
// UTF-8 lines of a GBK file stay UTF-8, a UTF-16 file stays UTF-16.
void TestSettingsFile::readsEachLineInItsOwnEncoding()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, blockEncoding);
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(u"kz.ini"_s));
    QVERIFY(writeBytes(settings.path(), original));
    // The type, the host, the wallpaper and the statement header.
    const auto values = [&] {
        return QStringList{
            settings.read(u"数据库"_s, u"类型"_s), settings.read(u"数据库"_s, u"主机"_s),
            settings.read(u"壁纸"_s, u"启动"_s), settings.read(u"明细"_s, u"明细打印抬头："_s)};
    };
    const auto expected = [](const QString &host, const QString &wallpaper) {
        return QStringList{u"PostgreSQL"_s, host, wallpaper, u"澄溪苑"_s};
    };
    QCOMPARE(values(), expected(u"账本服务器"_s, u"3"_s));

    // A new section goes after everything else, which stays byte for byte.
    QVERIFY2(settings.write(u"自动巡查"_s, u"位置"_s, u"5"_s), qPrintable(settings.lastError()));
    const QByteArray appended = fileBytes(settings.path());
    // Adding a section only appends, so the original bytes remain a prefix.
    QVERIFY(appended.startsWith(original));
    QCOMPARE(settings.read(u"自动巡查"_s, u"位置"_s), u"5"_s);
    QCOMPARE(values(), expected(u"账本服务器"_s, u"3"_s));

    // A changed line keeps its encoding, and only its value changes.
    QVERIFY2(settings.write(u"数据库"_s, u"主机"_s, u"服务器二"_s),
             qPrintable(settings.lastError()));
    QByteArray replaced = appended;
    const bool utf16 = blockEncoding.startsWith(u"utf16"_s);
    // Finds the changed line in the block's own encoding. For UTF-16 the two mark bytes are sliced
    // off so the line can be located mid-file.
    const auto bytesOf = [&](const QString &text) {
        return utf16 ? encoded(blockEncoding, text).sliced(2) : encoded(blockEncoding, text);
    };
    // Only the host line's bytes change, so the expected file is the appended one with that one
    // line swapped.
    replaced.replace(bytesOf(u"主机=账本服务器"_s), bytesOf(u"主机=服务器二"_s));
    QCOMPARE(fileBytes(settings.path()), replaced);
    QCOMPARE(values(), expected(u"服务器二"_s, u"3"_s));
    QVERIFY(settings.write(u"壁纸"_s, u"启动"_s, u"4"_s));
    QVERIFY(settings.write(u"数据库"_s, u"端口"_s, u"6543"_s));
    QCOMPARE(values(), expected(u"服务器二"_s, u"4"_s));
    QCOMPARE(settings.read(u"数据库"_s, u"端口"_s), u"6543"_s);
    QCOMPARE(settings.read(u"自动巡查"_s, u"位置"_s), u"5"_s);
    // For UTF-16 the byte-order mark is still at the start after all the writes.
    if (utf16)
        QVERIFY(fileBytes(settings.path()).startsWith(original.left(2)));
}

void TestSettingsFile::storeChoiceIsFollowedOrRefused_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: no settings file
    QTest::addColumn<QString>("host");        // of PostgreSQL; empty for the local file
    QTest::addColumn<QString>("problem");     // a word of the message; empty when followed

    const QByteArray program = gbk(u"[壁纸]\r\n启动=3\r\n"_s);
    // Builds a file with the program's GBK lines followed by a UTF-8 [数据库] block with LF breaks.
    const auto block = [&](const QString &lines) {
        return program + (u"[数据库]\n"_s + lines).toUtf8();
    };
    // With no file, no [数据库] section or type SQLite, the local store is chosen and the host stays
    // empty.
    QTest::newRow("no settings file") << QByteArray() << QString() << QString();
    QTest::newRow("no [数据库]") << program << QString() << QString();
    QTest::newRow("an initial password alone")
        << block(u"初始密码=管理员\n"_s) << QString() << QString();
    QTest::newRow("SQLite named") << block(u"类型=SQLite\n"_s) << QString() << QString();
    QTest::newRow("UTF-8 block in a GBK file")
        << block(u"类型=PostgreSQL\n主机=账本服务器\n库名=账本\n"_s) << u"账本服务器"_s
        << QString();
    // The type is matched ignoring case.
    QTest::newRow("type in lower case")
        << block(u"类型=postgresql\n主机=db\n"_s) << u"db"_s << QString();
    QTest::newRow("UTF-16LE file")
        << encoded(u"utf16le"_s, u"[数据库]\r\n类型=PostgreSQL\r\n主机=账本服务器\r\n"_s)
        << u"账本服务器"_s << QString();
    // The problem message quotes the offending line.
    QTest::newRow("unknown type") << block(u"类型=Postgres\n主机=db\n"_s) << QString()
                                  << u"类型=Postgres"_s;
    QTest::newRow("no host") << block(u"类型=PostgreSQL\n库名=账本\n"_s) << QString() << u"主机"_s;
    QTest::newRow("empty host") << block(u"类型=PostgreSQL\n主机=\n"_s) << QString() << u"主机"_s;
    QTest::newRow("empty database name")
        << block(u"类型=PostgreSQL\n主机=db\n库名=\n"_s) << QString() << u"库名"_s;
    QTest::newRow("port not a number")
        << block(u"类型=PostgreSQL\n主机=db\n端口=五四三二\n"_s) << QString() << u"端口"_s;
    // A host without a type is refused rather than guessed to be PostgreSQL.
    QTest::newRow("a host without a type") << block(u"主机=db\n"_s) << QString() << u"类型"_s;
}

// The settings name the store. One they name but not so that it can be reached is said, and
// nothing is opened: the local file would be another ledger.
void TestSettingsFile::storeChoiceIsFollowedOrRefused()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, host);
    QFETCH(QString, problem);
    QTemporaryDir home;
    // Any lookup under `XDG_CONFIG_HOME` goes to an empty temporary directory.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QTemporaryDir run;
    QVERIFY(QDir().mkpath(run.filePath(u"sjkrd"_s)));
    if (!settings.isEmpty())
        QVERIFY(writeBytes(run.filePath(u"sjkrd/kz.ini"_s), settings));

    const DatabaseConfig config = DatabaseConfig::forRunDirectory(run.path());
    if (!problem.isEmpty()) {
        QVERIFY2(config.problem.contains(problem), qPrintable(config.problem));
        Database database;
        // `open` refuses a configuration that has a problem and reports that problem as its error.
        QVERIFY(!database.open(config, true));
        QCOMPARE(database.lastError(), config.problem);
        // The local database file must not have been created.
        QVERIFY(!QFile::exists(run.filePath(u"sjkrd/cxycg.mdb"_s)));
        return;
    }
    QVERIFY2(config.problem.isEmpty(), qPrintable(config.problem));
    // An empty host column means SQLite is expected; otherwise PostgreSQL with that host.
    QCOMPARE(config.backend, host.isEmpty() ? Backend::Sqlite : Backend::PostgreSql);
    QCOMPARE(config.host, host);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
