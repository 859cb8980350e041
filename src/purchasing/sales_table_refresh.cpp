/*
 * Selects the stored site at once, then after a half-second timer reruns the sales table window's
 * last query and focuses its list.
 */
#include "purchasing/sales_table_refresh.h"

#include <QTimer>

namespace cxycg {

namespace {
constexpr int settleDelayMs = 500;
}

void SalesTableLink::detach(SalesTableRefresh *window)
{
    // Detaching a window that is not the attached one changes nothing.
    if (m_window == window)
        m_window = nullptr;
}

void SalesTableLink::refreshAfterStore(const QString &site)
{
    if (!m_window)
        return;
    m_window->selectProject(site);
    QTimer::singleShot(settleDelayMs, this, [this] {
        // The window may have closed during the wait.
        if (!m_window)
            return;
        m_window->rerunLastQuery();
        m_window->focusList();
    });
}

} // namespace cxycg
