/*
 * Checks the audit queries against each backend: page-by-page reads, filters, record counts,
 * export rows and how stored change text is shown. A fresh ledger schema is built for each case,
 * and audit events or hand-made rows are written into it. The pages come from readAuditPage, each
 * given the last row of the page before as its place to go on from. Their rows are compared whole
 * with what the audit table's plain read returns, or with the IDs of fixture rows chosen by their
 * index.
 */
#include "audit/audit_query.h"
#include "audit/audit_rows.h"
#include "audit_fixture.h"
#include "data/database.h"
#include "test_store.h"

#include <QTest>

using namespace cxycg;
using namespace Qt::StringLiterals;
using cxycg::testing::auditRow;

// Lets AuditFilter be used as a QTest data column type.
Q_DECLARE_METATYPE(cxycg::AuditFilter)

namespace {

// Stops the whole test run if the schema cannot be made, since no case can go on without it.
std::unique_ptr<Database> ledger(const testing::TestStore &store)
{
    std::unique_ptr<Database> database = store.connect();
    if (!database->createLedgerSchema())
        qFatal("cannot create the ledger: %s", qPrintable(database->lastError()));
    return database;
}

// Every page of the filter's rows, each asked for below the last row of the page before.
QList<AuditRecord> readInPages(Database &database, const AuditFilter &filter, int pageSize)
{
    QList<AuditRecord> all;
    for (;;) {
        QList<AuditRecord> page;
        QString error;
        // The first page has no row to go on from; later pages go on from the last row read so
        // far.
        if (!readAuditPage(database, filter, all.isEmpty() ? nullptr : &all.constLast(), pageSize,
                           &page, &error))
            qFatal("cannot read a page: %s", qPrintable(error));
        // A page longer than asked for is fatal, not a failed comparison.
        if (page.size() > pageSize)
            qFatal("a page of %d rows longer than %d", int(page.size()), pageSize);
        all += page;
        // Only a short page ends the read, so when the total is a multiple of the page size, as 25
        // rows in pages of 5 are, one more empty page is asked for.
        if (page.size() < pageSize)
            return all;
    }
}

QList<qint64> idsOf(const QList<AuditRecord> &records)
{
    QList<qint64> ids;
    for (const AuditRecord &record : records)
        ids << record.id;
    return ids;
}

// Every column of a row as it is shown, with its ID, to compare rows whole.
QStringList shown(const AuditRecord &record)
{
    // The ID comes first so that two rows with the same shown texts still compare as different.
    QStringList texts{QString::number(record.id)};
    for (int column = 0; column < auditShownColumnCount; ++column)
        texts << auditStoredText(record, AuditShownColumn(column));
    return texts;
}

} // namespace

class AuditQueryTest : public QObject {
    Q_OBJECT

private slots:
    void pagesRunNewestFirstWithoutGapOrRepeat_data();
    void pagesRunNewestFirstWithoutGapOrRepeat();
    void filtersChooseTheirRows_data();
    void filtersChooseTheirRows();
    void exportRowsRunOldestFirst_data();
    void exportRowsRunOldestFirst();
    void changesReadAsFieldsBeforeAndAfter_data();
    void changesReadAsFieldsBeforeAndAfter();
};

void AuditQueryTest::pagesRunNewestFirstWithoutGapOrRepeat_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<AuditFilter>("filter");
    // Days around today: the pages walk the index of times, through rows of the same second.
    AuditFilter days;
    days.from = QDate::currentDate().addDays(-1);
    days.to = QDate::currentDate().addDays(1);
    for (const auto &[name, backend] : testing::backends()) {
        // Pages that end on the last row, and a last page that is short.
        QTest::newRow(name + " pages of 5") << backend << 5 << AuditFilter{};
        QTest::newRow(name + " pages of 7") << backend << 7 << AuditFilter{};
        QTest::newRow(name + " pages of 5 of days") << backend << 5 << days;
        QTest::newRow(name + " pages of 7 of days") << backend << 7 << days;
    }
}

