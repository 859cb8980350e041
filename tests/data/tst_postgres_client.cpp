/*
 * Tests how PostgreSQL client tools are found and judged by their version. A version is held as
 * one integer, major times 10000 plus the rest: 15.18 is 150018 and 9.6.24 is 90624, and
 * postgresVersionText turns the number back into the shown text. dumpVersionProblem gives an empty
 * text when a pg_dump of one version may dump a server of another, and otherwise a message naming
 * both versions and the client package to install. The search test writes small shell scripts
 * answering --version into temporary directories and checks which one findPostgresTool picks.
 */
#include "data/postgres_client.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace cxycg;

class PostgresClientTest : public QObject {
    Q_OBJECT

private slots:
    void versionFromText_data();
    void versionFromText();
    void olderDumpThanServerIsRefused_data();
    void olderDumpThanServerIsRefused();
    void newestToolIsChosen_data();
    void newestToolIsChosen();
};

namespace {

// A program in the directory that answers --version with the text, and fails when the text is
// empty, as Debian's wrapper does when no client package is installed.
bool writeTool(const QString &directory, const QString &name, const QString &answer)
{
    // Creates the directory and any parents first, since each test directory is new under the
    // temporary root.
    QDir().mkpath(directory);
    QFile script(QDir(directory).filePath(name));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // An empty answer gives a script that prints to stderr and exits with status 1, so the tool
    // exists but reports no version.
    const QByteArray body = answer.isEmpty()
                                ? QByteArray("echo 'no client package installed' >&2; exit 1\n")
                                : "echo '" + answer.toUtf8() + "'\n";
    script.write("#!/bin/sh\n" + body);
    script.close();
    // The owner execute bit is what lets the search run the script; the return tells whether it
    // could be set.
    return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

void PostgresClientTest::versionFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Debian's build")
        << QStringLiteral("pg_dump (PostgreSQL) 15.18 (Debian 15.18-0+deb12u1)\n") << 150018
        << QStringLiteral("15.18");
    QTest::newRow("plain") << QStringLiteral("pg_restore (PostgreSQL) 16.2") << 160002
                           << QStringLiteral("16.2");
    QTest::newRow("three numbers before 10")
        << QStringLiteral("pg_dump (PostgreSQL) 9.6.24") << 90624 << QStringLiteral("9.6.24");
    // A pre-release with no minor number reads as minor 0, so it is shown as 17.0.
    QTest::newRow("pre-release") << QStringLiteral("pg_dump (PostgreSQL) 17beta2") << 170000
                                 << QStringLiteral("17.0");
    // Text without a version gives 0, and no shown form is checked for it.
    QTest::newRow("no version") << QStringLiteral("command not found") << 0 << QString();
}

void PostgresClientTest::versionFromText()
{
    QFETCH(QString, text);
    QFETCH(int, version);
    QFETCH(QString, shown);
    QCOMPARE(postgresVersionFromText(text), version);
    if (version > 0)
        QCOMPARE(postgresVersionText(version), shown);
}

void PostgresClientTest::olderDumpThanServerIsRefused_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("needed"); // empty: it may dump
    QTest::newRow("same version") << 150018 << 150018 << QString();
    // Within one major version an older minor may still dump: 15.2 against a 15.18 server passes.
    QTest::newRow("older minor of the same major") << 150002 << 150018 << QString();
    QTest::newRow("newer tool") << 170000 << 150018 << QString();
    QTest::newRow("newer tool, server before 10") << 150018 << 90624 << QString();
    // The tool's major 15 is below the server's 16, so the message must ask for
    // postgresql-client-16.
    QTest::newRow("older major") << 150018 << 160002 << QStringLiteral("16");
    QTest::newRow("older major before 10") << 90624 << 100005 << QStringLiteral("10");
    // Before 10 the major has two numbers: 9.5 against a 9.6 server is refused and the package
    // named is for 9.6.
    QTest::newRow("older two-number major") << 90524 << 90624 << QStringLiteral("9.6");
}

void PostgresClientTest::olderDumpThanServerIsRefused()
{
    QFETCH(int, tool);
    QFETCH(int, server);
    QFETCH(QString, needed);
    const QString problem = dumpVersionProblem(tool, server);
    if (needed.isEmpty()) {
        QCOMPARE(problem, QString());
        return;
    }
    // The message must show both versions in their shown form and the package for the server's
    // major.
    QVERIFY2(problem.contains(postgresVersionText(tool)), qPrintable(problem));
    QVERIFY2(problem.contains(postgresVersionText(server)), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("postgresql-client-") + needed), qPrintable(problem));
}

void PostgresClientTest::newestToolIsChosen_data()
{
    QTest::addColumn<QStringList>("answers"); // one directory each, in search order
    QTest::addColumn<int>("chosen");          // the index of the one found; -1: none
    const QString v13 = QStringLiteral("pg_dump (PostgreSQL) 13.2");
    const QString v15 = QStringLiteral("pg_dump (PostgreSQL) 15.4 (Debian 15.4-1)");
    QTest::newRow("newest last") << QStringList{v13, v15} << 1;
    QTest::newRow("newest first") << QStringList{v15, v13} << 0;
    // With equal versions the earlier directory in search order is kept.
    QTest::newRow("equals: the first") << QStringList{v15, v15} << 0;
    QTest::newRow("a wrapper without a client is passed over") << QStringList{QString(), v13} << 1;
    QTest::newRow("only a wrapper without a client") << QStringList{QString()} << -1;
    QTest::newRow("none at all") << QStringList{} << -1;
}

void PostgresClientTest::newestToolIsChosen()
{
    QFETCH(QStringList, answers);
    QFETCH(int, chosen);
    QTemporaryDir root;
    // The first directory is never created, so the search must pass over a directory with no tool;
    // every answer's directory is therefore one place later, hence chosen + 1 below.
    QStringList directories{root.filePath(QStringLiteral("empty"))};
    for (int i = 0; i < answers.size(); ++i) {
        directories << root.filePath(QString::number(i));
        QVERIFY(writeTool(directories.last(), QStringLiteral("pg_dump"), answers.at(i)));
    }

    PostgresTool tool;
    QString error;
    const bool found = findPostgresTool(QStringLiteral("pg_dump"), directories, &tool, &error);

    // A tool must be found exactly when the row names an index.
    QCOMPARE(found, chosen >= 0);
    if (found) {
        QCOMPARE(tool.program,
                 QDir(directories.at(chosen + 1)).filePath(QStringLiteral("pg_dump")));
        QCOMPARE(tool.version, postgresVersionFromText(answers.at(chosen)));
    } else {
        // With nothing usable, the error must name both the tool and the client package.
        QVERIFY2(error.contains(QStringLiteral("pg_dump")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("postgresql-client")), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(PostgresClientTest)
#include "tst_postgres_client.moc"
