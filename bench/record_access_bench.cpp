// How much the ledger's everyday reads and writes cost when the store does the work (SQL that
// filters, sums and groups, with bound values) against the same work done row by row through
// RecordSet, the way the listing and entry windows walk and append rows. Both ways run on the
// same generated store and must give the same answer.
//
//   record_access_bench [--lines N] [--keep DIR]

#include "admin/demo_data.h"
#include "bench_support.h"
#include "data/bulk_insert.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "data/record_set.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace cxycg;
using namespace cxycg::bench;

// Each size gets its own store in a "lines-N" directory and its own table of results; these sizes
// run in turn when --lines is not given.
constexpr int benchSizes[] = {100000, 1000000};
// Passed as the demo generator's site count when a store is generated, not when a kept one is
// reused.
constexpr int demoSites = 100;
// The append bench writes this many lines each way and deletes them again afterwards, so a store
// kept with --keep still holds exactly the generated count that prepareStore checks on the next
// run.
constexpr int appendedLines = 10000;
// Half a fen: two sums of two-decimal amounts that agree to the fen still pass when floating-point
// additions in a different order leave them apart by rounding.
constexpr double amountTolerance = 0.005;

// A row-by-row loop still running after this long stops where it is, and its time is scaled up
// from the share of the work it got through, so that a run over a million lines ends in minutes.
constexpr qint64 rowByRowLimitMs = 150000;

// prepareStore counts the pending and approved tables together against the requested number of
// lines; the read benches all work on the approved table.
const QString pendingTable = QStringLiteral("采购出入库");
const QString approvedTable = QStringLiteral("采购出入库的副本");
const QString sitesTable = QStringLiteral("仓库添加名称");
// The site is named by siteColumn in the ledger tables and by siteListColumn in sitesTable.
const QString siteColumn = QStringLiteral("仓库名称");
const QString siteListColumn = QStringLiteral("仓库名称B");
const QString dateColumn = QStringLiteral("入库日期");
const QString goodsColumn = QStringLiteral("商品名称");
const QString purchaseAmountColumn = QStringLiteral("采购金额");
const QString saleAmountColumn = QStringLiteral("销售金额");

// --- the store -------------------------------------------------------------------------------

qint64 count(Database &database, const QString &table)
{
    QSqlQuery query =
        select(database, QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quoted(table)));
    // A query that returns no row counts as 0.
    return query.next() ? query.value(0).toLongLong() : 0;
}

// With create true the file may be made; any failure ends the bench through require with the
// file's path.
void openStore(Database &database, const QString &file, bool create)
{
    require(database.open(DatabaseConfig::sqlite(file), create), file, database.lastError());
}

// A store of the given number of demo lines: the one kept in the directory from an earlier run,
// or a new one. Answers whether it was generated.
bool prepareStore(Database &database, const QString &runDirectory, int lines)
{
    const QString file = databaseFilePath(runDirectory);
    if (QFileInfo::exists(file)) {
        openStore(database, file, false);
        const qint64 stored = count(database, pendingTable) + count(database, approvedTable);
        if (stored != lines) {
            fail(QStringLiteral("%1 holds %2 lines, not %3; remove it or keep another directory")
                     .arg(file)
                     .arg(stored)
                     .arg(lines));
        }
        return false;
    }
    require(QDir().mkpath(QFileInfo(file).absolutePath()), file,
            QStringLiteral("cannot create the directory"));
    openStore(database, file, true);
    // The empty template is made first so the generator has the ledger's tables to fill.
    require(database.createTemplate(QString()), file, database.lastError());
    DemoOptions options;
    options.sites = demoSites;
    options.lines = lines;
    // A fixed seed, so the generator gets the same options on every run that makes a store of this
    // size.
    options.seed = 1;
    QString error;
    require(generateDemoData(database, options, &error), QStringLiteral("demo data"), error);
    return true;
}

// --- timing ----------------------------------------------------------------------------------

// Times work(): once, and when that took under a second twice more, keeping the best time.
// settle() runs after each run, untimed.
double bestTime(const std::function<void()> &work, const std::function<void()> &settle = {})
{
    double best = 0;
    // The first attempt always runs; later ones run only while the best time is under 1000 ms. For
    // example, 400 ms then 350 ms gives three runs and a best of 350, while 1500 ms on the first
    // stops after one.
    for (int attempt = 0; attempt < 3 && (attempt == 0 || best < 1000); ++attempt) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double elapsed = elapsedMs(timer);
        best = attempt == 0 ? elapsed : std::min(best, elapsed);
        // settle also runs after the last attempt, so the store is left as it was before work()
        // ran.
        if (settle)
            settle();
    }
    return best;
}

