#pragma once

#include "data/record_set.h"

#include <QString>

namespace cxycg {

// The texts the printed documents use, read from the settings file after the login and again
// when the system defaults window closes.
struct PrintTexts {
    QString invoiceHeader;
    QString statementHeader;
    QString debtKeywords[3];
    double taxRate = 0;   // H rate, such as 0.03
    double taxFactor = 0; // Q factor, such as 1.03
    QString taxRateText;
};

// What the sales table window offers the windows that store purchase lines while it is open: they
// point its project list at the site they stored for and have it run its last query again. The
// sales table window implements it; the purchase entry and the import call it through the
// session, so neither includes the other.
class SalesTableRefresh {
public:
    virtual ~SalesTableRefresh() = default;
    // Selects the entry of its project list whose text equals the site, when there is one.
    virtual void selectProject(const QString &site) = 0;
    // Runs its last query again by its query mode: the month, the history or the current day.
    virtual void rerunLastQuery() = 0;
    // Puts the keyboard focus on its list.
    virtual void focusList() = 0;
};

// The sales table window asks the purchase entry window to load one line for correction: the
// line's site and ID, and whether it lives among the approved lines (the sales table window
// showed its approved mode) or the pending ones.
struct ModifyRequest {
    bool requested = false;
    QString site;
    qint64 id = -1;
    bool approvedLines = false;
};

// The sales table window opens the purchase entry window for a new line of its chosen project.
struct EntryRequest {
    bool requested = false;
    QString site;
};

// The state several windows share for the life of the process. One plain object, created by the
// program at start-up and handed to each window in its constructor; no window reaches for a
// global.
struct Session {
    QString runDirectory;
    QString machineKey;
    // The account of the operator who logged in; "admin" is the administrator.
    QString account;
    PrintTexts printTexts;
    DistinctFilters distinctFilters;
    ModifyRequest modifyRequest;
    EntryRequest entryRequest;
    // The sales table window while it exists (its marker), otherwise null. It sets and clears
    // this itself.
    SalesTableRefresh *salesTable = nullptr;
    // Raised by every press of the stock-in button since the program started; written to the
    // settings file after each stored line so the cash-flow window notices new purchases.
    qint64 changeCounter = 0;

    bool isAdministrator() const { return account == QLatin1String("admin"); }
};

} // namespace cxycg
