#include "app/compose/SymbolCatalog.h"

#include "app/compose/EditorSymbols.h"
#include "app/compose/InterfaceSymbols.h"
#include "app/compose/MediaSymbols.h"
#include "app/compose/ProjectSymbols.h"
#include "app/compose/StackLayout.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSvgRenderer>
#include <QTransform>
#include <climits>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

struct Symbol
{
    const char *name;
    const char *svg;
};

// Drawn on a 24 × 20 grid; black shapes, tinted when painted.
const Symbol symbols[] = {
    {"photo",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 20">)"
        R"(<path fill-rule="evenodd" d="M4 1h16a3 3 0 0 1 3 3v12a3 3 0 0 1-3 3H4a3 3 0 0 1-3-3V4a3 3 0 0 1 3-3z)"
        R"(M4 2.8a1.2 1.2 0 0 0-1.2 1.2v10.2l4.6-4.8a1.4 1.4 0 0 1 2 0l3.1 3.2 2.1-2.1a1.4 1.4 0 0 1 2 0l4.6 4.6V4)"
        R"(a1.2 1.2 0 0 0-1.2-1.2z"/>)"
        R"(<circle cx="16" cy="6.6" r="1.9"/></svg>)"},
    {"photo.fill",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 20">)"
        R"(<path fill-rule="evenodd" d="M4 1h16a3 3 0 0 1 3 3v12a3 3 0 0 1-3 3H4a3 3 0 0 1-3-3V4a3 3 0 0 1 3-3z)"
        R"(M16 4.7a1.9 1.9 0 1 0 0 3.8a1.9 1.9 0 1 0 0-3.8z"/></svg>)"},
    // Marketing poster: the rating stars (the award laurel is drawn below).
    {"star.fill",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
        R"(<path d="M12 1.5l3.1 6.6 7.2.9-5.3 5 1.4 7.1L12 17.6l-6.4 3.5 1.4-7.1-5.3-5 7.2-.9z"/></svg>)"},
    {"star.leadinghalf.filled",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
        R"(<path fill-rule="evenodd" d="M12 1.5l3.1 6.6 7.2.9-5.3 5 1.4 7.1L12 17.6l-6.4 3.5 1.4-7.1-5.3-5 7.2-.9z)"
        R"(M12 5.6v10.3l4.2 2.3-.9-4.7 3.5-3.3-4.8-.6z"/></svg>)"},
    {"star",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
        R"(<path fill-rule="evenodd" d="M12 1.5l3.1 6.6 7.2.9-5.3 5 1.4 7.1L12 17.6l-6.4 3.5 1.4-7.1-5.3-5 7.2-.9z)"
        R"(M12 5.6l-2.1 4.4-4.8.6 3.5 3.3-.9 4.7 4.3-2.3 4.2 2.3-.9-4.7 3.5-3.3-4.8-.6z"/></svg>)"},
};

// One leaf: an almond from its base to its tip, `width` across at its widest.
void addLeaf(QPainterPath &path, QPointF base, QPointF direction, double length, double width)
{
    const QPointF tip = base + direction * length;
    const QPointF normal(-direction.y(), direction.x());
    const QPointF middle = base + direction * (length * 0.45);
    path.moveTo(base);
    path.quadTo(middle + normal * width, tip);
    path.quadTo(middle - normal * width, base);
    path.closeSubpath();
}

QPointF unit(QPointF v)
{
    return v / std::hypot(v.x(), v.y());
}

