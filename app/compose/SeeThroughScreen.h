#pragma once

#include <QImage>
#include <QString>
#include <QStringView>
#include <optional>

// Screenshots made partly see-through, so the composed background shows through a device's
// screen: `white` knocks out white (for light screenshots), `dark` knocks out black (for dark
// ones). Results keep premultiplied alpha, so a `white` result over white (or a `dark` one over
// black) looks exactly like the original there.
class SeeThroughScreen
{
public:
    enum class Kind { dark, white };

    // Most bytes of converted images the process keeps; the least recently used go first.
    static constexpr qint64 defaultCacheLimit = 192LL * 1024 * 1024;

    // The pixel pass: the image drawn into an sRGB 8-bit premultiplied RGBA bitmap of its own
    // size, then every pixel converted. Nothing when the bitmap cannot be had. Thread-safe; never
    // touches the input or the cache.
    static std::optional<QImage> process(const QImage &image, Kind kind);

    // The cached result under `cacheKey`, else the pass, whose result is then cached. A failed
    // pass caches nothing.
    static std::optional<QImage> process(const QImage &image, Kind kind, const QString &cacheKey);

    // The see-through version of an image file, at most `maxPixelSize` pixels on its longer side
    // (never enlarged), upright as the file's orientation says. Nothing when the file cannot be
    // read as an image. Results are cached by path, modification time, size and kind.
    static std::optional<QImage> load(const QString &path, int maxPixelSize, Kind kind);

    // "path|modification time|max pixel size|kind", the time in seconds since 1970 in its
    // shortest exact form ("0.0" when it cannot be read).
    static QString cacheKey(const QString &path, double modifiedSeconds, int maxPixelSize, Kind kind);
    static double modificationSeconds(const QString &path);

    // The cache, shared by the process and safe to use from any thread.
    static bool isCached(const QString &cacheKey);
    static qint64 cacheBytes();
    static void setCacheLimit(qint64 bytes);
    static void clearCache();
};

QString rawValue(SeeThroughScreen::Kind kind);
std::optional<SeeThroughScreen::Kind> seeThroughKindFromRaw(QStringView text);
