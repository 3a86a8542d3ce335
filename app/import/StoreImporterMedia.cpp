// The import's media half: downloads into temporary files, the hand-over of screenshots, feature
// graphics, previews and header and search images to the project's media stores, and the icon.
#include "app/import/StoreImporter.h"
#include "app/model/SaveFile.h"

#include "app/core/AppUpdate.h"
#include "app/core/Background.h"
#include "app/core/PngEncoding.h"
#include "app/core/PrivateFolder.h"
#include "app/core/ProfileStore.h"
#include "app/core/Telemetry.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/CreativeAssetSpec.h"
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/ScreenshotSize.h"
#include "app/publish/AppPreviewCheck.h"
#include "app/publish/ProjectMediaError.h"
#include "app/publish/ScreenshotImport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace StoreImporter {

namespace {

using namespace std::chrono_literals;

// Carries its own spaces, so callers join it straight between the locale prefix and the text.
const QString emDash = QStringLiteral(" \u2014 ");

QString localePrefix(const LocaleCode &locale)
{
    return LocaleCode::flag(locale) + QLatin1Char(' ') + locale.rawValue;
}

// Only the web's own schemes: an address in a store answer must never make the import read a
// local file (it would travel on into backups and uploads).
bool isWebAddress(const QUrl &url)
{
    // Compared in lower case, so "HTTPS" counts as "https".
    const QString scheme = url.scheme().toLower();
    // The right scheme is not enough: an address without a host is turned down as well.
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// Groups store references by platform and locale, keeping their order within a slot. The map
// passed in is added to, not replaced: a slot that already holds 2 addresses and gets 3 more ends
// with 5, the earlier ones first.
template <typename Ref> QMap<SlotKey, QList<QUrl>> slotMap(const QList<Ref> &refs, QMap<SlotKey, QList<QUrl>> map = {})
{
    for (const Ref &ref : refs)
        map[SlotKey {ref.platform, ref.locale}].append(ref.remoteURL);
    return map;
}

// Runs a blocking hand-over of downloaded files, then removes them whatever happened.
template <typename Work> QCoro::Task<void> handOver(QStringList files, Work work)
{
    // The error is kept past the cleanup, so one removal serves both outcomes and the caller still
    // gets the original exception.
    std::exception_ptr failure;
    try {
        // Awaited to its end before the removal below: the work reads these files on another
        // thread.
        co_await runInBackground(std::move(work));
    } catch (...) {
        failure = std::current_exception();
    }
    removeTemporaryFiles(files);
    if (failure)
        std::rethrow_exception(failure);
}

// Names the device by its screenshot size. Screenshots and previews both go through here, so a
// platform has the same device name for both.
QString deviceFolder(TargetPlatform platform)
{
    return screenshotSize(platform).id;
}

// PNG bytes of a downloaded picture: PNG files as they are, any other image re-encoded as PNG;
// none when the bytes are no image (an error page served with 200, say).
std::optional<QByteArray> iconBytes(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read whole, because the same bytes serve twice: for decoding, and as the result when they
    // are a PNG already.
    const QByteArray bytes = in.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before the read: once the picture is taken, the reader may have no format left to
    // report.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    // A PNG has to decode too before its bytes are passed on unchanged; a matching signature does
    // not prove a readable picture.
    if (image.isNull())
        return std::nullopt;
    if (format == "png")
        return bytes;
    return pngData(image, false);
}

// The header or search image of a downloaded picture at its store size, flattened, as PNG.
std::optional<QByteArray> creativeBytes(const QString &file, CreativePlacement placement)
{
    // The download is named .png whatever the server sent. When suffix and content disagree, the
    // reader detects the format from the content.
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // The picture's own width and height take part in the choice of the store size, together with
    // the placement.
    const auto target = CreativeAssetSpec::target(image.width(), image.height(), placement);
    const auto resized = CreativeAssetStore::resized(image, target.width, target.height);
    if (!resized)
        return std::nullopt;
    return pngData(*resized, true);
}

} // namespace

// The order QMap keeps its slots in: by platform, then by locale. Two keys of which neither is
// less are one slot, so this has to compare every field that tells slots apart.
bool operator<(const SlotKey &a, const SlotKey &b)
{
    if (a.platform != b.platform)
        return a.platform < b.platform;
    return a.locale < b.locale;
}

// Fetches the addresses one after another and returns the paths of those that arrived, in the
// order given. A failed one is skipped without an error and leaves no gap: of 5 addresses with the
// third failing, 4 paths come back. The caller owns the files and has to remove them.
QCoro::Task<QStringList> downloadFiles(QList<QUrl> urls, QString extension, std::shared_ptr<CancelToken> cancel)
{
    QStringList files;
    // Without a private folder the result is the same empty list as when nothing arrived.
    const std::optional<QString> folder = PrivateFolder::temporary();
    if (!folder)
        co_return files;
    for (qsizetype index = 0; index < urls.size(); ++index) {
        const QUrl url = urls.at(index);
        if (!isWebAddress(url))
            continue;
        // The fresh UUID keeps names apart between calls. The index counts addresses, skipped ones
        // included, so the numbers in the names can have gaps.
        const QString path = QDir(*folder).filePath(QStringLiteral("import-%1-%2.%3")
                .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
                .arg(index)
                .arg(extension));
        // Written as it arrives, so even a preview never sits in memory whole; only a complete
        // answer becomes the file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        HttpRequest request(url);
        request.timeout = 60s;
        // Pictures fit the request's own limit; a preview may be as large as the App Store takes.
        if (MediaFiles::previewExtensions().contains(extension))
            request.maxResponseBytes = AppPreviewCheck::largestBytes;
        // The request holds only a pointer. The file is a local of this coroutine and so outlives
        // the awaited request.
        request.bodyDevice = &file;
        std::optional<HttpResponse> response;
        try {
            response = co_await Telemetry::data(request, cancel);
        } catch (const std::exception &) {
            // Not arrived; the import goes on without it.
        }
        // An exception above leaves the response empty, so a failed transfer and an error status
        // end alike: what was written is dropped and nothing appears under the path.
        if (!response || !response->isSuccess()) {
            file.cancelWriting();
            continue;
        }
        // The finish flushes the file to disk: off the main thread.
        if (co_await runInBackground([&file] { return commitWhole(file); }))
            files.append(path);
    }
    co_return files;
}

void removeTemporaryFiles(const QStringList &files)
{
    // The result is ignored on purpose of cleanup: a file that is already gone is no error.
    for (const QString &file : files)
        QFile::remove(file);
}

namespace {

// Each slot in turn: its progress line, its downloads, then the hand-over of what arrived (on the
// thread pool). Counts the files handed over; a failed hand-over ends the step with its error.
QCoro::Task<int> downloadSlots(QMap<SlotKey, QList<QUrl>> slots, QString extension,
    std::function<QString(const SlotKey &, qsizetype)> line,
    std::function<void(const QStringList &, const SlotKey &)> store, Progress progress,
    std::shared_ptr<CancelToken> cancel)
{
    // Counts what arrived, not what was asked for: a slot of 5 addresses with one failed download
    // adds 4.
    int total = 0;
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        const SlotKey key = it.key();
        // Sent before the download, so the number in the line is that of the addresses.
        co_await progress(line(key, it.value().size()));
        const QStringList files = co_await downloadFiles(it.value(), extension, cancel);
        // The store function is therefore never called with an empty list.
        if (files.isEmpty())
            continue;
        // The work runs on another thread and gets its own copies of the function, the paths and
        // the key.
        co_await handOver(files, [store, files, key] { store(files, key); });
        total += int(files.size());
    }
    co_return total;
}

} // namespace

