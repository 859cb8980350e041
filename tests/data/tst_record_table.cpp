#include "data/database.h"
#include "data/ledger_records.h"
#include "test_store.h"

#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;

namespace {

QDateTime at(int year, int month, int day, int hour = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

} // namespace

// The record tables from which every stored record's statements are built, on both stores: what
// goes in comes back, conditions are bound values, a refused value writes nothing, and an update
// or delete of a row another workstation removed says so.
class RecordTableTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() { testing::addBackendRows(); }
    void roundTrip();
    void conditions_data() { testing::addBackendRows(); }
    void conditions();
    void refusals_data() { testing::addBackendRows(); }
    void refusals();
    void missingRows_data() { testing::addBackendRows(); }
    void missingRows();
    void schemaFollowsTables();
};

// Every column of two records, an empty text among them (stored as NULL, read as empty), in two
// tables of different kinds: texts, a date with a time of day, a long text and an integer.
void RecordTableTest::roundTrip()
{
    QFETCH(Backend, backend);
    testing::TestStore store(backend);
    const auto database = store.connect();
    QVERIFY2(database->createLedgerSchema(), qPrintable(database->lastError()));
    QString error;

    const Remittance remittance{
        0, u"RMB00007"_s, at(2024, 5, 6, 14), u"O'Hara 张"_s, u"1200.5"_s, QString(2000, u'长')};
    qint64 id = 0;
    QVERIFY2(remittanceTable().insert(*database, remittance, &id, &error), qPrintable(error));
    QVERIFY(id > 0);
    Remittance read;
    QCOMPARE(remittanceTable().readByKey(*database, id, &read, &error), RecordLookup::Found);
    QCOMPARE(read.id, id);
    QCOMPARE(read.number, remittance.number);
    QCOMPARE(read.date, remittance.date);
    QCOMPARE(read.remitter, remittance.remitter);
    QCOMPARE(read.amount, remittance.amount);
    QCOMPARE(read.remark, remittance.remark);

    const OperatorRecord account{0, u"会计"_s, QString(), at(2024, 1, 2, 9), 2147483647};
    QVERIFY2(operatorTable().insert(*database, account, &id, &error), qPrintable(error));
    OperatorRecord readAccount;
    QCOMPARE(operatorTable().readByKey(*database, id, &readAccount, &error), RecordLookup::Found);
    QCOMPARE(readAccount.account, account.account);
    QVERIFY(readAccount.storedPassword.isEmpty());
    QCOMPARE(readAccount.lastLogin, account.lastLogin);
    QCOMPARE(readAccount.loginCount, account.loginCount);
    QCOMPARE(database->scalar(u"SELECT COUNT(*) FROM \"操作员\" WHERE \"密码\" IS NULL"_s).toInt(),
             1);
}

// Conditions match exactly and in table order, a quote in a value is only a character, and the
// date comparisons take whole days as the listings ask for them.
void RecordTableTest::conditions()
{
    QFETCH(Backend, backend);
    testing::TestStore store(backend);
    const auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    QString error;
    const QList<Expense> expenses{
        {0, at(2024, 5, 1), u"O'Hara"_s, u"10"_s, {}},
        {0, at(2024, 5, 2), u"伙食"_s, u"20"_s, {}},
        {0, at(2024, 5, 3), u"O'Hara"_s, u"30"_s, {}},
        {0, at(2024, 5, 4), u"O'Hara"_s, u"40"_s, {}},
    };
    for (const Expense &expense : expenses) {
        qint64 id = 0;
        QVERIFY2(expenseTable().insert(*database, expense, &id, &error), qPrintable(error));
    }
    using Comparison = ColumnCondition::Comparison;
    const int date = cxycg::at(ExpenseColumn::Date);
    QList<Expense> found;
    QVERIFY(expenseTable().readAll(
        *database, &found, &error,
        {{cxycg::at(ExpenseColumn::Item), u"O'Hara"_s},
         {date, record_columns::boundDate(at(2024, 5, 1)), Comparison::AtLeast},
         {date, record_columns::boundDate(at(2024, 5, 4)), Comparison::Before}}));
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).amount, u"10"_s);
    QCOMPARE(found.at(1).amount, u"30"_s);

    Expense first;
    QCOMPARE(expenseTable().readFirst(*database, {{cxycg::at(ExpenseColumn::Item), u"O'Hara"_s}},
                                      &first, &error),
             RecordLookup::Found);
    QCOMPARE(first.amount, u"10"_s);
    QCOMPARE(expenseTable().readFirst(*database, {{cxycg::at(ExpenseColumn::Item), u"O'"_s}},
                                      &first, &error),
             RecordLookup::Missing);

    // The first in table order of those meeting the conditions goes, and no other.
    QCOMPARE(expenseTable().stored().removeFirst(
                 *database, {{cxycg::at(ExpenseColumn::Item), u"O'Hara"_s}}, &error),
             RecordLookup::Found);
    QVERIFY(expenseTable().readAll(*database, &found, &error));
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.first().amount, u"20"_s);
}

