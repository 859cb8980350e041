// How long a batch approval of one delivery takes on a large ledger: 1,000 pending lines of one
// site under one delivery number get their sale figures and approval fields, the run's issue
// number is recorded, and the lines move into the approved table. "ours" is approveLines(): one
// transaction, prepared UPDATEs, then one INSERT ... SELECT and one DELETE for the move. "row by
// row" is the way a record-set program does it: open the pending table and find each line by ID,
// write its fields one at a time and save; add the issue-number row; then find the approved rows
// one after the other, copy each field by field into a new row of the approved table, and walk
// the pending table again to delete them; every statement commits on its own.
//
// What the trail of changes costs the run: "ours" again with the run's row left out of the trail
// (recordAuditEvent() skipped while the bench holds an AuditTrailSkippedForBenchmark, a switch the
// program never sets), alternated with the run that writes it. The floor still reads back the
// moved lines' IDs the row is made of, so the difference is the row's own cost; the reading back
// is a few thousand small values beside the move of a thousand lines.
//
//   approval_bench [--lines N] [--batch N] [--rounds N] [--without-row-by-row]
//                  [--pg-host DIR --pg-port PORT]
//
// The ledger is generated once with the batch added to it, and every run starts from a fresh copy
// of it (a copy of the SQLite file, or a PostgreSQL database made from the prepared one as a
// template), so each run approves the same lines under the same issue number. Both ways must
// leave the same approved lines, every column but ID alike.

#include "admin/demo_data.h"
#include "approval/approval_queries.h"
#include "approval/approval_run.h"
#include "approval/split_store.h"
#include "bench_support.h"
#include "data/audit_trail.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "data/record_set.h"
#include "data/running_number.h"
#include "data/schema.h"
#include "data/sql_dialect.h"
#include "data/text_forms.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <functional>
#include <unistd.h>

namespace {

using namespace cxycg;
using namespace cxycg::bench;

constexpr double amountTolerance = 0.005;

const QString pendingTable = tableName(LedgerTable::PendingLines);
const QString approvedTable = tableName(LedgerTable::ApprovedLines);
const QString issueTable = tableName(LedgerTable::IssueNumbers);
const QString siteColumn = lineColumnName(LineColumn::Site);
const QString deliveryColumn = lineColumnName(LineColumn::DeliveryNumber);
const QString issueColumn = lineColumnName(LineColumn::IssueNumber);
const QString stateColumn = lineColumnName(LineColumn::Approval);
const QString saleAmountColumn = lineColumnName(LineColumn::SaleAmount);
const QString approvedState = stateText(ApprovalState::Approved);

// The generated delivery numbers are twelve characters wide, so this shorter one is the batch's
// alone.
const QString batchDeliveryNumber = QStringLiteral("CD100000");

const QString baseDatabase = QStringLiteral("cxycg_approval_bench");
const QString roundDatabase = QStringLiteral("cxycg_approval_bench_round");

struct Options {
    int lines = 1000000;
    int batch = 1000;
    int rounds = 3;
    int sites = 12;
    bool rowByRow = true;
    PostgresServer postgres;
};

qint64 number(Database &database, const QString &sql, const QVariantList &values = {})
{
    const QVariant value = database.scalar(sql, values);
    require(value.isValid(), sql, database.lastError());
    return value.toLongLong();
}

qint64 rowCount(Database &database, const QString &table)
{
    return number(database,
                  QStringLiteral("SELECT COUNT(*) FROM %1").arg(SqlDialect::quoted(table)));
}

// --- where each run's store comes from -------------------------------------------------------

// The prepared ledger and the store a run works on, renewed as a fresh copy before every run.
class StoreCopies {
public:
    virtual ~StoreCopies() = default;
    virtual DatabaseConfig base() const = 0;
    virtual DatabaseConfig round() const = 0;
    // Replaces the run's store by a copy of the prepared one; no connection may be open on either.
    virtual void renew() = 0;
};

class SqliteCopies : public StoreCopies {
public:
    SqliteCopies()
    {
        require(m_directory.isValid(), QStringLiteral("temp"), m_directory.errorString());
    }
    DatabaseConfig base() const override { return DatabaseConfig::sqlite(file("base.mdb")); }
    DatabaseConfig round() const override { return DatabaseConfig::sqlite(file("cxycg.mdb")); }

