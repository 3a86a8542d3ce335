/*
 * Runs an import from start to end as one coroutine: it fetches the listings, derives a project
 * and first release from them in memory, then writes media into the project's folder. A store that
 * refuses access is recorded as a gap, and the run goes on as long as the other store gave a
 * listing. Errors before the media stage simply propagate, since no file exists yet. From the
 * first download on, a failure or cancellation first removes the folder through the same discard
 * step that callers use for a result they drop.
 */
#include "app/import/StoreImporter.h"

#include "app/core/Background.h"
#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseStatus.h"

#include <QDir>


namespace StoreImporter {

namespace {

const QString noIconWarning = QStringLiteral(
    "No app icon found. We look at the App Store listing, your latest App Store Connect build, and the Play listing. "
    "An app that isn't released, has no build uploaded, and has no Play icon set has nothing to pull. Set one from "
    "the project's icon tile.");

// Folds an empty text into "no value", so callers need a single test. Text made only of spaces
// still counts as present.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

ImportError::ImportError(Kind kind)
    : BrevanoError(QStringLiteral("Pick at least one store (App Store Connect or Google Play) to import from."))
    , m_kind(kind)
{ }

QCoro::Task<void> discard(std::shared_ptr<Project> project)
{
    // A null project is accepted and does nothing.
    if (!project)
        co_return;
    // The folder is named by the new project's own id, so nothing else lives in it.
    const QString folder = ProfileStore::projectFolder(*project);
    // The path is worked out before the hop to the thread pool, so the worker holds just a string
    // and never touches the project.
    co_await runInBackground([folder] { QDir(folder).removeRecursively(); });
}

QCoro::Task<Output> run(Input input, Progress progress, Context context)
{
    if (!input.ascCredentials && !input.playCredentials)
        throw ImportError(ImportError::Kind::noStoreSelected);
    const Progress report = progress ? progress : [](QString) -> QCoro::Task<void> { co_return; };
    // A token the caller already put in the Play context is kept.
    if (!context.play.cancel)
        context.play.cancel = context.cancel;

    AppStoreListing apple;
    PlayListing google;
    QList<StoreAccessGap> gaps;

    if (input.ascCredentials && nonEmpty(input.bundleID)) {
        std::optional<StoreAccessGap> gap;
        try {
            apple = co_await ASCDownloader::fetch(*input.ascCredentials, *input.bundleID, report);
        } catch (const StoreAccessGap &refused) {
            // C++ forbids co_await inside a catch handler, so the gap is carried out and reported
            // after it. Other exceptions pass through and end the run.
            gap = refused;
        }
        if (gap) {
            gaps.append(*gap);
            co_await report(QStringLiteral("Skipping the App Store listing for now."));
        }
        // The App Store reader has no cancellation of its own.
        CancelToken::check(context.cancel);
    }
    if (input.playCredentials && nonEmpty(input.packageName)) {
        std::optional<StoreAccessGap> gap;
        try {
            google = co_await PlayDownloader::fetch(input.playCredentials->serviceAccountJSON, *input.packageName,
                [report](const QString &line) { return report(line); }, context.play);
        } catch (const StoreAccessGap &refused) {
            gap = refused;
        }
        if (gap) {
            gaps.append(*gap);
            co_await report(QStringLiteral("Skipping the Play Store listing for now."));
        }
        CancelToken::check(context.cancel);
    }
    // With both stores refused, the first gap thrown is the App Store's, as it is read first. One
    // refused store beside a listing that was read does not throw; its gap goes into the output.
    if (!apple && !google && !gaps.isEmpty())
        throw gaps.first();

    co_await report(QStringLiteral("Assembling project…"));
    const QList<TargetPlatform> platforms = importedPlatforms(apple, google);
    const QSet<LocaleCode> locales = importedLocales(apple, google);
    // The order matters here: the default language comes from the merged languages, the listing's
    // URLs depend on that language, and the name falls back on the listing's names.
    const LocaleCode language = defaultLocale(locales);
    const Listing listing = makeListing(apple, google, language);
    const QString name = projectName(input, listing.name, language);

    auto project = Project::make(name, platforms, orderedLocales(locales), language, QString(), listing);
    project->setBundleID(nonEmpty(input.bundleID));
    project->setPackageName(nonEmpty(input.packageName));
    if (apple && apple->appID) {
        if (const QString id = apple->appID->trimmed(); !id.isEmpty())
            project->setAscAppID(id);
    }
    project->setAscCredentialID(input.ascCredentialID);
    project->setPlayCredentialID(input.playCredentialID);

    auto release = makeRelease(apple, google);
    // The App Store's answer decides whenever it was read: a version not yet on the store gives a
    // draft even if a Play listing exists. With Play alone the release is live.
    const bool live = apple ? apple->versionIsOnStore : google.has_value();
    release->setStoredStatus(live ? ReleaseStatus::live : ReleaseStatus::draft);

    Output out;
    out.project = project;
    out.release = release;
    out.accessGaps = gaps;

    // Held outside the try because the cleanup has to be awaited, which a handler does not allow.
    std::exception_ptr failure;
    try {
        if (input.includeScreenshots) {
            out.screenshotCount = co_await downloadScreenshots(apple, google, project, report, context.cancel);
            out.featureGraphicCount = co_await downloadFeatureGraphics(google, project, report, context.cancel);
            out.creativeCount = co_await downloadCreatives(apple, project, report, context.cancel);
        }
        if (input.includePreviews && apple)
            out.previewCount = co_await downloadPreviews(*apple, project, report, context.cancel);
        // Runs whatever the two media switches say.
        out.iconImported = co_await importIcon(nonEmpty(input.bundleID), apple ? apple->iconURL : std::nullopt,
            google ? google->iconURL : std::nullopt, project, report, context.cancel);
        // A cancelled run's result would be dropped: end it here rather than hand it over.
        CancelToken::check(context.cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Files already written belong to a project that will never exist.
        co_await discard(project);
        // Rethrown after the cleanup, so the caller gets the original error with its type intact.
        std::rethrow_exception(failure);
    }
    if (!out.iconImported)
        out.warnings = {noIconWarning};
    co_return out;
}

} // namespace StoreImporter
