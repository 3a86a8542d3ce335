#include "app/compose/ScreenshotRenderer.h"

#include "app/model/SaveFile.h"

#include "app/compose/ScaledImages.h"
#include "app/compose/SourceImage.h"
#include "app/core/PngEncoding.h"
#include "app/model/PathSafety.h"
#include "app/model/ScreenshotSize.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The first render of a process is done three times (warm-up); the thread that claims it does it.
std::atomic<bool> warmingClaimed {false};
std::atomic<bool> warmed {false};
std::atomic<int> renders {0};

// Canvas memory handed from one render to the next, on whatever thread: a fresh 20 MB canvas per
// render costs thousands of page faults and a first touch of every page. Blocks go back after the
// PNG is made; the pool keeps at most `keptBytes` of them, so idle memory stays bounded. Only
// blocks of about the size last asked for are kept: when the renders move on to another canvas
// size (an export goes device by device), the blocks of the old size go back to the system, and
// a larger block is not spent on a smaller canvas, where all its pages would stay for nothing.
class CanvasPool
{
public:
    struct Block
    {
        std::unique_ptr<uchar[]> data;
        size_t size = 0;
    };

    static CanvasPool &shared()
    {
        static CanvasPool pool;
        return pool;
    }

    // A kept block of about `bytes`, else a new one (uninitialised).
    Block take(size_t bytes)
    {
        std::vector<Block> released; // freed outside the lock
        {
            std::lock_guard guard(m_lock);
            m_wanted = bytes;
            auto best = m_free.end();
            for (auto it = m_free.begin(); it != m_free.end(); ++it)
                if (fits(it->size, bytes) && (best == m_free.end() || it->size < best->size))
                    best = it;
            if (best != m_free.end()) {
                Block block = std::move(*best);
                m_free.erase(best);
                m_kept -= block.size;
                return block;
            }
            released.swap(m_free);
            m_kept = 0;
        }
        released.clear();
        return Block {std::unique_ptr<uchar[]>(new uchar[bytes]), bytes};
    }

    void give(Block block)
    {
        if (!block.data || block.size > keptBytes)
            return;
        std::lock_guard guard(m_lock);
        if (!fits(block.size, m_wanted))
            return;
        m_kept += block.size;
        m_free.push_back(std::move(block));
        // The oldest go first.
        while (m_kept > keptBytes) {
            m_kept -= m_free.front().size;
            m_free.erase(m_free.begin());
        }
    }

    static constexpr size_t keptBytes = size_t(96) << 20;

private:
    // A block serves a canvas no more than an eighth smaller than itself.
    static bool fits(size_t block, size_t bytes) { return block >= bytes && block - bytes <= bytes / 8; }

    std::mutex m_lock;
    std::vector<Block> m_free;
    size_t m_kept = 0;
    size_t m_wanted = 0;
};

std::optional<QImage> loadImage(const QString &path)
{
    QImage image = SourceImage::read(path);
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> loadRelative(const QString &folder, const QString &relative)
{
    const auto path = PathSafety::join(QDir(folder), relative);
    if (!path)
        return std::nullopt;
    return loadImage(*path);
}

} // namespace

ScreenshotRenderer::RenderError::RenderError(Kind kind, QString detail)
    : BrevanoError(message(kind), std::move(detail))
    , m_kind(kind)
{ }

QString ScreenshotRenderer::RenderError::message(Kind kind)
{
    switch (kind) {
    case Kind::noScreenshot:
        return QCoreApplication::translate("ScreenshotRenderer", "No screenshot uploaded for this slot.");
    case Kind::renderFailed:
        return QCoreApplication::translate("ScreenshotRenderer", "SwiftUI ImageRenderer returned no image.");
    case Kind::encodeFailed:
        return QCoreApplication::translate("ScreenshotRenderer", "Couldn't encode the rendered image as PNG.");
    }
    return {};
}

ScreenshotRenderer::WriteError::WriteError(const QString &destination, const QString &reason)
    : BrevanoError(QCoreApplication::translate("ScreenshotRenderer", "Couldn't write %1: %2")
                       .arg(QFileInfo(destination).fileName(), reason),
        destination)
{ }

QSizeF ScreenshotRenderer::canvasSize(TargetPlatform platform, Orientation orientation)
{
    const ScreenshotSize size = screenshotSize(platform);
    int w = size.width, h = size.height;
    if ((orientation == Orientation::landscape && h >= w) || (orientation == Orientation::portrait && h < w))
        std::swap(w, h);
    return QSizeF(w, h);
}

std::optional<QString> ScreenshotRenderer::screenshotFile(const QDir &folder, int number)
{
    if (!folder.exists())
        return std::nullopt;
    QStringList names = folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end());
    static const QStringList extensions {"png", "jpg", "jpeg", "heic"};
    for (const QString &name : names) {
        if (name.startsWith(u'.'))
            continue;
        if (!extensions.contains(QFileInfo(name).suffix().toLower()))
            continue;
        qsizetype digits = 0;
        while (digits < name.size() && name.at(digits).isDigit() && name.at(digits).unicode() < 128)
            ++digits;
        if (digits == 0)
            continue;
        bool ok = false;
        const qlonglong value = QStringView(name).left(digits).toLongLong(&ok);
        if (ok && value == number)
            return folder.filePath(name);
    }
    return std::nullopt;
}

