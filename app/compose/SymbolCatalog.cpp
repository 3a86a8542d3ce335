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
#include <QSvgRenderer>
#include <climits>
#include <cmath>
#include <mutex>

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
    // Marketing poster: the award laurel (the trailing one is this mirrored) and rating stars.
    {"laurel.leading",
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 14 24">)"
        R"(<path d="M10.5 23.2C5.2 21.6 1.6 17.2 1.6 11.6c0-3.9 1.6-7.3 4.4-9.8l.8.7C4.3 4.9 2.9 8 2.9 11.6)"
        R"(c0 5 3.2 9 8 10.5z"/>)"
        R"(<path d="M3.3 16.4c-1.9-.4-3-1.9-3.1-3.9 1.9.4 3 1.9 3.1 3.9zM2.3 11.2C.6 10.3-.1 8.6.3 6.7)"
        R"(c1.7.9 2.4 2.6 2 4.5zM3.4 6.2C2.3 4.8 2.3 3 3.3 1.4c1.1 1.4 1.1 3.2.1 4.8zM6.3 20.2c-2 .1-3.5-1-4.2-2.8)"
        R"(c2-.1 3.5 1 4.2 2.8zM6.9 3.6C6.7 2 7.5.6 9 0c.2 1.6-.6 3-2.1 3.6z"/></svg>)"},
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

} // namespace

// Every table of named icons, in lookup order: the first table naming a symbol wins.
template <typename Visit>
static void forEachSymbol(Visit &&visit)
{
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