// The clock starts when the object is made; loops check it before each item, so the item under way
// when the limit passes still finishes.
class TimeLimit {
public:
    TimeLimit() { m_timer.start(); }
    bool reached() const { return m_timer.elapsed() >= rowByRowLimitMs; }

private:
    QElapsedTimer m_timer;
};

// How much of a row-by-row loop ran before the time limit.
struct Share {
    qint64 done = 0;
    qint64 total = 0;

    bool isWhole() const { return done >= total; }
    double scaled(double measured) const
    {
        // A partial run is scaled in proportion: 2,500 of 10,000 lines in 150,000 ms reports
        // 600,000 ms.
        return isWhole() ? measured : measured * static_cast<double>(total) / done;
    }
    QString note(const QString &items) const
    {
        return QStringLiteral("row by row measured on %1 of %2 %3 and scaled up")
            .arg(grouped(done), grouped(total), items);
    }
};

// Both times are in milliseconds; notes are gathered and printed beneath the whole table so its
// columns stay together.
struct Result {
    explicit Result(const QString &name) : operation(name) {}

    QString operation;
    double ours = 0;
    double rowByRow = 0;
    QStringList notes;
};

// --- append 10,000 lines ---------------------------------------------------------------------

QList<ColumnDefinition> entryColumns()
{
    // The auto-number ID is left out because the store assigns it; the remaining columns' order is
    // the order entryLine's texts must follow.
    QList<ColumnDefinition> columns = ledgerTable(LedgerTable::PendingLines).columns;
    columns.removeIf([](const ColumnDefinition &column) { return column.autoNumber; });
    return columns;
}

QStringList columnNames(const QList<ColumnDefinition> &columns)
{
    QStringList names;
    for (const ColumnDefinition &column : columns)
        names << column.name;
    return names;
}

QStringList siteNames(Database &database)
{
    // Sites come in ID order, so the same store always gives the appended lines the same sites.
    QSqlQuery query = select(
        database, QStringLiteral("SELECT %1 FROM %2 ORDER BY \"ID\"")
                      .arg(SqlDialect::quoted(siteListColumn), SqlDialect::quoted(sitesTable)));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    // entryLines spreads lines over the sites with a remainder by the list's size, so an empty
    // list cannot go on.
    require(!names.isEmpty(), sitesTable, QStringLiteral("no sites"));
    return names;
}

// priceFen is the unit price in fen, hundredths of the amount shown, kept whole so sums and
// percentages stay exact until amount() formats them.
struct Goods {
    const char16_t *name;
    const char16_t *specification;
    const char16_t *unit;
    int priceFen;
};

constexpr Goods entryGoods[] = {
    {u"镀锌钢管", u"DN20", u"根", 4850},
    {u"膨胀螺丝", u"M8×80", u"盒", 1800},
    {u"铜芯电线", u"BV2.5", u"卷", 21500},
    {u"石膏板", u"1200×2400×9.5", u"张", 2950},
};

QString amount(qint64 fen)
{
    // Fen become a decimal before two-decimal formatting: 4850 becomes 48.5.
    return twoDecimalText(static_cast<double>(fen) / 100.0);
}

// The texts of one line as the purchase entry window writes them, in the table's column order.
QStringList entryLine(const QString &site, int number)
{
    // Goods cycle through the four entries by the line's number.
    const Goods &goods = entryGoods[number % std::size(entryGoods)];
    // Quantities run from 1 to 20.
    const int quantity = 1 + number % 20;
    // The sale price is 120% of the purchase price, in whole fen: 4850 gives 5820, 1800 gives
    // 2160.
    const qint64 saleFen = goods.priceFen * 120 / 100;
    // The day cycles over 28 days from the first of the month.
    const QDateTime day = QDate(2026, 12, 1).addDays(number % 28).startOfDay();
    const QString empty;
    return {site,
            dateText(day),
            empty,
            QStringLiteral("CD%1").arg(20000 + number / 6),
            empty,
            QString::fromUtf16(goods.name),
            QString::fromUtf16(goods.specification),
            QString::fromUtf16(goods.unit),
            QString::number(quantity),
            amount(goods.priceFen),
            amount(saleFen),
            amount(goods.priceFen * quantity),
            amount(saleFen * quantity),
            number % 7 == 0 ? QStringLiteral("急用") : empty,
            stateText(ApprovalState::Pending),
            empty,
            empty,
            empty,
            dateText(day.addSecs(9 * 3600 + number % 3600)),
            empty,
            empty};
}

