#include "admin/ledger_export.h"

#include "admin/admin_commands.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "exchange/spreadsheet_export.h"
#include "widgets/row_source.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

// The lines of a table as rows, read by one forward-only query in ID order: the rows are to be
// read one after the other, as the export reads them, so a million lines never sit in memory.
class LedgerLineRows : public RowSource {
public:
    LedgerLineRows(Database &database, LedgerTable table, const QString &site)
        : m_table(table), m_query(database.connection())
    {
        QString condition;
        QVariantList values;
        if (!site.isEmpty()) {
            condition =
                u" WHERE "_s + SqlDialect::quoted(lineColumnName(LineColumn::Site)) + u" = ?"_s;
            values << site;
        }
        const QVariant count = database.scalar(
            u"SELECT COUNT(*) FROM "_s + SqlDialect::quoted(tableName(table)) + condition, values);
        m_rows = count.toInt();
        m_query.setForwardOnly(true);
        m_ready = count.isValid() && run(m_query,
                                         selectLinesStatement(table, storedLineColumns()) +
                                             condition + u" ORDER BY \"ID\""_s,
                                         values);
        if (!m_ready)
            m_error = count.isValid() ? errorText(m_query.lastError()) : database.lastError();
    }

    bool isReady() const { return m_ready; }
    const QString &error() const { return m_error; }

    int rowCount() const override { return m_rows; }
    int columnCount() const override { return static_cast<int>(storedLineColumns().size()); }
    QString caption(int column) const override
    {
        return lineColumnName(storedLineColumns().at(column));
    }
    int columnWidth(int) const override { return 80; }
    QString text(int row, int column) const override
    {
        while (m_current < row && m_query.next()) {
            ++m_current;
            m_line = lineFromQuery(m_query, m_table, storedLineColumns());
        }
        return m_current == row ? lineCellText(m_line, storedLineColumns().at(column)) : QString();
    }

private:
    LedgerTable m_table;
    mutable QSqlQuery m_query;
    mutable int m_current = -1;
    mutable PurchaseLine m_line;
    int m_rows = 0;
    bool m_ready = false;
    QString m_error;
};

std::optional<LedgerTable> tableNamed(const QString &name)
{
    if (name == u"pending"_s)
        return LedgerTable::PendingLines;
    if (name == u"approved"_s)
        return LedgerTable::ApprovedLines;
    return std::nullopt;
}

} // namespace

int exportCommand(const QStringList &arguments, AdminIo &io)
{
    // export RUNDIR --table T [--site S] FILE
    QStringList operands;
    QString tableText;
    QString site;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--table"_s && i + 1 < arguments.size())
            tableText = arguments.at(++i);
        else if (arguments.at(i) == u"--site"_s && i + 1 < arguments.size())
            site = arguments.at(++i);
        else
            operands << arguments.at(i);
    }
    const std::optional<LedgerTable> table = tableNamed(tableText);
    if (operands.size() != 2 || !table) {
        io.err << adminUsage();
        return ExitUsage;
    }
    const QString runDirectory = QDir(operands.at(0)).absolutePath();
    const QString file = QDir(operands.at(1)).absolutePath();
    const DatabaseConfig config = DatabaseConfig::forRunDirectory(runDirectory);
    Database database;
    if (!database.open(config)) {
        io.err << u"无法打开数据库 %1：%2\n"_s.arg(config.description(), database.lastError());
        return ExitFailed;
    }
    const LedgerLineRows rows(database, *table, site);
    if (!rows.isReady()) {
        io.err << u"无法读取明细：%1\n"_s.arg(rows.error());
        return ExitFailed;
    }
    const ExportResult result = exportRows(rows, site.isEmpty() ? tableName(*table) : site, file);
    if (result.outcome != ExportOutcome::Written) {
        io.err << u"导出失败：%1\n"_s.arg(result.error);
        return ExitFailed;
    }
    io.out << u"已导出 %1 行到 %2\n"_s.arg(rows.rowCount()).arg(file);
    return ExitOk;
}

} // namespace cxycg
