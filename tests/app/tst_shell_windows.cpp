/*
 * Drives the opening of the shared store and two windows: system defaults and restore. Each window
 * is built from a RunDirectoryFixture's session and data, plus a ScriptedPrompter. The prompter
 * records each prompt by kind and answers questions and text inputs from a script. Widgets are
 * found by object name through child<>. Hooks take the place of opening a browser, showing the
 * calendar and restarting, so the tests can count those calls. Each test checks both what the user
 * is told and what ends up in the settings file or the database.
 */
#include "app/restore_window.h"
#include "app/shell_wiring.h"
#include "app/system_defaults_window.h"
#include "data/credential_store.h"
#include "data/database_backup.h"
#include "data/password.h"
#include "data/settings_catalogue.h"
#include "data/settings_file.h"
#include "run_directory_fixture.h"
#include "scripted_store_password.h"
#include "widgets/app_style.h"
#include "widgets/scripted_prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace cxycg;
using cxycg::testing::child;
using cxycg::testing::RunDirectoryFixture;
using cxycg::testing::ScriptedStorePasswordAsker;

namespace {

// Inserts one pair of header options. An empty argument is bound as a null QString rather than as
// the empty text, so a row can lack one of its two options. A failed QVERIFY here returns from
// this helper only; the calling test keeps running but is marked failed.
void addHeader(DataComponents &data, const QString &statement, const QString &invoice)
{
    QVERIFY(data.shared.execute(
        QStringLiteral(
            "INSERT INTO \"打印文本抬头添加\" (\"抬头选项\", \"抬头选项B\") VALUES (?, ?)"),
        {statement.isEmpty() ? QVariant(QString()) : QVariant(statement),
         invoice.isEmpty() ? QVariant(QString()) : QVariant(invoice)}));
}

// Gives the combo box texts in display order, so a test can compare whole lists.
QStringList items(const QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An empty array if the file cannot be opened. Comparing bytes before and after only shows
    // that nothing changed when the file exists both times.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ShellWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void missingDatabaseIsSaidInABalloon();
    void unreachableServerIsSaidWithoutAskingForAPassword();
    void storeThatIsNoLedgerIsSaidAndLeftClosed_data();
    void storeThatIsNoLedgerIsSaidAndLeftClosed();
    void defaultsOpenEmptyWithoutSettings();
    void defaultsWindowKeepsItsSize();
    void addressWithoutABrowserIsShown_data();
    void addressWithoutABrowserIsShown();
    void headerListsAreDistinctAndKeepTheChoice();
    void debtKeywordIsSavedTrimmed();
    void taxRateIsSavedAsTypedAndReadAsNumberOnClose();
    void calendarBoxShowsTheCalendarAtOnce();
    void restoreWithoutBackupKeepsTheDatabase();
    void restoreReplacesTheDatabaseAndRestarts_data();
    void restoreReplacesTheDatabaseAndRestarts();
    void initialiseAsksFirst_data();
    void initialiseAsksFirst();
};

// An empty run directory holds no database. Opening reports Missing in a balloon, creates no file
// and leaves the store closed.
void ShellWindowsTest::missingDatabaseIsSaidInABalloon()
{
    QTemporaryDir run;
    Session session;
    session.runDirectory = run.path();
    DataComponents data;
    ScriptedPrompter prompter;
    ScriptedStorePasswordAsker asker;
    InMemoryCredentialStore credentials;
    QCOMPARE(openSharedStore(session, data, prompter, nullptr, asker, credentials),
             StoreOpening::Missing);
    QCOMPARE(prompter.texts(PromptKind::Balloon),
             QStringList{QStringLiteral("所需数据库不存在！")});
    QVERIFY(!QFileInfo::exists(databaseFilePath(run.path())));
    QVERIFY(!data.shared.isOpen());

    // The fixture's existing store is closed first, so openSharedStore must open it itself. It
    // does so with no prompt and no password question.
    RunDirectoryFixture existing;
    existing.data.closeAll();
    ScriptedPrompter quiet;
    QCOMPARE(openSharedStore(existing.session, existing.data, quiet, nullptr, asker, credentials),
             StoreOpening::Open);
    QVERIFY(quiet.prompts().isEmpty());
    QVERIFY(asker.asked.isEmpty());
}

// A server that cannot be reached is said with the login and what to do; a password would not
// help, so none is asked for.
void ShellWindowsTest::unreachableServerIsSaidWithoutAskingForAPassword()
{
    // Settings point to a PostgreSQL server on port 1 of the local machine, so the connection
    // attempt is expected to be refused.
    QTemporaryDir run;
    QVERIFY(QDir().mkpath(run.filePath(QStringLiteral("sjkrd"))));
    SettingsFile file = SettingsFile::inRunDirectory(run.path());
    QVERIFY(settings::write(file, settings::databaseBackend(), QStringLiteral("PostgreSQL")));
    QVERIFY(settings::write(file, settings::databaseHost(), QStringLiteral("127.0.0.1")));
    QVERIFY(settings::write(file, settings::databasePort(), QStringLiteral("1")));
    QVERIFY(settings::write(file, settings::databaseUser(), QStringLiteral("clerk")));
    Session session;
    session.runDirectory = run.path();
    DataComponents data;
    ScriptedPrompter prompter;
    ScriptedStorePasswordAsker asker;
    InMemoryCredentialStore credentials;

    QCOMPARE(openSharedStore(session, data, prompter, nullptr, asker, credentials),
             StoreOpening::Failed);

    QVERIFY(asker.asked.isEmpty());
    const QStringList messages = prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    // The single message names the failure, host and port, database, user and the settings file
    // path, so the user knows what failed and which file to change.
    for (const QString &named :
         {QStringLiteral("数据库连接失败!"), QStringLiteral("127.0.0.1:1"),
          QStringLiteral("数据库 cxycg"), QStringLiteral("用户 clerk"), file.path()})
        QVERIFY2(messages.first().contains(named), qPrintable(messages.first()));
}

void ShellWindowsTest::storeThatIsNoLedgerIsSaidAndLeftClosed_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: cut to half its length
    QTest::addColumn<QString>("said");
    QTest::newRow("zero length") << QByteArray("") << QStringLiteral("缺少数据表");
    QTest::newRow("cut short") << QByteArray() << QStringLiteral("不完整");
    QTest::newRow("not a database")
        << QByteArray("这不是数据库").repeated(2000) << QStringLiteral("无法读取");
}

