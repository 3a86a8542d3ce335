#include "app/compose/ScreenshotRenderer.h"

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

namespace {

// The first render of a process is done three times (warm-up); the thread that claims it does it.
std::atomic<bool> warmingClaimed {false};
std::atomic<bool> warmed {false};
std::atomic<int> renders {0};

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
    if (pixels.width() <= 0 || pixels.height() <= 0)
        throw RenderError(RenderError::Kind::renderFailed, QStringLiteral("empty canvas"));
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        throw RenderError(RenderError::Kind::renderFailed,
            QStringLiteral("no memory for %1 x %2").arg(pixels.width()).arg(pixels.height()));
    // Opaque black under everything: see-through parts come out black, and the file has no alpha.
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        if (!painter.isActive())
            throw RenderError(RenderError::Kind::renderFailed, QStringLiteral("painter not active"));
        screen.paint(painter);
    }
    auto bytes = pngData(image, true);
    if (!bytes || bytes->isEmpty())
        throw RenderError(RenderError::Kind::encodeFailed);
    return *std::move(bytes);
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
    if (!file.commit())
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
