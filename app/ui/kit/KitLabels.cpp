#include "app/ui/kit/KitLabels.h"

namespace KitLabels {

void setUp(QLabel *label, TextStyle style, const QColor &color, std::optional<QFont::Weight> weight)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(TextStyles::font(style, weight));
    setColor(label, color);
}

QLabel *make(const QString &text, TextStyle style, const QColor &color, std::optional<QFont::Weight> weight,
    QWidget *parent)
{
    auto *label = new QLabel(parent);
    setUp(label, style, color, weight);
    label->setText(text);
    return label;
}

QLabel *wrapping(const QString &text, TextStyle style, const QColor &color, std::optional<QFont::Weight> weight,
    QWidget *parent)
{
    QLabel *label = make(text, style, color, weight, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

void setColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

} // namespace KitLabels
