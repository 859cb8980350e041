#include "approval/approval_run.h"
#include "approval/split_store.h"
#include "data/audit_trail.h"
#include "data/bulk_insert.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "data/running_number.h"
#include "data/store_check.h"
#include "data/stored_values.h"
#include "data/text_forms.h"
#include "test_store.h"
#include "trail_rows.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace cxycg;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr int ledgerLines = 3000;
constexpr int deliveries = 8;
constexpr int roundsPerRow = 6;

const QString pendingTable = QStringLiteral("\"采购出入库\"");
const QString approvedTable = QStringLiteral("\"采购出入库的副本\"");

// Each line carries a marker in its remark from its entry on; the runs write the remark back as
// the grid shows it, so the marker follows the line through every move and new ID.
QString lineMarker(int index)
{
    return QStringLiteral("L%1").arg(index, 4, 10, QLatin1Char('0'));
}

// Every approval lowers one of its lines by one and so writes back one split line marked with the
// approval's issue number: the split lines show whether the re-insertion committed together with
// the number.
QString splitMarker(const QString &issueNumber)
{
    return QStringLiteral("S") + issueNumber;
}

QString deliveryNumber(int delivery)
{
    return QStringLiteral("CD9%1").arg(delivery, 2, 10, QLatin1Char('0'));
}