QList<QStringList> entryLines(const QStringList &sites)
{
    QList<QStringList> lines;
    for (int number = 0; number < appendedLines; ++number)
        lines << entryLine(sites.at(number % sites.size()), number);
    return lines;
}

qint64 lastId(Database &database, const QString &table)
{
    // COALESCE gives 0 for an empty table, so every appended ID is above the boundary.
    QSqlQuery query = select(
        database,
        QStringLiteral("SELECT COALESCE(MAX(\"ID\"), 0) FROM %1").arg(SqlDialect::quoted(table)));
    return query.next() ? query.value(0).toLongLong() : 0;
}

// The stored values of the pending lines after the given ID, in table order.
QList<QVariantList> linesAfter(Database &database, qint64 id, const QStringList &columns)
{
    // Values are read back as stored, after each way's own conversion, so the two ways are
    // compared on what reached the store rather than on the texts they were given.
    QStringList quoted;
    for (const QString &column : columns)
        quoted << SqlDialect::quoted(column);
    QSqlQuery query = select(database,
                             QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" > ? ORDER BY \"ID\"")
                                 .arg(quoted.join(u", "), SqlDialect::quoted(pendingTable)),
                             {id});
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

void removeLinesAfter(Database &database, qint64 id)
{
    // Deleting everything above the boundary returns the pending table to its generated lines
    // between attempts.
    require(
        database.execute(
            QStringLiteral("DELETE FROM %1 WHERE \"ID\" > ?").arg(SqlDialect::quoted(pendingTable)),
            {id}),
        pendingTable, database.lastError());
}

void appendInOneTransaction(Database &database, const QList<QStringList> &lines,
                            const QList<ColumnDefinition> &columns)
{
    const SqlDialect &dialect = database.dialect();
    // One transaction covers all the lines, unlike the row-by-row way where each save commits on
    // its own.
    Transaction transaction(database);
    require(transaction.isActive(), QStringLiteral("begin"), database.lastError());
    BulkInsert insert(database, pendingTable, columnNames(columns));
    for (const QStringList &line : lines) {
        QVariantList values;
        for (int i = 0; i < columns.size(); ++i) {
            const FieldType type = columns.at(i).type;
            const QString &text = line.at(i);
            // What the field writer stores for the typed text.
            values << dialect.boundValue(type, type == FieldType::Date
                                                   ? QVariant(dateFromText(text))
                                               : text.isEmpty() ? QVariant()
                                                                : QVariant(text));
        }
        require(insert.add(values), QStringLiteral("bulk insert"), insert.lastError());
    }
    // flush is called before the commit so anything add held back goes into the same transaction.
    require(insert.flush(), QStringLiteral("bulk insert"), insert.lastError());
    require(transaction.commit(), QStringLiteral("commit"), database.lastError());
}

// One line after another as the entry window appends it: open, add, write every field, save
// (each save commits on its own), close.
qint64 appendRowByRow(Database &database, const QList<QStringList> &lines,
                      const QStringList &columns)
{
    // The table is opened and closed again for each line, as the entry window does, so that cost
    // is inside the timing.
    RecordSet records(&database);
    const TimeLimit limit;
    qint64 appended = 0;
    // Returns how many lines were appended before the time limit; the caller scales its time by
    // that share.
    for (; appended < lines.size() && !limit.reached(); ++appended) {
        const QStringList &line = lines.at(appended);
        require(records.openTable(pendingTable) && records.addNew(), pendingTable,
                records.lastError());
        for (int i = 0; i < columns.size(); ++i)
            require(records.writeField(columns.at(i), line.at(i)), columns.at(i),
                    records.lastError());
        require(records.save(), QStringLiteral("save"), records.lastError());
        records.close();
    }
    return appended;
}

