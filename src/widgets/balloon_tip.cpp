#include "widgets/balloon_tip.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace cxycg {

namespace {

constexpr int kPointerHeight = 10;
constexpr int kPointerHalfWidth = 8;
constexpr int kPointerInset = 24; // from the balloon's left edge to the pointer's tip
constexpr int kRadius = 6;
constexpr int kPaddingX = 12;
constexpr int kPaddingY = 8;
constexpr int kMaxTextWidth = 360;

const QPoint kCursorOffset(0, -20);
const QPoint kAnchorOffset(100, 30);

const QColor kFill(0xff, 0xfb, 0xdc);
const QColor kBorder(0xc8, 0xb2, 0x6a);
const QColor kTextColour(0x33, 0x33, 0x33);

QRect screenAround(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry()
                  : QRect(point - QPoint(2000, 2000), QSize(4000, 4000));
}

// How long a note stays up: a few seconds, longer for notes that take longer to read.
int displayTimeFor(const QString &text)
{
    return std::clamp(2000 + 80 * int(text.size()), 3000, 8000);
}

} // namespace

BalloonPlacement placeBalloon(const QSize &size, const QPoint &target, const QRect &screen)
{
    BalloonPlacement placement;
    const int maxLeft = std::max(screen.left(), screen.right() + 1 - size.width());
    const int left = std::clamp(target.x() - kPointerInset, screen.left(), maxLeft);
    int top = target.y() - size.height();
    if (top < screen.top()) {
        top = target.y();
        placement.pointerOnTop = true;
    }
    placement.frame = QRect(QPoint(left, top), size);
    return placement;
}

// The balloon lets clicks through to what lies under it: a note that pops up over the button the
// user is about to press must not swallow the press.
BalloonTip::BalloonTip(QWidget *window)
    : QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput)
{
    setObjectName(u"气球提示框1"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

BalloonTip *BalloonTip::of(QWidget *window)
{
    auto *balloon = window->findChild<BalloonTip *>(u"气球提示框1"_s, Qt::FindDirectChildrenOnly);
    return balloon ? balloon : new BalloonTip(window);
}

void BalloonTip::showAt(const QPoint &globalTarget, const QString &text)
{
    m_text = text;
    m_target = globalTarget;

    QSize size = bodySize();
    if (m_pointerVisible)
        size.rheight() += kPointerHeight;
    const BalloonPlacement placement = placeBalloon(size, globalTarget, screenAround(globalTarget));
    m_pointerOnTop = placement.pointerOnTop;
    setGeometry(placement.frame);

    // The shape is cut out of the window so the rounded corners and the pointer work without a
    // compositing window manager.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));

    show();
    // The window flag alone does not make the note transparent to clicks on X11 (seen with Qt 6.4:
    // the input shape it sets at creation is lost by the time the window is mapped); setting it
    // again on the shown window does, and a note shown again needs it again.
    if (QWindow *native = windowHandle()) {
        native->setFlag(Qt::WindowTransparentForInput, false);
        native->setFlag(Qt::WindowTransparentForInput, true);
    }
    raise();
    update();
    // Any click, wherever it lands, puts the note away; but not the click that raised it (a note
    // shown when a click gives a box the focus), which is still on its way to its widgets: the
    // watch starts once the events at hand are handled.
    qApp->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            qApp->installEventFilter(this);
    });
    m_hideTimer.start(m_displayTime > 0 ? m_displayTime : displayTimeFor(text));
}

void BalloonTip::showAtCursor(const QString &text)
{
    showAt(QCursor::pos() + kCursorOffset, text);
}

void BalloonTip::showBeside(const QWidget *anchor, const QString &text)
{
    showAt(anchor->mapToGlobal(kAnchorOffset), text);
}

QSize BalloonTip::bodySize() const
{
    const QRect textRect =
        fontMetrics().boundingRect(QRect(0, 0, kMaxTextWidth, 10000), Qt::TextWordWrap, m_text);
    return textRect.size() + QSize(2 * kPaddingX, 2 * kPaddingY);
}

QRect BalloonTip::bodyRect() const
{
    if (!m_pointerVisible)
        return rect();
    return m_pointerOnTop ? rect().adjusted(0, kPointerHeight, 0, 0)
                          : rect().adjusted(0, 0, 0, -kPointerHeight);
}

QPainterPath BalloonTip::outline() const
{
    const QRectF body = QRectF(bodyRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, kRadius, kRadius);
    if (!m_pointerVisible)
        return path;

    // The tip touches the target; its base stays clear of the rounded corners, so the pointer
    // leans when the balloon had to move sideways to stay on the screen.
    const qreal tipX = std::clamp<qreal>(m_target.x() - x() + 0.5, 1, width() - 1);
    const qreal baseX = std::clamp<qreal>(tipX, body.left() + kRadius + kPointerHalfWidth,
                                          body.right() - kRadius - kPointerHalfWidth);
    const qreal baseY = m_pointerOnTop ? body.top() + 1 : body.bottom() - 1;
    const qreal tipY = m_pointerOnTop ? 0 : height();
    QPainterPath pointer;
    pointer.moveTo(baseX - kPointerHalfWidth, baseY);
    pointer.lineTo(tipX, tipY);
    pointer.lineTo(baseX + kPointerHalfWidth, baseY);
    pointer.closeSubpath();
    return path.united(pointer);
}

void BalloonTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kBorder, 1));
    painter.setBrush(kFill);
    painter.drawPath(outline());

    painter.setPen(kTextColour);
    painter.drawText(bodyRect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

bool BalloonTip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress ||
        event->type() == QEvent::NonClientAreaMouseButtonPress) {
        hide();
    }
    return QWidget::eventFilter(watched, event);
}

void BalloonTip::hideEvent(QHideEvent *event)
{
    m_hideTimer.stop();
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

} // namespace cxycg
