#pragma once

#include <QObject>

namespace cxycg {

// What the cash-flow window offers the living-expenses window: after an expense was stored,
// corrected or deleted, it adds up the living expenses again and recomputes its funds overview,
// whose remaining cash they are subtracted from.
class CashFlowRecompute {
public:
    virtual ~CashFlowRecompute() = default;
    virtual void recomputeAfterExpenses() = 0;
};

// Where the living-expenses window finds the cash-flow window while it is open. The program keeps
// one for its whole run; the cash-flow window attaches itself when it opens and detaches when it
// closes, so no window ever holds a pointer to a closed one. A window that is destroyed while
// still attached is forgotten as well: attach() watches the QObject it is given.
class CashFlowLink : public QObject {
public:
    void attach(CashFlowRecompute *window, QObject *lifetime = nullptr);
    void detach(CashFlowRecompute *window);
    CashFlowRecompute *window() const { return m_window; }

    // Asks the cash-flow window, when one is open, to recompute; nothing happens otherwise.
    void expensesChanged();

private:
    CashFlowRecompute *m_window = nullptr;
    QMetaObject::Connection m_watch;
};

} // namespace cxycg
