/*
 * Captures screen or widget pictures, converts them to a requested depth, and cuts regions out;
 * captureRegionBmp chains captureWindow, copyRegion and the BMP encoder, converting widget units
 * to device pixels on the way.
 */
#include "widgets/screen_capture.h"

#include "widgets/bmp_encoder.h"

#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace cxycg {

QImage captureScreen(QScreen *screen, int bitsPerPixel)
{
    if (!screen)
        return {};
    const QImage picture = screen->grabWindow(0).toImage();
    if (picture.isNull())
        return {};
    int depth = bitsPerPixel;
    if (depth == 0)
        depth = screen->depth() <= 16 ? 16 : screen->depth() <= 24 ? 24 : 32;
    return bitmapWithDepth(picture, depth);
}

QImage captureWindow(QWidget *widget, int bitsPerPixel)
{
    // The window check covers widgets inside a minimised top-level window.
    if (!widget || !widget->isVisible() || widget->window()->isMinimized())
        return {};
    const QImage picture = widget->grab().toImage();
    if (picture.isNull())
        return {};
    return bitmapWithDepth(picture, bitsPerPixel);
}

QImage copyRegion(const QImage &source, int left, int top, int width, int height, QImage *target,
                  int targetLeft, int targetTop)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    QImage copy;
    if (target) {
        if (target->isNull())
            return {};
        // The drawing is done on a copy and written back to the target only at the end.
        copy = *target;
    } else {
        copy = QImage(width, height, source.format());
        copy.fill(Qt::black);
        targetLeft = 0;
        targetTop = 0;
    }
    {
        QPainter painter(&copy);
        // Source mode replaces the pixels, alpha included, instead of blending over them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(targetLeft, targetTop), source, QRect(left, top, width, height));
    }
    if (target)
        *target = copy;
    return copy;
}

QByteArray captureRegionBmp(QWidget *widget, int left, int top, std::optional<int> right,
                            std::optional<int> bottom, int bitsPerPixel)
{
    const QImage client = captureWindow(widget);
    if (client.isNull())
        return {};
    // The picture is in device pixels; the edges are in the widget's own units.
    const qreal ratio = client.devicePixelRatio();
    const int clientWidth = qRound(client.width() / ratio);
    const int clientHeight = qRound(client.height() / ratio);
    // A right of 20 with a left of 30 falls back to the full width.
    const int rightEdge = right && *right >= left ? *right : clientWidth;
    const int bottomEdge = bottom && *bottom >= top ? *bottom : clientHeight;
    // With ratio 2, left 10 and right 50 give device columns 20 to 99 inclusive, 80 pixels; the -1
    // keeps the right and bottom edges exclusive.
    const QRect region =
        QRect(QPoint(qRound(left * ratio), qRound(top * ratio)),
              QPoint(qRound(rightEdge * ratio) - 1, qRound(bottomEdge * ratio) - 1));
    const QImage part =
        copyRegion(client, region.left(), region.top(), region.width(), region.height());
    return bmpFileBytes(bitmapWithDepth(part, bitsPerPixel));
}

} // namespace cxycg
