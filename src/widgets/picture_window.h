#pragma once

#include <QTimer>
#include <QWidget>

class QPainter;

namespace cxycg {

// Paints one frame of the busy picture: a soft track with a bright stripe gliding across it.
// The phase runs from 0 to 1 over one pass.
void paintBusyStripe(QPainter &painter, const QRect &rect, qreal phase);

// The animated busy picture, 145 x 15 pixels.
class BusyPicture : public QWidget {
    Q_OBJECT

public:
    explicit BusyPicture(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(145, 15); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Moves while shown and the program is the one in use.
    void followApplicationState();

    QTimer m_timer;
    int m_frame = 0;
};

// The small borderless window that tells the user a long list is being filled. The window that
// fills the list creates it, shows it over its own centre (not modal) and destroys it when the
// list is full; the busy picture moves whenever the fill lets events through.
class PictureWindow : public QWidget {
    Q_OBJECT

public:
    explicit PictureWindow(QWidget *parent);

    // Shows the window over the centre of its parent.
    void showOverParent();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace cxycg
