#pragma once

// What the benchmark programs have in common: how a run stops on a failure and reports it, how
// counts and times are printed, the options that point a run at a PostgreSQL server as well,
// and the databases a run makes there for itself. Header-only, so that every program stays one
// source file of its own.

#include "data/database.h"
#include "data/local_time_zone.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <sys/resource.h>

namespace cxycg::bench {

// Thrown when the store fails or a run's answer is wrong; runBench() reports it.
struct BenchFailure {
    QString message;
};

[[noreturn]] inline void fail(const QString &message)
{
    throw BenchFailure{message};
}

inline void require(bool succeeded, const QString &what, const QString &error)
{
    if (!succeeded)
        fail(what + QStringLiteral(": ") + error);
}

// Runs the bench. A failure ends it with 1 and its message on stderr, after what the bench has
// printed so far.
inline int runBench(QTextStream &out, const std::function<void()> &bench)
{
    // As the programs do: the time zone read once, not at every date conversion.
    settleLocalTimeZone();
    try {
        bench();
    } catch (const BenchFailure &failure) {
        out.flush();
        QTextStream(stderr) << failure.message << '\n';
        return 1;
    }
    return 0;
}

// A count as the reports print it: 1,000,000.
inline QString grouped(qint64 number)
{
    return QLocale(QLocale::English).toString(number);
}

// A time in milliseconds as the reports print it: one decimal.
inline QString milliseconds(double value)
{
    return QString::number(value, 'f', 1);
}

// The CPU time the calling thread has had, in ms: on a machine shared with other work the wall
// clock counts the time others had the processor, this does not.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process's resident memory now, in MB, as the kernel counts it (0 where it does not say).
inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

// The most resident memory the process has had, in MB.
inline double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Both, as the reports print them.
inline QString memoryText()
{
    return QStringLiteral("memory %1 MB, peak %2 MB")
        .arg(qRound(residentMegabytes()))
        .arg(qRound(peakMegabytes()));
}

// The benches show their windows offscreen unless the caller chose a platform.
inline void preferOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// --run DIR: the run directory of a ledger made by cxycg-admin demo.
inline QCommandLineOption runDirectoryOption()
{
    return {QStringLiteral("run"), QStringLiteral("run directory"), QStringLiteral("DIR")};
}

// Opens the store of the run directory that --run names and answers the directory; a run
// without --run, or whose store does not open, fails.
inline QString openRunDirectory(const QCommandLineParser &parser, const QCommandLineOption &run,
                                Database &database)
{
    require(parser.isSet(run), QStringLiteral("--run"),
            QStringLiteral("a run directory is needed"));
    const QString directory = parser.value(run);
    require(database.open(DatabaseConfig::forRunDirectory(directory)), QStringLiteral("open"),
            database.lastError());
    return directory;
}

// The middle of the values, the upper of the two middle ones for an even count; -1 for none.
inline double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

inline double elapsedMs(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A forward-only query that has run; a failure names the SQL.
inline QSqlQuery select(Database &database, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    require(run(query, sql, values), sql, errorText(query.lastError()));
    return query;
}

// The option's value, or the fallback when it is not given; anything but a positive whole number
// fails.
inline int positiveNumber(const QCommandLineParser &parser, const QCommandLineOption &option,
                          int fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool isNumber = false;
    const int value = parser.value(option).toInt(&isNumber);
    require(isNumber && value > 0, option.names().first(),
            QStringLiteral("wants a positive number, not ") + parser.value(option));
    return value;
}

// The PostgreSQL server a run uses besides SQLite, reached as a trusted user (postgres unless
// told otherwise).
struct PostgresServer {
    QString host; // a socket directory or a host name; empty when the run is on SQLite only
    int port = 5432;
    QString user = QStringLiteral("postgres");

    bool isGiven() const { return !host.isEmpty(); }

    DatabaseConfig config(const QString &database) const
    {
        DatabaseConfig config;
        config.backend = Backend::PostgreSql;
        config.host = host;
        config.port = port;
        config.databaseName = database;
        config.user = user;
        return config;
    }
};

// --pg-host and --pg-port; added after a program's own options, read after parser.process().
struct PostgresOptions {
    QCommandLineOption host{QStringLiteral("pg-host"),
                            QStringLiteral("PostgreSQL socket directory or host."),
                            QStringLiteral("DIR")};
    QCommandLineOption port{QStringLiteral("pg-port"), QStringLiteral("PostgreSQL port."),
                            QStringLiteral("PORT")};

    void addTo(QCommandLineParser &parser) const { parser.addOptions({host, port}); }

    PostgresServer read(const QCommandLineParser &parser) const
    {
        PostgresServer server;
        server.host = parser.value(host);
        server.port = positiveNumber(parser, port, server.port);
        return server;
    }
};

// The run's own databases on the server. Each is made afresh, a leftover of the same name from
// an earlier run dropped first, and all are dropped again, the last made first, when the object
// goes.
class ThrowawayDatabases {
public:
    explicit ThrowawayDatabases(const PostgresServer &server)
    {
        require(m_admin.open(server.config(QStringLiteral("postgres"))),
                QStringLiteral("PostgreSQL"), m_admin.lastError());
        m_admin.execute(QStringLiteral("SET client_min_messages TO warning"));
    }
    ~ThrowawayDatabases()
    {
        for (auto name = m_made.crbegin(); name != m_made.crend(); ++name)
            drop(*name);
    }
    ThrowawayDatabases(const ThrowawayDatabases &) = delete;
    ThrowawayDatabases &operator=(const ThrowawayDatabases &) = delete;

    // An empty database, or with a template of the run's own a copy of it. The copy is made with
    // FILE_COPY, which checkpoints before and after copying, so that a run on it starts with
    // nothing unwritten.
    void create(const QString &name, const QString &templateName = QStringLiteral("template0"))
    {
        drop(name);
        const QString strategy = templateName == QLatin1String("template0")
                                     ? QString()
                                     : QStringLiteral(" STRATEGY FILE_COPY");
        require(m_admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE %2%3")
                                    .arg(name, templateName, strategy)),
                QStringLiteral("create database"), m_admin.lastError());
        if (!m_made.contains(name))
            m_made << name;
    }

private:
    void drop(const QString &name)
    {
        m_admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }

    Database m_admin;
    QStringList m_made;
};

} // namespace cxycg::bench
