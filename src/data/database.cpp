#include "data/database.h"

#include "data/conflict_retry.h"
#include "data/credential_store.h"
#include "data/ledger_records.h"
#include "data/schema_versions.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/text_forms.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sqlite3.h>
#include <system_error>

namespace cxycg {
namespace {

// SQLite's page cache for a ledger file of `fileBytes`, in KiB: an eighth of the file, so that
// the indexes the windows group and add up by stay at hand as the ledger grows (on a million
// lines the cash-flow sums alone read 59 MB of them), within 32 MB and 64 MB. The cache only
// fills as pages are read; the upper bound keeps the whole program, every big list shown, within
// 150 MB.
qint64 sqliteCacheKib(qint64 fileBytes)
{
    constexpr qint64 smallest = 32 * 1024;
    constexpr qint64 largest = 64 * 1024;
    return std::clamp(fileBytes / 1024 / 8, smallest, largest);
}

// What SQLite may hold in memory in the whole program, every connection's page cache together:
// the window's connection and the background reads' each have a cache as large as the largest
// above, and both filled took the program from 170 MB to 230 MB with the big lists shown. Over
// the budget SQLite drops the pages used least, of whichever connection holds them, so the one
// reading the most keeps most.
constexpr qint64 sqliteHeapBudgetBytes = 64ll * 1024 * 1024;

// How long after a failed try to connect again the next one is made.
constexpr qint64 reconnectPauseMs = 250;

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("cxycg-%1").arg(counter.fetchAndAddRelaxed(1));
}

// Nearly every stored amount is a plain decimal such as "123.45": read straight from SQLite's
// bytes it costs a fifth of the general reading, which sums over a million lines notice. Both
// readings round correctly, so they give the same double; anything else (spaces, full-width
// digits, exponents, trailing words) takes the general reading.
bool plainDecimal(const char *text, int bytes, double *value)
{
    if (bytes <= 0 || bytes > 40)
        return false;
    for (int i = 0; i < bytes; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.' || (c == '-' && i == 0)))
            return false;
    }
    const std::from_chars_result read =
        std::from_chars(text, text + bytes, *value, std::chars_format::fixed);
    return read.ec == std::errc() && read.ptr == text + bytes;
}

// num(text): the ledger's amounts are texts, and sums over them must read each text exactly as
// the program does everywhere else, an amount past the range of a double as 0.
void sqliteNum(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *argument = arguments[0];
    switch (sqlite3_value_type(argument)) {
    case SQLITE_NULL:
        sqlite3_result_double(context, 0);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // A value stored as a number rather than a text, infinity among them, reads as a text
        // would: what is not finite counts 0.
        const double value = sqlite3_value_double(argument);
        sqlite3_result_double(context, std::isfinite(value) ? value : 0);
        return;
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argument));
        const int bytes = sqlite3_value_bytes(argument);
        double value = 0;
        if (!plainDecimal(text, bytes, &value))
            value = numberFromText(QString::fromUtf8(text, bytes));
        sqlite3_result_double(context, value);
    }
    }
}

// "cxycg@<host name>", in the characters a connection option takes unquoted and the server keeps
// (printable ASCII), within the server's 63 bytes.
QString postgresApplicationName()
{
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return (QStringLiteral("cxycg@") + host).left(63);
}

} // namespace

// Statements without values run as they are: PostgreSQL prepares only queries and data
// changes, not BEGIN, LOCK or SET.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (values.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(storableValue(value));
    return query.exec();
}

QVariant storableValue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    const auto isSurrogate = [](QChar c) {
        return c.isSurrogate();
    };
    if (std::none_of(text.begin(), text.end(), isSurrogate))
        return value;
    QString storable = text;
    for (qsizetype i = 0; i < storable.size(); ++i) {
        if (storable[i].isHighSurrogate() && i + 1 < storable.size() &&
            storable[i + 1].isLowSurrogate()) {
            ++i; // a whole pair
        } else if (storable[i].isSurrogate()) {
            storable[i] = QChar::ReplacementCharacter;
        }
    }
    return storable;
}

