#pragma once

#include "data/purchase_line.h"
#include "data/row_source.h"
#include "data/store_rows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <string>

namespace cxycg {

class Database;

// The lines of a ledger table (of one site, or all) as rows, each line's stored columns as the
// sales list shows them, read by one forward-only query in ID order: the rows are to be read
// one after the other, as an export reads them, so a million lines never sit in memory. A row
// before the current one is no longer there.
class LedgerLineRows : public RowSource {
public:
    // Read by the path given: SQLite's own calls where they serve, or Qt's driver on either store.
    LedgerLineRows(Database &database, LedgerTable table, const QString &site,
                   StoreRows::Path path = StoreRows::Path::Fastest);
    ~LedgerLineRows() override;
    LedgerLineRows(const LedgerLineRows &) = delete;
    LedgerLineRows &operator=(const LedgerLineRows &) = delete;

    bool isReady() const { return m_ready; }
    const QString &error() const { return m_error; }

    int rowCount() const override { return m_rows; }
    int columnCount() const override;
    QString caption(int column) const override;
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override;

private:
    // What a column keeps from line to line to make its cells' texts: the value the line before
    // had (as UTF-8 bytes when it was a text) and the text made of it, and the texts made of
    // text values seen before.
    struct ColumnTexts {
        LineColumn column = LineColumn::Id;
        bool showsStored = false;
        bool previousWasText = false;
        std::string previousText;
        QVariant previousValue;
        QString text;
        QHash<QByteArray, QString> byStored;
        int found = 0;
        int made = 0;
        bool kept = true;
    };

    void readRowTexts() const;
    QString textOfStoredText(ColumnTexts &texts, QByteArrayView utf8) const;

    LedgerTable m_table;
    std::unique_ptr<StoreRows> m_values;
    mutable int m_current = -1;
    mutable QList<ColumnTexts> m_columns;
    int m_rows = 0;
    bool m_ready = false;
    QString m_error;
};

} // namespace cxycg