QCoro::Task<int> downloadScreenshots(const AppStoreListing &apple, const PlayListing &google,
    std::shared_ptr<Project> project, Progress progress, std::shared_ptr<CancelToken> cancel)
{
    // Both listings go into one map, Apple's first, so a slot named by both would be handed over
    // once with all its files.
    QMap<SlotKey, QList<QUrl>> slots;
    if (apple)
        slots = slotMap(apple->screenshots, slots);
    if (google)
        slots = slotMap(google->screenshots, slots);
    // Taken here as plain text, so the work on the thread pool gets a path and never touches the
    // project object.
    const QString projectFolder = ProfileStore::projectFolder(*project);
    co_return co_await downloadSlots(
        slots, QStringLiteral("png"),
        [](const SlotKey &key, qsizetype count) {
            return localePrefix(key.locale) + emDash
                + QStringLiteral("downloading %1 %2 screenshot(s)…").arg(count).arg(displayName(key.platform));
        },
        [projectFolder](const QStringList &files, const SlotKey &key) {
            ScreenshotImport::saveDownloadedScreenshots(files, projectFolder, deviceFolder(key.platform), key.locale);
        },
        std::move(progress), std::move(cancel));
}

QCoro::Task<int> downloadFeatureGraphics(
    const PlayListing &google, std::shared_ptr<Project> project, Progress progress, std::shared_ptr<CancelToken> cancel)
{
    // The listing is a reference that is read again after each wait, so the caller has to keep it
    // alive until the task ends.
    if (!google || google->featureGraphics.isEmpty())
        co_return 0;
    const QString projectFolder = ProfileStore::projectFolder(*project);
    int count = 0;
    for (const auto &graphic : google->featureGraphics) {
        co_await progress(localePrefix(graphic.locale) + emDash + QStringLiteral("downloading feature graphic…"));
        const QStringList files = co_await downloadFiles({graphic.remoteURL}, QStringLiteral("png"), cancel);
        if (files.isEmpty())
            continue;
        // An error from the import ends the whole step after the file is removed; graphics that
        // come later are not tried.
        co_await handOver(files, [file = files.first(), projectFolder, locale = graphic.locale] {
            ScreenshotImport::importFeatureGraphic(file, projectFolder, locale);
        });
        ++count;
    }
    co_return count;
}

