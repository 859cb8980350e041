#pragma once

#include "data/ledger_records.h"
#include "masterdata/change_result.h"

#include <QList>
#include <QString>
#include <functional>

namespace cxycg {

class Database;
struct DataComponents;

// Every remitter in table order. False when the store failed (its words in lastError()).
bool listRemitters(Database &database, QList<Remitter> *remitters);

// The number the next new remitter is given, for showing; see peekNextRunningNumber().
bool nextRemitterNumberToShow(Database &database, QString *number);

// A new remitter under the typed name, trimmed, with the next remitter number. Refused when
// the name is empty, only blanks, or already there.
ChangeResult addRemitter(DataComponents &data, const QString &typedName);

// Deletes the remitter with the number once confirm() agrees. A remitter that a remittance
// names is kept, and the user is not asked; a remitter without a number (none chosen) is
// refused before anything is asked.
ChangeResult deleteRemitter(DataComponents &data, const Remitter &remitter,
                            const std::function<bool()> &confirm);

} // namespace cxycg