// A ledger of pending lines over several deliveries; one line in eight has no sale price yet,
// so a batch approval leaves it pending.
bool writeLedger(const DatabaseConfig &config)
{
    Database database;
    if (!database.open(config, true) || !database.createLedgerSchema())
        return false;
    const QStringList columns = {
        QStringLiteral("仓库名称"), QStringLiteral("入库日期"), QStringLiteral("CD单号"),
        QStringLiteral("商品名称"), QStringLiteral("商品规格"), QStringLiteral("商品单位"),
        QStringLiteral("商品数量"), QStringLiteral("采购单价"), QStringLiteral("销售单价"),
        QStringLiteral("采购金额"), QStringLiteral("销售金额"), QStringLiteral("备注"),
        QStringLiteral("审批签名"), QStringLiteral("变更日期")};
    const QVariant day = storedDate(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    QRandomGenerator random(7);
    Transaction transaction(database);
    BulkInsert insert(database, QStringLiteral("采购出入库"), columns);
    for (int i = 0; i < ledgerLines; ++i) {
        const int quantity = random.bounded(1, 50);
        const int price = random.bounded(1, 200);
        const bool priced = i % 8 != 3;
        const QVariantList row = {
            i % 3 == 0 ? QStringLiteral("二号库") : QStringLiteral("一号库"),
            day,
            deliveryNumber(i % deliveries),
            QStringLiteral("螺丝") + QString::number(i % 97),
            QStringLiteral("M") + QString::number(i % 13),
            QStringLiteral("盒"),
            QString::number(quantity),
            QString::number(price),
            priced ? QVariant(QString::number(price + 3)) : QVariant(QString()),
            QString::number(quantity * price) + QStringLiteral(".00"),
            priced ? QVariant(QString::number(quantity * (price + 3)) + QStringLiteral(".00"))
                   : QVariant(QString()),
            lineMarker(i),
            QStringLiteral("未审批"),
            day};
        if (!insert.add(row))
            return false;
    }
    return insert.flush() && transaction.commit();
}

// The columns of the approval window's grid that its runs read.
const LineColumns gridColumns = {LineColumn::Id,
                                 LineColumn::GoodsName,
                                 LineColumn::Specification,
                                 LineColumn::Quantity,
                                 LineColumn::PurchasePrice,
                                 LineColumn::SalePrice,
                                 LineColumn::PurchaseAmount,
                                 LineColumn::SaleAmount,
                                 LineColumn::Remark};

// The grid of the approval window over one table: one delivery's lines or a slice of the table,
// in table order, with their cells as stored.
QList<PurchaseLine> gridLines(Database &database, LedgerTable table, QRandomGenerator &random)
{
    const LineColumns &columns = gridColumns;
    QString sql = selectLinesStatement(table, columns) + u' ';
    QVariantList values;
    if (random.bounded(2) == 0) {
        sql += QStringLiteral("WHERE \"CD单号\" = ? ");
        values << deliveryNumber(random.bounded(deliveries));
    }
    sql += QStringLiteral("ORDER BY \"ID\" LIMIT ? OFFSET ?");
    values << random.bounded(1, 500) << random.bounded(ledgerLines / 4);
    QSqlQuery query(database.connection());
    QList<PurchaseLine> lines;
    if (!run(query, sql, values))
        return lines;
    while (query.next())
        lines.append(lineFromQuery(query, table, columns));
    return lines;
}

// The child's work until it is killed: batch approvals and reversals over changing grids, one
// byte to the parent once connected ('c'), one before each run ('a' or 'r') and one after it
// ('e', or 'n' after a reversal that found no line to move). It stops on its own only when a run
// did not do what it should, with an exit code that says which. It opens a connection of its own: a
// connection carried over the fork would be one PostgreSQL session for two processes, and SQLite's
// file locks belong to the process that took them.
[[noreturn]] void approveAndReverseUntilKilled(const DatabaseConfig &config, quint32 seed,
                                               int report)
{
    fcntl(report, F_SETFL, O_NONBLOCK); // a full pipe must not hold the child up
    const auto tell = [report](char what) {
        [[maybe_unused]] const ssize_t written = write(report, &what, 1);
    };
    Database database;
    if (!database.open(config))
        _exit(2);
    tell('c');
    ApprovalBoxes boxes;
    boxes.issueDate = QDateTime(QDate(2024, 5, 6), QTime(15, 20));
    boxes.paymentDate = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
    boxes.paymentRemark = QStringLiteral("五月货款");
    boxes.changeDate = QDateTime(QDate(2024, 5, 3), QTime(11, 0));
    PurchaseLine split;
    split.site = QStringLiteral("一号库");
    split.stockInDate = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    split.goodsName = QStringLiteral("垫片");
    split.purchasePrice = QStringLiteral("2");
    split.salePrice = QStringLiteral("3");
    split.deliveryNumber = deliveryNumber(0);
    SplitStore splits;
    QRandomGenerator random(seed);
    for (;;) {
        const bool approve = random.bounded(2) == 0;
        QList<PurchaseLine> lines = gridLines(
            database, approve ? LedgerTable::PendingLines : LedgerTable::ApprovedLines, random);
        if (approve) {
            // One approved line arrived one short: its missing one comes back as a split line
            // marked with the approval's issue number.
            const auto lowered =
                std::find_if(lines.begin(), lines.end(), [](const PurchaseLine &line) {
                    return !line.salePrice.trimmed().isEmpty() &&
                           numberFromText(line.quantity) >= 2;
                });
            if (lowered == lines.end())
                continue;
            const QString issueNumber =
                peekNextRunningNumber(database, RunningNumber::IssueNumber).value_or(QString());
            split.remark = splitMarker(issueNumber);
            split.id = lowered->id;
            lowered->quantity = plainNumberText(numberFromText(lowered->quantity) - 1);
            if (!splits.record(split, 1))
                _exit(3);
            tell('a');
            const RunResult result = approveLines(database, splits, lines, boxes);
            tell('e');
            if (result.outcome != RunOutcome::Done || result.issueNumber != issueNumber)
                _exit(4);
        } else {
            tell('r');
            const RunResult result = reverseLines(database, lines, boxes);
            // A reversal that moved no line changed nothing and has no row in the trail.
            tell(result.linesMoved > 0 ? 'e' : 'n');
            if (result.outcome != RunOutcome::Done || result.linesWritten != lines.size())
                _exit(5);
        }
    }
}

// The lines of one delivery in a table, in table order, as the approval window's grid holds them.
QList<PurchaseLine> deliveryLines(Database &database, LedgerTable table, int delivery)
{
    const LineColumns &columns = gridColumns;
    QSqlQuery query(database.connection());
    QList<PurchaseLine> lines;
    if (!run(query,
             selectLinesStatement(table, columns) + u" WHERE \"CD单号\" = ? ORDER BY \"ID\""_s,
             {deliveryNumber(delivery)}))
        return lines;
    while (query.next())
        lines.append(lineFromQuery(query, table, columns));
    return lines;
}

// One workstation of several working at once: it approves the priced lines of its own deliveries
// and reverses them again, round after round. Every run must do all it should; the first that
// does not is told to the parent in words, and the child stops with exit code 4.
[[noreturn]] void approveAndReverseOwnDeliveries(const DatabaseConfig &config, int workstation,
                                                 int workstations, int rounds, int report)
{
    const auto fail = [report](const QString &what) {
        const QByteArray words = what.toUtf8();
        [[maybe_unused]] const ssize_t written = write(report, words.constData(), words.size());
        _exit(4);
    };
    Database database;
    if (!database.open(config))
        fail(u"cannot connect: "_s + database.lastError());
    ApprovalBoxes boxes;
    boxes.issueDate = QDateTime(QDate(2024, 5, 6), QTime(15, 20));
    boxes.paymentDate = QDateTime(QDate(2024, 6, 1), QTime(9, 0));
    boxes.paymentRemark = QStringLiteral("五月货款");
    boxes.changeDate = QDateTime(QDate(2024, 5, 3), QTime(11, 0));
    SplitStore splits;
    for (int round = 0; round < rounds; ++round) {
        const int delivery = workstation + workstations * (round % (deliveries / workstations));
        const QList<PurchaseLine> pending =
            deliveryLines(database, LedgerTable::PendingLines, delivery);
        const auto priced = std::count_if(pending.cbegin(), pending.cend(), [](const auto &line) {
            return !line.salePrice.trimmed().isEmpty();
        });
        const RunResult approval = approveLines(database, splits, pending, boxes);
        if (approval.outcome != RunOutcome::Done || approval.linesWritten != priced)
            fail(u"approval of %1 lines wrote %2: %3"_s.arg(priced)
                     .arg(approval.linesWritten)
                     .arg(approval.error));
        const QList<PurchaseLine> approved =
            deliveryLines(database, LedgerTable::ApprovedLines, delivery);
        const RunResult reversal = reverseLines(database, approved, boxes);
        if (reversal.outcome != RunOutcome::Done || reversal.linesWritten != approved.size())
            fail(u"reversal of %1 lines wrote %2: %3"_s.arg(approved.size())
                     .arg(reversal.linesWritten)
                     .arg(reversal.error));
    }
    _exit(0);
}

// A child process that runs the work, handing it the write end of a pipe to report on; the
// parent keeps the read end. No pid when the pipe or the process could not be made.
struct Child {
    pid_t pid = -1;
    int report = -1;
};

Child startChild(const std::function<void(int report)> &work)
{
    int report[2];
    if (pipe(report) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        work(report[1]);
        _exit(99); // the work ends the child itself
    }
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return {};
    }
    return {pid, report[0]};
}

