/*
 * Round-trips exportRows through a real spreadsheet reader. Each test writes a workbook from a
 * RowSource into a temporary directory, converts it back to CSV with Gnumeric's ssconvert and
 * compares the cells with what the list shows, titles first. TableRows supplies fixed cells and
 * ManyRows supplies generated ones; readBack and parseCsv turn the converter's output into rows,
 * and shownRows builds the expected rows. Other tests check the sheet name rules and the .xls row
 * limit. They also check that a cancelled or failed export leaves an earlier file byte for byte,
 * and that stale partial files beside the target go while fresh ones stay.
 */
#include "data/file_replace.h"
#include "data/row_source.h"
#include "exchange/spreadsheet_export.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Registers ExportOutcome so it can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(cxycg::ExportOutcome)

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

// A list of the test's own: its titles and rows, or rows made up as they are read.
class TableRows : public RowSource {
public:
    // Widths are optional: columnWidth falls back to 80 for any column the list does not cover,
    // and text gives an empty string for a column missing from a shorter row.
    TableRows(QStringList captions, QList<QStringList> rows, QList<int> widths = {})
        : m_captions(std::move(captions)), m_rows(std::move(rows)), m_widths(std::move(widths))
    {}

    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    int columnCount() const override { return static_cast<int>(m_captions.size()); }
    QString caption(int column) const override { return m_captions.at(column); }
    int columnWidth(int column) const override { return m_widths.value(column, 80); }
    QString text(int row, int column) const override { return m_rows.at(row).value(column); }

private:
    QStringList m_captions;
    QList<QStringList> m_rows;
    QList<int> m_widths;
};

// Many rows of distinct texts, made as they are read.
class ManyRows : public RowSource {
public:
    // Each cell's text holds its row and column, so a cell written to the wrong place, or a
    // dropped row, changes the comparison.
    ManyRows(int rows, int columns) : m_rows(rows), m_columns(columns) {}
    int rowCount() const override { return m_rows; }
    int columnCount() const override { return m_columns; }
    QString caption(int column) const override { return u"列%1"_s.arg(column); }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override
    {
        return u"第%1行第%2列"_s.arg(row).arg(column);
    }

private:
    int m_rows;
    int m_columns;
};

// One CSV line's fields, as ssconvert quotes them.
QList<QStringList> parseCsv(const QString &text)
{
    // Quoted fields may hold commas and newlines, and a doubled quote inside quotes becomes one
    // quote, so the line a,"b ""c""" yields the fields a and b "c". Carriage returns outside
    // quotes are dropped, so CRLF and LF lines read alike.
    QList<QStringList> rows;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\n') {
            fields << field;
            rows << fields;
            fields.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // A last line without a newline is still kept; after a final newline both field and fields are
    // empty, so no empty row is added.
    if (!field.isEmpty() || !fields.isEmpty())
        rows << (fields << field);
    return rows;
}

// The workbook as a spreadsheet program reads it, through Gnumeric's converter.
QList<QStringList> readBack(const QString &file)
{
    QTemporaryDir directory;
    // The CSV lives in a directory of its own, removed with it when the function returns.
    const QString csv = directory.filePath(u"out.csv"_s);
    QProcess convert;
    convert.start(u"ssconvert"_s, {u"--export-type=Gnumeric_stf:stf_csv"_s, file, csv});
    // Waits up to 300000 ms; a timeout or a non-zero exit only warns, and a missing CSV then
    // yields an empty list, which fails the caller's comparison.
    if (!convert.waitForFinished(300000) || convert.exitCode() != 0)
        qWarning("ssconvert: %s", convert.readAllStandardError().constData());
    QFile out(csv);
    if (!out.open(QIODevice::ReadOnly))
        return {};
    return parseCsv(QString::fromUtf8(out.readAll()));
}

// The rows of a list with its titles, as a spreadsheet shows them: empty trailing cells go.
QList<QStringList> shownRows(const RowSource &rows)
{
    QList<QStringList> shown;
    // Row -1 stands for the caption row, so the result has rowCount() + 1 rows, titles first.
    for (int row = -1; row < rows.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < rows.columnCount(); ++column)
            cells << (row < 0 ? rows.caption(column) : rows.text(row, column));
        shown << cells;
    }
    return shown;
}

QByteArray bytesOf(const QString &file)
{
    QFile in(file);
    // An unreadable file gives an empty array, which differs from any content a test wrote.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

bool writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    // True only when the file opened and every byte was written.
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

} // namespace

class SpreadsheetExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void largeWorkbooks_data();
    void largeWorkbooks();
    void sheetNames_data();
    void sheetNames();
    void tooManyRowsForXlsOffersXlsx();
    void cancelAndFailureKeepTheOldFile_data();
    void cancelAndFailureKeepTheOldFile();
    void killedExportsLeftoversGo();
};

void SpreadsheetExportTest::initTestCase()
{
    // A skip in initTestCase skips every test in the class, and all of them read workbooks back
    // through ssconvert.
    if (QStandardPaths::findExecutable(u"ssconvert"_s).isEmpty())
        QSKIP("ssconvert (gnumeric) is not installed");
}

void SpreadsheetExportTest::roundTrip_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("xls") << u"xls"_s;
    QTest::newRow("xlsx") << u"xlsx"_s;
}

// Every cell as the list shows it: Chinese, an apostrophe, a formula's text, leading zeros, the
// "..." title of an identity column, an empty column and a zero-width one, characters beyond the
// BMP.
void SpreadsheetExportTest::roundTrip()
{
    QFETCH(QString, extension);
    QList<QStringList> rows;
    for (int i = 0; i < 10; ++i) {
        rows << QStringList{QString::number(i + 1),
                            u"锦绣华庭B区59"_s,
                            u"O'Hara"_s,
                            u"=1+1"_s,
                            u"0012"_s,
                            QString(),
                            u"ID%1"_s.arg(i),
                            u"a, \"b\""_s,
                            u"𠀀号螺丝🙂"_s};
    }
    const TableRows list({u"序号"_s, u"仓库名称"_s, u"联系人"_s, u"公式"_s, u"编号"_s, u"空列"_s,
                          u"..."_s, u"引号"_s, u"规格"_s},
                         rows, {40, 200, 80, 80, 80, 80, 0, 80, 80});
    QTemporaryDir directory;
    const QString file = directory.filePath(u"送货单."_s + extension);

    // The second argument is the sheet name, the same value isValidSheetName judges in sheetNames.
    const ExportResult result = exportRows(list, u"锦绣华庭B区59"_s, file);

    QCOMPARE(result.outcome, ExportOutcome::Written);
    // Every cell must read back exactly as listed, including the caption row, the empty column and
    // the zero-width column.
    QCOMPARE(readBack(file), shownRows(list));
    // Only the workbook may remain: a temporary file left by the export would show in this
    // listing, hidden files included.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"送货单."_s + extension});
}

void SpreadsheetExportTest::largeWorkbooks_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // Over 7 MB: more FAT sectors than the header lists, so DIFAT sectors.
    QTest::newRow("xls of 65,535 rows") << u"xls"_s << 65535 << 12;
    // 70,000 rows exceed what .xls holds, so only .xlsx can carry them.
    QTest::newRow("xlsx of 70,000 rows") << u"xlsx"_s << 70000 << 3;
}

void SpreadsheetExportTest::largeWorkbooks()
{
    QFETCH(QString, extension);
    QFETCH(int, rows);
    QFETCH(int, columns);
    const ManyRows list(rows, columns);
    QTemporaryDir directory;
    const QString file = directory.filePath(u"大表."_s + extension);

    QCOMPARE(exportRows(list, u"大表"_s, file).outcome, ExportOutcome::Written);

    // Only the .xls case is checked for size, to be sure the large-file layout was reached.
    if (extension == u"xls"_s)
        QVERIFY(QFileInfo(file).size() > 7'200'000);
    const QList<QStringList> read = readBack(file);
    // rows + 1 for the caption row.
    QCOMPARE(read.size(), rows + 1);
    QCOMPARE(read, shownRows(list));
}

void SpreadsheetExportTest::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("site") << u"锦绣华庭B区59"_s << true;
    QTest::newRow("quote inside") << u"O'Hara"_s << true;
    // 31 characters is the longest name accepted; 32 is refused.
    QTest::newRow("31 characters") << QString(31, u'工') << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("32 characters") << QString(32, u'工') << false;
    // Each of these seven characters is refused, here placed in the middle of a name.
    for (const QString &c : {u":"_s, u"\\"_s, u"/"_s, u"?"_s, u"*"_s, u"["_s, u"]"_s})
        QTest::addRow("with %s", qPrintable(c)) << u"一号"_s + c + u"库"_s << false;
    // A quote is accepted inside a name, but not as its first or last character.
    QTest::newRow("quote first") << u"'一号库"_s << false;
    QTest::newRow("quote last") << u"一号库'"_s << false;
}

