/*
 * Tests the login rules without a GUI: cxycg::logIn against an OperatorFixture database, the wait
 * schedule of LoginThrottle, LoginFailureCounter's end of the process on the third failure, the
 * order of accountNames, and WorkstationLogin's settings and password store. logIn optionally
 * takes the current time in milliseconds, so the waiting tests set the clock themselves. Some
 * tests damage the database by renaming the account table or overwriting one of its pages, to show
 * that a store failure counts against no account. The WorkstationLogin tests check that each
 * machine key keeps its own entries and that remembered passwords stay out of the settings file.
 */
#include "app/login_rules.h"
#include "app/login_throttle.h"
#include "app/remembered_password_store.h"
#include "data/percent_encoding.h"
#include "data/settings_catalogue.h"
#include "operator_fixture.h"

#include <QFile>
#include <QTest>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Returns an empty array if the file cannot be opened, so the isEmpty check that follows fails.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLoginRules : public QObject {
    Q_OBJECT

private slots:
    void logIn_data();
    void logIn();
    void unsetPasswordNeverLogsIn();
    void countsEachLogin();
    void plainTextPasswordIsStoredHashedAfterLogin();
    void thirdFailureEndsTheProcess();
    void unreadableAccountsCountNothing_data();
    void unreadableAccountsCountNothing();
    void waitGrowsWithEachFailure_data();
    void waitGrowsWithEachFailure();
    void failedLoginsWaitAndOutlastTheConnection();
    void accountNamesInTableOrder();
    void workstationChoicesLiveUnderTheMachineKey();
    void rememberedPasswordStaysOutOfTheSettingsFile();
    void rememberedPasswordOfAnOlderVersionIsMoved();
};

void TestLoginRules::waitGrowsWithEachFailure_data()
{
    QTest::addColumn<qint64>("failures");
    QTest::addColumn<int>("seconds");
    // Up to two failures cost nothing. From the third on the wait starts at 5 s and doubles with
    // each failure: 3→5, 4→10, 8→5·2⁵=160, 10→640. The eleventh would reach 1280 and is capped at
    // 900, and a million failures still give 900.
    QTest::newRow("the dialog's own attempts") << qint64(2) << 0;
    QTest::newRow("third") << qint64(3) << 5;
    QTest::newRow("fourth") << qint64(4) << 10;
    QTest::newRow("eighth") << qint64(8) << 160;
    QTest::newRow("tenth") << qint64(10) << 640;
    QTest::newRow("at most a quarter of an hour") << qint64(11) << 900;
    QTest::newRow("very many") << qint64(1'000'000) << 900;
}

void TestLoginRules::waitGrowsWithEachFailure()
{
    QFETCH(qint64, failures);
    QFETCH(int, seconds);
    QCOMPARE(LoginThrottle::waitAfter(failures), seconds);
}