namespace {

// A server that went away: shut down or restarted (SQLSTATE 57P01–57P03), a broken link (class
// 08), or what libpq says without an SQLSTATE once the connection is gone.
bool saysConnectionLost(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
        code == QLatin1String("57P02") || code == QLatin1String("57P03")) {
        return true;
    }
    const QString text = error.databaseText();
    return code.isEmpty() && (text.contains(QLatin1String("server closed the connection")) ||
                              text.contains(QLatin1String("no connection to the server")));
}

} // namespace

QString errorText(const QSqlError &error)
{
    noteStoreFailure(error);
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    text = text.trimmed();
    // A statement on a connection that is not open fails without a word from the driver.
    if (text.isEmpty() && error.type() == QSqlError::NoError)
        return QStringLiteral("数据库未连接，或与数据库服务器的连接已断开；请确认服务器正在运行，"
                              "下次操作时程序会再次连接。");
    if (saysConnectionLost(error))
        return QStringLiteral("与数据库服务器的连接已断开（%1）。请确认服务器正在运行、网络畅通；"
                              "下次操作时程序会再次连接。")
            .arg(text.simplified());
    return text;
}

DatabaseConfig DatabaseConfig::sqlite(const QString &file)
{
    DatabaseConfig config;
    config.sqliteFile = file;
    return config;
}

