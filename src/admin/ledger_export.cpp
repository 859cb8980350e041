#include "admin/ledger_export.h"

#include "admin/admin_commands.h"
#include "data/database.h"
#include "data/purchase_line.h"
#include "data/row_source.h"
#include "exchange/spreadsheet_export.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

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
            readRowTexts();
        }
        return m_current == row ? m_texts.at(column) : QString();
    }

private:
    // A cell's text depends on its own column's stored value alone (lineCellText reads the one
    // field readLineValue set from it), and a site's lines repeat many of their values: the
    // site, a unit, a state from one line to the next, a day now and then. A value the line
    // before had keeps that line's text; a text value seen before in its column keeps the text
    // made of it then, as long as the column's values do come again (an ID, a number of its own
    // on each line, soon stops being kept).
    struct ColumnTexts {
        QHash<QString, QString> byStored;
        int found = 0;
        int made = 0;
        bool kept = true;
    };
    static constexpr qsizetype keptTextsPerColumn = 4096;

    QString cellText(int i, const QVariant &stored) const
    {
        const LineColumn column = storedLineColumns().at(i);
        ColumnTexts &texts = m_columnTexts[i];
        const bool byText =
            texts.kept && !stored.isNull() && stored.metaType() == QMetaType::fromType<QString>();
        if (byText) {
            const auto found = texts.byStored.constFind(stored.toString());
            if (found != texts.byStored.cend()) {
                ++texts.found;
                return *found;
            }
        }
        PurchaseLine line;
        readLineValue(&line, column, m_table, stored);
        QString text = lineCellText(line, column);
        if (byText) {
            ++texts.made;
            if (texts.made > 1000 && texts.found < texts.made) {
                texts.kept = false;
                texts.byStored.clear();
            } else if (texts.byStored.size() < keptTextsPerColumn) {
                texts.byStored.insert(stored.toString(), text);
            }
        }
        return text;
    }

    void readRowTexts() const
    {
        const LineColumns &columns = storedLineColumns();
        if (m_texts.isEmpty()) {
            m_texts.resize(columns.size());
            m_stored.resize(columns.size());
            m_columnTexts.resize(columns.size());
        }
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant stored = m_query.value(i);
            const QVariant &before = m_stored.at(i);
            if (m_current > 0 && stored.metaType() == before.metaType() &&
                stored.isNull() == before.isNull() && stored == before)
                continue;
            m_texts[i] = cellText(i, stored);
            m_stored[i] = stored;
        }
    }

    LedgerTable m_table;
    mutable QSqlQuery m_query;
    mutable int m_current = -1;
    mutable QVariantList m_stored; // the current line's stored values
    mutable QStringList m_texts;   // and its cells' texts
    mutable QList<ColumnTexts> m_columnTexts;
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

// The system's text for an error number, as Qt's file classes give it.
QString errorNumberText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString writeFailureText(const QString &file, const QString &systemText)
{
    static const std::pair<int, const char16_t *> meanings[] = {
        {ENOENT, u"目录不存在"},     {ENOTDIR, u"目录不存在"}, {EACCES, u"没有写入权限"},
        {EPERM, u"没有写入权限"},    {EROFS, u"文件系统只读"}, {ENOSPC, u"磁盘已满"},
        {EDQUOT, u"磁盘配额已用完"},
    };
    QString reason = systemText;
    for (const auto &[error, meaning] : meanings) {
        if (systemText == errorNumberText(error)) {
            reason = QString::fromUtf16(meaning);
            break;
        }
    }
    return u"无法写入文件“%1”：%2"_s.arg(file, reason);
}

int exportCommand(const AdminArguments &arguments, AdminIo &io)
{
    // export RUNDIR --table T [--site S] FILE
    const std::optional<LedgerTable> table = tableNamed(arguments.values.value(u"--table"_s));
    if (!table) {
        io.err << u"--table 须为 pending 或 approved\n"_s << adminUsage();
        return ExitUsage;
    }
    const QString site = arguments.values.value(u"--site"_s);
    const QString runDirectory = QDir(arguments.operands.at(0)).absolutePath();
    const QString file = QDir(arguments.operands.at(1)).absolutePath();
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != u"xls"_s && suffix != u"xlsx"_s) {
        io.err << u"导出失败：不能导出为“%1”：文件名须以 .xls 或 .xlsx 结尾\n"_s.arg(file);
        return ExitUsage;
    }
    // Said before the ledger is read: the system's words for it would only be "No such file".
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
        io.err << u"导出失败：%1\n"_s.arg(writeFailureText(file, errorNumberText(ENOENT)));
        return ExitFailed;
    }
    Database database;
    if (!openStore(runDirectory, database, StoreUse::Ledger, io))
        return ExitFailed;
    const LedgerLineRows rows(database, *table, site);
    if (!rows.isReady()) {
        io.err << u"无法读取明细：%1\n"_s.arg(rows.error());
        return ExitFailed;
    }
    const ExportResult result = exportRows(rows, site.isEmpty() ? tableName(*table) : site, file);
    if (result.outcome != ExportOutcome::Written) {
        // A refusal says why in our own words; a failure of the file system in the system's.
        io.err << u"导出失败：%1\n"_s.arg(result.outcome == ExportOutcome::Refused
                                              ? result.error
                                              : writeFailureText(file, result.error));
        return ExitFailed;
    }
    io.out << u"已导出 %1 行到 %2\n"_s.arg(rows.rowCount()).arg(file);
    return ExitOk;
}

} // namespace cxycg
