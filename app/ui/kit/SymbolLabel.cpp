/*
 * Puts a symbol and a wrapping text in one row and keeps the two in step. Both take the same
 * colour, and the symbol's size is derived from the text style. The setters pass straight on to
 * the two child widgets, which hold the state.
 */
#include "app/ui/kit/SymbolLabel.h"

#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>

SymbolLabel::SymbolLabel(const QString &symbol, const QString &text, TextStyle style, const QColor &color,
    std::optional<QFont::Weight> weight, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Two pixels above the text size: callout at 13 gives a 15 pixel symbol.
    const int size = TextStyles::spec(style).pixelSize + 2;
    m_icon = new SymbolIcon(symbol, color, size, this);
    m_label = KitLabels::wrapping(text, style, color, weight, this);
    // Aligned to the top so the symbol stays beside the first line when the text wraps.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_label, 1);
}

// Delegates to the other constructor. Without `bold` it passes no weight rather than a normal one,
// so a style with a heavier weight, such as headline, is not forced lighter.
SymbolLabel::SymbolLabel(
    const QString &symbol, const QString &text, const QColor &color, TextStyle style, bool bold, QWidget *parent)
    : SymbolLabel(symbol, text, style, color, bold ? std::optional(QFont::Bold) : std::nullopt, parent)
{
}

void SymbolLabel::setText(const QString &text)
{
    if (m_label->text() != text)
        m_label->setText(text);
}

QString SymbolLabel::text() const
{
    return m_label->text();
}

void SymbolLabel::setSymbol(const QString &symbol)
{
    m_icon->setName(symbol);
}

void SymbolLabel::setColor(const QColor &color)
{
    m_icon->setColor(color);
    KitLabels::setColor(m_label, color);
}