QCoro::Task<int> downloadCreatives(const AppStoreListing &apple, std::shared_ptr<Project> project, Progress progress,
    std::shared_ptr<CancelToken> cancel)
{
    // As with the feature graphics, the listing has to outlive the task.
    if (!apple || apple->creatives.isEmpty())
        co_return 0;
    const QString projectFolder = ProfileStore::projectFolder(*project);
    int count = 0;
    for (const auto &creative : apple->creatives) {
        co_await progress(localePrefix(creative.locale) + QStringLiteral(": downloading header and search images…"));
        const QStringList files = co_await downloadFiles({creative.remoteURL}, QStringLiteral("png"), cancel);
        if (files.isEmpty())
            continue;
        // Decoding, redrawing and encoding a 4K picture takes a while: off the main thread.
        const bool written = co_await runInBackground(
            [file = files.first(), projectFolder, placement = creative.placement, locale = creative.locale] {
                const auto png = creativeBytes(file, placement);
                if (!png)
                    return false;
                // A failed write becomes a plain false here, so it costs this one picture: its
                // download is still removed, the count stays as it is and the loop goes on.
                try {
                    CreativeAssetStore::write(*png, projectFolder, placement, locale);
                    return true;
                } catch (const std::exception &) {
                    return false;
                }
            });
        removeTemporaryFiles(files);
        if (written)
            ++count;
    }
    co_return count;
}

QCoro::Task<int> downloadPreviews(const ASCDownloader::FetchedListing &apple, std::shared_ptr<Project> project,
    Progress progress, std::shared_ptr<CancelToken> cancel)
{
    const QString projectFolder = ProfileStore::projectFolder(*project);
    // The extension is more than a name: downloadFiles compares it with the preview extensions to
    // choose the size limit.
    co_return co_await downloadSlots(
        slotMap(apple.previews), QStringLiteral("mov"),
        [](const SlotKey &key, qsizetype count) {
            return localePrefix(key.locale) + emDash + QStringLiteral("downloading %1 preview(s)…").arg(count);
        },
        [projectFolder](const QStringList &files, const SlotKey &key) {
            ScreenshotImport::importPreviews(files, projectFolder, deviceFolder(key.platform), key.locale);
        },
        std::move(progress), std::move(cancel));
}

QUrl lookupAddress(const QString &bundleID)
{
    // Setting the query replaces any the base address has. A typed "a&b" becomes "bundleId=a%26b",
    // one value instead of two parameters.
    QUrl url = AppUpdate::lookupUrl();
    // A query value: "&", "=" and "+" in a typed bundle ID must not become query syntax.
    url.setQuery(QStringLiteral("bundleId=") + QString::fromLatin1(QUrl::toPercentEncoding(bundleID)),
        QUrl::StrictMode);
    return url;
}

