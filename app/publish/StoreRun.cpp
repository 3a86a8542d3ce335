// A store run: render, compare and review, items and board, the store steps in their fixed order
// with their records, and the one ending every run takes.

#include "app/publish/StoreRun.h"

#include "app/core/BrevanoError.h"
#include "app/core/Telemetry.h"
#include "app/core/UserFacing.h"
#include "app/model/Project.h"
#include "app/model/PublishedScreens.h"
#include "app/model/Release.h"
#include "app/publish/LengthRejection.h"
#include "app/publish/PlayIconStore.h"
#include "app/publish/PublishRunSupport.h"
#include "app/publish/ScreenReview.h"
#include "app/publish/StoreCodes.h"

#include <QDir>

using Job = UploadBoard::Job;
using Store = UploadBoard::Store;

namespace {

using Pairs = QList<QPair<QString, QString>>;

// Used for App Store screenshots sent as whole sets, where all three modes pass through unchanged.
// The switch has no default label, so a compiler can warn about a mode added later; the return
// after it covers only a value outside the enum.
ExistingContentMode contentMode(PublishExporter::ExistingMode mode)
{
    switch (mode) {
    case PublishExporter::ExistingMode::changedOnly:
        return ExistingContentMode::changedOnly;
    case PublishExporter::ExistingMode::append:
        return ExistingContentMode::append;
    case PublishExporter::ExistingMode::replace:
        return ExistingContentMode::replace;
    }
    return ExistingContentMode::replace;
}

// The previews and the Google Play upload have no only-what-changed form: they replace.
ExistingContentMode sendMode(PublishExporter::ExistingMode mode)
{
    // A changedOnly run that also sends previews therefore sends those as whole sets, even though
    // its screenshots went through the review.
    return mode == PublishExporter::ExistingMode::append ? ExistingContentMode::append : ExistingContentMode::replace;
}

// One progress report of a store step: its line at the front of the log and its cell's change.
QCoro::Task<void> applyReport(QPointer<StoreRun> run, std::shared_ptr<UploadBoard> board, QString line,
    Store store, Job job, QString id, std::optional<UploadMark> mark)
{
    // The run can be gone when a report arrives. The log line is dropped then, while the board,
    // held by its shared pointer, still takes the mark. An empty line changes the cell only.
    if (run && !line.isEmpty())
        Q_EMIT run->logged(line);
    board->setCellState(store, job, id, mark);
    // Nothing is awaited here; this statement makes the function a coroutine, so it returns the
    // task the progress handlers need. The parameters are values because the coroutine keeps its
    // own copies, where references could outlive the caller's objects.
    co_return;
}

// Without a `job` the row comes from the report's platform, and the prefix picks the kind: "🎬 "
// means previews, anything else screenshots. The prefix is thus more than log text: changing it at
// the previews call but not here would send preview marks to the screenshot rows.
ASCUploader::ProgressHandler appleHandler(
    QPointer<StoreRun> run, std::shared_ptr<UploadBoard> board, QString prefix, std::optional<Job> job)
{
    return [run, board, prefix, job](ASCUploader::Progress report) {
        const Job row = job ? *job
            : prefix == QStringLiteral("🎬 ")   ? Job::previews(report.platform)
                                                : Job::screenshots(report.platform);
        return applyReport(run, board, prefix + report.message, Store::apple, row, report.locale.rawValue, report.mark);
    };
}

// The platform counts only for screenshots, which have one row per platform; the other parts have
// one row for the whole store. The icon case leaves the switch and shares the last return with
// values outside the enum.
Job playJob(const PlayUploader::Progress &report)
{
    switch (report.part) {
    case PlayUploader::Progress::Part::listing:
        return Job::listing();
    case PlayUploader::Progress::Part::featureGraphic:
        return Job::featureGraphic();
    case PlayUploader::Progress::Part::screenshots:
        return Job::screenshots(report.platform);
    case PlayUploader::Progress::Part::icon:
        break;
    }
    return Job::icon();
}

// Gives the form `finishRow` takes: locale code first, message second. Order is kept, and a locale
// that failed twice stays in the list twice.
template <typename Failure> Pairs localePairs(const QList<Failure> &failures)
{
    Pairs pairs;
    for (const Failure &failure : failures)
        pairs.append({failure.locale.rawValue, failure.message});
    return pairs;
}

// A result lists the failures of all platforms together, but a board row stands for one platform.
// With failures for iOS in "de" and tvOS in "fr", the iOS row gets only the "de" pair.
template <typename Failure> Pairs platformPairs(const QList<Failure> &failures, TargetPlatform platform)
{
    Pairs pairs;
    for (const Failure &failure : failures) {
        if (failure.platform == platform)
            pairs.append({failure.locale.rawValue, failure.message});
    }
    return pairs;
}

// The uploaders have failure types of their own; these conversions bring them to the summary's
// types, so the lists of both stores can be shown alike.
template <typename Failure> QList<PublishExporter::LocaleFailure> summaryLocaleFailures(const QList<Failure> &failures)
{
    QList<PublishExporter::LocaleFailure> result;
    for (const Failure &failure : failures)
        result.append({failure.locale, failure.message});
    return result;
}

template <typename Failure> QList<PublishExporter::PlatformFailure> summaryFailures(const QList<Failure> &failures)
{
    QList<PublishExporter::PlatformFailure> result;
    for (const Failure &failure : failures)
        result.append({failure.platform, failure.locale, failure.message});
    return result;
}

// Leaves the messages out: `uploadsSent` only tells which platform and locale pairs failed, and
// the texts travel in the summary.
template <typename Failure> QList<QPair<TargetPlatform, LocaleCode>> failedPairs(const QList<Failure> &failures)
{
    QList<QPair<TargetPlatform, LocaleCode>> pairs;
    for (const Failure &failure : failures)
        pairs.append({failure.platform, failure.locale});
    return pairs;
}

using SentGroup = StoreRun::SentGroup;

// Deletes the whole record folder of one slot and locale, and does nothing when there is no path
// for it. The result of the deletion is not looked at, so a folder that stays behind does not stop
// the run.
void removeRecord(const QString &projectFolder, PublishStore store, const QString &slot, const LocaleCode &locale)
{
    if (const auto folder = PublishedScreens::slotFolder(projectFolder, store, slot, locale))
        QDir(*folder).removeRecursively();
}

// The text handed to the length check, not the one shown to the user. A BrevanoError carries it in
// `userMessage()`, other exceptions in `what()`, read as UTF-8.
QString errorDescription(const std::exception &error)
{
    if (const auto *brevano = dynamic_cast<const BrevanoError *>(&error))
        return brevano->userMessage();
    return QString::fromUtf8(error.what());
}

// The run went away while it waited: it ends as cancelled.
void ensureAlive(const QPointer<StoreRun> &run)
{
    // A QPointer turns null when its object is destroyed, which can happen during a co_await.
    // Called after a wait and before the next use of `self`, this sends the run down the normal
    // cancel path instead of through a null pointer.
    if (!run)
        throw Cancelled();
}

} // namespace

