// How fast a list goes into a workbook: 65,535 rows × 12 columns to .xls and 100,000 × 12 to
// .xlsx (the rows made as they are read, as a lazy list gives them), in rows a second, with the
// peak memory of the process after each, to show it stays flat as the rows grow.
//
//   export_bench [--xls-rows N] [--xlsx-rows N]

#include "bench_support.h"
#include "data/row_source.h"
#include "exchange/spreadsheet_export.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// Ledger-like rows: repeated sites, goods and units, distinct numbers and dates.
class LedgerRows : public RowSource {
public:
    explicit LedgerRows(int rows) : m_rows(rows) {}
    int rowCount() const override { return m_rows; }
    int columnCount() const override { return 12; }
    QString caption(int column) const override { return u"列%1"_s.arg(column); }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override
    {
        switch (column) {
        case 0:
            return QString::number(row + 1);
        case 1:
            return u"锦绣华庭B区%1"_s.arg(row % 100);
        case 2:
            return u"2026年%1月%2日"_s.arg(row % 12 + 1).arg(row % 28 + 1);
        case 3:
            return u"CD26%1"_s.arg(row / 7, 8, 10, QLatin1Char('0'));
        case 4:
            return row % 3 == 0 ? u"PVC线管"_s : u"膨胀螺丝"_s;
        case 5:
            return u"M%1×80"_s.arg(row % 13);
        case 6:
            return u"根"_s;
        default:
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

void measure(QTextStream &out, const QString &file, int rows)
{
    const LedgerRows list(rows);
    QElapsedTimer timer;
    timer.start();
    const ExportResult result = exportRows(list, u"锦绣华庭"_s, file);
    const double seconds = elapsedMs(timer) / 1000;
    require(result.outcome == ExportOutcome::Written, u"export"_s, result.error);
    out << QFileInfo(file).suffix() << ": " << grouped(rows) << " rows × 12 in "
        << QString::number(seconds, 'f', 2) << " s = " << grouped(qRound64(rows / seconds))
        << " rows/s, " << QString::number(QFileInfo(file).size() / 1048576.0, 'f', 1)
        << " MB; peak memory so far " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption xlsOption(u"xls-rows"_s, u"rows to .xls"_s, u"N"_s);
    const QCommandLineOption xlsxOption(u"xlsx-rows"_s, u"rows to .xlsx"_s, u"N"_s);
    parser.addOptions({xlsOption, xlsxOption});
    parser.addHelpOption();
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        QTemporaryDir directory;
        out << "memory at start " << QString::number(peakMegabytes(), 'f', 0) << " MB\n";
        const int xlsRows = positiveNumber(parser, xlsOption, 65535);
        const int xlsxRows = positiveNumber(parser, xlsxOption, 100000);
        measureReading(out, xlsxRows);
        measure(out, directory.filePath(u"small.xls"_s), xlsRows / 8);
        measure(out, directory.filePath(u"list.xls"_s), xlsRows);
        measure(out, directory.filePath(u"small.xlsx"_s), xlsxRows / 8);
        measure(out, directory.filePath(u"list.xlsx"_s), xlsxRows);
    });
}
