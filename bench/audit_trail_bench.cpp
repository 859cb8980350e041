// The trail of changes of a big ledger as its window reads it: the first page newest first, a
// page far down, a page of one day long ago and of most of the year, the count of rows found;
// each beside the plainest SQL that answers the same (the floor), the two alternated. Then the
// list model as the window drives it, on the background worker: how soon the first page shows
// after a query, how long the event loop ever stood still, when the count came.
//
//     audit_trail_bench --run DIR [--rows N]
//
// DIR is a run directory (cxycg-admin init or demo); its trail is filled up to N rows (a million
// unless given) first, one row every 30 seconds back from now, in one transaction.

#include "audit/audit_query.h"
#include "audit/audit_trail_model.h"
#include "bench_support.h"
#include "data/background_read.h"
#include "data/sql_dialect.h"
#include "event_loop_meter.h"

#include <QCoreApplication>

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

namespace {

const QStringList operators = {u"admin"_s, u"张三"_s, u"李四"_s, u"王五"_s, u"赵六"_s};

qint64 trailRows(Database &database)
{
    QSqlQuery query =
        select(database,
               u"SELECT COUNT(*) FROM %1"_s.arg(SqlDialect::quoted(auditTable().stored().name())));
    query.next();
    return query.value(0).toLongLong();
}

// Adds rows, each 30 seconds older than the next, the newest now; the operators, actions and
// sites take turns.
void fillTrail(Database &database, qint64 wanted)
{
    const qint64 have = trailRows(database);
    if (have >= wanted)
        return;
    const StoredTable &stored = auditTable().stored();
    QVariantList values;
    QStringList operatorCases;
    for (qsizetype i = 0; i < operators.size(); ++i) {
        operatorCases << u"WHEN %1 THEN ?"_s.arg(i);
        values << operators.at(i);
    }
    QStringList actionCases;
    for (qsizetype i = 0; i < auditActions().size(); ++i) {
        actionCases << u"WHEN %1 THEN ?"_s.arg(i);
        values << auditActionText(auditActions().at(i));
    }
    const QString sql =
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO %2 (%3) SELECT "
        "strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-' || ((%1 - i) * 30) || ' seconds'), "
        "CASE i %% %4 %5 END, '前台', CASE i %% %6 %7 END, '采购出入库', "
        "(i * 3) || '-' || (i * 3 + 2), 'CK' || (100000 + i / 500), "
        "'工地' || (i %% 20), 3, "
        "'[[\"商品数量\",\"' || (i %% 50) || '\",\"' || (i %% 50 + 1) || '\"]]' FROM n"_s
            .arg(wanted - have)
            .arg(SqlDialect::quoted(stored.name()), stored.columnList(stored.valueColumns()))
            .arg(operators.size())
            .arg(operatorCases.join(u' '))
            .arg(auditActions().size())
            .arg(actionCases.join(u' '));
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    require(run(query, QString(sql).replace(u"%%"_s, u"%"_s), values), u"fill"_s,
            errorText(query.lastError()));
    require(transaction.commit(), u"commit"_s, database.lastError());
}

struct Case {
    QString name;
    AuditFilter filter;
    qint64 belowId = 0; // the page below this ID, without a day range; the first for 0
};

QString newestFirst(const AuditFilter &filter)
{
    return filter.from || filter.to ? u" ORDER BY \"时间\" DESC, \"ID\" DESC"_s
                                    : u" ORDER BY \"ID\" DESC"_s;
}

// The same page by the plainest statement: the rows' values only, no records made.
int floorPage(Database &database, const Case &shown)
{
    const StoredTable &stored = auditTable().stored();
    QVariantList values;
    ColumnConditions conditions = shown.filter.conditions();
    if (shown.belowId > 0)
        conditions.append({0, shown.belowId, ColumnCondition::Comparison::Before});
    QSqlQuery query = select(database,
                             u"SELECT * FROM %1"_s.arg(SqlDialect::quoted(stored.name())) +
                                 stored.whereClause(conditions, &values) +
                                 newestFirst(shown.filter) + u" LIMIT %1"_s.arg(auditPageSize),
                             values);
    int rows = 0;
    while (query.next()) {
        for (int column = 0; column < stored.columnCount(); ++column)
            query.value(column);
        ++rows;
    }
    return rows;
}

void comparePages(QTextStream &out, Database &database, const QList<Case> &cases)
{
    out << "case                     rows  project ms  floor ms\n";
    for (const Case &shown : cases) {
        QList<double> project;
        QList<double> floor;
        int rows = 0;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer timer;
            timer.start();
            QList<AuditRecord> page;
            QString error;
            AuditRecord lastShown;
            lastShown.id = shown.belowId;
            require(readAuditPage(database, shown.filter, shown.belowId > 0 ? &lastShown : nullptr,
                                  auditPageSize, &page, &error),
                    shown.name, error);
            project << elapsedMs(timer);
            rows = int(page.size());
            timer.restart();
            require(floorPage(database, shown) == rows, shown.name, u"the floor differs"_s);
            floor << elapsedMs(timer);
        }
        out << shown.name.leftJustified(22) << QString::number(rows).rightJustified(7)
            << milliseconds(median(project)).rightJustified(12)
            << milliseconds(median(floor)).rightJustified(10) << '\n';
    }
}

