// The App Store media steps: app previews (sent, then watched until Apple has processed them)
// and the product-page header and search-results images.
#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCStepSupport.h"
#include "app/appstore/ASCUploader.h"
#include "app/appstore/UploadFile.h"

#include <QCoreApplication>
#include <QHash>

using namespace Qt::Literals::StringLiterals;
using namespace ASCUploader::StepSupport;

namespace ASCUploader {

namespace {

// If the state reads took no time, 180 seconds at one round per 5 seconds would allow 36 rounds;
// slower reads leave room for fewer.
constexpr auto previewWaitLimit = std::chrono::seconds(180);
constexpr auto previewPollInterval = std::chrono::seconds(5);

// A report without a mark is only a line of text. The upload loops pass a mark when an item ends:
// done with an empty message, or, for images, failed with the reason.
Progress report(const QString &message, TargetPlatform platform, const LocaleCode &locale,
    std::optional<UploadMark> mark = std::nullopt)
{
    return Progress {message, platform, locale, std::move(mark)};
}

// Apple's own detail is preferred when there is one. Both values go through a single two-argument
// arg() call, which fills the places in one pass, so a "%2" inside a display name stays as text
// instead of being replaced by the detail.
QString previewFailure(const PendingPreview &preview, const std::optional<QString> &detail)
{
    if (detail) {
        return QCoreApplication::translate("ASCUploader", "Apple couldn't process app preview %1: %2")
            .arg(preview.displayName, *detail);
    }
    return QCoreApplication::translate("ASCUploader",
        "Apple couldn't process app preview %1. Check that its sound runs the whole length of the video, then "
        "Convert it and publish again.")
        .arg(preview.displayName);
}

} // namespace

// Runs in two phases: every group is sent first, then the previews collected in `pending` are
// polled together, so Apple can process early ones while later ones upload. A failing findApp ends
// the call, since no group could go on without the app ID; errors inside a group go to groupFailed
// instead.
QCoro::Task<PreviewResult> uploadPreviews(Credentials credentials, QString bundleID, QList<PreviewGroup> groups,
    ExistingContentMode mode, ProgressHandler progress, StepContext context)
{
    ASCAPI api(std::move(credentials), context.clock, context.cancel);
    const QString appID = co_await api.findApp(bundleID);
    const bool replace = mode == ExistingContentMode::replace;
    QHash<QString, QString> versions;
    PreviewResult result;
    QList<PendingPreview> pending;

    for (const PreviewGroup &group : std::as_const(groups)) {
        const QString code = group.locale.rawValue;
        const QString flag = LocaleCode::flag(group.locale);
        const QString device = displayName(group.platform);
        // A catch handler may not contain co_await, so the exception is kept here and reported
        // after the try block.
        std::exception_ptr failure;
        try {
            CancelToken::check(context.cancel);
            const auto type = previewType(group.platform);
            const auto platform = platformCode(group.platform);
            // Thrown inside the try, so an unsupported platform is handled as this group's
            // failure.
            if (!type || !platform)
                throw UploadError::unsupportedPlatform(group.platform);
            // One version lookup serves all groups of a platform: iOS groups in ten languages ask
            // once. A lookup that throws stores nothing, so the next group of that platform asks
            // again.
            if (!versions.contains(*platform))
                versions.insert(*platform, co_await api.appStoreVersions(appID, *platform));
            const QString localizationID = co_await api.ensureLocalization(versions.value(*platform), code);
            const QString setID = co_await api.ensurePreviewSet(localizationID, *type);
            // The deletion must stay ahead of the preview loop and run once per group; inside that
            // loop it would remove the previews just sent.
            if (replace) {
                co_await tell(progress,
                    report(u"Replace mode: deleting existing app previews in "_s + code, group.platform, group.locale));
                co_await api.deletePreviews(setID);
            }
            const auto n = group.previews.size();
            for (qsizetype i = 0; i < n; ++i) {
                CancelToken::check(context.cancel);
                const PreviewItem &item = group.previews.at(i);
                co_await tell(progress,
                    report(flag + u' ' + code + u": "_s + device + u" app preview "_s + QString::number(i + 1)
                            + u" of "_s + QString::number(n),
                        group.platform, group.locale));
                const QString previewID = co_await api.uploadPreviewVideo(setID, item);
                // Recorded straight after each upload, so if the third of four previews throws,
                // the first two are still counted and watched while the fourth is not sent.
                pending.append({previewID, group.platform, group.locale, item.displayName});
                ++result.sentCount;
                co_await tell(progress, report(QString(), group.platform, group.locale, UploadMark::done()));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        const QString separator = u" preview: "_s;
        co_await groupFailed(failure, group.platform, group.locale, separator, result.failures, progress);
    }

    // Apple processes committed videos on its own; watch them for a bounded time.
    const QDateTime deadline = context.clock->now().addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(previewWaitLimit).count());
    if (!pending.isEmpty()) {
        // One line stands for all pending previews, so it borrows the platform and locale of the
        // first.
        co_await tell(progress,
            report(u"Waiting for Apple to process "_s + QString::number(pending.size()) + u" app preview(s)…"_s,
                pending.first().platform, pending.first().locale));
    }
    while (!pending.isEmpty()) {
        // Checked before each pause, so a round already begun is finished even if it runs past the
        // deadline. Previews still pending then are reported but not added to the failures, and
        // they stay in sentCount.
        if (context.clock->now() >= deadline) {
            for (const PendingPreview &preview : std::as_const(pending)) {
                co_await tell(progress,
                    report(LocaleCode::flag(preview.locale) + u' ' + preview.locale.rawValue + u' '
                            + displayName(preview.platform) + u": app preview "_s + preview.displayName
                            + u" is still processing at Apple. Check App Store Connect in a few minutes."_s,
                        preview.platform, preview.locale));
            }
            break;
        }
        co_await pause(context.clock, previewPollInterval, context.cancel);

        // The list for the next round is built separately because `pending` is being iterated. A
        // preview left out of it is settled, either complete or failed.
        QList<PendingPreview> still;
        for (const PendingPreview &preview : std::as_const(pending)) {
            std::optional<ASCAPI::DeliveryState> state;
            std::exception_ptr failure;
            try {
                state = co_await api.deliveryState(u"appPreviews"_s, preview.previewID);
            } catch (...) {
                failure = std::current_exception();
            }
            // Cancellation has to be told apart before the next test, which would otherwise take
            // it for a failed read and keep polling.
            if (isCancellation(failure))
                throw Cancelled();
            // A read that fails counts as still processing.
            if (!state || state->kind == ASCAPI::DeliveryState::Kind::processing) {
                still.append(preview);
                continue;
            }
            if (state->kind == ASCAPI::DeliveryState::Kind::complete)
                continue;
            const QString message = previewFailure(preview, state->detail);
            result.failures.append({preview.platform, preview.locale, message});
            // Takes back the count added when the upload ended: with three sent and one rejected
            // here, sentCount ends at 2.
            --result.sentCount;
            // Carries no mark, because this preview already reported its done mark when it was
            // sent.
            co_await tell(progress,
                report(cross() + LocaleCode::flag(preview.locale) + u' ' + preview.locale.rawValue + u' '
                        + displayName(preview.platform) + u": "_s + message,
                    preview.platform, preview.locale));
        }
        pending = still;
    }
    co_return result;
}

// Places each image on the iOS version's localization. Failures before the loop end the whole
// call, as every item needs the app, version and library IDs; failures inside it are recorded per
// item and the loop goes on.
QCoro::Task<CreativeResult> uploadCreativeAssets(
    Credentials credentials, QString bundleID, QList<CreativeItem> items, ProgressHandler progress, StepContext context)
{
    CreativeResult result;
    // Returns before the client exists, so an empty list makes no requests.
    if (items.isEmpty())
        co_return result;

    ASCAPI api(std::move(credentials), context.clock, context.cancel);
    const QString appID = co_await api.findApp(bundleID);
    const QString versionID = co_await api.appStoreVersions(appID, u"IOS"_s);
    std::exception_ptr libraryFailure;
    QString libraryID;
    try {
        libraryID = co_await api.assetLibraryID(appID);
    } catch (...) {
        libraryFailure = std::current_exception();
    }
    if (libraryFailure) {
        // A 403 or 404 from the library lookup becomes the dedicated "unavailable" error; anything
        // else, cancellation included, is rethrown unchanged.
        const bool unavailable = inspect(libraryFailure, [](const std::exception &error) {
            const auto *upload = dynamic_cast<const UploadError *>(&error);
            return upload && upload->kind() == UploadError::Kind::httpError
                && (upload->status() == 403 || upload->status() == 404);
        });
        if (unavailable)
            throw UploadError::creativeAssetsUnavailable();
        std::rethrow_exception(libraryFailure);
    }

    // Identical bytes are uploaded to the library once per call and placed as often as needed.
    QHash<QString, QString> uploaded;
    for (const CreativeItem &item : std::as_const(items)) {
        CancelToken::check(context.cancel);
        const QString code = item.locale.rawValue;
        const QString flag = LocaleCode::flag(item.locale);
        const bool header = item.placement == CreativePlacement::header;
        const QString word = header ? u"header"_s : u"search results"_s;
        const QString placementType = header ? u"PRODUCT_PAGE_HEADER_ASSET"_s : u"APP_STORE_SEARCH_RESULTS_ASSET"_s;
        const QString fileName = (header ? u"header"_s : u"search"_s) + u'-' + code + u".png"_s;
        co_await tell(
            progress, report(flag + u' ' + code + u": "_s + word + u" image"_s, TargetPlatform::ios, item.locale));
        std::exception_ptr failure;
        try {
            QString checksum;
            {
                // The inner block ends this object's life before the upload below is given the
                // same URL.
                UploadFile file(item.url);
                checksum = md5Hex(file.md5());
            }
            QString imageID = uploaded.value(checksum);
            if (imageID.isEmpty()) {
                imageID = co_await api.uploadAssetLibraryImage(libraryID, item.url, fileName);
                // Stored only after the upload succeeds, so a later item with the same bytes tries
                // again after a failure, but reuses the image if only the placement failed.
                uploaded.insert(checksum, imageID);
            }
            const QString localizationID = co_await api.ensureLocalization(versionID, code);
            // Old placements of this type go only once the new image has an ID, so a failed upload
            // leaves the existing ones in place.
            co_await api.deletePlacements(localizationID, placementType);
            co_await api.createPlacement(localizationID, imageID, placementType);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            ++result.placedCount;
            co_await tell(progress, report(QString(), TargetPlatform::ios, item.locale, UploadMark::done()));
            continue;
        }
        // Cancellation ends the whole call instead of being listed as this item's failure.
        if (isCancellation(failure))
            throw Cancelled();
        const QString message
            = inspect(failure, [](const std::exception &error) { return creativeFailureMessage(error); });
        result.failures.append({TargetPlatform::ios, item.locale, message});
        co_await tell(progress,
            report(cross() + flag + u' ' + code + u" header and search images: "_s + message, TargetPlatform::ios,
                item.locale, UploadMark::failed(message)));
    }
    co_return result;
}

} // namespace ASCUploader
