// Several workstations on one ledger at once, for a bounded time: each workstation is a process
// of its own that enters pending lines, approves a delivery in batch and single lines, reverses
// deliveries, signs them as paid and imports a small workbook, all through the program's own
// rules (the entry's store, the approval runs, the signing, the history import), with the change
// announcement the entry and the import make after storing. A further process holds the change
// watch as an open cash-flow window on another workstation does and patrols it.
//
//   workstation_soak [--workers N] [--seconds S] [--sqlite FILE | --postgres] [--patrol-ms MS]
//
// --sqlite FILE makes the ledger in FILE (which must not exist yet; without it a temporary file is
// used); --postgres makes a fresh database on the server that CXYCG_TEST_PG_HOST, _PORT and _USER
// name, as the store tests use, and drops it afterwards. The ledger starts with the schema and a
// few sites; the workbook is written once by the program's own writer and read again by every
// import. The bench starts its own executable once per workstation (--worker K) and once for the
// watch (--watch); each reports its figures as JSON lines on standard output.
//
// It prints operations a second in all and per kind, p50 and p99 of the time each rule took,
// failed operations per kind with the first error of each, and the delay from a store to its
// notice by the watch. Then it checks the store itself: every line a workstation reports stored
// is there exactly once in one of the two line tables (each line carries a remark of its own for
// this), nothing else is there, and no running number is doubled or missing. A check that finds
// anything ends the run with 1; failed operations do not, they are printed.

#include "approval/approval_queries.h"
#include "approval/approval_run.h"
#include "approval/split_store.h"
#include "bench_support.h"
#include "data/data_components.h"
#include "data/database.h"
#include "data/ledger_records.h"
#include "data/purchase_change.h"
#include "data/purchase_line.h"
#include "data/running_number.h"
#include "data/session.h"
#include "exchange/history_import.h"
#include "exchange/workbook_reader.h"
#include "exchange/xls_writer.h"
#include "masterdata/site_store.h"
#include "preview/payment_signing.h"
#include "purchasing/line_store.h"
#include "soak_checks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>

namespace {

using namespace cxycg;
using namespace cxycg::bench;
using namespace Qt::StringLiterals;

// --- what a run is told -----------------------------------------------------------------------

enum class Role { Coordinator, Worker, Watch };

struct Options {
    Role role = Role::Coordinator;
    int workers = 4;
    int seconds = 60;
    int patrolMs = 100;
    int worker = 0;           // --worker K
    QString sqliteFile;       // the ledger file; empty on PostgreSQL
    bool postgres = false;    // --postgres
    QString postgresDatabase; // the workers' database on the server
    QString runDirectory;     // whose settings file the workstations share
    QString workbook;         // the import's workbook
    qint64 startAtMs = 0;     // when the workers begin, in ms since the epoch
};

constexpr int maxWorkers = 8;
constexpr int workbookRows = 10;
constexpr int linesPerDelivery = 4;
const QString soakDatabase = u"cxycg_workstation_soak"_s;
const QStringList siteNames = {u"锦绣华庭A区"_s, u"滨江一号工地"_s, u"澄溪苑二期"_s};

// The kinds of operation, in the order they are printed.
enum class Kind { Enter, Import, ApproveBatch, ApproveSingle, Reverse, SignPaid };
constexpr int kindCount = 6;
const char *const kindNames[kindCount] = {"enter",          "import",  "approve batch",
                                          "approve single", "reverse", "sign paid"};
// How often a workstation chooses each, out of the sum: mostly entering, as in a working day.
constexpr int kindWeights[kindCount] = {40, 4, 12, 10, 10, 24};

QString kindName(int kind)
{
    return QString::fromLatin1(kindNames[kind]);
}

qint64 nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void writeJson(const QJsonObject &object)
{
    QTextStream out(stdout);
    out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
    out.flush();
}

DatabaseConfig storeConfig(const Options &options)
{
    if (!options.postgres)
        return DatabaseConfig::sqlite(options.sqliteFile);
    DatabaseConfig config;
    config.backend = Backend::PostgreSql;
    config.host = qEnvironmentVariable("CXYCG_TEST_PG_HOST");
    config.port = qEnvironmentVariableIntValue("CXYCG_TEST_PG_PORT");
    if (config.port == 0)
        config.port = 5432;
    config.user = qEnvironmentVariable("CXYCG_TEST_PG_USER", u"postgres"_s);
    config.databaseName = options.postgresDatabase;
    return config;
}

void waitUntil(qint64 epochMs)
{
    const qint64 wait = epochMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
}

// --- one workstation --------------------------------------------------------------------------

// A delivery the workstation entered: its lines are pending, approved or some of each. Only
// this workstation touches its deliveries, so the counts follow the runs that committed.
struct Delivery {
    QString site;
    QString number;
    int pending = 0;
    int approved = 0;
    bool paid = false; // every approved line signed as paid
};

struct KindFigures {
    QList<double> ms; // of the operations that succeeded
    int failed = 0;
    QString firstError;
};

class Workstation {
public:
    explicit Workstation(const Options &options)
        : m_options(options), m_random(quint32(options.worker) + 1)
    {
        require(m_database.open(storeConfig(options)), u"open"_s, m_database.lastError());
        m_session.runDirectory = options.runDirectory;
        QList<Site> sites;
        require(listSites(m_database, &sites), u"sites"_s, m_database.lastError());
        for (const Site &site : sites)
            m_sites << site.name;
        require(!m_sites.isEmpty(), u"sites"_s, u"the ledger has none"_s);
    }

