#include "data/purchase_line.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "exchange/history_import.h"
#include "exchange/spreadsheet_export.h"
#include "exchange/workbook_reader.h"
#include "import_fixtures.h"
#include "ledger_fixture.h"
#include "widgets/row_source.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(cxycg::WorkbookFailure)

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// The sheet as "row number: cell|cell|…" lines, for comparing at a glance.
QStringList shown(const SheetContent &sheet)
{
    QStringList lines;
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

QList<ImportRow> importRows(const QList<QStringList> &rows)
{
    QList<ImportRow> list;
    for (qsizetype i = 0; i < rows.size(); ++i)
        list.append({static_cast<int>(i) + 2, rows.at(i)});
    return list;
}

const QStringList storedColumns = {u"仓库名称"_s, u"CD单号"_s,   u"商品名称"_s, u"商品规格"_s,
                                   u"商品单位"_s, u"商品数量"_s, u"采购单价"_s, u"采购金额"_s,
                                   u"备注"_s,     u"审批签名"_s, u"销售单价"_s, u"销售金额"_s,
                                   u"CD编号"_s};

} // namespace

class HistoryImportTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatASpreadsheetProgramWrote_data();
    void readsWhatASpreadsheetProgramWrote();
    void readsTheFirstSheetOfAWorkbookByItsRelationships();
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
};

void HistoryImportTest::readsWhatASpreadsheetProgramWrote_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("xls") << u"history.xls"_s;
    QTest::newRow("xlsx") << u"history.xlsx"_s;
}

void HistoryImportTest::readsWhatASpreadsheetProgramWrote()
{
    if (!haveSpreadsheetProgram())
        QSKIP("ssconvert (gnumeric) is not installed");
    QFETCH(QString, fileName);
    QTemporaryDir directory;
    const QString workbook = workbookFromCsv(directory, historyCsv, fileName);
    QVERIFY(!workbook.isEmpty());
    SheetContent sheet;
    const WorkbookReadResult result = readFirstSheet(workbook, &sheet);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(shown(sheet), historyRows);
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
    QCOMPARE(shown(sheet), (QStringList{
                               u"2: 一号工地||螺丝 M8||0.85|1000"_s,
                               u"4: |内联||一号工地x|0.125|TRUE|FALSE|#DIV/0!"_s,
                               u"5: 2024-03-05|2024-03-05 12:00:00|06:00:00|45356"_s,
                           }));
    QCOMPARE(sheet.columnCount, 8);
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
    QVERIFY(readFirstSheet(workbookFromCsv(directory, historyCsv, u"h.xls"_s), &sheet).ok());
    const ImportPreview preview = previewRows(sheet, startRow);
    QCOMPARE(preview.titles, defaultImportTitles());
    QList<int> numbers;
    for (const ImportRow &row : preview.rows)
        numbers << row.sheetRow;
    QCOMPARE(numbers, sheetRows);
    // A short row stays short; its missing cells read as empty where a line is made of it.
    for (const ImportRow &row : preview.rows) {
        if (row.sheetRow == 5)
            QCOMPARE(importedLine(row.cells, QDate(2024, 1, 1)).unit, QString());
    }
}

