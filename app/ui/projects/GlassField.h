#pragma once

#include <QWidget>

class QLineEdit;
class QPainter;

// The one look of text inputs: the content inset 12 left and right and 10 top and bottom, on a
// lavender rounded surface with a thin top-lit border drawn inside its edge. It does not change
// with focus, hover or the disabled state. The content's own chrome must be off.
class GlassField : public QWidget
{
    Q_OBJECT
public:
    explicit GlassField(QWidget *content, double cornerRadius = 12, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    static void paintSurface(QPainter &painter, const QRectF &bounds, double cornerRadius);
    // A one-line field with its frame off, wrapped in the surface (`field` set to the line edit).
    static GlassField *lineField(const QString &placeholder, QLineEdit **field, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    double m_radius;
};