    void run()
    {
        waitUntil(m_options.startAtMs);
        const qint64 endMs = m_options.startAtMs + qint64(m_options.seconds) * 1000;
        QElapsedTimer active;
        active.start();
        while (QDateTime::currentMSecsSinceEpoch() < endMs)
            once(chooseKind());
        report(elapsedMs(active));
    }

private:
    int chooseKind()
    {
        int pick = int(
            m_random.bounded(std::accumulate(std::cbegin(kindWeights), std::cend(kindWeights), 0)));
        for (int kind = 0; kind < kindCount; ++kind) {
            if (pick < kindWeights[kind])
                return kind;
            pick -= kindWeights[kind];
        }
        return 0;
    }

    void once(int kind)
    {
        switch (Kind(kind)) {
        case Kind::Enter:
            return enter();
        case Kind::Import:
            return import();
        case Kind::ApproveBatch:
        case Kind::ApproveSingle:
            if (Delivery *delivery = pick([](const Delivery &d) { return d.pending > 0; }))
                return approve(*delivery, Kind(kind) == Kind::ApproveBatch);
            return enter();
        case Kind::Reverse:
            if (Delivery *delivery = pick([](const Delivery &d) { return d.approved > 0; }))
                return reverse(*delivery);
            return enter();
        case Kind::SignPaid:
            if (Delivery *delivery =
                    pick([](const Delivery &d) { return d.approved > 0 && !d.paid; }))
                return sign(*delivery);
            return enter();
        }
    }

    template <typename Wanted> Delivery *pick(Wanted wanted)
    {
        QList<Delivery *> candidates;
        for (Delivery &delivery : m_deliveries) {
            if (wanted(delivery))
                candidates << &delivery;
        }
        if (candidates.isEmpty())
            return nullptr;
        return candidates.at(qsizetype(m_random.bounded(quint32(candidates.size()))));
    }

    QString nextTag() { return u"soak W%1 #%2"_s.arg(m_options.worker).arg(++m_tags); }

    void succeeded(Kind kind, double ms) { m_figures[int(kind)].ms << ms; }
    void failed(Kind kind, const QString &error)
    {
        KindFigures &figures = m_figures[int(kind)];
        if (figures.failed++ == 0)
            figures.firstError = error;
    }

    // The announcement the entry window and the import make after storing lines, with when it
    // began and when it was done.
    bool announce(QString *error)
    {
        const qint64 began = nowMicroseconds();
        if (!announcePurchaseChange(m_session, m_database, error))
            return false;
        m_announcements.append(QJsonArray{double(began), double(nowMicroseconds())});
        return true;
    }

    ApprovalBoxes boxes()
    {
        ApprovalBoxes boxes;
        const QDateTime now = QDateTime::currentDateTime();
        boxes.issueDate = now;
        boxes.paymentDate = now.addDays(30);
        boxes.paymentRemark = u"soak W%1"_s.arg(m_options.worker);
        boxes.fixedAsset = m_random.bounded(2) == 0;
        boxes.changeDate = now;
        return boxes;
    }

