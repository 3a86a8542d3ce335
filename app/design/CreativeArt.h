#pragma once

#include "app/model/CreativePlacement.h"
#include "app/model/Orientation.h"
#include "app/model/TargetPlatform.h"
#include "app/model/TemplateOverrides.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;

// What the creative images are drawn from: the device(s) with their screenshots, the style of one
// screen, the icon and the short app name.
struct CreativeDevice
{
    TargetPlatform platform = TargetPlatform::ios;
    Orientation orientation = Orientation::portrait;
    QList<QImage> shots; // one to three, in the order they are shown
};

struct CreativeArtInput
{
    CreativeDevice main; // a phone, or an iPad when there is no phone
    std::optional<CreativeDevice> tablet; // the iPad behind a phone
    TemplateOverrides style;
    std::optional<QImage> icon;
    QString appName;
};

// One App Store creative image: the style's background, a soft white glow, the logo lock-up and
// the line, and the screenshots in device frames. Every measure is a fraction of the size drawn.
namespace CreativeArt {

// A device as laid out: the area it may fill (its maximum size), the box it fills inside that
// area, and how it is turned and moved about the box's centre.
struct PlacedDevice
{
    const CreativeDevice *device = nullptr;
    int shot = 0;
    QRectF area;
    QRectF box;
    double rotationDegrees = 0;
    QPointF offset;
};

struct Layout
{
    double unit = 0; // the text unit u
    QRectF text; // the text column
    QRectF deviceArea;
    QList<PlacedDevice> devices; // back to front
};

Layout layout(const QSizeF &size, CreativePlacement placement, const CreativeArtInput &art);
void paint(QPainter &painter, const QSizeF &size, CreativePlacement placement, const CreativeArtInput &art,
    const QString &line);

} // namespace CreativeArt
