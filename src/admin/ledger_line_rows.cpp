#include "admin/ledger_line_rows.h"

#include "data/database.h"
#include "data/sqlite_row_reader.h"

#include <QSqlError>
#include <QSqlQuery>
#include <string_view>

namespace cxycg {

using namespace Qt::StringLiterals;

class LedgerLineRows::StoredValues {
public:
    virtual ~StoredValues() = default;
    virtual bool isReady() const = 0;
    virtual QString error() const = 0;
    virtual bool next() = 0;
    // The column's value of the current line when it is a text: its UTF-8 bytes, valid until
    // the next line. False for any other value, which value() gives.
    virtual bool text(int column, QByteArrayView *utf8) = 0;
    virtual QVariant value(int column) = 0;
};

namespace {

// SQLite's own calls: a text is looked at where SQLite holds it, never copied into a QVariant
// nor converted to UTF-16 unless its cell's text is made of it.
class SqliteValues : public LedgerLineRows::StoredValues {
public:
    SqliteValues(Database &database, const QString &sql, const QVariantList &values)
        : m_reader(database, sql, values)
    {}
    bool isReady() const override { return m_reader.isReady(); }
    QString error() const override { return m_reader.error(); }
    bool next() override { return m_reader.next(); }
    bool text(int column, QByteArrayView *utf8) override
    {
        if (m_reader.type(column) != SqliteRowReader::Type::Text)
            return false;
        *utf8 = m_reader.bytes(column);
        // A text another program wrote that is no UTF-8 reads as SQLite converts it.
        return utf8->isValidUtf8();
    }
    QVariant value(int column) override { return m_reader.value(column); }

private:
    SqliteRowReader m_reader;
};

// Qt's driver, on PostgreSQL: a text's UTF-8 bytes made of the QString it read.
class QtDriverValues : public LedgerLineRows::StoredValues {
public:
    QtDriverValues(Database &database, const QString &sql, const QVariantList &values)
        : m_query(database.connection())
    {
        m_query.setForwardOnly(true);
        m_ready = run(m_query, sql, values);
    }
    bool isReady() const override { return m_ready; }
    QString error() const override { return errorText(m_query.lastError()); }
    bool next() override { return m_query.next(); }
    bool text(int column, QByteArrayView *utf8) override
    {
        const QVariant stored = m_query.value(column);
        if (stored.typeId() != QMetaType::QString || stored.isNull())
            return false;
        m_utf8 = stored.toString().toUtf8();
        *utf8 = m_utf8;
        return true;
    }
    QVariant value(int column) override { return m_query.value(column); }

private:
    QSqlQuery m_query;
    bool m_ready = false;
    QByteArray m_utf8; // the last text asked for
};

// A column's texts are kept as long as its values do come again.
constexpr qsizetype keptTextsPerColumn = 4096;

} // namespace

LedgerLineRows::LedgerLineRows(Database &database, LedgerTable table, const QString &site,
                               LineReading reading)
    : m_table(table)
{
    QString condition;
    QVariantList values;
    if (!site.isEmpty()) {
        condition = u" WHERE "_s + SqlDialect::quoted(lineColumnName(LineColumn::Site)) + u" = ?"_s;
        values << site;
    }
    const QVariant count = database.scalar(
        u"SELECT COUNT(*) FROM "_s + SqlDialect::quoted(tableName(table)) + condition, values);
    m_rows = count.toInt();
    const QString select =
        selectLinesStatement(table, storedLineColumns()) + condition + u" ORDER BY \"ID\""_s;
    if (reading == LineReading::Fastest && database.dialect().backend() == Backend::Sqlite)
        m_values = std::make_unique<SqliteValues>(database, select, values);
    else
        m_values = std::make_unique<QtDriverValues>(database, select, values);
    m_ready = count.isValid() && m_values->isReady();
    if (!m_ready)
        m_error = count.isValid() ? m_values->error() : database.lastError();
    for (LineColumn column : storedLineColumns()) {
        ColumnTexts texts;
        texts.column = column;
        texts.showsStored = lineCellShowsStoredText(column);
        m_columns.append(texts);
    }
}

LedgerLineRows::~LedgerLineRows() = default;

int LedgerLineRows::columnCount() const
{
    return static_cast<int>(m_columns.size());
}

QString LedgerLineRows::caption(int column) const
{
    return lineColumnName(m_columns.at(column).column);
}

QString LedgerLineRows::text(int row, int column) const
{
    while (m_current < row && m_values->next()) {
        ++m_current;
        readRowTexts();
    }
    return m_current == row ? m_columns.at(column).text : QString();
}

// A cell's text depends on its own column's stored value alone, and a site's lines repeat many
// of their values: the site, a unit, a state from one line to the next, a day now and then. A
// value the line before had keeps that line's text.
void LedgerLineRows::readRowTexts() const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        ColumnTexts &texts = m_columns[i];
        QByteArrayView utf8;
        if (m_values->text(i, &utf8)) {
            const std::string_view stored(utf8.data(), size_t(utf8.size()));
            if (m_current > 0 && texts.previousWasText && texts.previousText == stored)
                continue;
            texts.previousText.assign(stored);
            texts.previousWasText = true;
            texts.text = textOfStoredText(texts, utf8);
            continue;
        }
        const QVariant stored = m_values->value(i);
        const QVariant &before = texts.previousValue;
        if (m_current > 0 && !texts.previousWasText && stored.metaType() == before.metaType() &&
            stored.isNull() == before.isNull() && stored == before)
            continue;
        texts.previousWasText = false;
        texts.previousValue = stored;
        texts.text = lineCellTextOfStored(texts.column, m_table, stored);
    }
}

// A text column's cell is the text itself. Of the others (a day, a state) a text value seen
// before in the column keeps the text made of it then, as long as the column's values do come
// again.
QString LedgerLineRows::textOfStoredText(ColumnTexts &texts, QByteArrayView utf8) const
{
    if (texts.showsStored)
        return QString::fromUtf8(utf8);
    if (texts.kept) {
        const auto found =
            texts.byStored.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
        if (found != texts.byStored.cend()) {
            ++texts.found;
            return *found;
        }
    }
    QString text = lineCellTextOfStored(texts.column, m_table, QString::fromUtf8(utf8));
    if (texts.kept) {
        ++texts.made;
        if (texts.made > 1000 && texts.found < texts.made) {
            texts.kept = false;
            texts.byStored.clear();
        } else if (texts.byStored.size() < keptTextsPerColumn) {
            texts.byStored.insert(utf8.toByteArray(), text);
        }
    }
    return text;
}

} // namespace cxycg
