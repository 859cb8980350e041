// How fast purchase history comes in: a workbook of history rows (the nine columns of a history
// file: site, goods, specification, unit, quantity, price, amount, remark, delivery number)
// written by our export, then read back (.xls holds at most 65,535 rows below its titles, so it
// gets that many; .xlsx gets 100,000), and the rows stored as pending lines in one transaction
// in a fresh ledger. Prints rows a second and the process's memory after each step. With --file,
// reads only the workbooks given instead (one a run, so the peak memory is the file's own), and
// tells how long a refusal took.
//
// With --import, the whole import as cxycg-admin import does it (read, check, store, announce)
// of each workbook given into a copy of the run directory's ledger, beside its floor, floor and
// import alternated, each run a process of its own so that its peak memory is its own: the
// floor inflates the same sheet out of the zip (what any reader of it must do) and stores the
// same rows' texts through one prepared SQLite INSERT in one transaction (the rows read before
// its clock starts). The rows a run stored are deleted after it, so each run meets the same
// ledger. Each run tells its wall clock and the CPU time its process spent in that while, all
// its threads together: on a machine shared with other work the wall clock counts the time
// others had the processor, the CPU time does not.
//
//   import_bench [--rows N]
//   import_bench --file WORKBOOK
//   import_bench --run DIR --import WORKBOOK [--import WORKBOOK…] [--runs N]

#include "admin_run.h"
#include "bench_support.h"
#include "data/row_source.h"
#include "exchange/history_import.h"
#include "exchange/spreadsheet_export.h"
#include "exchange/workbook_reader.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

extern char **environ;

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

class HistoryRows : public RowSource {
public:
    explicit HistoryRows(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    int columnCount() const override { return importColumnCount; }
    QString caption(int column) const override { return defaultImportTitles().at(column); }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override
    {
        switch (column) {
        case SiteColumn:
            return u"锦绣华庭B区%1"_s.arg(row % 100);
        case GoodsNameColumn:
            return row % 3 == 0 ? u"PVC线管"_s : u"膨胀螺丝%1"_s.arg(row % 500);
        case SpecificationColumn:
            return u"M%1×80"_s.arg(row % 13);
        case UnitColumn:
            return u"根"_s;
        case QuantityColumn:
            return QString::number(row % 40 + 1);
        case PurchasePriceColumn:
            return QString::number((row * 7) % 9991 / 100.0, 'f', 2);
        case PurchaseAmountColumn:
            return QString::number((row * 13) % 99991 / 100.0, 'f', 2);
        case RemarkColumn:
            return row % 10 == 0 ? u"补货"_s : QString();
        default:
            return u"CD26%1"_s.arg(row / 7, 8, 10, QLatin1Char('0'));
        }
    }

private:
    int m_rows;
};

QString rate(qint64 rows, double ms)
{
    return u"%1 rows in %2 ms = %3 rows/s"_s.arg(grouped(rows), milliseconds(ms),
                                                 grouped(qRound64(rows / (ms / 1000))));
}

SheetContent parse(QTextStream &out, const QString &file, int rows)
{
    const ExportResult written = exportRows(HistoryRows(rows), u"历史记录"_s, file);
    require(written.outcome == ExportOutcome::Written, u"export"_s, written.error);
    SheetContent sheet;
    QElapsedTimer timer;
    timer.start();
    const WorkbookReadResult read = readFirstSheet(file, &sheet);
    const double ms = elapsedMs(timer);
    require(read.ok(), u"read "_s + file, read.error);
    require(sheet.rows.size() == rows + 1, u"read "_s + file,
            u"%1 rows read, %2 written"_s.arg(sheet.rows.size() - 1).arg(rows));
    out << "parse ." << QFileInfo(file).suffix() << " ("
        << QString::number(QFileInfo(file).size() / 1048576.0, 'f', 1) << " MB): " << rate(rows, ms)
        << "; " << memoryText() << '\n';
    out.flush();
    return sheet;
}

// The child runs: each writes its own time for the work into the result file, the wall clock's
// and its process's CPU time (ms).
const QString stockInDate = u"2026-05-06"_s;

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The clocks of one child's work, started at its construction.
class ChildClock {
public:
    ChildClock() : m_cpuStart(processCpuMs()) { m_timer.start(); }
    void writeResult(const QString &resultFile) const
    {
        const double ms = elapsedMs(m_timer);
        const double cpuMs = processCpuMs() - m_cpuStart;
        QFile result(resultFile);
        require(result.open(QIODevice::WriteOnly), resultFile, result.errorString());
        result.write(QByteArray::number(ms, 'f', 3) + ' ' + QByteArray::number(cpuMs, 'f', 3));
    }

private:
    QElapsedTimer m_timer;
    double m_cpuStart;
};

void importChild(const QString &runDirectory, const QString &workbook, const QString &resultFile)
{
    const ChildClock clock;
    runAdminQuietly({u"import"_s, runDirectory, workbook, u"--date"_s, stockInDate});
    clock.writeResult(resultFile);
}

struct Sqlite {
    sqlite3 *db = nullptr;
    explicit Sqlite(const QString &file)
    {
        require(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE,
                                nullptr) == SQLITE_OK,
                file, QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Sqlite() { sqlite3_close(db); }
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;
    void execute(const char *sql) const
    {
        require(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK,
                QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(db)));
    }
    qint64 number(const char *sql) const
    {
        sqlite3_stmt *statement = nullptr;
        require(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK,
                QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(db)));
        const qint64 value =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }
};

