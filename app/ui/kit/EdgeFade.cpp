#include "app/ui/kit/EdgeFade.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>

namespace EdgeFade {

namespace {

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
        const double length = std::max(1, horizontal ? m_area->viewport()->width() : m_area->viewport()->height());
        const double fade = std::min(double(m_width), length / 3) / length;
        const bool before = bar->value() > bar->minimum();
        const bool after = bar->value() < bar->maximum();
        if (!before && !after) {
            m_effect->setEnabled(false);
            return;
        }
        QLinearGradient mask(0, 0, horizontal ? 1 : 0, horizontal ? 0 : 1);
        mask.setCoordinateMode(QGradient::ObjectBoundingMode);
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

} // namespace

void attach(QAbstractScrollArea *area, int width)
{
    new Follower(area, width, Qt::Horizontal);
}

void attachVertical(QAbstractScrollArea *area, int height)
{
    new Follower(area, height, Qt::Vertical);
}

} // namespace EdgeFade