    Delivery &openDelivery()
    {
        if (m_deliveries.isEmpty() || m_filling >= linesPerDelivery) {
            Delivery delivery;
            delivery.site = m_sites.at(qsizetype(m_random.bounded(quint32(m_sites.size()))));
            delivery.number = u"CDW%1-%2"_s.arg(m_options.worker)
                                  .arg(m_deliveries.size() + 1, 5, 10, QLatin1Char('0'));
            m_deliveries << delivery;
            m_filling = 0;
        }
        return m_deliveries.last();
    }

    void enter()
    {
        Delivery &delivery = openDelivery();
        PurchaseLine typed;
        const QDateTime now = QDateTime::currentDateTime();
        const int quantity = int(m_random.bounded(1, 40));
        typed.site = delivery.site;
        typed.stockInDate = now;
        typed.deliveryNumber = delivery.number;
        typed.goodsName = u"膨胀螺丝"_s;
        typed.specification = u"M%1×80"_s.arg(m_random.bounded(6, 16));
        typed.unit = u"套"_s;
        typed.quantity = QString::number(quantity);
        typed.purchasePrice = u"1.5"_s;
        typed.salePrice = u"2"_s;
        typed.purchaseAmount = QString::number(quantity * 1.5, 'f', 2);
        typed.saleAmount = QString::number(quantity * 2.0, 'f', 2);
        typed.remark = nextTag();
        typed.changeDate = now;

        QElapsedTimer timer;
        timer.start();
        qint64 id = 0;
        QString error;
        if (!addPendingLine(m_database, typed, &id, &error))
            return failed(Kind::Enter, error);
        m_stored << typed.remark;
        ++delivery.pending;
        ++m_filling;
        if (!announce(&error))
            return failed(Kind::Enter, u"announcement: "_s + error);
        succeeded(Kind::Enter, elapsedMs(timer));
    }

