#pragma once

#include <QList>
#include <QWidget>

// Items in as many equal columns as fit at `minItemWidth` or more each (at least one), row by
// row, re-flowed when the width changes. The columns depend on the width alone (and, with even
// rows, on the count they are laid out for), so two grids of one width line up column for column.
class AdaptiveGrid : public QWidget
{
    Q_OBJECT
public:
    AdaptiveGrid(int minItemWidth, int columnSpacing, int rowSpacing, QWidget *parent = nullptr);

    void addItem(QWidget *item);
    void clear();
    const QList<QWidget *> &items() const { return m_items; }
    int columns() const { return m_columns; }
    // Items no wider than this keep their own width (0: every item fills its column) and span
    // the grid's width: the first column's items at the leading edge, the last column's at the
    // trailing edge, the room left over shared evenly between the columns.
    void setMaxItemWidth(int width);
    // Re-flows for a new narrowest column.
    void setMinItemWidth(int width);
    // Spreads the items evenly over the rows they need (seven in three columns: 3, 2, 2), so no
    // item stands alone on the last row, in as many columns as the longest row needs (seven where
    // six would fit: 4, 3), so the rows span the width; off by default (every row full but the
    // last).
    void setEvenRows(bool even);
    // With even rows: the columns are those of a grid of `items` items (or of its own, when it
    // holds more), so grids of one width given the same count line up column for column.
    void setColumnsForItems(qsizetype items);

    static int columnsFor(int width, int minItemWidth, int spacing);

    // One column's width: the grid re-flows into fewer columns rather than hold its container
    // wider than the room it has (a scroll area would scroll sideways).
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int columnsAt(int width) const;
    // Each item's place at `width`; the height they take in all.
    QList<QRect> placesAt(int width, int *height = nullptr) const;
    void place();

    int m_minItem;
    int m_maxItemWidth = 0;
    bool m_evenRows = false;
    qsizetype m_columnsForItems = 0;
    int m_columnSpacing;
    int m_rowSpacing;
    QList<QWidget *> m_items;
    int m_columns = 1;
};