// The leading branch of a laurel wreath (the trailing one is this mirrored): a stem curving up
// the left like an opening bracket, with pairs of leaves pointing up along it, the outer ones
// larger, and one leaf at the tip. Built as a path and handed out as SVG like the other icons.
QByteArray laurelSvg()
{
    // Working units: the stem is part of an upright ellipse whose centre lies right of it; an
    // angle of 0 is its leftmost point, positive angles go down.
    const QPointF centre(150, 120);
    const double rx = 105, ry = 118;
    const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180; };
    const auto at = [&](double degrees) {
        const double f = radians(degrees);
        return QPointF(centre.x() - rx * std::cos(f), centre.y() + ry * std::sin(f));
    };
    const auto up = [&](double degrees) {
        const double f = radians(degrees);
        return unit(QPointF(-rx * std::sin(f), -ry * std::cos(f)));
    };
    const auto out = [&](double degrees) {
        const double f = radians(degrees);
        return unit(QPointF(-ry * std::cos(f), rx * std::sin(f)));
    };
    const double bottom = 74, top = -62;
    QPainterPath stem;
    stem.moveTo(at(bottom));
    for (double d = bottom - 2; d >= top; d -= 2)
        stem.lineTo(at(d));
    QPainterPathStroker stroker;
    stroker.setWidth(9);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath shape = stroker.createStroke(stem);
    QPainterPath leaves;
    const int nodes = 5;
    const double outerTurn = radians(38), innerTurn = radians(34), fullness = 0.46;
    for (int i = 0; i < nodes; ++i) {
        const double t = double(i) / (nodes - 1);
        const double degrees = bottom - 8 - t * (bottom - 8 - top - 12);
        const double length = 66 - 20 * t;
        const QPointF node = at(degrees);
        addLeaf(leaves, node, unit(up(degrees) * std::cos(outerTurn) + out(degrees) * std::sin(outerTurn)), length,
            length * fullness);
        const double inner = length * 0.7;
        addLeaf(leaves, node, unit(up(degrees) * std::cos(innerTurn) - out(degrees) * std::sin(innerTurn)), inner,
            inner * fullness);
    }
    addLeaf(leaves, at(top) - up(top) * 4, up(top), 40, 40 * fullness);
    shape.setFillRule(Qt::WindingFill);
    leaves.setFillRule(Qt::WindingFill);
    // One outline without overlaps, so the even-odd rule below fills every leaf.
    QPainterPath laurel = shape.united(leaves);

    // Fitted and centred in the 14 × 24 box the poster's layout gives a laurel.
    const QSizeF box(14, 24);
    const QRectF bounds = laurel.boundingRect();
    const double scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform fit;
    fit.translate((box.width() - bounds.width() * scale) / 2, (box.height() - bounds.height() * scale) / 2);
    fit.scale(scale, scale);
    fit.translate(-bounds.x(), -bounds.y());
    laurel = fit.map(laurel);

    QByteArray d;
    const auto point = [&](const QPainterPath::Element &e) {
        d += QByteArray::number(e.x, 'f', 3) + ' ' + QByteArray::number(e.y, 'f', 3);
    };
    for (int i = 0; i < laurel.elementCount(); ++i) {
        const QPainterPath::Element e = laurel.elementAt(i);
        if (e.isMoveTo()) {
            d += 'M';
            point(e);
        } else if (e.isLineTo()) {
            d += 'L';
            point(e);
        } else if (e.isCurveTo() && i + 2 < laurel.elementCount()) {
            d += 'C';
            point(e);
            d += ' ';
            point(laurel.elementAt(i + 1));
            d += ' ';
            point(laurel.elementAt(i + 2));
            i += 2;
        }
    }
    return QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 14 24"><path fill-rule="evenodd" d=")")
        + d + QByteArrayLiteral(R"("/></svg>)");
}

const QByteArray &laurel()
{
    static const QByteArray svg = laurelSvg();
    return svg;
}

} // namespace

// Every table of named icons, in lookup order: the first table naming a symbol wins.
template <typename Visit>
static void forEachSymbol(Visit &&visit)
{
    if (!visit("laurel.leading", laurel()))
        return;
    for (const auto &symbol : symbols)
        if (!visit(symbol.name, QByteArray(symbol.svg)))
            return;
    for (const auto *table : {&InterfaceSymbols::table(), &MediaSymbols::table(), &ProjectSymbols::table()})
        for (const auto &symbol : *table)
            if (!visit(symbol.name, QByteArray(symbol.svg)))
                return;
    for (const auto &symbol : EditorSymbols::table())
        if (!visit(symbol.name, symbol.svg))
            return;
}