namespace {

// What read() gives for a key the file does not hold: no value has a line break.
const QString absent = QStringLiteral("\n");

QString settingOrAbsent(const SettingsFile &settings, const SettingKey &setting)
{
    return settings.read(setting.section, setting.key, absent);
}

// Why the settings' choice of a store cannot be followed; empty when it can. A file that names
// another store than the embedded one, but not so that it can be reached, must not end in the
// embedded file: that would quietly be another ledger.
QString storeChoiceProblem(const SettingsFile &settings, const QString &type, bool postgres)
{
    const QString where = QStringLiteral("设置文件 %1 的 [数据库] 中").arg(settings.path());
    const QString refusal = QStringLiteral("；为免误用本机的数据库文件，没有打开任何数据库");
    const QString host = settingOrAbsent(settings, settings::databaseHost());
    if (type == absent) {
        if (host != absent && !host.trimmed().isEmpty())
            return where +
                   QStringLiteral("填写了“主机=%1”，却没有写明“类型”（SQLite 或 "
                                  "PostgreSQL）")
                       .arg(host) +
                   refusal;
        return {};
    }
    if (!postgres && type.trimmed().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        return where + QStringLiteral("的“类型=%1”无法识别，应为 SQLite 或 PostgreSQL").arg(type) +
               refusal;
    if (!postgres)
        return {};
    if (host == absent || host.trimmed().isEmpty())
        return where + QStringLiteral("选用了 PostgreSQL，却没有填写“主机”") + refusal;
    const QString name = settingOrAbsent(settings, settings::databaseName());
    if (name != absent && name.trimmed().isEmpty())
        return where + QStringLiteral("选用了 PostgreSQL，“库名”却是空的") + refusal;
    const QString port = settingOrAbsent(settings, settings::databasePort());
    bool isNumber = false;
    const int number = port.trimmed().toInt(&isNumber);
    if (port != absent && (!isNumber || number < 1 || number > 65535))
        return where + QStringLiteral("的“端口=%1”不是有效的端口号").arg(port) + refusal;
    return {};
}

} // namespace

DatabaseConfig DatabaseConfig::forRunDirectory(const QString &runDirectory)
{
    return forRunDirectory(runDirectory, *ProtectedCredentialStore::forThisUser());
}

DatabaseConfig DatabaseConfig::forRunDirectory(const QString &runDirectory,
                                               CredentialStore &credentials)
{
    const SettingsFile settings = SettingsFile::inRunDirectory(runDirectory);
    DatabaseConfig config = sqlite(databaseFilePath(runDirectory));
    config.problem = settings.readProblem();
    if (!config.problem.isEmpty())
        return config;
    const QString type = settingOrAbsent(settings, settings::databaseBackend());
    const bool postgres =
        type.trimmed().compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
    config.problem = storeChoiceProblem(settings, type, postgres);
    if (!postgres || !config.problem.isEmpty())
        return config;
    config.backend = Backend::PostgreSql;
    config.host = settings::read(settings, settings::databaseHost()).trimmed();
    config.port = settings::read(settings, settings::databasePort()).trimmed().toInt();
    config.databaseName = settings::read(settings, settings::databaseName()).trimmed();
    config.user = settings::read(settings, settings::databaseUser()).trimmed();
    config.password = credentials.read(config.passwordName());
    return config;
}

QString DatabaseConfig::passwordName() const
{
    return databasePasswordName(user, host, port, databaseName);
}

QString DatabaseConfig::description() const
{
    if (backend == Backend::Sqlite)
        return sqliteFile;
    return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(databaseName);
}

QString databaseFilePath(const QString &runDirectory)
{
    return runDirectory + QStringLiteral("/sjkrd/cxycg.mdb");
}

Database::Database() : m_connectionName(nextConnectionName()) {}

Database::~Database()
{
    close();
}

bool Database::open(const DatabaseConfig &config, bool createIfMissing)
{
    close();
    m_config = config;
    m_dialect = SqlDialect(config.backend);
    m_connectionProblem = {};
    if (!config.problem.isEmpty()) {
        m_lastError = config.problem;
        return false;
    }
    QSqlDatabase db;
    if (config.backend == Backend::Sqlite) {
        if (!createIfMissing && !QFileInfo::exists(config.sqliteFile)) {
            m_lastError = QStringLiteral("数据库文件不存在：%1").arg(config.sqliteFile);
            return false;
        }
        if (!m_useLock.take(config.sqliteFile, StoreUseLock::Kind::Shared, &m_lastError))
            return false;
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(config.sqliteFile);
        // Other workstations may hold a write lock for a moment; wait for it instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
        db.setHostName(config.host);
        db.setPort(config.port);
        db.setDatabaseName(config.databaseName);
        db.setUserName(config.user);
        db.setPassword(config.password);
        // A server that does not answer must not hold the program for minutes: connecting gives
        // up after a few seconds, and an idle connection whose server went away unannounced (a
        // network break) is found dead within about a minute instead of at the next statement.
        // The application name names the workstation in the server's list of connections, so
        // that a restore refused while others are connected can say who they are.
        db.setConnectOptions(
            QStringLiteral("connect_timeout=5;keepalives=1;keepalives_idle=30;"
                           "keepalives_interval=10;keepalives_count=3;application_name=") +
            postgresApplicationName());
    }
    if (!db.isValid()) {
        m_lastError = QStringLiteral("数据库驱动不可用：%1").arg(db.driverName());
        close();
        return false;
    }
    if (!db.open()) {
        m_lastError = errorText(db.lastError());
        if (config.backend == Backend::PostgreSql) {
            m_connectionProblem =
                ConnectionProblem::of(db.lastError().nativeErrorCode(), m_lastError);
            m_lastError = connectionProblemText(config, m_connectionProblem);
        }
        db = QSqlDatabase(); // the handle goes before its connection is removed
        close();
        return false;
    }
    if (!prepareConnection()) {
        close();
        return false;
    }
    return true;
}

bool Database::prepareConnection()
{
    // SQLite's own page cache of 2 MB holds a sliver of a million-line ledger: every list read
    // again went back to the file. A cache grown with the file keeps the indexes and a site's
    // lines at hand; it is dropped when another program changes the file. The size is only a
    // matter of speed, and setting it reads the file's header: a file that is no ledger refuses
    // it and must still open, for the store check to say what is wrong with it.
    if (m_config.backend == Backend::Sqlite) {
        if (!registerSqliteFunctions() || !execute(QStringLiteral("PRAGMA foreign_keys = OFF")))
            return false;
        QSqlQuery cache(connection());
        cache.exec(QStringLiteral("PRAGMA cache_size = -%1")
                       .arg(sqliteCacheKib(QFileInfo(m_config.sqliteFile).size())));
        sqlite3_soft_heap_limit64(sqliteHeapBudgetBytes);
        return true;
    }
    // Dates are bound as texts in one fixed form and texts compared byte for byte. The server's
    // notices ("already exists, skipping" for every index made sure of at each opening) tell a
    // user nothing; warnings and errors still come through.
    return execute(QStringLiteral("SET datestyle TO ISO, YMD")) &&
           execute(QStringLiteral("SET client_encoding TO 'UTF8'")) &&
           execute(QStringLiteral("SET client_min_messages TO warning"));
}

sqlite3 *sqliteHandle(const QSqlDatabase &connection)
{
    if (!connection.driver() || connection.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = connection.driver()->handle();
    return handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
}

bool Database::registerSqliteFunctions()
{
    sqlite3 *sqlite = sqliteHandle(connection());
    if (!sqlite) {
        m_lastError = QStringLiteral("无法取得 SQLite 连接");
        return false;
    }
    const int result =
        sqlite3_create_function_v2(sqlite, "num", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   sqliteNum, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(sqlite));
        return false;
    }
    return true;
}

void Database::close()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_transactionDepth = 0;
    m_lostConnectionReason.clear();
    m_useLock.release();
}

