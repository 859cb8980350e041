/*
 * Tests reading the first sheet of .xls and .xlsx workbooks into numbered rows of text, and
 * storing imported rows as pending purchase lines with one audit trail row per import. The
 * workbooks come from three sources: CSV converted by an external spreadsheet program (the test is
 * skipped when none is installed), workbooks saved by LibreOffice and Gnumeric kept as test data,
 * and streams and zipped XML built by hand here, with BIFF8 records put together from the
 * little-endian helpers. shown() and handedRows() turn what a reading produced into "number:
 * cell|cell" lines, so expected sheets can be written as plain string lists. The store tests run
 * once per database backend through the ledger fixture, where triggers or refused inserts make a
 * store fail part-way, to check that nothing of the import is kept.
 */
#include "data/purchase_line.h"
#include "data/row_source.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "exchange/history_import.h"
#include "exchange/read_ahead.h"
#include "exchange/spreadsheet_export.h"
#include "exchange/workbook_reader.h"
#include "import_fixtures.h"
#include "ledger_fixture.h"
#include "trail_rows.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// WorkbookFailure is a column type of several data tables; QTest::addColumn and QFETCH need it
// registered as a metatype.
Q_DECLARE_METATYPE(cxycg::WorkbookFailure)

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// The sheet as "row number: cell|cell|…" lines, for comparing at a glance.
QStringList shown(const SheetContent &sheet)
{
    QStringList lines;
    // Empty cells stay as empty fields between the bars, so "a||b" marks a gap at column B. A row
    // the sheet content does not hold produces no line at all.
    for (const SheetRow &row : sheet.rows)
        lines << u"%1: %2"_s.arg(row.number).arg(row.cells.join(u'|'));
    return lines;
}

// A history file as a person keeps one: a title row, prices typed as 12.50, a date, cells left
// empty in the middle and at the end, a wholly empty row, a row of only two cells.
const QString historyCsv = u"仓库名称,商品名称,规格,单位,数量,采购单价,采购金额,备注,CD单号\n"
                           "一号工地,螺丝,M8,个,0.85,12.50,10.625,2024-03-05,CD001\n"
                           "二号工地,\"钉子,长\",,盒,1000,3,3000,,\n"
                           ",,,,,,,,\n"
                           "三号工地,水泥\n"
                           "一号工地,扳手,\"12\"\"\",把,-2.5,1234567.891,0.1,备注 文字,CD003\n"_s;

// This is what shown() prints for historyCsv once a program has saved it. 12.50 comes back as
// 12.5, and the quoted comma and the doubled quote are unescaped. The trailing empty cells of row
// 3 are gone, and the wholly empty row 4 has no line, so the numbers jump from 3 to 5.
const QStringList historyRows = {
    u"1: 仓库名称|商品名称|规格|单位|数量|采购单价|采购金额|备注|CD单号"_s,
    u"2: 一号工地|螺丝|M8|个|0.85|12.5|10.625|2024-03-05|CD001"_s,
    u"3: 二号工地|钉子,长||盒|1000|3|3000"_s,
    u"5: 三号工地|水泥"_s,
    u"6: 一号工地|扳手|12\"|把|-2.5|1234567.891|0.1|备注 文字|CD003"_s,
};

// A list of the test's own for the export.
class TableRows : public RowSource {
public:
    // Serves captions and cells from the given lists. text() uses value(), so a row shorter than
    // the captions yields empty strings instead of indexing past its end. Every column reports the
    // same width of 80.
    TableRows(QStringList captions, QList<QStringList> rows)
        : m_captions(std::move(captions)), m_rows(std::move(rows))
    {}
    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    int columnCount() const override { return static_cast<int>(m_captions.size()); }
    QString caption(int column) const override { return m_captions.at(column); }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override { return m_rows.at(row).value(column); }

private:
    QStringList m_captions;
    QList<QStringList> m_rows;
};

// Numbers the rows from sheet row 2 onward, as if row 1 held the titles: rows.at(0) becomes sheet
// row 2 and rows.at(1) sheet row 3. That is the row number the refusal text in
// storesRowsAsPendingLines expects.
QList<ImportRow> importRows(const QList<QStringList> &rows)
{
    QList<ImportRow> list;
    for (qsizetype i = 0; i < rows.size(); ++i)
        list.append({static_cast<int>(i) + 2, rows.at(i)});
    return list;
}

// The columns of the pending-lines table read back by storesRowsAsPendingLines, in the order the
// expected bar-joined strings list their values.
const QStringList storedColumns = {u"仓库名称"_s, u"CD单号"_s,   u"商品名称"_s, u"商品规格"_s,
                                   u"商品单位"_s, u"商品数量"_s, u"采购单价"_s, u"采购金额"_s,
                                   u"备注"_s,     u"审批签名"_s, u"销售单价"_s, u"销售金额"_s,
                                   u"CD编号"_s};

// Workbooks that spreadsheet programs saved, kept in data/: LibreOffice saved mixed.fods and
// empty-text.fods as .xls and .xlsx (soffice --convert-to); Gnumeric saved LibreOffice's .ods of
// the same files as .xls and .xlsx (ssconvert). LibreOffice keeps a text of Chinese and Latin
// letters as rich text, a run for each script's font, the way Excel does.
QString savedWorkbook(const QString &name)
{
    // Resolves the name under exchange/data/ with QFINDTESTDATA.
    return QFINDTESTDATA(u"exchange/data/"_s + name);
}

// Booleans and errors read as TRUE and #DIV/0!, and a date as yyyy-MM-dd. Row 2 runs to column K,
// which makes the column count 11, and row 3 ends after its ninth cell.
const QStringList mixedRows = {
    u"1: 仓库名称|商品名称|规格|单位|数量|采购单价|采购金额|备注|CD单号|核对"_s,
    u"2: 澄溪苑A区|数量abc|M8|个|5|25|125|普通加粗Red及斜体|CD单号001|TRUE|#DIV/0!"_s,
    u"3: 一号工地|螺丝||盒|-2.5|0.85|123456789012|退货|1"_s,
    u"4: 澄溪苑A区|2024-03-05|数量abc|把|1000|1234567.891|0.125|0|CD003"_s,
};

// A sheet of many rows, more than the reader hands over at a time: row n holds "行n" and n. A
// row number in outOfOrder comes again after the row named there, which ends the reading.
QByteArray longSheet(int rows, QPair<int, int> outOfOrder = {0, 0})
{
    QByteArray sheetData;
    for (int row = 1; row <= rows; ++row) {
        const QByteArray number = QByteArray::number(row);
        // Row n has the inline text "行n" in column A and the number n in B, both with cell
        // references, so the reader places them by reference.
        sheetData += "<row r=\"" + number + "\"><c r=\"A" + number +
                     "\" t=\"inlineStr\"><is><t>行" + number + "</t></is></c><c r=\"B" + number +
                     "\"><v>" + number + "</v></c></row>";
        // The extra row goes right after row outOfOrder.first and carries the number
        // outOfOrder.second; {2500, 700} puts a row 700 after row 2500. The default {0, 0} never
        // matches, since rows start at 1.
        if (row == outOfOrder.first)
            sheetData +=
                "<row r=\"" + QByteArray::number(outOfOrder.second) + "\"><c><v>1</v></c></row>";
    }
    // Wraps the rows in the main spreadsheetml namespace; callers zip the result with
    // minimalWorkbook.
    return "<?xml version=\"1.0\"?><worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           sheetData + "</sheetData></worksheet>";
}

// What a reading handed on and how it ended, the sheet's name as the receiver saw it at the
// first row and at the end.
struct HandedRows {
    // Taken from the sheet-name out-parameter when the first row reached the receiver; it stays
    // empty if no row came.
    QString nameAtFirstRow;
    // Taken from the same out-parameter after the reading returned.
    QString nameAtEnd;
    QStringList rows;
    // None until the reading's result is copied in at the end of handedRows.
    WorkbookFailure failure = WorkbookFailure::None;
    QString error;
};

using RowReading =
    std::function<WorkbookReadResult(const QString &, QString *, const SheetRowSink &)>;

