#include "app/ui/projects/GlassField.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/TextStyle.h"

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

GlassField::GlassField(QWidget *content, double cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
    , m_radius(cornerRadius)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void GlassField::paintSurface(QPainter &painter, const QRectF &bounds, double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::roundedRect(bounds, cornerRadius), BrandPalette::lavenderEdge);
    // Half the line width in, so the whole border lies inside the surface.
    QLinearGradient light(bounds.topLeft(), bounds.bottomLeft());
    light.setColorAt(0, BrandPalette::withOpacity(Qt::white, 0.22));
    light.setColorAt(1, BrandPalette::withOpacity(Qt::white, 0.06));
    QPen pen(QBrush(light), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousCorners::roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius));
    painter.restore();
}

GlassField *GlassField::lineField(const QString &placeholder, QLineEdit **field, QWidget *parent)
{
    auto *edit = new QLineEdit();
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    edit->setFont(TextStyles::font(TextStyle::body));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; }"));
    if (field)
        *field = edit;
    return new GlassField(edit, 12, parent);
}

void GlassField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), m_radius);
}
