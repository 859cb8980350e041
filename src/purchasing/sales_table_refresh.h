#pragma once

#include <QObject>
#include <QString>

namespace cxycg {

// What the sales table window offers the windows that store purchase lines while it is open: they
// point its project list at the site they stored for and have it run its last query again. The
// sales table window implements it; the purchase entry and the import reach it through the
// SalesTableLink, so neither includes the other.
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

// Where the windows that store purchase lines find the sales table window while it is open. The
// program keeps one for its whole run and hands it to those windows; the sales table window
// attaches itself when it opens and detaches when it closes.
class SalesTableLink : public QObject {
public:
    void attach(SalesTableRefresh *window) { m_window = window; }
    void detach(SalesTableRefresh *window);
    SalesTableRefresh *window() const { return m_window; }

    // After lines were stored for a site, the sales table window, when it is open, shows that
    // site at once and runs its last query again half a second later, so the store has settled;
    // the wait is a timer, not a loop inside the caller's handler. Nothing happens when the
    // window is not open, or when it closes during the wait.
    void refreshAfterStore(const QString &site);

private:
    SalesTableRefresh *m_window = nullptr;
};

} // namespace cxycg