// The rows a reading hands on to a receiver that stops after `wanted` rows (0: takes them all).
HandedRows handedRows(const RowReading &read, const QString &file, int wanted)
{
    HandedRows handed;
    QString sheetName;
    // The receiver returns true to ask for more rows. With wanted 0 it always asks; otherwise the
    // call that brings the count to wanted returns false. For example, wanted 2 takes rows one and
    // two and stops on the second.
    const WorkbookReadResult result = read(file, &sheetName, [&](SheetRow &&row) {
        // Only the first row records the name, so nameAtFirstRow shows whether the name was
        // already set before any row was handed on.
        if (handed.rows.isEmpty())
            handed.nameAtFirstRow = sheetName;
        handed.rows << u"%1: %2"_s.arg(row.number).arg(row.cells.join(u'|'));
        return wanted == 0 || handed.rows.size() < wanted;
    });
    handed.nameAtEnd = sheetName;
    handed.failure = result.failure;
    handed.error = result.error;
    return handed;
}

// Whether a message names the reader's own code instead of saying what is wrong.
bool hasBareCode(const QString &message)
{
    // Matches a signed number in ASCII or full-width parentheses, such as （-5） or (12). A count
    // written inside a sentence, like 第 16384 列, does not match. The expression is static, so it
    // is built once.
    static const QRegularExpression code(u"[（(]-?\\d+[）)]"_s);
    return message.contains(code);
}

// BIFF8 records for workbook streams built by hand.
QByteArray le16(int value)
{
    // Writes the low 16 bits of value, little-endian.
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian<quint16>(static_cast<quint16>(value), bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// Writes the eight bytes of the IEEE double little-endian, the form the number cells of the stream
// hold.
QByteArray le64(double value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<double>(value, bytes.data());
    return bytes;
}

QByteArray record(int type, const QByteArray &data)
{
    // A record is a 16-bit type, a 16-bit length of its data, then the data. That makes a
    // four-byte header, which is why an empty EOF record is 4 bytes long.
    return le16(type) + le16(static_cast<int>(data.size())) + data;
}

QByteArray wide(const QString &text)
{
    QByteArray bytes;
    // Each UTF-16 code unit becomes two little-endian bytes, with no count or flag; callers add
    // those where the record wants them.
    for (QChar c : text)
        bytes += le16(c.unicode());
    return bytes;
}

// A string of one-byte characters (Latin) with a 16-bit count and its flag byte.
QByteArray narrowString(const QByteArray &latin)
{
    // narrowString("abc") is 03 00, a zero flag byte, then 61 62 63: six bytes in all.
    return le16(static_cast<int>(latin.size())) + '\0' + latin;
}

QByteArray cellHeader(int row, int column, int format = 0)
{
    // Row and column are zero-based, so cellHeader(2, 1) is the cell the reader's messages call
    // B3. The third field indexes the cell format records and is 0 unless given.
    return le16(row) + le16(column) + le16(format);
}

// A workbook stream: the globals (BOF, the given records, a sheet named "表", EOF) and the
// sheet's BOF, the given cell records and EOF.
QByteArray workbookStream(const QByteArray &globalRecords, const QByteArray &cellRecords)
{
    // Both BOF records carry 0x0600 in their first field. The second field is 0x0005 for the
    // globals here and 0x0010 for the sheet below; the chart case uses 0x0020 for its own
    // substream.
    const QByteArray globalsBof = record(0x0809, le16(0x0600) + le16(0x0005) + QByteArray(12, 0));
    // The sheet's name is a count of one character, a flag of 1 for two-byte characters, then 表 as
    // two bytes.
    const QByteArray sheetName = QByteArray("\x01\x01", 2) + wide(u"表"_s);
    // The sheet's offset is where its BOF starts: after the globals' BOF, the given records, the
    // sheet record and the globals' EOF. The sheet record is measured with six placeholder bytes,
    // as long as the offset and the two bytes after it. With no global records the offset is 20 +
    // 0 + 14 + 4 = 38.
    const qsizetype sheetOffset = globalsBof.size() + globalRecords.size() +
                                  record(0x0085, QByteArray(6, 0) + sheetName).size() +
                                  record(0x000A, {}).size();
    // The cell records sit between the sheet's BOF and EOF. A stream whose last 4 bytes are
    // chopped therefore loses exactly the sheet's EOF.
    return globalsBof + globalRecords +
           record(0x0085, le32(static_cast<quint32>(sheetOffset)) + QByteArray(2, 0) + sheetName) +
           record(0x000A, {}) + record(0x0809, le16(0x0600) + le16(0x0010) + QByteArray(12, 0)) +
           cellRecords + record(0x000A, {});
}

// The shared strings, split where a program splits them: "abc单号" goes on from one-byte to
// two-byte characters in a CONTINUE record that starts with the new flag; the rich, extended
// "澄溪苑A区" has its formatting runs cut by the next CONTINUE; "CD" starts its characters in a
// CONTINUE of its own, after its header filled the record before.
QByteArray splitSharedStrings()
{
    // The table's two counts, total and unique, are both 4, for the four strings that follow.
    QByteArray first = le32(4) + le32(4);
    // Declares 5 characters in one-byte form but holds only "abc"; the other two come in the next
    // record.
    first += le16(5) + '\0' + "abc";
    // The CONTINUE goes on with the same string under a new flag byte 0x01, so 单号 is read as
    // two-byte characters.
    QByteArray second = QByteArray(1, '\x01') + wide(u"单号"_s);
    // Declares 5 characters, then the flag byte 0x0D, a run count of 2 and 3 bytes of extended
    // data, all before the characters. Only the first four-byte run fits into this record.
    second += le16(5) + QByteArray(1, '\x0D') + le16(2) + le32(3) + wide(u"澄溪苑A区"_s) +
              le32(0x00010000);
    // The second run and the three extended bytes carry on at the start of this record with no
    // flag byte, unlike the continuations of characters.
    QByteArray third = le32(0x00030001) + "ext";
    third += le16(0) + '\0'; // an empty string
    // CD's count and flag alone end this record; its flag byte and characters open the fourth.
    third += le16(2) + '\0';
    QByteArray fourth = QByteArray(1, '\0') + "CD";
    // Read back, the four strings give the cells "abc单号", "澄溪苑A区", an empty one and "CD". The runs
    // and the extended bytes add nothing to the text.
    return record(0x00FC, first) + record(0x003C, second) + record(0x003C, third) +
           record(0x003C, fourth);
}

QByteArray labelSst(int row, int column, quint32 index)
{
    // A cell that shows the shared string at index, counted from 0 in the order the table lists
    // the strings.
    return record(0x00FD, cellHeader(row, column) + le32(index));
}

QByteArray rk(quint32 bits)
{
    // The raw bits of an RK value. The numbers case sets 0x02 in the low two bits for a whole
    // number above them, and adds 0x01 for a hundredth of it. Without 0x02, the bits are the top
    // 32 bits of a double.
    return le32(bits);
}
} // namespace

// Each test slot x has a slot x_data that fills its rows; QtTest runs the test once per row.
class HistoryImportTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatASpreadsheetProgramWrote_data();
    void readsWhatASpreadsheetProgramWrote();
    void readsTheFirstSheetOfAWorkbookByItsRelationships();
    void readsTheSheetsMarkupInEachWayItMayBeWritten_data();
    void readsTheSheetsMarkupInEachWayItMayBeWritten();
    void handsOnRowsAsTheyAreReadUntilTold_data();
    void handsOnRowsAsTheyAreReadUntilTold();
    void readingAheadHandsOnWhatReadingHandsOn_data();
    void readingAheadHandsOnWhatReadingHandsOn();
    void readsWhatEachProgramSavedAlikeInBothFormats_data();
    void readsWhatEachProgramSavedAlikeInBothFormats();
    void readsASheetOfOneEmptyTextCell_data();
    void readsASheetOfOneEmptyTextCell();
    void refusesACutShortXlsInWords_data();
    void refusesACutShortXlsInWords();
    void readsXlsRecordsAsTheFormatHasThem_data();
    void readsXlsRecordsAsTheFormatHasThem();
    void refusesXlsRecordsThatRunPastWhatIsThere_data();
    void refusesXlsRecordsThatRunPastWhatIsThere();
    void tellsWhyAnXlsCannotBeImported_data();
    void tellsWhyAnXlsCannotBeImported();
    void refusesSheetsThatGrowPastTheirBounds_data();
    void refusesSheetsThatGrowPastTheirBounds();
    void previewStartsAtTheStartRow_data();
    void previewStartsAtTheStartRow();
    void refusesFilesItCannotRead_data();
    void refusesFilesItCannotRead();
    void refusesDamagedAndHostileWorkbooks_data();
    void refusesDamagedAndHostileWorkbooks();
    void readsBackWhatTheExportWrote_data();
    void readsBackWhatTheExportWrote();
    void numbersComeInAsTheirShortestText_data();
    void numbersComeInAsTheirShortestText();
    void storesRowsAsPendingLines_data();
    void storesRowsAsPendingLines();
    void aFailingStoreStoresNothing_data();
    void aFailingStoreStoresNothing();
    void importIsOneTrailRow_data();
    void importIsOneTrailRow();
};