    void renew() override
    {
        const QString target = round().sqliteFile;
        QFile::remove(target);
        require(QFile::copy(base().sqliteFile, target), target, QStringLiteral("copy failed"));
        // The copy's pages are written to disk before the run, or the run's first commit would
        // pay for writing the whole file.
        QFile copied(target);
        require(copied.open(QIODevice::ReadWrite) && ::fsync(copied.handle()) == 0, target,
                QStringLiteral("cannot sync the copy"));
    }

private:
    QString file(const char *name) const { return m_directory.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_directory;
};

// The bench's two databases: the prepared ledger, created empty here, and each run's copy of it
// made with the prepared one as template. Both are dropped when the object goes.
class PostgresCopies : public StoreCopies {
public:
    explicit PostgresCopies(const PostgresServer &server) : m_server(server), m_databases(server)
    {
        m_databases.create(baseDatabase);
    }

    DatabaseConfig base() const override { return m_server.config(baseDatabase); }
    DatabaseConfig round() const override { return m_server.config(roundDatabase); }

    void renew() override { m_databases.create(roundDatabase, baseDatabase); }

private:
    PostgresServer m_server;
    ThrowawayDatabases m_databases;
};

// --- the prepared ledger ---------------------------------------------------------------------

struct Prepared {
    QString site;
    qint64 pendingLines = 0; // the batch included
    QList<PurchaseLine> lines;
    QString issueNumber;
    double generatedSeconds = 0;
};

QStringList lineColumnNames()
{
    QStringList names;
    for (const ColumnDefinition &column : ledgerTable(LedgerTable::PendingLines).columns) {
        if (!column.autoNumber)
            names << column.name;
    }
    return names;
}

// Adds the batch: copies of the newest pending lines, made into one delivery of one site. The
// generated pending lines carry sale prices and amounts, so every line of the batch is approved.
void addBatch(Database &database, const QString &site, int batch)
{
    const QStringList names = lineColumnNames();
    QStringList quoted;
    QStringList selected;
    for (const QString &name : names) {
        quoted << SqlDialect::quoted(name);
        selected << (name == siteColumn || name == deliveryColumn
                         ? QStringLiteral("CAST(? AS TEXT)")
                         : SqlDialect::quoted(name));
    }
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (SELECT * FROM %1 ORDER "
                       "BY \"ID\" DESC LIMIT %4) AS newest ORDER BY \"ID\"")
            .arg(SqlDialect::quoted(pendingTable), quoted.join(u", "), selected.join(u", "))
            .arg(batch);
    QVariantList values;
    for (const QString &name : names) {
        if (name == siteColumn)
            values << site;
        else if (name == deliveryColumn)
            values << batchDeliveryNumber;
    }
    require(database.execute(sql, values), QStringLiteral("batch"), database.lastError());
}

// The upper grid as the approval window fills it when the site, "未审批" and the delivery number
// are chosen: the lines in table order, read by the window's own query.
QList<PurchaseLine> gridLines(Database &database, const QString &site)
{
    LineQuery query(LedgerTable::PendingLines, site);
    query.state = ApprovalState::Pending;
    query.deliveryNumber = batchDeliveryNumber;
    QList<PurchaseLine> lines;
    QString error;
    require(readLines(database, query, &lines, &error), pendingTable, error);
    return lines;
}

Prepared prepare(StoreCopies &copies, const Options &options)
{
    Database database;
    const DatabaseConfig config = copies.base();
    require(database.open(config, true), config.description(), database.lastError());
    require(database.createTemplate(QString()), QStringLiteral("schema"), database.lastError());
    DemoOptions demo;
    demo.lines = options.lines;
    demo.sites = options.sites;
    QElapsedTimer timer;
    timer.start();
    QString error;
    require(generateDemoData(database, demo, &error), QStringLiteral("demo data"), error);

    Prepared prepared;
    prepared.generatedSeconds = static_cast<double>(timer.elapsed()) / 1000.0;
    prepared.site =
        database
            .scalar(QStringLiteral("SELECT \"仓库名称B\" FROM %1 ORDER BY \"ID\" LIMIT 1")
                        .arg(SqlDialect::quoted(tableName(LedgerTable::Sites))))
            .toString();
    require(!prepared.site.isEmpty(), QStringLiteral("sites"), database.lastError());
    addBatch(database, prepared.site, options.batch);
    if (config.backend == Backend::PostgreSql)
        require(database.execute(QStringLiteral("ANALYZE")), QStringLiteral("analyze"),
                database.lastError());
    prepared.pendingLines = rowCount(database, pendingTable);
    prepared.lines = gridLines(database, prepared.site);
    require(prepared.lines.size() == options.batch, QStringLiteral("batch"),
            QStringLiteral("%1 lines in the grid").arg(prepared.lines.size()));
    prepared.issueNumber =
        peekNextRunningNumber(database, RunningNumber::IssueNumber).value_or(QString());
    require(!prepared.issueNumber.isEmpty(), QStringLiteral("issue number"), database.lastError());
    database.close();
    return prepared;
}

// The boxes of the approval window: the day the delivery goes out, paid a month later.
ApprovalBoxes runBoxes()
{
    const QDateTime issued(QDate(2026, 12, 2), QTime(9, 30));
    return {issued, issued.addDays(30), QStringLiteral("第7批付款"), false, issued};
}

// --- the two ways ----------------------------------------------------------------------------

void approveOurs(Database &database, const Prepared &prepared)
{
    SplitStore splits;
    const RunResult result = approveLines(database, splits, prepared.lines, runBoxes());
    require(result.outcome == RunOutcome::Done, QStringLiteral("approveLines"), result.error);
    require(result.issueNumber == prepared.issueNumber &&
                result.linesWritten == prepared.lines.size() &&
                result.linesMoved == prepared.lines.size(),
            QStringLiteral("approveLines"),
            QStringLiteral("issue number %1, %2 lines written, %3 moved")
                .arg(result.issueNumber)
                .arg(result.linesWritten)
                .arg(result.linesMoved));
}

// Where the row-by-row time goes.
struct Phases {
    double writes = 0;
    double issueRecord = 0;
    double copies = 0;
    double deletes = 0;
};

void writeApproval(RecordSet &records, const PurchaseLine &line, const ApprovalBoxes &boxes,
                   const QString &issueNumber)
{
    const auto day = [](const QDateTime &value) {
        return dateText(QDateTime(value.date(), QTime(0, 0)));
    };
    const LineState approved =
        *stateAfter(LineState{}, boxes.fixedAsset ? LineCommand::ApproveAsFixedAsset
                                                  : LineCommand::ApproveAsConsumable);
    const QList<QPair<LineColumn, QString>> fields = {
        {LineColumn::IssueDate, day(boxes.issueDate)},
        {LineColumn::Quantity, line.quantity.trimmed()},
        {LineColumn::SalePrice, line.salePrice.trimmed()},
        {LineColumn::SaleAmount, line.saleAmount},
        {LineColumn::Approval, stateText(approved.approval)},
        {LineColumn::PaymentDate, day(boxes.paymentDate)},
        {LineColumn::PaymentRemark, boxes.paymentRemark.trimmed()},
        {LineColumn::GoodsName, line.goodsName.trimmed()},
        {LineColumn::Specification, line.specification.trimmed()},
        {LineColumn::PurchasePrice, line.purchasePrice.trimmed()},
        {LineColumn::PurchaseAmount, line.purchaseAmount},
        {LineColumn::Remark, line.remark.trimmed()},
        {LineColumn::IssueNumber, issueNumber},
        {LineColumn::Asset, stateText(approved.asset)},
        {LineColumn::Payment, stateText(approved.payment)},
    };
    for (const auto &[column, text] : fields) {
        const QString name = lineColumnName(column);
        require(records.writeField(name, text), name, records.lastError());
    }
}

Phases approveRowByRow(Database &database, const Prepared &prepared)
{
    const ApprovalBoxes boxes = runBoxes();
    Phases phases;
    QElapsedTimer timer;
    timer.start();

    // The window's shared record set: each grid row opens the table, finds its line and saves.
    RecordSet records(&database);
    for (const PurchaseLine &line : prepared.lines) {
        if (line.salePrice.trimmed().isEmpty())
            continue;
        require(records.openTable(pendingTable), pendingTable, records.lastError());
        if (!records.find(QStringLiteral("ID"), line.id))
            continue;
        writeApproval(records, line, boxes, prepared.issueNumber);
        require(records.save(), QStringLiteral("save"), records.lastError());
    }
    records.close();
    phases.writes = elapsedMs(timer);

    timer.restart();
    require(records.openTable(issueTable) && records.addNew() &&
                records.writeField(issueColumn, prepared.issueNumber) && records.save(),
            issueTable, records.lastError());
    records.close();
    phases.issueRecord = elapsedMs(timer);

    // The move: every approved row copied field by field through the window's own record set,
    // the fields at ordinals 1 to 21 carried as text.
    timer.restart();
    RecordSet target(&database);
    require(records.openTable(pendingTable) && target.openTable(approvedTable), approvedTable,
            records.lastError() + target.lastError());
    const int fields = records.fieldCount();
    for (bool found = records.find(stateColumn, approvedState); found; found = records.findNext()) {
        QStringList values;
        for (int field = 1; field < fields; ++field)
            values << records.readField(field);
        require(target.addNew(), approvedTable, target.lastError());
        for (int field = 1; field < fields; ++field)
            require(target.writeField(field, values.at(field - 1)), approvedTable,
                    target.lastError());
        require(target.save(), approvedTable, target.lastError());
    }
    target.close();
    phases.copies = elapsedMs(timer);

    // Then the source is walked from its first row and every approved row deleted.
    timer.restart();
    require(records.openTable(pendingTable), pendingTable, records.lastError());
    for (; !records.isAfterLast(); records.moveNext()) {
        if (records.readField(stateColumn) == approvedState)
            require(records.deleteCurrent(), pendingTable, records.lastError());
    }
    records.close();
    phases.deletes = elapsedMs(timer);
    return phases;
}

// --- what a run leaves -----------------------------------------------------------------------

struct Outcome {
    qint64 pending = 0;
    qint64 approved = 0;
    qint64 issueRows = 0;
    qint64 approvedLeftPending = 0;
    double saleSum = 0;
    QList<QStringList> moved; // the run's approved lines in table order, every column but ID
    QString movedIds;         // the IDs of the run's approved lines, as ranges
    // The trail's rows, "action|issue number|IDs|count" each: not compared between the ways, for
    // only ours writes them.
    QStringList trail;

