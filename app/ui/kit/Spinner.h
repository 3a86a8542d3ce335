#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small indeterminate progress spinner: twelve spokes fading round. It turns only while shown
// and while the animation policy allows; otherwise it stands still.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int size = 14, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

    // Draws the spinner into `rect` at `phase` (0…1 of a turn).
    static void paint(QPainter &painter, const QRectF &rect, const QColor &color, double phase);
    // The phase now, shared by every spinner so they turn in step.
    static double currentPhase();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    int m_size;
    QTimer m_timer;
};