void HistoryImportTest::readsWhatASpreadsheetProgramWrote_data()
{
    QTest::addColumn<QString>("fileName");
    // The same CSV is saved in each format in turn, and both must read as the same rows.
    QTest::newRow("xls") << u"history.xls"_s;
    QTest::newRow("xlsx") << u"history.xlsx"_s;
}

void HistoryImportTest::readsWhatASpreadsheetProgramWrote()
{
    // Converting historyCsv needs an external spreadsheet program; without one the test is skipped
    // rather than failed.
    if (!haveSpreadsheetProgram())
        QSKIP("ssconvert (gnumeric) is not installed");
    QFETCH(QString, fileName);
    QTemporaryDir directory;
    const QString workbook = workbookFromCsv(directory, historyCsv, fileName);
    // An empty path means no workbook was made.
    QVERIFY(!workbook.isEmpty());
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(workbook, &sheet);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(shown(sheet), historyRows);
    // Nine columns, from the title row and row 6, the widest rows.
    QCOMPARE(sheet.columnCount, 9);
}

void HistoryImportTest::readsTheFirstSheetOfAWorkbookByItsRelationships()
{
    // Cells placed by their references with gaps, shared strings with rich-text runs and a
    // phonetic guide, inline strings, cached formula results, booleans, errors, numbers in
    // date, time and scientific formats.
    const QByteArray sheetXml =
        "<?xml version=\"1.0\"?><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
        "<c r=\"E2\"><v>0.850000000000000000022</v></c><c r=\"F2\"><v>1000.0</v></c></row>"
        "<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><r><t>内</t></r><r><t>联</t></r></is></c>"
        "<c r=\"D4\" t=\"str\"><f>A2&amp;\"x\"</f><v>一号工地x</v></c>"
        "<c r=\"E4\"><f>1/8</f><v>0.125</v></c><c r=\"F4\" t=\"b\"><v>1</v></c>"
        "<c r=\"G4\" t=\"b\"><v>0</v></c><c r=\"H4\" t=\"e\"><v>#DIV/0!</v></c></row>"
        "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>45356</v></c><c r=\"B5\" s=\"3\"><v>45356.5</v></c>"
        "<c r=\"C5\" s=\"4\"><v>0.25</v></c><c r=\"D5\" s=\"2\"><v>45356</v></c>"
        "<c r=\"E5\"/><c r=\"F5\" t=\"s\"><v>99</v></c></row>"
        "<row r=\"6\"><c r=\"A6\"><v></v></c></row>"
        "</sheetData></worksheet>";
    QTemporaryDir directory;
    const QString file = directory.filePath(u"hand.xlsx"_s);
    QVERIFY(writeZip(file, minimalWorkbook(sheetXml)));
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(file, &sheet);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(sheet.sheetName, u"甲"_s);
    // Row 2 holds shared strings 0 and 1, the long decimal that comes in as its shortest text
    // 0.85, and 1000.0 as 1000. In row 5, styles 1, 3 and 4 format 45356 as a date, 45356.5 as a
    // date and time, and 0.25 as a time, while style 2 leaves the number as it is. E5 is empty and
    // F5's index 99 gives nothing, so the row ends at D. Row 6 has only an empty value and shows
    // no line.
    QCOMPARE(shown(sheet), (QStringList{
                               u"2: 一号工地||螺丝 M8||0.85|1000"_s,
                               u"4: |内联||一号工地x|0.125|TRUE|FALSE|#DIV/0!"_s,
                               u"5: 2024-03-05|2024-03-05 12:00:00|06:00:00|45356"_s,
                           }));
    // Row 4 reaches column H, the widest.
    QCOMPARE(sheet.columnCount, 8);
}

void HistoryImportTest::readsTheSheetsMarkupInEachWayItMayBeWritten_data()
{
    QTest::addColumn<QByteArray>("sheetData");
    QTest::addColumn<QStringList>("rows");
    // &#x87BA; and &#19997; are character references for 螺 and 丝, and &#49; is the digit 1, so
    // both B1 and C1 read 1.5.
    QTest::newRow("entities and character references in texts and values")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A&amp;B &lt;M8&gt; "
                      "&quot;&apos;&#x87BA;&#19997;</t></is></c>"
                      "<c r=\"B1\" t=\"str\"><v>&#49;&#46;5</v></c><c r=\"C1\"><v>&#49;.5</v></c>"
                      "</row>")
        << QStringList{u"1: A&B <M8> \"'螺丝|1.5|1.5"_s};
    // The CR LF inside the text reaches the cell as a single \n, as XML line-end handling
    // requires. The preserved spaces stay, and CDATA keeps &amp; as literal text.
    QTest::newRow("line ends, kept spaces and CDATA")
        << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                      " 第一行\r\n第二行 </t></is></c><c r=\"B1\" t=\"inlineStr\"><is>"
                      "<t><![CDATA[1 < 2 &amp; 3]]></t></is></c></row>")
        << QStringList{u"1:  第一行\n第二行 |1 < 2 &amp; 3"_s};
    // Without r attributes each row and cell takes the next number. The empty <row/> is row 2 and
    // gives no line, and the empty <c/> leaves column B empty.
    QTest::newRow("no references, rows and cells counted in order")
        << QByteArray("<row><c><v>1</v></c><c/><c t=\"inlineStr\"><is><t>c</t></is></c></row>"
                      "<row/><row><c t=\"b\"><v>0</v></c></row>")
        << QStringList{u"1: 1||c"_s, u"3: FALSE"_s};
    // Row 2 has no cells and so no line. The lower-case b3 still names column B, and the empty C3
    // adds nothing at the end.
    QTest::newRow("empty rows and cells, lower-case references, attributes in single quotes")
        << QByteArray("<row r='2' spans='1:3'/><row r='3'><c r='b3' s='0' t='inlineStr'>"
                      "<is><t>乙</t></is></c><c r='C3'></c></row>")
        << QStringList{u"3: |乙"_s};
    // The commented-out B1 must not become a cell.
    QTest::newRow("comments and processing instructions between cells")
        << QByteArray("<!-- rows follow --><row r=\"1\"><c r=\"A1\"><?mark?><v>7</v></c>"
                      "<!-- <c r=\"B1\"><v>8</v></c> --></row>")
        << QStringList{u"1: 7"_s};
    // The <f> text is passed over for <v>. The rich runs join to 粗体, and the rPh phonetic guide is
    // left out.
    QTest::newRow("a formula's text and a rich text beside the value")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><f>SUM(B1:C1)&amp;\"\"</f><v>3</v></c>"
                      "<c r=\"B1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t>粗</t></r><r><t>体"
                      "</t></r><rPh sb=\"0\" eb=\"1\"><t>ルビ</t></rPh></is></c></row>")
        << QStringList{u"1: 3|粗体"_s};
    // A <c> nested inside extLst is no cell of row 1, so B1 stays absent.
    QTest::newRow("cells of other elements and rows outside the sheet data passed over")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v><extLst><c r=\"B1\"><v>9</v></c>"
                      "</extLst></c></row>")
        << QStringList{u"1: 1"_s};
}

void HistoryImportTest::readsTheSheetsMarkupInEachWayItMayBeWritten()
{
    QFETCH(QByteArray, sheetData);
    QFETCH(QStringList, rows);
    // Once without a namespace prefix, once with one on every element of the sheet, as some
    // programs write it; a row elsewhere than in the sheet data is no row of the sheet.
    const QByteArray plain = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<worksheet "
                             "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetPr><row r=\"9\"><c r=\"A9\"><v>9</v></c></row></sheetPr>"
                             "<sheetData>" +
                             sheetData + "</sheetData></worksheet>";
    // Matches < or </ before a letter. Comments, processing instructions, CDATA and the XML
    // declaration keep their form, while every element gains the x: prefix.
    static const QRegularExpression element(u"<(/?)(?=[A-Za-z])"_s);
    QByteArray prefixed = QString::fromUtf8(plain).replace(element, u"<\\1x:"_s).toUtf8();
    // Turns the default namespace into one bound to x, so the prefixed names stay in the
    // spreadsheetml namespace.
    prefixed.replace("<x:worksheet xmlns=", "<x:worksheet xmlns:x=");
    // Both forms carry a row 9 inside sheetPr, which must not show among the rows.
    for (const QByteArray &sheetXml : {plain, prefixed}) {
        QTemporaryDir directory;
        const QString file = directory.filePath(u"写法.xlsx"_s);
        QVERIFY(writeZip(file, minimalWorkbook(sheetXml)));
        SheetContent sheet;
        const WorkbookReadResult result = readFirstSheet(file, &sheet);
        // The message carries the sheet XML, so a failure shows which of the two forms it came
        // from.
        QVERIFY2(result.ok(), qPrintable(result.error + u"\n"_s + QString::fromUtf8(sheetXml)));
        QCOMPARE(shown(sheet), rows);
    }
}

