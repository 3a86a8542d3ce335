/*
 * Wraps children onto lines, with rows() as the single place where lines are broken. Both the size
 * queries and setGeometry go through it, so the height asked for matches the lines placed at the
 * same width. Changes to the items or the spacing call invalidate(), so that cached sizes are
 * worked out again.
 */
#include "app/ui/kit/ChipFlow.h"

#include "app/ui/kit/CapsuleLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

ChipFlow::ChipFlow(double spacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

ChipFlow::~ChipFlow()
{
    // The layout owns its items, though not the widgets inside them. takeAt returns null once the
    // list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ChipFlow::setFlowSpacing(double spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    invalidate();
}

QSize ChipFlow::idealSize(int index) const
{
    QLayoutItem *item = m_items.at(index);
    return item->isEmpty() ? QSize() : item->sizeHint().expandedTo(item->minimumSize());
}

double ChipFlow::spacingBefore(int index, int previous) const
{
    // Two kit buttons side by side keep the kit's gap between their capsules.
    const int rounded = int(std::ceil(m_spacing));
    const int wanted = CapsuleLayout::spacingBetween(m_items.at(previous), m_items.at(index), rounded);
    // A fractional spacing survives unless the buttons need more: with 6.5, rounded to 7, an
    // answer of 7 keeps 6.5 while 12 gives 12.
    return wanted > rounded ? double(wanted) : m_spacing;
}

QVector<ChipFlow::Row> ChipFlow::rows(double maxWidth) const
{
    // Starts with one empty row, so last() is valid even without children.
    QVector<Row> result(1);
    for (int index = 0; index < m_items.size(); ++index) {
        if (m_items.at(index)->isEmpty())
            continue;
        const QSize size = idealSize(index);
        const double w = size.width();
        const double h = size.height();
        // Measured from the last child on the line, not from index - 1, which may be hidden.
        const double gap = result.last().items.isEmpty() ? 0 : spacingBefore(index, result.last().items.last());
        // A line that is still empty always takes the child, so an over-wide child stands alone.
        if (!result.last().items.isEmpty() && result.last().width + gap + w > maxWidth)
            result.append(Row{});
        // Taken after the append, which may move the rows in memory.
        Row &row = result.last();
        row.gaps.append(row.items.isEmpty() ? 0 : gap);
        row.width = row.items.isEmpty() ? w : row.width + gap + w;
        row.height = std::max(row.height, h);
        row.items.append(index);
    }
    return result;
}

QSize ChipFlow::sizeThatFits(double width) const
{
    const QVector<Row> lines = rows(width);
    double widest = 0;
    double height = m_spacing * (lines.size() - 1);
    for (const Row &row : lines) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    return QSize(int(std::ceil(widest)), int(std::ceil(height)));
}

void ChipFlow::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int ChipFlow::count() const
{
    return int(m_items.size());
}

QLayoutItem *ChipFlow::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *ChipFlow::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations ChipFlow::expandingDirections() const
{
    return {};
}

bool ChipFlow::hasHeightForWidth() const
{
    return true;
}

int ChipFlow::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = std::max(0, width - margins.left() - margins.right());
    return sizeThatFits(inner).height() + margins.top() + margins.bottom();
}

QSize ChipFlow::sizeHint() const
{
    // With the width left open everything stays on one line.
    const QMargins margins = contentsMargins();
    return sizeThatFits(std::numeric_limits<double>::infinity()) + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize ChipFlow::minimumSize() const
{
    // The smallest width: the widest child (every child on a line of its own).
    const QMargins margins = contentsMargins();
    // A width of 0 forces each child onto its own line. The height stays 0 because it depends on
    // the width; heightForWidth supplies it.
    return QSize(sizeThatFits(0).width() + margins.left() + margins.right(), 0);
}

void ChipFlow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect bounds = rect.marginsRemoved(contentsMargins());
    double y = bounds.top();
    for (const Row &row : rows(bounds.width())) {
        double x = bounds.left();
        for (int k = 0; k < row.items.size(); ++k) {
            const int index = row.items.at(k);
            x += row.gaps.at(k);
            const QSize size = idealSize(index);
            const double top = y + (row.height - size.height()) * 0.5;
            // Positions add up as doubles and are rounded only here, so fractional gaps don't
            // drift along a line.
            m_items.at(index)->setGeometry(QRect(QPoint(int(std::lround(x)), int(std::lround(top))), size));
            x += size.width();
        }
        y += row.height + m_spacing;
    }
}