void ShellWindowsTest::storeThatIsNoLedgerIsSaidAndLeftClosed()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    RunDirectoryFixture run;
    run.data.closeAll();
    const QString file = databaseFilePath(run.session.runDirectory);
    QFile store(file);
    if (content.isNull()) {
        // Cuts the fixture's real database file to half its size in place, through the path alone,
        // without opening it.
        QVERIFY(store.resize(store.size() / 2));
    } else {
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(store.write(content), content.size());
        store.close();
    }
    ScriptedPrompter prompter;
    ScriptedStorePasswordAsker asker;
    InMemoryCredentialStore credentials;

    // Each damaged store is reported as Unusable and stays closed. The one message names the
    // fault, the file's path and the restore command to run.
    QCOMPARE(openSharedStore(run.session, run.data, prompter, nullptr, asker, credentials),
             StoreOpening::Unusable);

    QVERIFY(!run.data.shared.isOpen());
    const QStringList messages = prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(said), qPrintable(messages.first()));
    QVERIFY(messages.first().contains(file));
    QVERIFY(messages.first().contains(QStringLiteral("cxycg-admin restore")));
}

// With no settings and no header rows, the invoice list has nothing selected and the statement
// list is empty. The text fields are blank and the calendar box is unticked.
void ShellWindowsTest::defaultsOpenEmptyWithoutSettings()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    SystemDefaultsWindow window(run.session, run.data, prompter, {});
    QCOMPARE(child<QComboBox>(&window, QStringLiteral("组合框1"))->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(&window, QStringLiteral("组合框2"))->count(), 0);
    QCOMPARE(child<QLineEdit>(&window, QStringLiteral("编辑框_欠款1"))->text(), QString());
    QCOMPARE(child<QLineEdit>(&window, QStringLiteral("编辑框_税率"))->text(), QString());
    QVERIFY(!child<QCheckBox>(&window, QStringLiteral("选择框1"))->isChecked());
}

