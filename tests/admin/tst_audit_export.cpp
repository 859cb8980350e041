/*
 * Tests the admin audit command, which writes the audit rows of a run directory's ledger to an
 * .xls or .xlsx workbook. Each case builds a fresh TrailRun, which is an SQLite ledger in a
 * temporary directory holding four fixture rows. It runs the command through runAdminCommand with
 * in-memory streams, then reads the sheet back with readFirstSheet and compares the header and
 * each row cell by cell with the fixture's stored texts. The refusal cases check the exit code and
 * the error text, and check that the directory listing stays exactly as it was.
 */
#include "admin/admin_commands.h"
#include "audit/audit_query.h"
#include "audit_fixture.h"
#include "data/database.h"
#include "data/database_backup.h"
#include "exchange/workbook_reader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;
using cxycg::testing::auditRow;

namespace {

// The exit code of one command run, together with all it printed on its output and error streams.
struct Outcome {
    int code;
    QString out;
    QString err;
};

// Both streams write into local QStrings, and they are flushed before returning so that no
// buffered text is lost from out or err.
Outcome runAdmin(const QStringList &arguments)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    // Any password prompt is answered with the same fixed text, and these cases never check
    // whether a prompt happened.
    AdminIo io{outStream, errStream, [](const QString &) {
                   return u"密码123"_s;
               }};
    const int code = runAdminCommand(arguments, io);
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}

// A run directory whose ledger holds the trail's rows of the fixture.
class TrailRun {
public:
    // Any failure while making the ledger aborts the whole test run through qFatal, because no
    // case could run without it.
    TrailRun()
    {
        Database database;
        if (!QDir().mkpath(QFileInfo(databaseFilePath(path())).absolutePath()) ||
            !database.open(DatabaseConfig::sqlite(databaseFilePath(path())), true) ||
            !database.createTemplate(QString()))
            qFatal("cannot make the ledger: %s", qPrintable(database.lastError()));
        // The four times straddle day boundaries: the last second of one day, the first and last
        // seconds of the next day, and the first second of the day after that. This lets the
        // --from and --to cases prove that a day is taken whole, with both ends included.
        records = {auditRow("2026-02-28 23:59:59", u"张三"_s, u"一号库"_s, AuditAction::Entry),
                   auditRow("2026-03-01 00:00:00", u"李四"_s, u"二号库"_s, AuditAction::Approval,
                            u"CK001"_s),
                   auditRow("2026-03-01 23:59:59", u"张三"_s, u"二号库"_s, AuditAction::Correction),
                   auditRow("2026-03-02 00:00:00", u"张三"_s, {}, AuditAction::SiteRenamed)};
        // A value that a spreadsheet would take for a formula, and a line break, kept as text.
        records[2].changes = auditFieldsText({{u"备注"_s, u"=1+1"_s, u"第一行\n第二行"_s}});
        // addAuditRows returns ids in insertion order, and storing them makes each record match
        // the ledger's row, id included.
        const QList<qint64> ids = testing::addAuditRows(database, records);
        for (qsizetype i = 0; i < ids.size(); ++i)
            records[i].id = ids.at(i);
    }

    // path() is the run directory, a subdirectory of the temporary directory, while file(name)
    // sits beside it. Exports therefore land outside the run directory, and file({}) names the
    // temporary directory itself.
    QString path() const { return m_directory.filePath(u"运行"_s); }
    QString file(const QString &name) const { return m_directory.filePath(name); }

    // The fixture rows in insertion order, which the test data indexes by position.
    QList<AuditRecord> records;

private:
    // Removed when the TrailRun is destroyed, so each case starts from a new ledger.
    QTemporaryDir m_directory;
};

// The expected header row, with one caption for each shown column in the enum's order.
QStringList captions()
{
    QStringList texts;
    for (int column = 0; column < auditShownColumnCount; ++column)
        texts << auditColumnCaption(AuditShownColumn(column));
    return texts;
}

// The cells the reader should return for one record. For example, a record whose last two shown
// columns are empty gives a list two entries shorter than the column count.
QStringList cellsOf(const AuditRecord &record)
{
    QStringList texts;
    for (int column = 0; column < auditShownColumnCount; ++column)
        texts << auditStoredText(record, AuditShownColumn(column));
    // The reader ends a row at its last cell that holds a text.
    while (!texts.isEmpty() && texts.constLast().isEmpty())
        texts.removeLast();
    return texts;
}

} // namespace

class AuditExportTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheChosenRowsOldestFirst_data();
    void writesTheChosenRowsOldestFirst();
    void refusesWhatItCannotWrite_data();
    void refusesWhatItCannotWrite();
};

