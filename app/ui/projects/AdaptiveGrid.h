#pragma once

#include <QList>
#include <QWidget>

// Items in as many equal columns as fit at `minItemWidth` or more each (at least one), row by
// row, re-flowed when the width changes. The columns depend on the width alone, so two grids of
// one width line up column for column however many items each holds.
class AdaptiveGrid : public QWidget
{
    Q_OBJECT
public:
    AdaptiveGrid(int minItemWidth, int columnSpacing, int rowSpacing, QWidget *parent = nullptr);

    void addItem(QWidget *item);
    void clear();
    const QList<QWidget *> &items() const { return m_items; }
    int columns() const { return m_columns; }
    // Items no wider than this keep their own width (0: every item fills its column), and the
    // columns are then as wide as the narrowest column allowed: the items stand from the leading
    // edge with the column spacing between them, the room left over at the trailing end.
    void setMaxItemWidth(int width);
    // Re-flows for a new narrowest column.
    void setMinItemWidth(int width);
    // Spreads the items evenly over the rows they need (seven in three columns: 3, 2, 2), so no
    // item stands alone on the last row; off by default (every row full but the last).
    void setEvenRows(bool even);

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
    // Each item's place at `width`; the height they take in all.
    QList<QRect> placesAt(int width, int *height = nullptr) const;
    void place();

    int m_minItem;
    int m_maxItemWidth = 0;
    bool m_evenRows = false;
    int m_columnSpacing;
    int m_rowSpacing;
    QList<QWidget *> m_items;
    int m_columns = 1;
};