void timeCounts(QTextStream &out, Database &database, const QList<Case> &cases)
{
    out << "count                    rows  ms\n";
    for (const Case &shown : cases) {
        QElapsedTimer timer;
        timer.start();
        qint64 count = 0;
        QString error;
        require(countAuditRecords(database, shown.filter, &count, &error), shown.name, error);
        out << shown.name.leftJustified(22) << grouped(count).rightJustified(9)
            << milliseconds(elapsedMs(timer)).rightJustified(8) << '\n';
    }
}

// The model as the window drives it: a query from the event loop, its first page, then its
// count; then a scroll to the end, which reads the next page.
void timeModel(QTextStream &out, Database &database, const QList<Case> &cases)
{
    BackgroundReads reads(database);
    AuditTrailModel model(reads);
    out << "window's list          first page ms  count ms  next page ms  worst stall ms\n";
    for (const Case &shown : cases) {
        bool counted = false;
        const QMetaObject::Connection connection =
            QObject::connect(&model, &AuditTrailModel::counted, [&] { counted = true; });
        const StepFigures query =
            runStep([&] { model.query(shown.filter); },
                    [&] { return model.rowCount() > 0 || model.reachedEnd(); }, [] {},
                    [&] { return counted; });
        QObject::disconnect(connection);
        StepFigures more;
        if (model.canFetchMore({})) {
            const int shownRows = model.rowCount();
            more = runStep([&] { model.fetchMore({}); },
                           [&] { return model.rowCount() > shownRows || model.reachedEnd(); },
                           [] {}, [] { return true; });
        }
        out << shown.name.leftJustified(22) << milliseconds(query.firstScreenMs).rightJustified(14)
            << milliseconds(query.settledMs).rightJustified(10)
            << milliseconds(more.firstScreenMs).rightJustified(14)
            << milliseconds(std::max(query.worstStallMs, more.worstStallMs)).rightJustified(16)
            << '\n';
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runOption = runDirectoryOption();
    const QCommandLineOption rowsOption(u"rows"_s, u"rows of the trail"_s, u"N"_s);
    parser.addOptions({runOption, rowsOption});
    parser.process(application);
    QTextStream out(stdout);
    return runBench(out, [&] {
        Database database;
        openRunDirectory(parser, runOption, database);
        require(database.dialect().backend() == Backend::Sqlite, u"--run"_s,
                u"the trail is filled on SQLite only"_s);
        QElapsedTimer timer;
        timer.start();
        fillTrail(database, positiveNumber(parser, rowsOption, 1'000'000));
        const qint64 rows = trailRows(database);
        out << "trail rows " << grouped(rows) << ", ready in " << milliseconds(elapsedMs(timer))
            << " ms\n";

        const QDate today = QDate::currentDate();
        AuditFilter longAgo;
        longAgo.from = longAgo.to = today.addDays(-300);
        AuditFilter year;
        year.from = today.addDays(-300);
        year.to = today;
        AuditFilter oneOperator;
        oneOperator.operatorAccount = u"王五"_s;
        AuditFilter rare;
        rare.issueNumber = u"CK100001"_s;
        const QList<Case> cases = {{u"newest"_s, {}},
                                   {u"half way down"_s, {}, rows / 2},
                                   {u"one day, 300 days ago"_s, longAgo},
                                   {u"300 days"_s, year},
                                   {u"one operator"_s, oneOperator},
                                   {u"one issue number"_s, rare}};
        comparePages(out, database, cases);
        timeCounts(out, database, cases);

        QVariantList values;
        const QString plan = u"EXPLAIN QUERY PLAN SELECT * FROM %1"_s.arg(
                                 SqlDialect::quoted(auditTable().stored().name())) +
                             auditTable().stored().whereClause(longAgo.conditions(), &values) +
                             newestFirst(longAgo) + u" LIMIT 200"_s;
        QSqlQuery explained = select(database, plan, values);
        out << "plan of a day range:";
        while (explained.next())
            out << ' ' << explained.value(3).toString() << ';';
        out << '\n';

        timeModel(out, database, cases);
        out << memoryText() << '\n';
    });
}