void AuditExportTest::writesTheChosenRowsOldestFirst_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("rows"); // of the fixture, in the sheet's order
    // Every case runs once for each workbook format.
    for (const char *extension : {"xls", "xlsx"}) {
        const QString file = u"审计.%1"_s.arg(QLatin1String(extension));
        // This prefixes each row name with the extension, as in "xlsx one whole day", and fills in
        // the file column.
        const auto row = [&](const char *caption) -> QTestData & {
            return QTest::newRow(QByteArray(extension) + ' ' + caption) << file;
        };
        row("all") << QStringList{} << QList<int>{0, 1, 2, 3};
        // The same day for both bounds keeps the 00:00:00 and 23:59:59 rows. It drops the
        // neighbours that lie one second to either side.
        row("one whole day") << QStringList{u"--from"_s, u"2026-03-01"_s, u"--to"_s,
                                            u"2026-03-01"_s}
                             << QList<int>{1, 2};
        // Row 0 has the same operator but is earlier than the bound, and row 1 is inside the day
        // but belongs to another operator.
        row("an operator from a day")
            << QStringList{u"--operator"_s, u"张三"_s, u"--from"_s, u"2026-03-01"_s}
            << QList<int>{2, 3};
        // --to alone still keeps the 23:59:59 row of that day.
        row("up to a day") << QStringList{u"--to"_s, u"2026-02-28"_s} << QList<int>{0};
        // When no row matches, the command still succeeds and writes a sheet holding only the
        // header, with a count of 0 in the message.
        row("none") << QStringList{u"--operator"_s, u"王五"_s} << QList<int>{};
    }
}

void AuditExportTest::writesTheChosenRowsOldestFirst()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(QList<int>, rows);
    TrailRun run;
    const QString path = run.file(file);

    // The arguments go in this order: the command, the run directory, the options, then the target
    // file.
    const Outcome outcome =
        runAdmin(QStringList{u"audit"_s, run.path()} + options + QStringList{path});

    QCOMPARE(outcome.code, int(ExitOk));
    QCOMPARE(outcome.out, u"已导出 %1 行到 %2\n"_s.arg(rows.size()).arg(path));
    SheetContent sheet;
    const WorkbookReadResult read = readFirstSheet(path, &sheet);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(sheet.sheetName, u"审计记录"_s);
    // The sheet holds the header plus one row per chosen record, and the order in rows is oldest
    // first.
    QCOMPARE(sheet.rows.size(), rows.size() + 1);
    QCOMPARE(sheet.rows.first().cells, captions());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(sheet.rows.at(i + 1).cells, cellsOf(run.records.at(rows.at(i))));
}

void AuditExportTest::refusesWhatItCannotWrite_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    // A name that does not end in .xls or .xlsx is a usage error.
    QTest::newRow("csv") << QStringList{} << u"审计.csv"_s << int(ExitUsage)
                         << u"文件名须以 .xls 或 .xlsx 结尾"_s;
    QTest::newRow("no extension") << QStringList{} << u"审计"_s << int(ExitUsage)
                                  << u"文件名须以 .xls 或 .xlsx 结尾"_s;
    // A date that does not exist on the calendar and a date written with slashes both fail as
    // usage errors that name the option.
    QTest::newRow("a day that is not")
        << QStringList{u"--from"_s, u"2026-02-30"_s} << u"审计.xlsx"_s << int(ExitUsage)
        << u"--from 须为 YYYY-MM-DD 形式的日期"_s;
    QTest::newRow("a day in another form")
        << QStringList{u"--to"_s, u"2026/03/01"_s} << u"审计.xls"_s << int(ExitUsage)
        << u"--to 须为 YYYY-MM-DD 形式的日期"_s;
    // The command line is valid here, so a missing parent directory gives ExitFailed rather than
    // ExitUsage.
    QTest::newRow("no such directory")
        << QStringList{} << u"没有/审计.xls"_s << int(ExitFailed) << u"目录不存在"_s;
}

// Nothing is written, under the name or beside it.
void AuditExportTest::refusesWhatItCannotWrite()
{
    QFETCH(QStringList, options);
    QFETCH(QString, file);
    QFETCH(int, code);
    QFETCH(QString, said);
    TrailRun run;
    const QString path = run.file(file);
    // Hidden entries are included so that a temporary or partial file left beside the target would
    // show up as a difference.
    const QStringList before = QDir(run.file({})).entryList(QDir::AllEntries | QDir::Hidden);

    const Outcome outcome =
        runAdmin(QStringList{u"audit"_s, run.path()} + options + QStringList{path});

    QCOMPARE(outcome.code, code);
    QVERIFY2(outcome.err.contains(said), qPrintable(outcome.err));
    QVERIFY(outcome.out.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(run.file({})).entryList(QDir::AllEntries | QDir::Hidden), before);
}

QTEST_GUILESS_MAIN(AuditExportTest)
#include "tst_audit_export.moc"
