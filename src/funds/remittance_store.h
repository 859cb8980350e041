#pragma once

#include "data/ledger_records.h"
#include "masterdata/change_result.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace cxycg {

class Database;

// What the entry window's boxes hold: the day, the remitter's name, the amount as typed and the
// remark. The remittance number is never taken from the user.
struct RemittanceInput {
    QDate date;
    QString remitter;
    QString amount;
    QString remark;
};

// A listing of remittances in table order and the sum of their amounts.
struct RemittanceListing {
    QList<Remittance> rows;
    double total = 0;
};

// How the finance list was last filled, so a change made elsewhere rebuilds it the same way.
enum class FinanceListMode {
    None,   // not listed yet
    All,    // every remittance
    Filter, // one remitter's remittances between two days
};

struct RemittanceFilter {
    QString remitter;
    QDate from;
    QDate to;
};

// The shown forms of a stored amount: the two-decimal text and the Chinese capitals of the number
// it reads as. A text that is no number reads as 0.
QString amountFigures(const QString &storedAmount);
QString amountCapitals(const QString &storedAmount);

// The finance window's caption after a listing: the total of every remittance ("总汇入") or of
// the filtered ones ("合计").
QString financeCaption(FinanceListMode mode, double total);

// Every remittance. False when the store failed; *message then says so for the user.
bool listAllRemittances(Database &database, RemittanceListing *listing, QString *message);

// The remittances of one remitter dated from one day to another, both days included whatever the
// time of day. A filter without a remitter is refused before the store is asked.
ChangeResult listRemittances(Database &database, const RemittanceFilter &filter,
                             RemittanceListing *listing);

// The number the next remittance gets unless another workstation stores one first; for showing.
bool nextRemittanceNumberToShow(Database &database, QString *number);

// The remittance with the ID; *found is false when there is none. False when the store failed.
bool readRemittance(Database &database, qint64 id, Remittance *remittance, bool *found);

// Why an amount cannot be stored, or an empty text when it can: the money entry rule of every
// entry window (amountEntryRefusal), and an empty amount, which would count as 0, is asked for.
QString amountRefusal(const QString &amount);

// A new remittance with the next remittance number, taken in the storing transaction so two
// workstations never store one number. Refused when both the remitter and the amount are empty,
// or the amount is empty or not a number. *storedNumber receives the number it got.
ChangeResult addRemittance(Database &database, const RemittanceInput &input, QString *storedNumber);

// Writes the input over the remittance with the ID; its number stays. A remittance deleted
// meanwhile is reported, not passed over: a failure with *gone set.
ChangeResult correctRemittance(Database &database, qint64 id, const RemittanceInput &input,
                               bool *gone);

// Deletes the remittance with the ID once confirm() agrees. Without a chosen row (id 0) it is
// refused before anything is asked.
ChangeResult deleteRemittance(Database &database, qint64 id, const std::function<bool()> &confirm);

} // namespace cxycg
