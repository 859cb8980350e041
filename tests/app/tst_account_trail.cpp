/*
 * Checks the audit trail left by account edits and login attempts, on each backend that backends()
 * lists. Each edit case is an AccountEdit that runs on an AccountFixture holding "admin" and
 * "clerk". The trail is then compared line by line with rows built by accountLine or loginLine,
 * and trailHoldsNone makes sure no plain or stored password text appears anywhere in it. The login
 * cases pass logIn fixed clock values, so the throttle's waiting is exercised without real delays.
 * A last case makes trail rows fail, to confirm that a failure is never counted without its row.
 */
#include "app/account_rules.h"
#include "app/login_rules.h"
#include "app/login_throttle.h"
#include "data/table_access.h"
#include "operator_fixture.h"
#include "trail_rows.h"

#include <QTest>
#include <functional>

using namespace cxycg;
using namespace cxycg::testing;
using namespace Qt::StringLiterals;

namespace {

// Plain passwords typed in the cases; each one is also searched for in the trail, which must never
// hold it.
const QString clerkPassword = u"店员密码"_s;
const QString newPassword = u"新的密码"_s;
// What expected rows show for a password that exists; an absent one is an empty value, so a row
// tells only whether there is a password, never which one.
const QString hidden = u"******"_s;

// A change to the accounts, made on the fixture, and what it came to.
using AccountEdit = std::function<AccountChange::Outcome(OperatorFixture &)>;

// The accounts of a data directory made for the test: "admin" (ID 1) and "clerk" (ID 2).
class AccountFixture : public OperatorFixture {
public:
    // The OperatorFixture base creates the administrator and the clerk is added next, which is why
    // the cases can rely on IDs 1 and 2 and on a newly added account getting 3.
    explicit AccountFixture(Backend backend) : OperatorFixture(hashedOnce(adminPassword), backend)
    {
        clerk = addOperator(u"clerk"_s, hashedOnce(clerkPassword));
    }

    // Every stored password as it is now.
    QStringList storedPasswords()
    {
        QList<QStringList> rows;
        // Reads the password column of every account row, so storedBefore and the rows after an
        // edit cover both old and new stored forms; a failed read aborts the test, since an empty
        // list would let trailHoldsNone pass without checking anything.
        if (!selectTexts(data.shared, u"SELECT \"密码\" FROM \"操作员\""_s, {}, &rows))
            qFatal("cannot read the accounts: %s", qPrintable(data.shared.lastError()));
        QStringList stored;
        for (const QStringList &row : std::as_const(rows))
            stored << row.value(0);
        return stored;
    }

    // The clerk's ID as addOperator returned it; eachAccountChangeWritesItsRow asserts it is 2
    // because the data rows name that ID.
    qint64 clerk = 0;
};

QString accountLine(AuditAction action, const QString &operatorAccount, qint64 id,
                    const AuditFields &fields)
{
    // Every account row targets the 操作员 table with the account's ID as text; for example, the
    // clerk's rename becomes accountLine(AccountRenamed, "admin", 2, {{"登录账号", "clerk",
    // "clerk-b"}}).
    return trailLine(action, operatorAccount, u"操作员"_s, QString::number(id), QString(), 1,
                     fields);
}

QString loginLine(AuditAction action, const QString &account)
{
    // Login rows carry only the action and the account tried, with no table, record or fields.
    return trailLine(action, account, QString(), QString(), QString(), 0, {});
}

// No text of the trail holds any of the texts.
bool trailHoldsNone(Database &database, const QStringList &texts)
{
    const QString trail = trailLines(database).join(u'\n');
    // Empty texts are skipped because every string contains the empty string, so an unset password
    // in the list would otherwise fail the check against any trail.
    return std::none_of(texts.begin(), texts.end(), [&trail](const QString &text) {
        return !text.isEmpty() && trail.contains(text);
    });
}

// Confirmation callback that always agrees, so deleteAccount goes ahead; the cancelled case passes
// one that returns false instead.
bool yes()
{
    return true;
}

} // namespace

