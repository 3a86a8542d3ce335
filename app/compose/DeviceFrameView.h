#pragma once

#include "app/model/Orientation.h"
#include "app/model/StyleVocabulary.h"
#include "app/model/TargetPlatform.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

// A stylised device (phone, tablet, laptop, watch, television, headset screen) drawn around a
// screenshot. A plain value: every input is a field, and the drawing is a pure function of the
// fields and the box it is given, so the same value serves the editor's canvas, the PNG renderer
// and the creative images. Lengths follow the box; only the glow radius follows `sizeScale`.
class DeviceFrameView
{
public:
    // Custom content for the screen area: paints into (0, 0, size) of the painter it is given.
    using ScreenOverride = std::function<void(QPainter &, const QSizeF &)>;

    TargetPlatform platform = TargetPlatform::ios;
    Orientation orientation = Orientation::portrait;
    std::optional<QString> screenshotPath; // shown when no preloaded image is given
    std::optional<QImage> preloadedScreenshot;
    DeviceFrameStyle frameStyle = DeviceFrameStyle::black;
    bool realDevice = false; // Mac and TV as a display on a stand
    double glowIntensity = 0;
    QColor glowColor = Qt::white;
    double thickness = 0.25; // bezel multiplier
    double imageSaturation = 1.0;
    bool clearWhite = false; // white parts of the screenshot become see-through
    double imageBrightness = 0;
    double sizeScale = 1.0;
    ScreenOverride screenOverride;

    enum class Content { tvOnStand, displayOnStand, bareScreen, chassis };
    enum class Extra { none, island, cornerCamera, centreCamera };

    // The chassis of a family laid out in a box of `size` (origin at the box's top left).
    struct Chassis
    {
        double outerRadius = 0; // R
        double bezel = 0; // B
        double screenRadius = 0; // Ri (never below 0)
        QRectF body; // the body (for laptops, the lid)
        QRectF screen; // the screen area, inside the bezel
        Extra extra = Extra::none;
        QRectF extraRect;
        std::optional<QRectF> deck; // the laptop deck under the lid
        QColor deckColor;
    };

    // A display or television on its stand laid out in a box of `size`.
    struct Stand
    {
        double displayHeight = 0; // D
        double standHeight = 0; // S
        QRectF screen; // where the screen content goes
        double screenRadius = 0;
    };

    // What the screen shows, decided once per drawing.
    struct Screen
    {
        enum class Kind { image, loading, failed, placeholder, clear };
        Kind kind = Kind::placeholder;
        QImage image; // converted and adjusted, for Kind::image
    };

    // Width / height of the device's box.
    double outerAspect() const;
    // The largest box of the outer aspect inside `space`, centred.
    QRectF box(const QRectF &space) const;
    Content content() const;
    Chassis chassis(const QSizeF &size) const;
    Stand stand(const QSizeF &size) const;
    // The radius the bare screen is clipped with: 0.1 × the shorter side.
    static double bareScreenRadius(const QSizeF &size);

    double glowRadius() const { return 36.0 * glowIntensity * sizeScale; }
    double glowOpacity() const { return 0.95 * glowIntensity; }

    // The screen of a chassis or bare screen, and the screen of a display on a stand.
    Screen screen() const;
    Screen standScreen() const;

    // A copy whose screen content is decided now (see-through conversion, saturation and
    // brightness done once), for drawing the same device several times (reflection, shadow).
    DeviceFrameView prepared() const;

    // A copy that draws only the shape the device's shadows fall from: a chassis's body (and a
    // laptop's deck) filled, with its glow, without the screen, bezel line or camera, which lie
    // inside that shape. Bare screens and displays on stands draw as they are.
    DeviceFrameView outline() const;

    // Draws the device fitted into `space`.
    void paint(QPainter &painter, const QRectF &space) const;
    // Draws the device filling exactly `box` (which should have the outer aspect).
    void paintInBox(QPainter &painter, const QRectF &box) const;

    // Draws an image so it covers `area` (aspect kept, centred) and is cut by `clip` with smooth
    // edges; the image is scaled down first when it is much larger than it will appear.
    static void paintCover(QPainter &painter, const QImage &image, const QRectF &area, const QPainterPath &clip);

private:
    void paintScreenContent(
        QPainter &painter, const QRectF &area, const QPainterPath &clip, const Screen &content) const;
    void paintChassis(QPainter &painter, const QSizeF &size) const;
    void paintBareScreen(QPainter &painter, const QSizeF &size) const;
    void paintDisplayOnStand(QPainter &painter, const QSizeF &size) const;
    void paintTvOnStand(QPainter &painter, const QSizeF &size) const;
    void paintWithGlow(QPainter &painter, const QSizeF &size, const std::function<void(QPainter &)> &draw) const;
    void paintChassisOutline(QPainter &painter, const QSizeF &size) const;

    std::shared_ptr<const Screen> m_screen;
    std::shared_ptr<const Screen> m_standScreen;
    bool m_outlineOnly = false;
};
