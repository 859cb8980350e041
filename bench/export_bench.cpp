// How fast a list goes into a workbook: 65,535 rows × 12 columns to .xls and 100,000 × 12 to
// .xlsx (the rows made as they are read, as a lazy list gives them), in rows a second, with the
// peak memory of the process after each, to show it stays flat as the rows grow.
//
// With --run, cxycg-admin export of a site's approved lines of that run directory's ledger to
// .xlsx and .xls, each beside its floor, floor and export alternated: for .xlsx the same SELECT
// through SQLite's own calls and libxlsxwriter writing the same texts, the way the export uses
// it; for .xls, which no library writes, the SELECT alone. Each in wall-clock and CPU time.
//
//   export_bench [--xls-rows N] [--xlsx-rows N]
//   export_bench --run DIR --site SITE [--runs N]

#include "admin_run.h"
#include "bench_support.h"
#include "data/purchase_line.h"
#include "data/row_source.h"
#include "exchange/spreadsheet_export.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstring>
#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// Ledger-like rows: repeated sites, goods and units, distinct numbers and dates.
class LedgerRows : public RowSource {
public:
    explicit LedgerRows(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    // The column count is fixed at 12: text() spells out columns 0 to 6 and gives every column
    // from 7 to 11 a number.
    int columnCount() const override { return 12; }
    QString caption(int column) const override { return u"列%1"_s.arg(column); }
    int columnWidth(int) const override { return 80; }
    // Each text is built anew on every call and nothing is stored, so the list holds no rows in
    // memory however many it reports.
    QString text(int row, int column) const override
    {
        switch (column) {
        case 0:
            return QString::number(row + 1);
        case 1:
            // row % 100 repeats 100 site names, so any list longer than 100 rows has duplicate
            // sites.
            return u"锦绣华庭B区%1"_s.arg(row % 100);
        case 2:
            // Month row % 12 + 1 runs 1–12 and day row % 28 + 1 runs 1–28, so every text is a real
            // date; row 30 gives 7月3日.
            return u"2026年%1月%2日"_s.arg(row % 12 + 1).arg(row % 28 + 1);
        case 3:
            // row / 7 is zero-padded to 8 digits, so seven rows share each number: rows 0–6 give
            // CD2600000000 and row 7 gives CD2600000001.
            return u"CD26%1"_s.arg(row / 7, 8, 10, QLatin1Char('0'));
        case 4:
            return row % 3 == 0 ? u"PVC线管"_s : u"膨胀螺丝"_s;
        case 5:
            return u"M%1×80"_s.arg(row % 13);
        case 6:
            return u"根"_s;
        default:
            // The amount columns are (row × (column + 7)) % 99991 divided by 100, so they range
            // from 0.00 to 999.90; row 10, column 7 gives 140, printed as 1.40.
            return QString::number((row * (column + 7)) % 99991 / 100.0, 'f', 2);
        }
    }

private:
    int m_rows;
};

// Reading the rows alone, the floor any export stands on.
void measureReading(QTextStream &out, int rows)
{
    const LedgerRows list(rows);
    QElapsedTimer timer;
    timer.start();
    // The lengths are summed so the texts are actually used and printed beside the rate.
    qint64 characters = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < list.columnCount(); ++column)
            characters += list.text(row, column).size();
    }
    const double seconds = elapsedMs(timer) / 1000;
    out << "reading " << grouped(rows) << " rows × 12 alone: " << QString::number(seconds, 'f', 2)
        << " s = " << grouped(qRound64(rows / seconds)) << " rows/s (" << grouped(characters)
        << " characters)\n";
}

// Exports the generated list to a file whose suffix picks the format, then prints rows a second,
// file size and peak memory.
void measure(QTextStream &out, const QString &file, int rows)
{
    const LedgerRows list(rows);
    QElapsedTimer timer;
    timer.start();
    const ExportResult result = exportRows(list, u"锦绣华庭"_s, file);
    const double seconds = elapsedMs(timer) / 1000;
    // The outcome is checked only after the clock is read, so the check is not timed.
    require(result.outcome == ExportOutcome::Written, u"export"_s, result.error);
    out << QFileInfo(file).suffix() << ": " << grouped(rows) << " rows × 12 in "
        << QString::number(seconds, 'f', 2) << " s = " << grouped(qRound64(rows / seconds))
        << " rows/s, " << QString::number(QFileInfo(file).size() / 1048576.0, 'f', 1)
        << " MB; peak memory so far " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
    // Flushed so each line shows before the next, longer export starts.
    out.flush();
}