// Registers the std::function type with Qt's meta-type system so it can serve as a test data
// column and be read back with QFETCH.
Q_DECLARE_METATYPE(AccountEdit)

class AccountTrailTest : public QObject {
    Q_OBJECT

private slots:
    void eachAccountChangeWritesItsRow_data();
    void eachAccountChangeWritesItsRow();
    void failedLoginsWriteTheirRows_data();
    void failedLoginsWriteTheirRows();
    void aFailedLoginIsNotCountedWithoutItsRow_data();
    void aFailedLoginIsNotCountedWithoutItsRow();
};

void AccountTrailTest::eachAccountChangeWritesItsRow_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<AccountEdit>("edit");
    QTest::addColumn<QStringList>("trail");

    using Outcome = AccountChange::Outcome;
    const auto added = [](OperatorFixture &fixture) {
        return addAccount(fixture.data, u"buyer"_s, newPassword).outcome;
    };
    const auto passwordChanged = [](OperatorFixture &fixture) {
        return changeAccount(fixture.data, 2, u"clerk"_s, newPassword).outcome;
    };
    const auto renamed = [](OperatorFixture &fixture) {
        return changeAccount(fixture.data, 2, u"clerk-b"_s, QString()).outcome;
    };
    const auto renamedWithPassword = [](OperatorFixture &fixture) {
        return changeAccount(fixture.data, 2, u"clerk-b"_s, newPassword).outcome;
    };
    const auto removed = [](OperatorFixture &fixture) {
        return deleteAccount(fixture.data, 2, yes).outcome;
    };
    // Clears the administrator's stored password so that setFirstAdminPassword accepts a new one,
    // and clears the operator; the expected row still names "admin", with the password going from
    // empty to hidden.
    const auto firstAdminPassword = [](OperatorFixture &fixture) {
        if (!fixture.data.shared.execute(
                u"UPDATE \"操作员\" SET \"密码\" = NULL WHERE \"登录账号\" = 'admin'"_s))
            qFatal("cannot unset the password: %s", qPrintable(fixture.data.shared.lastError()));
        // Nobody has logged in yet.
        fixture.data.shared.setOperator(QString());
        QString error;
        return setFirstAdminPassword(fixture.data, fixture.settings, newPassword, &error)
                   ? Outcome::Done
                   : Outcome::Failed;
    };
    // Refused, cancelled, or nothing changed.
    const QList<QPair<const char *, AccountEdit>> withoutRow{
        {"a second administrator",
         [](OperatorFixture &fixture) {
             return addAccount(fixture.data, administratorAccount(), newPassword).outcome;
         }},
        {"an account without a name",
         [](OperatorFixture &fixture) {
             return addAccount(fixture.data, QString(), newPassword).outcome;
         }},
        {"an account without a password",
         [](OperatorFixture &fixture) {
             return addAccount(fixture.data, u"buyer"_s, QString()).outcome;
         }},
        {"the administrator renamed",
         [](OperatorFixture &fixture) {
             return changeAccount(fixture.data, 1, u"boss"_s, newPassword).outcome;
         }},
        {"an account renamed to the administrator",
         [](OperatorFixture &fixture) {
             return changeAccount(fixture.data, 2, administratorAccount(), QString()).outcome;
         }},
        {"a missing account changed",
         [](OperatorFixture &fixture) {
             return changeAccount(fixture.data, 9, u"clerk"_s, newPassword).outcome;
         }},
        {"saved as it was",
         [](OperatorFixture &fixture) {
             return changeAccount(fixture.data, 2, u"clerk"_s, QString()).outcome;
         }},
        {"the administrator deleted",
         [](OperatorFixture &fixture) {
             return deleteAccount(fixture.data, 1, yes).outcome;
         }},
        {"deletion cancelled",
         [](OperatorFixture &fixture) {
             return deleteAccount(fixture.data, 2, [] { return false; }).outcome;
         }},
    };
    // Every backend gets the same list of cases, each labelled with the backend's name first.
    for (const auto &[label, backend] : backends()) {
        const char *l = label.constData();
        // Field triples read as name, value before, value after; adding has no before values, and
        // the new account is expected under ID 3, after admin and clerk.
        QTest::addRow("%s: added", l)
            << backend << AccountEdit(added)
            << QStringList{accountLine(AuditAction::AccountAdded, u"admin"_s, 3,
                                       {{u"登录账号"_s, {}, u"buyer"_s}, {u"密码"_s, {}, hidden}})};
        QTest::addRow("%s: password changed", l)
            << backend << AccountEdit(passwordChanged)
            << QStringList{accountLine(AuditAction::PasswordChanged, u"admin"_s, 2,
                                       {{u"密码"_s, hidden, hidden}})};
        QTest::addRow("%s: renamed", l)
            << backend << AccountEdit(renamed)
            << QStringList{accountLine(AuditAction::AccountRenamed, u"admin"_s, 2,
                                       {{u"登录账号"_s, u"clerk"_s, u"clerk-b"_s}})};
        // A rename that also sets a password is recorded once, as a password change that carries
        // both the name field and the password field.
        QTest::addRow("%s: renamed with a new password", l)
            << backend << AccountEdit(renamedWithPassword)
            << QStringList{accountLine(
                   AuditAction::PasswordChanged, u"admin"_s, 2,
                   {{u"登录账号"_s, u"clerk"_s, u"clerk-b"_s}, {u"密码"_s, hidden, hidden}})};
        // Removal leaves the after values empty, the reverse of adding.
        QTest::addRow("%s: removed", l)
            << backend << AccountEdit(removed)
            << QStringList{accountLine(AuditAction::AccountRemoved, u"admin"_s, 2,
                                       {{u"登录账号"_s, u"clerk"_s, {}}, {u"密码"_s, hidden, {}}})};
        // Chosen before anyone logged in, by the administrator.
        QTest::addRow("%s: the administrator's first password", l)
            << backend << AccountEdit(firstAdminPassword)
            << QStringList{accountLine(AuditAction::PasswordChanged, u"admin"_s, 1,
                                       {{u"密码"_s, {}, hidden}})};
        // Refused, cancelled and no-op edits all expect an empty trail, so any stray row fails
        // them.
        for (const auto &[kind, edit] : withoutRow)
            QTest::addRow("%s: %s", l, kind) << backend << edit << QStringList();
    }
}