void HistoryImportTest::handsOnRowsAsTheyAreReadUntilTold_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("xls") << u"libreoffice-mixed.xls"_s;
    QTest::newRow("xlsx") << u"libreoffice-mixed.xlsx"_s;
}

void HistoryImportTest::handsOnRowsAsTheyAreReadUntilTold()
{
    // The rows come one by one in order, the sheet's name known before the first; the receiver
    // stopping at the second row stops the reading there, without a message of the reader's.
    QFETCH(QString, fileName);
    QString sheetName;
    QList<int> handed;
    const WorkbookReadResult result =
        readFirstSheetRows(savedWorkbook(fileName), &sheetName, [&](SheetRow &&row) {
            // Only rows that arrive with the name already set are counted, so a name set late
            // would leave handed short of {1, 2}.
            if (!sheetName.isEmpty())
                handed << row.number;
            // Returns false on the second row, which ends the reading as Stopped with no message.
            return handed.size() < 2;
        });
    QCOMPARE(result.failure, WorkbookFailure::Stopped);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(sheetName, u"历史"_s);
    QCOMPARE(handed, (QList<int>{1, 2}));
}

void HistoryImportTest::readingAheadHandsOnWhatReadingHandsOn_data()
{
    QTest::addColumn<QByteArray>("sheetXml"); // empty: the saved workbook
    QTest::addColumn<QString>("savedWorkbook");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<int>("rowsExpected");
    QTest::newRow("xls, every row") << QByteArray() << u"libreoffice-mixed.xls"_s << 0 << 4;
    QTest::newRow("xlsx, every row") << QByteArray() << u"gnumeric-mixed.xlsx"_s << 0 << 4;
    QTest::newRow("xls, stopped at the second row")
        << QByteArray() << u"libreoffice-mixed.xls"_s << 2 << 2;
    // longSheet's 3000 rows make the reader hand over several batches.
    QTest::newRow("many rows") << longSheet(3000) << QString() << 0 << 3000;
    QTest::newRow("many rows, stopped while more wait")
        << longSheet(3000) << QString() << 1000 << 1000;
    // The 2500 rows expected are those before the stray row 700.
    QTest::newRow("many rows, a row out of order ending the reading")
        << longSheet(3000, {2500, 700}) << QString() << 0 << 2500;
    // Not a zip at all: both readers must fail the same way and hand on nothing.
    QTest::newRow("no workbook") << QByteArray("no zip") << QString() << 0 << 0;
}

void HistoryImportTest::readingAheadHandsOnWhatReadingHandsOn()
{
    // On a thread of its own or not, the same rows come in the same order to the receiver on the
    // caller's thread, the sheet's name before them, and the reading ends alike.
    QFETCH(QByteArray, sheetXml);
    QFETCH(QString, savedWorkbook);
    QFETCH(int, wanted);
    QFETCH(int, rowsExpected);
    QTemporaryDir directory;
    QString file = directory.filePath(u"历史.xlsx"_s);
    // A saved workbook is used as it is, XML is zipped into a minimal workbook, and anything else
    // is written raw under the .xlsx name.
    if (!savedWorkbook.isEmpty()) {
        file = ::savedWorkbook(savedWorkbook);
    } else if (sheetXml.startsWith("<?xml")) {
        QVERIFY(writeZip(file, minimalWorkbook(sheetXml)));
    } else {
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write(sheetXml);
    }
    // Both readers are wrapped in the same signature, so handedRows can drive either one.
    const RowReading reading = [](const QString &name, QString *sheetName,
                                  const SheetRowSink &sink) {
        return readFirstSheetRows(name, sheetName, sink);
    };
    const RowReading readingAhead = [](const QString &name, QString *sheetName,
                                       const SheetRowSink &sink) {
        return readFirstSheetRowsAhead(name, sheetName, sink);
    };
    // The plain reading is the reference. Only its row count is checked against the data row, and
    // the reading ahead must then match it in every field.
    const HandedRows expected = handedRows(reading, file, wanted);
    QCOMPARE(expected.rows.size(), rowsExpected);
    const HandedRows ahead = handedRows(readingAhead, file, wanted);
    QCOMPARE(ahead.rows, expected.rows);
    QCOMPARE(ahead.failure, expected.failure);
    QCOMPARE(ahead.error, expected.error);
    QCOMPARE(ahead.nameAtFirstRow, expected.nameAtFirstRow);
    QCOMPARE(ahead.nameAtEnd, expected.nameAtEnd);
}

void HistoryImportTest::readsWhatEachProgramSavedAlikeInBothFormats_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("LibreOffice xlsx") << u"libreoffice-mixed.xlsx"_s << mixedRows;
    // LibreOffice's .xls keeps the text result of a formula as the number 0 (it writes no
    // STRING record after it; Gnumeric reads the same 0 there): the file holds no other text.
    QStringList libreOfficeXls = mixedRows;
    // mixedRows[2] is sheet row 3, the row of the formula's text 退货.
    libreOfficeXls[2].replace(u"|退货|"_s, u"|0|"_s);
    QTest::newRow("LibreOffice xls") << u"libreoffice-mixed.xls"_s << libreOfficeXls;
    QTest::newRow("Gnumeric xlsx") << u"gnumeric-mixed.xlsx"_s << mixedRows;
    QTest::newRow("Gnumeric xls") << u"gnumeric-mixed.xls"_s << mixedRows;
}

void HistoryImportTest::readsWhatEachProgramSavedAlikeInBothFormats()
{
    // Mixed Chinese and Latin texts, a rich text of formatting runs, an empty text cell, whole,
    // decimal, negative and large numbers, a product formula, a formula giving a text, one
    // giving a boolean and one an error, a number shown as a boolean, a date.
    QFETCH(QString, fileName);
    QFETCH(QStringList, rows);
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(savedWorkbook(fileName), &sheet);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(sheet.sheetName, u"历史"_s);
    QCOMPARE(shown(sheet), rows);
    // Row 2 runs to column K.
    QCOMPARE(sheet.columnCount, 11);
}

void HistoryImportTest::readsASheetOfOneEmptyTextCell_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("LibreOffice xls") << u"libreoffice-empty-text.xls"_s;
    QTest::newRow("LibreOffice xlsx") << u"libreoffice-empty-text.xlsx"_s;
    QTest::newRow("Gnumeric xls") << u"gnumeric-empty-text.xls"_s;
    QTest::newRow("Gnumeric xlsx") << u"gnumeric-empty-text.xlsx"_s;
}

void HistoryImportTest::readsASheetOfOneEmptyTextCell()
{
    // A sheet, though no row of it has anything to import.
    QFETCH(QString, fileName);
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(savedWorkbook(fileName), &sheet);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(sheet.sheetName, u"空"_s);
    // The empty text cell gives no row, yet the reading succeeds and names the sheet.
    QVERIFY(sheet.rows.isEmpty());
}

void HistoryImportTest::refusesACutShortXlsInWords_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("percentKept");
    for (const QString &program : {u"libreoffice"_s, u"gnumeric"_s}) {
        // Cut at a tenth, two fifths, two thirds and nine tenths, so the file ends at different
        // places.
        for (int percent : {10, 40, 66, 90}) {
            QTest::addRow("%s, %d%%", qPrintable(program), percent) << program << percent;
        }
    }
}