Result benchAppend(Database &database)
{
    const QList<ColumnDefinition> columns = entryColumns();
    const QStringList names = columnNames(columns);
    const QList<QStringList> lines = entryLines(siteNames(database));
    // The ID boundary taken before any timed run: whatever lies above it afterwards is what one
    // attempt appended.
    const qint64 before = lastId(database, pendingTable);
    QList<QVariantList> ours;
    QList<QVariantList> rowByRow;
    // Reads back the attempt's lines into the given list, then deletes them, so each later attempt
    // starts from the same store; the list ends up holding the last attempt's lines.
    const auto settle = [&](QList<QVariantList> *stored) {
        *stored = linesAfter(database, before, names);
        removeLinesAfter(database, before);
    };

    Result result{QStringLiteral("append %1 lines").arg(grouped(appendedLines))};
    result.ours =
        bestTime([&] { appendInOneTransaction(database, lines, columns); }, [&] { settle(&ours); });
    // share.done is overwritten by each attempt, so the checks below use the last attempt's count,
    // which matches the rows settle kept from it.
    Share share{0, appendedLines};
    const double measured = bestTime([&] { share.done = appendRowByRow(database, lines, names); },
                                     [&] { settle(&rowByRow); });
    result.rowByRow = share.scaled(measured);

    if (ours.size() != appendedLines || rowByRow.size() != share.done)
        fail(QStringLiteral("append: %1 lines stored in one transaction, %2 of %3 row by row")
                 .arg(ours.size())
                 .arg(rowByRow.size())
                 .arg(share.done));
    // Both ways append in the same order and IDs grow, so the row-by-row rows must equal the first
    // as many of the one-transaction rows, value for value.
    if (rowByRow != ours.mid(0, rowByRow.size()))
        fail(QStringLiteral("append: the two ways stored different values"));
    if (!share.isWhole())
        result.notes << share.note(QStringLiteral("lines"));
    return result;
}

// --- one site's lines of one month -----------------------------------------------------------

// The goods of the lines, in table order, and the sum of their sales amounts.
struct MonthLines {
    // goods keeps table order, so two lists match only if the same lines come in the same order.
    QStringList goods;
    double sales = 0;

    void add(const RecordSet &records)
    {
        goods << records.readField(goodsColumn);
        sales += numberFromText(records.readField(saleAmountColumn));
    }
    bool matches(const MonthLines &other) const
    {
        return goods == other.goods && std::abs(sales - other.sales) <= amountTolerance;
    }
};

// first is midnight of the month's first day and last is one second before the next month starts,
// so both ends of the range are inclusive.
struct SiteMonth {
    QString site;
    QDateTime first;
    QDateTime last; // the month's last second
};

QString busiestSite(Database &database)
{
    // Sites with equal counts are settled by their lowest ID, so the same store always gives the
    // same site.
    QSqlQuery query = select(
        database, QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY COUNT(*) DESC, "
                                 "MIN(\"ID\") LIMIT 1")
                      .arg(SqlDialect::quoted(siteColumn), SqlDialect::quoted(approvedTable)));
    require(query.next(), approvedTable, QStringLiteral("no lines"));
    return query.value(0).toString();
}

// The site with the most lines and the month in the middle of the approved lines' dates.
SiteMonth middleMonthOfBusiestSite(Database &database)
{
    QSqlQuery query = select(
        database, QStringLiteral("SELECT MIN(%1), MAX(%1) FROM %2")
                      .arg(SqlDialect::quoted(dateColumn), SqlDialect::quoted(approvedTable)));
    require(query.next(), approvedTable, QStringLiteral("no dates"));
    const QDateTime earliest = SqlDialect::dateFromStored(query.value(0));
    const QDateTime latest = SqlDialect::dateFromStored(query.value(1));
    // The middle is halfway between the earliest and latest approved dates; if they span 90 days,
    // the middle is 45 days after the earliest, and the month chosen is the one holding that day.
    const QDate middle = earliest.addSecs(earliest.secsTo(latest) / 2).date();
    const QDate first(middle.year(), middle.month(), 1);
    return {busiestSite(database), first.startOfDay(), first.addMonths(1).startOfDay().addSecs(-1)};
}

