/*
 * Tests logInToStore, which tries a connection, asks the user for a password only when the server
 * refuses or needs one, and keeps the password in a credential store when asked to. FakeServer
 * decides each attempt from the password tried and records every attempt.
 * ScriptedStorePasswordAsker returns its queued answers, then cancels, and records the
 * configuration and message of each question. A second test checks StorePasswordDialog: its
 * labels, its masked field, its remember box and the result of each button.
 */
#include "app/store_login.h"
#include "app/store_password_dialog.h"
#include "data/credential_store.h"
#include "run_directory_fixture.h"
#include "scripted_store_password.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;
using cxycg::testing::child;
using cxycg::testing::ScriptedStorePasswordAsker;
using Outcome = StoreLogin::Outcome;

// Lets the Outcome enum be used as a QTest data column and read with QFETCH.
Q_DECLARE_METATYPE(cxycg::StoreLogin::Outcome)

namespace {

// A PostgreSQL configuration without a password. Its host, port, database and user are what the
// dialog test expects to see in the labels.
DatabaseConfig ledgerConfig()
{
    DatabaseConfig config;
    config.backend = Backend::PostgreSql;
    config.host = u"db-server.local"_s;
    config.port = 5432;
    config.databaseName = u"ledger"_s;
    config.user = u"clerk"_s;
    return config;
}

// A server as the driver reports it: one that trusts everyone (no password of its own), one that
// wants its password, or none at all.
struct FakeServer {
    QString password;
    bool reachable = true;
    QStringList triedPasswords;

    // An unreachable server fails before any password check. A server with no password of its own
    // accepts any password. Otherwise an empty password gets the "no password supplied" text and a
    // different one gets the authentication failure. It returns true only when nothing was said,
    // and sets problem to an empty value or to the driver's text.
    bool operator()(const DatabaseConfig &config, ConnectionProblem *problem)
    {
        triedPasswords << config.password;
        QString said;
        if (!reachable)
            said = u"connection to server at \"db-server.local\", port 5432 failed: Connection "
                   "refused"_s;
        else if (!password.isEmpty() && config.password.isEmpty())
            said = u"fe_sendauth: no password supplied"_s;
        else if (!password.isEmpty() && config.password != password)
            said = u"FATAL:  password authentication failed for user \"clerk\""_s;
        *problem = said.isEmpty() ? ConnectionProblem() : ConnectionProblem::of({}, said);
        return said.isEmpty();
    }
};

} // namespace

class StoreLoginTest : public QObject {
    Q_OBJECT

private slots:
    void asksOnlyWhenThePasswordIsRefused_data();
    void asksOnlyWhenThePasswordIsRefused();
    void dialogGivesWhatWasEntered_data();
    void dialogGivesWhatWasEntered();
};

void StoreLoginTest::asksOnlyWhenThePasswordIsRefused_data()
{
    QTest::addColumn<QString>("serverPassword"); // empty: the server trusts the workstation
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("answers"); // then the user cancels
    QTest::addColumn<bool>("remember");
    QTest::addColumn<Outcome>("outcome");
    // The missing text matches the question asked after "no password supplied". The refused text
    // matches the one asked after an authentication failure, the driver's words shown after the
    // explanation.
    QTest::addColumn<QStringList>("refusals"); // what each question said, in part
    QTest::addColumn<QString>("storedAfter");

    const QString missing = u"要求密码"_s;
    const QString refused = u"拒绝了这个密码。\nFATAL:  password authentication failed"_s;
    QTest::newRow("stored password taken") << u"对的"_s << true << u"对的"_s << QStringList{}
                                           << true << Outcome::Open << QStringList{} << u"对的"_s;
    QTest::newRow("trusting server, nothing stored")
        << QString() << true << QString() << QStringList{} << true << Outcome::Open << QStringList{}
        << QString();
    QTest::newRow("nothing stored: asked, remembered")
        << u"对的"_s << true << QString() << QStringList{u"对的"_s} << true << Outcome::Open
        << QStringList{missing} << u"对的"_s;
    QTest::newRow("nothing stored: asked, not remembered")
        << u"对的"_s << true << QString() << QStringList{u"对的"_s} << false << Outcome::Open
        << QStringList{missing} << QString();
    // The stored password is refused, so the user is asked. The first answer is refused too, so
    // the user is asked again. The second answer works: two questions, both with the refused text,
    // and the right password replaces the stored one.
    QTest::newRow("stale password: asked again until right")
        << u"对的"_s << true << u"旧的"_s << QStringList{u"错的"_s, u"对的"_s} << true
        << Outcome::Open << QStringList{refused, refused} << u"对的"_s;
    // After one wrong answer the script is used up, so the second question is cancelled and the
    // old stored password stays.
    QTest::newRow("wrong, then cancelled")
        << u"对的"_s << true << u"旧的"_s << QStringList{u"错的"_s} << true << Outcome::Cancelled
        << QStringList{refused, refused} << u"旧的"_s;
    QTest::newRow("cancelled at once") << u"对的"_s << true << QString() << QStringList{} << true
                                       << Outcome::Cancelled << QStringList{missing} << QString();
    // Answers are queued, but an unreachable server is never asked about a password, so the result
    // is Failed with no question.
    QTest::newRow("no server: nothing asked")
        << u"对的"_s << false << QString() << QStringList{u"对的"_s} << true << Outcome::Failed
        << QStringList{} << QString();
}