// In the program's own style and font, which take more room than the platform's.
void ShellWindowsTest::defaultsWindowKeepsItsSize()
{
    // The style is applied before the window is built, so its fixed 510 by 374 size is measured
    // with the program's font.
    applyApplicationStyle(*qApp);
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    SystemDefaultsWindow window(run.session, run.data, prompter, {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(510, 374));
}

void ShellWindowsTest::addressWithoutABrowserIsShown_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("browserStarts");
    QTest::addColumn<QString>("said"); // empty: nothing to say
    const QString web = QStringLiteral("https://etax.example.gov.cn/login");
    // The said column is left empty when no message is expected; otherwise it holds a phrase the
    // message must contain.
    QTest::newRow("browser starts") << web << true << QString();
    QTest::newRow("no browser") << web << false << QStringLiteral("无法启动浏览器");
    // An address that is not https is never handed to the hook and gets its own message.
    QTest::newRow("not a web address")
        << QStringLiteral("file:///etc/passwd") << true << QStringLiteral("不是网址");
}

void ShellWindowsTest::addressWithoutABrowserIsShown()
{
    QFETCH(QString, address);
    QFETCH(bool, browserStarts);
    QFETCH(QString, said);
    RunDirectoryFixture run;
    SettingsFile settings = run.settings();
    QVERIFY(settings::write(settings, settings::taxAuthorityAddress(), address));
    ScriptedPrompter prompter;
    QList<QUrl> opened;
    SystemDefaultsWindow::Hooks hooks;
    // Records every address handed to the browser and reports the row's chosen success, so a
    // failed launch can be tested without a real browser.
    hooks.openAddress = [&](const QUrl &url) {
        opened << url;
        return browserStarts;
    };
    SystemDefaultsWindow window(run.session, run.data, prompter, hooks);

    child<QPushButton>(&window, QStringLiteral("按钮_税务地址"))->click();

    QCOMPARE(opened.size(), address.startsWith(u"https") ? 1 : 0);
    const QStringList messages = prompter.texts(PromptKind::Message);
    if (said.isEmpty()) {
        QVERIFY(messages.isEmpty());
        return;
    }
    QCOMPARE(messages.size(), 1);
    // Each failure message also names the address, so the user can open it by hand.
    QVERIFY2(messages.first().contains(said) && messages.first().contains(address),
             qPrintable(messages.first()));
}

// The statement list has the duplicate option once and in the same order. The invoice list leaves
// out the row with no invoice option. The saved invoice header is selected again. A saved
// statement header that no longer exists leaves that list with nothing selected.
void ShellWindowsTest::headerListsAreDistinctAndKeepTheChoice()
{
    RunDirectoryFixture run;
    addHeader(run.data, QStringLiteral("送货甲"), QStringLiteral("发票甲"));
    addHeader(run.data, QStringLiteral("送货乙"), QString());
    addHeader(run.data, QStringLiteral("送货甲"), QStringLiteral("发票乙"));
    SettingsFile settings = run.settings();
    QVERIFY(settings::write(settings, settings::invoiceHeader(), QStringLiteral("发票乙")));
    // A statement header that no longer exists is kept in the file but not selected.
    QVERIFY(settings::write(settings, settings::statementHeader(), QStringLiteral("已删除")));
    ScriptedPrompter prompter;
    SystemDefaultsWindow window(run.session, run.data, prompter, {});
    auto *invoices = child<QComboBox>(&window, QStringLiteral("组合框1"));
    auto *statements = child<QComboBox>(&window, QStringLiteral("组合框2"));
    QCOMPARE(items(invoices), (QStringList{QStringLiteral("发票甲"), QStringLiteral("发票乙")}));
    QCOMPARE(items(statements), (QStringList{QStringLiteral("送货甲"), QStringLiteral("送货乙")}));
    QCOMPARE(invoices->currentText(), QStringLiteral("发票乙"));
    QCOMPARE(statements->currentIndex(), -1);

    // Choosing the second statement header and saving writes it to both the file and the session.
    // The session's invoice header keeps its earlier value.
    statements->setCurrentIndex(1);
    child<QPushButton>(&window, QStringLiteral("按钮1"))->click();
    QCOMPARE(settings::read(settings, settings::statementHeader()), QStringLiteral("送货乙"));
    QCOMPARE(run.session.printTexts.statementHeader, QStringLiteral("送货乙"));
    QCOMPARE(run.session.printTexts.invoiceHeader, QStringLiteral("发票乙"));
    QCOMPARE(prompter.texts(PromptKind::Message), QStringList{QStringLiteral("设置成功")});
    QCOMPARE(prompter.prompts().first().caption, QStringLiteral("信息："));
}