    bool sameAs(const Outcome &other) const
    {
        return pending == other.pending && approved == other.approved &&
               issueRows == other.issueRows && approvedLeftPending == other.approvedLeftPending &&
               std::abs(saleSum - other.saleSum) <= amountTolerance && moved == other.moved;
    }
};

// A stored value as text, NULL told apart from an empty text.
QString storedForm(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("<NULL>");
    if (value.typeId() == QMetaType::QDateTime)
        return storedDateText(value.toDateTime());
    return value.toString();
}

Outcome outcomeOf(Database &database, const QString &issueNumber)
{
    Outcome outcome;
    outcome.pending = rowCount(database, pendingTable);
    outcome.approved = rowCount(database, approvedTable);
    outcome.issueRows = rowCount(database, issueTable);
    outcome.approvedLeftPending =
        number(database,
               QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                   .arg(SqlDialect::quoted(pendingTable), SqlDialect::quoted(stateColumn)),
               {approvedState});

    // The sum is taken here by the number-from-text rule rather than with SUM(num()) in the
    // store: PostgreSQL may scan the approved table in parallel for it, and num() cannot run in
    // a parallel worker (its exception block needs a subtransaction).
    const QStringList names = lineColumnNames();
    const qsizetype saleAmount = names.indexOf(saleAmountColumn);
    QStringList quoted;
    for (const QString &name : names)
        quoted << SqlDialect::quoted(name);
    QSqlQuery query =
        select(database,
               QStringLiteral("SELECT %1, \"ID\" FROM %2 WHERE %3 = ? ORDER BY \"ID\"")
                   .arg(quoted.join(u", "), SqlDialect::quoted(approvedTable),
                        SqlDialect::quoted(issueColumn)),
               {issueNumber});
    QList<qint64> ids;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < quoted.size(); ++i)
            row << storedForm(query.value(i));
        ids << query.value(int(quoted.size())).toLongLong();
        outcome.saleSum += numberFromText(query.value(static_cast<int>(saleAmount)).toString());
        outcome.moved << row;
    }
    outcome.movedIds = idRangesText(ids);
    QList<AuditRecord> trail;
    QString error;
    require(auditTable().readAll(database, &trail, &error), auditTable().stored().name(), error);
    for (const AuditRecord &record : std::as_const(trail)) {
        outcome.trail << QStringList{record.action, record.issueNumber, record.recordIds,
                                     QString::number(record.count)}
                             .join(u'|');
    }
    return outcome;
}

