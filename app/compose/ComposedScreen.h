#pragma once

#include "app/compose/DeviceFrameView.h"
#include "app/compose/HeadlineText.h"
#include "app/model/LocaleCode.h"
#include "app/model/MarketingTemplate.h"
#include "app/model/Orientation.h"
#include "app/model/TargetPlatform.h"
#include "app/model/TemplateOverrides.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class QPainter;

// One store screenshot as the stores receive it: a background, over it either the device with
// the screen's headline and subtitle or a marketing poster, and over everything an optional
// vignette, drawn at exactly `canvasSize`. A plain value built from what the project holds for
// the screen; the editor's canvas, thumbnails and the PNG renderer all draw this one value, so
// what is designed is what is published. Fixed lengths are authored on a 420-point canvas and
// scaled by scale() = max(W, H) / 420.
struct ComposedScreen
{
    struct Stat
    {
        QString value;
        QString label;
        friend bool operator==(const Stat &, const Stat &) = default;
    };

    // A marketing design proposal previewed on the screen: its style replaces the stored one.
    struct Candidate
    {
        TemplateOverrides overrides;
        std::optional<QUuid> templateID;
        std::optional<QString> headline;
        std::optional<QString> subtitle;
        QString award;
        QList<Stat> stats;
    };

    // What the marketing poster is drawn from.
    struct PosterInput
    {
        int screenIndex = 0;
        LocaleCode locale;
        TemplateOverrides overrides;
        MarketingTemplate posterTemplate;
        double scale = 1;
        QSizeF canvasSize;
        std::optional<QImage> icon;
        // What the poster is drawn on when it fills a device's screen (the poster screen colour);
        // none when it is drawn straight over the canvas background.
        std::optional<QColor> screenColour;
        std::optional<QString> headlineOverride;
        std::optional<QString> subtitleOverride;
        std::optional<QString> awardOverride;
        std::optional<QList<Stat>> statsOverride;
        // The project's own texts for the screen, used when there is no override.
        QString headline;
        QString subtitle;
        QString appName;
        QString award;
        QList<Stat> stats;
    };
    // Draws a poster into (0, 0, input.canvasSize). The marketing design area supplies the real
    // one; without it a plain poster is drawn.
    using PosterPainter = std::function<void(QPainter &, const PosterInput &)>;

    enum class Foreground { none, poster, framedPoster, content };

    // Where everything goes for the current style; lengths in canvas units.
    struct Layout
    {
        Foreground foreground = Foreground::content;
        double scale = 1;
        // Headline and device arrangement.
        HeadlinePosition position = HeadlinePosition::top; // top for middle and unset
        bool beside = false;
        std::optional<HeadlineText> headline;
        std::optional<HeadlineText> subtitle;
        double headlineHeight = 0;
        double subtitleHeight = 0;
        double textGap = 0; // between headline and subtitle
        QRectF headlineBlock; // where the block is laid out, before its offset
        QPointF headlineOffset; // the block's move after layout
        QRectF deviceSpace; // what the device frame is offered (after paddings and inset)
        QRectF deviceFrame; // the device's own box, before zoom, tilt and shift
        QPointF deviceOffset; // the device stack's move after layout
        bool headlineOverDevice = false;
        // Marketing screen shown on a device.
        QRectF posterFrame;
    };

    struct Vignette
    {
        double innerRadius = 0; // clear inside
        double outerRadius = 0; // full strength beyond
        double opacity = 0; // of black at the outer radius
        friend bool operator==(const Vignette &, const Vignette &) = default;
    };

    // The depth shadow under the device stack.
    struct DepthShadow
    {
        double opacity = 0;
        double radius = 0;
        double offsetY = 0;
    };

    TargetPlatform platform = TargetPlatform::ios;
    Orientation orientation = Orientation::portrait;
    int screenIndex = 0;
    LocaleCode locale;
    QSizeF canvasSize;
    std::optional<QString> screenshotPath;
    std::optional<QImage> preloadedScreenshot;
    std::optional<QImage> preloadedBackground;
    std::optional<QImage> preloadedIcon;
    std::optional<Candidate> candidate;
    // False for a screen with no device slot: the headline block alone over the background,
    // laid out as the regular screen is with nothing where the device would stand.
    bool showsDevice = true;
    // Draw only the preloaded images, never look a file up (set by the PNG renderer, which may
    // run on any thread and needs the complete picture in one pass).
    bool preloadedOnly = false;

    // What the project holds for this screen.
    TemplateOverrides storedStyle; // the screen's overrides, else the project's, else empty
    QString headline; // for the screen and locale (default locale as fallback)
    QString subtitle;
    QString appName; // the project's name, for the poster's logo row
    QString award; // the poster's award line and figures in the locale
    QList<Stat> stats;
    std::optional<QUuid> templateID; // the screen's marketing template, else the project's
    QString projectFolder; // stored relative paths are resolved against it
    PosterPainter poster;