// The keyword is trimmed before it is saved, and the trimmed text is written back into the edit
// box.
void ShellWindowsTest::debtKeywordIsSavedTrimmed()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    SystemDefaultsWindow window(run.session, run.data, prompter, {});
    auto *keyword = child<QLineEdit>(&window, QStringLiteral("编辑框_欠款1"));
    keyword->setText(QStringLiteral("  欠款 "));
    child<QPushButton>(&window, QStringLiteral("按钮_欠款设置"))->click();
    QCOMPARE(settings::read(run.settings(), settings::debtKeyword(1)), QStringLiteral("欠款"));
    QCOMPARE(keyword->text(), QStringLiteral("欠款"));
    QCOMPARE(prompter.texts(PromptKind::Message), QStringList{QStringLiteral("设置成功")});
}

// The session's rate starts at 0.5, so the later 0.0 shows it was reread. Saving writes the typed
// texts unchanged. The session's print texts are only refreshed when the window closes, and then
// "abc" reads as 0.0.
void ShellWindowsTest::taxRateIsSavedAsTypedAndReadAsNumberOnClose()
{
    RunDirectoryFixture run;
    run.session.printTexts.taxRate = 0.5;
    ScriptedPrompter prompter;
    SystemDefaultsWindow window(run.session, run.data, prompter, {});
    QTest::keyClicks(child<QLineEdit>(&window, QStringLiteral("编辑框_税率")),
                     QStringLiteral("abc"));
    QTest::keyClicks(child<QLineEdit>(&window, QStringLiteral("编辑框_税率前")),
                     QStringLiteral("1.03"));
    QTest::keyClicks(child<QLineEdit>(&window, QStringLiteral("编辑框_税文本")),
                     QStringLiteral("3%"));
    child<QPushButton>(&window, QStringLiteral("按钮_税率设置"))->click();
    const SettingsFile settings = run.settings();
    QCOMPARE(settings::read(settings, settings::taxRate()), QStringLiteral("abc"));
    QCOMPARE(settings::read(settings, settings::taxRateText()), QStringLiteral("3%"));
    window.reject();
    QCOMPARE(run.session.printTexts.taxRate, 0.0);
    QCOMPARE(run.session.printTexts.taxFactor, 1.03);
    QCOMPARE(run.session.printTexts.taxRateText, QStringLiteral("3%"));
}

// Each click writes 真 or 假 to the settings at once and calls the hook with the new state, giving
// true and then false.
void ShellWindowsTest::calendarBoxShowsTheCalendarAtOnce()
{
    RunDirectoryFixture run;
    ScriptedPrompter prompter;
    QList<bool> shown;
    SystemDefaultsWindow::Hooks hooks;
    hooks.showCalendar = [&](bool on) {
        shown << on;
    };
    SystemDefaultsWindow window(run.session, run.data, prompter, hooks);
    auto *box = child<QCheckBox>(&window, QStringLiteral("选择框1"));
    box->click();
    QCOMPARE(settings::read(run.settings(), settings::calendarShown()), QStringLiteral("真"));
    box->click();
    QCOMPARE(settings::read(run.settings(), settings::calendarShown()), QStringLiteral("假"));
    QCOMPARE(shown, (QList<bool>{true, false}));
}

