/*
 * Runs one cxycg-admin command line. runAdminCommand finds the first argument in the static table
 * of command forms, answers help wherever it appears, and splits the rest into operands,
 * stand-alone flags and valued options as that form allows. It checks the operand count exactly,
 * then calls the form's run function with the parsed arguments. Commands that work on the ledger
 * go through openStore, which resolves the store from the run directory and credential store,
 * creates a missing SQLite file only for demo data, names commandOperator as the operator, and
 * upgrades the schema for every use but a check. The result is ExitOk, ExitFailed or ExitUsage.
 */
#include "admin/admin_commands.h"

#include "admin/audit_export.h"
#include "admin/connect_command.h"
#include "admin/demo_data.h"
#include "admin/ledger_export.h"
#include "admin/ledger_import.h"
#include "data/connection_problem.h"
#include "data/database.h"
#include "data/database_backup.h"
#include "data/database_lifecycle.h"
#include "data/password.h"
#include "data/schema_upgrade.h"
#include "data/schema_versions.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "data/store_check.h"
#include "printing/form_templates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>

namespace cxycg {
namespace {

// Counts terminal columns, with each code unit at or above 0x1100 taking two, then pads to width
// with at least one space. For example, a two-character Chinese name at width 20 takes 4 columns
// and gets 16 spaces; a name wider than the width still gets one space before the count.
QString padded(const QString &text, int width)
{
    // Chinese characters take two columns in a terminal.
    int columns = 0;
    for (QChar c : text)
        columns += c.unicode() >= 0x1100 ? 2 : 1;
    return text + QString(qMax(1, width - columns), QLatin1Char(' '));
}

bool isSqlite(const DatabaseConfig &config)
{
    return config.backend == Backend::Sqlite;
}

// The run directory's store, a server's password read from the credential store the tool was
// given, or else from this user's.
DatabaseConfig storeConfig(const QString &runDirectory, const AdminIo &io)
{
    return io.credentials ? DatabaseConfig::forRunDirectory(runDirectory, *io.credentials)
                          : DatabaseConfig::forRunDirectory(runDirectory);
}

// Creates the installation's directories: the data directory, the backup directory and the
// directory of the export's scratch database; and puts the shipped print forms into daymb/
// where they are missing (forms already there may be the installation's own).
bool makeRunDirectory(const QString &runDirectory, QTextStream &err)
{
    // QDir::mkpath also succeeds for a directory that already exists, so a repeated init passes
    // here. The first directory that cannot be made stops the run before any form is installed.
    for (const QString &directory :
         {runDirectory + QStringLiteral("/sjkrd"), backupDirectory(runDirectory),
          runDirectory + QStringLiteral("/Data")}) {
        if (!QDir().mkpath(directory)) {
            err << QStringLiteral("无法创建目录：%1\n").arg(directory);
            return false;
        }
    }
    QStringList installed;
    QString error;
    // A failure to install forms fails the whole layout, and installFormTemplates supplies the
    // reason.
    if (!installFormTemplates(runDirectory, &installed, &error)) {
        err << error << '\n';
        return false;
    }
    return true;
}

// The store's schema version beside this program's, for the check.
QString schemaVersionLine(Database &database)
{
    int version = 0;
    // An unreadable version does not stop the check; the line carries the database's last error
    // instead.
    if (!readSchemaVersion(database, &version))
        return QStringLiteral("架构版本：无法读取（%1）").arg(database.lastError());
    const int latest = latestSchemaVersion();
    QString line = QStringLiteral("架构版本：第 %1 版").arg(version);
    // For example, a store at version 3 with this program at 5 gets the note that opening upgrades
    // it. A store at 6 is reported as newer than this program.
    if (version < latest)
        line += QStringLiteral("（本程序为第 %1 版，打开时升级）").arg(latest);
    else if (version > latest)
        line += QStringLiteral("（比本程序的第 %1 版新）").arg(latest);
    return line;
}

// Setup runs in a set order: config problems first, then refusal of an existing file, the server
// case, the password, directories, settings and the database last. A usage error or a hashing
// failure therefore writes nothing.
int initCommand(const QString &runDirectory, AdminIo &io)
{
    const DatabaseConfig config = storeConfig(runDirectory, io);
    if (!config.problem.isEmpty()) {
        io.err << config.problem << '\n';
        return ExitFailed;
    }
    // An existing SQLite file is never overwritten. This check is also why a failed creation
    // removes the file below, since a leftover file would make every retry fail here.
    if (isSqlite(config) && QFileInfo::exists(config.sqliteFile)) {
        io.err << QStringLiteral("数据库已存在，未作改动：%1\n").arg(config.sqliteFile);
        return ExitFailed;
    }
    // A shared database is made once, from the first workstation; run on another one, init lays
    // out that workstation's run directory and leaves the ledger as it is.
    if (!isSqlite(config)) {
        Database existing;
        if (!existing.open(config)) {
            io.err << QStringLiteral("无法连接数据库 %1：%2\n")
                          .arg(config.description(), openFailureText(existing, runDirectory));
            return ExitFailed;
        }
        // The Operators table is taken as the mark of an existing ledger. The connection is closed
        // before the workstation's directories are laid out.
        if (existing.tableNames().contains(tableName(LedgerTable::Operators))) {
            existing.close();
            if (!makeRunDirectory(runDirectory, io.err))
                return ExitFailed;
            io.out << QStringLiteral(
                          "服务器上的数据库 %1 已有账本，未作改动；本工作站的运行目录已备好："
                          "%2\n")
                          .arg(config.description(), runDirectory);
            return ExitOk;
        }
    }
    const QString password = io.readSecret(QStringLiteral("管理员 admin 的初始密码："));
    // Without a password nothing is created, and the result is a usage error rather than a
    // failure.
    if (password.isEmpty()) {
        io.err << QStringLiteral("初始密码不能为空\n");
        return ExitUsage;
    }
    const QString stored = hashPassword(password);
    if (stored.isEmpty()) {
        io.err << QStringLiteral("无法生成密码的存储形式\n");
        return ExitFailed;
    }
    if (!makeRunDirectory(runDirectory, io.err))
        return ExitFailed;
    SettingsFile settingsFile = SettingsFile::inRunDirectory(runDirectory);
    // The settings receive the hashed form only, and they are written before the database is
    // built.
    if (!settings::write(settingsFile, settings::initialAdminPassword(), stored)) {
        io.err << QStringLiteral("无法写入设置文件：%1\n").arg(settingsFile.path());
        return ExitFailed;
    }
    Database database;
    // The open uses the same true flag that openStore passes when the SQLite file is missing, and
    // createTemplate receives the hash for the admin account.
    if (!database.open(config, true) || !database.createTemplate(stored)) {
        io.err << QStringLiteral("无法建立数据库 %1：%2\n")
                      .arg(config.description(), openFailureText(database, runDirectory));
        // Only a SQLite file is removed so init can be retried; a server database is left as it
        // is.
        if (isSqlite(config)) {
            database.close();
            QFile::remove(config.sqliteFile);
        }
        return ExitFailed;
    }
    io.out << QStringLiteral("已建立数据库：%1\n").arg(config.description());
    return ExitOk;
}

int checkCommand(const QString &runDirectory, AdminIo &io)
{
    Database database;
    // StoreUse::Check opens the store without upgrading it, so the version line shows the schema
    // as it was found.
    if (!openStore(runDirectory, database, StoreUse::Check, io))
        return ExitFailed;
    const StoreCheckReport report = checkStore(database);
    io.out << QStringLiteral("数据库：%1\n").arg(database.config().description());
    io.out << schemaVersionLine(database) << '\n';
    io.out << QStringLiteral("检查：%1\n")
                  .arg(report.isSound() ? QStringLiteral("正常") : QStringLiteral("有问题"));
    for (const QString &problem : report.problems)
        io.out << QStringLiteral("  问题：%1\n").arg(problem);
    io.out << QStringLiteral("各表行数：\n");
    // Table names are padded to 20 columns so the counts line up even when the names are Chinese.
    for (const auto &[table, rows] : report.rowCounts)
        io.out << QStringLiteral("  %1%2\n").arg(padded(table, 20)).arg(rows);
    // An unsound store gives ExitFailed even though the full report was printed, so scripts can
    // detect problems.
    return report.isSound() ? ExitOk : ExitFailed;
}

int backupCommand(const QString &runDirectory, AdminIo &io)
{
    const DatabaseConfig config = storeConfig(runDirectory, io);
    if (!config.problem.isEmpty()) {
        io.err << config.problem << '\n';
        return ExitFailed;
    }
    QString written;
    QString error;
    // The store is not opened through openStore here. The backup directory is not created, and a
    // missing one is its own outcome.
    switch (backupDatabase(config, backupDirectory(runDirectory), QDateTime::currentDateTime(),
                           &written, &error)) {
    case BackupOutcome::Written:
        io.out << QStringLiteral("已备份到：%1\n").arg(written);
        return ExitOk;
    case BackupOutcome::NoBackupDirectory:
        io.err << QStringLiteral("备份目录不存在，未备份：%1\n").arg(backupDirectory(runDirectory));
        return ExitFailed;
    // Failed falls through to the generic message with backupDatabase's error text.
    case BackupOutcome::Failed:
        break;
    }
    io.err << QStringLiteral("备份失败：%1\n").arg(error);
    return ExitFailed;
}

int restoreCommand(const QString &runDirectory, const QString &backupName, AdminIo &io)
{
    QString error;
    switch (restoreDatabase(runDirectory, backupName, commandOperator(), &error)) {
    case RestoreOutcome::Restored:
        break;
    // The restore still counts as done: the reason text goes to err, the confirmation to out, and
    // the exit code is ExitOk.
    case RestoreOutcome::RestoredWithoutTrail:
        io.err << error << QLatin1Char('\n');
        break;
    case RestoreOutcome::Failed:
        io.err << QStringLiteral("恢复失败：%1\n").arg(error);
        return ExitFailed;
    }
    io.out << QStringLiteral("已用备份“%1”替换数据库\n").arg(backupName);
    return ExitOk;
}

int initialiseCommand(const QString &runDirectory, AdminIo &io)
{
    QString error;
    // Where the settings hold no initial password, the administrator gives one, as at init.
    const auto askPassword = [&io] {
        return io.readSecret(QStringLiteral("管理员 admin 的初始密码："));
    };
    // initialiseDatabase calls askPassword only when it needs it. Any outcome other than
    // Initialised is a failure, reported with its error.
    if (initialiseDatabase(runDirectory, askPassword, commandOperator(), &error) !=
        InitialiseOutcome::Initialised) {
        io.err << QStringLiteral("初始化失败：%1\n").arg(error);
        return ExitFailed;
    }
    io.out << QStringLiteral("已把数据库换成新建的空数据库，只有管理员 admin\n");
    return ExitOk;
}

// restore and initialise replace the whole database, so they run only when the command line
// says --yes: a mistyped or accidental command changes nothing.
int replacingCommand(const AdminArguments &arguments, AdminIo &io)
{
    // The flag is checked before the run directory is even resolved.
    if (!arguments.flags.contains(QStringLiteral("--yes"))) {
        io.err << QStringLiteral("%1 会替换整个数据库，无法回退；确认时加上 --yes。未作改动。\n")
                      .arg(arguments.command);
        return ExitUsage;
    }
    const QString runDirectory = QDir(arguments.operands.at(0)).absolutePath();
    // operands.at(1) exists for restore because its form requires two operands, and
    // runAdminCommand checks that count exactly before calling here.
    return arguments.command == QLatin1String("restore")
               ? restoreCommand(runDirectory, arguments.operands.at(1), io)
               : initialiseCommand(runDirectory, io);
}

// Accepts only whole decimal numbers from minimum to 100000000. For example, "12abc" fails
// toLongLong, and "--sites 0" is below the minimum of 1. The upper bound keeps values within int
// for the casts in demoCommand.
bool readCount(const QString &option, const QString &text, qint64 minimum, qint64 *value,
               QTextStream &err)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < minimum || number > 100'000'000) {
        err << QStringLiteral("%1 需要 %2 到 100000000 之间的整数\n").arg(option).arg(minimum);
        return false;
    }
    *value = number;
    return true;
}