void HistoryImportTest::refusesACutShortXlsInWords()
{
    QFETCH(QString, program);
    QFETCH(int, percentKept);
    QFile whole(savedWorkbook(program + u"-mixed.xls"_s));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QTemporaryDir directory;
    const QString file = directory.filePath(u"截断.xls"_s);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Keeps the first percentKept percent: for a 10000-byte file and 66, the first 6600 bytes.
    out.write(bytes.left(bytes.size() * percentKept / 100));
    out.close();
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(file, &sheet);
    QCOMPARE(result.failure, WorkbookFailure::NotWorkbook);
    // The message quotes the file's name in Chinese quotation marks, and must not fall back to a
    // bare number in parentheses.
    QVERIFY2(result.error.contains(u"“截断.xls”"_s), qPrintable(result.error));
    QVERIFY2(!hasBareCode(result.error), qPrintable(result.error));
    QVERIFY(sheet.rows.isEmpty());
}

void HistoryImportTest::readsXlsRecordsAsTheFormatHasThem_data()
{
    QTest::addColumn<QByteArray>("globals");
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QStringList>("rows");

    // Four cells on row 0 read shared strings 0 to 3.
    QTest::newRow("shared strings over CONTINUE records")
        << splitSharedStrings()
        << labelSst(0, 0, 0) + labelSst(0, 1, 1) + labelSst(0, 2, 2) + labelSst(0, 3, 3)
        << QStringList{u"1: abc单号|澄溪苑A区||CD"_s};

    // Format 1 is a custom date format; the cell formats are: 0 general, 1 the custom date,
    // 2 the built-in date 14, 3 the built-in time 20.
    const QByteArray formats = record(0x041E, le16(170) + narrowString("yyyy\\-mm\\-dd")) +
                               record(0x00E0, le16(0) + le16(0) + QByteArray(16, 0)) +
                               record(0x00E0, le16(0) + le16(170) + QByteArray(16, 0)) +
                               record(0x00E0, le16(0) + le16(14) + QByteArray(16, 0)) +
                               record(0x00E0, le16(0) + le16(20) + QByteArray(16, 0));
    // Row 0 holds 0.85 as a double, and RK 1000 with the whole-number flag. (1250 << 2) | 0x03
    // reads as 1250 / 100 = 12.5, -40 with the whole-number flag shifts back to -10, and
    // 0x3FF80000 is the top half of 1.5. The multiple-RK record then fills row 1 from column 1 to
    // 4, each value with its own format. 7 is general, 45356 under the custom and the built-in
    // date reads 2024-03-05, and 0.25 under the time format reads 06:00:00. Column 5 of row 0 is
    // written after it.
    QTest::newRow("numbers")
        << formats
        << record(0x0203, cellHeader(0, 0) + le64(0.85)) +
               record(0x027E, cellHeader(0, 1) + rk((1000u << 2) | 0x02)) + // integer
               record(0x027E, cellHeader(0, 2) + rk((1250u << 2) | 0x03)) + // 1250 / 100
               record(0x027E, cellHeader(0, 3) + rk(static_cast<quint32>(-10 * 4) | 0x02)) +
               record(0x027E, cellHeader(0, 4) + rk(0x3FF80000u)) + // the top of 1.5
               record(0x00BD, le16(1) + le16(1) + le16(0) + rk((7u << 2) | 0x02) + le16(1) +
                                  rk((45356u << 2) | 0x02) + le16(2) + rk((45356u << 2) | 0x02) +
                                  le16(3) + rk(0x3FD00000u) + le16(4)) +
               record(0x0203, cellHeader(0, 5) + le64(123456789012.0))
        << QStringList{u"1: 0.85|1000|12.5|-10|1.5|123456789012"_s,
                       u"2: |7|2024-03-05|2024-03-05|06:00:00"_s};

    // Each formula result is eight bytes: a type byte, and at the end 0xFF 0xFF, which marks the
    // result as no number. Type 0 is a text that follows in its own record, 1 a boolean with its
    // value in the third byte, 2 an error with its code there, and 3 an empty text.
    const QByteArray textResult = QByteArray(1, 0) + QByteArray(5, 0) + QByteArray(2, '\xFF');
    const QByteArray booleanResult =
        QByteArray("\x01\x00\x01", 3) + QByteArray(3, 0) + QByteArray(2, '\xFF');
    const QByteArray errorResult =
        QByteArray("\x02\x00\x07", 3) + QByteArray(3, 0) + QByteArray(2, '\xFF');
    const QByteArray emptyResult = QByteArray(1, 3) + QByteArray(5, 0) + QByteArray(2, '\xFF');
    // Zeros fill the rest of each formula record after its result.
    const QByteArray formulaTail = le16(0) + le32(0) + le16(0);
    // Row 1 gets 125 from a numeric result, and "ab货物" from a text that declares 4 characters and
    // finishes in two-byte form. Then come TRUE, #DIV/0!, an empty result, and the two 0x0205
    // cells: value 0 with flag 0 reads FALSE, and 0x2A with flag 1 reads #N/A. A blank cell and
    // the two-byte label 文字 end the row. The label at row 0, written last, still comes out as the
    // first row.
    QTest::newRow("formulas, booleans, errors, texts")
        << QByteArray()
        << record(0x0006, cellHeader(1, 0) + le64(125) + formulaTail) +
               record(0x0006, cellHeader(1, 1) + textResult + formulaTail) +
               // A shared formula's record may stand between the formula and its text, and
               // the text goes on in a CONTINUE record with two-byte characters.
               record(0x04BC, QByteArray(8, 0)) + record(0x0207, le16(4) + '\0' + "ab") +
               record(0x003C, QByteArray(1, 0x01) + wide(u"货物"_s)) +
               record(0x0006, cellHeader(1, 2) + booleanResult + formulaTail) +
               record(0x0006, cellHeader(1, 3) + errorResult + formulaTail) +
               record(0x0006, cellHeader(1, 4) + emptyResult + formulaTail) +
               record(0x0205, cellHeader(1, 5) + QByteArray(2, 0)) +
               record(0x0205, cellHeader(1, 6) + QByteArray("\x2A\x01", 2)) +
               record(0x0201, cellHeader(1, 7)) +
               record(0x0204, cellHeader(1, 8) + le16(2) + QByteArray(1, 0x01) + wide(u"文字"_s)) +
               // A cell written before the row above it.
               record(0x0204, cellHeader(0, 0) + narrowString("first"))
        << QStringList{u"1: first"_s, u"2: 125|ab货物|TRUE|#DIV/0!||FALSE|#N/A||文字"_s};

    // A chart on the sheet keeps its data in number records of its own substream.
    QTest::newRow("a chart's data inside the sheet")
        << QByteArray()
        << record(0x0203, cellHeader(0, 0) + le64(1)) +
               record(0x0809, le16(0x0600) + le16(0x0020) + QByteArray(12, 0)) +
               record(0x0203, cellHeader(5, 5) + le64(99)) + record(0x000A, {}) +
               record(0x0203, cellHeader(0, 1) + le64(2))
        << QStringList{u"1: 1|2"_s};
}

void HistoryImportTest::readsXlsRecordsAsTheFormatHasThem()
{
    QFETCH(QByteArray, globals);
    QFETCH(QByteArray, cells);
    QFETCH(QStringList, rows);
    SheetContent sheet;
    // Reads the hand-built stream directly, without a compound file around it.
    const WorkbookReadResult result =
        detail::readXlsStream(workbookStream(globals, cells), u"手工.xls"_s, &sheet, {}, {});
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(sheet.sheetName, u"表"_s);
    QCOMPARE(shown(sheet), rows);
}