// A store whose server went away stays open to the program: the next action connects again.
bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           (currentConnection().isOpen() || connectionLost());
}

QSqlDatabase Database::currentConnection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlDatabase Database::connection()
{
    reconnectIfLost();
    return currentConnection();
}

// The PostgreSQL driver counts a connection whose server went away as no longer open; one this
// object opened and has not closed is then lost, not closed.
bool Database::connectionLost() const
{
    return m_config.backend == Backend::PostgreSql && QSqlDatabase::contains(m_connectionName) &&
           !currentConnection().isOpen();
}

// Only between transactions: inside one, a new connection would carry on in a session that
// knows nothing of the transaction's earlier statements, and the rest would be written on its
// own. The transaction instead fails whole and is rolled back by the server.
//
// The new connection is made beside the dead one and takes its place only once it is open:
// until the server is back, statements keep failing on the dead one with the driver's own words
// for a lost connection, which errorText() turns into a message.
void Database::reconnectIfLost()
{
    if (m_transactionDepth > 0 || !connectionLost())
        return;
    // One try per action: the statements of one action that follow a failed try fail at once
    // instead of each waiting for the server anew.
    if (!m_lostConnectionReason.isEmpty() && m_lastReconnectTry.isValid() &&
        m_lastReconnectTry.elapsed() < reconnectPauseMs) {
        return;
    }
    m_lastReconnectTry.start();
    const QString renewed = nextConnectionName();
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_connectionName, renewed);
        opened = db.open();
        // Told apart as a failed first connection is: the server may be down, or since the
        // restart refuse the password or this workstation.
        m_lostConnectionReason =
            opened ? QString()
                   : connectionProblemReason(ConnectionProblem::of(db.lastError().nativeErrorCode(),
                                                                   errorText(db.lastError())));
    }
    if (!opened) {
        QSqlDatabase::removeDatabase(renewed);
        return;
    }
    {
        QSqlDatabase dead = currentConnection();
        dead.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName = renewed;
    if (!prepareConnection())
        m_lostConnectionReason = m_lastError;
}

QString Database::failureText(const QSqlError &error) const
{
    if (m_lostConnectionReason.isEmpty())
        return errorText(error);
    return QStringLiteral("无法连接数据库服务器（%1）：%2\n请确认服务器正在运行、网络畅通；"
                          "下次操作时程序会再次连接。")
        .arg(m_config.description(), m_lostConnectionReason);
}