    // Reads the workbook as the import window does, marks each row with a remark of its own and
    // a delivery number of this workstation, and stores the rows through the import.
    void import()
    {
        QElapsedTimer timer;
        timer.start();
        SheetContent sheet;
        const WorkbookReadResult read = readFirstSheet(m_options.workbook, &sheet);
        if (!read.ok())
            return failed(Kind::Import, read.error);
        QList<ImportRow> rows = previewRows(sheet, 2).rows;
        const QString deliveryNumber = u"CDW%1-I%2"_s.arg(m_options.worker).arg(++m_imports);
        for (ImportRow &row : rows) {
            if (row.cells.size() < importColumnCount)
                row.cells.resize(importColumnCount);
            row.cells[RemarkColumn] = nextTag();
            row.cells[DeliveryNumberColumn] = deliveryNumber;
        }
        const ImportReport report =
            storeImportedRows(m_database, rows, QDateTime::currentDateTime().date());
        if (!report.storeError.isEmpty())
            return failed(Kind::Import, report.storeError);
        QSet<int> refused;
        for (const RefusedRow &row : report.refused)
            refused << row.index;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!refused.contains(int(i)))
                m_stored << rows.at(i).cells.at(RemarkColumn);
        }
        if (!report.refused.isEmpty())
            return failed(Kind::Import, report.refused.constFirst().reason);
        QString error;
        if (!announce(&error))
            return failed(Kind::Import, u"announcement: "_s + error);
        succeeded(Kind::Import, elapsedMs(timer));
    }

    // The lines of the delivery in a table, as the approval window's grid lists them.
    bool gridLines(Kind kind, const Delivery &delivery, LedgerTable table,
                   QList<PurchaseLine> *lines)
    {
        LineQuery query(table, delivery.site);
        query.deliveryNumber = delivery.number;
        QString error;
        if (readLines(m_database, query, lines, &error))
            return true;
        failed(kind, u"grid: "_s + error);
        return false;
    }

    bool runSucceeded(Kind kind, const RunResult &result)
    {
        if (result.outcome == RunOutcome::Done)
            return true;
        failed(kind, result.outcome == RunOutcome::Failed ? result.error
                                                          : refusalMessage(result.outcome));
        return false;
    }

    void approve(Delivery &delivery, bool batch)
    {
        const Kind kind = batch ? Kind::ApproveBatch : Kind::ApproveSingle;
        QList<PurchaseLine> lines;
        if (!gridLines(kind, delivery, LedgerTable::PendingLines, &lines))
            return;
        if (lines.isEmpty())
            return failed(kind, u"the delivery's pending lines are gone"_s);
        QElapsedTimer timer;
        timer.start();
        const RunResult result = batch ? approveLines(m_database, m_splits, lines, boxes())
                                       : approveLine(m_database, m_splits, lines.first(), boxes());
        if (!runSucceeded(kind, result))
            return;
        const double ms = elapsedMs(timer);
        m_issueNumbers << result.issueNumber;
        delivery.pending -= result.linesWritten;
        delivery.approved += result.linesWritten;
        delivery.paid = false;
        succeeded(kind, ms);
    }

    void reverse(Delivery &delivery)
    {
        QList<PurchaseLine> lines;
        if (!gridLines(Kind::Reverse, delivery, LedgerTable::ApprovedLines, &lines))
            return;
        if (lines.isEmpty())
            return failed(Kind::Reverse, u"the delivery's approved lines are gone"_s);
        QElapsedTimer timer;
        timer.start();
        const RunResult result = reverseLines(m_database, lines, boxes());
        if (!runSucceeded(Kind::Reverse, result))
            return;
        const double ms = elapsedMs(timer);
        delivery.approved -= result.linesWritten;
        delivery.pending += result.linesWritten;
        delivery.paid = false;
        succeeded(Kind::Reverse, ms);
    }

    // Signs the delivery's approved lines, none of them paid yet, as the approval preview does
    // with the lines it lists.
    void sign(Delivery &delivery)
    {
        QList<PurchaseLine> lines;
        if (!gridLines(Kind::SignPaid, delivery, LedgerTable::ApprovedLines, &lines))
            return;
        if (lines.isEmpty())
            return failed(Kind::SignPaid, u"the delivery's approved lines are gone"_s);
        QList<qint64> ids;
        for (const PurchaseLine &line : lines)
            ids << line.id;
        QElapsedTimer timer;
        timer.start();
        SigningOutcome outcome;
        QString error;
        if (!signListedLines(m_database, LineCommand::SignPaid, ids, &outcome, &error))
            return failed(Kind::SignPaid, outcome.busy ? u"busy: "_s + error : error);
        const double ms = elapsedMs(timer);
        if (outcome.gone > 0)
            return failed(Kind::SignPaid,
                          u"%1 of %2 lines gone"_s.arg(outcome.gone).arg(ids.size()));
        delivery.paid = true;
        succeeded(Kind::SignPaid, ms);
    }

    void report(double activeMs) const
    {
        for (int kind = 0; kind < kindCount; ++kind) {
            const KindFigures &figures = m_figures[kind];
            QJsonArray ms;
            for (double value : figures.ms)
                ms.append(value);
            writeJson({{u"type"_s, u"kind"_s},
                       {u"kind"_s, kind},
                       {u"ms"_s, ms},
                       {u"failed"_s, figures.failed},
                       {u"firstError"_s, figures.firstError}});
        }
        writeJson({{u"type"_s, u"stored"_s}, {u"remarks"_s, QJsonArray::fromStringList(m_stored)}});
        writeJson({{u"type"_s, u"issueNumbers"_s},
                   {u"numbers"_s, QJsonArray::fromStringList(m_issueNumbers)}});
        writeJson({{u"type"_s, u"announced"_s}, {u"at"_s, m_announcements}});
        writeJson({{u"type"_s, u"active"_s}, {u"ms"_s, activeMs}});
    }

    const Options &m_options;
    QRandomGenerator m_random;
    Database m_database;
    Session m_session;
    SplitStore m_splits;
    QStringList m_sites;
    QList<Delivery> m_deliveries;
    int m_filling = 0;
    int m_tags = 0;
    int m_imports = 0;
    KindFigures m_figures[kindCount];
    QStringList m_stored;
    QStringList m_issueNumbers;
    QJsonArray m_announcements; // [began, done], µs since the epoch
};

// --- the watch --------------------------------------------------------------------------------