QString described(const Outcome &outcome)
{
    return QStringLiteral("%1 lines moved, %2 %3; pending %4 (%5 of them %6), approved %7, %8 "
                          "rows %9")
        .arg(grouped(outcome.moved.size()), saleAmountColumn, twoDecimalText(outcome.saleSum),
             grouped(outcome.pending), grouped(outcome.approvedLeftPending), approvedState,
             grouped(outcome.approved), issueTable, grouped(outcome.issueRows));
}

// --- the runs --------------------------------------------------------------------------------

// The median of the figures.
double medianOf(QList<double> sorted)
{
    std::sort(sorted.begin(), sorted.end());
    const qsizetype middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted.at(middle)
                             : (sorted.at(middle - 1) + sorted.at(middle)) / 2.0;
}

struct Timed {
    QList<double> times;
    // The CPU time of this thread in each run: on SQLite the store's work too, which the wall
    // clock of a shared machine mixes with others' work; on PostgreSQL the client's share only.
    QList<double> cpuTimes;
    QList<Outcome> outcomes;
    Phases lastPhases;

    double median() const { return medianOf(times); }
    double cpuMedian() const { return medianOf(cpuTimes); }
    QString list() const
    {
        QStringList texts;
        for (double time : times)
            texts << milliseconds(time);
        return texts.join(QStringLiteral(" / "));
    }
};

