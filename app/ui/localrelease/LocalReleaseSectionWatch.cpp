// Following the GitHub runs that a pushed tag starts, and what follows when they end: the
// failure reports, the builds that never reached a store and the upload message.

#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/appstore/ASCDownloader.h"
#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/github/GitHubClient.h"
#include "app/github/GitHubJson.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/model/TargetPlatform.h"
#include "app/release/LocalGit.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QTimeZone>
#include <chrono>
#include <limits>

namespace {

// Time between two passes over the runs still going; a cancelled watch cuts it short.
constexpr std::chrono::seconds pollPause {8};
// Compared with the count kept per run id: a run reruns at counts 0 and 1, and at 2 its failure
// stands.
constexpr int mostNoMachineReruns = 2;
// A failed run is rerun only if GitHub last updated it within these ten minutes.
constexpr qint64 rerunWindowSeconds = 600;
// A run may be created up to this long before the recorded push time and still count as started by
// that push.
constexpr qint64 pushSlackSeconds = 120;

const QString completed = QStringLiteral("completed");

// Called without co_await: a QCoro task starts at once and runs on by itself. Both pointers are
// taken by value, so the clock and the token stay alive in the coroutine after the caller has
// returned.
QCoro::Task<void> sleepOn(std::shared_ptr<Clock> clock, std::chrono::milliseconds pause, std::shared_ptr<CancelToken> woken)
{
    co_await clock->sleep(pause);
    woken->cancel();
}

// The pause between two passes, cut short when the watch is cancelled.
QCoro::Task<void> pauseUnlessCancelled(
    std::shared_ptr<Clock> clock, std::chrono::milliseconds pause, std::shared_ptr<CancelToken> cancel)
{
    // One token stands for both endings, the sleep running out and the watch being cancelled, so
    // there is a single signal to wait for.
    auto woken = CancelToken::make();
    // The lambda holds a plain pointer: a shared one would keep this token alive for as long as
    // the connection to the watch's token lasts. With the token as context, the connection ends
    // when it is destroyed.
    QObject::connect(cancel.get(), &CancelToken::cancelled, woken.get(), [woken = woken.get()] { woken->cancel(); });
    // Asked after connecting, so a cancel that came earlier is noticed too.
    if (cancel->isCancelled())
        co_return;
    sleepOn(std::move(clock), pause, woken);
    // A clock that returns at once has already set the token off; waiting for its signal now would
    // never end.
    if (!woken->isCancelled())
        co_await qCoro(woken.get(), &CancelToken::cancelled);
}

} // namespace

// Follows the runs until none is in progress or the watch is cancelled. The first pass asks about
// each source with a tag, later ones only about those still running. Both ways out of the loop
// lead on to the closing steps.
QCoro::Task<void> LocalReleaseSection::runWatch(std::shared_ptr<CancelToken> cancel)
{
    // The section can be destroyed while any co_await is suspended, and the coroutine still
    // resumes. Each resume therefore tests this pointer before touching a member; a new co_await
    // needs the same test.
    QPointer self(this);
    co_await pollRuns(true);
    while (self) {
        auto notice = co_await m_services.fetchNotice();
        if (!self)
            co_return;
        m_githubNotice = std::move(notice);
        Q_EMIT changed();
        if (cancel->isCancelled())
            break;
        const auto current = sources();
        if (std::none_of(current.cbegin(), current.cend(), [](const auto &found) { return found->isRunInProgress(); }))
            break;
        // The pause ends early when the watch is replaced or the section goes away.
        co_await pauseUnlessCancelled(m_services.clock, pollPause, cancel);
        if (!self)
            co_return;
        co_await pollRuns(false);
    }
    if (!self)
        co_return;
    // The reports come first: refreshUnsent() asks buildNeverReachedStore(), which reads them to
    // learn whether a build ever got a machine.
    co_await loadFailureReports();
    if (!self)
        co_return;
    co_await refreshUnsent();
    if (!self)
        co_return;
    confirmUpload();
}

// Asks source by source, then saves and signals once for the whole pass.
QCoro::Task<void> LocalReleaseSection::pollRuns(bool all)
{
    QPointer self(this);
    for (const auto &found : sources()) {
        co_await pollSource(found, all);
        if (!self)
            co_return;
    }
    saveContext();
    Q_EMIT changed();
}

