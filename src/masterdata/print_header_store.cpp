/*
 * Reads and writes the two kinds of print header kept side by side in the header table.
 * headerColumns maps a kind to its name column followed by its field columns. Both the read in
 * listPrintHeaders and the write in writeHeader walk that list in the same order, so fields[i]
 * always meets the kind's i-th field column. Adding checks uniqueness on the kind's name column
 * only. Changing and deleting find the first row whose name of the kind equals the selected name.
 * All three pass the same audit event, and their outcome reaches the windows as a ChangeResult
 * carrying the texts to show.
 */
#include "masterdata/print_header_store.h"

#include "data/audited_change.h"
#include "data/data_components.h"
#include "data/ledger_records.h"
#include "data/table_access.h"

namespace cxycg {
namespace {

using namespace Qt::StringLiterals;

const QString fillInContent = u"请仔细填写内容"_s;

ChangeResult writeFailed(const QString &error)
{
    // The store's words follow the fixed prefix; add and change use this, while delete builds its
    // own text.
    return ChangeResult::failed(u"写入数据失败，原因为："_s + error);
}

PrintHeaderColumn nameColumnOf(HeaderKind kind)
{
    return kind == HeaderKind::Statement ? PrintHeaderColumn::StatementName
                                         : PrintHeaderColumn::InvoiceName;
}

// The columns of the kind's fields, in the order of the window's boxes.
QList<PrintHeaderColumn> fieldColumnsOf(HeaderKind kind)
{
    using C = PrintHeaderColumn;
    // A statement has four field columns and an invoice five, the same counts as the window's two
    // groups of boxes.
    if (kind == HeaderKind::Statement)
        return {C::Receiver, C::Deliverer, C::Contact, C::Phone};
    return {C::Buyer, C::Seller, C::InvoiceCode, C::TaxRemark, C::InvoiceNumber};
}

// The name column and the field columns of the kind, as the table counts them.
QList<int> headerColumns(HeaderKind kind)
{
    // Position 0 is always the name column, so a statement gives five columns: name, receiver,
    // deliverer, contact, phone.
    QList<int> columns{at(nameColumnOf(kind))};
    for (PrintHeaderColumn column : fieldColumnsOf(kind))
        columns << at(column);
    return columns;
}

// The header written into the kind's columns of the row; the other kind's stay.
void writeHeader(PrintHeaderRow *row, HeaderKind kind, const PrintHeader &header)
{
    const QList<int> columns = headerColumns(kind);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // value() gives an empty text past the end of fields, so a header with too few fields
        // blanks the remaining columns.
        const QString text = i == 0 ? header.name : header.fields.value(i - 1);
        printHeaderTable().readValue(row, columns.at(i), text);
    }
}

// The first row whose name of the kind is the given name.
ColumnConditions headerNamed(HeaderKind kind, const QString &name)
{
    return {{at(nameColumnOf(kind)), name}};
}

const AuditEvent headerChanged = actionEvent(AuditAction::HeaderChanged);

} // namespace

QString headerNameColumn(HeaderKind kind)
{
    return printHeaderTable().columnName(nameColumnOf(kind));
}

QStringList headerFieldColumns(HeaderKind kind)
{
    QStringList names;
    for (PrintHeaderColumn column : fieldColumnsOf(kind))
        names << printHeaderTable().columnName(column);
    return names;
}

bool listPrintHeaders(Database &database, HeaderKind kind, QList<PrintHeader> *headers)
{
    // Cleared first, so a caller gets an empty list when the read fails.
    headers->clear();
    const QList<int> columns = headerColumns(kind);
    const StoredTable &table = printHeaderTable().stored();
    QList<QVariantList> rows;
    QString error;
    // No condition: every row is read, and rows lacking a name of this kind are skipped below.
    if (!table.select(database, columns, {}, &rows, &error)) {
        // The error is put on the database so callers can read it through lastError().
        database.setLastError(error);
        return false;
    }
    for (const QVariantList &row : std::as_const(rows)) {
        // Rows without a name of the kind carry only the other kind's header.
        const QString name = record_columns::readText(row.first());
        if (name.isEmpty())
            continue;
        QStringList fields;
        for (qsizetype i = 1; i < row.size(); ++i)
            fields << record_columns::readText(row.at(i));
        headers->append({name, fields});
    }
    return true;
}

bool listPrintHeaderNames(Database &database, HeaderKind kind, QStringList *names)
{
    return distinctValues(database, LedgerTable::PrintHeaders, headerNameColumn(kind), {}, names);
}

ChangeResult addPrintHeader(DataComponents &data, HeaderKind kind, const PrintHeader &header)
{
    // An empty name is refused before the store is touched.
    if (header.name.isEmpty())
        return ChangeResult::refused(fillInContent);
    PrintHeaderRow row;
    writeHeader(&row, kind, header);
    QString error;
    // Uniqueness is checked on this kind's name column only, so the other kind may already use the
    // same name.
    switch (addUniqueRecord(data.shared, printHeaderTable(), row, at(nameColumnOf(kind)),
                            std::nullopt, headerChanged, &error)) {
    case UniqueRowOutcome::Stored:
        return ChangeResult::done();
    case UniqueRowOutcome::Taken:
        return ChangeResult::refused(u"已存在名称无需重复添加！！"_s);
    case UniqueRowOutcome::Failed:
        break;
    }
    return writeFailed(error);
}

ChangeResult changePrintHeader(DataComponents &data, HeaderKind kind, const QString &selectedName,
                               const PrintHeader &header)
{
    if (header.name.isEmpty())
        return ChangeResult::refused(fillInContent);
    // An empty name names no row.
    QString error;
    // The lambda writes the typed header into the row that was found.
    const RecordLookup changed =
        selectedName.isEmpty()
            ? RecordLookup::Missing
            : updateAudited<PrintHeaderRow>(
                  data.shared, printHeaderTable(), headerNamed(kind, selectedName),
                  [kind, &header](PrintHeaderRow *row) { writeHeader(row, kind, header); },
                  headerColumns(kind), headerChanged, &error);
    switch (changed) {
    case RecordLookup::Found:
        return ChangeResult::done();
    case RecordLookup::Missing:
        // Missing, which includes an empty selection, is a refusal, so the window keeps the typed
        // texts.
        return ChangeResult::refused(u"修改错误！！"_s);
    case RecordLookup::Failed:
        break;
    }
    return writeFailed(error);
}

ChangeResult deletePrintHeader(DataComponents &data, HeaderKind kind, const QString &selectedName,
                               const std::function<bool()> &confirm)
{
    // The question comes first; declining gives Ignored with no message, and the store is not
    // touched.
    if (!confirm())
        return ChangeResult::ignored();
    PrintHeaderRow removed;
    QString error;
    const RecordLookup gone =
        selectedName.isEmpty()
            ? RecordLookup::Missing
            : removeAudited(data.shared, printHeaderTable(), headerNamed(kind, selectedName),
                            headerChanged, &removed, &error);
    switch (gone) {
    case RecordLookup::Found:
        return ChangeResult::done();
    case RecordLookup::Missing:
        // A missing header and a store failure both come back as Failed, told apart only by the
        // reason text.
        error = u"没有名为“%1”的抬头"_s.arg(selectedName);
        break;
    case RecordLookup::Failed:
        break;
    }
    return ChangeResult::failed(u"删除失败!"_s + error);
}

} // namespace cxycg