// All the child reported, read to the end once it has gone; the read end is closed.
QByteArray reportOf(const Child &child)
{
    QByteArray told;
    char buffer[4096];
    for (ssize_t got; (got = read(child.report, buffer, sizeof buffer)) > 0;)
        told.append(buffer, got);
    close(child.report);
    return told;
}

QStringList firstColumn(Database &database, const QString &sql)
{
    QSqlQuery query(database.connection());
    QStringList texts;
    if (!query.exec(sql))
        return {QStringLiteral("query failed: %1: %2").arg(errorText(query.lastError()), sql)};
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

// PostgreSQL rolls a killed run's transaction back, or finishes the commit the run had already
// sent, only when it notices that the connection dropped, and ends the run's session after
// that. Until the session has gone the ledger may still change under a check, so the check
// waits for it.
bool killedSessionGone(Database &database)
{
    if (database.dialect().backend() != Backend::PostgreSql)
        return true;
    const QString others =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND backend_type = 'client backend' AND pid <> pg_backend_pid()");
    const QDeadlineTimer deadline(30s);
    for (;;) {
        const QVariant count = database.scalar(others);
        if (!count.isValid())
            return false;
        if (count.toInt() == 0)
            return true;
        if (deadline.hasExpired()) {
            database.setLastError(QStringLiteral("still there after 30 s"));
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
}

// The IDs of a table's lines as they are now.
QSet<qint64> lineIds(Database &database, const QString &table)
{
    QSet<qint64> ids;
    for (const QString &id : firstColumn(database, u"SELECT \"ID\" FROM "_s + table))
        ids.insert(id.toLongLong());
    return ids;
}

// The IDs the rows of the trail say each table's lines came by and went with, from the ledger's
// first lines on (1 to ledgerLines, written without the trail).
struct IdTrail {
    QList<qint64> added[2];   // pending, approved
    QList<qint64> removed[2]; // pending, approved
};

// What is wrong with the trail a killed run left behind. Every committed run wrote its one row
// and no rolled-back run left one: the approvals' rows name the recorded issue numbers, once
// each (and so do the split lines' rows when every approval wrote one back), and following the
// rows' IDs from the first lines on (each approval taking its old IDs out of the pending table
// and adding its new ones to the approved, each reversal the other way round, each split adding
// pending lines) gives exactly the lines both tables hold now. A run committed without its row
// leaves lines no row added; a row without its run names lines that are not there.
QStringList trailProblems(Database &database, const QStringList &issueNumbers,
                          bool splitLinePerIssue)
{
    QList<AuditRecord> records;
    QString error;
    if (!auditTable().readAll(database, &records, &error))
        return {u"cannot read the trail: "_s + error};
    QStringList problems;
    QStringList approvals;
    QStringList splits;
    IdTrail ids;
    for (int id = 1; id <= ledgerLines; ++id)
        ids.added[0] << id;
    for (const AuditRecord &record : std::as_const(records)) {
        const std::optional<AuditAction> action = auditActionFromText(record.action);
        const QList<qint64> recordIds = idsFromRanges(record.recordIds);
        if (recordIds.size() != record.count)
            problems << u"row %1 names %2 IDs for %3 lines"_s.arg(record.id)
                            .arg(recordIds.size())
                            .arg(record.count);
        QList<qint64> oldIds;
        for (const AuditField &field : auditFieldsFromText(record.changes)) {
            if (field.name == u"ID"_s)
                oldIds = idsFromRanges(field.before);
        }
        if (action == AuditAction::Approval || action == AuditAction::Reversal) {
            const int from = action == AuditAction::Approval ? 0 : 1;
            ids.removed[from] << oldIds;
            ids.added[1 - from] << recordIds;
            if (action == AuditAction::Approval)
                approvals << record.issueNumber;
        } else if (action == AuditAction::Split) {
            ids.added[0] << recordIds;
            splits << record.issueNumber;
        } else {
            problems << u"row %1 is a %2"_s.arg(record.id).arg(record.action);
        }
    }
    // Runs of several workstations take their numbers and write their rows one after the other,
    // but the numbers are compared as sets: the order of the rows is not what is checked here.
    QStringList recorded = issueNumbers;
    recorded.sort();
    approvals.sort();
    splits.sort();
    if (approvals != recorded)
        problems << u"the approvals' rows name %1, the issue record %2"_s.arg(approvals.join(u','),
                                                                              recorded.join(u','));
    if (splitLinePerIssue && splits != recorded)
        problems << u"the split lines' rows name %1, the issue record %2"_s.arg(
            splits.join(u','), recorded.join(u','));
    const QString tables[2] = {pendingTable, approvedTable};
    for (int table = 0; table < 2; ++table) {
        const QSet<qint64> added(ids.added[table].cbegin(), ids.added[table].cend());
        if (added.size() != ids.added[table].size())
            problems << tables[table] + u": a row adds an ID another added before"_s;
        QSet<qint64> expected = added;
        for (qint64 id : std::as_const(ids.removed[table])) {
            if (!expected.remove(id))
                problems << tables[table] + u": a row takes out %1, which no row added"_s.arg(id);
        }
        const QSet<qint64> held = lineIds(database, tables[table]);
        for (qint64 id : held - expected)
            problems << tables[table] + u": line %1 came without a row of the trail"_s.arg(id);
        for (qint64 id : expected - held)
            problems << tables[table] + u": the trail names line %1, which is not there"_s.arg(id);
    }
    return problems;
}

// How many rows of the trail are of the action.
int trailRowsOf(const DatabaseConfig &config, AuditAction action)
{
    Database database;
    if (!database.open(config))
        return -1;
    const QList<AuditRecord> records = testing::trailRows(database);
    return int(std::count_if(records.cbegin(), records.cend(), [&](const AuditRecord &record) {
        return record.action == auditActionText(action);
    }));
}

// What is wrong with the ledger a killed run left behind: the store's own check, the issue
// numbers, every line once over both tables, each line in the state of the table that holds it,
// and the trail of the runs.
QStringList ledgerProblems(const DatabaseConfig &config, bool splitLinePerIssue = true)
{
    Database database;
    if (!database.open(config))
        return {database.lastError()};
    if (!killedSessionGone(database))
        return {QStringLiteral("waiting for the killed runs' session: ") + database.lastError()};
    QStringList problems = checkStore(database).problems;

    // A rolled-back approval leaves its number to the next, so the numbers run without a gap
    // or a repeat.
    const QStringList numbers = firstColumn(
        database, QStringLiteral("SELECT \"CD编号\" FROM \"出库_记录\" ORDER BY \"ID\""));
    QMap<QString, int> expected;
    for (int i = 0; i < numbers.size(); ++i) {
        if (numbers.at(i) != QStringLiteral("CD%1").arg(i + 1, 6, 10, QLatin1Char('0')))
            problems << QStringLiteral("issue number %1 is %2").arg(i + 1).arg(numbers.at(i));
        if (splitLinePerIssue)
            expected[splitMarker(numbers.at(i))] = 1;
    }
    for (int i = 0; i < ledgerLines; ++i)
        expected[lineMarker(i)] = 1;

    QMap<QString, int> found;
    for (const QString &marker :
         firstColumn(database, QStringLiteral("SELECT \"备注\" FROM %1 UNION ALL "
                                              "SELECT \"备注\" FROM %2")
                                   .arg(pendingTable, approvedTable))) {
        ++found[marker];
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (found.value(it.key()) != 1)
            problems
                << QStringLiteral("%1 is there %2 times").arg(it.key()).arg(found.value(it.key()));
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!expected.contains(it.key()))
            problems << QStringLiteral("unknown line %1").arg(it.key());
    }

    problems << firstColumn(
        database,
        QStringLiteral(
            "SELECT 'pending line ' || coalesce(\"备注\", '?') || ' not as pending' FROM %1 "
            "WHERE \"审批签名\" IS DISTINCT FROM '未审批' OR \"CD编号\" IS NOT NULL "
            "UNION ALL "
            "SELECT 'approved line ' || coalesce(\"备注\", '?') || ' not as approved' FROM %2 "
            "WHERE \"审批签名\" IS DISTINCT FROM '已审批' OR \"销售单价\" IS NULL "
            "OR \"CD编号\" IS NULL OR \"CD编号\" NOT IN (SELECT \"CD编号\" FROM \"出库_记录\")")
            .arg(pendingTable, approvedTable));
    return problems + trailProblems(database, numbers, splitLinePerIssue);
}

} // namespace

// Approval and reversal runs killed at any moment leave every line once, either as it was before
// the run or as the run left it, never half moved or half written.
class InterruptedApprovalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void killedRunsLeaveEveryLineOnce_data();
    void killedRunsLeaveEveryLineOnce();
    void workstationsRunningAtOnceAllSucceed();
    void cleanupTestCase();

private:
    struct Kills {
        int kills = 0;
        int insideRun = 0;
        int runsCompleted = 0;
    };
    QMap<Backend, Kills> m_kills;
    QString m_postgresDatabase; // dropped at the end
};