void AuditQueryTest::pagesRunNewestFirstWithoutGapOrRepeat()
{
    QFETCH(Backend, backend);
    QFETCH(int, pageSize);
    QFETCH(AuditFilter, filter);
    testing::TestStore store(backend);
    std::unique_ptr<Database> database = ledger(store);
    testing::writeAuditEvents(*database, 25, {u"张三"_s, u"李四"_s});
    QList<AuditRecord> stored;
    QString error;
    QVERIFY2(auditTable().readAll(*database, &stored, &error), qPrintable(error));
    QCOMPARE(stored.size(), 25);

    const QList<AuditRecord> paged = readInPages(*database, filter, pageSize);

    QCOMPARE(paged.size(), stored.size());
    // Pages run newest first, so the i-th paged row must equal the i-th row counted from the end
    // of the plain read.
    for (qsizetype i = 0; i < paged.size(); ++i)
        QCOMPARE(shown(paged.at(i)), shown(stored.at(stored.size() - 1 - i)));
}

void AuditQueryTest::filtersChooseTheirRows_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<AuditFilter>("filter");
    QTest::addColumn<QList<int>>("rows"); // the fixture's rows found, newest first
    // Builds a filter by applying the given setter to a default one.
    const auto filter = [](auto set) {
        AuditFilter made;
        set(made);
        return made;
    };
    const QDate first(2026, 3, 1);
    for (const auto &[name, backend] : testing::backends()) {
        // Prefixes each caption with the backend's name and fills the backend column, leaving the
        // filter and rows to the caller.
        const auto row = [&](const char *caption) -> QTestData & {
            return QTest::newRow((name + ' ' + caption).constData()) << backend;
        };
        // With no day range the order is by ID, so row 5 comes first even though its time is the
        // earliest but one.
        row("everything") << AuditFilter{} << QList<int>{5, 4, 3, 2, 1, 0};
        // The last second of the last day is in; the first of the next is not.
        row("one day") << filter([&](AuditFilter &f) { f.from = f.to = first; })
                       << QList<int>{2, 1};
        row("from a day on") << filter([&](AuditFilter &f) { f.from = first.addDays(1); })
                             << QList<int>{4, 3};
        // Rows 0 and 5 fall up to the 28th; by time row 5 (the 28th) comes before row 0 (the
        // 27th).
        row("up to a day") << filter([&](AuditFilter &f) { f.to = first.addDays(-1); })
                           << QList<int>{5, 0};
        // Within a day range newest is by time: the row of the clock behind takes its place.
        row("a range with a clock behind")
            << filter([&](AuditFilter &f) { f.to = first; }) << QList<int>{2, 1, 5, 0};
        // A start after the end names no day, so no row matches.
        row("a range of no day") << filter([&](AuditFilter &f) {
            f.from = first.addDays(1);
            f.to = first;
        }) << QList<int>{};
        row("operator") << filter([](AuditFilter &f) { f.operatorAccount = u"张三"_s; })
                        << QList<int>{5, 3, 1};
        row("site") << filter([](AuditFilter &f) { f.site = u"二号库"_s; }) << QList<int>{3, 2};
        row("action") << filter([](AuditFilter &f) { f.action = AuditAction::Approval; })
                      << QList<int>{3, 2};
        row("issue number") << filter([](AuditFilter &f) { f.issueNumber = u"CK002"_s; })
                            << QList<int>{3};
        // Of the operator's rows 1, 3 and 5, only 1 and 3 fall on or after the 1st, and they come
        // by time.
        row("operator and day") << filter([&](AuditFilter &f) {
            f.operatorAccount = u"张三"_s;
            f.from = first;
        }) << QList<int>{3, 1};
        // Values are compared whole and bound: a quote or a part of a name finds nothing.
        row("part of an operator")
            << filter([](AuditFilter &f) { f.operatorAccount = u"张"_s; }) << QList<int>{};
        row("a quote") << filter([](AuditFilter &f) { f.site = u"一号库' OR '1'='1"_s; })
                       << QList<int>{};
    }
}