StoreRun::StoreRun(Plan plan, Services services, QObject *parent)
    : QObject(parent)
    , m_plan(std::move(plan))
    , m_services(std::move(services))
{ }

// Plan and services go in by value, so the coroutine owns its copies. The StoreRun can be
// destroyed while a store call is pending, because `perform` reaches it only through the QPointer.
QCoro::Task<void> StoreRun::run()
{
    return perform(QPointer(this), m_plan, m_services);
}

// Failures take two ways. Those a store reports per locale are collected in `summary` and the run
// goes on; an exception that its step does not absorb jumps to the handlers at the end and skips
// the remaining steps. A new step therefore has to choose one of the two, and call `ensureAlive`
// after its wait.
QCoro::Task<void> StoreRun::perform(QPointer<StoreRun> self, Plan plan, Services services)
{
    // What the steps read of the project, as it is now: the plan holds from here to the end.
    const QString destination = plan.destination;
    const std::shared_ptr<Project> project = plan.choices.project;
    const QString projectFolder = plan.projectFolder;
    // Identifiers, platforms and default locale are copied out before the first wait. The project
    // is shared and may be edited meanwhile, and the later steps must go on addressing the same
    // app.
    const std::optional<QString> bundleID = project->bundleID();
    const std::optional<QString> packageName = project->packageName();
    const QList<TargetPlatform> projectPlatforms = project->platforms();
    const LocaleCode defaultLocale = project->defaultLocale();
    // These references point into `plan`, the coroutine's own parameter copy, which lives until
    // the coroutine ends.
    const UploadItems::Choices &choices = plan.choices;
    const std::shared_ptr<Release> &release = choices.release;
    const QSet<LocaleCode> &selected = choices.selectedLocales;
    const PublishExporter::ExistingMode existingMode = plan.existingMode;
    // A plan without a token gets a fresh one, so the calls below can pass `cancel` on without
    // testing it.
    const std::shared_ptr<CancelToken> cancel = plan.cancel ? plan.cancel : CancelToken::make();
    // Both stores share this clock and token, so one cancel reaches whichever store is being
    // called.
    const ASCUploader::StepContext ascContext {cancel, services.clock ? services.clock : Clock::system()};
    PlayContext playContext;
    playContext.clock = ascContext.clock;
    playContext.cancel = cancel;
    playContext.jitter = services.jitter;
    playContext.allowLoopbackTokenEndpoint = services.allowLoopbackPeers;
    const std::optional<UploadRetry> &retry = plan.retry;

    PublishExporter::Summary summary;
    summary.folder = plan.folder;
    // Null until the item lists are ready. A cancel during rendering or review comes before that,
    // which is why `cancelledEnding` tests it.
    std::shared_ptr<UploadBoard> board;
    // Tells a review the user turned down from a real cancel, as both travel as `Cancelled`.
    bool declined = false;

    // Only the signal depends on the object. The `publishrun::finished` calls stand outside, so a
    // run is counted even when nobody is left to receive `ended`.
    const auto endWith = [&](Ending ending) {
        if (self)
            Q_EMIT self->ended(ending);
    };
    // The board is aborted before the signal, so a listener to `ended` finds it already closed.
    // `quiet` changes the ending's kind only; both kinds are counted as "cancelled".
    const auto cancelledEnding = [&](bool quiet) {
        if (board)
            board->abort(QStringLiteral("Cancelled"));
        Ending ending;
        ending.kind = quiet ? Ending::Kind::declined : Ending::Kind::cancelled;
        endWith(std::move(ending));
        publishrun::finished(destination, QStringLiteral("cancelled"));
    };

    try {
        // Render everything the stores get into the working folder.
        if (plan.renderFirst) {
            // The token is always the run's own, while a project folder already set in the service
            // options wins over the plan's.
            PublishExporter::RunOptions options = services.exportOptions;
            options.cancel = cancel;
            if (options.projectFolder.isEmpty())
                options.projectFolder = projectFolder;
            // The exporter's summary replaces the one prepared above, folder included. That is why
            // the steps below take their files from `summary.folder`; without rendering it is
            // still the plan's folder.
            summary = co_await PublishExporter::exportProject(*project, plan.selection, plan.folder, std::nullopt,
                [self](const PublishExporter::Progress &report) {
                    if (self)
                        Q_EMIT self->exportProgress(report);
                },
                std::move(options));
            ensureAlive(self);
        }

        // The run's context: credentials, identifiers and platforms of each store.
        const QString screenshotsFolder = QDir(summary.folder).filePath(QStringLiteral("screenshots"));
        std::optional<ASCUploader::Credentials> ascCredentials;
        std::optional<QString> ascLookupFailure;
        if (plan.toAppStore) {
            auto lookup = services.appStoreCredentials();
            // The lookup holds either credentials or a failure text. The text is kept and not
            // thrown, because it matters only when this store has work to do, and the other store
            // can still be served.
            if (auto *found = std::get_if<ASCUploader::Credentials>(&lookup))
                ascCredentials = *found;
            else
                ascLookupFailure = std::get<QString>(lookup);
        }
        std::optional<PlayUploader::Credentials> playCredentials;
        std::optional<QString> playLookupFailure;
        if (plan.toPlay) {
            auto lookup = services.playCredentials();
            if (auto *found = std::get_if<PlayUploader::Credentials>(&lookup))
                playCredentials = *found;
            else
                playLookupFailure = std::get<QString>(lookup);
        }
        QList<TargetPlatform> applePlatforms;
        QList<TargetPlatform> googlePlatforms;
        // Splits the selected platforms by store and keeps the project's order, which is also the
        // order of the board's platform rows.
        for (TargetPlatform platform : projectPlatforms) {
            if (!choices.selectedPlatforms.contains(platform))
                continue;
            (family(platform) == PlatformFamily::apple ? applePlatforms : googlePlatforms).append(platform);
        }
        // Credentials alone are not enough: the store calls need the app's identifier too. These
        // flags guard the item lists below, so a store that cannot be used ends up with empty
        // lists and its steps are passed over.
        const bool appStoreUsable = ascCredentials && bundleID;
        const bool playUsable = playCredentials && packageName;

        // A store of the destination that became unusable after the start (its key removed)
        // must not let the run end as a success that sent it nothing.
        const bool appStoreWork = plan.appStoreScreenshots || plan.appStoreListing || plan.appStoreNotes
            || plan.appStoreCreatives || plan.appStorePreviews || plan.appStorePrivacy;
        const bool playWork
            = plan.playScreenshots || plan.playListing || plan.playNotes || plan.playFeatureGraphic || plan.playIcon;
        // A failure entry needs a platform and a locale even when the whole store is concerned, so
        // the first selected Apple platform (iOS if there is none) and the default locale stand
        // in. If the lookup gave no text, the credentials were found and the bundle ID is what is
        // lacking.
        if (plan.toAppStore && !appStoreUsable && appStoreWork) {
            summary.ascFailures.append({applePlatforms.value(0, TargetPlatform::ios), defaultLocale,
                QStringLiteral("App Store Connect: ")
                    + ascLookupFailure.value_or(QStringLiteral("The project has no bundle ID."))});
        }
        if (plan.toPlay && !playUsable && playWork) {
            summary.playFailures.append({googlePlatforms.value(0, TargetPlatform::android), defaultLocale,
                QStringLiteral("Google Play: ")
                    + playLookupFailure.value_or(QStringLiteral("The project has no package name."))});
        }

        // Only what changed: compare with the stores and let the user decide.
        bool reviewed = false;
        QList<ScreenChangeGroup> appleChanges;
        QList<ScreenChangeGroup> playChanges;
        if (existingMode == PublishExporter::ExistingMode::changedOnly && plan.anyScreenshots) {
            Q_EMIT self->logged(QStringLiteral("Comparing with the stores…"));
            QList<ScreenReview::Request> requests;
            if (appStoreUsable && plan.appStoreScreenshots) {
                // The retry filter comes before the store is asked, so a retry of one failed
                // locale reads only that locale's live pictures.
                QList<StoreCodes::RenderedGroup> groups = StoreCodes::retryFiltered(
                    UploadItems::renderedScreenshots(screenshotsFolder, applePlatforms, false), retry, Store::apple,
                    [](const StoreCodes::RenderedGroup &g) { return Job::screenshots(g.platform); });
                const QHash<StoreSlot, LiveSet> live = co_await ASCUploader::liveScreenshots(
                    *ascCredentials, *bundleID, StoreCodes::platformLocalePairs(groups), ascContext);
                ensureAlive(self);
                requests.append(StoreCodes::appStoreReviewRequests(groups, live));
            }
            if (playUsable && plan.playScreenshots) {
                QList<StoreCodes::RenderedGroup> groups = StoreCodes::retryFiltered(
                    UploadItems::renderedScreenshots(screenshotsFolder, googlePlatforms, true), retry, Store::google,
                    [](const StoreCodes::RenderedGroup &g) { return Job::screenshots(g.platform); });
                // One pair per platform and locale is enough here; `playReviewRequest` spreads the
                // answer over the platform's image types afterwards.
                QList<PlayUploader::LiveRequest> pairs;
                for (const auto &group : groups)
                    pairs.append(PlayUploader::LiveRequest {group.platform, group.locale});
                const QHash<StoreSlot, LiveSet> live
                    = co_await PlayUploader::liveScreenshots(*playCredentials, *packageName, pairs, playContext);
                ensureAlive(self);
                for (const auto &group : groups)
                    requests.append(StoreCodes::playReviewRequest(group, live));
            }
            ScreenReview::LoadOptions options;
            options.allowLoopbackHttp = services.allowLoopbackPeers;
            options.cancel = cancel;
            const std::shared_ptr<ScreenReview> review = co_await ScreenReview::load(projectFolder, requests, options);
            ensureAlive(self);
            Q_EMIT self->reviewAsked(review);
            // The run rests here until the user decides. The token goes along so that a cancel can
            // end the wait too.
            const bool send = co_await review->decide(cancel);
            ensureAlive(self);
            // A null review tells listeners that the question is over. It is sent before the
            // answer is acted on, so sending and declining both clear it.
            Q_EMIT self->reviewAsked(nullptr);
            if (!send) {
                // Must be set before the throw: the handler reads it to end as declined and not as
                // cancelled.
                declined = true;
                throw Cancelled();
            }
            appleChanges = review->changeGroups(PublishStore::asc);
            playChanges = review->changeGroups(PublishStore::play);
            // Set even when the review leaves nothing to change. Both change lists are then empty
            // and the whole-set lists below stay unfilled, so no screenshots are sent, instead of
            // all of them.
            reviewed = true;
        }

        // The item lists, built in their fixed order.
        const auto rowLocales = [&](Store store, const Job &job) {
            return StoreCodes::rowLocales(retry, store, job, selected);
        };
        // The same set is used again for the device copies in the listing step, so the base text
        // and its variants cover the same locales.
        const QSet<LocaleCode> listingLocales = rowLocales(Store::apple, Job::listing());
        const QList<AppleDevice> &listingDevices = plan.appleDevices;
        // No value means the listing was not asked for or cannot be sent; an empty list means
        // there was nothing to send. The step below runs for neither.
        std::optional<QList<ASCUploader::ListingItem>> listingItems;
        if (appStoreUsable && plan.appStoreListing && !listingDevices.isEmpty())
            listingItems = UploadItems::appStoreListingItems(choices, listingLocales, AppleDevice::iphone);
        QList<UploadItems::ReleaseNoteEntry> noteEntries;
        if (appStoreUsable && plan.appStoreNotes && release) {
            for (const auto &device : UploadItems::releaseNoteDevices(choices))
                noteEntries.append(UploadItems::releaseNoteEntry(choices, device, release, retry));
            // Entries without any note are dropped here, so the upload loop makes no call for a
            // device that has nothing to send.
            noteEntries = UploadItems::nonEmptyNoteEntries(noteEntries);
        }
        const QList<ASCUploader::ReleaseNoteItem> noteItems = UploadItems::allReleaseNoteItems(noteEntries);
        QList<ASCUploader::CreativeItem> creativeItems;
        if (appStoreUsable && plan.appStoreCreatives)
            creativeItems = UploadItems::creativeItems(choices, rowLocales(Store::apple, Job::creatives()));
        QList<ASCUploader::PreviewGroup> previewGroups;
        QList<UploadItems::SkippedPreview> previewProblems;
        if (appStoreUsable && plan.appStorePreviews) {
            // This set is deliberately wide, and the filters below narrow it. If iOS failed in
            // "de" and tvOS in "fr", both locales are checked for both platforms, and
            // `retryFiltered` then drops iOS "fr" and tvOS "de".
            const QSet<LocaleCode> locales
                = retry ? StoreCodes::kindLocales(*retry, Job::Kind::previews) : selected;
            UploadItems::PreviewGroups previews
                = co_await UploadItems::appPreviewGroups(choices, locales, services.previewCheck);
            ensureAlive(self);
            const auto previewJob = [](const auto &item) { return Job::previews(item.platform); };
            previewGroups = StoreCodes::retryFiltered(previews.groups, retry, Store::apple, previewJob);
            previewProblems = StoreCodes::retryFiltered(previews.skipped, retry, Store::apple, previewJob);
        }
        // Stays without a value after a review, when `appleChanges` holds the work instead. At
        // most one of the two App Store screenshot steps can therefore run.
        std::optional<QList<ASCUploader::PlatformLocaleGroup>> screenshotGroups;
        if (appStoreUsable && plan.appStoreScreenshots && !reviewed) {
            screenshotGroups = StoreCodes::retryFiltered(
                UploadItems::appStoreScreenshotGroups(screenshotsFolder, applePlatforms), retry, Store::apple,
                [](const ASCUploader::PlatformLocaleGroup &g) { return Job::screenshots(g.platform); });
        }
        PlayUploader::UploadPlan playPlan;
        // Release notes are not part of this test because they go in a call of their own; a run
        // that sends only notes opens no upload for the rest.
        const bool playPlanNeeded
            = playUsable && (plan.playScreenshots || plan.playIcon || plan.playFeatureGraphic || plan.playListing);
        if (playPlanNeeded) {
            if (plan.playScreenshots && !reviewed) {
                playPlan.items = StoreCodes::retryFiltered(
                    UploadItems::playScreenshotPlan(screenshotsFolder, googlePlatforms).items, retry, Store::google,
                    [](const PlayUploader::PlatformLocaleGroup &g) { return Job::screenshots(g.platform); });
            }
            // Empty unless there was a review, and `items` is filled only without one, so the plan
            // never carries the same screenshots in both forms.
            playPlan.changes = playChanges;
            if (plan.playFeatureGraphic) {
                playPlan.featureGraphics = StoreCodes::retryFiltered(UploadItems::featureGraphicItems(summary.folder),
                    retry, Store::google, [](const auto &) { return Job::featureGraphic(); });
            }
            if (plan.playIcon) {
                // Without a stored icon file the plan has no icon, and the board gets no icon row.
                // The icon is one per app, so the default locale only gives its cell an id.
                if (const auto icon = PlayIconStore::iconURL(projectFolder))
                    playPlan.icon = PlayUploader::FeatureGraphicItem {defaultLocale, QUrl::fromLocalFile(*icon)};
            }
            if (plan.playListing)
                playPlan.listings = UploadItems::playListingItems(choices, rowLocales(Store::google, Job::listing()));
        }
        QList<PlayUploader::ReleaseNote> playNoteItems;
        if (playUsable && plan.playNotes && release) {
            playNoteItems = UploadItems::nonBlankNotes(
                UploadItems::playReleaseNotes(choices, release, rowLocales(Store::google, Job::notes())));
        }
        QList<ASCUploader::ListingItem> privacyItems;
        if (appStoreUsable && plan.appStorePrivacy)
            privacyItems = UploadItems::appStorePrivacyItems(choices, rowLocales(Store::apple, Job::privacy()));

        // The board, every row before the first store call.
        board = std::make_shared<UploadBoard>();
        // For rows where a locale is a single piece of work, such as a listing: each item is one
        // cell of 1 unit.
        const auto oneEach = [](const auto &items) {
            StoreCodes::Cells cells;
            for (const auto &item : items)
                cells.append({item.locale.rawValue, 1});
            return cells;
        };
        // For rows where a locale can have several items: notes for three devices in "en-US" make
        // one cell of 3 units, not three cells.
        const auto perLocale = [](const auto &byLocale) {
            StoreCodes::Cells cells;
            for (auto it = byLocale.cbegin(); it != byLocale.cend(); ++it)
                cells.append({it.key().rawValue, qint64(it.value().size())});
            return cells;
        };
        board->addRow(Store::apple, Job::listing(), listingItems ? oneEach(*listingItems) : StoreCodes::Cells());
        board->addRow(Store::apple, Job::privacy(), oneEach(privacyItems));
        board->addRow(Store::apple, Job::notes(), perLocale(UploadItems::releaseNotesByLocale(noteItems)));
        board->addRow(Store::apple, Job::creatives(), perLocale(UploadItems::creativesByLocale(creativeItems)));
        for (TargetPlatform platform : applePlatforms) {
            StoreCodes::Cells cells;
            for (const auto &group : previewGroups) {
                if (group.platform == platform)
                    cells.append({group.locale.rawValue, qint64(group.previews.size())});
            }
            // A skipped preview needs a cell too, although nothing is uploaded for it: its failure
            // mark is set by locale id further down.
            for (const auto &problem : previewProblems) {
                if (problem.platform == platform)
                    cells.append({problem.locale.rawValue, 1});
            }
            board->addRow(Store::apple, Job::previews(platform), cells);
        }
        for (TargetPlatform platform : applePlatforms) {
            StoreCodes::Cells cells;
            // After a review a cell counts the chosen changes; without one it counts all pictures
            // of the locale, since the whole set is sent.
            if (reviewed) {
                cells = StoreCodes::reviewedScreenshotCells(appleChanges, platform);
            } else if (screenshotGroups) {
                for (const auto &group : *screenshotGroups) {
                    if (group.platform == platform)
                        cells.append({group.locale.rawValue, qint64(group.screenshots.size())});
                }
            }
            board->addRow(Store::apple, Job::screenshots(platform), cells);
        }
        board->addRow(Store::google, Job::listing(), oneEach(playPlan.listings));
        board->addRow(Store::google, Job::notes(), oneEach(playNoteItems));
        board->addRow(Store::google, Job::featureGraphic(), oneEach(playPlan.featureGraphics));
        if (playPlan.icon)
            board->addRow(Store::google, Job::icon(), {{playPlan.icon->locale.rawValue, 1}});
        for (TargetPlatform platform : googlePlatforms) {
            StoreCodes::Cells cells;
            if (reviewed) {
                cells = StoreCodes::reviewedScreenshotCells(playChanges, platform);
            } else {
                // Each picture is uploaded once per image type, so 5 screenshots on a platform
                // with two types make a cell of 10 units. The lower bound of 1 keeps the count
                // from dropping to 0 for a platform without types.
                const qint64 types = std::max<qint64>(1, StoreCodes::playSlots(platform).size());
                for (const auto &group : playPlan.items) {
                    if (group.platform == platform)
                        cells.append({group.locale.rawValue, qint64(group.screenshots.size()) * types});
                }
            }
            board->addRow(Store::google, Job::screenshots(platform), cells);
        }
        // The marks go in after all rows exist and before `boardReady`, so the board is first
        // shown with these failures in place. They enter the summary here as well, whether or not
        // any preview is left to upload.
        for (const auto &problem : previewProblems) {
            board->setCellState(Store::apple, Job::previews(problem.platform), problem.locale.rawValue,
                UploadMark::failed(problem.message));
            summary.ascFailures.append({problem.platform, problem.locale, problem.message});
        }
        Q_EMIT self->boardReady(board);
        // The rows served by the one Google Play edit, which are failed or finished together.
        // Notes are left out because their own step closes that row.
        QList<Job> playJobs {Job::listing(), Job::featureGraphic(), Job::icon()};
        for (TargetPlatform platform : googlePlatforms)
            playJobs.append(Job::screenshots(platform));

        const bool ascReady = ascCredentials && bundleID;
        // An empty `job` leaves the choice of row to `appleHandler`; steps with a single row name
        // it.
        const auto appleProgress = [&](const QString &prefix, std::optional<Job> job) {
            return appleHandler(self, board, prefix, job);
        };

        // App Store listing localisations.
        if (listingItems && !listingItems->isEmpty() && ascReady) {
            const QList<AppleDevice> &devices = plan.appleDevices;
            // Keyed by platform code, and filled only for devices that have texts of their own.
            // The iPhone texts in `listingItems` are the base for the others.
            QHash<QString, QList<ASCUploader::ListingItem>> deviceCopies;
            for (AppleDevice device : devices) {
                if (UploadItems::hasDeviceCopy(choices, device))
                    deviceCopies.insert(StoreCodes::appStorePlatformCode(device),
                        UploadItems::appStoreListingItems(choices, listingLocales, device));
            }
            const ASCUploader::CopyResult result = co_await ASCUploader::uploadListing(*ascCredentials, *bundleID,
                ASCUploader::ListingPlan {*listingItems}, StoreCodes::appStorePlatformCodes(devices), deviceCopies,
                appleProgress(QString(), Job::listing()), ascContext);
            ensureAlive(self);
            board->finishRow(Store::apple, Job::listing(), localePairs(result.failures));
            summary.ascListingUpdated = result.updated;
            summary.ascListingFailures = summaryLocaleFailures(result.failures);
        }

        // App Store privacy policy on its own.
        if (!privacyItems.isEmpty() && ascReady) {
            const ASCUploader::CopyResult result = co_await ASCUploader::sendPrivacyPolicy(
                *ascCredentials, *bundleID, privacyItems, appleProgress(QString(), Job::privacy()), ascContext);
            ensureAlive(self);
            board->finishRow(Store::apple, Job::privacy(), localePairs(result.failures));
            summary.ascPrivacyUpdated = result.updated;
            // Appended, because the listing step assigned its own failures to this list just
            // before. Running this step ahead of the listing would lose the privacy failures to
            // that assignment.
            summary.ascListingFailures.append(summaryLocaleFailures(result.failures));
        }

        // App Store release notes and promotional text, one call per device.
        if (!noteItems.isEmpty() && ascReady) {
            // Gathers the failures of all devices, so the shared notes row is finished once, after
            // the last call. Finishing it inside the loop would close it while other devices are
            // still to come.
            QList<ASCUploader::LocaleFailure> noteFailures;
            for (const UploadItems::ReleaseNoteEntry &entry : noteEntries) {
                // The try is inside the loop, so a failed call for one device does not keep the
                // next devices from getting their notes.
                try {
                    const ASCUploader::CopyResult result = co_await ASCUploader::uploadReleaseNotes(*ascCredentials,
                        *bundleID, entry.items, entry.code, appleProgress(QString(), Job::notes()), ascContext);
                    ensureAlive(self);
                    summary.releaseNotesUpdated += result.updated;
                    noteFailures.append(result.failures);
                } catch (const Cancelled &) {
                    // A cancel must leave the loop and end the run; it is not a failure of this
                    // device.
                    throw;
                } catch (const std::exception &error) {
                    // Throws `Cancelled` from inside the handler. The sibling handlers do not see
                    // it, so it goes straight to the end of the run.
                    ensureAlive(self);
                    // Every device whose call failed shows its failure, so a retry sends it again.
                    const QString message
                        = title(entry.device) + QStringLiteral(": ") + UserFacing::report(error, UserFacing::Activity::publishing);
                    // The call failed as a whole, so each of its locales gets the message. The
                    // device's title in front tells apart entries of the same locale, since all
                    // devices share one row.
                    for (const auto &item : entry.items)
                        noteFailures.append({item.locale, message});
                }
            }
            board->finishRow(Store::apple, Job::notes(), localePairs(noteFailures));
            summary.ascReleaseNotesFailures = summaryLocaleFailures(noteFailures);
        }

        // Google Play release notes on the production track.
        if (!playNoteItems.isEmpty() && playUsable) {
            QPointer<StoreRun> run = self;
            const std::shared_ptr<UploadBoard> notesBoard = board;
            const PlayUploader::ReleaseNotesOutcome result = co_await PlayUploader::uploadReleaseNotes(*playCredentials,
                *packageName, QStringLiteral("production"), playNoteItems, plan.createReleaseForNotes,
                [run, notesBoard](const LocaleCode &locale, const QString &message) {
                    return applyReport(run, notesBoard, message, Store::google, Job::notes(), locale.rawValue, std::nullopt);
                },
                playContext);
            ensureAlive(self);
            // A track error concerns the release track and not a locale, so it fails the whole
            // row; otherwise only the locales named in the result are marked.
            if (result.trackError)
                board->failRow(Store::google, {Job::notes()}, *result.trackError);
            else
                board->finishRow(Store::google, Job::notes(), localePairs(result.failures));
            // Added and not assigned, as the App Store notes may already have been counted here.
            summary.releaseNotesUpdated += result.updated;
            summary.playReleaseNotesFailures = summaryLocaleFailures(result.failures);
            summary.playReleaseNotesTrackError = result.trackError;
            summary.playReleaseNotesDraftCreated = result.draftCreated;
        }

        // App Store header and search images: a failure of the step fails its row only.
        if (!creativeItems.isEmpty() && ascReady) {
            try {
                const ASCUploader::CreativeResult result = co_await ASCUploader::uploadCreativeAssets(
                    *ascCredentials, *bundleID, creativeItems, appleProgress(QStringLiteral("🖼️ "), Job::creatives()),
                    ascContext);
                ensureAlive(self);
                board->finishRow(Store::apple, Job::creatives(), localePairs(result.failures));
                summary.ascCreativesPlaced = result.placedCount;
                summary.ascFailures.append(summaryFailures(result.failures));
            } catch (const Cancelled &) {
                throw;
            } catch (const std::exception &error) {
                ensureAlive(self);
                const QString message = UserFacing::report(error, UserFacing::Activity::publishing);
                // The exception ends here: the row shows it, the summary keeps it, and the
                // previews and screenshots are still sent.
                board->failRow(Store::apple, {Job::creatives()}, message);
                // The exception names no platform or locale, so iOS and the default locale fill
                // the entry.
                summary.ascFailures.append({TargetPlatform::ios, defaultLocale, message});
            }
        }

        // App Store app previews.
        if (!previewGroups.isEmpty() && ascReady) {
            const ASCUploader::PreviewResult result = co_await ASCUploader::uploadPreviews(*ascCredentials, *bundleID,
                previewGroups, sendMode(existingMode), appleProgress(QStringLiteral("🎬 "), std::nullopt),
                ascContext);
            ensureAlive(self);
            // The row is finished with the skipped previews beside the upload's own failures, so a
            // locale marked earlier is still reported as failed. The summary takes only
            // `result.failures`, because the skipped ones were added with the board and would
            // otherwise count twice.
            QList<ASCUploader::GroupFailure> failures = result.failures;
            for (const auto &problem : previewProblems)
                failures.append({problem.platform, problem.locale, problem.message});
            for (TargetPlatform platform : applePlatforms)
                board->finishRow(Store::apple, Job::previews(platform), platformPairs(failures, platform));
            summary.ascPreviewsUploaded = result.sentCount;
            summary.ascFailures.append(summaryFailures(result.failures));
        }

        // Google Play: listing, feature graphics, icon and screenshots in one edit.
        if (playPlanNeeded && playCredentials && packageName) {
            QPointer<StoreRun> run = self;
            const std::shared_ptr<UploadBoard> playBoard = board;
            PlayUploader::Result result;
            // Unlike the creatives step, this one does not absorb a failure: its handler marks the
            // rows and passes the exception on.
            try {
                result = co_await PlayUploader::upload(*playCredentials, *packageName, playPlan,
                    sendMode(existingMode),
                    [run, playBoard](const PlayUploader::Progress &report) {
                        return applyReport(run, playBoard, QStringLiteral("🤖 ") + report.message, Store::google,
                            playJob(report), report.locale.rawValue, report.mark);
                    },
                    playContext);
            } catch (const Cancelled &) {
                throw;
            } catch (const std::exception &error) {
                // All these parts belong to one edit, so an exception fails every row in
                // `playJobs`, also those whose progress had already been reported.
                if (self)
                    board->failRow(Store::google, playJobs, UserFacing::report(error, UserFacing::Activity::publishing));
                // Ends the run as failed. The App Store screenshots come after this step and are
                // then not sent, while what earlier steps sent to the stores stays there.
                throw;
            }
            ensureAlive(self);
            for (const Job &job : playJobs)
                board->finishRow(Store::google, job, {});
            summary.playUploaded = int(result.uploadedCount);
            summary.playFailures.append(summaryFailures(result.failures));
            summary.featureGraphicsCopied = int(result.featureGraphicCount);
            summary.appIconDone = result.iconUploaded;
            summary.playListingUpdated = int(result.listingUpdatedCount);
            summary.playListingFailures = summaryLocaleFailures(result.listingFailures);
            if (plan.playScreenshots) {
                // One of the two loops adds nothing, depending on whether there was a review. The
                // counts are pictures per locale and are not multiplied by the image types, unlike
                // the board's cells.
                QList<SentGroup> sent;
                for (const auto &group : playPlan.items)
                    sent.append({group.platform, group.locale, qint64(group.screenshots.size())});
                for (const auto &group : playChanges)
                    sent.append({group.platform, group.locale, qint64(group.files.size())});
                Q_EMIT self->uploadsSent(PublishStore::play, sent, failedPairs(result.failures));
                // Outcomes are matched by slot, so plain upload groups are first spread into one
                // change group per image type; reviewed groups already name their slot.
                QList<ScreenChangeGroup> groups = playChanges;
                groups.append(StoreCodes::unreviewedChangeGroups(StoreCodes::allPlayImageSlots(playPlan.items)));
                StoreCodes::recordPublishedScreens(projectFolder, result.outcomes, PublishStore::play, groups);
                // An append adds to pictures already in the store, so the files sent do not
                // describe the full slot, and its record is dropped. This has to follow
                // `recordPublishedScreens`, which would otherwise write the record again.
                if (existingMode == PublishExporter::ExistingMode::append) {
                    for (const auto &group : playPlan.items) {
                        for (const QString &slot : StoreCodes::playSlots(group.platform))
                            removeRecord(projectFolder, PublishStore::play, slot, group.locale);
                    }
                }
            }
        }

        // App Store screenshots: whole sets, or the changes chosen in the review.
        const auto afterScreenshots = [&](const ASCUploader::ScreenshotResult &result) {
            for (TargetPlatform platform : applePlatforms)
                board->finishRow(Store::apple, Job::screenshots(platform), platformPairs(result.failures, platform));
            summary.ascUploaded = result.sentCount;
            summary.ascFailures.append(summaryFailures(result.failures));
        };
        // Whole sets, for a run without review. This is the call that gets the mode through
        // `contentMode`, while previews and Google Play use the narrower `sendMode`.
        if (screenshotGroups && !screenshotGroups->isEmpty() && ascReady) {
            const ASCUploader::ScreenshotResult result = co_await ASCUploader::uploadScreenshots(*ascCredentials,
                *bundleID, *screenshotGroups, contentMode(existingMode),
                appleProgress(QStringLiteral("🍎 "), std::nullopt), ascContext);
            ensureAlive(self);
            afterScreenshots(result);
            QList<SentGroup> sent;
            for (const auto &group : *screenshotGroups)
                sent.append({group.platform, group.locale, qint64(group.screenshots.size())});
            Q_EMIT self->uploadsSent(PublishStore::asc, sent, failedPairs(result.failures));
            StoreCodes::recordPublishedScreens(projectFolder, result.outcomes, PublishStore::asc,
                StoreCodes::unreviewedChangeGroups(StoreCodes::appStoreSlots(*screenshotGroups)));
            // Same rule and order as for Google Play: record first, then drop the records of
            // appended slots. Platforms without an App Store slot have no record to drop.
            if (existingMode == PublishExporter::ExistingMode::append) {
                for (const auto &group : *screenshotGroups) {
                    if (const auto slot = StoreCodes::appStoreSlot(group.platform))
                        removeRecord(projectFolder, PublishStore::asc, *slot, group.locale);
                }
            }
        }
        // After a review. The groups already hold their slots, changes and actions, so they go to
        // the upload and to the record as they are, with no existing-content mode to choose.
        if (!appleChanges.isEmpty() && ascReady) {
            const ASCUploader::ScreenshotResult result = co_await ASCUploader::applyScreenshotChanges(*ascCredentials,
                *bundleID, appleChanges, appleProgress(QStringLiteral("🍎 "), std::nullopt), ascContext);
            ensureAlive(self);
            afterScreenshots(result);
            QList<SentGroup> sent;
            for (const auto &group : appleChanges)
                sent.append({group.platform, group.locale, qint64(group.files.size())});
            Q_EMIT self->uploadsSent(PublishStore::asc, sent, failedPairs(result.failures));
            StoreCodes::recordPublishedScreens(projectFolder, result.outcomes, PublishStore::asc, appleChanges);
        }

        // Finish.
        const bool problems = summary.hasProblems();
        // Counts screenshots only. Previews, creatives, the icon and feature graphics have summary
        // fields of their own and are not in this number.
        const int files = summary.ascUploaded + summary.playUploaded;
        Ending ending;
        ending.summary = summary;
        endWith(std::move(ending));
        publishrun::finished(destination, problems ? QStringLiteral("partial") : QStringLiteral("success"), files);
    } catch (const Cancelled &) {
        // Also reached when `ensureAlive` finds the object gone. The board is still aborted then,
        // but no `ended` is emitted.
        cancelledEnding(declined);
    } catch (const StoreAccessGap &gap) {
        // Handled ahead of the general case so that the ending carries the gap itself and not just
        // a text.
        Ending ending;
        ending.kind = Ending::Kind::accessGap;
        ending.gap = gap;
        endWith(std::move(ending));
        publishrun::finished(destination, QStringLiteral("failed"));
        Telemetry::reportError(gap, QStringLiteral("PublishSheet.runStoreUpload"), std::nullopt, true);
    } catch (const std::exception &error) {
        // A store's length rejection opens the over-limit panel instead of a bare error.
        Ending ending;
        ending.kind = Ending::Kind::failed;
        // The error text is compared with the project's listing and locales as they are now, not
        // as they were at the start. With the object gone nobody would receive the result, so the
        // search is skipped.
        if (self) {
            if (auto violations = LengthRejection::tooLongViolations(
                    errorDescription(error), project->listing(), project->locales()))
                ending.violations = std::move(*violations);
        }
        // Either the violations or the message is filled, never both, so a listener can tell by
        // them which of the two to show.
        if (ending.violations.isEmpty())
            ending.message = UserFacing::report(error, UserFacing::Activity::publishing);
        endWith(std::move(ending));
        publishrun::finished(destination, QStringLiteral("failed"));
        Telemetry::reportError(error, QStringLiteral("PublishSheet.runStoreUpload"), std::nullopt, true);
    }
    // Placed after the handlers, so the working folder goes after success, failure and cancel
    // alike. `ended` has already been emitted by then, and a listener that wants files from the
    // folder later must copy them while handling the signal.
    QDir(plan.folder).removeRecursively();
}
