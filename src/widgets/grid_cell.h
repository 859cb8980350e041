#pragma once

#include <QColor>
#include <QString>

namespace cxycg {

// One cell of the advanced grid. An invalid colour and an empty alignment mean the grid's own
// look for the cell's row.
struct GridCell {
    QString text;
    QColor textColour;
    QColor background;
    Qt::Alignment alignment;
    bool readOnly = false;
};

} // namespace cxycg
