#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

// Items in as many equal columns as fit at `minItemWidth` or more each (at least one), row by
// row, re-flowed when the width changes.
class AdaptiveGrid : public QWidget
{
    Q_OBJECT
public:
    AdaptiveGrid(int minItemWidth, int columnSpacing, int rowSpacing, QWidget *parent = nullptr);

    void addItem(QWidget *item);
    void clear();
    const QList<QWidget *> &items() const { return m_items; }
    int columns() const { return m_columns; }
    // Caps each column at this width (0: no cap) and centres the items in it.
    void setMaxItemWidth(int width) { m_maxItemWidth = width; }
    // Re-flows for a new narrowest column.
    void setMinItemWidth(int width);

    static int columnsFor(int width, int minItemWidth, int spacing);

    // One column's width: the grid re-flows into fewer columns rather than hold its container
    // wider than the room it has (a scroll area would scroll sideways).
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void reflow(int columns);

    int m_minItem;
    int m_maxItemWidth = 0;
    QGridLayout *m_grid;
    QList<QWidget *> m_items;
    int m_columns = 1;
};
