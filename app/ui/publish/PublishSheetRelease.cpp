/*
 * Dispatches release runs for the project's ready targets and adds the results to the caller's
 * upload summary. Targets are grouped by submission and one ReleaseRunner run is awaited per
 * group, so a group starts only after the one before has answered. Versions and build numbers are
 * read once, before the first run, and shared by the groups. The sheet can be deleted during a
 * wait, so members are used again only after the guard is checked, and the summary must outlive
 * the coroutine.
 */
#include "app/ui/publish/PublishSheet.h"

#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/ReleaseRunner.h"

#include <QPointer>

QCoro::Task<void> PublishSheet::performReleaseBuild(PublishExporter::Summary *summary)
{
    QPointer self(this);
    const ReleaseRunner::Targets targets = ReleaseRunner::readyTargets(*m_project, m_context.fetch<ReleaseTarget>());
    if (targets.isEmpty())
        co_return;
    QHash<ReleasePlatform, QString> versions;
    QHash<ReleasePlatform, QString> builds;
    if (m_release) {
        versions.insert(ReleasePlatform::ios, m_release->appStoreVersion().value_or(m_release->version()));
        versions.insert(ReleasePlatform::android, m_release->playStoreVersion().value_or(m_release->version()));
        // The store's own build number wins over the shared one: 42 for the store and 40 shared
        // gives 42. With neither, the platform gets no entry in the map.
        if (const auto build = m_release->appStoreBuildNumber() ? m_release->appStoreBuildNumber() : m_release->buildNumber())
            builds.insert(ReleasePlatform::ios, *build);
        if (const auto build = m_release->playStoreBuildNumber() ? m_release->playStoreBuildNumber() : m_release->buildNumber())
            builds.insert(ReleasePlatform::android, *build);
    }
    // One run per submission the targets keep, in the order the targets come.
    QList<ReleaseSubmission> submissions;
    for (const auto &target : targets) {
        const ReleaseSubmission submission = target->releaseSubmission().value_or(ReleaseSubmission::manual);
        if (!submissions.contains(submission))
            submissions.append(submission);
    }
    for (const ReleaseSubmission submission : submissions) {
        ReleaseRunner::Request request;
        // Targets with submissions A, B, A make two runs, the first with the first and third
        // target. An unset submission counts as manual here as it does above.
        for (const auto &target : targets) {
            if (target->releaseSubmission().value_or(ReleaseSubmission::manual) == submission)
                request.targets.append(target);
        }
        request.submission = submission;
        request.versions = versions;
        request.builds = builds;
        request.credentials = m_context.fetch<CredentialSet>();
        request.context = &m_context;
        request.clock = m_services.clock;
        request.profiles = &profiles();
        request.progress = [self](const QString &line) {
            if (self)
                self->logProgress(line);
        };
        auto run = ReleaseRunner::run(std::move(request));
        const ReleaseRunner::Outcome outcome = co_await std::move(run);
        if (!self)
            co_return;
        summary->releaseRunsDispatched += int(outcome.runs.size());
        for (const auto &failure : outcome.failures)
            summary->releaseRunFailures.append({failure.targetName, failure.message});
        // A blocked target is reported as a failure too, as one entry with a line per unmet need.
        for (const auto &blocked : outcome.blocked) {
            QStringList titles;
            for (const ReleaseNeed need : blocked.needs)
                titles << ReleaseNeeds::title(need);
            summary->releaseRunFailures.append({blocked.targetName, titles.join(u'\n')});
        }
    }
}