MonthLines monthFiltered(Database &database, const SiteMonth &month)
{
    // The store filters on site and both date bounds, so only the month's lines come back to be
    // read.
    RecordSet records(&database);
    require(records.openTable(approvedTable) &&
                records.setFilter({Criterion::equals(siteColumn, month.site),
                                   Criterion::atLeast(dateColumn, month.first),
                                   Criterion::atMost(dateColumn, month.last)}),
            approvedTable, records.lastError());
    MonthLines lines;
    for (; !records.isAfterLast(); records.moveNext())
        lines.add(records);
    records.close();
    return lines;
}

// Every approved line is read; the site is compared as text and the date parsed from its text
// before the range check.
MonthLines monthRowByRow(Database &database, const SiteMonth &month)
{
    RecordSet records(&database);
    require(records.openTable(approvedTable), approvedTable, records.lastError());
    records.moveFirst();
    MonthLines lines;
    for (; !records.isAfterLast(); records.moveNext()) {
        if (records.readField(siteColumn) != month.site)
            continue;
        const QDateTime day = dateFromText(records.readField(dateColumn));
        // Inclusive at both ends, as atLeast and atMost are in the filtered way.
        if (day < month.first || day > month.last)
            continue;
        lines.add(records);
    }
    records.close();
    return lines;
}

Result benchSiteMonth(Database &database)
{
    // The site and month are found once, untimed, and both ways use them.
    const SiteMonth month = middleMonthOfBusiestSite(database);
    MonthLines ours;
    MonthLines rowByRow;
    Result result{QStringLiteral("one site's lines of one month")};
    result.ours = bestTime([&] { ours = monthFiltered(database, month); });
    result.rowByRow = bestTime([&] { rowByRow = monthRowByRow(database, month); });
    if (!ours.matches(rowByRow))
        fail(QStringLiteral("one site's month: %1 lines %2 filtered, %3 lines %4 row by row")
                 .arg(ours.goods.size())
                 .arg(ours.sales, 0, 'f', 2)
                 .arg(rowByRow.goods.size())
                 .arg(rowByRow.sales, 0, 'f', 2));
    // The note names the site, the month and what the filtered way found.
    result.notes << QStringLiteral("one site's month: %1, %2年%3月: %4 lines, %5 %6")
                        .arg(month.site)
                        .arg(month.first.date().year())
                        .arg(month.first.date().month())
                        .arg(ours.goods.size())
                        .arg(saleAmountColumn, twoDecimalText(ours.sales));
    return result;
}

// --- sum of the purchase amounts per site ----------------------------------------------------

using SiteSums = QMap<QString, double>;

SiteSums sumsGrouped(Database &database)
{
    // One GROUP BY sums each site's purchase amounts; a site with no approved lines gets no row
    // here, which compareSums treats as 0.
    QSqlQuery query = select(database, QStringLiteral("SELECT %1, SUM(num(%2)) FROM %3 GROUP BY %1")
                                           .arg(SqlDialect::quoted(siteColumn),
                                                SqlDialect::quoted(purchaseAmountColumn),
                                                SqlDialect::quoted(approvedTable)));
    SiteSums sums;
    while (query.next())
        sums.insert(query.value(0).toString(), query.value(1).toDouble());
    return sums;
}

// The caller's RecordSet is opened on the sites table and closed again, so the caller can reopen
// it on the ledger.
QStringList siteListRowByRow(RecordSet &records)
{
    require(records.openTable(sitesTable), sitesTable, records.lastError());
    records.moveFirst();
    QStringList sites;
    for (; !records.isAfterLast(); records.moveNext())
        sites << records.readField(siteListColumn);
    records.close();
    return sites;
}

// The cash-flow window's way: for each site, filter the lines on it and add up their amounts.
SiteSums sumsRowByRow(Database &database, Share *share)
{
    RecordSet records(&database);
    const QStringList sites = siteListRowByRow(records);
    const TimeLimit limit;
    SiteSums sums;
    qint64 walked = 0;
    // Each site opens the approved table with its own filter and reads its lines through; the
    // limit is checked between sites, so a site under way finishes.
    for (; walked < sites.size() && !limit.reached(); ++walked) {
        const QString &site = sites.at(walked);
        require(records.openTable(approvedTable) &&
                    records.setFilter({Criterion::equals(siteColumn, site)}),
                approvedTable, records.lastError());
        double sum = 0;
        for (; !records.isAfterLast(); records.moveNext())
            sum += numberFromText(records.readField(purchaseAmountColumn));
        records.close();
        sums.insert(site, sum);
    }
    *share = {walked, sites.size()};
    return sums;
}