void runOnce(StoreCopies &copies, const Prepared &prepared, Timed *timed,
             const std::function<void(Database &)> &work)
{
    copies.renew();
    Database database;
    require(database.open(copies.round()), copies.round().description(), database.lastError());
    QElapsedTimer timer;
    const double cpuStart = threadCpuMs();
    timer.start();
    work(database);
    timed->times << elapsedMs(timer);
    timed->cpuTimes << threadCpuMs() - cpuStart;
    timed->outcomes << outcomeOf(database, prepared.issueNumber);
    database.close();
}

constexpr int storeWidth = 12;
constexpr int figureWidth = 14;

QString tableLine(const QString &store, const QString &lines, const QString &ours,
                  const QString &rowByRow, const QString &ratio)
{
    return store.leftJustified(storeWidth) + lines.rightJustified(figureWidth) +
           ours.rightJustified(figureWidth) + rowByRow.rightJustified(figureWidth + 2) +
           ratio.rightJustified(figureWidth - 4);
}

// The one row the run writes into the trail, as outcomeOf() gives it: the approval, its issue
// number, the IDs its lines have in the approved table and their count.
QString expectedTrailRow(const Outcome &outcome, const Prepared &prepared)
{
    return QStringList{auditActionText(AuditAction::Approval), prepared.issueNumber,
                       outcome.movedIds, QString::number(prepared.lines.size())}
        .join(u'|');
}

