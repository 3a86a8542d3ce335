#include "app/ui/projects/AdaptiveGrid.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

AdaptiveGrid::AdaptiveGrid(int minItemWidth, int columnSpacing, int rowSpacing, QWidget *parent)
    : QWidget(parent)
    , m_minItem(minItemWidth)
    , m_columnSpacing(columnSpacing)
    , m_rowSpacing(rowSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int AdaptiveGrid::columnsFor(int width, int minItemWidth, int spacing)
{
    if (minItemWidth <= 0)
        return 1;
    return qMax(1, (width + spacing) / (minItemWidth + spacing));
}

QSize AdaptiveGrid::minimumSizeHint() const
{
    // One row: the height the items take comes from the width (heightForWidth), and a scroll
    // view around the grid would otherwise hold the page as tall as one column of them.
    int row = 0;
    for (const QWidget *item : m_items)
        row = std::max(row, item->sizeHint().height());
    return {m_minItem, row};
}

QSize AdaptiveGrid::sizeHint() const
{
    // Whatever width it is given, the height follows from it: the hint asks for no more than one
    // column, so the grid never holds its container wider than the room there is.
    return minimumSizeHint();
}

int AdaptiveGrid::heightForWidth(int width) const
{
    int height = 0;
    placesAt(width, &height);
    return height;
}

void AdaptiveGrid::setMaxItemWidth(int width)
{
    if (width == m_maxItemWidth)
        return;
    m_maxItemWidth = width;
    updateGeometry();
    place();
}

void AdaptiveGrid::setMinItemWidth(int width)
{
    if (width == m_minItem)
        return;
    m_minItem = width;
    updateGeometry();
    place();
}

void AdaptiveGrid::setEvenRows(bool even)
{
    if (even == m_evenRows)
        return;
    m_evenRows = even;
    updateGeometry();
    place();
}

void AdaptiveGrid::setColumnsForItems(qsizetype items)
{
    if (items == m_columnsForItems)
        return;
    m_columnsForItems = items;
    updateGeometry();
    place();
}

void AdaptiveGrid::addItem(QWidget *item)
{
    item->setParent(this);
    m_items.append(item);
    if (isVisible())
        item->show();
    updateGeometry();
    place();
}

void AdaptiveGrid::clear()
{
    qDeleteAll(m_items);
    m_items.clear();
    updateGeometry();
}

int AdaptiveGrid::columnsAt(int width) const
{
    const int fit = columnsFor(width, m_minItem, m_columnSpacing);
    const qsizetype laidOut = std::max<qsizetype>(m_items.size(), m_columnsForItems);
    if (!m_evenRows || laidOut == 0)
        return fit;
    // Even rows use no more columns than their longest row needs, so the rows span the width
    // instead of leaving empty columns at the trailing end.
    const qsizetype rows = (laidOut + fit - 1) / fit;
    return int((laidOut + rows - 1) / rows);
}

QList<QRect> AdaptiveGrid::placesAt(int width, int *height) const
{
    const int columns = columnsAt(width);
    // Filling columns share the width evenly.
    const double column = double(width - (columns - 1) * m_columnSpacing) / columns;
    const qsizetype count = m_items.size();
    const qsizetype rows = (count + columns - 1) / columns;
    QList<QRect> places;
    int top = 0;
    qsizetype row = 0;
    for (qsizetype first = 0; first < count; ++row) {
        // Evenly: the rows left share the items left, the first ones taking one more.
        const qsizetype inRow
            = m_evenRows ? (count - first + (rows - row) - 1) / (rows - row) : std::min<qsizetype>(columns, count - first);
        const qsizetype last = first + inRow;
        int rowHeight = 0;
        for (qsizetype i = first; i < last; ++i) {
            const QWidget *item = m_items.at(i);
            const double start = double(i - first) * (column + m_columnSpacing);
            int left = int(std::lround(start));
            int itemWidth = int(std::lround(start + column)) - left;
            if (m_maxItemWidth > 0) {
                // Items that keep their own width span the width: the first column's at the
                // leading edge (where the controls above begin), the last column's at the
                // trailing one, the room left over shared between them.
                itemWidth = std::clamp(item->sizeHint().width(), 0, m_maxItemWidth);
                const qsizetype place = i - first;
                left = columns < 2 ? 0 : int(std::lround(double(place) * (width - itemWidth) / (columns - 1)));
            }
            const int itemHeight
                = item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height();
            places.append(QRect(left, top, itemWidth, std::max(itemHeight, item->minimumHeight())));
            rowHeight = std::max(rowHeight, places.last().height());
        }
        top += rowHeight + (last < count ? m_rowSpacing : 0);
        first = last;
    }
    if (height)
        *height = top;
    return places;
}

void AdaptiveGrid::place()
{
    m_columns = columnsAt(width());
    const QList<QRect> places = placesAt(width());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(places.at(i));
}

void AdaptiveGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool AdaptiveGrid::event(QEvent *event)
{
    // An item whose size hint changed (a chip's bolder font) is measured again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}