void InterruptedApprovalTest::killedRunsLeaveEveryLineOnce_data()
{
    QTest::addColumn<int>("longestDelay");
    QTest::addColumn<quint32>("seed");
    quint32 seed = 1;
    for (int milliseconds : {1, 10, 50, 200, 500, 800})
        QTest::addRow("killed within %d ms", milliseconds) << milliseconds << seed++;
}

void InterruptedApprovalTest::killedRunsLeaveEveryLineOnce()
{
    QFETCH_GLOBAL(Backend, backend);
    QFETCH(int, longestDelay);
    QFETCH(quint32, seed);
    const testing::TestStore store(backend);
    if (backend == Backend::PostgreSql)
        m_postgresDatabase = store.config().databaseName;
    QVERIFY(writeLedger(store.config()));
    QCOMPARE(ledgerProblems(store.config()), QStringList());
    QRandomGenerator random(seed);
    Kills &kills = m_kills[backend];
    int reversalRows = 0; // the rows of the reversals committed so far

    // Each round carries on from the ledger the last kill left.
    for (int round = 0; round < roundsPerRow; ++round) {
        const quint32 childSeed = seed * 100 + static_cast<quint32>(round);
        const Child child = startChild(
            [&](int report) { approveAndReverseUntilKilled(store.config(), childSeed, report); });
        QVERIFY(child.pid > 0);
        // The delay runs from the child's connection: PostgreSQL takes far longer to connect
        // than SQLite, and kills while connecting leave nothing to check.
        char connected = 0;
        [[maybe_unused]] const ssize_t connectedTold = read(child.report, &connected, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(random.bounded(1, longestDelay + 1)));
        kill(child.pid, SIGKILL);
        int status = 0;
        QCOMPARE(waitpid(child.pid, &status, 0), child.pid);
        const QByteArray told = reportOf(child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 qPrintable(WIFSIGNALED(status)
                                ? QStringLiteral("the runs died of signal %1").arg(WTERMSIG(status))
                                : QStringLiteral("the runs stopped on their own, exit code %1")
                                      .arg(WEXITSTATUS(status))));

        ++kills.kills;
        kills.runsCompleted += static_cast<int>(told.count('e') + told.count('n'));
        if (!told.isEmpty() && !told.endsWith('e') && !told.endsWith('n'))
            ++kills.insideRun;
        const QStringList problems = ledgerProblems(store.config());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 12).join(u'\n')));
        // Each reversal the child saw through wrote its row; one killed on its way may have.
        const int reversalsDone = static_cast<int>(told.count("re"));
        const int rows = trailRowsOf(store.config(), AuditAction::Reversal);
        QVERIFY2(rows >= reversalRows + reversalsDone &&
                     rows <= reversalRows + reversalsDone + (told.endsWith('r') ? 1 : 0),
                 qPrintable(u"%1 reversal rows after %2, %3 reversals done since"_s.arg(rows)
                                .arg(reversalRows)
                                .arg(reversalsDone)));
        reversalRows = rows;
    }
}