// Holds the change watch as an open cash-flow window does, on a connection of its own, and
// patrols it; it keeps the time of each change it notices.
void runWatch(const Options &options)
{
    Database database;
    require(database.open(storeConfig(options)), u"open"_s, database.lastError());
    PurchaseChangeWatch watch(options.runDirectory, database);
    QJsonArray noticed;
    QTimer patrol;
    patrol.setInterval(options.patrolMs);
    QObject::connect(&patrol, &QTimer::timeout, [&] {
        if (!watch.takeChange())
            return;
        noticed.append(double(nowMicroseconds()));
    });
    waitUntil(options.startAtMs);
    patrol.start();
    // A little past the workers' end, for the notice of their last stores.
    QTimer::singleShot(qint64(options.seconds) * 1000 + 2000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    writeJson({{u"type"_s, u"noticed"_s}, {u"at"_s, noticed}});
}

// --- the coordinator --------------------------------------------------------------------------

// What the workstations and the watch reported.
struct Reports {
    KindFigures kinds[kindCount];
    QStringList stored;
    QStringList issueNumbers;
    QList<QPair<qint64, qint64>> announced; // began, done; µs since the epoch
    QList<qint64> noticed;
    double activeMs = 0;
};

void take(const QByteArray &output, Reports *reports, const QString &who)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonObject object = QJsonDocument::fromJson(line, &parseError).object();
        require(parseError.error == QJsonParseError::NoError, who,
                u"unreadable report: "_s + QString::fromUtf8(line.left(200)));
        const QString type = object.value(u"type"_s).toString();
        if (type == u"kind"_s) {
            KindFigures &figures = reports->kinds[object.value(u"kind"_s).toInt()];
            for (const QJsonValue &ms : object.value(u"ms"_s).toArray())
                figures.ms << ms.toDouble();
            const QString error = object.value(u"firstError"_s).toString();
            if (figures.failed == 0 && !error.isEmpty())
                figures.firstError = error;
            figures.failed += object.value(u"failed"_s).toInt();
        } else if (type == u"stored"_s) {
            for (const QJsonValue &remark : object.value(u"remarks"_s).toArray())
                reports->stored << remark.toString();
        } else if (type == u"issueNumbers"_s) {
            for (const QJsonValue &number : object.value(u"numbers"_s).toArray())
                reports->issueNumbers << number.toString();
        } else if (type == u"announced"_s) {
            for (const QJsonValue &pair : object.value(u"at"_s).toArray())
                reports->announced << qMakePair(qint64(pair.toArray().at(0).toDouble()),
                                                qint64(pair.toArray().at(1).toDouble()));
        } else if (type == u"noticed"_s) {
            for (const QJsonValue &at : object.value(u"at"_s).toArray())
                reports->noticed << qint64(at.toDouble());
        } else if (type == u"active"_s) {
            reports->activeMs = std::max(reports->activeMs, object.value(u"ms"_s).toDouble());
        }
    }
}

// Starts the workstations and the watch, waits for all, and gathers what they reported.
Reports runProcesses(const Options &options, const QStringList &storeArguments)
{
    const QStringList common =
        storeArguments + QStringList{u"--run-dir"_s,   options.runDirectory,
                                     u"--workbook"_s,  options.workbook,
                                     u"--seconds"_s,   QString::number(options.seconds),
                                     u"--start-at"_s,  QString::number(options.startAtMs),
                                     u"--patrol-ms"_s, QString::number(options.patrolMs)};
    std::vector<std::unique_ptr<QProcess>> processes;
    QStringList names;
    const auto start = [&](const QStringList &role, const QString &name) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(), role + common);
        require(process->waitForStarted(), name, process->errorString());
        processes.push_back(std::move(process));
        names << name;
    };
    start({u"--watch"_s}, u"watch"_s);
    for (int worker = 1; worker <= options.workers; ++worker)
        start({u"--worker"_s, QString::number(worker)}, u"workstation %1"_s.arg(worker));

    Reports reports;
    const int limitMs = options.seconds * 1000 + 120000;
    for (size_t i = 0; i < processes.size(); ++i) {
        QProcess &process = *processes[i];
        require(process.waitForFinished(limitMs), names.at(qsizetype(i)),
                u"did not finish: "_s + process.errorString());
        require(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                names.at(qsizetype(i)), u"ended with %1"_s.arg(process.exitCode()));
        take(process.readAllStandardOutput(), &reports, names.at(qsizetype(i)));
    }
    return reports;
}

void makeLedger(const DatabaseConfig &config)
{
    DataComponents data;
    require(data.shared.open(config, true), config.description(), data.shared.lastError());
    require(data.shared.createTemplate(QString()), u"schema"_s, data.shared.lastError());
    for (const QString &name : siteNames) {
        const ChangeResult added = addSite(data, name);
        require(added.isDone(), u"site "_s + name, added.message);
    }
}

