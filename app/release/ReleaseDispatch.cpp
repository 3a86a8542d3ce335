/*
 * Starts the release workflow on GitHub and works out which run came of it. dispatchWorkflow notes
 * the latest run id, posts the request and passes that id to findDispatchedRun, which polls until
 * a run fits by id, workflow file, branch and creation time. cancelPushedRun polls in the same way
 * for a run started by a push and cancels it, leaving out the dispatched run by its id.
 * startsOnTag tells from the workflow's text whether pushing a given tag starts it.
 */
#include "app/release/ReleaseRunner.h"

#include "app/core/Clock.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/github/GitHubError.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalRelease.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace ReleaseRunner {

namespace {

constexpr int lookupPasses = 10;
constexpr std::chrono::seconds lookupWait {2};
// GitHub stamps a run with its own clock, which may run a little behind ours.
constexpr qint64 requestSlackSeconds = 15;

void tell(const Progress &progress, const QString &line)
{
    if (progress)
        progress(line);
}

std::optional<qint64> wholeNumber(const QString &text)
{
    // The pattern comes first because toLongLong alone would accept surrounding spaces. Text such
    // as 1.4.2 and numbers too large for 64 bits give no value.
    static const QRegularExpression decimal(QStringLiteral(R"(\A[+-]?[0-9]+\z)"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString releaseType(AppStoreReleaseMode mode)
{
    switch (mode) {
    case AppStoreReleaseMode::automatic:
        return QStringLiteral("AFTER_APPROVAL");
    case AppStoreReleaseMode::scheduled:
        return QStringLiteral("SCHEDULED");
    case AppStoreReleaseMode::manual:
        break;
    }
    return QStringLiteral("MANUAL");
}

bool passes(const WorkflowRunInfo &run, const ReleaseTarget &target, const QString &ref, std::optional<qint64> previousRunID)
{
    // Run ids grow over time, so a run at or below the earlier id existed before the request.
    // Without an earlier id any positive id gets through. An empty workflow path or branch below
    // is not held against a run.
    if (run.id <= previousRunID.value_or(0))
        return false;
    if (!run.workflowPath.isEmpty() && !run.workflowPath.endsWith(workflowFileName(target)))
        return false;
    if (!run.headBranch.isEmpty() && run.headBranch != ref)
        return false;
    if (const auto requested = target.lastRunRequestedAt()) {
        // For a request made at 12:00:00, a run created at 11:59:45 still passes and one from
        // 11:59:44 does not. A run without a creation time cannot be placed and is refused.
        if (!run.createdAt || *run.createdAt < requested->addSecs(-requestSlackSeconds))
            return false;
    }
    return true;
}

// Up to ten looks, two seconds apart; a failed look counts as one without a result. The newest
// run that passes is taken.
QCoro::Task<std::optional<WorkflowRunInfo>> lookFor(std::function<QCoro::Task<QList<WorkflowRunInfo>>()> list,
    std::function<bool(const WorkflowRunInfo &)> accept, std::shared_ptr<Clock> clock)
{
    if (!clock)
        clock = Clock::system();
    for (int pass = 1; pass <= lookupPasses; ++pass) {
        std::optional<WorkflowRunInfo> best;
        try {
            auto listing = list();
            const QList<WorkflowRunInfo> runs = co_await std::move(listing);
            for (const WorkflowRunInfo &run : runs) {
                if (accept(run) && (!best || run.id > best->id))
                    best = run;
            }
        } catch (const std::exception &) {
        }
        if (best)
            co_return best;
        // There is no wait after the last look, so the waits add up to at most 18 seconds on top
        // of the requests.
        if (pass < lookupPasses) {
            auto wait = clock->sleep(lookupWait);
            co_await std::move(wait);
        }
    }
    co_return std::nullopt;
}

} // namespace

bool startsOnTag(const QString &yaml, const QString &tag)
{
    for (const QString &pattern : LocalRelease::tagPatterns(yaml)) {
        // The wildcard must cover the whole tag: v* fits v1.2 but not rev1.2. A fitting pattern is
        // not enough by itself, since runsOnTagPush gives the final answer.
        const QRegularExpression glob = QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive);
        if (glob.isValid() && glob.match(tag).hasMatch())
            return LocalRelease::runsOnTagPush(yaml);
    }
    return false;
}

// passes compares the end of a run's workflow path with this name, and isRelease spells out the
// same two names, so they have to change together.
QString workflowFileName(const ReleaseTarget &target)
{
    return target.isAndroid() ? QStringLiteral("release-android.yml") : QStringLiteral("release-ios.yml");
}

QCoro::Task<std::optional<WorkflowRunInfo>> dispatchWorkflow(std::shared_ptr<ReleaseTarget> target, QString token,
    QString ref, QMap<QString, QString> inputs, QString build, ReleaseSubmission submission, Progress progress,
    std::shared_ptr<Clock> clock)
{
    if (!build.isEmpty()) {
        // The text is sent as given, even when it is not a whole number; in that case the stored
        // last number stays as it was.
        inputs.insert(QStringLiteral("build"), build);
        // Recorded before the request, so it stands even when the dispatch then fails.
        if (const auto number = wholeNumber(build))
            target->setLastBuildNumber(*number);
    }
    if (!target->isAndroid() && submission == ReleaseSubmission::automatic) {
        const AppStoreReleaseMode mode = target->appStoreRelease();
        inputs.insert(QStringLiteral("release_type"), releaseType(mode));
        inputs.insert(QStringLiteral("phased"), target->appStorePhasedRelease() ? QStringLiteral("true") : QStringLiteral("false"));
        if (mode == AppStoreReleaseMode::scheduled && target->appStoreReleaseDate()) {
            // The pattern writes a literal Z, so the time has to be converted to UTC first: 14:00
            // at two hours ahead is sent as 12:00:00Z.
            inputs.insert(QStringLiteral("release_date"),
                target->appStoreReleaseDate()->toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")));
        }
    }

    // This has to be read before the request is sent. Read afterwards, it could already be the new
    // run's own id, and passes would then refuse the very run being looked for.
    std::optional<qint64> previousRunID;
    try {
        auto earlier = GitHubClient::workflowRuns(token, target->repoOwner(), target->repoName(), 1);
        const QList<WorkflowRunInfo> runs = co_await std::move(earlier);
        if (!runs.isEmpty())
            previousRunID = runs.first().id;
    } catch (const std::exception &) {
        // Without an earlier run any later run of the workflow on the ref is taken.
    }

    if (progress)
        progress(QStringLiteral("Starting the ") + platformName(platformOf(*target)) + QStringLiteral(" release run from ") + ref);

    QJsonObject body {{QStringLiteral("ref"), ref}};
    if (!inputs.isEmpty()) {
        QJsonObject values;
        for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
            values.insert(it.key(), it.value());
        body.insert(QStringLiteral("inputs"), values);
    }
    const QString path = GitHubClient::repoPath(target->repoOwner(), target->repoName(),
        QStringLiteral("/actions/workflows/") + GitHubClient::segment(workflowFileName(*target)) + QStringLiteral("/dispatches"));
    auto dispatch = GitHubClient::request(QStringLiteral("POST"), path, token, {}, QJsonValue(body));
    // A failure here reaches the caller as an exception. An empty result therefore means that the
    // request went through but no matching run turned up in time.
    co_await std::move(dispatch);

    auto lookup = findDispatchedRun(token, target, ref, previousRunID, clock);
    std::optional<WorkflowRunInfo> found = co_await std::move(lookup);
    co_return found;
}

QCoro::Task<std::optional<WorkflowRunInfo>> findDispatchedRun(QString token, std::shared_ptr<ReleaseTarget> target,
    QString ref, std::optional<qint64> previousRunID, std::shared_ptr<Clock> clock)
{
    auto lookup = lookFor(
        [token, target]() { return GitHubClient::workflowRuns(token, target->repoOwner(), target->repoName(), 5); },
        [target, ref, previousRunID](const WorkflowRunInfo &run) { return passes(run, *target, ref, previousRunID); },
        clock);
    auto found = co_await std::move(lookup);
    co_return found;
}

QCoro::Task<void> cancelPushedRun(QString token, std::shared_ptr<ReleaseTarget> target, QString ref,
    std::optional<qint64> dispatchedRunID, Progress progress, std::shared_ptr<Clock> clock)
{
    const QString what = QStringLiteral("the run the push started on ") + ref;
    // passes gets no earlier id here, because the push may have started its run before the
    // dispatched one and so have a lower id. The recorded request time, if there is one, is what
    // keeps older runs out.
    auto lookup = lookFor(
        [token, target, ref]() { return GitHubClient::pushRuns(token, target->repoOwner(), target->repoName(), ref); },
        [target, ref, dispatchedRunID](const WorkflowRunInfo &run) {
            return run.id != dispatchedRunID && passes(run, *target, ref, std::nullopt);
        },
        clock);
    const std::optional<WorkflowRunInfo> pushed = co_await std::move(lookup);
    if (!pushed) {
        tell(progress,
            QStringLiteral("Couldn't find ") + what + QStringLiteral(". If it's building, cancel it on GitHub's Actions page."));
        co_return;
    }
    // A finished run has nothing left to cancel, so this ends without a message.
    if (pushed->status == u"completed")
        co_return;
    tell(progress, QStringLiteral("Cancelling ") + what);
    // A failed cancel is told through progress and not thrown, so the caller's release carries on.
    QString problem;
    try {
        auto cancel = GitHubClient::cancelRun(token, target->repoOwner(), target->repoName(), pushed->id);
        co_await std::move(cancel);
    } catch (const GitHubError &error) {
        problem = error.userMessage();
    } catch (const std::exception &error) {
        problem = UserFacing::report(error, UserFacing::Activity::network);
    }
    if (!problem.isEmpty()) {
        tell(progress, QStringLiteral("Couldn't cancel ") + what + QStringLiteral(". Cancel it on GitHub's Actions page. ")
                + problem);
    }
}

} // namespace ReleaseRunner