// Each change to the accounts writes one row under the connection's operator, naming the account
// by its ID and a changed name, and of a password only whether there is one: neither a password
// nor its stored form ever reaches the trail. A change refused, cancelled or that changes nothing
// writes none.
void AccountTrailTest::eachAccountChangeWritesItsRow()
{
    QFETCH(Backend, backend);
    QFETCH(AccountEdit, edit);
    QFETCH(QStringList, trail);
    AccountFixture fixture(backend);
    QCOMPARE(fixture.clerk, 2);
    // The expected rows name "admin" as their operator, so it is set on the connection before the
    // edit runs.
    fixture.data.shared.setOperator(u"admin"_s);
    // Captured before the edit so that a stored form the edit replaces, such as the clerk's old
    // hash, is searched for as well.
    const QStringList storedBefore = fixture.storedPasswords();

    edit(fixture);

    // Exact comparison: a missing, extra or reordered row fails, which is how the withoutRow cases
    // show that nothing was written.
    QCOMPARE(trailLines(fixture.data.shared), trail);
    QVERIFY(trailHoldsNone(fixture.data.shared,
                           storedBefore + fixture.storedPasswords() +
                               QStringList{newPassword, clerkPassword, adminPassword}));
}

void AccountTrailTest::failedLoginsWriteTheirRows_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

