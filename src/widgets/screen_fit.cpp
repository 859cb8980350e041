/*
 * Keeps windows on the available screen area: fitOnScreen works on the frame-inclusive rectangle
 * and returns the client size, and the other functions build its input from a window's frame and
 * client geometry.
 */
#include "widgets/screen_fit.h"

#include <QScreen>
#include <QWidget>

namespace cxycg {

QRect fitOnScreen(const QRect &wanted, const QRect &available, const QMargins &frame)
{
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    // A client of 1000 x 700 with frame margins 8, 30, 8, 8 needs 1016 x 738; on a 720-high area
    // it becomes 1016 x 720, and the client returned is 1000 x 682.
    QRect fitted(wanted.topLeft(), (wanted.size() + frameSize).boundedTo(available.size()));
    if (fitted.right() > available.right())
        fitted.moveRight(available.right());
    if (fitted.bottom() > available.bottom())
        fitted.moveBottom(available.bottom());
    if (fitted.left() < available.left())
        fitted.moveLeft(available.left());
    if (fitted.top() < available.top())
        fitted.moveTop(available.top());
    fitted.setSize(fitted.size() - frameSize);
    return fitted;
}

QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

void placeOver(QWidget *window, const QWidget *over)
{
    QRect place(QPoint(), window->size());
    place.moveCenter(over->geometry().center());
    const QMargins frame = frameMargins(over);
    if (const QScreen *screen = over->screen()) {
        // The centre is the client's; shifting by the frame's left and top gives the frame
        // position that move() takes.
        place.translate(-frame.left(), -frame.top());
        place = fitOnScreen(place, screen->availableGeometry(), frame);
    }
    window->resize(place.size());
    window->move(place.topLeft());
}

void keepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    // Built from the frame's corner and the client size, the form fitOnScreen expects.
    const QRect fitted = fitOnScreen(QRect(frame.topLeft(), client.size()),
                                     screen->availableGeometry(), frameMargins(window));
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}

} // namespace cxycg
