#pragma once

#include <QRectF>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// A row of mutually exclusive segments (texts or symbols) in a glass capsule; the chosen one
// carries the violet highlight, which slides to a newly chosen segment. `chosen` reports the
// user's pick.
class SegmentedPicker : public QWidget
{
    Q_OBJECT
public:
    // Labels starting with "symbol:" show that symbol instead of a text.
    explicit SegmentedPicker(const QStringList &labels, QWidget *parent = nullptr);
    // -1 selects no segment. Emits nothing.
    void setSelected(int index);
    int selected() const;
    QAbstractButton *segment(int index) const;

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF highlightRect() const;

    QButtonGroup *m_group;
    QRectF m_highlightFrom;
    double m_highlightProgress = 1;
};