// The site's approved lines as the export selects them, each row's texts handed to the writer;
// the number of rows.
qint64 selectLines(const QString &runDirectory, const QString &site,
                   const std::function<void(int row, int column, const char *text)> &write)
{
    sqlite3 *db = nullptr;
    // Opened read-only, so timing the floor cannot change the ledger that the exports read.
    require(sqlite3_open_v2(QFile::encodeName(databaseFilePath(runDirectory)).constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
            runDirectory, QString::fromUtf8(sqlite3_errmsg(db)));
    // This is the export's own statement for the approved lines, narrowed to one site and put in
    // ID order.
    const QByteArray sql = (selectLinesStatement(LedgerTable::ApprovedLines, storedLineColumns()) +
                            u" WHERE \"仓库名称\" = ? ORDER BY \"ID\""_s)
                               .toUtf8();
    sqlite3_stmt *statement = nullptr;
    require(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK,
            QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(db)));
    const QByteArray siteText = site.toUtf8();
    // SQLITE_STATIC holds because siteText outlives the statement, which is finalized before the
    // function returns.
    sqlite3_bind_text(statement, 1, siteText.constData(), static_cast<int>(siteText.size()),
                      SQLITE_STATIC);
    qint64 rows = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The count rises before the cells are written, so data rows start at 1 and row 0 is left
        // for xlsxFloor's header.
        ++rows;
        for (int column = 0; column < columns; ++column) {
            const auto *text =
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            // NULL and empty texts are not handed to the writer, so they leave no cell.
            if (text && *text)
                write(static_cast<int>(rows), column, text);
        }
    }
    // The statement is finalized before the connection is closed.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

qint64 xlsxFloor(const QString &runDirectory, const QString &site, const QString &file)
{
    lxw_workbook_options options = {};
    // Constant-memory mode writes each row out as it comes, using scratch files in tmpdir. scratch
    // must stay alive until workbook_close, and it does, because it stays in scope until return.
    options.constant_memory = LXW_TRUE;
    const QByteArray scratch = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char *>(scratch.constData());
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook, site.toUtf8().constData());
    const LineColumns &columns = storedLineColumns();
    // Row 0 takes the stored column names as captions, above the selected rows.
    for (int column = 0; column < columns.size(); ++column) {
        worksheet_write_string(worksheet, 0, static_cast<lxw_col_t>(column),
                               lineColumnName(columns.at(column)).toUtf8().constData(), nullptr);
    }
    const qint64 rows = selectLines(runDirectory, site, [&](int row, int column, const char *text) {
        worksheet_write_string(worksheet, static_cast<lxw_row_t>(row),
                               static_cast<lxw_col_t>(column), text, nullptr);
    });
    // workbook_close writes the file, so that write falls inside the floor's timed span.
    require(workbook_close(workbook) == LXW_NO_ERROR, u"libxlsxwriter"_s, file);
    return rows;
}

qint64 selectAlone(const QString &runDirectory, const QString &site)
{
    qint64 characters = 0;
    // Only the text lengths are summed. This reads every value the way the writer would, without
    // the cost of writing.
    const qint64 rows = selectLines(runDirectory, site, [&](int, int, const char *text) {
        characters += static_cast<qint64>(std::strlen(text));
    });
    // The result is tied to the sum, so reading the texts is part of what the function answers; it
    // still returns the row count.
    return characters >= 0 ? rows : 0;
}

qint64 exportCommandRows(const QString &runDirectory, const QString &site, const QString &file)
{
    // Runs the admin export command and takes its row count from its output.
    const QString outText = runAdminQuietly(
        {u"export"_s, runDirectory, u"--table"_s, u"approved"_s, u"--site"_s, site, file});
    static const QRegularExpression count(u"已导出 (\\d+) 行"_s);
    // If no 已导出 N 行 line is found, the capture is empty and the count reads 0, so the row check in
    // compareExports then fails.
    return count.match(outText).captured(1).toLongLong();
}

// One step's figures: wall clock and the CPU time of this thread (the export and its floors run
// on it alone), which others' work on a shared machine does not swell.
struct Timed {
    qint64 rows = 0;
    double wallMs = 0;
    double cpuMs = 0;
};

Timed timed(const std::function<qint64()> &step)
{
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    timer.start();
    const qint64 rows = step();
    // The wall time is read before the CPU time, and both spans enclose the whole step.
    return {rows, elapsedMs(timer), threadCpuMs() - cpuStart};
}

