#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace cxycg {

// A window's place and size moved (and if need be shrunk) to lie on the screen's available area,
// so a window saved on a larger screen, or the defaults on a small one, never opens partly out
// of reach. The place is the frame's, the size the client area's, as move() and resize() take
// them: the frame (title bar and borders the window manager adds) must fit as well.
QRect fitOnScreen(const QRect &wanted, const QRect &available, const QMargins &frame = {});

// The title bar and borders the window manager puts around a shown window; none before it is
// shown.
QMargins frameMargins(const QWidget *window);

// Places a window not yet shown over the centre of `over`, moved in (and if need be shrunk) to
// lie on the screen's available area with its frame, taken to be as wide as that of `over`.
void placeOver(QWidget *window, const QWidget *over);

// Moves a shown window that has grown past its screen's edge back onto the screen, frame and
// all; a window taller than the screen keeps its title bar in reach.
void keepOnScreen(QWidget *window);

} // namespace cxycg
