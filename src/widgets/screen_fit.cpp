#include "widgets/screen_fit.h"

#include <QScreen>
#include <QWidget>

namespace cxycg {

QRect fitOnScreen(const QRect &wanted, const QRect &available, const QMargins &frame)
{
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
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

void keepOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QRect fitted =
        fitOnScreen(QRect(frame.topLeft(), client.size()), screen->availableGeometry(), margins);
    if (fitted.topLeft() != frame.topLeft())
        window->move(fitted.topLeft());
}

} // namespace cxycg
