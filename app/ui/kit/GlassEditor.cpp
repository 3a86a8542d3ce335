/*
 * Wraps an editor in a padded widget and paints the well behind it. The constructor first makes
 * the editor's own background transparent, as an opaque one would cover what `paintEvent()` draws
 * on the parent. Both the clearing and the painting are static and keep no state, so they work on
 * widgets and painters outside this class too.
 */
#include "app/ui/kit/GlassEditor.h"

#include "app/compose/ContinuousCorners.h"
#include "app/ui/kit/BrandPalette.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

GlassEditor::GlassEditor(QWidget *editor, std::optional<double> minHeight, double cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_minHeight(minHeight)
    , m_radius(cornerRadius)
{
    setObjectName(QStringLiteral("glassEditor"));
    clearBackground(editor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    layout->addWidget(editor, 0, Qt::AlignVCenter);
    // The height is set on the whole widget: 80 leaves 60 for the editor between two paddings of
    // 10. A fraction is rounded up, so 80.5 becomes 81.
    if (m_minHeight)
        setMinimumHeight(int(std::ceil(*m_minHeight)));
}

void GlassEditor::clearBackground(QWidget *editor)
{
    if (auto *frame = qobject_cast<QFrame *>(editor))
        frame->setFrameShape(QFrame::NoFrame);
    // A scroll area shows its content on a viewport, a widget with its own fill and palette, so
    // that one is cleared as well as the editor.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(editor)) {
        area->viewport()->setAutoFillBackground(false);
        QPalette palette = area->viewport()->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        area->viewport()->setPalette(palette);
    }
    editor->setAutoFillBackground(false);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
}

void GlassEditor::paintWell(QPainter &painter, const QRectF &rect, double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousCorners::roundedRect(rect, cornerRadius), BrandPalette::lavenderEdge);
    // The edge lies wholly inside the well: the shape is inset by half the line width.
    const QRectF edge = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // The gradient runs straight down, so both of its ends share the same x.
    QLinearGradient gradient(QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom()));
    gradient.setColorAt(0, BrandPalette::withOpacity(Qt::white, 0.22));
    gradient.setColorAt(1, BrandPalette::withOpacity(Qt::white, 0.06));
    QPen pen(QBrush(gradient), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousCorners::roundedRect(edge, cornerRadius));
    painter.restore();
}

void GlassEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintWell(painter, QRectF(rect()), m_radius);
}
