#pragma once

#include <QPixmap>
#include <QWidget>

// The window background: a dark vertical gradient (ink, night, black) with a violet glow from
// the top-right corner and a blue glow from the bottom-left one. Screens put it behind their
// content; children are laid out on it as on any widget. The picture is drawn once per size.
class AppBackground : public QWidget
{
    Q_OBJECT
public:
    explicit AppBackground(QWidget *parent = nullptr);

    // The background of `size` (device-independent pixels) at `devicePixelRatio`.
    static QPixmap render(QSize size, qreal devicePixelRatio = 1.0);
    // `render`, kept for the last few sizes drawn (main thread).
    static QPixmap cached(QSize size, qreal devicePixelRatio);
    // Paints into `rect` of any widget, through that cache. A widget that paints it over its whole
    // area is known from then on as one that shows the window background (see `holderOf`).
    static void paint(QPainter &painter, const QRect &rect);
    // The nearest of `widget` and its ancestors within its window whose whole area shows the
    // window background as one picture of its size: an `AppBackground`, or a widget that paints
    // it with `paint`; none when there is none.
    static QWidget *holderOf(const QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
};
