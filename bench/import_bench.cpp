// How fast purchase history comes in: a workbook of history rows (the nine columns of a history
// file: site, goods, specification, unit, quantity, price, amount, remark, delivery number)
// written by our export, then read back (.xls holds at most 65,535 rows below its titles, so it
// gets that many; .xlsx gets 100,000), and the rows stored as pending lines in one transaction
// in a fresh ledger. Prints rows a second and the process's memory after each step. With --file,
// reads only the workbooks given instead (one a run, so the peak memory is the file's own), and
// tells how long a refusal took.
//
//   import_bench [--rows N]
//   import_bench --file WORKBOOK

#include "bench_support.h"
#include "data/row_source.h"
#include "exchange/history_import.h"
#include "exchange/spreadsheet_export.h"
#include "exchange/workbook_reader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/resource.h>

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption rowsOption(u"rows"_s, u"rows of the .xlsx file"_s, u"N"_s);
    parser.addOption(rowsOption);
    const QCommandLineOption fileOption(u"file"_s, u"a workbook to read, alone"_s, u"WORKBOOK"_s);
    parser.addOption(fileOption);
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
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