// The workbook every import reads: history rows of the ledger's sites, written by our writer.
void writeWorkbook(const QString &file)
{
    XlsWriter writer;
    require(writer.addRow(defaultImportTitles()), file, u"titles"_s);
    for (int row = 0; row < workbookRows; ++row) {
        QStringList cells(importColumnCount);
        cells[SiteColumn] = siteNames.at(row % siteNames.size());
        cells[GoodsNameColumn] = row % 2 ? u"PVC线管"_s : u"镀锌角钢"_s;
        cells[SpecificationColumn] = u"Φ%1"_s.arg(16 + row);
        cells[UnitColumn] = u"根"_s;
        cells[QuantityColumn] = QString::number(row + 1);
        cells[PurchasePriceColumn] = u"3.2"_s;
        cells[PurchaseAmountColumn] = QString::number((row + 1) * 3.2, 'f', 2);
        cells[RemarkColumn] = u"历史"_s;
        cells[DeliveryNumberColumn] = u"CD2026%1"_s.arg(row, 4, 10, QLatin1Char('0'));
        require(writer.addRow(cells), file, u"row"_s);
    }
    QString error;
    require(writer.write(u"历史记录"_s, file, &error), file, error);
}

// --- the checks, from the store itself --------------------------------------------------------

// How often each remark occurs among the tables' lines.
QHash<QString, int> storedRemarks(Database &database)
{
    QHash<QString, int> remarks;
    for (const LedgerTable table : {LedgerTable::PendingLines, LedgerTable::ApprovedLines}) {
        QSqlQuery query = select(database, selectLinesStatement(table, {LineColumn::Remark}));
        while (query.next())
            ++remarks[query.value(0).toString()];
    }
    return remarks;
}

// The numbers of a running number's table in table order.
QStringList runningNumbers(Database &database, const RunningNumberRule &rule)
{
    QSqlQuery query = select(
        database, u"SELECT %1 FROM %2 ORDER BY \"ID\""_s.arg(
                      SqlDialect::quoted(rule.column), SqlDialect::quoted(tableName(rule.table))));
    QStringList numbers;
    while (query.next())
        numbers << query.value(0).toString();
    return numbers;
}

// --- the report -------------------------------------------------------------------------------

QString row(const QString &kind, const QString &ops, const QString &rate, const QString &p50,
            const QString &p99, const QString &failed)
{
    return kind.leftJustified(16) + ops.rightJustified(9) + rate.rightJustified(9) +
           p50.rightJustified(9) + p99.rightJustified(9) + failed.rightJustified(8);
}

void printOperations(QTextStream &out, Reports &reports, double seconds)
{
    out << row(u"operation"_s, u"done"_s, u"per s"_s, u"p50 ms"_s, u"p99 ms"_s, u"failed"_s)
        << '\n';
    qsizetype done = 0;
    int failed = 0;
    for (int kind = 0; kind < kindCount; ++kind) {
        KindFigures &figures = reports.kinds[kind];
        std::sort(figures.ms.begin(), figures.ms.end());
        done += figures.ms.size();
        failed += figures.failed;
        out << row(kindName(kind), grouped(figures.ms.size()),
                   QString::number(double(figures.ms.size()) / seconds, 'f', 1),
                   milliseconds(percentile(figures.ms, 50)),
                   milliseconds(percentile(figures.ms, 99)), grouped(figures.failed))
            << '\n';
    }
    out << row(u"all"_s, grouped(done), QString::number(double(done) / seconds, 'f', 1), {}, {},
               grouped(failed))
        << '\n';
    for (int kind = 0; kind < kindCount; ++kind) {
        const KindFigures &figures = reports.kinds[kind];
        if (figures.failed > 0)
            out << u"first failure of %1: %2\n"_s.arg(kindName(kind),
                                                      figures.firstError.simplified());
    }
}

// The delay from each store to its notice. A store whose counter value another one had just
// written, too, is noticed only with a later store, and its delay says so.
void printNotices(QTextStream &out, Reports &reports, int patrolMs)
{
    std::sort(reports.noticed.begin(), reports.noticed.end());
    qsizetype unnoticed = 0;
    QList<double> delays = noticeDelays(reports.announced, reports.noticed, &unnoticed);
    QList<double> announcing;
    for (const auto &[began, done] : reports.announced)
        announcing << double(done - began) / 1000.0;
    std::sort(delays.begin(), delays.end());
    std::sort(announcing.begin(), announcing.end());
    out << u"change notice (the watch patrols every %1 ms): %2 stores announced, %3 notices; "
           "delay p50 %4 ms, p99 %5 ms; never noticed %6\n"_s.arg(patrolMs)
               .arg(grouped(reports.announced.size()), grouped(reports.noticed.size()),
                    milliseconds(percentile(delays, 50)), milliseconds(percentile(delays, 99)),
                    grouped(unnoticed));
    out << u"  the announcement itself (settings file, and the server's notification): p50 %1 "
           "ms, p99 %2 ms, of the store's time above\n"_s.arg(
               milliseconds(percentile(announcing, 50)), milliseconds(percentile(announcing, 99)));
}