std::optional<QString> ScreenshotRenderer::sourceFolder(const Slot &slot, const LocaleCode &locale)
{
    const auto localeFolder = PathSafety::localeComponent(locale.rawValue);
    if (!localeFolder)
        return std::nullopt;
    return PathSafety::join(QDir(slot.projectFolder),
        QStringLiteral("screenshots/source/") + screenshotSize(slot.platform).id + u'/' + *localeFolder);
}

QByteArray ScreenshotRenderer::render(const ComposedScreen &screen, const QSizeF &size)
{
    renders.fetch_add(1);
    const QSize pixels(int(std::lround(size.width())), int(std::lround(size.height())));
    // An opaque background over a whole-pixel canvas covers every pixel by itself.
    const bool covered = screen.backgroundIsOpaque() && QSizeF(pixels) == size;
    return paintPng(pixels, covered, [&](QPainter &painter) { screen.paint(painter); });
}

QByteArray ScreenshotRenderer::paintPng(QSize pixels, bool covered, const std::function<void(QPainter &)> &paint)
{
    if (pixels.width() <= 0 || pixels.height() <= 0)
        throw RenderError(RenderError::Kind::renderFailed, QStringLiteral("empty canvas"));
    const size_t bytes = size_t(pixels.width()) * size_t(pixels.height()) * 4;
    CanvasPool::Block block;
    try {
        block = CanvasPool::shared().take(bytes);
    } catch (const std::bad_alloc &) {
        throw RenderError(RenderError::Kind::renderFailed,
            QStringLiteral("no memory for %1 x %2").arg(pixels.width()).arg(pixels.height()));
    }
    std::optional<QByteArray> png;
    {
        // The block holds an earlier picture; it is covered completely before it is encoded.
        QImage image(block.data.get(), pixels.width(), pixels.height(), qsizetype(pixels.width()) * 4,
            QImage::Format_RGB32);
        // Opaque black under everything: see-through parts come out black, and the file has no alpha.
        if (!covered)
            image.fill(Qt::black);
        {
            QPainter painter(&image);
            if (!painter.isActive())
                throw RenderError(RenderError::Kind::renderFailed, QStringLiteral("painter not active"));
            paint(painter);
        }
        ScaledImages::forgetOnThisThread();
        // The canvas memory becomes the encoder's work area: no second buffer of its size.
        png = pngDataReusing(image);
    }
    CanvasPool::shared().give(std::move(block));
    if (!png || png->isEmpty())
        throw RenderError(RenderError::Kind::encodeFailed);
    return *std::move(png);
}

ComposedScreen ScreenshotRenderer::composedScreen(const Slot &slot)
{
    const TemplateOverrides &style = slot.storedStyle;
    const bool marketing = style.isMarketingRaw.value_or(false);

    std::optional<QString> file;
    if (const auto folder = sourceFolder(slot, slot.locale))
        file = screenshotFile(QDir(*folder), slot.screen);
    if (!file) {
        if (const auto folder = sourceFolder(slot, slot.defaultLocale))
            file = screenshotFile(QDir(*folder), slot.screen);
    }
    std::optional<QImage> screenshot = file ? loadImage(*file) : std::nullopt;
    if (!screenshot && !marketing)
        throw RenderError(RenderError::Kind::noScreenshot, file ? *file : QString());

    std::optional<QImage> background;
    if (style.backgroundModeRaw == BackgroundMode::image && style.backgroundImagePath)
        background = loadRelative(slot.projectFolder, *style.backgroundImagePath);
    std::optional<QImage> icon;
    if (marketing && style.showsLogoLockupRaw.value_or(true) && slot.iconRelativePath)
        icon = loadRelative(slot.projectFolder, *slot.iconRelativePath);

    ComposedScreen screen;
    screen.platform = slot.platform;
    screen.orientation = slot.orientation;
    screen.screenIndex = slot.screen;
    screen.locale = slot.locale;
    screen.canvasSize = canvasSize(slot.platform, slot.orientation);
    screen.preloadedScreenshot = screenshot;
    screen.preloadedBackground = background;
    screen.preloadedIcon = icon;
    screen.storedStyle = slot.storedStyle;
    screen.headline = slot.headline;
    screen.subtitle = slot.subtitle;
    screen.appName = slot.appName;
    screen.award = slot.award;
    screen.stats = slot.stats;
    screen.templateID = slot.templateID;
    screen.projectFolder = slot.projectFolder;
    screen.poster = slot.poster;
    // Only what was loaded here is drawn: no lookups in the on-screen image cache, which belongs
    // to the main thread and answers "still loading" at first.
    screen.preloadedOnly = true;
    return screen;
}

void ScreenshotRenderer::renderSlot(const Slot &slot, const QString &destination)
{
    const ComposedScreen screen = composedScreen(slot);
    const QSizeF size = screen.canvasSize;

    if (!warmingClaimed.exchange(true)) {
        // The first render of a process is done three times, the last one kept. Renders do not
        // depend on what was drawn before, so other threads need not wait for this.
        for (int i = 0; i < 2; ++i) {
            try {
                render(screen, size);
            } catch (const RenderError &) { }
        }
        warmed.store(true);
    }
    const QByteArray png = render(screen, size);

    // Written beside the destination and renamed over it, so a failure leaves the old file.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly))
        throw WriteError(destination, file.errorString());
    if (file.write(png) != png.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw WriteError(destination, reason);
    }
    if (!commitWhole(file))
        throw WriteError(destination, file.errorString());
}

bool ScreenshotRenderer::warmedUp()
{
    return warmed.load();
}

int ScreenshotRenderer::renderCount()
{
    return renders.load();
}
