/*
 * Keeps one shared list of marked bar edges and works out how far down the lowest shown one
 * reaches inside a given area. Marking a widget also installs one shared event filter on it, which
 * turns show, hide, move and resize events into the notifier's signal, so a listener knows when to
 * ask `bottomIn` again.
 */
#include "app/ui/kit/TopBar.h"

#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &edges()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

class Watcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            Q_EMIT TopBar::notifier()->changed();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

Watcher *watcher()
{
    static auto *instance = new Watcher(TopBar::notifier());
    return instance;
}

} // namespace

namespace TopBar {

Notifier *notifier()
{
    static auto *instance = new Notifier;
    return instance;
}

void mark(QWidget *edge)
{
    QList<QPointer<QWidget>> &list = edges();
    // Pointers to destroyed widgets have turned null by now; dropping them here keeps the list
    // from growing as pages come and go.
    list.removeAll(nullptr);
    list.append(edge);
    edge->installEventFilter(watcher());
}

int bottomIn(const QWidget *area)
{
    int bottom = 0;
    for (const QPointer<QWidget> &edge : std::as_const(edges())) {
        // `mapTo` needs `area` to be an ancestor of the edge, so that is tested before the mapping
        // below. A direct child at y 10 with height 40 gives 50.
        if (!edge || !area || !area->isAncestorOf(edge) || !edge->isVisibleTo(area))
            continue;
        bottom = std::max(bottom, edge->mapTo(area, QPoint(0, edge->height())).y());
    }
    return bottom;
}

} // namespace TopBar
