#include "admin/ledger_line_rows.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "test_store.h"

#include <QSqlQuery>
#include <QTest>

using namespace cxycg;

// The export's rows carry each line's cells as the ledger's lists show them, whichever way the
// lines are read: SQLite's own calls or Qt's driver, on either store. Cells are made once per
// value the rows meet, so the lines below repeat values, go from a value to NULL and back, and
// bring more distinct days than a column keeps texts for.
class LedgerLineRowsTest : public QObject {
    Q_OBJECT

private slots:
    void showsEachLineAsTheListsDo_data();
    void showsEachLineAsTheListsDo();
};

namespace {

PurchaseLine sampleLine(int i)
{
    PurchaseLine line;
    line.site = i % 7 == 6 ? QStringLiteral("西区") : QStringLiteral("东区");
    // The first lines a day each (more than a column keeps), then days met before.
    line.stockInDate = QDateTime(QDate(2020, 1, 1).addDays(i < 1100 ? i : i % 50), QTime());
    if (i % 3 != 0)
        line.issueDate = QDateTime(QDate(2026, 3, 4), QTime());
    line.deliveryNumber = QStringLiteral("CD%1").arg(i / 4, 6, 10, QLatin1Char('0'));
    line.goodsName = i % 5 == 0 ? QStringLiteral("𠀀号螺丝🙂") : QStringLiteral("PVC线管");
    line.unit = i % 4 == 1 ? QString() : QStringLiteral("根");
    line.quantity = QString::number(i % 9);
    line.purchasePrice = QStringLiteral("12.50");
    line.purchaseAmount = QString::number((i % 9) * 12.5, 'f', 2);
    line.remark = i % 2 ? QStringLiteral("备注") : QString();
    line.state.approval = i % 2 ? ApprovalState::Approved : ApprovalState::Pending;
    line.state.asset = i % 3 == 1 ? AssetClass::Consumable : AssetClass::None;
    line.state.payment = i % 6 == 1 ? PaymentState::Paid : PaymentState::None;
    if (i % 10 == 0)
        line.paymentDate = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9));
    return line;
}

// Values no window writes but a ledger may hold: a whole number and a real in date columns, an
// unknown state, a text that is not UTF-8.
const char *oddValuesSql = "UPDATE %1 SET \"入库日期\" = 20260304, \"变更日期\" = 0.5, "
                           "\"审批签名\" = '奇怪', \"备注\" = CAST(x'41c08042ff' AS TEXT) "
                           "WHERE \"ID\" IN (SELECT \"ID\" FROM %1 ORDER BY \"ID\" LIMIT 2)";

// Each line's cells as the ledger's lists make them.
QList<QStringList> cellsOfLines(Database &database, LedgerTable table, const QString &site)
{
    QSqlQuery query(database.connection());
    query.prepare(selectLinesStatement(table, storedLineColumns()) +
                  QStringLiteral(" WHERE \"仓库名称\" = ? ORDER BY \"ID\""));
    query.addBindValue(site);
    if (!query.exec())
        qFatal("cannot read the lines");
    QList<QStringList> cells;
    while (query.next()) {
        const PurchaseLine line = lineFromQuery(query, table, storedLineColumns());
        QStringList texts;
        for (LineColumn column : storedLineColumns())
            texts << lineCellText(line, column);
        cells << texts;
    }
    return cells;
}

QList<QStringList> cellsOfRows(const LedgerLineRows &rows)
{
    QList<QStringList> cells;
    for (int row = 0; row < rows.rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < rows.columnCount(); ++column)
            texts << rows.text(row, column);
        cells << texts;
    }
    return cells;
}

} // namespace

void LedgerLineRowsTest::showsEachLineAsTheListsDo_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<LedgerTable>("table");
    QTest::addColumn<StoreRows::Path>("path");
    for (const auto &[name, backend] : testing::backends()) {
        for (LedgerTable table : {LedgerTable::PendingLines, LedgerTable::ApprovedLines}) {
            const QByteArray tableName =
                table == LedgerTable::PendingLines ? "pending" : "approved";
            QTest::addRow("%s %s fastest", name.constData(), tableName.constData())
                << backend << table << StoreRows::Path::Fastest;
            QTest::addRow("%s %s through Qt's driver", name.constData(), tableName.constData())
                << backend << table << StoreRows::Path::QtDriver;
        }
    }
}

void LedgerLineRowsTest::showsEachLineAsTheListsDo()
{
    QFETCH(Backend, backend);
    QFETCH(LedgerTable, table);
    QFETCH(StoreRows::Path, path);
    testing::TestStore store(backend);
    const auto database = store.connect();
    QVERIFY2(database->createLedgerSchema(), qPrintable(database->lastError()));
    {
        Transaction transaction(*database);
        for (int i = 0; i < 1400; ++i) {
            qint64 id = 0;
            QString error;
            QVERIFY2(insertLine(*database, table, sampleLine(i), storedLineColumns(), &id, &error),
                     qPrintable(error));
        }
        if (backend == Backend::Sqlite) {
            QVERIFY(database->execute(
                QString::fromUtf8(oddValuesSql).arg(SqlDialect::quoted(tableName(table)))));
        }
        QVERIFY(transaction.commit());
    }
    const QString site = QStringLiteral("东区");
    const QList<QStringList> expected = cellsOfLines(*database, table, site);
    QCOMPARE(expected.size(), 1200);

    const LedgerLineRows rows(*database, table, site, path);

    QVERIFY2(rows.isReady(), qPrintable(rows.error()));
    QCOMPARE(rows.rowCount(), expected.size());
    QCOMPARE(rows.caption(0), QStringLiteral("仓库名称"));
    const QList<QStringList> cells = cellsOfRows(rows);
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(cells.at(row), expected.at(row));
}

QTEST_GUILESS_MAIN(LedgerLineRowsTest)
#include "tst_ledger_line_rows.moc"
