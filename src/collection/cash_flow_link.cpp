/*
 * Keeps at most one attached window, replacing it on each attach and clearing it on detach or when
 * the object given to attach is destroyed.
 */
#include "collection/cash_flow_link.h"

namespace cxycg {

void CashFlowLink::attach(CashFlowRecompute *window, QObject *lifetime)
{
    disconnect(m_watch);
    m_window = window;
    if (lifetime) {
        m_watch = connect(lifetime, &QObject::destroyed, this, [this, window] { detach(window); });
    }
}

void CashFlowLink::detach(CashFlowRecompute *window)
{
    // A window that is no longer the attached one cannot clear a newer window by detaching late.
    if (m_window != window)
        return;
    disconnect(m_watch);
    m_window = nullptr;
}

void CashFlowLink::expensesChanged()
{
    if (m_window)
        m_window->recomputeAfterExpenses();
}

} // namespace cxycg