void HistoryImportTest::refusesXlsRecordsThatRunPastWhatIsThere_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("said");
    // One shared string, "abc". valid is a stream the reader accepts, which the cut cases below
    // shorten.
    const QByteArray strings = record(0x00FC, le32(1) + le32(1) + narrowString("abc"));
    const QByteArray valid = workbookStream(strings, labelSst(0, 0, 0));

    // The number record's header claims 4000 bytes of data while 20 remain.
    QTest::newRow("a record longer than the stream")
        << workbookStream(strings,
                          labelSst(0, 0, 0) + le16(0x0203) + le16(4000) + QByteArray(20, 0))
        << u"超出了工作簿流的末尾"_s;
    // Drops the sheet's 4-byte EOF and puts one byte in its place, leaving one byte of a four-byte
    // header.
    QTest::newRow("half a record header")
        << valid.left(valid.size() - 4) + "\x03" << u"半个记录头"_s;
    // Index 1 into a table of one string.
    QTest::newRow("a shared string index past the table")
        << workbookStream(strings, labelSst(0, 0, 1)) << u"共享字符串表只有 1 个"_s;
    // The string declares 50 characters, but its record holds 3.
    QTest::newRow("a shared string longer than its record")
        << workbookStream(record(0x00FC, le32(1) + le32(1) + le16(50) + '\0' + "abc"), {})
        << u"超出了它的记录"_s;
    // Declares 9 characters but holds 2. The cell at row 0, column 0 is named A1 in the message.
    QTest::newRow("a text cell longer than its record")
        << workbookStream({}, record(0x0204, cellHeader(0, 0) + le16(9) + '\0' + "ab"))
        << u"单元格A1的文字超出了它的记录"_s;
    // The formula at zero-based (2, 1), named B3, says a text follows. The text record declares
    // 300 characters with the two-byte flag but holds only 2 bytes.
    QTest::newRow("a formula text longer than its record")
        << workbookStream({}, record(0x0006, cellHeader(2, 1) + QByteArray(6, 0) +
                                                 QByteArray(2, '\xFF') + QByteArray(8, 0)) +
                                  record(0x0207, le16(300) + "\x01"
                                                             "ab"))
        << u"单元格B3的公式结果超出了它的记录"_s;
    // Six header bytes and one more make 7 bytes, too few for a number.
    QTest::newRow("a number record too short")
        << workbookStream({}, record(0x0203, cellHeader(0, 0) + "\x01")) << u"只有 7 字节"_s;
    // The sheet's BOF and EOF records are 20 and 4 bytes.
    QTest::newRow("a sheet that points past the stream")
        << workbookStream(strings, {}).chopped(24) << u"没有工作表的开始记录"_s;
    // Only the sheet's EOF is gone.
    QTest::newRow("a sheet without its end") << valid.left(valid.size() - 4) << u"没有结束记录"_s;
}

void HistoryImportTest::refusesXlsRecordsThatRunPastWhatIsThere()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, said);
    SheetContent sheet;
    const WorkbookReadResult result =
        detail::readXlsStream(stream, u"/某处/坏.xls"_s, &sheet, {}, {});
    QCOMPARE(result.failure, WorkbookFailure::NotWorkbook);
    // The message names the file by its base name, without the folder /某处/, and opens with the
    // same sentence for each of these damaged streams.
    QVERIFY2(result.error.startsWith(u"“坏.xls”不是可读的Excel工作簿"_s), qPrintable(result.error));
    QVERIFY2(result.error.contains(said), qPrintable(result.error));
    QVERIFY(sheet.rows.isEmpty());
}

void HistoryImportTest::tellsWhyAnXlsCannotBeImported_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("said");
    // A workbook with a password record among its globals is refused with a message naming the
    // password as the reason.
    QTest::newRow("a password") << workbookStream(record(0x002F, QByteArray(6, 0)), {})
                                << u"工作簿“坏.xls”有密码保护"_s;
    // A BOF whose first field is 0x0500 instead of workbookStream's 0x0600, followed at once by an
    // EOF.
    QTest::newRow("Excel 5.0") << record(0x0809, le16(0x0500) + le16(0x0005) + QByteArray(4, 0)) +
                                      record(0x000A, {})
                               << u"工作簿“坏.xls”是Excel 5.0/95或更早的格式"_s;
}

void HistoryImportTest::tellsWhyAnXlsCannotBeImported()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, said);
    SheetContent sheet;
    const WorkbookReadResult result = detail::readXlsStream(stream, u"坏.xls"_s, &sheet, {}, {});
    QCOMPARE(result.failure, WorkbookFailure::NotWorkbook);
    // The reason comes first, naming the workbook in quotes.
    QVERIFY2(result.error.startsWith(said), qPrintable(result.error));
}

void HistoryImportTest::refusesSheetsThatGrowPastTheirBounds_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<WorkbookFailure>("failure");
    QTest::addColumn<QString>("said");
    // A few kilobytes that made the reader pad every row to 16,384 cells.
    const QByteArray farRight = "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>";
    // Every row is also numbered 1, but the reading reports the first row's column 16384, so the
    // column refusal comes before the repeated number is seen.
    QTest::newRow("60,000 rows at XFD, all numbered 1")
        << farRight.repeated(60000) << WorkbookFailure::TooLarge << u"单元格XFD1在第 16384 列"_s;
    // IW is column 257, one past IV, the last of the 256 columns kept.
    QTest::newRow("a cell one past the columns kept")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"IW1\"><v>2</v></c></row>")
        << WorkbookFailure::TooLarge << u"只能导入前 256 列（A到IV列）"_s;
    // The same row number twice is counted as damage, not size, and so gives NotWorkbook.
    QTest::newRow("a row number twice")
        << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").repeated(2)
        << WorkbookFailure::NotWorkbook << u"第1行出现了两次"_s;
    QTest::newRow("rows out of order") << QByteArray("<row r=\"5\"><c r=\"A5\"><v>1</v></c></row>"
                                                     "<row r=\"3\"><c r=\"A3\"><v>1</v></c></row>")
                                       << WorkbookFailure::NotWorkbook << u"第3行出现在第5行之后"_s;
    // Rows as wide as may be kept, more of them than the cells kept (made few for the test).
    QByteArray wideRows;
    for (int row = 1; row <= 500; ++row)
        wideRows += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"IV" +
                    QByteArray::number(row) + "\"><v>1</v></c></row>";
    // Each row's single cell sits in IV, column 256, so each row counts as 256 cells. 39 rows make
    // 9984, and the 40th brings 10240, past the limit of 10000 set below.
    QTest::newRow("more cells than are kept")
        << wideRows << WorkbookFailure::TooLarge << u"到第40行已超过 10000 个单元格"_s;
}

void HistoryImportTest::refusesSheetsThatGrowPastTheirBounds()
{
    QFETCH(QByteArray, rows);
    QFETCH(WorkbookFailure, failure);
    QFETCH(QString, said);
    QTemporaryDir directory;
    const QString file = directory.filePath(u"宽.xlsx"_s);
    QVERIFY(writeZip(
        file, minimalWorkbook("<worksheet><sheetData>" + rows + "</sheetData></worksheet>")));
    ReadLimits limits;
    // Lowers only the cell limit; the other limits keep their defaults.
    limits.cells = 10000;
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(file, &sheet, {}, limits);
    QCOMPARE(result.failure, failure);
    QVERIFY2(result.error.contains(u"“宽.xlsx”"_s), qPrintable(result.error));
    QVERIFY2(result.error.contains(said), qPrintable(result.error));
    // A refused sheet leaves no rows behind, not even the rows read before the refusal.
    QVERIFY(sheet.rows.isEmpty());
}

void HistoryImportTest::previewStartsAtTheStartRow_data()
{
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QList<int>>("sheetRows");
    // 0 (a cancelled input box) and 1 take the title row as a row of the list too.
    QTest::newRow("0") << 0 << QList<int>{1, 2, 3, 5, 6};
    QTest::newRow("1") << 1 << QList<int>{1, 2, 3, 5, 6};
    QTest::newRow("2") << 2 << QList<int>{2, 3, 5, 6};
    // The empty row 4 is never a row of the list; starting on it starts at the next.
    QTest::newRow("4") << 4 << QList<int>{5, 6};
    // Past the last row the list is empty, with no failure.
    QTest::newRow("past the end") << 9 << QList<int>{};
}

void HistoryImportTest::previewStartsAtTheStartRow()
{
    if (!haveSpreadsheetProgram())
        QSKIP("ssconvert (gnumeric) is not installed");
    QFETCH(int, startRow);
    QFETCH(QList<int>, sheetRows);
    QTemporaryDir directory;
    SheetContent sheet;
    // historyCsv as a workbook gives rows 1, 2, 3, 5 and 6.
    QVERIFY(readFirstSheet(workbookFromCsv(directory, historyCsv, u"h.xls"_s), &sheet).ok());
    const ImportPreview preview = previewRows(sheet, startRow);
    // The titles are the default ones whatever the start row.
    QCOMPARE(preview.titles, defaultImportTitles());
    QList<int> numbers;
    for (const ImportRow &row : preview.rows)
        numbers << row.sheetRow;
    QCOMPARE(numbers, sheetRows);
    // A short row stays short; its missing cells read as empty where a line is made of it.
    for (const ImportRow &row : preview.rows) {
        // Row 5 holds only the site and the goods, so its fourth cell, the unit, comes in as an
        // empty string.
        if (row.sheetRow == 5)
            QCOMPARE(importedLine(row.cells, QDate(2024, 1, 1)).unit, QString());
    }
}