// Prints the checks; false when one found anything.
bool printChecks(QTextStream &out, Database &database, const Reports &reports)
{
    bool clean = true;
    const auto line = [&](const QString &what, qsizetype count) {
        out << u"  %1: %2\n"_s.arg(what, grouped(count));
        clean = clean && count == 0;
    };
    const LineCheck lines = checkLines(storedRemarks(database), reports.stored);
    out << u"checks from the store (%1 lines reported stored):\n"_s.arg(
        grouped(reports.stored.size()));
    line(u"lost lines"_s, lines.lost);
    line(u"doubled lines"_s, lines.doubled);
    line(u"lines stored though not reported stored"_s, lines.unreported);

    QStringList issueNumbers;
    for (const RunningNumber number :
         {RunningNumber::IssueNumber, RunningNumber::SiteNumber, RunningNumber::RemittanceNumber,
          RunningNumber::RemitterNumber}) {
        const RunningNumberRule &rule = runningNumberRule(number);
        const QStringList numbers = runningNumbers(database, rule);
        if (number == RunningNumber::IssueNumber)
            issueNumbers = numbers;
        const NumberCheck check = checkRunningNumbers(numbers, rule.digits);
        const QString name = u"%1 in %2"_s.arg(rule.column, tableName(rule.table));
        line(u"duplicate running numbers, %1 (%2 rows)"_s.arg(name, grouped(numbers.size())),
             check.duplicates);
        line(u"missing running numbers, %1"_s.arg(name), check.missing);
    }
    const QSet<QString> recorded(issueNumbers.cbegin(), issueNumbers.cend());
    qsizetype unrecorded = 0;
    for (const QString &number : reports.issueNumbers)
        unrecorded += recorded.contains(number) ? 0 : 1;
    line(u"issue numbers approvals reported but not recorded (of %1)"_s.arg(
             grouped(reports.issueNumbers.size())),
         unrecorded);
    const QSet<QString> reported(reports.issueNumbers.cbegin(), reports.issueNumbers.cend());
    line(u"issue numbers two approvals reported"_s, reports.issueNumbers.size() - reported.size());
    qsizetype approvedUnrecorded = 0;
    QSqlQuery approved = select(
        database, selectLinesStatement(LedgerTable::ApprovedLines, {LineColumn::IssueNumber}));
    while (approved.next())
        approvedUnrecorded += recorded.contains(approved.value(0).toString()) ? 0 : 1;
    line(u"approved lines whose issue number is not recorded"_s, approvedUnrecorded);
    return clean;
}