// Every site's sum when the row-by-row way walked them all, otherwise those of the sites it got
// to; a site without lines sums to 0.
void compareSums(const SiteSums &ours, const SiteSums &rowByRow, const Share &share)
{
    QStringList sites = rowByRow.keys();
    // When the walk finished, the grouped sites are checked too, which catches a site that has
    // lines but is missing from the sites list; a site in both lists is simply checked twice.
    if (share.isWhole())
        sites += ours.keys();
    for (const QString &site : std::as_const(sites)) {
        // A site missing from either map counts as 0.
        const double inStore = ours.value(site, 0.0);
        const double walked = rowByRow.value(site, 0.0);
        if (std::abs(inStore - walked) > amountTolerance)
            fail(QStringLiteral("sum per site: %1 is %2 grouped, %3 row by row")
                     .arg(site)
                     .arg(inStore, 0, 'f', 2)
                     .arg(walked, 0, 'f', 2));
    }
}

Result benchSumPerSite(Database &database)
{
    SiteSums ours;
    SiteSums rowByRow;
    Share share;
    Result result{QStringLiteral("sum of %1 per site").arg(purchaseAmountColumn)};
    result.ours = bestTime([&] { ours = sumsGrouped(database); });
    const double measured = bestTime([&] { rowByRow = sumsRowByRow(database, &share); });
    result.rowByRow = share.scaled(measured);
    compareSums(ours, rowByRow, share);
    // The site count goes into the operation's name, whether or not the walk finished.
    result.operation += QStringLiteral(" (%1 sites)").arg(share.total);
    if (!share.isWhole())
        result.notes << share.note(QStringLiteral("sites"));
    return result;
}

// --- the distinct site list ------------------------------------------------------------------

QStringList distinctSitesGrouped(Database &database)
{
    // Ordering groups by their lowest ID gives each site where it first appears, the order in
    // which the row-by-row walk meets them.
    QSqlQuery query = select(
        database, QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 ORDER BY MIN(\"ID\")")
                      .arg(SqlDialect::quoted(siteColumn), SqlDialect::quoted(approvedTable)));
    QStringList sites;
    while (query.next()) {
        const QString site = query.value(0).toString();
        if (!site.isEmpty()) // an empty value never makes it into a list
            sites << site;
    }
    return sites;
}

QStringList distinctSitesRowByRow(Database &database)
{
    RecordSet records(&database);
    require(records.openTable(approvedTable), approvedTable, records.lastError());
    records.moveFirst();
    // Only non-empty results of pass are kept; the list must equal the grouped one, in the same
    // order.
    DistinctFilter filter;
    QStringList sites;
    for (; !records.isAfterLast(); records.moveNext()) {
        const QString site = filter.pass(records.readField(siteColumn));
        if (!site.isEmpty())
            sites << site;
    }
    records.close();
    return sites;
}

Result benchDistinctSites(Database &database)
{
    QStringList ours;
    QStringList rowByRow;
    Result result{QStringLiteral("distinct site list")};
    result.ours = bestTime([&] { ours = distinctSitesGrouped(database); });
    result.rowByRow = bestTime([&] { rowByRow = distinctSitesRowByRow(database); });
    if (ours != rowByRow)
        fail(QStringLiteral("distinct site list: %1 sites grouped, %2 row by row, or another order")
                 .arg(ours.size())
                 .arg(rowByRow.size()));
    const qint64 rows = count(database, approvedTable);
    // The walk's rate over the whole table: 1,000,000 rows in 2,500 ms gives 400,000 rows/s.
    result.notes << QStringLiteral("row-by-row walk: %1 rows of %2 in %3 ms = %4 rows/s")
                        .arg(grouped(rows), approvedTable, milliseconds(result.rowByRow),
                             grouped(std::llround(static_cast<double>(rows) * 1000.0 /
                                                  result.rowByRow)));
    return result;
}

// --- the report ------------------------------------------------------------------------------

constexpr int operationWidth = 36;
constexpr int figureWidth = 14;

// The text followed by spaces up to the width in terminal columns, where a Chinese character
// takes two.
QString padded(const QString &text, int width)
{
    // Characters from U+1100 up count as two columns. "append 10,000 lines" takes 19 columns and
    // gets 17 spaces to reach 36; each Chinese character in an operation's name takes two of them.
    int columns = 0;
    for (const QChar c : text)
        columns += c.unicode() >= 0x1100 ? 2 : 1;
    return text + QString(std::max(0, width - columns), QLatin1Char(' '));
}