// A text longer than its column holds, or a count beyond a 32-bit column, is refused with the
// column named before anything is written.
void RecordTableTest::refusals()
{
    QFETCH(Backend, backend);
    testing::TestStore store(backend);
    const auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    QString error;
    qint64 id = 0;
    Site site{0, QString(maximumTextLength + 1, u'x'), u"RD000001"_s};
    QVERIFY(!siteTable().insert(*database, site, &id, &error));
    QVERIFY2(error.contains(u"仓库名称B"_s), qPrintable(error));

    OperatorRecord account{0, u"会计"_s, {}, {}, 2147483648};
    QVERIFY(!operatorTable().insert(*database, account, &id, &error));
    QVERIFY2(error.contains(u"登录次数"_s), qPrintable(error));

    // A long text column holds more than 255 characters; the 64-bit bookkeeping counts as well.
    const LoginFailure failure{u"admin"_s, 3, 1734000000000};
    QVariantList values;
    QVERIFY2(loginFailureTable().boundValues(failure, loginFailureTable().stored().valueColumns(),
                                             &values, &error),
             qPrintable(error));
    QCOMPARE(database->scalar(u"SELECT COUNT(*) FROM \"仓库添加名称\""_s).toInt(), 0);
    QCOMPARE(database->scalar(u"SELECT COUNT(*) FROM \"操作员\""_s).toInt(), 0);
}

void RecordTableTest::missingRows()
{
    QFETCH(Backend, backend);
    testing::TestStore store(backend);
    const auto database = store.connect();
    QVERIFY(database->createLedgerSchema());
    QString error;
    Remitter remitter{0, u"D001"_s, u"张三"_s};
    QVERIFY(remitterTable().insert(*database, remitter, &remitter.id, &error));
    remitter.name = u"李四"_s;
    QCOMPARE(remitterTable().update(*database, remitter, &error), RecordLookup::Found);
    QCOMPARE(remitterTable().remove(*database, remitter.id, &error), RecordLookup::Found);
    QCOMPARE(remitterTable().update(*database, remitter, &error), RecordLookup::Missing);
    QCOMPARE(remitterTable().remove(*database, remitter.id, &error), RecordLookup::Missing);
    QCOMPARE(remitterTable().readByKey(*database, remitter.id, &remitter, &error),
             RecordLookup::Missing);
}

// The ledger's schema is the record tables' columns, in their stored order and kinds.
void RecordTableTest::schemaFollowsTables()
{
    const TableDefinition &sites = ledgerTable(LedgerTable::Sites);
    QCOMPARE(sites.name, siteTable().stored().name());
    QCOMPARE(sites.columns.size(), 3);
    QCOMPARE(sites.columns.at(cxycg::at(SiteColumn::Number)).name, u"RD单号"_s);
    const TableDefinition &remittances = ledgerTable(LedgerTable::Remittances);
    QCOMPARE(remittances.columns.at(cxycg::at(RemittanceColumn::Remark)).type, FieldType::Memo);
    QCOMPARE(remittances.columns.at(cxycg::at(RemittanceColumn::Date)).type, FieldType::Date);
    QVERIFY(remittances.columns.first().autoNumber);
}

QTEST_GUILESS_MAIN(RecordTableTest)
#include "tst_record_table.moc"
