#include "admin/ledger_line_rows.h"

#include "data/database.h"

#include <string_view>

namespace cxycg {

using namespace Qt::StringLiterals;

namespace {

// A column's texts are kept as long as its values do come again.
constexpr qsizetype keptTextsPerColumn = 4096;

} // namespace

LedgerLineRows::LedgerLineRows(Database &database, LedgerTable table, const QString &site,
                               StoreRows::Path path)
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
    m_values = std::make_unique<StoreRows>(database, select, values,
                                           StoreRows::Reading::ForwardOnly, path);
    m_ready = count.isValid() && m_values->error().isEmpty();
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