QString tableLine(const QString &operation, const QString &ours, const QString &rowByRow,
                  const QString &ratio)
{
    // The columns take 36, 14, 16 and 10 terminal columns, 76 in all, and the figures are
    // right-aligned under the header made by the same function.
    return padded(operation, operationWidth) + ours.rightJustified(figureWidth) +
           rowByRow.rightJustified(figureWidth + 2) + ratio.rightJustified(figureWidth - 4);
}

void printResult(QTextStream &out, const Result &result)
{
    // The ratio is how many times the row-by-row way took ours: 12,000 ms against 150 ms prints
    // 80.0.
    out << tableLine(result.operation, milliseconds(result.ours), milliseconds(result.rowByRow),
                     QString::number(result.rowByRow / result.ours, 'f', 1))
        << '\n';
    // Flushed after each result, so a long run shows each line as it finishes.
    out.flush();
}

void benchSize(QTextStream &out, const QString &baseDirectory, int lines)
{
    Database database;
    QElapsedTimer timer;
    // The timer covers only opening or generating the store, reported when it was generated.
    timer.start();
    const QString runDirectory = baseDirectory + QStringLiteral("/lines-%1").arg(lines);
    const bool generated = prepareStore(database, runDirectory, lines);
    out << QStringLiteral("lines %1 (%2)\n")
               .arg(lines)
               .arg(generated ? QStringLiteral("generated in %1 s")
                                    .arg(static_cast<double>(timer.elapsed()) / 1000.0, 0, 'f', 1)
                              : QStringLiteral("kept from an earlier run in ") + runDirectory);
    out << tableLine(QStringLiteral("operation"), QStringLiteral("ours ms"),
                     QStringLiteral("row-by-row ms"), QStringLiteral("ratio"))
        << '\n';
    out.flush();
    QStringList notes;
    // benchAppend runs first and removes what it appended, so the benches after it read the same
    // lines as the generated store.
    for (const auto &bench : {benchAppend, benchSiteMonth, benchSumPerSite, benchDistinctSites}) {
        const Result result = bench(database);
        printResult(out, result);
        notes << result.notes;
    }
    // Notes come after the whole table, so its columns stay unbroken.
    for (const QString &note : std::as_const(notes))
        out << QStringLiteral("  ") << note << '\n';
    out << '\n';
    out.flush();
}

struct Options {
    QList<int> sizes;
    QString keepDirectory;
};

Options parseOptions(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the ledger's reads and writes done in SQL against row by row."));
    parser.addHelpOption();
    const QCommandLineOption linesOption(
        QStringLiteral("lines"), QStringLiteral("Run one store size only."), QStringLiteral("N"));
    const QCommandLineOption keepOption(
        QStringLiteral("keep"), QStringLiteral("Keep the generated stores in DIR and reuse them."),
        QStringLiteral("DIR"));
    parser.addOptions({linesOption, keepOption});
    parser.process(application);

    Options options;
    options.keepDirectory = parser.value(keepOption);
    // Without --lines every size in benchSizes runs, in order.
    if (!parser.isSet(linesOption)) {
        options.sizes = QList<int>(std::begin(benchSizes), std::end(benchSizes));
        return options;
    }
    bool isNumber = false;
    const int lines = parser.value(linesOption).toInt(&isNumber);
    // Text that is not a number, zero and negatives all stop the run with the value given.
    if (!isNumber || lines < 1)
        fail(QStringLiteral("--lines wants a positive number, not %1")
                 .arg(parser.value(linesOption)));
    options.sizes = {lines};
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const Options options = parseOptions(application);
        // The temporary directory is removed when the run ends; stores made under --keep stay for
        // the next run.
        QTemporaryDir temporary;
        const QString baseDirectory =
            options.keepDirectory.isEmpty() ? temporary.path() : options.keepDirectory;
        // The temporary directory only has to be valid when no --keep directory is given.
        require(!options.keepDirectory.isEmpty() || temporary.isValid(), QStringLiteral("temp"),
                temporary.errorString());
        // The base is made absolute, so the directory printed for a kept store is its full path.
        for (int lines : options.sizes)
            benchSize(out, QDir(baseDirectory).absolutePath(), lines);
    });
}