void HistoryImportTest::refusesFilesItCannotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<WorkbookFailure>("failure");
    QTest::newRow("missing file") << u"missing.xls"_s << QByteArray()
                                  << WorkbookFailure::Unreadable;
    QTest::newRow("empty file") << u"empty.xls"_s << QByteArray("") << WorkbookFailure::NotWorkbook;
    QTest::newRow("a text file") << u"notes.xlsx"_s << QByteArray("仓库名称,商品名称\n")
                                 << WorkbookFailure::NotWorkbook;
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
    limits.sheetXmlBytes = 1024 * 1024;
    if (kind.startsWith(u"truncated"_s)) {
        if (!haveSpreadsheetProgram())
            QSKIP("ssconvert (gnumeric) is not installed");
        const QString whole = workbookFromCsv(directory, historyCsv, u"whole"_s + kind.mid(9));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() * 2 / 3));
    } else if (kind == u"nosheet.xlsx"_s) {
        auto parts = minimalWorkbook(QByteArray());
        parts[2].second = "<?xml version=\"1.0\"?><workbook "
                          "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                          "<sheets/></workbook>";
        QVERIFY(writeZip(file, parts));
    } else if (kind == u"bomb.xlsx"_s) {
        // 4 MB of one repeated row that deflates to a few kilobytes.
        QByteArray sheetXml = "<worksheet><sheetData>";
        const QByteArray row = "<row><c t=\"inlineStr\"><is><t>炸弹</t></is></c></row>";
        sheetXml += row.repeated(4 * 1024 * 1024 / row.size());
        sheetXml += "</sheetData></worksheet>";
        QVERIFY(writeZip(file, minimalWorkbook(sheetXml)));
    } else if (kind == u"laughs.xlsx"_s) {
        QByteArray entities;
        entities += "<!ENTITY lol0 \"lol\">";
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
    const QList<QStringList> rows = {
        {u"一号工地"_s, u"螺丝 M8"_s, u"0.850"_s, u"=1+1"_s, u"007"_s},
        {u"二号工地"_s, QString(), u"12.50"_s, u"2024-03-05"_s, u"O'Brien \"引号\""_s},
        {u"  前后空格  "_s, u"换行\n第二行"_s, u"1e5"_s, QString(256 - 1, u'长'), u"TRUE"_s},
    };
    QTemporaryDir directory;
    const QString file = directory.filePath(fileName);
    const ExportResult written = exportRows(TableRows(captions, rows), u"一号工地"_s, file);
    QVERIFY2(written.outcome == ExportOutcome::Written, qPrintable(written.error));
    SheetContent sheet;
    const WorkbookReadResult read = readFirstSheet(file, &sheet);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(sheet.sheetName, u"一号工地"_s);
    QList<QStringList> expected = {captions};
    expected += rows;
    QList<QStringList> cells;
    for (const SheetRow &row : sheet.rows) {
        QStringList padded = row.cells;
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
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    QTest::newRow("1000") << 1000.0 << u"1000"_s;
    QTest::newRow("12.5") << 12.5 << u"12.5"_s;
    QTest::newRow("negative") << -2.5 << u"-2.5"_s;
    QTest::newRow("big whole number") << 123456789012.0 << u"123456789012"_s;
    QTest::newRow("small fraction") << 0.000125 << u"0.000125"_s;
    QTest::newRow("negative zero") << -0.0 << u"0"_s;
    QTest::newRow("tiny") << 1e-30 << u"1e-30"_s;
}

void HistoryImportTest::numbersComeInAsTheirShortestText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(shortestNumberText(value), text);
    QCOMPARE(text.toDouble(), value);
}

void HistoryImportTest::storesRowsAsPendingLines_data()
{
    addBackendRows();
}

void HistoryImportTest::storesRowsAsPendingLines()
{
    QFETCH(Backend, backend);
    LedgerFixture ledger(backend);
    ledger.insert(LedgerTable::Sites, {u"仓库名称B"_s}, {u"一号工地"_s});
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
    QVERIFY(unknownSites(ledger.data.shared, rows, &unknown));
    QCOMPARE(unknown, (QSet<QString>{u"外地工地"_s, QString()}));

    const ImportReport report = storeImportedRows(ledger.data.shared, rows, QDate(2024, 5, 6));
    QVERIFY2(report.storeError.isEmpty(), qPrintable(report.storeError));
    QCOMPARE(report.stored, 2);
    QCOMPARE(report.refused.size(), 2);
    QCOMPARE(report.refused.at(0).index, 1);
    QVERIFY(report.refused.at(0).reason.contains(u"商品名称"_s));
    QCOMPARE(report.refused.at(1).index, 4);
    QVERIFY(report.refused.at(1).reason.contains(u"商品数量"_s));
    QVERIFY(!report.complete());
    QVERIFY(refusalText(rows.at(1), report.refused.at(0).reason)
                .startsWith(u"写入数据失败，原因为：第3行（一号工地 | "_s));
    QCOMPARE(ledger.rows(LedgerTable::PendingLines, storedColumns),
             (QStringList{
                 u"一号工地|CD001|螺丝|M8|个|0|12.5|10.625|备注|未审批|||"_s,
                 u"外地工地||水泥|||0|0|||未审批|||"_s,
             }));
    for (const QString &date : ledger.rows(LedgerTable::PendingLines, {u"入库日期"_s}))
        QCOMPARE(date.left(10), u"2024-05-06"_s);
}

void HistoryImportTest::aFailingStoreStoresNothing_data()
{
    addBackendRows();
}

void HistoryImportTest::aFailingStoreStoresNothing()
{
    QFETCH(Backend, backend);
    LedgerFixture ledger(backend);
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
    for (const QString &sql : refuseLast)
        QVERIFY2(ledger.data.shared.execute(sql), qPrintable(ledger.data.shared.lastError()));
    const ImportReport report =
        storeImportedRows(ledger.data.shared, importRows(many), QDate(2024, 5, 6));
    QVERIFY(report.storeError.contains(u"refused by the test"_s));
    QCOMPARE(report.stored, 0);
    QVERIFY(!report.complete());
    QCOMPARE(ledger.rows(LedgerTable::PendingLines, {u"仓库名称"_s}), QStringList{u"原有"_s});
}

QTEST_GUILESS_MAIN(HistoryImportTest)
#include "tst_history_import.moc"