bool allAlike(const QList<const Timed *> &ways, const Outcome &reference)
{
    return std::all_of(ways.cbegin(), ways.cend(), [&](const Timed *way) {
        return std::all_of(way->outcomes.cbegin(), way->outcomes.cend(),
                           [&](const Outcome &o) { return o.sameAs(reference); });
    });
}

void benchStore(QTextStream &out, const QString &label, StoreCopies &copies, const Options &options)
{
    const Prepared prepared = prepare(copies, options);
    double expectedSales = 0;
    for (const PurchaseLine &line : prepared.lines)
        expectedSales += numberFromText(line.saleAmount);

    Timed ours;
    Timed withoutTrail;
    Timed rowByRow;
    const auto withTrail = [&] {
        runOnce(copies, prepared, &ours,
                [&](Database &database) { approveOurs(database, prepared); });
    };
    const auto withoutItsRow = [&] {
        runOnce(copies, prepared, &withoutTrail, [&](Database &database) {
            const AuditTrailSkippedForBenchmark skipped;
            approveOurs(database, prepared);
        });
    };
    for (int round = 0; round < options.rounds; ++round) {
        // Each goes first in every other round, so neither always follows the other's writes.
        if (round % 2 == 0) {
            withTrail();
            withoutItsRow();
        } else {
            withoutItsRow();
            withTrail();
        }
        if (options.rowByRow) {
            runOnce(copies, prepared, &rowByRow, [&](Database &database) {
                rowByRow.lastPhases = approveRowByRow(database, prepared);
            });
        }
    }

    const Outcome &reference = ours.outcomes.constFirst();
    const qint64 batch = prepared.lines.size();
    const bool moved = reference.moved.size() == batch && reference.approvedLeftPending == 0 &&
                       reference.pending == prepared.pendingLines - batch &&
                       std::abs(reference.saleSum - expectedSales) <= amountTolerance;
    const bool alike = allAlike({&ours, &withoutTrail, &rowByRow}, reference);
    const QStringList oneRow = {expectedTrailRow(reference, prepared)};
    const bool trailed = std::all_of(ours.outcomes.cbegin(), ours.outcomes.cend(),
                                     [&](const Outcome &o) { return o.trail == oneRow; }) &&
                         std::all_of(withoutTrail.outcomes.cbegin(), withoutTrail.outcomes.cend(),
                                     [](const Outcome &o) { return o.trail.isEmpty(); });

    out << tableLine(label, grouped(options.lines), milliseconds(ours.median()),
                     options.rowByRow ? milliseconds(rowByRow.median()) : QStringLiteral("-"),
                     options.rowByRow ? QString::number(rowByRow.median() / ours.median(), 'f', 1)
                                      : QStringLiteral("-"))
        << '\n';
    const auto cost = [](double with, double without) {
        return QString::number(100.0 * (with / without - 1.0), 'f', 1);
    };
    out << QStringLiteral("  trail: with its row %1 ms, without %2 ms: the row costs %3 %; "
                          "CPU of this thread %4 ms against %5 ms: %6 %\n")
               .arg(milliseconds(ours.median()), milliseconds(withoutTrail.median()),
                    cost(ours.median(), withoutTrail.median()), milliseconds(ours.cpuMedian()),
                    milliseconds(withoutTrail.cpuMedian()),
                    cost(ours.cpuMedian(), withoutTrail.cpuMedian()));
    out << QStringLiteral("  ledger generated in %1 s; batch: %2 pending lines of %3, %4 %5, "
                          "issue number %6\n")
               .arg(prepared.generatedSeconds, 0, 'f', 1)
               .arg(grouped(batch), prepared.site, deliveryColumn, batchDeliveryNumber,
                    prepared.issueNumber);
    out << QStringLiteral("  rounds: ours %1 ms; without the trail's row %2 ms; row by row %3 ms\n")
               .arg(ours.list(), withoutTrail.list(),
                    options.rowByRow ? rowByRow.list() : QStringLiteral("-"));
    if (options.rowByRow) {
        const Phases &phases = rowByRow.lastPhases;
        out << QStringLiteral("  row by row, last round: writes %1 ms, issue record %2 ms, copies "
                              "%3 ms, delete walk %4 ms\n")
                   .arg(milliseconds(phases.writes), milliseconds(phases.issueRecord),
                        milliseconds(phases.copies), milliseconds(phases.deletes));
    }
    out << QStringLiteral("  check: ours ") << described(reference);
    if (options.rowByRow)
        out << QStringLiteral("\n         row by row ") << described(rowByRow.outcomes.constLast());
    out << QStringLiteral("\n         every run left the same lines, every column but ID alike: ")
        << (alike ? QStringLiteral("yes") : QStringLiteral("NO"))
        << QStringLiteral("\n         trail: ") << oneRow.constFirst()
        << QStringLiteral(" after each run of ours, nothing after those without: ")
        << (trailed ? QStringLiteral("yes") : QStringLiteral("NO")) << '\n';
    out.flush();
    if (!moved)
        fail(label + QStringLiteral(": the batch was not moved whole"));
    if (!alike)
        fail(label + QStringLiteral(": the ways left different lines"));
    if (!trailed)
        fail(label + QStringLiteral(": the trail does not hold the one row of each run of ours"));
}

