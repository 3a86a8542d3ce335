// The Release action: build numbers of a repeated release, then per code folder the version
// written into the project files, commit, tags and push, the run fields, and the builds of stores
// with a set-up target.

#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/core/Clock.h"
#include "app/core/UserFacing.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalGit.h"
#include "app/release/ProjectVersion.h"
#include "app/ui/kit/Haptics.h"

#include <QCoroFuture>
#include <QPointer>
#include <algorithm>

namespace {

// Carries out a confirmed release as one coroutine: it settles the build numbers, groups the
// sources by code folder, then for each folder checks the values, writes the project files, pushes
// the tags and starts the builds. The order matters, since checks come before writes and raised
// build numbers reach the release only after the push. confirmRelease marks the section as running
// and starts release(), which clears that mark after a final refresh. Problems end up in m_failure
// and progress lines in m_log, both read by the screen.
PlatformFamily familyOf(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? PlatformFamily::google : PlatformFamily::apple;
}

// Maps the device ticked in the app to the one the workflow template knows. A value outside the
// listed cases falls through to ios.
ReleaseWorkflowTemplate::Device workflowDevice(AppleDevice device)
{
    switch (device) {
    case AppleDevice::iphone:
        return ReleaseWorkflowTemplate::Device::ios;
    case AppleDevice::mac:
        return ReleaseWorkflowTemplate::Device::macos;
    case AppleDevice::tv:
        return ReleaseWorkflowTemplate::Device::tvos;
    case AppleDevice::vision:
        return ReleaseWorkflowTemplate::Device::visionos;
    }
    return ReleaseWorkflowTemplate::Device::ios;
}

} // namespace

void LocalReleaseSection::confirmRelease(ReleasePlatform platform)
{
    // A second confirmation during a run is dropped, so two releases never start from here side by
    // side.
    if (m_running)
        return;
    m_confirming.reset();
    // Set before release() starts, which fills the set only when it is empty.
    m_releasing = {platform};
    // Set before the task's first wait: the Release buttons read it at once.
    m_running = true;
    Q_EMIT changed();
    QCoro::connect(release(platform, false), this, [] {});
}

