#include "app/ui/kit/KitLabels.h"

namespace {

// A word-wrapped label whose smallest size is one line, not the whole text wrapped at its
// longest word: layouts then give it the height its actual width needs (height for width)
// instead of growing every row to that worst case.
class WrappingLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        const QSize hint = QLabel::minimumSizeHint();
        return {hint.width(), fontMetrics().height()};
    }

    QSize sizeHint() const override
    {
        const int width = QLabel::sizeHint().width();
        return {width, heightForWidth(width)};
    }

    // Measured as drawn: a label made selectable reports heights for a much narrower width.
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        const int inner = std::max(1, width - margins.left() - margins.right());
        const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, inner, 1 << 20), Qt::TextWordWrap, text());
        return bounds.height() + margins.top() + margins.bottom();
    }
};

} // namespace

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
    QLabel *label = new WrappingLabel(parent);
    setUp(label, style, color, weight);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keep the height-for-width flag that word wrap sets; a plain policy would drop it.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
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
