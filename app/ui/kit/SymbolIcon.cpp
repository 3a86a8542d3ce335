/*
 * Paints a catalogue symbol at a fixed square size, either in one colour or through a gradient.
 * The setters only store a value and schedule a repaint; all drawing happens in paintEvent. A
 * plain colour goes straight to the widget, while a gradient takes a detour over an image that
 * serves as a mask. Rotation is applied to the painter before that choice, so it works for both.
 */
#include "app/ui/kit/SymbolIcon.h"

#include "app/compose/SymbolCatalog.h"

#include <QImage>
#include <QPainter>

SymbolIcon::SymbolIcon(const QString &name, QColor color, int size, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_color(color)
    , m_size(size)
{
    setFixedSize(size, size);
    // Mouse events reach the widget behind, so an icon inside a clickable row does not swallow the
    // press.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void SymbolIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

// Repaints without comparing first, unlike the other setters. While a gradient is set, the colour
// is kept but not drawn.
void SymbolIcon::setGradient(std::optional<QLinearGradient> gradient)
{
    m_gradient = std::move(gradient);
    update();
}

void SymbolIcon::setRotation(double degrees)
{
    if (degrees == m_rotation)
        return;
    m_rotation = degrees;
    update();
}

QSize SymbolIcon::sizeHint() const
{
    return {m_size, m_size};
}

void SymbolIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_rotation != 0) {
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(m_rotation);
        painter.translate(-width() / 2.0, -height() / 2.0);
    }
    if (!m_gradient) {
        SymbolCatalog::paint(painter, m_name, rect(), m_color);
        return;
    }
    // Coverage in white, then the gradient through it.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    // The image holds physical pixels, and this lets the code below draw in widget coordinates. A
    // 14 pixel icon at ratio 2 gets a sharp 28 × 28 image.
    layer.setDevicePixelRatio(devicePixelRatioF());
    // A new QImage has undefined contents, and leftover alpha would let the gradient show outside
    // the symbol.
    layer.fill(Qt::transparent);
    {
        QPainter q(&layer);
        SymbolCatalog::paint(q, m_name, rect(), Qt::white);
        // SourceIn keeps the gradient only where the symbol has left coverage, scaled by its
        // alpha, so the smooth edges survive.
        q.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Works on a copy whose ends are moved to the top left and bottom right corners. Only the
        // caller's colour stops count; its start and end points are ignored.
        QLinearGradient gradient = *m_gradient;
        gradient.setStart(0, 0);
        gradient.setFinalStop(width(), height());
        q.fillRect(rect(), gradient);
    }
    painter.drawImage(QPointF(0, 0), layer);
}
