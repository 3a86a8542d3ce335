/*
 * Takes a request through its targets one after the other and sorts each into started runs,
 * blocked targets or failures. run does the checks that need no GitHub call, marks the target as
 * queued and awaits releaseSteps, which brings the workflow file, secrets and ref into place,
 * dispatches the workflow and records the run on the target. An exception from releaseSteps ends
 * that target only; run turns it into an entry of the outcome and goes on. RunState is what the
 * targets of one run share, above all the result of each code folder, which is released once
 * however many targets use it.
 */
#include "app/release/ReleaseRunner.h"

#include "app/core/Clock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/LocalRelease.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>
#include <variant>

namespace ReleaseRunner {

namespace {

using FolderOutcome = std::variant<QMap<ReleasePlatform, QString>, std::exception_ptr>;

// Owned by run's coroutine frame and passed to releaseSteps by reference. That holds because run
// awaits each releaseSteps before it goes on.
struct RunState
{
    Request request;
    std::shared_ptr<Clock> clock;
    // Keyed by folder path. The value is either the tags the release made or the exception that
    // ended it, so a failed folder is reported for its other targets without being tried again.
    QHash<QString, FolderOutcome> folders;
};

// The caller may leave progress unset, so lines go through here instead of calling it directly.
void tell(const Progress &progress, const QString &line)
{
    if (progress)
        progress(line);
}

void save(ModelContext *context)
{
    // A request without a context is allowed and saves nothing.
    if (!context)
        return;
    // A failed save must not leave run: the last one comes just before endBusy, which would then
    // be skipped.
    try {
        context->save();
    } catch (const std::exception &) {
        // The changes stay in the context; the next save takes them along.
    }
}

// Where the workflow run starts from, and what the push that made it has started already.
struct Ref
{
    QString name;
    // A tag the caller or the code-folder release pushed (with the main branch).
    bool pushedTag = false;
};

// The branch or tag of the run a push of the release may have started besides the dispatch.
std::optional<QString> pushStartedRef(const ReleaseTarget &target, const WorkflowSpec &spec, const Ref &ref, bool wroteDefault)
{
    const auto trigger = target.releaseTrigger();
    if (!trigger)
        return std::nullopt;
    // A pushed tag matters only if the workflow's own tag filter matches it; otherwise the push
    // started nothing.
    if (*trigger == ReleaseTrigger::tag && ref.pushedTag && startsOnTag(spec.yaml, ref.name))
        return ref.name;
    // A pushed tag went up together with the main branch, so the run to look for is on that
    // branch, not on the tag. Without a tag, writing the workflow file was the push, and it counts
    // only if the release also starts from the default branch: with a ref of release/2 the result
    // is nullopt.
    if (*trigger == ReleaseTrigger::mainPush) {
        if (ref.pushedTag)
            return target.defaultBranch();
        if (wroteDefault && ref.name == target.defaultBranch())
            return ref.name;
    }
    return std::nullopt;
}

// The order matters: workflow file and secrets have to be in place before the dispatch, and the
// ref has to exist before it can be dispatched. Steps already done are not undone when a later one
// throws; the next release finds the file unchanged and skips it.
QCoro::Task<Run> releaseSteps(RunState &state, std::shared_ptr<ReleaseTarget> target, std::shared_ptr<CredentialSet> account)
{
    const Request &request = state.request;
    const Progress &progress = request.progress;
    auto tokenTask = GitHubClient::accessToken(account);
    const QString token = co_await std::move(tokenTask);

    // Branch.
    if (!target->hasLocalFolder() && request.branch && !request.branch->isEmpty()
        && *request.branch != target->effectiveBranch()) {
        // Going back to the default branch clears the stored choice instead of storing the name.
        // With main as default, asking for main stores nothing and asking for dev stores dev.
        target->setReleaseBranch(*request.branch == target->defaultBranch() ? std::nullopt : request.branch);
    }
    const QString branch = target->effectiveBranch();

    // Workflow file.
    const WorkflowSpec spec = workflowSpec(*target, request.submission);
    // Stays empty for a code folder, whose plan carries the workflow files itself, and for a
    // target whose ref the caller supplied. Otherwise the default branch is included even when
    // releasing from another one, because GitHub accepts a manual dispatch only for a workflow
    // that exists there.
    QStringList branches;
    if (!target->hasLocalFolder() && !request.refs.contains(target->id())) {
        branches << target->defaultBranch();
        if (branch != target->defaultBranch())
            branches << branch;
    }
    bool wroteDefault = false;
    for (const QString &onBranch : branches) {
        std::optional<QString> current;
        bool exists = false;
        try {
            auto reading = GitHubClient::fileContent(token, target->repoOwner(), target->repoName(), spec.path, onBranch);
            const auto file = co_await std::move(reading);
            if (file) {
                exists = true;
                current = GitHubClient::utf8Text(file->first);
            }
        } catch (const std::exception &) {
            // An unreadable file is written like a missing one.
        }
        // The comparison is exact, so one changed character rewrites the file. Skipping an equal
        // one avoids a commit, which could itself start a workflow.
        if (current && *current == spec.yaml)
            continue;
        tell(progress, exists && current ? QStringLiteral("Updating the workflow on ") + onBranch
                                         : QStringLiteral("Adding the workflow to ") + onBranch);
        auto put = putWorkflow(token, target, request.submission, onBranch);
        co_await std::move(put);
        // Set only after the write succeeded; pushStartedRef uses it to tell whether this commit
        // may have started a run.
        if (onBranch == target->defaultBranch())
            wroteDefault = true;
    }

    target->setReleaseSubmissionRaw(rawValue(request.submission));

    // Secrets go up before the code folder is pushed and before the dispatch, so a run started by
    // either can read them.
    auto secrets = pushMissingSecrets(token, target, request.credentials, progress);
    co_await std::move(secrets);
    auto signing = pushSigningSecretsIfMissing(token, target, request.credentials, request.devices, progress);
    co_await std::move(signing);

    // Ref.
    Ref ref {branch, false};
    // A ref from the caller wins, then the tag of a code-folder release, and the branch is what
    // remains. The first two are marked as pushed tags, which pushStartedRef relies on.
    if (request.refs.contains(target->id())) {
        ref = Ref {request.refs.value(target->id()), true};
    } else if (target->hasLocalFolder() && target->localFolderPath()) {
        const QString folder = *target->localFolderPath();
        // The first target of a folder releases it for the whole group. If an iOS and an Android
        // target share one, the iOS turn makes both tags and the Android turn only looks its own
        // up.
        if (!state.folders.contains(folder)) {
            Targets group;
            for (const auto &other : request.targets) {
                // A target that isn't ready is left out: run would block it, and its tag would
                // have no release behind it.
                if (other->localFolderPath() == folder && needs(*other, request.credentials).isReady())
                    group.append(other);
            }
            try {
                auto release = releaseFromFolder(group, account, token, request.submission, request.versions, progress);
                const QMap<ReleasePlatform, QString> tags = co_await std::move(release);
                state.folders.insert(folder, tags);
            } catch (...) {
                // Any exception is kept, whatever its type, and thrown again below for this target
                // and for later ones with the same path.
                state.folders.insert(folder, std::current_exception());
            }
        }
        // value() returns a copy, which the const reference keeps alive to the end of the block.
        // Both error and tags point into it.
        const FolderOutcome &outcome = state.folders.value(folder);
        if (const auto *error = std::get_if<std::exception_ptr>(&outcome))
            std::rethrow_exception(*error);
        const auto &tags = std::get<QMap<ReleasePlatform, QString>>(outcome);
        const ReleasePlatform platform = platformOf(*target);
        if (!tags.contains(platform)) {
            throw LocalRelease::Problem(platformName(platform) + QStringLiteral(" wasn't tagged"),
                QStringLiteral("The code went up but no tag was made for it. Press Release again."));
        }
        ref = Ref {tags.value(platform), true};
    }

    // Play track.
    if (target->isAndroid() && request.track && !request.track->isEmpty() && *request.track != target->playTrack()) {
        tell(progress, QStringLiteral("Switching to the ") + *request.track + QStringLiteral(" track"));
        auto variable = GitHubClient::setVariable(
            token, target->repoOwner(), target->repoName(), QStringLiteral("PLAY_TRACK"), *request.track);
        co_await std::move(variable);
        // Recorded only after GitHub took the variable. If that call throws, the old track stays
        // here, so the next release sees the difference and tries again.
        target->setPlayTrack(*request.track);
    }

    const QMap<QString, QString> inputs = runInputs(*target, request.versions, request.devices, request.numbers);

    auto numbering = nextBuildNumber(target, request.builds.value(platformOf(*target)), request.credentials, progress);
    const QString build = co_await std::move(numbering);
    auto dispatch = dispatchWorkflow(target, token, ref.name, inputs, build, request.submission, progress, state.clock);
    const std::optional<WorkflowRunInfo> found = co_await std::move(dispatch);

    // A workflow that starts on the push itself builds the same number a second time, without the
    // release's inputs, and the store refuses one of the two uploads.
    if (const auto pushed = pushStartedRef(*target, spec, ref, wroteDefault)) {
        // The ID of the dispatched run goes along so that it can be told apart from the one the
        // push started.
        auto cancel = cancelPushedRun(token, target, *pushed, found ? std::optional<qint64>(found->id) : std::nullopt,
            progress, state.clock);
        co_await std::move(cancel);
    }

    // The dispatch can succeed without its run being found. The target then has no ID or address
    // and counts as queued.
    target->setLastRunID(found ? std::optional<qint64>(found->id) : std::nullopt);
    target->setLastRunURL(found ? std::optional<QString>(found->htmlURL) : std::nullopt);
    target->setLastRunStatus(found ? found->status : QStringLiteral("queued"));
    target->setLastRunConclusion(std::nullopt);
    tell(progress, platformName(platformOf(*target)) + QStringLiteral(" is building on GitHub"));
    co_return Run {target->id(), target->displayName(), platformOf(*target),
        found ? std::optional<QString>(found->htmlURL) : std::nullopt, target->lastRunStatus().value_or(QStringLiteral("queued"))};
}

} // namespace

QMap<QString, QString> runInputs(const ReleaseTarget &target, const QHash<ReleasePlatform, QString> &versions,
    const QList<ReleaseWorkflowTemplate::Device> &devices, const DeviceNumbers &numbers)
{
    QMap<QString, QString> inputs;
    if (!target.isAndroid()) {
        const QList<ReleaseWorkflowTemplate::Device> effective
            = devices.isEmpty() ? QList<ReleaseWorkflowTemplate::Device> {ReleaseWorkflowTemplate::Device::ios} : devices;
        QStringList quoted;
        QJsonObject perDevice;
        for (const auto device : effective) {
            const QString raw = ReleaseWorkflowTemplate::rawValue(device);
            // The quotes are added by hand without escaping, so a raw value must not contain a
            // quote or backslash.
            quoted << u'"' + raw + u'"';
            if (!numbers.contains(device))
                continue;
            // Sent as checked: without white space around (a line feed would end the build line).
            const QString version = numbers.value(device).first.trimmed();
            const QString build = numbers.value(device).second.trimmed();
            QJsonObject entry;
            if (!build.isEmpty())
                entry.insert(QStringLiteral("build"), build);
            if (!version.isEmpty())
                entry.insert(QStringLiteral("version"), version);
            // Inserted even if both numbers are empty, so such a device appears with an empty
            // object.
            perDevice.insert(raw, entry);
        }
        inputs.insert(QStringLiteral("devices"), u'[' + quoted.join(u',') + u']');
        // Qt keeps object keys sorted and writes compact JSON without spaces.
        if (!perDevice.isEmpty())
            inputs.insert(QStringLiteral("numbers"), QString::fromUtf8(QJsonDocument(perDevice).toJson(QJsonDocument::Compact)));
    }
    const QString version = versions.value(platformOf(target)).trimmed();
    // An empty version is left out rather than sent as an empty input.
    if (!version.isEmpty())
        inputs.insert(QStringLiteral("version"), version);
    return inputs;
}

// The request is taken by value because a coroutine outlives the call that starts it; a reference
// could dangle after the first suspension.
QCoro::Task<Outcome> run(Request request)
{
    ProfileStore &profiles = request.profiles ? *request.profiles : ProfileStore::shared();
    // Paired with endBusy at the end. A target that can't go on uses continue, since a co_return
    // inside the loop would leave the store busy.
    profiles.beginBusy();
    RunState state {request, request.clock ? request.clock : Clock::system(), {}};
    Outcome outcome;

    for (const auto &target : request.targets) {
        std::shared_ptr<CredentialSet> account;
        for (const auto &credential : request.credentials) {
            if (credential->id() == target->githubAccountID()) {
                account = credential;
                break;
            }
        }
        if (!account) {
            outcome.failures.append({target->displayName(),
                QStringLiteral("The GitHub account for this repository is no longer connected. Reconnect it from the Git tab."),
                std::nullopt, false});
            continue;
        }
        const auto store = storeCredential(*target, request.credentials);
        // The credential found is remembered on the target, but only when it differs, so an
        // unchanged target isn't written to.
        if (store.isFound() && target->storeCredentialID() != store.value()->id())
            target->setStoreCredentialID(store.value()->id());
        const Needs missing = needs(*target, store);
        // What the keyring could not tell is not asked of the user again: the release waits for
        // the keyring and says so.
        if (missing.keyring) {
            outcome.failures.append({target->displayName(), SecretStore::describe(*missing.keyring), std::nullopt, false});
            target->setLastRunStatus(std::nullopt);
            continue;
        }
        if (!missing.missing.isEmpty()) {
            outcome.blocked.append({target->id(), target->displayName(), platformOf(*target), missing.missing});
            target->setLastRunStatus(std::nullopt);
            continue;
        }
        // The numbers reach a shell on the build machine: a target with one that could break
        // out of its command starts nothing.
        if (std::optional<Failure> refused = unsafeNumbers(*target, request)) {
            // This comes before the last run is reset, so a refused target keeps the record of its
            // earlier run.
            outcome.failures.append(std::move(*refused));
            continue;
        }
        // The old run is cleared and the queued state saved before the first GitHub call, so the
        // earlier result isn't shown as if it belonged to this release.
        target->setLastRunID(std::nullopt);
        target->setLastRunURL(std::nullopt);
        target->setLastRunConclusion(std::nullopt);
        target->setLastRunStatus(QStringLiteral("queued"));
        target->setLastRunRequestedAt(state.clock->now());
        save(request.context);

        std::exception_ptr error;
        try {
            auto steps = releaseSteps(state, target, account);
            Run started = co_await std::move(steps);
            outcome.runs.append(std::move(started));
        } catch (...) {
            error = std::current_exception();
        }
        if (!error)
            continue;
        // Without this the target would stay queued although its steps did not finish. It is done
        // once here for every kind of error.
        target->setLastRunStatus(std::nullopt);
        try {
            // Thrown again only to sort it by type. Handlers are tried from top to bottom, so the
            // general ones have to stay last or they would take the specific types derived from
            // them.
            std::rethrow_exception(error);
        } catch (const NeedsInput &needsInput) {
            // Input found missing halfway is reported like input missing at the start: as blocked,
            // with the list of needs, not as a failure.
            outcome.blocked.append({target->id(), target->displayName(), platformOf(*target), needsInput.needs()});
        } catch (const LocalRelease::Problem &problem) {
            // The raw output goes to the progress lines only; the failure itself carries the
            // readable title and detail.
            if (problem.output && !problem.output->isEmpty())
                tell(request.progress, *problem.output);
            outcome.failures.append({target->displayName(), problem.detail, problem.title,
                problem.fix == LocalRelease::Problem::Fix::chooseFolder});
        } catch (const GitHubError &gitHub) {
            outcome.failures.append({target->displayName(), gitHub.userMessage(), std::nullopt, false});
        } catch (const std::exception &other) {
            outcome.failures.append({target->displayName(),
                UserFacing::report(other, UserFacing::Activity::network, QStringLiteral("ReleaseRunner"), __LINE__),
                std::nullopt, false});
        } catch (...) {
            // Something that isn't a std::exception has no message to read, so a general one is
            // shown.
            outcome.failures.append({target->displayName(), UserFacing::fallbackMessage(UserFacing::Activity::network),
                std::nullopt, false});
        }
    }

    // Keeps what changed since the save inside the loop: run IDs, statuses and the ones cleared
    // for blocked or failed targets.
    save(request.context);
    profiles.endBusy();
    co_return outcome;
}

} // namespace ReleaseRunner