void compareExports(QTextStream &out, const QString &runDirectory, const QString &site, int runs)
{
    QTemporaryDir directory;
    // The rate is rows ÷ (ms / 1000); 50,000 rows in 2,000 ms print 25,000 rows/s. The ratio to
    // the floor is printed only when a floor is passed.
    const auto line = [&](const char *what, const Timed &step, const Timed *floor) {
        out << "  " << what << ": " << grouped(step.rows) << " rows in "
            << milliseconds(step.wallMs)
            << " ms = " << grouped(qRound64(step.rows / (step.wallMs / 1000))) << " rows/s";
        if (floor)
            out << "; " << QString::number(step.wallMs / floor->wallMs, 'f', 2) << "x the floor";
        out << "; CPU " << milliseconds(step.cpuMs)
            << " ms = " << grouped(qRound64(step.rows / (step.cpuMs / 1000))) << " rows/s";
        if (floor)
            out << ", " << QString::number(step.cpuMs / floor->cpuMs, 'f', 2) << "x the floor's";
        out << '\n';
        out.flush();
    };
    out << "approved lines of " << site << " in " << runDirectory << '\n';
    // Each run times the floor just before its export, for both formats, so a slowdown on the
    // machine falls on both sides alike.
    for (int run = 1; run <= runs; ++run) {
        const Timed xlsxFloorStep = timed(
            [&] { return xlsxFloor(runDirectory, site, directory.filePath(u"floor.xlsx"_s)); });
        line(".xlsx floor (SELECT + libxlsxwriter)", xlsxFloorStep, nullptr);
        const Timed xlsxStep = timed(
            [&] { return exportCommandRows(runDirectory, site, directory.filePath(u"a.xlsx"_s)); });
        line(".xlsx export                        ", xlsxStep, &xlsxFloorStep);

        const Timed selectStep = timed([&] { return selectAlone(runDirectory, site); });
        line(".xls floor (the SELECT alone)      ", selectStep, nullptr);
        const Timed xlsStep = timed(
            [&] { return exportCommandRows(runDirectory, site, directory.filePath(u"a.xls"_s)); });
        line(".xls export                         ", xlsStep, &selectStep);
        // Both exports must report exactly the rows the floor selected for the site, otherwise the
        // bench stops.
        require(xlsxStep.rows == xlsxFloorStep.rows && xlsStep.rows == xlsxFloorStep.rows,
                u"rows"_s,
                u"%1 and %2 exported, %3 selected"_s.arg(xlsxStep.rows)
                    .arg(xlsStep.rows)
                    .arg(xlsxFloorStep.rows));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption xlsOption(u"xls-rows"_s, u"rows to .xls"_s, u"N"_s);
    const QCommandLineOption xlsxOption(u"xlsx-rows"_s, u"rows to .xlsx"_s, u"N"_s);
    parser.addOptions({xlsOption, xlsxOption});
    const QCommandLineOption runOption = runDirectoryOption();
    const QCommandLineOption siteOption(u"site"_s, u"the site whose lines are exported"_s,
                                        u"SITE"_s);
    const QCommandLineOption runsOption(u"runs"_s, u"runs of each (3)"_s, u"N"_s);
    parser.addOptions({runOption, siteOption, runsOption});
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    // With --run the bench compares the export command against its floors; without it, it times
    // the generated lists.
    if (parser.isSet(runOption)) {
        return runBench(out, [&] {
            // --site is required because every SELECT and export is narrowed to one site.
            require(parser.isSet(siteOption), u"--run"_s, u"needs --site SITE"_s);
            compareExports(out, parser.value(runOption), parser.value(siteOption),
                           positiveNumber(parser, runsOption, 3));
        });
    }
    return runBench(out, [&] {
        QTemporaryDir directory;
        out << "memory at start " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
        const int xlsRows = positiveNumber(parser, xlsOption, 65535);
        const int xlsxRows = positiveNumber(parser, xlsxOption, 100000);
        // Reading alone is measured at the larger .xlsx count, the floor for both formats.
        measureReading(out, xlsxRows);
        // Each format is written at an eighth of its rows and then in full (65,535 / 8 = 8,191
        // rows by default), so the peak memory after each can be compared.
        measure(out, directory.filePath(u"small.xls"_s), xlsRows / 8);
        measure(out, directory.filePath(u"list.xls"_s), xlsRows);
        measure(out, directory.filePath(u"small.xlsx"_s), xlsxRows / 8);
        measure(out, directory.filePath(u"list.xlsx"_s), xlsxRows);
    });
}