// A wrong password writes a failed login under the account tried, and the failure after which
// the account must wait its locking; an attempt refused before any check, and a login, write
// none. The typed password never reaches the trail.
void AccountTrailTest::failedLoginsWriteTheirRows()
{
    QFETCH(Backend, backend);
    AccountFixture fixture(backend);
    // A fixed clock value given to each attempt; later attempts add 1000 and 5000 in the same
    // units, landing first inside the wait and then past it.
    const qint64 start = 1'800'000'000'000;
    // 300 characters, more than the trail keeps: the expected row holds only the first 255.
    const QString longAccount = QString(300, u'长');
    LoginResult result;

    // Three wrong passwords: the first two write failed logins and the third writes the locking
    // row.
    for (int failure = 0; failure < 3; ++failure)
        QVERIFY(!logIn(fixture.data, u"clerk"_s, u"wrong"_s, &result, start));
    // The right password, 1000 later, is refused as too soon, before the password is checked, and
    // writes no row.
    QVERIFY(!logIn(fixture.data, u"clerk"_s, clerkPassword, &result, start + 1000));
    QCOMPARE(result.refusal, LoginRefusal::TooSoon);
    // At 5000 the wait is over, so this wrong password is checked and locks the account again,
    // which gives the second locking row.
    QVERIFY(!logIn(fixture.data, u"clerk"_s, u"wrong again"_s, &result, start + 5000));
    // Attempts on other accounts at start are not held back by the clerk's lock, and an unknown
    // account still writes a failure under the name tried.
    QVERIFY(!logIn(fixture.data, u"nobody"_s, clerkPassword, &result, start));
    QVERIFY(!logIn(fixture.data, longAccount, u"wrong"_s, &result, start));
    // A wrong password at the administrator gate is written as a failed login for "admin".
    QVERIFY(!passAdministratorGate(fixture.data, u"wrong"_s, start).passed);
    // After all these failures no operator is set; only the successful login below sets one, on
    // both the shared and the second connection.
    QCOMPARE(fixture.data.shared.operatorAccount(), QString());
    QVERIFY(logIn(fixture.data, u"admin"_s, adminPassword, &result, start));
    QCOMPARE(fixture.data.shared.operatorAccount(), u"admin"_s);
    QCOMPARE(fixture.data.second.operatorAccount(), u"admin"_s);

    QCOMPARE(trailLines(fixture.data.shared),
             (QStringList{loginLine(AuditAction::LoginFailed, u"clerk"_s),
                          loginLine(AuditAction::LoginFailed, u"clerk"_s),
                          loginLine(AuditAction::LoginLocked, u"clerk"_s),
                          loginLine(AuditAction::LoginLocked, u"clerk"_s),
                          loginLine(AuditAction::LoginFailed, u"nobody"_s),
                          loginLine(AuditAction::LoginFailed, longAccount.left(255)),
                          loginLine(AuditAction::LoginFailed, u"admin"_s)}));
    // The typed passwords, the wrong ones included, must appear in no row.
    QVERIFY(trailHoldsNone(fixture.data.shared, {u"wrong"_s, clerkPassword}));
}

void AccountTrailTest::aFailedLoginIsNotCountedWithoutItsRow_data()
{
    QTest::addColumn<Backend>("backend");
    for (const auto &[label, backend] : backends())
        QTest::newRow(label.constData()) << backend;
}

// The failure's count and its row are written together: where the row cannot be, nothing counts.
void AccountTrailTest::aFailedLoginIsNotCountedWithoutItsRow()
{
    QFETCH(Backend, backend);
    AccountFixture fixture(backend);
    // From here on, trail rows cannot be written on the shared connection, so the failure below
    // has no row to go with it.
    refuseTrailRows(fixture.data.shared);

    LoginThrottle throttle(fixture.data.shared);
    // With its row refused, recordFailure reports failure and must leave the 登录失败 table without a
    // count.
    QVERIFY(!throttle.recordFailure(u"clerk"_s, 0));

    // The count is read back directly; an invalid result means the query itself failed, and the
    // connection's error is reported.
    QVariant failures = fixture.data.shared.scalar(u"SELECT count(*) FROM \"登录失败\""_s);
    QVERIFY2(failures.isValid(), qPrintable(fixture.data.shared.lastError()));
    QCOMPARE(failures.toInt(), 0);
}

QTEST_GUILESS_MAIN(AccountTrailTest)
#include "tst_account_trail.moc"
