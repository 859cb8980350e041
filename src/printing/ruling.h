#pragma once

#include <QLineF>
#include <QList>
#include <QMap>

namespace cxycg {

// The rules of a printed page gathered before they are drawn: each cell names its own ruled
// edges, so the edge two cells share comes twice and a ruled row comes as one piece a cell.
// Pieces on one line that meet or overlap are joined into one rule, so the page is ruled with
// few lines in one call: a PDF holds a path command a line, and with square caps a joined rule
// covers the very dots its pieces did.
class Ruling {
public:
    // A piece from x1 to x2 at the height y, either way round.
    void addHorizontal(double y, double x1, double x2);
    // A piece from y1 to y2 at x, either way round.
    void addVertical(double x, double y1, double y2);

    // The joined rules: the horizontal ones from the top, each line's from the left, then the
    // vertical ones from the left, each line's from the top.
    QList<QLineF> lines() const;

private:
    // From, to; a line's pieces in the order they came.
    using Pieces = QList<std::pair<double, double>>;
    QMap<double, Pieces> m_horizontal; // by y
    QMap<double, Pieces> m_vertical;   // by x
};

} // namespace cxycg
