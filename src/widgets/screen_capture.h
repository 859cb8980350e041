#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

class QScreen;
class QWidget;

// Pictures of what the program shows: the whole screen, a window's client area, a part of a
// picture, and a region of a window as the bytes of a BMP file. A null picture or empty bytes
// mean nothing could be captured; the caller then writes no file.
namespace cxycg {

// The whole screen at its current size, in the depth asked for (16, 24 or 32; 0 the screen's
// own). Null when the window system gives no picture of the screen (an offscreen platform).
QImage captureScreen(QScreen *screen, int bitsPerPixel);

// The widget's client area (a top-level window without its frame), drawn by the widget itself,
// so a window partly covered or off the screen still comes out whole. Null for no widget, or
// one that is hidden, or that sits in a minimised window. bitsPerPixel 0 keeps the depth the
// drawing gives (32 bits).
QImage captureWindow(QWidget *widget, int bitsPerPixel = 0);

// The rectangle of the source picture (parts outside it stay black) into a new picture of that
// size in the source's format, or, when a target is given, into the target at targetLeft,
// targetTop, answering the target. Null for a null source or an empty rectangle.
QImage copyRegion(const QImage &source, int left, int top, int width, int height,
                  QImage *target = nullptr, int targetLeft = 0, int targetTop = 0);

// The region left..right, top..bottom (right and bottom exclusive) of the widget's client area
// as a BMP file in the depth. A right or bottom edge left out, or smaller than the left or top
// edge, stands for the client area's full width or height. Empty when the widget cannot be
// captured (hidden or minimised).
QByteArray captureRegionBmp(QWidget *widget, int left, int top, std::optional<int> right,
                            std::optional<int> bottom, int bitsPerPixel = 16);

} // namespace cxycg
