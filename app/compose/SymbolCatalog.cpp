#include "app/compose/SymbolCatalog.h"

#include "app/compose/InterfaceSymbols.h"
#include "app/compose/StackLayout.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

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
};

} // namespace

QByteArray SymbolCatalog::svg(QStringView name)
{
    for (const auto &symbol : symbols)
        if (name == QLatin1StringView(symbol.name))
            return QByteArray(symbol.svg);
    for (const auto &symbol : InterfaceSymbols::table())
        if (name == QLatin1StringView(symbol.name))
            return QByteArray(symbol.svg);
    return {};
}

QStringList SymbolCatalog::names()
{
    QStringList list;
    for (const auto &symbol : symbols)
        list << QString::fromLatin1(symbol.name);
    for (const auto &symbol : InterfaceSymbols::table())
        list << QString::fromLatin1(symbol.name);
    return list;
}

bool SymbolCatalog::paint(QPainter &painter, QStringView name, const QRectF &rect, const QColor &color)
{
    const QByteArray text = svg(name);
    if (text.isEmpty())
        return false;
    QSvgRenderer renderer(text);
    if (!renderer.isValid())
        return false;
    const QSizeF natural = renderer.viewBoxF().size();
    const QRectF box = StackLayout::aspectFit(natural.width() / natural.height(), rect);
    if (box.isEmpty())
        return true;
    // Render the coverage at device resolution, then fill it with the colour.
    const QRectF device = painter.deviceTransform().mapRect(box);
    const int w = std::max(1, int(std::ceil(device.width())));
    const int h = std::max(1, int(std::ceil(device.height())));
    QImage icon(w, h, QImage::Format_ARGB32_Premultiplied);
    if (icon.isNull())
        return true;
    icon.fill(Qt::transparent);
    {
        QPainter q(&icon);
        q.setRenderHint(QPainter::Antialiasing);
        renderer.render(&q, QRectF(0, 0, w, h));
        q.setCompositionMode(QPainter::CompositionMode_SourceIn);
        q.fillRect(icon.rect(), color);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, icon);
    painter.restore();
    return true;
}