QCoro::Task<void> LocalReleaseSection::pollSource(std::shared_ptr<LocalReleaseSource> source, bool all)
{
    QPointer self(this);
    if (!source->lastTag())
        co_return;
    if (!all && !source->isRunInProgress())
        co_return;
    // Read before applyRun() overwrites the status. It tells a run that ended during this watch
    // from one that had ended before, and only the first kind may be rerun.
    const bool wasRunning = source->isRunInProgress();
    const auto opened = LocalGit::folderURL(source->folderBookmark());
    if (!opened)
        co_return;
    const std::optional<QString> token = co_await tokenForFolder(opened->folder);
    if (!self)
        co_return;
    // Without a token the run cannot be followed, so a source that was running falls back to a
    // plain pushed state. Others keep the status they have.
    if (!token) {
        if (wasRunning)
            source->setLastRunStatus(QStringLiteral("pushed"));
        co_return;
    }
    // No run found leaves the source as it was; the next pass asks again if it still counts as
    // running.
    const std::optional<WorkflowRunInfo> run = co_await findRun(source, *token);
    if (!self || !run)
        co_return;
    co_await applyRun(source, *run, *token, wasRunning);
}

// Copies the run into the source, then acts on its new state: a fresh failure may be rerun, a run
// in progress gets its notes read, and an ended one loses them.
QCoro::Task<void> LocalReleaseSection::applyRun(
    std::shared_ptr<LocalReleaseSource> source, WorkflowRunInfo run, QString token, bool wasRunning)
{
    QPointer self(this);
    source->setLastRunID(run.id);
    source->setLastRunURL(run.htmlURL);
    source->setLastRunStatus(run.status);
    source->setLastRunConclusion(run.conclusion);

    // A run without an update time is dated 1970, so it is never recent and never rerun.
    const QDateTime updated = run.updatedAt.value_or(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    const bool recent = updated > m_services.clock->now().addSecs(-rerunWindowSeconds);
    if (source->didFail() && wasRunning && m_noMachineRetries.value(run.id, 0) < mostNoMachineReruns && recent) {
        co_await rerunWithoutMachine(source, run, token);
        if (!self)
            co_return;
    }

    // Asked after the rerun attempt, because a rerun that went through has set the status back to
    // queued.
    if (source->isRunInProgress()) {
        co_await collectNotes(source, run.id, token);
        co_return;
    }
    m_runNotes.remove(source->id());
    // Only a target with no confirmed Play permission is handed on, so a confirmation already
    // there is left alone.
    if (source->didSucceed() && source->isAndroid()) {
        const auto target = readyTarget(ReleasePlatform::android);
        if (target && !target->playPermissionConfirmedFor())
            ReleaseRunner::rememberStoreCredential(*target, m_credentials, &m_context);
    }
}

// Starts the run again if none of its jobs ever got a machine. Returns false, with the source
// unchanged, when the jobs cannot be read, one of them did start, or GitHub turns the request
// down.
QCoro::Task<bool> LocalReleaseSection::rerunWithoutMachine(
    std::shared_ptr<LocalReleaseSource> source, const WorkflowRunInfo &run, QString token)
{
    QPointer self(this);
    // Copied before the first suspension, since the run itself is only a reference into the
    // caller.
    const qint64 runID = run.id;
    QList<WorkflowJobInfo> jobs;
    try {
        jobs = co_await GitHubClient::jobs(token, source->repoOwner(), source->repoName(), runID);
    } catch (const std::exception &) {
        co_return false;
    }
    if (!self)
        co_return false;
    // The empty test is needed because all_of is true for an empty list, which would rerun a run
    // about whose jobs nothing is known.
    if (jobs.isEmpty()
        || !std::all_of(jobs.cbegin(), jobs.cend(), [](const WorkflowJobInfo &job) { return job.neverStarted; }))
        co_return false;
    try {
        const QString path = GitHubClient::repoPath(
            source->repoOwner(), source->repoName(), QStringLiteral("/actions/runs/%1/rerun").arg(runID));
        // An empty JSON body: a POST without any body is left waiting by some servers.
        co_await GitHubClient::request(QStringLiteral("POST"), path, token, {}, QJsonValue(QJsonObject()));
    } catch (const std::exception &) {
        co_return false;
    }
    if (!self)
        co_return false;
    // Counted only once GitHub has accepted the request, so a failed one does not use up an
    // attempt. A rerun keeps its run id, so the count carries on from one attempt to the next.
    m_noMachineRetries[runID] = m_noMachineRetries.value(runID, 0) + 1;
    // Set here instead of waiting for GitHub's answer. The run id stays, so the next pass finds
    // the rerun by it.
    source->setLastRunStatus(QStringLiteral("queued"));
    source->setLastRunConclusion(std::nullopt);
    source->setLastTagPushedAt(m_services.clock->now());
    co_return true;
}

// Gathers the annotations of the run's jobs, each text once and in the order first seen. The old
// notes stay until the new list is whole; if the jobs cannot be read, they are dropped.
QCoro::Task<void> LocalReleaseSection::collectNotes(
    std::shared_ptr<LocalReleaseSource> source, qint64 runID, QString token)
{
    QPointer self(this);
    const QUuid id = source->id();
    QList<WorkflowJobInfo> jobs;
    try {
        jobs = co_await GitHubClient::jobs(token, source->repoOwner(), source->repoName(), runID);
    } catch (const std::exception &) {
        if (self)
            m_runNotes.remove(id);
        co_return;
    }
    if (!self)
        co_return;
    QStringList notes;
    for (const WorkflowJobInfo &job : jobs) {
        QStringList messages;
        try {
            messages = co_await GitHubClient::annotations(token, source->repoOwner(), source->repoName(), job.id);
        } catch (const std::exception &) {
            // A job whose notes cannot be read adds none.
        }
        if (!self)
            co_return;
        for (const QString &message : messages) {
            if (!notes.contains(message))
                notes.append(message);
        }
    }
    m_runNotes.insert(id, notes);
}

// Decides whether a run is for this platform, from the surest sign to the weakest. A run without a
// workflow path is accepted, as nothing speaks against it.
bool LocalReleaseSection::belongsTo(const WorkflowRunInfo &run, ReleasePlatform platform) const
{
    const QString path = run.workflowPath.toLower();
    if (path.isEmpty())
        return true;
    const bool android = platform == ReleasePlatform::android;
    // The app's own release workflows, by their name as GitHub gives it.
    if (ReleaseRunner::isRelease(run, platform))
        return true;
    // A known file name settles the matter alone. The slash in front makes it match the whole
    // name: release.yml does not match my-release.yml.
    const auto file = m_workflowFiles.constFind(platform);
    if (file != m_workflowFiles.constEnd() && !file->isEmpty())
        return path.endsWith(QLatin1Char('/') + file->toLower());
    // The last resort only rules out the other platform: for Android, ios-build.yml is refused and
    // release.yml accepted. Folder names are left out of the test.
    const QString last = path.section(QLatin1Char('/'), -1);
    return !last.contains(android ? QStringLiteral("ios") : QStringLiteral("android"));
}

// Finds the run to follow: the remembered one if it still fits, otherwise the first fitting run
// for the last tag.
QCoro::Task<std::optional<WorkflowRunInfo>> LocalReleaseSection::findRun(
    std::shared_ptr<LocalReleaseSource> source, QString token)
{
    QPointer self(this);
    const ReleasePlatform platform = platformOf(*source);
    const QString owner = source->repoOwner();
    const QString name = source->repoName();
    if (const std::optional<qint64> runID = source->lastRunID()) {
        std::optional<WorkflowRunInfo> run;
        try {
            const QJsonValue answer = co_await GitHubJson::get(
                GitHubClient::repoPath(owner, name, QStringLiteral("/actions/runs/%1").arg(*runID)), token, {});
            run = WorkflowRunInfo::parse(answer.toObject());
        } catch (const std::exception &) {
            // A failed read ends the search for this pass. Going on to the tag could replace the
            // remembered run because of a passing network error.
            co_return std::nullopt;
        }
        if (!self || !run)
            co_return std::nullopt;
        if (belongsTo(*run, platform))
            co_return run;
        // The remembered run belongs to the other platform, so it is forgotten and the search by
        // tag takes over.
        source->setLastRunID(std::nullopt);
    }
    const std::optional<QString> tag = source->lastTag();
    if (!tag)
        co_return std::nullopt;
    QList<WorkflowRunInfo> candidates;
    try {
        // For a tag push GitHub gives the tag's name as the head branch.
        for (const WorkflowRunInfo &run : co_await GitHubClient::workflowRuns(token, owner, name, 10)) {
            if (run.headBranch == *tag)
                candidates.append(run);
        }
    } catch (const std::exception &) {
        // An unreadable list counts as empty.
    }
    if (!self)
        co_return std::nullopt;
    // Runs from the second list go behind those of the first, and either list may fail alone. A
    // run found in both does no harm, as the first match is returned.
    try {
        candidates.append(co_await GitHubClient::pushRuns(token, owner, name, *tag));
    } catch (const std::exception &) {
    }
    if (!self)
        co_return std::nullopt;
    // With a push recorded at 12:00:00 the limit is 11:58:00, which keeps out older runs of a tag
    // that was pushed again. Without a push time the limit lies so far back that no run is
    // dropped.
    const QDateTime earliest = source->lastTagPushedAt()
        ? source->lastTagPushedAt()->addSecs(-pushSlackSeconds)
        : QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2, Qt::UTC);
    for (const WorkflowRunInfo &run : candidates) {
        if (!belongsTo(run, platform))
            continue;
        // A run without a creation time is not held back.
        if (run.createdAt && *run.createdAt < earliest)
            continue;
        co_return run;
    }
    co_return std::nullopt;
}