int demoCommand(const AdminArguments &arguments, AdminIo &io)
{
    DemoOptions options;
    // Only --sites, --lines and --seed reach here, because runAdminCommand admits no other valued
    // option for demo. Anything that is neither --sites nor --lines is therefore --seed, whose
    // minimum is 0. Options left out keep DemoOptions' own values.
    for (const auto &[option, text] : arguments.values.asKeyValueRange()) {
        qint64 value = 0;
        const qint64 minimum = option == QLatin1String("--sites") ? 1 : 0;
        if (!readCount(option, text, minimum, &value, io.err))
            return ExitUsage;
        if (option == QLatin1String("--sites"))
            options.sites = static_cast<int>(value);
        else if (option == QLatin1String("--lines"))
            options.lines = static_cast<int>(value);
        else
            options.seed = static_cast<quint64>(value);
    }
    Database database;
    // StoreUse::DemoData is the only use for which openStore creates a missing SQLite store.
    if (!openStore(QDir(arguments.operands.at(0)).absolutePath(), database, StoreUse::DemoData, io))
        return ExitFailed;
    QElapsedTimer timer;
    timer.start();
    QString error;
    // Each progress call rewrites the same terminal line with a carriage return. The flush makes
    // the line appear while writing goes on.
    const bool written = generateDemoData(database, options, &error, [&](int lines) {
        io.out << QStringLiteral("\r已写入 %1 / %2 行").arg(lines).arg(options.lines);
        io.out.flush();
    });
    // This ends the progress line before any later message, on failure as well as success.
    io.out << '\n';
    if (!written) {
        io.err << QStringLiteral("生成演示数据失败：%1\n").arg(error);
        return ExitFailed;
    }
    io.out << QStringLiteral("已生成演示数据：%1 个工地，%2 行，用时 %3 秒\n")
                  .arg(options.sites)
                  .arg(options.lines)
                  .arg(static_cast<double>(timer.elapsed()) / 1000.0, 0, 'f', 1);
    return ExitOk;
}