// With preferMine the same run is repeated and the flag travels in the plan. The coroutine takes
// plain values and holds the section through a QPointer, so it can end quietly when the section is
// destroyed during a wait.
QCoro::Task<void> LocalReleaseSection::release(ReleasePlatform platform, bool preferMine)
{
    QPointer self(this);
    m_confirming.reset();
    // A set that is already filled stays as it is, so a repeat from releaseKeepingMine keeps the
    // stores of the failed run.
    if (m_releasing.isEmpty())
        m_releasing = {platform};
    m_running = true;
    m_log.clear();
    m_failure.reset();
    Q_EMIT changed();
    // Handed to the push and to the build start as their progress callback. It captures the
    // QPointer rather than this, so a line that arrives after the section is gone is dropped.
    const auto note = [self](const QString &line) {
        if (!self)
            return;
        prependKept(self->m_log, line);
        Q_EMIT self->changed();
    };

    // The build numbers this run sends: a store whose last build never came through sends its
    // number again; one whose number the store may already hold sends the next one. Only the
    // plan carries the raised number until the push has succeeded.
    QSet<QString> retagging;
    QHash<ReleasePlatform, QString> raised;
    // One list for the whole run: the numbers, the folder groups and the awaited ids at the end
    // all come from the same sources, even if the section's own list changes during a wait.
    const auto sources = releasingSources();
    for (const auto &source : sources) {
        const ReleasePlatform store = platformOf(*source);
        // The pair holds the current and the next number. No pair means this is no repeat, and the
        // release's own number is used unchanged.
        const auto numbers = retryBuildNumbers(store);
        if (!numbers)
            continue;
        const bool never = co_await buildNeverReachedStore(source);
        if (!self)
            co_return;
        // Take current 41 and next 42. If build 41 never reached the store and its tag is known,
        // that tag is marked for reuse and 41 goes again. Otherwise, also when no tag was
        // recorded, 42 goes out.
        if (never && source->lastTag()) {
            retagging.insert(*source->lastTag());
            note(tr("Build %1 never reached the store, so it goes again as build %1").arg(numbers->first));
        } else {
            raised.insert(store, QString::number(numbers->second));
            note(tr("The store may already have build %1, so this goes out as build %2").arg(numbers->first).arg(numbers->second));
        }
    }

    // Stores that share a folder share one plan, and so one release call. With iOS and Android in
    // the same folder, the group has two members and the plan two versions. QMap keeps the folders
    // in path order.
    QMap<QString, QList<std::shared_ptr<LocalReleaseSource>>> groups;
    for (const auto &source : sources)
        groups[source->folderPath()].append(source);

    // A folder that fails stops the folders after it; a build that fails to start does not.
    bool stopped = false;
    for (auto group = groups.cbegin(); group != groups.cend() && !stopped; ++group) {
        const QList<std::shared_ptr<LocalReleaseSource>> &members = group.value();
        // The first member speaks for the group: its bookmark opens the folder and its repository
        // name is used for all members.
        const auto &first = members.first();
        const auto opened = LocalGit::folderURL(first->folderBookmark());
        if (!opened) {
            setFailure(LocalRelease::Problem(tr("The code folder can't be opened"), tr("Choose it again and press Release."),
                LocalRelease::Problem::Fix::chooseFolder));
            stopped = true;
            break;
        }
        const QString folder = opened->folder;
        try {
            const LocalRelease::Snapshot snapshot = co_await LocalRelease::snapshot(folder, first->repoFullName());
            if (!self)
                co_return;
            // Git's own credentials push when they reach the repository; else the account's token.
            std::optional<QString> pushToken;
            // The result is kept in a flag because C++ doesn't allow co_await inside a catch
            // block, so the token is fetched after it.
            bool gitReaches = true;
            try {
                co_await LocalGit::remoteBranches(folder, first->repoFullName(), std::nullopt);
            } catch (const std::exception &) {
                gitReaches = false;
            }
            // The section is checked before gitHubToken() is called on it, because the probe above
            // has just waited.
            if (!gitReaches && self)
                pushToken = co_await gitHubToken();
            if (!self)
                co_return;
            LocalRelease::Plan plan;
            plan.folder = folder;
            plan.repoFullName = first->repoFullName();
            plan.mainBranch = snapshot.mainBranch;
            plan.token = pushToken;
            plan.preferMine = preferMine;
            plan.retagging = retagging;
            for (const auto &source : members) {
                const ReleasePlatform store = platformOf(*source);
                // A raised number goes before the one stored in the release. With neither, the
                // store gets no entry in plan.builds, and later steps read that as no build
                // number.
                const QString build = raised.contains(store)
                    ? raised.value(store)
                    : m_release->storeBuildNumber(familyOf(store)).trimmed();
                if (!build.isEmpty())
                    plan.builds.insert(store, build);
            }
            // Each store's version and build go into tags, project files and the build machine's
            // commands: one that could break out of them stops the release before anything is written.
            for (const auto &source : members) {
                const ReleasePlatform store = platformOf(*source);
                const QString storeName = store == ReleasePlatform::android ? tr("Play Store") : tr("App Store");
                const QString version = m_release->storeVersion(familyOf(store));
                // An empty version isn't checked here, and the writing loop below skips it as
                // well.
                if (!version.trimmed().isEmpty()) {
                    if (auto problem = LocalRelease::unsafeVersion(version, tr("%1 version").arg(storeName)))
                        throw *problem;
                }
                if (plan.builds.contains(store)) {
                    if (auto problem = LocalRelease::unsafeBuild(plan.builds.value(store), tr("%1 build number").arg(storeName)))
                        throw *problem;
                }
            }
            // The choices travel in the release commit; a fastlane file that cannot take the
            // switch stops the release before anything is written.
            const QList<LocalRelease::ReleaseFile> choiceFiles = saveReleaseChoices(members, folder);
            for (const auto &source : members) {
                const ReleasePlatform store = platformOf(*source);
                const QString version = m_release->storeVersion(familyOf(store)).trimmed();
                if (version.isEmpty())
                    continue;
                std::optional<QString> bundleID;
                // Only the App Store passes a bundle ID. The target's own goes first, then the
                // project's; Android leaves it empty.
                if (store == ReleasePlatform::ios) {
                    const auto target = readyTarget(ReleasePlatform::ios);
                    bundleID = target && target->bundleID() ? target->bundleID() : m_project->bundleID();
                }
                // Stays empty when there is no number or when it doesn't parse as a whole number:
                // "42" gives 42, while "4.2" passes no build on to the project files.
                std::optional<qint64> build;
                if (plan.builds.contains(store)) {
                    bool ok = false;
                    const qint64 number = plan.builds.value(store).toLongLong(&ok);
                    if (ok)
                        build = number;
                }
                const auto changed = ProjectVersion::writeProjectVersion(
                    folder, store == ReleasePlatform::android, bundleID, version, build);
                // An empty result adds no line to the log. With version 1.4 and build 42, the line
                // says "Set 1.4 (42) in" followed by what was changed.
                if (changed) {
                    const QString shown = plan.builds.contains(store)
                        ? QStringLiteral("%1 (%2)").arg(version, plan.builds.value(store))
                        : version;
                    note(tr("Set %1 in %2").arg(shown, *changed));
                }
            }
            // Done before the push so that the workflow files go out with it. A store without a
            // ready target adds no workflow, but its version and tag patterns still join the plan.
            for (const auto &source : members) {
                const ReleasePlatform store = platformOf(*source);
                if (const auto target = readyTarget(store)) {
                    const auto spec = ReleaseRunner::workflowSpec(
                        *target, submission(store));
                    plan.files.append({spec.path, spec.yaml});
                }
                plan.versions.append({store, m_release->storeVersion(familyOf(store)).trimmed()});
                plan.tagPatterns += tagPatterns(store, folder);
            }
            plan.files += choiceFiles;
            // Taken before the push, so the recorded time is never later than the tag's arrival.
            // waitingNotes counts its minutes from it.
            const QDateTime startedAt = m_services.clock ? m_services.clock->now() : QDateTime::currentDateTimeUtc();
            // If this throws, everything below is skipped: the release keeps its old build numbers
            // and the sources keep the fields of their last run.
            const QMap<ReleasePlatform, QString> tags = co_await LocalRelease::release(plan, note);
            if (!self)
                co_return;

            // The push went through: the raised numbers now belong to the release.
            for (const auto &source : members) {
                const ReleasePlatform store = platformOf(*source);
                if (raised.contains(store))
                    m_release->setStoreBuildNumber(raised.value(store), familyOf(store));
            }
            // Watching needs a token; git's own login only with the user's consent.
            const std::optional<QString> watchToken = co_await tokenForFolder(folder);
            if (!self)
                co_return;
            // With either token the status starts as "queued". Without one it becomes "pushed",
            // which the screen shows as "Tag pushed".
            const QString status = watchToken || pushToken ? QStringLiteral("queued") : QStringLiteral("pushed");
            for (const auto &source : members) {
                const ReleasePlatform store = platformOf(*source);
                // All run fields are replaced together. A run ID or conclusion left from the last
                // run would otherwise appear to belong to the new tag.
                source->setLastTag(tags.contains(store) ? std::optional<QString>(tags.value(store)) : std::nullopt);
                source->setLastTagPushedAt(startedAt);
                source->setLastRunID(std::nullopt);
                source->setLastRunURL(std::nullopt);
                source->setLastRunConclusion(std::nullopt);
                source->setLastRunStatus(status);
            }
            // Saved before any build is started, so the pushed tags are on record even if a later
            // step throws.
            saveContext();

            for (const auto &source : members) {
                const ReleasePlatform store = platformOf(*source);
                const auto target = readyTarget(store);
                // A store without a ready target or without a returned tag is left with the status
                // set above.
                if (!target || !tags.contains(store))
                    continue;
                ReleaseRunner::Request request;
                request.targets = {target};
                request.submission = submission(store);
                // The track applies to Google Play only. Without a choice by the user the request
                // carries none.
                if (store == ReleasePlatform::android)
                    request.track = m_playTrack;
                request.versions.insert(store, m_release->storeVersion(familyOf(store)).trimmed());
                request.builds = plan.builds;
                request.credentials = m_credentials;
                request.context = &m_context;
                // Ties the target to the tag just pushed, so the build uses this release's ref.
                request.refs.insert(target->id(), tags.value(store));
                // Ticked devices and their own build numbers exist for the App Store only; both go
                // through workflowDevice to match the template's devices.
                if (store == ReleasePlatform::ios) {
                    for (const AppleDevice device : tickedDevices())
                        request.devices.append(workflowDevice(device));
                    const auto numbers = deviceNumbers();
                    for (auto number = numbers.cbegin(); number != numbers.cend(); ++number)
                        request.numbers.insert(workflowDevice(number.key()), number.value());
                }
                request.progress = note;
                const ReleaseRunner::Outcome outcome = co_await ReleaseRunner::run(request);
                if (!self)
                    co_return;
                // A failure goes before a blocked target, and only the first entry is shown.
                // m_failure is set without touching stopped, so the other stores and folders go
                // on.
                if (!outcome.failures.isEmpty()) {
                    const auto &failed = outcome.failures.first();
                    m_failure = LocalRelease::Problem(failed.title.value_or(tr("The build didn't start")), failed.message);
                    // Takes back the "queued" set after the push, since no run started that the
                    // screen could wait for.
                    source->setLastRunStatus(std::nullopt);
                } else if (!outcome.blocked.isEmpty()) {
                    // A blocked target needs values from the user first, so its needs are opened
                    // for entry and the status is cleared as for a failure.
                    setCollecting(outcome.blocked.first());
                    source->setLastRunStatus(std::nullopt);
                } else {
                    // The screen reads the source, so the run's ID, address and status are copied
                    // over from the target. A target without a status counts as "queued".
                    source->setLastRunID(target->lastRunID());
                    source->setLastRunURL(target->lastRunURL());
                    source->setLastRunStatus(target->lastRunStatus().value_or(QStringLiteral("queued")));
                }
                Q_EMIT changed();
            }
            saveContext();
        } catch (const LocalRelease::Problem &problem) {
            if (!self)
                co_return;
            // The problem's own output goes into the log; the failure itself holds the readable
            // text.
            if (problem.output)
                note(*problem.output);
            setFailure(problem);
            // The flag ends the outer loop along with the break. Folders already pushed keep their
            // results.
            stopped = true;
            break;
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            setFailure(LocalRelease::Problem(
                tr("The release didn't finish"), UserFacing::report(error, UserFacing::Activity::file)));
            stopped = true;
            break;
        }
    }

    // One failure anywhere in the run is enough to skip the awaiting set, even when other stores
    // went through.
    if (m_failure) {
        Haptics::perform();
    } else {
        QSet<QUuid> ids;
        for (const auto &source : sources)
            ids.insert(source->id());
        // Replaces the earlier set, so only the sources of this run are awaited.
        m_awaiting = ids;
        saveContext();
        Haptics::perform();
    }
    Q_EMIT changed();
    // Runs while m_running is still true, so neither a new release nor a setup check can begin
    // until the rows are up to date.
    co_await refresh();
    if (!self)
        co_return;
    m_running = false;
    Q_EMIT changed();
}