// --- When the watch ends -----------------------------------------------------------------------

QCoro::Task<void> LocalReleaseSection::loadFailureReports()
{
    QPointer self(this);
    for (const auto &source : sources()) {
        if (source->lastRunStatus() != completed)
            continue;
        // A completed run with no conclusion is taken as a success, so no report is fetched for
        // it.
        const QString conclusion = source->lastRunConclusion().value_or(QStringLiteral("success"));
        if (conclusion == QStringLiteral("success") || conclusion == QStringLiteral("cancelled"))
            continue;
        const std::optional<qint64> runID = source->lastRunID();
        if (!runID)
            continue;
        // The report already held is for this very run, so it is not fetched twice. A report on
        // another run is replaced below.
        const auto known = m_reports.constFind(source->id());
        if (known != m_reports.constEnd() && known->runID == *runID)
            continue;
        const auto opened = LocalGit::folderURL(source->folderBookmark());
        if (!opened)
            continue;
        const std::optional<QString> token = co_await tokenForFolder(opened->folder);
        if (!self)
            co_return;
        if (!token)
            continue;
        const std::optional<ReleaseRunner::FailureReport> report
            = co_await ReleaseRunner::failureReport(*token, source->repoOwner(), source->repoName(), *runID);
        if (!self)
            co_return;
        if (!report)
            continue;
        m_reports.insert(source->id(), Report {*runID, *report});
        Q_EMIT changed();
        // Google Play refused the service account: ask for the permission again.
        if (!report->errorLines.join(QLatin1Char('\n')).toLower().contains(
                QStringLiteral("the caller does not have permission")))
            continue;
        const auto target = readyTarget(platformOf(*source));
        if (!target || !target->playPermissionConfirmedFor())
            continue;
        // Clearing the confirmation also lets applyRun() remember the credential again after the
        // next Android run that succeeds.
        target->setPlayPermissionConfirmedFor(std::nullopt);
        saveContext();
        co_await refresh();
        if (!self)
            co_return;
    }
}