void coordinate(QTextStream &out, Options options)
{
    QTemporaryDir scratch;
    require(scratch.isValid(), u"temp"_s, scratch.errorString());
    options.runDirectory = scratch.filePath(u"run"_s);
    require(QDir().mkpath(options.runDirectory + u"/sjkrd"_s), options.runDirectory,
            u"cannot make it"_s);
    options.workbook = scratch.filePath(u"history.xls"_s);
    writeWorkbook(options.workbook);

    std::unique_ptr<ThrowawayDatabases> databases;
    QStringList storeArguments;
    QString storeText;
    if (options.postgres) {
        PostgresServer server;
        server.host = qEnvironmentVariable("CXYCG_TEST_PG_HOST");
        require(server.isGiven(), u"--postgres"_s, u"CXYCG_TEST_PG_HOST is not set"_s);
        server.port = storeConfig(options).port;
        server.user = storeConfig(options).user;
        options.postgresDatabase = soakDatabase;
        databases = std::make_unique<ThrowawayDatabases>(server);
        databases->create(soakDatabase);
        storeArguments = {u"--postgres"_s};
        storeText = u"PostgreSQL"_s;
    } else {
        if (options.sqliteFile.isEmpty())
            options.sqliteFile = scratch.filePath(u"cxycg.mdb"_s);
        require(!QFileInfo::exists(options.sqliteFile), options.sqliteFile,
                u"exists already; the soak makes a ledger of its own"_s);
        options.sqliteFile = QFileInfo(options.sqliteFile).absoluteFilePath();
        storeArguments = {u"--sqlite"_s, options.sqliteFile};
        storeText = u"SQLite"_s;
    }
    const DatabaseConfig config = storeConfig(options);
    makeLedger(config);

    out << u"workstation soak, store %1 (%2): %3 workstations and a change watch, %4 s, a mix "
           "of entering, importing %5-row workbooks, batch and single approval, reversal and "
           "signing as paid\n"_s.arg(storeText, config.description())
               .arg(options.workers)
               .arg(options.seconds)
               .arg(workbookRows);
    out.flush();
    options.startAtMs = QDateTime::currentMSecsSinceEpoch() + 2000;
    Reports reports = runProcesses(options, storeArguments);
    const double seconds = reports.activeMs > 0 ? reports.activeMs / 1000.0 : options.seconds;
    out << u"store %1, %2 workstations, %3 s of work\n"_s.arg(storeText)
               .arg(options.workers)
               .arg(seconds, 0, 'f', 1);
    printOperations(out, reports, seconds);
    printNotices(out, reports, options.patrolMs);

    Database database;
    require(database.open(config), config.description(), database.lastError());
    const bool clean = printChecks(out, database, reports);
    out.flush();
    database.close();
    if (!clean)
        fail(storeText + u": a check found lines or running numbers astray"_s);
}

Options parseOptions(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Several workstations entering, approving, reversing, signing and importing on one "
        "ledger at once."_s);
    parser.addHelpOption();
    const QCommandLineOption workers(u"workers"_s, u"Workstations, at most 8; 4 unless told."_s,
                                     u"N"_s);
    const QCommandLineOption seconds(u"seconds"_s, u"How long they work."_s, u"S"_s);
    const QCommandLineOption sqlite(u"sqlite"_s, u"The ledger file to make and share."_s,
                                    u"FILE"_s);
    const QCommandLineOption postgres(u"postgres"_s,
                                      u"A fresh database on the server of CXYCG_TEST_PG_*."_s);
    const QCommandLineOption patrol(u"patrol-ms"_s, u"How often the watch looks."_s, u"MS"_s);
    // How the bench starts its own processes.
    const QCommandLineOption worker(u"worker"_s, u"Run as workstation K."_s, u"K"_s);
    const QCommandLineOption watch(u"watch"_s, u"Run as the change watch."_s);
    const QCommandLineOption runDirectory(u"run-dir"_s, u"The shared run directory."_s, u"DIR"_s);
    const QCommandLineOption workbook(u"workbook"_s, u"The import's workbook."_s, u"FILE"_s);
    const QCommandLineOption startAt(u"start-at"_s, u"Start time, ms since the epoch."_s, u"MS"_s);
    for (const QCommandLineOption *own : {&worker, &watch, &runDirectory, &workbook, &startAt}) {
        QCommandLineOption hidden = *own;
        hidden.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(hidden);
    }
    parser.addOptions({workers, seconds, sqlite, postgres, patrol});
    parser.process(application);

    Options options;
    options.workers = positiveNumber(parser, workers, options.workers);
    require(options.workers <= maxWorkers, u"--workers"_s, u"at most %1"_s.arg(maxWorkers));
    options.seconds = positiveNumber(parser, seconds, options.seconds);
    options.patrolMs = positiveNumber(parser, patrol, options.patrolMs);
    options.sqliteFile = parser.value(sqlite);
    options.postgres = parser.isSet(postgres);
    require(!(options.postgres && parser.isSet(sqlite)), u"--postgres"_s, u"choose one store"_s);
    if (parser.isSet(worker)) {
        options.role = Role::Worker;
        options.worker = positiveNumber(parser, worker, 1);
    } else if (parser.isSet(watch)) {
        options.role = Role::Watch;
    }
    options.postgresDatabase = soakDatabase;
    options.runDirectory = parser.value(runDirectory);
    options.workbook = parser.value(workbook);
    options.startAtMs = parser.value(startAt).toLongLong();
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    return runBench(out, [&] {
        const Options options = parseOptions(application);
        switch (options.role) {
        case Role::Worker:
            Workstation(options).run();
            return;
        case Role::Watch:
            runWatch(options);
            return;
        case Role::Coordinator:
            coordinate(out, options);
            return;
        }
    });
}
