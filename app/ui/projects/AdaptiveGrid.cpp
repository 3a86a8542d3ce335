#include "app/ui/projects/AdaptiveGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

AdaptiveGrid::AdaptiveGrid(int minItemWidth, int columnSpacing, int rowSpacing, QWidget *parent)
    : QWidget(parent)
    , m_minItem(minItemWidth)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(columnSpacing);
    m_grid->setVerticalSpacing(rowSpacing);
}

int AdaptiveGrid::columnsFor(int width, int minItemWidth, int spacing)
{
    if (minItemWidth <= 0)
        return 1;
    return qMax(1, (width + spacing) / (minItemWidth + spacing));
}

QSize AdaptiveGrid::minimumSizeHint() const
{
    return {m_minItem, QWidget::minimumSizeHint().height()};
}

void AdaptiveGrid::setMinItemWidth(int width)
{
    m_minItem = width;
    reflow(columnsFor(this->width(), m_minItem, m_grid->horizontalSpacing()));
}

void AdaptiveGrid::addItem(QWidget *item)
{
    item->setParent(this);
    m_items.append(item);
    reflow(m_columns);
}

void AdaptiveGrid::clear()
{
    qDeleteAll(m_items);
    m_items.clear();
}

void AdaptiveGrid::reflow(int columns)
{
    m_columns = columns;
    for (QWidget *item : std::as_const(m_items))
        m_grid->removeWidget(item);
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    const Qt::Alignment align = m_maxItemWidth > 0 ? Qt::AlignHCenter | Qt::AlignTop : Qt::Alignment();
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_grid->addWidget(m_items.at(i), int(i / columns), int(i % columns), align);
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
}

void AdaptiveGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = columnsFor(event->size().width(), m_minItem, m_grid->horizontalSpacing());
    if (columns != m_columns)
        reflow(columns);
}
