#pragma once

#include <QAbstractButton>

class SymbolIcon;
class QHBoxLayout;

// A section title that folds its section: the title widget, then a chevron pointing down while
// open and right while folded. The whole row, gaps included, is one button; a press flips the
// state and emits `collapsedChanged`. Showing or hiding the section is the screen's business.
class FoldableTitle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit FoldableTitle(QWidget *label, QWidget *parent = nullptr);

    bool isCollapsed() const { return m_collapsed; }
    // Shows the state without emitting.
    void setCollapsed(bool collapsed);

    QSize sizeHint() const override;

Q_SIGNALS:
    void collapsedChanged(bool collapsed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    QHBoxLayout *m_row;
    SymbolIcon *m_chevron;
    bool m_collapsed = false;
};
