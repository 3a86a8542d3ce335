#pragma once

#include <QFrame>

class QPainter;

// The glass panel look: a translucent violet-grey fill in a rounded rectangle with continuous
// corners and a 1-pt outline of the glass stroke over it. There is no blur of what lies behind
// on this platform; the fill is the flat stand-in. It adds no padding and no shadow.
class GlassPanel : public QFrame
{
    Q_OBJECT
public:
    explicit GlassPanel(double cornerRadius = 16, QWidget *parent = nullptr);

    double cornerRadius() const { return m_radius; }
    void setCornerRadius(double radius);

    // Draws the panel into `rect`.
    static void paint(QPainter &painter, const QRectF &rect, double cornerRadius);
    // The flat substitute of the translucent material.
    static QColor materialFill();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
};
