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
    Follower(QAbstractScrollArea *area, int width)
        : QObject(area)
        , m_area(area)
        , m_width(width)
        , m_effect(new QGraphicsOpacityEffect(area))
    {
        m_effect->setOpacity(1);
        area->viewport()->setGraphicsEffect(m_effect);
        area->viewport()->installEventFilter(this);
        area->installEventFilter(this);
        QScrollBar *bar = area->horizontalScrollBar();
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
    void update()
    {
        const QScrollBar *bar = m_area->horizontalScrollBar();
        const double length = std::max(1, m_area->viewport()->width());
        const double fade = std::min(double(m_width), length / 3) / length;
        const bool before = bar->value() > bar->minimum();
        const bool after = bar->value() < bar->maximum();
        if (!before && !after) {
            m_effect->setEnabled(false);
            return;
        }
        QLinearGradient mask(0, 0, 1, 0);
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
    QGraphicsOpacityEffect *m_effect;
};

} // namespace

void attach(QAbstractScrollArea *area, int width)
{
    new Follower(area, width);
}

} // namespace EdgeFade
