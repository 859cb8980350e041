/*
 * Animates a busy stripe: a 40 ms timer steps BusyPicture's frame through 45 values, and each
 * repaint turns the frame into a phase from 0 to just under 1 for paintBusyStripe. The timer runs
 * only while the picture is shown and the application is active, driven by show and hide events
 * and by application state changes. PictureWindow is a frameless tool window that hosts the
 * picture and centres itself over its parent.
 */
#include "widgets/picture_window.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QtMath>

namespace cxycg {

namespace {

constexpr int kFrameInterval = 40; // milliseconds; 25 frames a second
constexpr int kFramesPerPass = 45;
const QColor kTrack(0xe8, 0xee, 0xf5);
const QColor kTrackBorder(0xb8, 0xc6, 0xd6);
const QColor kStripe(0x3d, 0x7e, 0xc8);

} // namespace

void paintBusyStripe(QPainter &painter, const QRect &rect, qreal phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The half-pixel inset puts the one-pixel border on pixel centres under antialiasing.
    const QRectF track = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QPainterPath outline;
    outline.addRoundedRect(track, radius, radius);
    painter.fillPath(outline, kTrack);

    // The stripe enters from the left and leaves at the right, eased so it slows at the ends.
    const qreal stripeWidth = track.width() * 0.35;
    const qreal eased = (1 - std::cos(phase * M_PI)) / 2;
    // At eased 0 the stripe ends at the track's left edge; at 1 it starts at the right edge, so
    // each pass begins and ends with no stripe showing.
    const qreal left = track.left() - stripeWidth + eased * (track.width() + stripeWidth);
    QLinearGradient gradient(left, 0, left + stripeWidth, 0);
    QColor clear = kStripe;
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, kStripe);
    gradient.setColorAt(1, clear);
    // Clipping keeps the stripe's square ends inside the rounded track.
    painter.setClipPath(outline);
    painter.fillRect(QRectF(left, track.top(), stripeWidth, track.height()), gradient);
    painter.setClipping(false);

    painter.setPen(QPen(kTrackBorder, 1));
    painter.drawPath(outline);
    painter.restore();
}

BusyPicture::BusyPicture(QWidget *parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_timer.setInterval(kFrameInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // One pass is 45 frames of 40 ms, 1.8 seconds.
        m_frame = (m_frame + 1) % kFramesPerPass;
        update();
    });
    // A picture nobody looks at costs a wake-up 25 times a second: it rests while the user works
    // in another program.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this] { followApplicationState(); });
}

void BusyPicture::followApplicationState()
{
    if (isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive)
        m_timer.start();
    else
        m_timer.stop();
}

void BusyPicture::paintEvent(QPaintEvent *)
{
    // Drawn a little inside what the window shows of the picture, clear of the window's border.
    QRect shown = rect();
    if (parentWidget())
        shown &= QRect(mapFromParent(QPoint(0, 0)), parentWidget()->size());
    QPainter painter(this);
    paintBusyStripe(painter, shown.adjusted(0, 2, 0, -2), qreal(m_frame) / kFramesPerPass);
}

void BusyPicture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followApplicationState();
}

void BusyPicture::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

PictureWindow::PictureWindow(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    // Showing does not take focus from the window that is active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(153, 14);
    auto *picture = new BusyPicture(this);
    picture->move(4, 0);
}

void PictureWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(kTrackBorder);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PictureWindow::showOverParent()
{
    QWidget *over = parentWidget();
    const QPoint centre =
        over ? over->mapToGlobal(over->rect().center()) : screen()->geometry().center();
    move(centre - QPoint(width() / 2, height() / 2));
    show();
    raise();
}

} // namespace cxycg