// With no backups the list is empty. Confirming still reports a failed restore, then announces the
// restart and calls it once. The database file stays byte for byte the same, so the row added
// earlier survives.
void ShellWindowsTest::restoreWithoutBackupKeepsTheDatabase()
{
    RunDirectoryFixture run;
    QVERIFY(run.data.shared.execute(
        QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES ('甲')")));
    ScriptedPrompter prompter;
    prompter.answerQuestion(true);
    int restarts = 0;
    RestoreWindow window(run.session, run.data, prompter, [&] { ++restarts; });
    QCOMPARE(child<QComboBox>(&window, QStringLiteral("组合框1"))->count(), 0);
    const QByteArray before = fileBytes(databaseFilePath(run.session.runDirectory));
    child<QPushButton>(&window, QStringLiteral("按钮_确认恢复"))->click();
    const QStringList messages = prompter.texts(PromptKind::Message);
    QCOMPARE(messages.size(), 2);
    QVERIFY(messages.first().startsWith(QStringLiteral("数据库恢复失败")));
    QCOMPARE(messages.last(), QStringLiteral("数据库已准备完毕，系统将重新启动程序！"));
    QCOMPARE(restarts, 1);
    QCOMPARE(fileBytes(databaseFilePath(run.session.runDirectory)), before);
}

void ShellWindowsTest::restoreReplacesTheDatabaseAndRestarts_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<bool>("confirm");
    // Every backend gets two rows: one that confirms and one that cancels. A cancelled restore
    // still announces a restart and runs it.
    for (const auto &[label, backend] : testing::backends()) {
        QTest::addRow("%s, confirmed", label.constData()) << backend << true;
        QTest::addRow("%s, cancelled still restarts", label.constData()) << backend << false;
    }
}

// The list offers the backups of both kinds, copies of the SQLite file and PostgreSQL dumps;
// the chosen one, this store's own kind, is restored.
void ShellWindowsTest::restoreReplacesTheDatabaseAndRestarts()
{
    QFETCH(Backend, backend);
    QFETCH(bool, confirm);
    RunDirectoryFixture run(QStringLiteral("admin"), backend);
    // One real backup of this store is written at a fixed time. Then an empty file of the other
    // kind, named one day later, is added. A row inserted after the backup tells the two outcomes
    // apart: a count of 0 after a restore, 1 after a cancel.
    const QString backups = backupDirectory(run.session.runDirectory);
    QVERIFY(QDir().mkpath(backups));
    const QDateTime madeAt(QDate(2024, 5, 6), QTime(14, 3, 9));
    QString backup;
    QString error;
    QCOMPARE(backupDatabase(run.data.shared.config(), backups, madeAt, &backup, &error),
             BackupOutcome::Written);
    // The list shows only file names, so the directory part is dropped before comparing.
    backup = QFileInfo(backup).fileName();
    const Backend otherKind = backend == Backend::Sqlite ? Backend::PostgreSql : Backend::Sqlite;
    // The other kind's name comes from the same naming function with the locale's clock format, so
    // the window takes it for a backup too.
    const QString other =
        backupFileName(madeAt.addDays(1), localeUsesTwentyFourHourClock(), otherKind);
    QFile otherFile(QDir(backups).filePath(other));
    QVERIFY(otherFile.open(QIODevice::WriteOnly));
    otherFile.close();
    QVERIFY(run.data.shared.execute(
        QStringLiteral("INSERT INTO \"仓库添加名称\" (\"仓库名称B\") VALUES ('备份之后')")));

    ScriptedPrompter prompter;
    prompter.answerQuestion(confirm);
    int restarts = 0;
    RestoreWindow window(run.session, run.data, prompter, [&] { ++restarts; });
    auto *list = child<QComboBox>(&window, QStringLiteral("组合框1"));
    QStringList offered = items(list);
    // The order of the list is not part of the rule, so both sides are sorted before comparing.
    offered.sort();
    QStringList both{backup, other};
    both.sort();
    QCOMPARE(offered, both);
    list->setCurrentText(backup);
    child<QPushButton>(&window, QStringLiteral("按钮_确认恢复"))->click();

    // The question names the backup's time, formatted as date, time and weekday, and warns that
    // the step cannot be undone.
    QCOMPARE(
        prompter.prompts().first().text,
        QStringLiteral("是否恢复到2024年05月06日 14时03分09秒 - 星期一数据库？此操作无法回退！"));
    QStringList expected;
    if (confirm)
        expected << QStringLiteral("数据库恢复成功");
    expected << QStringLiteral("数据库已准备完毕，系统将重新启动程序！");
    QCOMPARE(prompter.texts(PromptKind::Message), expected);
    QCOMPARE(restarts, 1);

    Database reopened;
    // The store is reopened from the run directory's own configuration, so each backend is checked
    // in its own database.
    QVERIFY(reopened.open(DatabaseConfig::forRunDirectory(run.session.runDirectory)));
    QCOMPARE(reopened.scalar(QStringLiteral("SELECT COUNT(*) FROM \"仓库添加名称\"")).toInt(),
             confirm ? 0 : 1);
}

void ShellWindowsTest::initialiseAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    // When typedPassword is empty, the settings already hold a hashed initial admin password.
    // Otherwise no such setting exists, and the prompter supplies the typed password when asked.
    QTest::addColumn<QString>("typedPassword"); // none: the installation's password is set
    QTest::newRow("confirmed") << true << QString();
    QTest::newRow("cancelled changes nothing") << false << QString();
    QTest::newRow("confirmed, no installation password: asked")
        << true << QStringLiteral("新 密码");
}