bool Database::execute(const QString &sql, const QVariantList &values, qint64 *rowsAffected)
{
    if (!isOpen()) {
        m_lastError = QStringLiteral("数据库未连接");
        return false;
    }
    QSqlQuery query(connection());
    if (!run(query, sql, values)) {
        m_lastError = failureText(query.lastError());
        return false;
    }
    if (rowsAffected)
        *rowsAffected = query.numRowsAffected();
    return true;
}

QVariant Database::scalar(const QString &sql, const QVariantList &values)
{
    if (!isOpen()) {
        m_lastError = QStringLiteral("数据库未连接");
        return {};
    }
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    if (!run(query, sql, values)) {
        m_lastError = failureText(query.lastError());
        return {};
    }
    if (!query.next()) {
        m_lastError = QStringLiteral("查询没有结果");
        return {};
    }
    return query.value(0);
}

bool Database::createLedgerSchema()
{
    Transaction transaction(*this);
    if (!transaction.isActive())
        return false;
    // The whole history at once, so a new ledger is what an upgraded one becomes.
    QStringList statements = firstSchemaVersionStatements(m_dialect);
    for (const SchemaStep &step : schemaStepsAfter(1, m_dialect))
        statements << step.statements;
    statements << m_dialect.numFunctionStatements();
    for (const QString &statement : std::as_const(statements)) {
        if (!execute(statement))
            return false;
    }
    return recordSchemaVersion(*this, latestSchemaVersion()) && transaction.commit();
}

bool Database::createTemplate(const QString &adminPasswordStoredForm)
{
    if (!createLedgerSchema())
        return false;
    OperatorRecord administrator;
    administrator.account = QStringLiteral("admin");
    administrator.storedPassword = adminPasswordStoredForm;
    qint64 id = 0;
    return operatorTable().insert(*this, administrator, &id, &m_lastError);
}

bool Database::createTable(const TableDefinition &table)
{
    if (!execute(m_dialect.createTableStatement(table)))
        return false;
    m_extraTables.removeIf([&](const TableDefinition &known) { return known.name == table.name; });
    m_extraTables.append(table);
    return true;
}

const TableDefinition *Database::tableDefinition(const QString &name) const
{
    if (const TableDefinition *table = findLedgerTable(name))
        return table;
    for (const TableDefinition &table : m_extraTables) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

QStringList Database::tableNames() const
{
    return currentConnection().tables(QSql::Tables);
}

namespace {

// A transaction inside another is a savepoint named after its depth.
QString savepointName(int depth)
{
    return QStringLiteral("cxycg_%1").arg(depth);
}

} // namespace

Transaction::Transaction(Database &database)
    : m_database(database), m_depth(database.m_transactionDepth)
{
    const QString begin = m_depth == 0 ? m_database.dialect().beginTransactionStatement()
                                       : QStringLiteral("SAVEPOINT ") + savepointName(m_depth);
    m_active = m_database.execute(begin);
    // A connection the server dropped while the program stood idle is found dead only by the
    // next statement, here the BEGIN, which writes nothing: so the transaction begins once more,
    // on a new connection.
    if (!m_active && m_depth == 0 && m_database.connectionLost())
        m_active = m_database.execute(begin);
    if (m_active)
        m_database.m_transactionDepth = m_depth + 1;
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    const bool committed = m_database.execute(m_depth == 0 ? QStringLiteral("COMMIT")
                                                           : QStringLiteral("RELEASE SAVEPOINT ") +
                                                                 savepointName(m_depth));
    if (committed) {
        m_active = false;
        m_database.m_transactionDepth = m_depth;
        return true;
    }
    // What could not be committed is undone, and an outer transaction goes on without it.
    rollback();
    return false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    const QString error = m_database.lastError();
    if (m_depth == 0) {
        m_database.execute(QStringLiteral("ROLLBACK"));
    } else {
        m_database.execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepointName(m_depth));
        m_database.execute(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(m_depth));
    }
    m_database.m_transactionDepth = m_depth;
    m_database.setLastError(error); // the reason for rolling back is the error worth reporting
}

} // namespace cxycg
