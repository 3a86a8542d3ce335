// The export to a folder: everything the user chose is rendered and written into a folder they
// picked; nothing goes to a store.

#include "app/ui/publish/PublishSheet.h"

#include "app/core/KeepAwake.h"
#include "app/core/ProfileStore.h"
#include "app/core/Telemetry.h"
#include "app/core/UserFacing.h"
#include "app/model/Project.h"
#include "app/ui/kit/Haptics.h"
#include "app/publish/PublishRunSupport.h"

#include <QPointer>

// Merges two sources into one set: translations that failed, and the locales each platform reports
// as failed. A locale named by both appears once, so a failed "de" translation plus a platform
// that failed "de" and "fr" gives {de, fr}. The result is empty when neither source names a
// locale.
QSet<LocaleCode> PublishSheet::failedExportLocales(const PublishExporter::Summary &summary)
{
    QSet<LocaleCode> locales;
    for (const PublishExporter::LocaleFailure &failure : summary.translationFailures)
        locales.insert(failure.locale);
    for (const auto &[platform, stats] : summary.perPlatform)
        locales.unite(stats.failedLocales);
    return locales;
}

// Starts a run from the sheet's current choices. Passing `locales` makes it a retry: the other
// choices still apply, but the locale list is replaced and the output goes into the last export
// folder instead of a new one.
void PublishSheet::startExport(const QString &parentFolder, std::optional<QSet<LocaleCode>> locales)
{
    PublishExporter::Selection selection;
    selection.screenshots = m_includeScreenshots;
    selection.appPreviews = m_includeAppPreviews;
    selection.listingCopy = m_includeListingCopy;
    selection.featureGraphic = m_includeFeatureGraphic;
    selection.appIcon = m_includeAppIcon;
    selection.creativeAssets = m_includeCreativeAssets;
    selection.locales = m_selectedLocales;
    selection.platforms = m_selectedPlatforms;
    selection.existingMode = m_existingMode;
    selection.neverTranslate = m_neverTranslate;
    // The project's default locale joins every retry even if it did not fail: with default "en", a
    // retry of {fr} covers {en, fr}. The counts logged below include it.
    if (locales) {
        selection.locales = *locales;
        selection.locales.insert(m_project->defaultLocale());
    }

    auto cancel = beginRun();
    m_lastParentFolder = parentFolder;
    Q_EMIT changed();

    publishrun::started(rawValue(m_destination), selection.platforms, int(selection.locales.size()));
    publishrun::crashLog(QStringLiteral("export started — %1 locale(s), retry: %2")
                             .arg(selection.locales.size())
                             .arg(locales ? QStringLiteral("true") : QStringLiteral("false")));

    // The last folder is stored once an export returns a summary, so it can still be empty here,
    // and then even a retry passes no folder.
    const std::optional<QString> into = locales ? m_lastExportFolder : std::nullopt;
    // The selection is moved away here, so everything that reads it has to come before this line.
    launch(runExport(std::move(selection), parentFolder, into, std::move(cancel)));
}

// The parameters are taken by value because the coroutine suspends at `co_await` and references to
// the caller's variables could dangle by then.
QCoro::Task<void> PublishSheet::runExport(PublishExporter::Selection selection, QString parentFolder,
    std::optional<QString> intoFolder, std::shared_ptr<CancelToken> cancel)
{
    // Becomes null when the sheet is destroyed. After the `co_await`, members may be reached
    // through this pointer only, and only once it has been checked.
    QPointer self(this);
    const QString destination = rawValue(m_destination);
    ProfileStore &store = profiles();
    // This and `beginBusy()` are undone after the try block, which success, cancellation and a
    // reported error all reach.
    beginKeepAwakeActivity(QStringLiteral("Exporting screenshots"));
    store.beginBusy();
    // The project and the options stay with the task: the sheet may go away while it runs.
    const std::shared_ptr<Project> project = m_project;
    // A copy, so the cancel token and the folder set below belong to this run alone.
    PublishExporter::RunOptions options = m_services.exportOptions;
    options.cancel = cancel;
    if (options.projectFolder.isEmpty())
        options.projectFolder = projectFolder();
    auto progress = [self](const PublishExporter::Progress &report) {
        if (self)
            self->applyProgress(report);
    };

    // Marks the run as over and tells the caller whether the sheet still exists; on false no
    // member may be touched.
    auto finish = [&self]() {
        if (!self)
            return false;
        self->m_inFlight = false;
        self->m_exportTask.reset();
        return true;
    };

    try {
        PublishExporter::Summary summary = co_await PublishExporter::exportProject(
            *project, std::move(selection), parentFolder, intoFolder, progress, std::move(options));
        int files = 0;
        for (const auto &[platform, stats] : summary.perPlatform)
            files += stats.rendered;
        // Read before the summary is moved into the sheet.
        const bool problems = summary.hasProblems();
        if (finish()) {
            self->m_lastExportFolder = summary.folder;
            self->m_summary = std::move(summary);
            Q_EMIT self->changed();
        }
        // Stands outside the `finish()` check, so the outcome is recorded even when the sheet
        // closed during the run.
        publishrun::finished(destination, problems ? QStringLiteral("partial") : QStringLiteral("success"), files);
        // Desktop haptics have one pattern; the level-change one of a partial export is the same.
        Haptics::perform();
    } catch (const Cancelled &) {
        if (finish()) {
            self->m_hardError = QStringLiteral("Cancelled. No further work was done; files already written remain on disk.");
            Q_EMIT self->changed();
        }
        publishrun::finished(destination, QStringLiteral("cancelled"));
    } catch (const std::exception &error) {
        const QString text = UserFacing::report(error, UserFacing::Activity::publishing);
        if (finish()) {
            self->m_hardError = text;
            Q_EMIT self->changed();
        }
        publishrun::finished(destination, QStringLiteral("failed"));
        Telemetry::reportError(error, QStringLiteral("PublishSheet.startExport"), std::nullopt, true);
    }
    store.endBusy();
    endKeepAwakeActivity();
}