void ShellWindowsTest::initialiseAsksFirst()
{
    QFETCH(bool, confirm);
    QFETCH(QString, typedPassword);
    RunDirectoryFixture run;
    SettingsFile settings = run.settings();
    if (typedPassword.isEmpty()) {
        QVERIFY(settings::write(settings, settings::initialAdminPassword(),
                                hashPassword(QStringLiteral("初始"))));
    }
    QVERIFY(run.data.shared.execute(
        QStringLiteral("INSERT INTO \"操作员\" (\"登录账号\") VALUES ('张三')")));
    ScriptedPrompter prompter;
    prompter.answerQuestion(confirm);
    if (!typedPassword.isEmpty())
        prompter.answerInput(typedPassword);
    int restarts = 0;
    RestoreWindow window(run.session, run.data, prompter, [&] { ++restarts; });
    child<QPushButton>(&window, QStringLiteral("按钮_数据库初始化"))->click();
    QCOMPARE(prompter.prompts().first().text,
             QStringLiteral("是否初始化数据库？此操作将清除所有数据无法回退！"));
    // Confirming closes the store and restarts once. Cancelling leaves the store open, asks only
    // the one question and does not restart.
    QCOMPARE(restarts, confirm ? 1 : 0);
    QCOMPARE(run.data.shared.isOpen(), !confirm);
    if (!confirm) {
        QCOMPARE(prompter.prompts().size(), 1);
        return;
    }
    QCOMPARE(prompter.texts(PromptKind::Message),
             QStringList{QStringLiteral("数据库已初始化完毕，系统将重新启动程序！")});
    Database reopened;
    QVERIFY(reopened.open(DatabaseConfig::sqlite(databaseFilePath(run.session.runDirectory))));
    QCOMPARE(reopened.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作员\"")).toInt(), 1);
    QVERIFY(verifyPassword(
        reopened
            .scalar(QStringLiteral("SELECT \"密码\" FROM \"操作员\" WHERE \"登录账号\" = 'admin'"))
            .toString(),
        typedPassword.isEmpty() ? QStringLiteral("初始") : typedPassword));
    // Every scripted answer was used, so in the third row the password input really was asked for.
    QVERIFY(prompter.scriptUsedUp());
}

// QTEST_MAIN creates a full application, because these tests build and show widgets.
QTEST_MAIN(ShellWindowsTest)
#include "tst_shell_windows.moc"