void floorChild(const QString &runDirectory, const QString &workbook, const QString &resultFile)
{
    // Before the clock: the rows' texts, in the columns an import stores.
    SheetContent sheet;
    const WorkbookReadResult read = readFirstSheet(workbook, &sheet);
    require(read.ok(), workbook, read.error);
    const QByteArray date = (stockInDate + u" 00:00:00"_s).toUtf8();
    const QByteArray pending = QStringLiteral("未审批").toUtf8();
    static const int stored[] = {SiteColumn,          DeliveryNumberColumn, GoodsNameColumn,
                                 SpecificationColumn, UnitColumn,           QuantityColumn,
                                 PurchasePriceColumn, PurchaseAmountColumn, RemarkColumn};
    QList<QList<QByteArray>> rows;
    for (const SheetRow &row : std::as_const(sheet.rows)) {
        if (row.number < 2)
            continue;
        QList<QByteArray> values;
        for (const int column : stored)
            values << row.cells.value(column).toUtf8();
        rows << values;
    }
    sheet = SheetContent();

    const ChildClock clock;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(workbook).constData(), ZIP_RDONLY, &error);
    require(zip, workbook, u"zip_open"_s);
    zip_file_t *entry = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0);
    require(entry, workbook, u"no xl/worksheets/sheet1.xml"_s);
    static char buffer[256 * 1024];
    while (zip_fread(entry, buffer, sizeof buffer) > 0) {
    }
    zip_fclose(entry);
    zip_discard(zip);

    const Sqlite ledger(databaseFilePath(runDirectory));
    ledger.execute("BEGIN");
    sqlite3_stmt *insert = nullptr;
    const char *sql =
        "INSERT INTO \"采购出入库\" (\"仓库名称\", \"CD单号\", \"商品名称\", "
        "\"商品规格\", \"商品单位\", \"商品数量\", \"采购单价\", \"采购金额\", "
        "\"备注\", \"入库日期\", \"审批签名\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    require(sqlite3_prepare_v2(ledger.db, sql, -1, &insert, nullptr) == SQLITE_OK, u"prepare"_s,
            QString::fromUtf8(sqlite3_errmsg(ledger.db)));
    for (const QList<QByteArray> &values : std::as_const(rows)) {
        int at = 1;
        for (const QByteArray &value : values)
            sqlite3_bind_text(insert, at++, value.constData(), static_cast<int>(value.size()),
                              SQLITE_STATIC);
        sqlite3_bind_text(insert, at++, date.constData(), static_cast<int>(date.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(insert, at, pending.constData(), static_cast<int>(pending.size()),
                          SQLITE_STATIC);
        require(sqlite3_step(insert) == SQLITE_DONE, u"insert"_s,
                QString::fromUtf8(sqlite3_errmsg(ledger.db)));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ledger.execute("COMMIT");
    clock.writeResult(resultFile);
}

// What a child run took by its own clocks, and the most memory it held.
struct ChildRun {
    double ms = 0;
    double cpuMs = 0;
    double peakMegabytes = 0;
};

ChildRun runChild(const QStringList &arguments)
{
    QTemporaryFile result;
    require(result.open(), u"result file"_s, result.errorString());
    QList<QByteArray> words = {QFile::encodeName(QCoreApplication::applicationFilePath())};
    for (const QString &argument : arguments)
        words << argument.toUtf8();
    words << "--result" << QFile::encodeName(result.fileName());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    require(posix_spawn(&child, argv.front(), nullptr, nullptr, argv.data(), environ) == 0,
            u"spawn"_s, arguments.join(u' '));
    int status = 0;
    rusage usage{};
    require(wait4(child, &status, 0, &usage) == child, u"wait"_s, arguments.join(u' '));
    require(WIFEXITED(status) && WEXITSTATUS(status) == 0, arguments.join(u' '),
            u"the child failed"_s);
    const QList<QByteArray> times = result.readAll().split(' ');
    require(times.size() == 2, arguments.join(u' '), u"no times in the result"_s);
    return {times.at(0).toDouble(), times.at(1).toDouble(), usage.ru_maxrss / 1024.0};
}

// A copy of the run directory's files, synced, so the runs write nowhere else.
void copyRunDirectory(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = to + u"/"_s + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        require(QFile::copy(file, target), u"copy"_s, file);
        const int descriptor = ::open(QFile::encodeName(target).constData(), O_RDONLY);
        require(descriptor >= 0 && ::fsync(descriptor) == 0, u"sync"_s, target);
        ::close(descriptor);
    }
}

void compareImports(QTextStream &out, const QString &runDirectory, const QStringList &workbooks,
                    int runs)
{
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(u"run"_s);
    copyRunDirectory(runDirectory, copy);
    qint64 lastId = 0;
    {
        const Sqlite ledger(databaseFilePath(copy));
        lastId = ledger.number("SELECT COALESCE(MAX(\"ID\"), 0) FROM \"采购出入库\"");
    }
    const QByteArray added = "FROM \"采购出入库\" WHERE \"ID\" > " + QByteArray::number(lastId);
    for (const QString &workbook : workbooks) {
        out << QFileInfo(workbook).fileName() << " ("
            << QString::number(QFileInfo(workbook).size() / 1048576.0, 'f', 1)
            << " MB) into a copy of " << runDirectory << '\n';
        for (int run = 1; run <= runs; ++run) {
            ChildRun floor;
            for (const bool isFloor : {true, false}) {
                const ChildRun child =
                    runChild({isFloor ? u"--child-floor"_s : u"--child-import"_s, copy, workbook});
                const Sqlite ledger(databaseFilePath(copy));
                const qint64 rows = ledger.number("SELECT COUNT(*) " + added);
                ledger.execute("DELETE " + added);
                out << "  " << (isFloor ? "floor " : "import") << ": " << rate(rows, child.ms)
                    << "; CPU " << milliseconds(child.cpuMs) << " ms; peak memory "
                    << qRound(child.peakMegabytes) << " MB";
                if (isFloor)
                    floor = child;
                else
                    out << "; " << QString::number(child.ms / floor.ms, 'f', 2) << "x the floor ("
                        << QString::number(child.cpuMs / floor.cpuMs, 'f', 2) << "x in CPU time)";
                out << '\n';
                out.flush();
            }
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption rowsOption(u"rows"_s, u"rows of the .xlsx file"_s, u"N"_s);
    parser.addOption(rowsOption);
    const QCommandLineOption fileOption(u"file"_s, u"a workbook to read, alone"_s, u"WORKBOOK"_s);
    parser.addOption(fileOption);
    const QCommandLineOption importOption(u"import"_s, u"a workbook to import beside its floor"_s,
                                          u"WORKBOOK"_s);
    const QCommandLineOption runOption = runDirectoryOption();
    const QCommandLineOption runsOption(u"runs"_s, u"runs of each (3)"_s, u"N"_s);
    // A run of one child: the run directory and the workbook as its two operands.
    const QCommandLineOption importChildOption(u"child-import"_s);
    const QCommandLineOption floorChildOption(u"child-floor"_s);
    const QCommandLineOption resultOption(u"result"_s, u"where a child writes its time"_s,
                                          u"FILE"_s);
    parser.addOptions(
        {importOption, runOption, runsOption, importChildOption, floorChildOption, resultOption});
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    if (parser.isSet(importChildOption) || parser.isSet(floorChildOption)) {
        return runBench(out, [&] {
            const QStringList operands = parser.positionalArguments();
            require(operands.size() == 2, u"child"_s, u"RUNDIR WORKBOOK"_s);
            if (parser.isSet(importChildOption))
                importChild(operands.at(0), operands.at(1), parser.value(resultOption));
            else
                floorChild(operands.at(0), operands.at(1), parser.value(resultOption));
        });
    }
    if (parser.isSet(importOption)) {
        return runBench(out, [&] {
            require(parser.isSet(runOption), u"--import"_s, u"needs --run DIR"_s);
            compareImports(out, parser.value(runOption), parser.values(importOption),
                           positiveNumber(parser, runsOption, 3));
        });
    }
    if (parser.isSet(fileOption)) {
        return runBench(out, [&] {
            const QString file = parser.value(fileOption);
            out << "start: " << memoryText() << '\n';
            SheetContent sheet;
            QElapsedTimer timer;
            timer.start();
            const WorkbookReadResult read = readFirstSheet(file, &sheet);
            const double ms = elapsedMs(timer);
            const QString size =
                QString::number(QFileInfo(file).size() / 1048576.0, 'f', 1) + u" MB"_s;
            if (read.ok())
                out << "read " << QFileInfo(file).fileName() << " (" << size
                    << "): " << rate(sheet.rows.size(), ms);
            else
                out << "refused " << QFileInfo(file).fileName() << " (" << size << ") in "
                    << milliseconds(ms) << " ms: " << read.error;
            out << "; " << memoryText() << '\n';
        });
    }
    return runBench(out, [&] {
        const int rows = positiveNumber(parser, rowsOption, 100000);
        QTemporaryDir directory;
        out << "start: " << memoryText() << '\n';
        parse(out, directory.filePath(u"history.xls"_s), qMin(rows, 65535));
        const SheetContent sheet = parse(out, directory.filePath(u"history.xlsx"_s), rows);
        const ImportPreview preview = previewRows(sheet, 2);

        Database database;
        require(database.open(DatabaseConfig::sqlite(directory.filePath(u"ledger.mdb"_s)), true) &&
                    database.createTemplate(QString()),
                u"ledger"_s, database.lastError());
        QElapsedTimer timer;
        timer.start();
        const ImportReport report = storeImportedRows(database, preview.rows, QDate(2026, 5, 6));
        const double ms = elapsedMs(timer);
        require(report.complete() && report.stored == rows, u"save"_s,
                report.storeError.isEmpty() ? u"%1 stored"_s.arg(report.stored)
                                            : report.storeError);
        out << "save in one transaction (SQLite): " << rate(rows, ms) << "; " << memoryText()
            << '\n';
    });
}