void AuditQueryTest::filtersChooseTheirRows()
{
    QFETCH(Backend, backend);
    QFETCH(AuditFilter, filter);
    QFETCH(QList<int>, rows);
    testing::TestStore store(backend);
    std::unique_ptr<Database> database = ledger(store);
    const QList<qint64> ids = testing::addAuditRows(
        *database,
        {auditRow("2026-02-27 10:00:00", u"李四"_s, u"一号库"_s, AuditAction::Entry),
         auditRow("2026-03-01 00:00:00", u"张三"_s, u"一号库"_s, AuditAction::Entry),
         auditRow("2026-03-01 23:59:59", u"李四"_s, u"二号库"_s, AuditAction::Approval, u"CK001"_s),
         auditRow("2026-03-02 00:00:00", u"张三"_s, u"二号库"_s, AuditAction::Approval, u"CK002"_s),
         auditRow("2026-03-02 12:30:00", u"admin"_s, {}, AuditAction::AccountAdded),
         // Written later, with a workstation's clock behind: its ID still puts it first.
         auditRow("2026-02-28 23:59:59", u"张三"_s, u"一号库"_s, AuditAction::Deletion)});
    QList<qint64> expected;
    for (int row : rows)
        expected << ids.at(row);

    // Pages of 2 make most cases span several pages, and the count must agree with the rows that
    // were paged.
    QCOMPARE(idsOf(readInPages(*database, filter, 2)), expected);
    // Starts at −1 so that a count the call never writes cannot pass as zero.
    qint64 count = -1;
    QString error;
    QVERIFY2(countAuditRecords(*database, filter, &count, &error), qPrintable(error));
    QCOMPARE(count, qint64(expected.size()));
}

void AuditQueryTest::exportRowsRunOldestFirst_data()
{
    testing::addBackendRows();
}

// The rows an export writes: the filter's, oldest first, as many as were counted.
void AuditQueryTest::exportRowsRunOldestFirst()
{
    QFETCH(Backend, backend);
    testing::TestStore store(backend);
    std::unique_ptr<Database> database = ledger(store);
    testing::writeAuditEvents(*database, 7, {u"张三"_s, u"李四"_s});
    AuditFilter filter;
    filter.operatorAccount = u"张三"_s;
    QList<AuditRecord> stored;
    QString error;
    // The expected rows are the plain read limited to the operator column, in the order that read
    // returns them.
    QVERIFY2(
        auditTable().readAll(*database, &stored, &error, {{int(AuditColumn::Operator), u"张三"_s}}),
        qPrintable(error));

    const AuditRows rows(*database, filter);
    QVERIFY2(rows.isReady(), qPrintable(rows.error()));
    // On SQLite a workstation's write waits for the export's read to end; on a server it goes
    // ahead, and the export does not see it.
    if (backend == Backend::PostgreSql) {
        std::unique_ptr<Database> other = store.connect();
        // Written through a second connection after the rows are ready; the count of four below
        // shows they are not part of the export.
        testing::writeAuditEvents(*other, 2, {u"张三"_s});
    }

    // Four of the seven events are the operator's, and the test expects exactly these.
    QCOMPARE(rows.rowCount(), 4);
    QCOMPARE(rows.columnCount(), auditShownColumnCount);
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < rows.columnCount(); ++column)
            texts << rows.text(row, column);
        // The export has no ID column, so the ID that shown() puts first is dropped before
        // comparing.
        QCOMPARE(texts, shown(stored.at(row)).mid(1));
    }
}

void AuditQueryTest::changesReadAsFieldsBeforeAndAfter_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << QString() << QString();
    // Each field is a name, a value before and a value after; an empty before value leaves nothing
    // between the colon and the arrow, hence the two blanks.
    QTest::newRow("fields") << auditFieldsText({{u"现金"_s, u"100"_s, u"1,000.5"_s},
                                                {u"备注"_s, {}, u"a; b"_s}})
                            << u"现金: 100 → 1,000.5; 备注:  → a; b"_s;
    // Text that is not a list of fields is shown as it was stored.
    QTest::newRow("not a list of fields") << u"旧的说明"_s << u"旧的说明"_s;
}

void AuditQueryTest::changesReadAsFieldsBeforeAndAfter()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(auditChangesText(stored), shown);
}

QTEST_GUILESS_MAIN(AuditQueryTest)
#include "tst_audit_query.moc"
