/*
 * Wraps a plain text onto a limited number of lines and draws them. The wrapping is worked out
 * afresh in linesFor on each call: heightForWidth counts its lines and paintEvent draws them, so
 * the height asked for and the lines drawn agree as long as width and font are the same. Changes
 * to the text or the line limit therefore announce a new geometry as well as a repaint, while
 * colour and alignment only repaint.
 */
#include "app/ui/kit/LineLimitedLabel.h"

#include "app/compose/TextLines.h"

#include <QPainter>
#include <QTextLayout>

LineLimitedLabel::LineLimitedLabel(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_maxLines(std::max(1, maxLines))
    , m_color(Qt::white)
{
    // The policy carries no height-for-width flag; layouts learn of it from the hasHeightForWidth
    // override.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(text);
}

void LineLimitedLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void LineLimitedLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void LineLimitedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void LineLimitedLabel::setMaxLines(int maxLines)
{
    // At least 1, here as in the constructor, because linesFor counts on m_maxLines - 1 not being
    // negative.
    m_maxLines = std::max(1, maxLines);
    updateGeometry();
    update();
}

QStringList LineLimitedLabel::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    // A line break in the text starts a new line; each paragraph wraps on its own.
    const QStringList paragraphs = m_text.split(u'\n');
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const QString &paragraph = paragraphs.at(index);
        // The last line allowed takes the rest of the text, cut at its end.
        auto restFrom = [&](int start) {
            // Later paragraphs are joined on with spaces, so the last line shows that more text
            // follows. With a limit of 2, "a\nb\nc" gives "a" and then "b c".
            const QString rest = (QStringList {paragraph.mid(start)} + paragraphs.mid(index + 1)).join(u' ');
            return fontMetrics().elidedText(rest.simplified(), Qt::ElideRight, width);
        };
        // With a limit of 1 this holds at once, and the whole text becomes a single elided line.
        if (lines.size() == m_maxLines - 1) {
            lines << restFrom(0);
            return lines;
        }
        // A blank paragraph keeps an empty line of its own, which counts towards the limit.
        if (paragraph.trimmed().isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        for (const TextLines::Span &line : TextLines::wrap(layout, width, m_maxLines - 1 - int(lines.size()))) {
            // A span that would land on the last allowed line is replaced by everything from its
            // start on, elided to fit.
            if (lines.size() == m_maxLines - 1) {
                lines << restFrom(line.start);
                return lines;
            }
            lines << paragraph.mid(line.start, line.length).trimmed();
        }
    }
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // An empty text, or a width with no room inside the margins, still takes the height of one
    // line.
    return int(std::max<qsizetype>(1, linesFor(inner).size())) * fontMetrics().lineSpacing() + margins.top()
        + margins.bottom();
}

QSize LineLimitedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    int widest = 0;
    for (const QString &paragraph : m_text.split(u'\n'))
        widest = std::max(widest, fontMetrics().horizontalAdvance(paragraph) + 1);
    // The cap applies before the margins: a paragraph 650 wide asks for 400 plus margins, and the
    // height is that of the text wrapped there.
    const int width = std::min(widest, 400) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

void LineLimitedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    const QRect area = contentsRect();
    int y = area.top();
    for (const QString &line : linesFor(area.width())) {
        painter.drawText(QRect(area.left(), y, area.width(), fontMetrics().lineSpacing()), int(m_alignment | Qt::AlignVCenter), line);
        y += fontMetrics().lineSpacing();
    }
}
