#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>

class QSqlQuery;

namespace cxycg {

class Database;

// Reads the rows of one query over a ledger table a few milliseconds at a time, between the
// turns of the event loop, so that a site's tens of thousands of lines never hold the window up.
// Each statement reads the next lines by ID (those after the last ID read, in ID order, a
// bounded number at a time), so no statement stays open from one turn to the next: the
// connection's other statements, the grid's page reads and the approval runs among them, go on
// as usual, on either store. The first slice is read before start() returns, so a small query
// is read in full at once and a large one has the rows of a first screen. Starting again or
// cancelling drops the read under way: none of its rows is handed on after that.
class SlicedLineRead : public QObject {
    Q_OBJECT

public:
    // How long one turn may read before the window gets the event loop back: the first turn,
    // which the caller waits for, reads no longer than a first screen needs.
    static constexpr int firstSliceMs = 8;
    static constexpr int sliceMs = 12;
    // How many lines one statement reads at most; a turn runs statements until its time is up.
    static constexpr int linesPerStatement = 1000;

    // Takes one row of the result: column 0 is the line's ID, the others as the caller selected.
    using RowTaker = std::function<void(const QSqlQuery &row)>;

    explicit SlicedLineRead(Database &database, QObject *parent = nullptr,
                            int statementLines = linesPerStatement, int budgetMs = sliceMs);

    // Starts reading what the selection selects: "SELECT "ID", ... FROM table WHERE condition",
    // with the condition's bound values; the read adds the ID condition and the order.
    void start(const QString &selection, const QVariantList &values, RowTaker takeRow);
    void cancel();
    // Reads what is left now, for a caller that needs every row. False when the read started
    // last failed, now or before, which failed() has reported.
    bool finish();
    bool isRunning() const { return m_running; }

signals:
    // A slice handed rows on; after the last one, isRunning() is already false.
    void rowsRead();
    // The store failed; the read has stopped.
    void failed(const QString &error);

private:
    void readSlice(qint64 budgetNs);
    void fail(const QString &error);

    Database &m_database;
    const int m_statementLines;
    const int m_budgetMs;
    QString m_statement;
    QVariantList m_values;
    RowTaker m_takeRow;
    qint64 m_lastId = 0;
    QTimer m_nextSlice;
    quint64 m_generation = 0; // changes with every read started or cancelled
    bool m_running = false;
    bool m_failed = false; // the read started last
};

} // namespace cxycg