// Asks the lookup service for the app's artwork. Each failure handled here gives no address
// instead of an error, so importIcon can go on to its other candidates.
QCoro::Task<std::optional<QUrl>> lookupArtworkURL(QString bundleID, std::shared_ptr<CancelToken> cancel)
{
    const QUrl address = lookupAddress(bundleID);
    if (!address.isValid())
        co_return std::nullopt;
    HttpRequest request(address);
    request.timeout = 60s;
    std::optional<HttpResponse> response;
    try {
        response = co_await Telemetry::data(request, cancel);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    const QJsonDocument json = QJsonDocument::fromJson(response->body);
    // A body that is no JSON, such as an HTML page, gives a null document and ends here too.
    if (!json.isObject())
        co_return std::nullopt;
    const QJsonValue results = json.object().value(QStringLiteral("results"));
    // An empty list means the lookup found no app; otherwise only the first entry counts.
    if (!results.isArray() || results.toArray().isEmpty() || !results.toArray().first().isObject())
        co_return std::nullopt;
    const QJsonObject first = results.toArray().first().toObject();
    QString artwork;
    // The larger artwork is preferred, the 100 pixel one is the fallback.
    if (first.value(QStringLiteral("artworkUrl512")).isString())
        artwork = first.value(QStringLiteral("artworkUrl512")).toString();
    else if (first.value(QStringLiteral("artworkUrl100")).isString())
        artwork = first.value(QStringLiteral("artworkUrl100")).toString();
    else
        co_return std::nullopt;
    // The size is part of the file name: an address ending in "512x512bb.jpg" is changed to end in
    // "1024x1024bb.png". An address with neither name stays as it is.
    artwork.replace(QStringLiteral("512x512bb.jpg"), QStringLiteral("1024x1024bb.png"));
    artwork.replace(QStringLiteral("100x100bb.jpg"), QStringLiteral("1024x1024bb.png"));
    const QUrl url(artwork, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        co_return std::nullopt;
    co_return url;
}

QCoro::Task<bool> importIcon(std::optional<QString> bundleID, std::optional<QUrl> appStoreIcon,
    std::optional<QUrl> playIcon, std::shared_ptr<Project> project, Progress progress,
    std::shared_ptr<CancelToken> cancel)
{
    // In order of preference: the looked-up artwork, the App Store icon, the Play icon. The first
    // that downloads and decodes wins.
    QList<QUrl> candidates;
    if (bundleID && !bundleID->isEmpty()) {
        if (const auto artwork = co_await lookupArtworkURL(*bundleID, cancel))
            candidates.append(*artwork);
    }
    if (appStoreIcon)
        candidates.append(*appStoreIcon);
    if (playIcon)
        candidates.append(*playIcon);
    if (candidates.isEmpty())
        co_return false;

    // Reached only with at least one candidate, so no progress line appears when there is nothing
    // to fetch.
    co_await progress(QStringLiteral("Downloading app icon…"));
    std::optional<QByteArray> png;
    for (const QUrl &candidate : candidates) {
        const QStringList files = co_await downloadFiles({candidate}, QStringLiteral("png"), cancel);
        if (files.isEmpty())
            continue;
        png = co_await runInBackground([file = files.first()] { return iconBytes(file); });
        removeTemporaryFiles(files);
        // A candidate that arrived but is no picture leaves this empty, and the next one is tried.
        if (png)
            break;
    }
    if (!png)
        co_return false;

    const QString projectFolder = ProfileStore::projectFolder(*project);
    co_await runInBackground([projectFolder, bytes = *png] {
        // Succeeds as well when the folder exists already.
        if (!QDir().mkpath(projectFolder))
            throw ProjectMediaError(QStringLiteral("Couldn't create the project's folder."), projectFolder);
        QSaveFile file(QDir(projectFolder).filePath(QStringLiteral("icon.png")));
        // A short write counts as a failure. Until the commit succeeds, an earlier icon.png stays
        // in place; the error thrown here reaches the caller through the await.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitWhole(file))
            throw ProjectMediaError(QStringLiteral("Couldn't save the app icon."), file.errorString());
    });
    // Set only after the file is written, so a failed save leaves the project's icon path
    // unchanged.
    project->setIconRelativePath(QStringLiteral("icon.png"));
    co_return true;
}

} // namespace StoreImporter