int oneDirectoryCommand(const AdminArguments &arguments, AdminIo &io)
{
    // Only the init, check and backup forms point here, so anything that is neither init nor check
    // is backup.
    const QString runDirectory = QDir(arguments.operands.at(0)).absolutePath();
    if (arguments.command == QLatin1String("init"))
        return initCommand(runDirectory, io);
    if (arguments.command == QLatin1String("check"))
        return checkCommand(runDirectory, io);
    return backupCommand(runDirectory, io);
}

// What each command takes: its operands (the run directory first), the options that take a
// value and the options that stand alone.
struct CommandForm {
    const char *name;
    int operands;
    QStringList valueOptions;
    QStringList flags;
    // Called only after the operand count equals operands and every option was one this form
    // lists.
    int (*run)(const AdminArguments &, AdminIo &);
};

const QList<CommandForm> &commandForms()
{
    // A function-local static is built once, on first use. A new command needs an entry here and a
    // line in adminUsage, because the two are kept by hand.
    static const QList<CommandForm> forms = {
        {"init", 1, {}, {}, oneDirectoryCommand},
        {"check", 1, {}, {}, oneDirectoryCommand},
        {"backup", 1, {}, {}, oneDirectoryCommand},
        {"demo",
         1,
         {QStringLiteral("--sites"), QStringLiteral("--lines"), QStringLiteral("--seed")},
         {},
         demoCommand},
        {"restore", 2, {}, {QStringLiteral("--yes")}, replacingCommand},
        {"initialise", 1, {}, {QStringLiteral("--yes")}, replacingCommand},
        {"export", 2, {QStringLiteral("--table"), QStringLiteral("--site")}, {}, exportCommand},
        {"import", 2, {QStringLiteral("--date"), QStringLiteral("--start-row")}, {}, importCommand},
        {"audit",
         2,
         {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--operator")},
         {},
         auditExportCommand},
        {"connect",
         1,
         {QStringLiteral("--host"), QStringLiteral("--port"), QStringLiteral("--database"),
          QStringLiteral("--user")},
         {QStringLiteral("--sqlite")},
         connectStoreCommand},
    };
    return forms;
}

bool isHelp(const QString &argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

// A wrong command line: what is wrong, then the usage, on the error stream.
int usageError(AdminIo &io, const QString &problem)
{
    // An empty problem, as for a bare command line, prints only the usage.
    if (!problem.isEmpty())
        io.err << problem << '\n';
    io.err << adminUsage();
    return ExitUsage;
}

} // namespace

QString commandOperator()
{
    // USER is tried first, then LOGNAME, then "?". For example, with USER unset and LOGNAME set to
    // bob, the result is "cxycg-admin:bob".
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME", QStringLiteral("?"));
    return QStringLiteral("cxycg-admin:") + user;
}

bool openStore(const QString &runDirectory, Database &database, StoreUse use, AdminIo &io)
{
    const DatabaseConfig config = storeConfig(runDirectory, io);
    if (!config.problem.isEmpty()) {
        io.err << config.problem << '\n';
        return false;
    }
    // Only a SQLite store can be missing here; a server store is never created by openStore.
    const bool missing = isSqlite(config) && !QFileInfo::exists(config.sqliteFile);
    if (missing && use != StoreUse::DemoData) {
        io.err << QStringLiteral("数据库不存在：%1（先运行 cxycg-admin init）\n")
                      .arg(config.sqliteFile);
        return false;
    }
    // For demo data, the run directory's layout is made before the new file, as init would do.
    if (missing && !makeRunDirectory(runDirectory, io.err))
        return false;
    // The missing flag is passed to open, so only the demo-data case opens a file that does not
    // exist yet.
    if (!database.open(config, missing)) {
        io.err << QStringLiteral("无法打开数据库 %1：%2\n")
                      .arg(config.description(), openFailureText(database, runDirectory));
        return false;
    }
    // The operator is set right after opening, before the template is created or any upgrade runs.
    database.setOperator(commandOperator());
    // If creation fails, the new file is removed so a later run sees the store as missing again
    // instead of half-built.
    if (missing && !database.createTemplate(QString())) {
        io.err << QStringLiteral("无法建立数据库：%1\n").arg(database.lastError());
        database.close();
        QFile::remove(config.sqliteFile);
        return false;
    }
    // A check leaves the schema untouched, so it reports versions older or newer than this
    // program.
    if (use == StoreUse::Check)
        return true;
    // Both the backup directory and the open database are handed to the upgrade. An unusable
    // result closes the database and fails; a non-empty message on success is only informational.
    const SchemaUpgrade upgrade = bringSchemaUpToDate(database, backupDirectory(runDirectory));
    if (!upgrade.usable()) {
        io.err << upgrade.message << '\n';
        database.close();
        return false;
    }
    if (!upgrade.message.isEmpty())
        io.out << upgrade.message << '\n';
    return true;
}

QString adminUsage()
{
    // One text serves both --help on out and wrong command lines on err.
    return QStringLiteral(
        "用法：cxycg-admin 命令 运行目录 [选项]\n"
        "      cxycg-admin --help   显示本说明（-h、命令 --help 同样）\n"
        "  init 运行目录        建立新的数据目录和数据库（询问管理员初始密码，或从标准输入读取）\n"
        "  check 运行目录       检查数据库的完整性和表结构，列出各表行数\n"
        "  backup 运行目录      把数据库备份到“数据库备份”目录（目录须已存在）\n"
        "  demo 运行目录 [--sites 工地数] [--lines 行数] [--seed 种子]\n"
        "                       "
        "生成演示数据（数据库不存在时先建立，管理员密码在首次启动时设置）\n"
        "  restore 运行目录 备份文件名 --yes\n"
        "                       用“数据库备份”目录中的一个备份替换数据库\n"
        "  initialise 运行目录 --yes\n"
        "                       换成新建的空数据库（只有 admin，用安装时的初始密码）\n"
        "  export 运行目录 --table pending|approved [--site 工地] 文件\n"
        "                       把未审批或已审批的明细导出为 .xls 或 .xlsx（按文件扩展名）\n"
        "  import 运行目录 文件 [--date YYYY-MM-DD] [--start-row 行号]\n"
        "                       把工作簿第一个工作表的行导入为未审批明细（默认今天、从第2行起）\n"
        "  audit 运行目录 [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--operator 操作员] 文件\n"
        "                       把审计记录（按日期范围、操作员筛选）从早到晚导出为 .xls 或 .xlsx\n"
        "  connect 运行目录 --host 主机 [--port 端口] --database 库名 --user 用户\n"
        "                       改用服务器上的 PostgreSQL 数据库：询问密码（或从标准输入读取），\n"
        "                       连接成功后才把设置写入 kz.ini、把密码存入本用户的凭据存储\n"
        "  connect 运行目录 --sqlite\n"
        "                       改回本机的数据库文件 sjkrd/cxycg.mdb\n"
        "以“-”开头的参数都是选项；名称以“-”开头的目录或文件写作 ./-名称，或写在 -- 之后。\n"
        "退出码：0 完成，1 失败（信息说明原因），2 命令行有误。\n");
}

int runAdminCommand(const QStringList &arguments, AdminIo &io)
{
    if (arguments.isEmpty())
        return usageError(io, {});
    const QString command = arguments.constFirst();
    if (isHelp(command)) {
        io.out << adminUsage();
        return ExitOk;
    }
    // Lookup is a linear search by exact name over the table.
    const auto form = std::find_if(
        commandForms().begin(), commandForms().end(),
        [&command](const CommandForm &known) { return command == QLatin1String(known.name); });
    if (form == commandForms().end()) {
        // An unknown first argument that begins with "-" is reported as an unknown option,
        // otherwise as an unknown command.
        return usageError(io, command.startsWith(u'-')
                                  ? QStringLiteral("未知选项：%1").arg(command)
                                  : QStringLiteral("未知命令：%1").arg(command));
    }
    // Asking for help is never mistaken for anything else: "demo --help" creates nothing.
    if (std::any_of(arguments.begin() + 1, arguments.end(), isHelp)) {
        io.out << adminUsage();
        return ExitOk;
    }
    AdminArguments parsed;
    parsed.command = command;
    bool optionsEnd = false;
    // Each argument is classified by this command's form, so an option of another command is
    // rejected instead of ignored.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // An argument that begins with "-" is an option, never a run directory or a file: a
        // directory of such a name is written ./-name, or after "--".
        if (optionsEnd || !argument.startsWith(u'-')) {
            parsed.operands << argument;
        } else if (argument == QLatin1String("--")) {
            // The "--" itself is not kept; every argument after it is an operand, even one that
            // begins with "-".
            optionsEnd = true;
        } else if (form->flags.contains(argument)) {
            // A repeated flag collapses into one entry of the set.
            parsed.flags.insert(argument);
        } else if (form->valueOptions.contains(argument)) {
            if (i + 1 >= arguments.size())
                return usageError(io, QStringLiteral("选项 %1 缺少取值").arg(argument));
            // The next argument is always taken as the value, even one that begins with "-". For
            // example, "demo dir --sites -3" stores "-3" for readCount to refuse. A repeated
            // option replaces the earlier value in the map, so the last one wins.
            parsed.values.insert(argument, arguments.at(++i));
        } else {
            return usageError(io, QStringLiteral("%1 命令没有选项 %2").arg(command, argument));
        }
    }
    // The count must match exactly. For example, "restore dir --yes" gives 1 of the 2 operands and
    // ends as a usage error before anything runs.
    if (parsed.operands.size() != form->operands) {
        return usageError(io, QStringLiteral("%1 命令需要 %2 个参数，给出了 %3 个")
                                  .arg(command)
                                  .arg(form->operands)
                                  .arg(parsed.operands.size()));
    }
    return form->run(parsed, io);
}

} // namespace cxycg