void StoreLoginTest::asksOnlyWhenThePasswordIsRefused()
{
    QFETCH(QString, serverPassword);
    QFETCH(bool, reachable);
    QFETCH(QString, stored);
    QFETCH(QStringList, answers);
    QFETCH(bool, remember);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, refusals);
    QFETCH(QString, storedAfter);
    FakeServer server{serverPassword, reachable, {}};
    ScriptedStorePasswordAsker asker;
    for (const QString &answer : answers)
        asker.answer(answer, remember);
    InMemoryCredentialStore credentials;
    DatabaseConfig config = ledgerConfig();
    // The stored password is put in both the credential store and the configuration, as if it had
    // been loaded before the login.
    credentials.write(config.passwordName(), stored);
    config.password = stored;

    const StoreLogin login = logInToStore(
        config,
        [&](const DatabaseConfig &tried, ConnectionProblem *problem) {
            return server(tried, problem);
        },
        asker, credentials);

    QCOMPARE(login.outcome, outcome);
    QCOMPARE(asker.asked.size(), refusals.size());
    for (int i = 0; i < refusals.size(); ++i) {
        QCOMPARE(asker.asked.at(i).first.user, u"clerk"_s);
        QVERIFY2(asker.asked.at(i).second.contains(refusals.at(i)),
                 qPrintable(asker.asked.at(i).second));
    }
    QCOMPARE(credentials.read(config.passwordName()), storedAfter);
    // No row expects an error while saving the password, including the rows that do not save it.
    QCOMPARE(login.rememberError, QString());
    if (outcome == Outcome::Open) {
        // On success the returned configuration carries the password of the last attempt, the one
        // the server took.
        QCOMPARE(login.config.password, server.triedPasswords.last());
        QCOMPARE(login.problem.kind, ConnectionProblem::Kind::None);
    } else {
        QVERIFY(login.problem.kind != ConnectionProblem::Kind::None);
    }
}

void StoreLoginTest::dialogGivesWhatWasEntered_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");

    // The remember column decides whether the box is ticked. The button is clicked by object name,
    // and result is the dialog code expected after it.
    QTest::newRow("remembered") << true << u"按钮_确定"_s << int(QDialog::Accepted);
    QTest::newRow("this time only") << false << u"按钮_确定"_s << int(QDialog::Accepted);
    QTest::newRow("cancelled") << true << u"按钮_取消"_s << int(QDialog::Rejected);
}

void StoreLoginTest::dialogGivesWhatWasEntered()
{
    QFETCH(bool, remember);
    QFETCH(QString, button);
    QFETCH(int, result);
    StorePasswordDialog dialog(ledgerConfig(), u"服务器拒绝了这个密码。"_s);
    dialog.show();

    QStringList shown;
    // All label texts are joined, so the checks hold whichever label shows each piece.
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        shown << label->text();
    const QString said = shown.join(u'\n');
    for (const QString &named :
         {u"db-server.local:5432"_s, u"ledger"_s, u"clerk"_s, u"服务器拒绝了这个密码。"_s})
        QVERIFY2(said.contains(named), qPrintable(said));
    auto *password = child<QLineEdit>(&dialog, u"编辑框_数据库密码"_s);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The password has a space in it, which must come back untouched.
    QTest::keyClicks(password, u"s3cret 1"_s);
    auto *rememberBox = child<QCheckBox>(&dialog, u"选择框_记住密码"_s);
    QCOMPARE(rememberBox->text(), u"记住密码"_s);
    QVERIFY(!rememberBox->isChecked());
    // Clicked on its box, as a person ticks it.
    if (remember)
        QTest::mouseClick(rememberBox, Qt::LeftButton, {}, QPoint(8, rememberBox->height() / 2));
    QTest::mouseClick(child<QPushButton>(&dialog, button), Qt::LeftButton);

    QCOMPARE(dialog.result(), result);
    // The typed password and the box's state are returned even when the dialog is cancelled.
    QCOMPARE(dialog.answer().password, u"s3cret 1"_s);
    QCOMPARE(dialog.answer().remember, remember);
}

QTEST_MAIN(StoreLoginTest)
#include "tst_store_login.moc"
