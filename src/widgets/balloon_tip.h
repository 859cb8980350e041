#pragma once

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

class QPainterPath;

namespace cxycg {

// Where a balloon goes on the screen. The frame includes the pointer triangle; the pointer sits
// on the frame's lower edge when the balloon is above its target and on the upper edge when there
// was no room above and the balloon went below.
struct BalloonPlacement {
    QRect frame;
    bool pointerOnTop = false;
};

// Puts a balloon of the given size (pointer included) above the target point, its pointer a
// little in from the left, moved sideways to stay on the screen and flipped below the target
// when the screen ends above it.
BalloonPlacement placeBalloon(const QSize &size, const QPoint &target, const QRect &screen);

// A small frameless note, rounded and light yellow, whose pointer touches a point on the screen.
// It never takes the focus or a click, hides itself after a few seconds or at the next click
// anywhere (which goes on to what it was aimed at), and shows the next note in place of the
// current one. Each window has one, named "气球提示框1".
class BalloonTip : public QWidget {
    Q_OBJECT

public:
    explicit BalloonTip(QWidget *window = nullptr);

    // The window's balloon, created on first use.
    static BalloonTip *of(QWidget *window);

    void showAt(const QPoint &globalTarget, const QString &text);
    // At the mouse pointer, 20 pixels above it.
    void showAtCursor(const QString &text);
    // Beside a control: 100 pixels right of its left edge, 30 pixels below its top.
    void showBeside(const QWidget *anchor, const QString &text);

    QString text() const { return m_text; }
    // The screen point the balloon points at.
    QPoint target() const { return m_target; }

    void setPointerVisible(bool visible) { m_pointerVisible = visible; }
    bool isPointerVisible() const { return m_pointerVisible; }

    // Milliseconds until the balloon hides itself; 0 lets the length of the text decide.
    void setDisplayTime(int milliseconds) { m_displayTime = milliseconds; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QSize bodySize() const;
    QRect bodyRect() const;
    QPainterPath outline() const;

    QString m_text;
    QPoint m_target;
    bool m_pointerVisible = true;
    bool m_pointerOnTop = false;
    int m_displayTime = 0;
    QTimer m_hideTimer;
};

} // namespace cxycg