void HistoryImportTest::refusesFilesItCannotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<WorkbookFailure>("failure");
    // A null content writes no file, so the name does not exist. The empty file below uses a
    // non-null empty array and is written.
    QTest::newRow("missing file") << u"missing.xls"_s << QByteArray()
                                  << WorkbookFailure::Unreadable;
    QTest::newRow("empty file") << u"empty.xls"_s << QByteArray("") << WorkbookFailure::NotWorkbook;
    QTest::newRow("a text file") << u"notes.xlsx"_s << QByteArray("仓库名称,商品名称\n")
                                 << WorkbookFailure::NotWorkbook;
    // The compound file signature and zeros up to 512 bytes, with nothing after them.
    QTest::newRow("compound file header only")
        << u"broken.xls"_s << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0')
        << WorkbookFailure::NotWorkbook;
}

void HistoryImportTest::refusesFilesItCannotRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(WorkbookFailure, failure);
    QTemporaryDir directory;
    const QString file = directory.filePath(name);
    if (!content.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(file, &sheet);
    QCOMPARE(result.failure, failure);
    // Each refusal names the file.
    QVERIFY(result.error.contains(name));
    QVERIFY(sheet.rows.isEmpty());
}

void HistoryImportTest::refusesDamagedAndHostileWorkbooks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<WorkbookFailure>("failure");
    QTest::newRow("xlsx cut short") << u"truncated.xlsx"_s << WorkbookFailure::NotWorkbook;
    QTest::newRow("xls cut short") << u"truncated.xls"_s << WorkbookFailure::NotWorkbook;
    QTest::newRow("no sheet") << u"nosheet.xlsx"_s << WorkbookFailure::NoSheet;
    QTest::newRow("sheet that expands too far") << u"bomb.xlsx"_s << WorkbookFailure::TooLarge;
    QTest::newRow("nested entities") << u"laughs.xlsx"_s << WorkbookFailure::TooLarge;
    QTest::newRow("broken XML") << u"badxml.xlsx"_s << WorkbookFailure::NotWorkbook;
}

void HistoryImportTest::refusesDamagedAndHostileWorkbooks()
{
    QFETCH(QString, kind);
    QFETCH(WorkbookFailure, failure);
    QTemporaryDir directory;
    const QString file = directory.filePath(kind);
    // The limits are made small so a hostile file need not be big to go past them; the
    // program's own are the same checks with larger numbers.
    ReadLimits limits;
    // 1 MiB of sheet XML, a quarter of the 4 MiB the bomb expands to.
    limits.sheetXmlBytes = 1024 * 1024;
    if (kind.startsWith(u"truncated"_s)) {
        if (!haveSpreadsheetProgram())
            QSKIP("ssconvert (gnumeric) is not installed");
        // mid(9) drops "truncated" and keeps the extension, giving whole.xls or whole.xlsx.
        const QString whole = workbookFromCsv(directory, historyCsv, u"whole"_s + kind.mid(9));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Keeps two thirds of the bytes.
        out.write(bytes.left(bytes.size() * 2 / 3));
    } else if (kind == u"nosheet.xlsx"_s) {
        auto parts = minimalWorkbook(QByteArray());
        // Replaces the third part of the list with a workbook whose sheets element is empty.
        parts[2].second = "<?xml version=\"1.0\"?><workbook "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<sheets/></workbook>";
        QVERIFY(writeZip(file, parts));
    } else if (kind == u"bomb.xlsx"_s) {
        // 4 MB of one repeated row that deflates to a few kilobytes.
        QByteArray sheetXml = "<worksheet><sheetData>";
        const QByteArray row = "<row><c t=\"inlineStr\"><is><t>炸弹</t></is></c></row>";
        // Repeats the row as many times as fit into 4 MiB.
        sheetXml += row.repeated(4 * 1024 * 1024 / row.size());
        sheetXml += "</sheetData></worksheet>";
        QVERIFY(writeZip(file, minimalWorkbook(sheetXml)));
    } else if (kind == u"laughs.xlsx"_s) {
        QByteArray entities;
        entities += "<!ENTITY lol0 \"lol\">";
        // Each entity holds ten references to the one before, so lol9 expands to 10^9 copies of
        // "lol": 3×10^9 characters from a few hundred bytes of markup.
        for (int i = 1; i < 10; ++i) {
            entities += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
                        QByteArray("&lol" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
        }
        QVERIFY(writeZip(file,
                         minimalWorkbook("<?xml version=\"1.0\"?><!DOCTYPE worksheet [" + entities +
                                         "]><worksheet><sheetData><row><c t=\"inlineStr\">"
                                         "<is><t>&lol9;</t></is></c></row></sheetData>"
                                         "</worksheet>")));
    } else {
        // The <c> element is never closed before </row>.
        QVERIFY(writeZip(file, minimalWorkbook("<worksheet><sheetData><row><c r=\"A1\">"
                                               "<v>1</v></row></sheetData></worksheet>")));
    }
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(file, &sheet, {}, limits);
    QCOMPARE(result.failure, failure);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(sheet.rows.isEmpty());
}

void HistoryImportTest::readsBackWhatTheExportWrote_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("xls") << u"export.xls"_s;
    QTest::newRow("xlsx") << u"export.xlsx"_s;
}

void HistoryImportTest::readsBackWhatTheExportWrote()
{
    // The export writes every cell as text, so texts that look like numbers, dates or formulas
    // come back as written, not as what they would read as.
    QFETCH(QString, fileName);
    const QStringList captions = {u"仓库名称"_s, u"商品名称"_s, u"数量"_s, u"备注"_s, u"..."_s};
    // The cells include texts a reader could take for a number (0.850, 12.50, 1e5, 007), a formula
    // (=1+1), a date or a boolean. There are also quotes, leading and trailing spaces, a line
    // break, an empty cell, and 255 characters in one cell.
    const QList<QStringList> rows = {
        {u"一号工地"_s, u"螺丝 M8"_s, u"0.850"_s, u"=1+1"_s, u"007"_s},
        {u"二号工地"_s, QString(), u"12.50"_s, u"2024-03-05"_s, u"O'Brien \"引号\""_s},
        {u"  前后空格  "_s, u"换行\n第二行"_s, u"1e5"_s, QString(256 - 1, u'长'), u"TRUE"_s},
    };
    QTemporaryDir directory;
    const QString file = directory.filePath(fileName);
    // The export is given the sheet name 一号工地, which the reading must return.
    const ExportResult written = exportRows(TableRows(captions, rows), u"一号工地"_s, file);
    QVERIFY2(written.outcome == ExportOutcome::Written, qPrintable(written.error));
    SheetContent sheet;
    const WorkbookReadResult read = readFirstSheet(file, &sheet);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(sheet.sheetName, u"一号工地"_s);
    // The expected sheet is the caption row followed by the data rows.
    QList<QStringList> expected = {captions};
    expected += rows;
    QList<QStringList> cells;
    for (const SheetRow &row : sheet.rows) {
        QStringList padded = row.cells;
        // Short rows are padded to the caption count, so a dropped trailing empty cell is not
        // counted as a difference.
        while (padded.size() < captions.size())
            padded << QString();
        cells << padded;
    }
    QCOMPARE(cells, expected);
}

void HistoryImportTest::numbersComeInAsTheirShortestText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.85") << 0.85 << u"0.85"_s;
    // 0.1 + 0.2 is not 0.3 as a double; the shortest text that reads back to it has 17 significant
    // digits.
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    QTest::newRow("1000") << 1000.0 << u"1000"_s;
    QTest::newRow("12.5") << 12.5 << u"12.5"_s;
    QTest::newRow("negative") << -2.5 << u"-2.5"_s;
    QTest::newRow("big whole number") << 123456789012.0 << u"123456789012"_s;
    QTest::newRow("small fraction") << 0.000125 << u"0.000125"_s;
    // -0.0 comes in as 0, without a sign.
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    // Very small numbers use exponent notation instead of a long run of zeros.
    QTest::newRow("tiny") << 1e-30 << u"1e-30"_s;
}

void HistoryImportTest::numbersComeInAsTheirShortestText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(shortestNumberText(value), text);
    // The text must read back to the value itself, so no digit is lost.
    QCOMPARE(text.toDouble(), value);
}

void HistoryImportTest::storesRowsAsPendingLines_data()
{
    // One row per database backend.
    addBackendRows();
}

