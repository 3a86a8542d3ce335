/*
 * Softens the edges of a scroll area beyond which more content lies, in one of two ways. Follower
 * masks the viewport through an opacity effect, so the content itself turns transparent.
 * BackgroundFade leaves the viewport's drawing alone and lays a strip over it, painted with the
 * page's background. Both work out their state afresh when the scroll bar moves, its range changes
 * or the area is resized. They are children of the area and are deleted with it.
 */
#include "app/ui/kit/EdgeFade.h"

#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/SheetHost.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

namespace EdgeFade {

namespace {

// An area can take one Follower: a widget holds a single graphics effect and deletes the old one
// when given another, while the first Follower would keep using its pointer. So the horizontal and
// the vertical fade cannot be combined on one area.
class Follower : public QObject
{
public:
    Follower(QAbstractScrollArea *area, int width, Qt::Orientation orientation)
        : QObject(area)
        , m_area(area)
        , m_width(width)
        , m_orientation(orientation)
        , m_effect(new QGraphicsOpacityEffect(area))
    {
        // The effect's default opacity is below 1 and would dim the whole content.
        m_effect->setOpacity(1);
        area->viewport()->setGraphicsEffect(m_effect);
        area->viewport()->installEventFilter(this);
        area->installEventFilter(this);
        QScrollBar *bar = scrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &Follower::update);
        connect(bar, &QScrollBar::rangeChanged, this, &Follower::update);
        update();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            update();
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollBar *scrollBar() const
    {
        return m_orientation == Qt::Horizontal ? m_area->horizontalScrollBar() : m_area->verticalScrollBar();
    }

    void update()
    {
        const QScrollBar *bar = scrollBar();
        const bool horizontal = m_orientation == Qt::Horizontal;
        // At least 1, so an area without a size yet does not lead to a division by zero.
        const double length = std::max(1, horizontal ? m_area->viewport()->width() : m_area->viewport()->height());
        // A fraction of the length, at most a third, so the two ramps do not meet. A width of 24
        // gives 0.08 in a viewport of 300, but in one of 60 it is cut to 20, or 0.33.
        const double fade = std::min(double(m_width), length / 3) / length;
        const bool before = bar->value() > bar->minimum();
        const bool after = bar->value() < bar->maximum();
        // With nothing to scroll, the effect is switched off and the viewport paints directly,
        // without the detour through a mask.
        if (!before && !after) {
            m_effect->setEnabled(false);
            return;
        }
        QLinearGradient mask(0, 0, horizontal ? 1 : 0, horizontal ? 0 : 1);
        // Makes the gradient run from 0 to 1 over the whole viewport, which is why the stops are
        // fractions and not pixels.
        mask.setCoordinateMode(QGradient::ObjectBoundingMode);
        // Only the mask's alpha counts: black keeps the content whole, transparent hides it. A
        // side with nothing beyond it stays black to the end.
        mask.setColorAt(0, before ? Qt::transparent : Qt::black);
        mask.setColorAt(fade, Qt::black);
        mask.setColorAt(1 - fade, Qt::black);
        mask.setColorAt(1, after ? Qt::transparent : Qt::black);
        m_effect->setOpacityMask(mask);
        m_effect->setEnabled(true);
    }

    QAbstractScrollArea *m_area;
    int m_width;
    Qt::Orientation m_orientation;
    QGraphicsOpacityEffect *m_effect;
};

// A strip over one edge of the area's viewport, painted with the background the page scrolls
// over, from clear at its inner side to whole at the edge. It takes no clicks.
class BackgroundFade : public QWidget
{
public:
    BackgroundFade(QAbstractScrollArea *area, Qt::Edge edge, int height)
        : QWidget(area)
        , m_area(area)
        , m_edge(edge)
        , m_height(height)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The strip's clear end has to let the content through, so nothing may be filled in before
        // painting.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        area->viewport()->installEventFilter(this);
        area->installEventFilter(this);
        QScrollBar *bar = area->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &BackgroundFade::place);
        connect(bar, &QScrollBar::rangeChanged, this, &BackgroundFade::place);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::LayoutRequest
            || event->type() == QEvent::ParentChange)
            place();
        return QWidget::eventFilter(watched, event);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // One line at a time, each a little more opaque towards the edge.
        const int lines = height();
        for (int line = 0; line < lines; ++line) {
            const double reach = double(line + 1) / lines; // 0 at the inner side, 1 at the edge
            // The count runs from the inner side to the edge: downwards for the bottom strip,
            // upwards for the top one.
            const int y = m_edge == Qt::BottomEdge ? line : lines - 1 - line;
            painter.save();
            // Squared, so the strip begins gently: of 20 lines, the tenth has a reach of 0.5 and
            // an opacity of 0.25, the last has 1.
            painter.setOpacity(reach * reach);
            paintBackground(painter, QRect(0, y, width(), 1));
            painter.restore();
        }
    }

private:
    void paintBackground(QPainter &painter, const QRect &rect)
    {
        if (SheetHost::backgroundFrame(this)) {
            AppBackground::paint(painter, rect); // the sheet's picture at this place
            return;
        }
        // Any other host: the widget whose picture of the background lies under the page, be it
        // the window's own content or a page of it.
        if (QWidget *holder = AppBackground::holderOf(parentWidget())) {
            // Drawing the holder's whole picture shifted back by the strip's place in it makes the
            // part behind the strip land on the strip. For a strip at (0, 500) the picture starts
            // at y = -500.
            const QPoint offset = mapTo(holder, QPoint(0, 0));
            // Limits the full picture to the one line being drawn; the caller's restore lifts the
            // clip again. Without a holder nothing is painted.
            painter.setClipRect(rect);
            painter.drawPixmap(-offset, AppBackground::cached(holder->size(), devicePixelRatioF()));
        }
    }

    void place()
    {
        const QRect viewport = m_area->viewport()->geometry();
        // At most a third of the viewport, so the top and bottom strips do not meet in a low area.
        const int height = std::min(m_height, viewport.height() / 3);
        // The strip is a child of the area, as the viewport is, so the viewport's geometry can be
        // used without mapping.
        setGeometry(m_edge == Qt::TopEdge ? QRect(viewport.left(), viewport.top(), viewport.width(), height)
                                          : QRect(viewport.left(), viewport.bottom() - height + 1, viewport.width(), height));
        const QScrollBar *bar = m_area->verticalScrollBar();
        // The top strip shows once the page has scrolled away from its start, the bottom one until
        // it reaches its end.
        const bool more = m_edge == Qt::TopEdge ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
        setVisible(more && height > 0);
        raise();
    }

    QAbstractScrollArea *m_area;
    Qt::Edge m_edge;
    int m_height;
};

} // namespace

void attach(QAbstractScrollArea *area, int width)
{
    new Follower(area, width, Qt::Horizontal);
}

void attachVertical(QAbstractScrollArea *area, int height)
{
    new Follower(area, height, Qt::Vertical);
}

void attachOverBackground(QAbstractScrollArea *area, int height)
{
    new BackgroundFade(area, Qt::TopEdge, height);
    new BackgroundFade(area, Qt::BottomEdge, height);
}

} // namespace EdgeFade