// Collects the platforms in a local set and swaps it in at the end. While the store is being
// asked, readers still see the previous result, and platforms that no longer qualify drop out.
QCoro::Task<void> LocalReleaseSection::refreshUnsent()
{
    QPointer self(this);
    QSet<ReleasePlatform> platforms;
    for (const auto &source : sources()) {
        const ReleasePlatform platform = platformOf(*source);
        if (!retryBuildNumbers(platform))
            continue;
        const bool never = co_await buildNeverReachedStore(source);
        if (!self)
            co_return;
        if (never)
            platforms.insert(platform);
    }
    m_unsent = platforms;
    Q_EMIT changed();
}

// True only when the build is known to be missing from the store; false also covers every case
// where that cannot be told.
QCoro::Task<bool> LocalReleaseSection::buildNeverReachedStore(std::shared_ptr<LocalReleaseSource> source)
{
    // A run that never got a machine built nothing, so the store need not be asked, on either
    // platform.
    const auto report = m_reports.constFind(source->id());
    if (report != m_reports.constEnd() && report->report.noMachine)
        co_return true;
    if (source->isAndroid() || !m_release)
        co_return false;
    bool whole = false;
    // Only a plain whole number can be compared: "42" gives 42, while "1.2" fails and ends the
    // check.
    const qint64 build = m_release->storeBuildNumber(PlatformFamily::apple).trimmed().toLongLong(&whole);
    if (!whole)
        co_return false;
    const auto target = readyTarget(ReleasePlatform::ios);
    // No key to read (none kept, or the keyring cannot tell): nothing is known about the build.
    const auto read = ReleaseRunner::ascAccess(m_project.get(), target.get(), m_credentials);
    if (!read.isFound())
        co_return false;
    const std::optional<ReleaseRunner::ASCAccess> access = read.value();
    std::optional<qint64> highest;
    // When this service is set, it answers in place of the request to App Store Connect.
    if (m_services.highestBuild) {
        highest = co_await m_services.highestBuild(*access);
    } else {
        highest = co_await ASCDownloader::latestBuildNumber(
            ASCUploader::Credentials {access->keyID, access->issuerID, access->privateKey}, access->bundleID);
    }
    // With 41 as the store's highest, build 42 never arrived; with 42 or more it counts as
    // arrived. No answer gives false.
    co_return highest && *highest < build;
}