// Three workstations approving and reversing at the same moment: on a shared server each run
// locks what it moves in one order, and one the server still breaks off as a deadlock runs again,
// so no user ever sees a run fail. Every line comes back as it was, and the issue numbers run
// without a gap or a repeat.
void InterruptedApprovalTest::workstationsRunningAtOnceAllSucceed()
{
    QFETCH_GLOBAL(Backend, backend);
    constexpr int workstations = 3;
    constexpr int rounds = 12;
    const testing::TestStore store(backend);
    if (backend == Backend::PostgreSql)
        m_postgresDatabase = store.config().databaseName;
    QVERIFY(writeLedger(store.config()));
    const QString linesAsStored =
        u"SELECT \"备注\" || '|' || \"商品名称\" || '|' || \"商品数量\" || '|' || "
        u"coalesce(\"销售单价\", '') || '|' || \"采购金额\" || '|' || coalesce(\"销售金额\", '') "
        u"FROM %1 ORDER BY \"备注\""_s.arg(pendingTable);
    Database observer;
    QVERIFY2(observer.open(store.config()), qPrintable(observer.lastError()));
    const QStringList before = firstColumn(observer, linesAsStored);
    QCOMPARE(before.size(), ledgerLines);

    QList<Child> started;
    for (int workstation = 0; workstation < workstations; ++workstation) {
        started.append(startChild([&](int report) {
            approveAndReverseOwnDeliveries(store.config(), workstation, workstations, rounds,
                                           report);
        }));
        QVERIFY(started.constLast().pid > 0);
    }
    QStringList failures;
    for (const Child &child : std::as_const(started)) {
        int status = 0;
        QCOMPARE(waitpid(child.pid, &status, 0), child.pid);
        const QByteArray told = reportOf(child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failures << QString::fromUtf8(told);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));

    QCOMPARE(firstColumn(observer, linesAsStored), before);
    QCOMPARE(observer.scalar(u"SELECT count(*) FROM \"出库_记录\""_s).toInt(),
             workstations * rounds);
    observer.close(); // the check waits until no other session is left
    const QStringList problems = ledgerProblems(store.config(), false);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 12).join(u'\n')));
}

void InterruptedApprovalTest::cleanupTestCase()
{
    for (auto it = m_kills.cbegin(); it != m_kills.cend(); ++it) {
        qInfo("%s: %d kills, %d of them inside a run; %d runs completed",
              it.key() == Backend::Sqlite ? "SQLite" : "PostgreSQL", it->kills, it->insideRun,
              it->runsCompleted);
    }
    if (m_postgresDatabase.isEmpty())
        return;
    Database admin;
    QVERIFY2(
        admin.open(testing::postgresConfig(QStringLiteral("postgres"))) &&
            admin.execute(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_postgresDatabase)),
        qPrintable(admin.lastError()));
}

QTEST_GUILESS_MAIN(InterruptedApprovalTest)
#include "tst_interrupted_approval.moc"
