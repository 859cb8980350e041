#pragma once

#include <QSet>
#include <QString>

namespace cxycg {

// Accumulates the values of a list so each distinct non-empty value passes once, in order of
// first appearance; the comparison is exact and case-sensitive.
class DistinctFilter {
public:
    void reset() { m_seen.clear(); }
    // The value the first time it is seen, otherwise an empty text.
    QString pass(const QString &value)
    {
        if (m_seen.contains(value))
            return {};
        m_seen.insert(value);
        return value;
    }

private:
    QSet<QString> m_seen;
};

} // namespace cxycg