QByteArray SymbolCatalog::svg(QStringView name)
{
    // The sparkle's earlier name, still readable wherever it was written down.
    if (name == u"vozirids")
        name = u"sparkles";
    QByteArray found;
    forEachSymbol([&](const char *symbolName, const QByteArray &svg) {
        if (name != QLatin1StringView(symbolName))
            return true;
        found = svg;
        return false;
    });
    return found;
}

QStringList SymbolCatalog::names()
{
    QStringList list;
    forEachSymbol([&](const char *symbolName, const QByteArray &) {
        const QString name = QString::fromLatin1(symbolName);
        if (!list.contains(name))
            list << name;
        return true;
    });
    return list;
}

namespace {

// Parsing an SVG costs far more than drawing a small image, and the same few icons are drawn on
// every repaint: their view boxes and tinted pictures are kept (any thread may draw).
struct TintedKey
{
    QString name;
    int width;
    int height;
    QRgb color;
    bool operator==(const TintedKey &) const = default;
};

size_t qHash(const TintedKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.width, key.height, key.color);
}

std::mutex symbolCacheMutex;
QHash<QString, QSizeF> viewBoxes;
QCache<TintedKey, QImage> tintedImages(4 * 1024 * 1024); // cost: bytes

QImage tinted(const QByteArray &text, const TintedKey &key)
{
    QImage icon(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
    if (icon.isNull())
        return icon;
    icon.fill(Qt::transparent);
    QSvgRenderer renderer(text);
    QPainter q(&icon);
    q.setRenderHint(QPainter::Antialiasing);
    renderer.render(&q, QRectF(0, 0, key.width, key.height));
    q.setCompositionMode(QPainter::CompositionMode_SourceIn);
    q.fillRect(icon.rect(), QColor::fromRgba(key.color));
    return icon;
}

} // namespace

bool SymbolCatalog::paint(QPainter &painter, QStringView name, const QRectF &rect, const QColor &color)
{
    const QString key = name.toString();
    QSizeF natural;
    QByteArray text;
    {
        std::lock_guard lock(symbolCacheMutex);
        natural = viewBoxes.value(key);
    }
    if (natural.isEmpty()) {
        text = svg(name);
        if (text.isEmpty())
            return false;
        QSvgRenderer renderer(text);
        if (!renderer.isValid())
            return false;
        natural = renderer.viewBoxF().size();
        if (natural.isEmpty())
            return false;
        std::lock_guard lock(symbolCacheMutex);
        viewBoxes.insert(key, natural);
    }
    const QRectF box = StackLayout::aspectFit(natural.width() / natural.height(), rect);
    if (box.isEmpty())
        return true;
    // Render the coverage at device resolution, then fill it with the colour.
    const QRectF device = painter.deviceTransform().mapRect(box);
    const TintedKey tintedKey {key, std::max(1, int(std::ceil(device.width()))),
        std::max(1, int(std::ceil(device.height()))), color.rgba()};
    QImage icon;
    {
        std::lock_guard lock(symbolCacheMutex);
        if (const QImage *cached = tintedImages.object(tintedKey))
            icon = *cached;
    }
    if (icon.isNull()) {
        if (text.isEmpty())
            text = svg(name);
        icon = tinted(text, tintedKey);
        if (icon.isNull())
            return true;
        std::lock_guard lock(symbolCacheMutex);
        tintedImages.insert(tintedKey, new QImage(icon), int(std::min<qsizetype>(icon.sizeInBytes(), INT_MAX)));
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, icon);
    painter.restore();
    return true;
}