void TestLoginRules::failedLoginsWaitAndOutlastTheConnection()
{
    OperatorFixture fixture;
    fixture.addOperator(u"clerk"_s, hashedOnce(u"clerk-pw"_s));
    // A time in milliseconds: the steps of 1000 below are one second each.
    const qint64 start = 1'800'000'000'000;
    LoginResult result;
    for (int failure = 0; failure < 3; ++failure)
        QVERIFY(!cxycg::logIn(fixture.data, u"clerk"_s, u"wrong"_s, &result, start));
    // Three failures at the same instant are each refused only for the wrong password; the wait
    // begins once they are recorded.
    QCOMPARE(result.refusal, LoginRefusal::WrongPassword);

    // A new connection, as a restarted program or another workstation has, sees the failures.
    const DatabaseConfig config = fixture.data.shared.config();
    fixture.data.closeAll();
    // A fresh connection still sees the three failures, because they are kept in the database.
    QVERIFY(fixture.data.shared.open(config));

    QVERIFY(!cxycg::logIn(fixture.data, u"clerk"_s, u"clerk-pw"_s, &result, start + 1000));
    QCOMPARE(result.refusal, LoginRefusal::TooSoon);
    // A wait of 5 s from `start`, checked 1 s later, leaves 4 s. This refusal is not counted as a
    // failure.
    QCOMPARE(result.waitSeconds, 4);
    // Other accounts are not held up.
    QVERIFY(cxycg::logIn(fixture.data, u"admin"_s, adminPassword, &result, start + 1000));

    // At +5 s the wait is over, so this counts as the fourth failure and sets a 10 s wait, until
    // +15 s; at +14 s, 1 s remains.
    QVERIFY(!cxycg::logIn(fixture.data, u"clerk"_s, u"wrong"_s, &result, start + 5000));
    QCOMPARE(result.refusal, LoginRefusal::WrongPassword);
    QVERIFY(!cxycg::logIn(fixture.data, u"clerk"_s, u"clerk-pw"_s, &result, start + 14'000));
    QCOMPARE(result.waitSeconds, 1);
    QVERIFY(cxycg::logIn(fixture.data, u"clerk"_s, u"clerk-pw"_s, &result, start + 15'000));

    // A login clears the count: the next failure costs no wait.
    QVERIFY(!cxycg::logIn(fixture.data, u"clerk"_s, u"wrong"_s, &result, start + 15'000));
    // After a successful login the count starts again, and one failure (waitAfter(1) is 0) holds
    // nothing up.
    QVERIFY(cxycg::logIn(fixture.data, u"clerk"_s, u"clerk-pw"_s, &result, start + 15'000));
}

void TestLoginRules::unreadableAccountsCountNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("words"); // of the store's error text
    QTest::newRow("the table renamed") << u"renamed"_s << u"no such table"_s;
    QTest::newRow("the accounts' page damaged") << u"page"_s << u"malformed"_s;
}

// When the store cannot read `操作员`, no password was checked: the login is refused with the
// store's words and nothing counts against the account.
void TestLoginRules::unreadableAccountsCountNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, words);
    OperatorFixture fixture;
    Database &store = fixture.data.shared;
    {
        // Enough accounts to fill several pages, so the first rows read well and clerk's do not.
        Transaction accounts(store);
        for (int filler = 0; filler < 200; ++filler)
            fixture.addOperator(u"filler%1"_s.arg(filler), hashedOnce(u"filler-pw"_s));
        fixture.addOperator(u"clerk"_s, hashedOnce(u"clerk-pw"_s));
        QVERIFY(accounts.commit());
    }
    if (damage == u"renamed"_s) {
        QVERIFY(store.execute(u"ALTER TABLE \"操作员\" RENAME TO \"操作员旧\""_s));
    } else {
        // dbstat is SQLite's virtual table of page use; this finds the highest leaf page of the
        // account table.
        const QVariant page = store.scalar(u"SELECT max(pageno) FROM dbstat "
                                           "WHERE name = '操作员' AND pagetype = 'leaf'"_s);
        const QVariant pageSize = store.scalar(u"PRAGMA page_size"_s);
        QVERIFY2(page.isValid() && pageSize.isValid(), qPrintable(store.lastError()));
        // Requiring a page above 2 keeps the damage away from the file header and the first pages,
        // so the table can still be found.
        QVERIFY(page.toLongLong() > 2);
        const DatabaseConfig config = store.config();
        // All connections are closed before the file is written, so none holds the old page in
        // memory.
        fixture.data.closeAll();
        QFile file(config.sqliteFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1, so page p starts at (p−1)·page_size; page 5 of 4096 bytes
        // starts at 16384.
        QVERIFY(file.seek((page.toLongLong() - 1) * pageSize.toLongLong()));
        QCOMPARE(file.write(QByteArray(pageSize.toInt(), '\x5a')), pageSize.toLongLong());
        file.close();
        QVERIFY(store.open(config));
    }

    const qint64 now = 1'800'000'000'000;
    // Four tries, one more than the dialog allows, and each is refused as a store failure quoting
    // the store's own words.
    for (int attempt = 0; attempt < 4; ++attempt) {
        LoginResult result;
        QVERIFY(!cxycg::logIn(fixture.data, u"clerk"_s, u"clerk-pw"_s, &result, now));
        QCOMPARE(result.refusal, LoginRefusal::StoreFailed);
        QVERIFY2(result.storeError.contains(words), qPrintable(result.storeError));
    }
    // No row was written to "登录失败", so no wait follows.
    QCOMPARE(store.scalar(u"SELECT count(*) FROM \"登录失败\""_s).toInt(), 0);
    if (damage == u"renamed"_s) {
        // Once the table is back, the account may try at once: nothing was held against it.
        QVERIFY(store.execute(u"ALTER TABLE \"操作员旧\" RENAME TO \"操作员\""_s));
        LoginResult result;
        // At the same `now` the login works at once, which confirms that nothing was held against
        // the account.
        QVERIFY(cxycg::logIn(fixture.data, u"clerk"_s, u"clerk-pw"_s, &result, now));
    }
}

void TestLoginRules::logIn_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    // The key of the row that logs in (see logIn()), empty when the login fails.
    QTest::addColumn<QString>("loggedIn");

    QTest::newRow("right password") << u"clerk"_s << u"clerk-pw"_s << u"clerk"_s;
    QTest::newRow("administrator") << u"admin"_s << adminPassword << u"admin"_s;
    // Rows: a trailing space, another letter case, an SQL quote, or another account's password
    // each fail. Only the first row with a repeated name is checked, so the second twin's own
    // password fails. An old plain-text password must match exactly.
    QTest::newRow("another account's password") << u"clerk"_s << adminPassword << QString();
    QTest::newRow("wrong password") << u"clerk"_s << u"clerk-pw "_s << QString();
    QTest::newRow("empty password") << u"clerk"_s << QString() << QString();
    QTest::newRow("unknown account") << u"nobody"_s << u"clerk-pw"_s << QString();
    QTest::newRow("account in another case") << u"Clerk"_s << u"clerk-pw"_s << QString();
    QTest::newRow("empty account") << QString() << u"clerk-pw"_s << QString();
    QTest::newRow("quote in the account") << u"x' OR '1'='1"_s << u"clerk-pw"_s << QString();
    QTest::newRow("first of two rows of a name") << u"twin"_s << u"first-pw"_s << u"twin 1"_s;
    QTest::newRow("second of two rows of a name") << u"twin"_s << u"second-pw"_s << QString();
    QTest::newRow("plain text of an older version") << u"old"_s << u"旧密码"_s << u"old"_s;
    QTest::newRow("plain text in another case") << u"old"_s << u"旧密码 "_s << QString();
}

void TestLoginRules::logIn()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, loggedIn);
    OperatorFixture fixture;
    const QMap<QString, qint64> rows{
        {u"admin"_s, fixture.idOf(u"admin"_s)},
        {u"clerk"_s, fixture.addOperator(u"clerk"_s, hashedOnce(u"clerk-pw"_s))},
        {u"twin 1"_s, fixture.addOperator(u"twin"_s, hashedOnce(u"first-pw"_s))},
        {u"twin 2"_s, fixture.addOperator(u"twin"_s, hashedOnce(u"second-pw"_s))},
        {u"old"_s, fixture.addOperator(u"old"_s, u"旧密码"_s)},
    };
    // Every row starts at 4, so the row that logs in can be told apart by reaching 5.
    QVERIFY(fixture.data.shared.execute(u"UPDATE \"操作员\" SET \"登录次数\" = 4"_s));

    LoginResult result;
    QCOMPARE(cxycg::logIn(fixture.data, account, password, &result), !loggedIn.isEmpty());

    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        const bool thisRow = row.key() == loggedIn;
        // Only the row named by `loggedIn` gets a count of 5 and a login date; every other row
        // stays at 4 with no date.
        QCOMPARE(fixture.column(*row, u"登录次数"_s).toInt(), thisRow ? 5 : 4);
        QCOMPARE(fixture.column(*row, u"登录日期"_s).isNull(), !thisRow);
    }
    if (!loggedIn.isEmpty()) {
        QCOMPARE(result.previousLogins, 4);
        QVERIFY(result.writeError.isEmpty());
    }
}

void TestLoginRules::unsetPasswordNeverLogsIn()
{
    // The fixture's admin has an empty stored password.
    OperatorFixture fixture{QString()};
    LoginResult result;

    // An account with an empty stored password can log in neither with an empty password nor with
    // any other.
    QVERIFY(!cxycg::logIn(fixture.data, u"admin"_s, QString(), &result));
    QVERIFY(!cxycg::logIn(fixture.data, u"admin"_s, u"anything"_s, &result));
}

void TestLoginRules::countsEachLogin()
{
    OperatorFixture fixture;
    const qint64 clerk = fixture.addOperator(u"clerk"_s, hashedOnce(u"clerk-pw"_s));
    // Leaves a second's margin before the login for comparing the stored date.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    LoginResult result;

    QVERIFY(cxycg::logIn(fixture.data, u"clerk"_s, u"clerk-pw"_s, &result));
    // previousLogins is the count before this login: 0, then 1 on the second.
    QCOMPARE(result.previousLogins, 0);
    QCOMPARE(fixture.column(clerk, u"登录次数"_s).toInt(), 1);
    QVERIFY(fixture.column(clerk, u"登录日期"_s).toDateTime() >= before);

    QVERIFY(cxycg::logIn(fixture.data, u"clerk"_s, u"clerk-pw"_s, &result));
    QCOMPARE(result.previousLogins, 1);
    QCOMPARE(fixture.column(clerk, u"登录次数"_s).toInt(), 2);
}

void TestLoginRules::plainTextPasswordIsStoredHashedAfterLogin()
{
    OperatorFixture fixture;
    const qint64 old = fixture.addOperator(u"old"_s, u"旧密码"_s);
    LoginResult result;

    QVERIFY(cxycg::logIn(fixture.data, u"old"_s, u"旧密码"_s, &result));

    // After the login the column holds a hash of the old plain text in place of the text itself.
    const QString stored = fixture.column(old, u"密码"_s).toString();
    QVERIFY(isHashedPassword(stored));
    QVERIFY(verifyPassword(stored, u"旧密码"_s));
    QVERIFY(cxycg::logIn(fixture.data, u"old"_s, u"旧密码"_s, &result));
    // The stored hash, typed as a password, is refused.
    QVERIFY(!cxycg::logIn(fixture.data, u"old"_s, stored, &result));
}

void TestLoginRules::thirdFailureEndsTheProcess()
{
    QList<int> exits;
    LoginFailureCounter failures([&](int code) { exits.append(code); });

    QCOMPARE(failures.countFailure(), u"第1次错误"_s);
    QCOMPARE(failures.countFailure(), u"第2次错误"_s);
    QVERIFY(exits.isEmpty());

    // The third call returns an empty string and ends the process with a non-zero code; the first
    // two return only their captions.
    QCOMPARE(failures.countFailure(), QString());
    QCOMPARE(exits.size(), 1);
    QVERIFY(exits.first() != 0);
}

void TestLoginRules::accountNamesInTableOrder()
{
    OperatorFixture fixture;
    fixture.addOperator(u"张三"_s, hashedOnce(u"a"_s));
    fixture.addOperator(u"李四"_s, u"plain"_s);
    fixture.addOperator(u"张三"_s, hashedOnce(u"b"_s));

    // Table order with duplicates kept: admin from the fixture comes first, then the rows as they
    // were added, plain-text ones included.
    QCOMPARE(accountNames(fixture.data),
             (QStringList{u"admin"_s, u"张三"_s, u"李四"_s, u"张三"_s}));
}

void TestLoginRules::workstationChoicesLiveUnderTheMachineKey()
{
    OperatorFixture fixture;
    InMemoryPasswordStore store;
    WorkstationLogin first(fixture.settings, u"%00%1A"_s, store);
    WorkstationLogin second(fixture.settings, u"%00%1B"_s, store);
    QVERIFY(!first.autoLogin());
    // Before anything is written, the remember choice reads as Unset, which differs from the Off
    // written by forgetLogin.
    QCOMPARE(first.remember(), WorkstationLogin::Remember::Unset);

    QVERIFY(first.setAutoLogin(true));
    QVERIFY(first.rememberLogin(u"张三"_s, u"pw"_s));

    // Sections are named as the key, then "：", then a suffix, so two keys in one settings file do
    // not collide.
    QCOMPARE(fixture.settings.read(u"%00%1A：用户登录"_s, u"选择"_s), u"自动"_s);
    QCOMPARE(fixture.settings.read(u"%00%1A：用户"_s, u"选择"_s), u"自动"_s);
    QCOMPARE(fixture.settings.read(u"%00%1A：用户名"_s, u"登录账号"_s), u"张三"_s);
    QVERIFY(first.autoLogin());
    QCOMPARE(first.remember(), WorkstationLogin::Remember::On);
    QCOMPARE(first.rememberedAccount(), u"张三"_s);
    // The second key shares the file and the store but sees nothing the first one wrote.
    QVERIFY(!second.autoLogin());
    QCOMPARE(second.remember(), WorkstationLogin::Remember::Unset);
    QCOMPARE(second.rememberedPassword(), QString());

    QVERIFY(first.setAutoLogin(false));
    QVERIFY(first.forgetLogin());
    QCOMPARE(fixture.settings.read(u"%00%1A：用户登录"_s, u"选择"_s), u"手动"_s);
    QCOMPARE(fixture.settings.read(u"%00%1A：用户"_s, u"选择"_s), u"关闭"_s);
    QCOMPARE(first.remember(), WorkstationLogin::Remember::Off);
}

void TestLoginRules::rememberedPasswordStaysOutOfTheSettingsFile()
{
    OperatorFixture fixture;
    InMemoryPasswordStore store;
    const QString password = u"记住的密码"_s;
    WorkstationLogin workstation(fixture.settings, u"KEY"_s, store);

    QVERIFY(workstation.rememberLogin(u"张三"_s, password));

    QCOMPARE(store.read(u"KEY"_s), password);
    const QByteArray settingsFile = fileBytes(fixture.settings.path());
    QVERIFY(!settingsFile.isEmpty());
    // The password must appear in the settings file neither as percent-encoded GBK nor as UTF-8
    // bytes.
    QVERIFY(!QString::fromLatin1(settingsFile).contains(percentEncodeGbk(password)));
    QVERIFY(!settingsFile.contains(password.toUtf8()));

    QVERIFY(workstation.forgetLogin());
    QCOMPARE(store.read(u"KEY"_s), QString());
    // A new WorkstationLogin reading the same file and store also finds nothing after forgetLogin.
    QCOMPARE(WorkstationLogin(fixture.settings, u"KEY"_s, store).rememberedPassword(), QString());
}

void TestLoginRules::rememberedPasswordOfAnOlderVersionIsMoved()
{
    OperatorFixture fixture;
    InMemoryPasswordStore store;
    const SettingKey legacy = settings::legacyRememberedPassword(u"KEY"_s);
    // An older version kept the password in the settings file as percent-encoded GBK.
    QVERIFY(settings::write(fixture.settings, legacy, percentEncodeGbk(u"旧密码"_s)));
    WorkstationLogin workstation(fixture.settings, u"KEY"_s, store);

    // Reading the password moves it into the store and blanks the old setting, as the next two
    // checks confirm.
    QCOMPARE(workstation.rememberedPassword(), u"旧密码"_s);

    QCOMPARE(store.read(u"KEY"_s), u"旧密码"_s);
    QCOMPARE(settings::read(fixture.settings, legacy), QString());
}

QTEST_GUILESS_MAIN(TestLoginRules)
#include "tst_login_rules.moc"