Options parseOptions(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times a batch approval and its move, ours against row by row."));
    parser.addHelpOption();
    const QCommandLineOption linesOption(QStringLiteral("lines"),
                                         QStringLiteral("Purchase lines in the ledger."),
                                         QStringLiteral("N"));
    const QCommandLineOption batchOption(QStringLiteral("batch"),
                                         QStringLiteral("Pending lines the run approves."),
                                         QStringLiteral("N"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"),
                                          QStringLiteral("Runs of each way; the median is shown."),
                                          QStringLiteral("N"));
    const QCommandLineOption withoutRowByRowOption(
        QStringLiteral("without-row-by-row"),
        QStringLiteral("Times ours with and without the trail only."));
    const PostgresOptions postgresOptions;
    parser.addOptions({linesOption, batchOption, roundsOption, withoutRowByRowOption});
    postgresOptions.addTo(parser);
    parser.process(application);

    Options options;
    options.lines = positiveNumber(parser, linesOption, options.lines);
    options.batch = positiveNumber(parser, batchOption, options.batch);
    options.rounds = positiveNumber(parser, roundsOption, options.rounds);
    options.rowByRow = !parser.isSet(withoutRowByRowOption);
    options.postgres = postgresOptions.read(parser);
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const Options options = parseOptions(application);
        out << QStringLiteral("batch approval of %1 pending lines (one site, one %2) with the move "
                              "into %3, median of %4 rounds\n")
                   .arg(grouped(options.batch), deliveryColumn, approvedTable)
                   .arg(options.rounds);
        out << tableLine(QStringLiteral("store"), QStringLiteral("ledger lines"),
                         QStringLiteral("ours ms"), QStringLiteral("row-by-row ms"),
                         QStringLiteral("ratio"))
            << '\n';
        out.flush();
        {
            SqliteCopies copies;
            benchStore(out, QStringLiteral("SQLite"), copies, options);
        }
        if (options.postgres.isGiven()) {
            PostgresCopies copies(options.postgres);
            benchStore(out, QStringLiteral("PostgreSQL"), copies, options);
        }
    });
}