    // The effective style: the candidate's overrides when there is a candidate, else the stored
    // style, adjusted for the platform. Never cached.
    TemplateOverrides style() const;
    double scale() const;
    Foreground foreground() const;
    Layout layout() const;
    std::optional<Vignette> vignette() const;
    DepthShadow depthShadow() const;

    // The device as the style configures it (no screen override).
    DeviceFrameView deviceFrame() const;
    // The device of a marketing screen shown on a device, its screen showing the poster.
    DeviceFrameView posterDevice() const;
    // The poster's template: the candidate's or stored choice when it is a built-in, else the
    // one the screen index gives (1 Statement, 2 Acclaim, 3 Proof, others Launch).
    MarketingTemplate posterTemplate() const;
    PosterInput posterInput(const QSizeF &size) const;

    // Draws the screen into (0, 0, canvasSize) of the painter, cut at the canvas edge.
    void paint(QPainter &painter) const;
    // paint() in two steps, for a canvas that keeps the first between frames: what lies under
    // the device and none of its effects change (the background, and the headline when the
    // device is drawn over it), then the rest over it. Together they draw paint()'s pixels.
    void paintUnderDevice(QPainter &painter) const;
    void paintOverUnderDevice(QPainter &painter) const;
    // What paintUnderDevice() draws from: equal keys draw equal pixels at one size and ratio.
    struct UnderDeviceKey
    {
        TemplateOverrides style; // without the device's effects
        TargetPlatform platform = TargetPlatform::ios;
        Orientation orientation = Orientation::portrait;
        QSizeF canvasSize;
        qint64 background = 0; // the background image's cache key
        QString projectFolder;
        LocaleCode locale;
        Foreground foreground = Foreground::none;
        bool headlineUnder = false;
        std::optional<HeadlineText> headline;
        std::optional<HeadlineText> subtitle;
        QRectF headlineBlock;
        QPointF headlineOffset;
        double headlineHeight = 0;
        double subtitleHeight = 0;
        double textGap = 0;
        friend bool operator==(const UnderDeviceKey &, const UnderDeviceKey &) = default;
    };
    UnderDeviceKey underDeviceKey() const;
    // Parts a canvas may keep drawn on see-through layers between frames and lay in place itself:
    // each is drawn in one go of one colour or one gradient over whatever lies under it, so its
    // layer laid over the rest gives the same pixels. paintOverUnderDevice() calls these where
    // the parts go instead of drawing them, with the painter as it would draw them.
    struct KeptParts
    {
        std::function<void(QPainter &)> textsOverDevice;
        std::function<void(QPainter &)> vignette;
    };
    void paintOverUnderDevice(QPainter &painter, const KeptParts &kept) const;
    // The vignette alone, as paint() draws it over everything.
    void paintVignette(QPainter &painter) const;
    enum class Text { headline, subtitle };
    // One of the texts that stand over the device, drawn alone as paint() draws it there: each is
    // a single fill of one colour, so a canvas may keep it drawn on a see-through layer and lay
    // the layer over the device (the same pixels). Nothing for a text under the device.
    void paintTextOverDevice(QPainter &painter, Text text) const;
    // What paintTextOverDevice() draws from, when a text stands over the device: equal keys draw
    // equal pixels at one size and ratio.
    struct TextsOverDeviceKey
    {
        QSizeF canvasSize;
        std::optional<HeadlineText> headline;
        std::optional<HeadlineText> subtitle;
        QRectF headlineBlock;
        QPointF headlineOffset;
        double headlineHeight = 0;
        double textGap = 0;
        friend bool operator==(const TextsOverDeviceKey &, const TextsOverDeviceKey &) = default;
    };
    std::optional<TextsOverDeviceKey> textsOverDeviceKey() const;

    // Whether the background alone paints every pixel of the canvas opaque (an opaque solid
    // colour or gradient), so whatever was under it cannot show.
    bool backgroundIsOpaque() const;
    // The background alone (solid, gradient or image) over `rect`.
    void paintBackground(QPainter &painter, const QRectF &rect) const;
    // The poster over its screen colour, for a device's screen of `size`.
    void paintPosterScreen(QPainter &painter, const QSizeF &size) const;

    // The default background colour, a dark slate.
    static QColor defaultBackground();

private:
    void paintSteps(QPainter &painter, bool under, bool over, const KeptParts *kept = nullptr) const;
    // Whether the headline block is drawn after the device, over it where they meet.
    bool headlineOverDevice(const TemplateOverrides &st) const;
    // The headline and (or) the subtitle at their places in the block.
    static void paintTexts(QPainter &painter, const Layout &l, bool headline, bool subtitle);
    static void paintVignette(QPainter &painter, const QRectF &canvas, const Vignette &v);
};
