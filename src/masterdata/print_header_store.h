#pragma once

#include "masterdata/change_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace cxycg {

class Database;
struct DataComponents;

// The two kinds of print header a row of the header table carries: a statement header (for
// delivery notes and statements) and an invoice header. Each has its own name column, and a
// name is unique among the names of its kind only.
enum class HeaderKind { Statement, Invoice };

QString headerNameColumn(HeaderKind kind);
// The columns a header of the kind fills besides its name, in the order of the window's boxes:
// 收货单位, 送货单位, 联系人, 电话; or 购买方名称, 销售方名称, 发票代码, 税备注, 号码.
QStringList headerFieldColumns(HeaderKind kind);

// One header: its name and its fields in the order of headerFieldColumns().
struct PrintHeader {
    QString name;
    QStringList fields;
};

// The headers of the kind in table order, skipping rows without a name of that kind. False
// when the store failed (its words in lastError()).
bool listPrintHeaders(Database &database, HeaderKind kind, QList<PrintHeader> *headers);

// The distinct names of the kind's headers in table order of first appearance, as the lists that
// choose a header offer them. False when the store failed (its words in lastError()).
bool listPrintHeaderNames(Database &database, HeaderKind kind, QStringList *names);

// A new row with the header, its texts stored as typed; the other kind's columns stay empty.
// Refused when the name is empty or a header of the kind has it.
ChangeResult addPrintHeader(DataComponents &data, HeaderKind kind, const PrintHeader &header);

// Writes the header into the first row whose name of the kind is the selected name. The new name
// is not tested against the other headers', and the other kind's columns of the row stay.
ChangeResult changePrintHeader(DataComponents &data, HeaderKind kind, const QString &selectedName,
                               const PrintHeader &header);

// Deletes the whole row of the first header of the kind with the selected name, once confirm()
// agrees; the other kind's header, if the row carries one, goes with it.
ChangeResult deletePrintHeader(DataComponents &data, HeaderKind kind, const QString &selectedName,
                               const std::function<bool()> &confirm);

} // namespace cxycg