void SpreadsheetExportTest::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    // isValidSheetName and exportRows must agree: a name it refuses gives Refused, and a name it
    // accepts gives Written.
    QCOMPARE(isValidSheetName(name), valid);
    QTemporaryDir directory;
    const QString file = directory.filePath(u"表.xls"_s);
    // An earlier file at the target lets a refused export show that it left that file untouched.
    QVERIFY(writeBytes(file, "earlier workbook"));
    const ExportResult result = exportRows(TableRows({u"列"_s}, {{u"一"_s}}), name, file);
    QCOMPARE(result.outcome, valid ? ExportOutcome::Written : ExportOutcome::Refused);
    if (!valid)
        QCOMPARE(bytesOf(file), QByteArray("earlier workbook"));
}

void SpreadsheetExportTest::tooManyRowsForXlsOffersXlsx()
{
    QTemporaryDir directory;
    const QString file = directory.filePath(u"表.xls"_s);
    // 65,536 data rows plus the caption row are one row more than an .xls sheet holds.
    const ExportResult result = exportRows(ManyRows(65536, 2), u"表"_s, file);
    QCOMPARE(result.outcome, ExportOutcome::Refused);
    // The error must point to .xlsx; the message itself is printed when the check fails.
    QVERIFY2(result.error.contains(u".xlsx"_s), qPrintable(result.error));
    QVERIFY(!QFile::exists(file));
    // The export is refused before any writing, so not even a hidden temporary file appears.
    QVERIFY(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void SpreadsheetExportTest::cancelAndFailureKeepTheOldFile_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("cancel"); // else a cell too long for .xlsx fails the write
    QTest::addColumn<ExportOutcome>("outcome");
    QTest::newRow("xls, cancelled") << u"xls"_s << true << ExportOutcome::Cancelled;
    QTest::newRow("xlsx, cancelled") << u"xlsx"_s << true << ExportOutcome::Cancelled;
    QTest::newRow("xlsx, failed") << u"xlsx"_s << false << ExportOutcome::Failed;
}

void SpreadsheetExportTest::cancelAndFailureKeepTheOldFile()
{
    QFETCH(QString, extension);
    QFETCH(bool, cancel);
    QFETCH(ExportOutcome, outcome);
    QTemporaryDir directory;
    const QString file = directory.filePath(u"表."_s + extension);
    QVERIFY(writeBytes(file, "earlier workbook"));
    QList<QStringList> rows(1000, QStringList{u"一"_s});
    if (!cancel)
        rows[600] = QStringList{QString(40000, u'长')};
    const TableRows list({u"列"_s}, rows);

    // The progress callback ignores its argument; it returns false at every call to cancel and
    // true to go on.
    const ExportResult result = exportRows(list, u"表"_s, file, [cancel](int) { return !cancel; });

    QCOMPARE(result.outcome, outcome);
    // Whatever the outcome, the earlier workbook keeps its bytes and no partial file remains
    // beside it.
    QCOMPARE(bytesOf(file), QByteArray("earlier workbook"));
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"表."_s + extension});
}

// An export killed before its rename left its partial workbook hidden beside the file; the next
// export to that file takes it away, but not one another workstation is writing now.
void SpreadsheetExportTest::killedExportsLeftoversGo()
{
    QTemporaryDir directory;
    const QString file = directory.filePath(u"表.xlsx"_s);
    // Writes a 10-byte file under the given name and backdates its modification time by
    // secondsAgo; true only when every step worked.
    const auto leave = [&](const QString &name, qint64 secondsAgo) {
        QFile partial(directory.filePath(name));
        return partial.open(QIODevice::WriteOnly) && partial.write("PK partial") == 10 &&
               partial.flush() &&
               partial.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                   QFileDevice::FileModificationTime);
    };
    // Twice the stale age: old enough to count as left by a killed export of 表.xlsx.
    QVERIFY(leave(u".表.xlsx.k1LLed"_s, 2 * staleTemporaryAgeSeconds));
    // Ten seconds old: treated as an export still running elsewhere, so it must stay.
    QVERIFY(leave(u".表.xlsx.bu5Y00"_s, 10));
    QVERIFY(leave(u".表.xls.k1LLed"_s, 2 * staleTemporaryAgeSeconds)); // another file's

    QCOMPARE(exportRows(TableRows({u"列"_s}, {{u"一"_s}}), u"表"_s, file).outcome,
             ExportOutcome::Written);

    // Sorted by name: the stale leftover of 表.xlsx is gone, while the fresh one and the other
    // file's leftover remain beside the new workbook.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{u".表.xls.k1LLed"_s, u".表.xlsx.bu5Y00"_s, u"表.xlsx"_s}));
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SpreadsheetExportTest)
#include "tst_spreadsheet_export.moc"
