#pragma once

#include "data/store_rows.h"
#include "lists/ledger_list_model.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <memory>

namespace cxycg {

class Database;

// The entry window's search of earlier lines by goods name, run between the window's events so
// that typing never waits for it: each turn of the event loop reads the found IDs for a few
// milliseconds and hands them over, then lets the window go on. A new search drops the one
// still running, whose rows are never reported. Only IDs are read; the list model reads the
// lines the view shows. The same search can instead find the first line of each 商品规格 text,
// which is what the compression of the list needs.
class GoodsSearch : public QObject {
    Q_OBJECT

public:
    // How long one turn may read before the window gets the event loop back.
    static constexpr int sliceMs = 8;

    explicit GoodsSearch(Database &database, QObject *parent = nullptr);

    enum class Finding {
        Lines,                   // every line, in the order shown
        FirstOfEachSpecification // of each table, each 规格 text's first line
    };

    // Starts looking for the text; an empty text finds nothing and finishes at once.
    void start(const QString &goodsName, Finding finding = Finding::Lines);
    void cancel();
    // Reads what is left now, for a caller that needs every row (the compression).
    void finish();
    bool isRunning() const { return m_running; }
    // The text of the search started last.
    const QString &goodsName() const { return m_goodsName; }

signals:
    // Rows found, in the order shown: call by call, the pending lines, then the approved ones.
    // The rows' 规格 texts when first lines of each are looked for, else empty.
    void found(const cxycg::LedgerRows &rows, const QStringList &specifications);
    void finished(bool succeeded, const QString &error);

private:
    void readSlice(qint64 budgetNs);
    bool startTable(QString *error);
    // The first line of each 规格 text met in the table, in the order of their IDs.
    void takeFirstLines(LedgerRows *rows, QStringList *specifications);
    void stop(bool succeeded, const QString &error);

    Database &m_database;
    QString m_goodsName;
    Finding m_finding = Finding::Lines;
    QHash<QString, qint64> m_firstLines; // of the table being read: 规格 text → first ID
    qint64 m_rowsRead = 0;
    std::unique_ptr<StoreRows> m_rows; // of the table being read
    QTimer m_nextSlice;
    quint64 m_generation = 0; // changes with every search started or cancelled
    int m_table = 0;          // index into the searched tables
    bool m_tableStarted = false;
    bool m_running = false;
};

} // namespace cxycg