void HistoryImportTest::storesRowsAsPendingLines()
{
    QFETCH(Backend, backend);
    LedgerFixture ledger(backend);
    // Registers 一号工地 as the only known site.
    ledger.insert(LedgerTable::Sites, {u"仓库名称B"_s}, {u"一号工地"_s});
    // Sheet row numbers start at 2, so index 1 is sheet row 3 and index 4 is sheet row 6.
    const QList<ImportRow> rows = importRows({
        {u"一号工地"_s, u"螺丝"_s, u"M8"_s, u"个"_s, u"abc"_s, u"12.50"_s, u"10.625"_s, u"备注"_s,
         u"CD001"_s, u"多出的列"_s},
        // A goods name longer than the table holds: refused, the others are stored.
        {u"一号工地"_s, QString(256, u'长'), QString(), QString(), u"1"_s},
        // A short row: the missing cells are empty.
        {u"外地工地"_s, u"水泥"_s},
        {QString(), QString(), QString()},
        // A quantity no amount can be made of.
        {u"一号工地"_s, u"钢管"_s, QString(), QString(), u"1e300"_s},
    });
    QSet<QString> unknown;
    // The rows name 一号工地, 外地工地 and, in the empty row, no site. Only the registered site is known,
    // so the empty name counts as unknown too.
    QVERIFY(unknownSites(ledger.data.shared, rows, &unknown));
    QCOMPARE(unknown, (QSet<QString>{u"外地工地"_s, QString()}));

    const ImportReport report = storeImportedRows(ledger.data.shared, rows, QDate(2024, 5, 6));
    QVERIFY2(report.storeError.isEmpty(), qPrintable(report.storeError));
    // Two rows are stored. One is the first row, whose abc quantity is stored as 0 and whose tenth
    // cell is dropped; the other is the short 外地工地 row. The all-empty row is neither stored nor
    // refused.
    QCOMPARE(report.stored, 2);
    QCOMPARE(report.refused.size(), 2);
    // A refusal gives the row's index in the list, not its sheet row.
    QCOMPARE(report.refused.at(0).index, 1);
    QVERIFY(report.refused.at(0).reason.contains(u"商品名称"_s));
    QCOMPARE(report.refused.at(1).index, 4);
    QVERIFY(report.refused.at(1).reason.contains(u"商品数量"_s));
    QVERIFY(!report.complete());
    // The refusal text uses the sheet row, 3 for index 1, followed by the row's cells joined by
    // bars.
    QVERIFY(refusalText(rows.at(1), report.refused.at(0).reason)
                .startsWith(u"写入数据失败，原因为：第3行（一号工地 | "_s));
    // Both lines have quantity 0, the price 12.50 is stored as 12.5, the short row has an empty CD
    // number, and every new line is 未审批. The last three columns stay empty.
    QCOMPARE(ledger.rows(LedgerTable::PendingLines, storedColumns),
             (QStringList{
                 u"一号工地|CD001|螺丝|M8|个|0|12.5|10.625|备注|未审批|||"_s,
                 u"外地工地||水泥|||0|0|||未审批|||"_s,
             }));
    // Only the first ten characters, the date, are compared with the date given to the store.
    for (const QString &date : ledger.rows(LedgerTable::PendingLines, {u"入库日期"_s}))
        QCOMPARE(date.left(10), u"2024-05-06"_s);
    // The rows of two sites: the trail's one row names none.
    const QList<AuditRecord> trail = trailRows(ledger.data.shared);
    QCOMPARE(trail.size(), 1);
    // The trail row shows IDs 1-2 for the two new lines, a count of 2, and no site, because the
    // rows are of two sites.
    QCOMPARE(trailRowText(trail.first()),
             expectedTrailRow({}, AuditAction::Import, u"采购出入库"_s, u"1-2"_s, {}, {}, 2));
}

void HistoryImportTest::aFailingStoreStoresNothing_data()
{
    addBackendRows();
}

void HistoryImportTest::aFailingStoreStoresNothing()
{
    QFETCH(Backend, backend);
    LedgerFixture ledger(backend);
    // An existing line that must survive the failed import.
    ledger.insert(LedgerTable::PendingLines, {u"仓库名称"_s}, {u"原有"_s});
    QList<QStringList> many;
    for (int i = 0; i < 250; ++i)
        many << QStringList{u"一号工地"_s, u"第%1件"_s.arg(i), QString(), QString(), u"1"_s};
    // The store refuses the last row only: the rows before it are rolled back with it.
    const QStringList refuseLast =
        backend == Backend::Sqlite
            ? QStringList{u"CREATE TRIGGER refuse_last BEFORE INSERT ON \"采购出入库\" "
                          "WHEN NEW.\"商品名称\" = '第249件' "
                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"_s}
            : QStringList{u"CREATE FUNCTION refuse_last() RETURNS trigger LANGUAGE plpgsql AS $$ "
                          "BEGIN IF NEW.\"商品名称\" = '第249件' THEN "
                          "RAISE EXCEPTION 'refused by the test'; END IF; RETURN NEW; END $$"_s,
                          u"CREATE TRIGGER refuse_last BEFORE INSERT ON \"采购出入库\" "
                          "FOR EACH ROW EXECUTE FUNCTION refuse_last()"_s};
    // SQLite needs one statement for the trigger; PostgreSQL needs a function and a trigger that
    // calls it.
    for (const QString &sql : refuseLast)
        QVERIFY2(ledger.data.shared.execute(sql), qPrintable(ledger.data.shared.lastError()));
    // Row 250, the last of the list, is refused by the trigger after 249 inserts.
    const ImportReport report =
        storeImportedRows(ledger.data.shared, importRows(many), QDate(2024, 5, 6));
    QVERIFY(report.storeError.contains(u"refused by the test"_s));
    QCOMPARE(report.stored, 0);
    QVERIFY(!report.complete());
    // Only the existing line remains; the 249 rows before the refused one are gone.
    QCOMPARE(ledger.rows(LedgerTable::PendingLines, {u"仓库名称"_s}), QStringList{u"原有"_s});
    // An import that stored nothing leaves no trail row.
    QCOMPARE(trailRows(ledger.data.shared).size(), 0);
}

void HistoryImportTest::importIsOneTrailRow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("trailRefused");
    // Two rows per backend: one where the import is stored, and one where the trail table refuses
    // inserts.
    for (const auto &[name, backend] : backends()) {
        QTest::newRow((name + " stored").constData()) << backend << false;
        QTest::newRow((name + " trail refused").constData()) << backend << true;
    }
}

// An import of a few batches of rows of one site is one row of the trail, with every new line's
// ID; when the trail refuses its row, nothing of the import is kept.
void HistoryImportTest::importIsOneTrailRow()
{
    QFETCH(Backend, backend);
    QFETCH(bool, trailRefused);
    LedgerFixture ledger(backend);
    // The existing line takes ID 1, so the 250 new ones are 2 to 251.
    ledger.insert(LedgerTable::PendingLines, {u"仓库名称"_s}, {u"原有"_s});
    // Makes inserts into the audit table fail; the store error then carries the fixture's refusal
    // text.
    if (trailRefused)
        ledger.refuse(u"INSERT"_s, auditTable().stored().name());
    // The operator name the trail row must carry.
    ledger.data.shared.setOperator(u"导入员"_s);
    QList<QStringList> many;
    for (int i = 0; i < 250; ++i)
        many << QStringList{u"一号工地"_s, u"第%1件"_s.arg(i), QString(), QString(), u"1"_s};

    const ImportReport report =
        storeImportedRows(ledger.data.shared, importRows(many), QDate(2024, 5, 6));

    QCOMPARE(report.storeError.contains(u"refused by the test"_s), trailRefused);
    QCOMPARE(report.stored, trailRefused ? 0 : 250);
    // 251 lines including the existing one, or that one alone when the trail refused.
    QCOMPARE(ledger.rows(LedgerTable::PendingLines, {u"ID"_s}).size(), trailRefused ? 1 : 251);
    const QList<AuditRecord> trail = trailRows(ledger.data.shared);
    QCOMPARE(trail.size(), trailRefused ? 0 : 1);
    if (!trailRefused) {
        // One trail row covers all 250 lines. It names the operator, the table, IDs 2-251, the
        // site 一号工地 and the count 250.
        QCOMPARE(trailRowText(trail.first()),
                 expectedTrailRow(u"导入员"_s, AuditAction::Import, u"采购出入库"_s, u"2-251"_s, {},
                                  u"一号工地"_s, 250));
    }
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(HistoryImportTest)
#include "tst_history_import.moc"
