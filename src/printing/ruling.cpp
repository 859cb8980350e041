/*
 * Collects ruled pieces per line and joins each line's touching or overlapping pieces when the
 * rules are asked for.
 */
#include "printing/ruling.h"

#include <algorithm>

namespace cxycg {
namespace {

// The pieces of one line joined where they meet or overlap, from the smallest.
QList<std::pair<double, double>> joined(QList<std::pair<double, double>> pieces)
{
    // Sorted by start so one pass suffices: a piece starting at or before the last rule's end
    // extends it, so (0,10), (10,20) and (25,30) give (0,20) and (25,30).
    std::sort(pieces.begin(), pieces.end());
    QList<std::pair<double, double>> rules;
    for (const auto &piece : std::as_const(pieces)) {
        if (!rules.isEmpty() && piece.first <= rules.last().second)
            rules.last().second = std::max(rules.last().second, piece.second);
        else
            rules.append(piece);
    }
    return rules;
}

} // namespace

void Ruling::addHorizontal(double y, double x1, double x2)
{
    // Pieces join only on exactly the same y key; minmax stores each piece from its smaller end.
    m_horizontal[y].append(std::minmax(x1, x2));
}

void Ruling::addVertical(double x, double y1, double y2)
{
    m_vertical[x].append(std::minmax(y1, y2));
}

QList<QLineF> Ruling::lines() const
{
    QList<QLineF> lines;
    for (auto line = m_horizontal.cbegin(); line != m_horizontal.cend(); ++line) {
        for (const auto &[from, to] : joined(line.value()))
            lines.append(QLineF(from, line.key(), to, line.key()));
    }
    for (auto line = m_vertical.cbegin(); line != m_vertical.cend(); ++line) {
        for (const auto &[from, to] : joined(line.value()))
            lines.append(QLineF(line.key(), from, line.key(), to));
    }
    return lines;
}

} // namespace cxycg
