#pragma once

#include <QLayout>
#include <QList>
#include <QVector>

// A layout that sets small controls left to right and wraps them onto further lines when the
// width runs out, like words in a paragraph. Children keep their size hint: one wider than the
// available width gets a line of its own and is never shrunk. Children on a line are centred
// vertically on it; lines are flush left. `spacing` is the gap between neighbours and between
// lines; two kit buttons side by side keep at least the kit's gap between their capsules
// (CapsuleLayout). Hidden children take no place.
class ChipFlow : public QLayout
{
    Q_OBJECT
public:
    struct Row
    {
        QVector<int> items; // positions of the children on this line, in child order
        QVector<double> gaps; // the space before each of them (0 before the first)
        double width = 0; // children's widths plus the spacing between each pair
        double height = 0; // the tallest child's height (0 for an empty line)
    };

    explicit ChipFlow(double spacing = 8, QWidget *parent = nullptr);
    ~ChipFlow() override;

    double flowSpacing() const { return m_spacing; }
    void setFlowSpacing(double spacing);

    // Breaks the children into lines for `maxWidth` (infinity keeps them on one line). There is
    // always at least one row.
    QVector<Row> rows(double maxWidth) const;
    // The size the flow needs for `width` (infinity: everything on one line).
    QSize sizeThatFits(double width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QSize idealSize(int index) const;
    // The room between the child at `index` and the one before it on its line.
    double spacingBefore(int index, int previous) const;

    QList<QLayoutItem *> m_items;
    double m_spacing;
};
