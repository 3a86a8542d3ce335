/*
 * The surface is painted by the wrapper while a layout insets the content above it, so the well
 * shows only where the content leaves its background transparent.
 */
#include "app/ui/projects/GlassField.h"

#include "app/ui/kit/GlassEditor.h"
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
    // Adding the content to this layout reparents it to the wrapper, which then deletes it along
    // with itself.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void GlassField::paintSurface(QPainter &painter, const QRectF &bounds, double cornerRadius)
{
    // Fields and editors wear the same well; only their padding differs.
    GlassEditor::paintWell(painter, bounds, cornerRadius);
}

GlassField *GlassField::lineField(const QString &placeholder, QLineEdit **field, QWidget *parent)
{
    auto *edit = new QLineEdit();
    edit->setFrame(false);
    edit->setPlaceholderText(placeholder);
    edit->setFont(TextStyles::font(TextStyle::body));
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; }"));
    // The out pointer is optional; the line edit has no parent until the GlassField constructor
    // adopts it.
    if (field)
        *field = edit;
    return new GlassField(edit, 12, parent);
}

void GlassField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), m_radius);
}
