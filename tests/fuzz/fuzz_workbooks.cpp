// Feeds damaged .xls workbooks to the workbook reader, checking the promises it makes for any
// file, while the sanitizers of the build watch the memory and the arithmetic. The inputs are
// mutations of the workbooks spreadsheet programs saved (the test data of the import): most
// rounds mutate the workbook stream and read it as a stream, every sixteenth mutates the whole
// file, compound-file structure and all, and reads it as a file. Arguments: the number of rounds,
// the seed (the same seed gives the same run) and the folder of workbooks.
#include "exchange/workbook_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

QString failureFile;

[[noreturn]] void fail(const char *what, const QString &detail, const QByteArray &input,
                       quint32 seed, int round)
{
    QFile out(failureFile);
    if (out.open(QIODevice::WriteOnly))
        out.write(input);
    std::fprintf(stderr, "fuzz: %s\n  %s\n  seed %u, round %d; the input is in %s\n", what,
                 qPrintable(detail), seed, round, qPrintable(failureFile));
    std::exit(1);
}

class Mutator {
public:
    explicit Mutator(quint32 seed) : m_random(seed) {}

    int bounded(int limit) { return static_cast<int>(m_random.bounded(limit)); }

    QByteArray mutated(QByteArray bytes)
    {
        const int changes = 1 + bounded(6);
        for (int i = 0; i < changes && !bytes.isEmpty(); ++i) {
            const int at = bounded(static_cast<int>(bytes.size()));
            switch (bounded(6)) {
            case 0: // a byte
                bytes[at] = static_cast<char>(bounded(256));
                break;
            case 1: { // a length or index: 16 bits, often at an edge
                static const int edges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x2020, 0x7FFF, 0xFFFF};
                const int value = bounded(2) ? edges[bounded(std::size(edges))] : bounded(0x10000);
                bytes[at] = static_cast<char>(value & 0xFF);
                if (at + 1 < bytes.size())
                    bytes[at + 1] = static_cast<char>(value >> 8);
                break;
            }
            case 2: // cut short
                bytes.truncate(at);
                break;
            case 3: { // a piece copied elsewhere
                const int length = bounded(64);
                const QByteArray piece = bytes.mid(at, length);
                bytes.insert(bounded(static_cast<int>(bytes.size()) + 1), piece);
                break;
            }
            case 4: // a piece taken out
                bytes.remove(at, bounded(32));
                break;
            default: // a bit
                bytes[at] = static_cast<char>(bytes.at(at) ^ (1 << bounded(8)));
            }
        }
        return bytes;
    }

private:
    QRandomGenerator m_random;
};

// What readFirstSheet promises for any file.
void check(const WorkbookReadResult &result, const SheetContent &sheet, const ReadLimits &limits,
           const QByteArray &input, quint32 seed, int round)
{
    if (!result.ok()) {
        static const QRegularExpression bareCode(u"[（(]-?\\d+[）)]"_s);
        if (!result.error.contains(u"fuzz.xls"_s) || result.error.contains(bareCode))
            fail("a failure not told in words naming the file", result.error, input, seed, round);
        if (!sheet.rows.isEmpty())
            fail("a failure that left rows", result.error, input, seed, round);
        return;
    }
    int last = 0;
    for (const SheetRow &row : sheet.rows) {
        if (row.number <= last)
            fail("rows out of order", QString::number(row.number), input, seed, round);
        last = row.number;
        if (row.cells.isEmpty() || row.cells.constLast().isEmpty())
            fail("a row ending in an empty cell", QString::number(row.number), input, seed, round);
        if (row.cells.size() > sheet.columnCount || sheet.columnCount > limits.columns)
            fail("a row wider than the sheet's columns", QString::number(row.number), input, seed,
                 round);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    const quint32 seed = argc > 2 ? static_cast<quint32>(std::strtoul(argv[2], nullptr, 10)) : 1;
    const QString seedFolder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir directory;
    const QString file = directory.filePath(u"fuzz.xls"_s);
    failureFile = QDir::temp().filePath(u"fuzz_workbooks-%1.bin"_s.arg(seed));

    struct Seed {
        QByteArray file;
        QByteArray stream;
    };
    QList<Seed> seeds;
    const QDir folder(seedFolder);
    for (const QString &name : folder.entryList({u"*.xls"_s}, QDir::Files, QDir::Name)) {
        Seed one;
        QFile in(folder.filePath(name));
        if (!in.open(QIODevice::ReadOnly))
            continue;
        one.file = in.readAll();
        const WorkbookReadResult read =
            detail::readXlsWorkbookStream(folder.filePath(name), 64 * 1024 * 1024, &one.stream);
        if (!read.ok()) {
            std::fprintf(stderr, "fuzz: a seed workbook cannot be read: %s\n",
                         qPrintable(read.error));
            return 1;
        }
        seeds.append(one);
    }
    if (seeds.isEmpty()) {
        std::fprintf(stderr, "fuzz: no .xls workbooks in \"%s\"\n", qPrintable(seedFolder));
        return 1;
    }

    // Small bounds, so a mutation that claims much is refused quickly.
    ReadLimits limits;
    limits.xlsStreamBytes = 4 * 1024 * 1024;
    limits.cells = 200000;
    Mutator mutator(seed);
    int readWhole = 0;
    for (int round = 0; round < rounds; ++round) {
        const Seed &from = seeds.at(mutator.bounded(static_cast<int>(seeds.size())));
        SheetContent sheet;
        if (round % 16 == 0) {
            const QByteArray bytes = mutator.mutated(from.file);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                out.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(file));
                return 1;
            }
            out.close();
            const WorkbookReadResult result = readFirstSheet(file, &sheet, {}, limits);
            check(result, sheet, limits, bytes, seed, round);
        } else {
            const QByteArray stream = mutator.mutated(from.stream);
            const WorkbookReadResult result =
                detail::readXlsStream(stream, file, &sheet, {}, limits);
            check(result, sheet, limits, stream, seed, round);
            readWhole += result.ok() ? 1 : 0;
        }
    }
    std::printf("fuzz: %d rounds with seed %u over %d workbooks (%d mutated streams still read), "
                "no fault\n",
                rounds, seed, static_cast<int>(seeds.size()), readWhole);
    return 0;
}
