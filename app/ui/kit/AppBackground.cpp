#include "app/ui/kit/AppBackground.h"

#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/SheetHost.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <vector>

namespace {

void addGlow(QPainter &painter, const QRectF &area, QPointF centre, QColor colour, double inner, double outer)
{
    // Solid within `inner` of the corner, clear from `outer` on.
    QRadialGradient glow(centre, outer);
    glow.setColorAt(0, colour);
    glow.setColorAt(inner / outer, colour);
    colour.setAlpha(0);
    glow.setColorAt(1, colour);
    painter.fillRect(area, glow);
}

// Set on a widget that paints the background over its whole area.
constexpr char holderProperty[] = "brevanoShowsAppBackground";

} // namespace

AppBackground::AppBackground(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appBackground"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPixmap AppBackground::render(QSize size, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    QLinearGradient vertical(area.topLeft(), area.bottomLeft());
    vertical.setColorAt(0, BrandPalette::brandInk);
    vertical.setColorAt(0.5, BrandPalette::brandNight);
    vertical.setColorAt(1, BrandPalette::brandBlack);
    painter.fillRect(area, vertical);
    addGlow(painter, area, area.topRight(), BrandPalette::withOpacity(BrandPalette::brandViolet, 0.16), 40, 700);
    addGlow(painter, area, area.bottomLeft(), BrandPalette::withOpacity(BrandPalette::brandBlue, 0.1), 40, 720);
    return pixmap;
}

QPixmap AppBackground::cached(QSize size, qreal devicePixelRatio)
{
    // One small cache for every background on screen: the window, a tall scrolling page and a
    // sheet each keep their picture, so a repaint of one never redraws another's gradient.
    struct Entry
    {
        QSize size;
        qreal ratio;
        QPixmap pixmap;
    };
    static std::vector<Entry> cache;
    constexpr std::size_t capacity = 4;
    auto found = std::find_if(cache.begin(), cache.end(),
        [&](const Entry &entry) { return entry.size == size && entry.ratio == devicePixelRatio; });
    if (found == cache.end()) {
        if (cache.size() == capacity)
            cache.pop_back();
        cache.insert(cache.begin(), Entry {size, devicePixelRatio, render(size, devicePixelRatio)});
    } else if (found != cache.begin()) {
        std::rotate(cache.begin(), found, found + 1);
    }
    return cache.front().pixmap;
}

void AppBackground::paint(QPainter &painter, const QRect &rect)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Inside a sheet the background is the sheet's: one picture for the whole sheet, kept within
    // its rounded outline, whichever widget of the sheet paints it.
    QPainterPath shape;
    const auto *widget = dynamic_cast<const QWidget *>(painter.device());
    if (QWidget *frame = widget ? SheetHost::backgroundFrame(widget, &shape) : nullptr) {
        const QPoint offset = widget->mapTo(frame, QPoint(0, 0));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setClipPath(shape.translated(-offset), Qt::IntersectClip);
        painter.drawPixmap(-offset, cached(frame->size(), ratio));
        painter.restore();
        return;
    }
    if (widget && rect == widget->rect() && !widget->property(holderProperty).toBool())
        const_cast<QWidget *>(widget)->setProperty(holderProperty, true);
    painter.drawPixmap(rect.topLeft(), cached(rect.size(), ratio));
}

QWidget *AppBackground::holderOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const AppBackground *>(w) || w->property(holderProperty).toBool())
            return const_cast<QWidget *>(w);
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void AppBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect());
}
