/*
 * Puts checkable buttons in an exclusive group, with their positions in the label list as ids, and
 * paints the capsule and highlight behind them. A press stores where the highlight stands; the
 * click that follows runs the progress from 0 to 1 and emits chosen. While it runs, highlightRect
 * blends the stored rectangle with the checked segment's geometry, and each update repaints the
 * result. setSelected changes the checked segment without starting a slide.
 */
#include "app/ui/kit/SegmentedPicker.h"

#include "app/compose/ContinuousCorners.h"
#include "app/compose/SymbolCatalog.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/GlassPanel.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/kit/Transition.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

namespace {

// One button of the row. It paints no background of its own, so the highlight its parent draws
// shows through behind the label.
class Segment : public QAbstractButton
{
public:
    Segment(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
    {
        if (label.startsWith(QLatin1String("symbol:"))) {
            // The prefix is 7 characters long, so "symbol:star" leaves "star".
            m_symbol = label.mid(7);
            setAccessibleName(m_symbol);
        } else {
            setText(label);
            setAccessibleName(label);
        }
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(TextStyles::font(TextStyle::footnote, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // 14 is the side of the box paintEvent draws a symbol in.
        const int content = m_symbol.isEmpty() ? fontMetrics().horizontalAdvance(text()) : 14;
        return {content + 24, std::max(26, fontMetrics().height() + 10)};
    }
    QSize minimumSizeHint() const override
    {
        // A text segment may shrink to 48 pixels, where paintEvent elides its label to 36.
        return {m_symbol.isEmpty() ? std::min(sizeHint().width(), 48) : 32, sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.4);
        else if (isDown())
            painter.setOpacity(0.75);
        const QColor color = isChecked() ? BrandPalette::textPrimary : BrandPalette::textSecondary;
        if (hasFocus()) {
            painter.setPen(QPen(BrandPalette::withOpacity(Qt::white, 0.5), 1));
            painter.drawPath(ContinuousCorners::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
        }
        if (!m_symbol.isEmpty()) {
            const QRectF box(width() / 2.0 - 7, height() / 2.0 - 7, 14, 14);
            SymbolCatalog::paint(painter, m_symbol, box, color);
            return;
        }
        painter.setPen(color);
        painter.setFont(font());
        painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter,
            fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - 12)));
    }

private:
    QString m_symbol;
};

} // namespace

SegmentedPicker::SegmentedPicker(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("segmentedPicker"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    m_group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto *segment = new Segment(labels.at(i), this);
        m_group->addButton(segment, i);
        row->addWidget(segment, 1);
    }
    // The press arrives before the checked button changes, so highlightRect still measures from
    // the old segment, or from partway if a slide is running.
    connect(m_group, &QButtonGroup::idPressed, this, [this](int) {
        // The highlight leaves from wherever it is now.
        m_highlightFrom = highlightRect();
    });
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        // By now the clicked segment is checked and is the slide's target. Clicking the segment
        // already chosen also gets here and emits chosen again.
        m_highlightProgress = 0;
        Transition::run(this, "highlight", 0, 1, 180, Transition::easeOut(), [this](double progress) {
            m_highlightProgress = progress;
            update();
        });
        Q_EMIT chosen(index);
    });
}

void SegmentedPicker::setSelected(int index)
{
    const QSignalBlocker block(m_group);
    if (index < 0) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // all are cleared.
        m_group->setExclusive(false);
        for (QAbstractButton *b : m_group->buttons())
            b->setChecked(false);
        m_group->setExclusive(true);
    } else if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
    }
    update();
}

int SegmentedPicker::selected() const
{
    // -1 when no segment is checked.
    return m_group->checkedId();
}

QAbstractButton *SegmentedPicker::segment(int index) const
{
    return m_group->button(index);
}

QRectF SegmentedPicker::highlightRect() const
{
    const QAbstractButton *chosen = m_group->checkedButton();
    // The empty rectangle makes paintEvent stop after the capsule.
    if (!chosen)
        return {};
    const QRectF target = chosen->geometry();
    // The stored rectangle is empty until a press finds a segment checked; without a start to
    // slide from, the highlight appears at its target.
    if (m_highlightProgress >= 1 || m_highlightFrom.isEmpty())
        return target;
    const double t = m_highlightProgress;
    // Left edges of 3 and 103 at t = 0.25 give 28. Each edge is blended separately, so the width
    // changes smoothly between segments of different widths.
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(QPointF(mix(m_highlightFrom.left(), target.left()), mix(m_highlightFrom.top(), target.top())),
        QPointF(mix(m_highlightFrom.right(), target.right()), mix(m_highlightFrom.bottom(), target.bottom())));
}

void SegmentedPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath capsule = ContinuousCorners::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(capsule, GlassPanel::materialFill());
    painter.setPen(QPen(BrandPalette::glassStroke, 1));
    painter.drawPath(capsule);
    const QRectF highlight = highlightRect();
    if (highlight.isEmpty())
        return;
    const QPainterPath chosen = ContinuousCorners::capsule(highlight.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(chosen, BrandPalette::withOpacity(BrandPalette::brandViolet, 0.28));
    painter.setPen(QPen(BrandPalette::withOpacity(BrandPalette::brandViolet, 0.55), 1));
    painter.drawPath(chosen);
}
