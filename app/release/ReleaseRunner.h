#pragma once

#include "app/core/BrevanoError.h"
#include "app/core/SecretRead.h"
#include "app/github/ReleaseWorkflowTemplate.h"
#include "app/github/WorkflowRunInfo.h"
#include "app/model/ReleasePlatform.h"
#include "app/model/ReleaseSubmission.h"
#include "app/release/ReleaseNeed.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Clock;
class CredentialSet;
class ModelContext;
class ProfileStore;
class Project;
class ReleaseTarget;

// Releases a project's targets through GitHub Actions: the release records, the lookups every
// step shares (which store credential a target ships with, what it still lacks), the run with
// its steps (workflow file, Actions secrets, signing material, build number, dispatch) and the
// reading of failed runs. Everything runs on the main thread; network steps suspend.
namespace ReleaseRunner {

// One human-readable line per step, called just before the step it names.
using Progress = std::function<void(const QString &)>;
using Credentials = QList<std::shared_ptr<CredentialSet>>;
using Targets = QList<std::shared_ptr<ReleaseTarget>>;

// --- Records -----------------------------------------------------------------------------------

// A release whose workflow was dispatched.
struct Run
{
    QUuid id; // the target's id
    QString targetName;
    ReleasePlatform platform = ReleasePlatform::ios;
    // The Actions run the dispatch started, when it was found.
    std::optional<QString> url;
    QString status;
    friend bool operator==(const Run &, const Run &) = default;
};

// A release that cannot start until the user supplies things; `needs` is never empty.
struct Blocked
{
    QUuid id;
    QString targetName;
    ReleasePlatform platform = ReleasePlatform::ios;
    QList<ReleaseNeed> needs;
    friend bool operator==(const Blocked &, const Blocked &) = default;
};

// A release that did not start.
struct Failure
{
    QString targetName;
    QString message;
    // The heading of a code-folder problem.
    std::optional<QString> title;
    // The fix is to choose the target's code folder again.
    bool needsFolder = false;
    friend bool operator==(const Failure &, const Failure &) = default;
};

// A step can only go on with something the user supplies.
class NeedsInput : public BrevanoError
{
public:
    explicit NeedsInput(QList<ReleaseNeed> needs);
    const QList<ReleaseNeed> &needs() const noexcept { return m_needs; }

private:
    QList<ReleaseNeed> m_needs;
};

struct Outcome
{
    QList<Run> runs;
    QList<Failure> failures;
    QList<Blocked> blocked;
};

ReleasePlatform platformOf(const ReleaseTarget &target);
// "iOS" or "Android".
QString platformName(ReleasePlatform platform);

// --- Lookups (never fetch, never throw) --------------------------------------------------------

Targets targets(const Project &project, const Targets &all);
// The project's targets whose setup has finished.
Targets readyTargets(const Project &project, const Targets &all);
// The stored choice when it is a complete credential of the target's store, else the only
// complete one of that store; none with none or several. Cannot tell when the keyring cannot
// tell whether the choice, or any candidate of the fallback, is complete: no other credential is
// taken in the place of one whose secret could not be read.
SecretRead<std::shared_ptr<CredentialSet>> storeCredential(const ReleaseTarget &target, const Credentials &credentials);

// What a target lacks before a run can start (at most the store key, then the team or keystore).
struct Needs
{
    QList<ReleaseNeed> missing;
    // Set when the keyring could not tell what is kept (locked, not answering): then nothing that
    // may be kept is in `missing`, and the release cannot start until the keyring answers.
    std::optional<SecretStore::Status> keyring;

    bool isReady() const { return missing.isEmpty() && !keyring; }
    friend bool operator==(const Needs &, const Needs &) = default;
};
Needs needs(const ReleaseTarget &target, const Credentials &credentials);
// The same with the target's store credential already looked up (`storeCredential`).
Needs needs(const ReleaseTarget &target, const SecretRead<std::shared_ptr<CredentialSet>> &store);
// Records the Play permission confirmation for the target's current store credential.
void rememberStoreCredential(ReleaseTarget &target, const Credentials &credentials, ModelContext *context);

struct ASCAccess
{
    QString keyID;
    QString issuerID;
    QString privateKey;
    QString bundleID;
    friend bool operator==(const ASCAccess &, const ASCAccess &) = default;
};
// What an App Store Connect client needs for the project, or for one target of it; cannot tell
// when the keyring cannot tell the key.
SecretRead<ASCAccess> ascAccess(const Project *project, const ReleaseTarget *target, const Credentials &credentials);

// The stored secret of a credential as UTF-8 text; none when absent or not UTF-8.
SecretRead<QString> secretText(const QUuid &credentialID);

// --- The run -----------------------------------------------------------------------------------

using DeviceNumbers = QMap<ReleaseWorkflowTemplate::Device, std::pair<QString, QString>>; // version, build

struct Request
{
    Targets targets;
    ReleaseSubmission submission = ReleaseSubmission::manual;
    // The branch to release from; may become the target's release branch.
    std::optional<QString> branch;
    // Google Play track of the Android targets.
    std::optional<QString> track;
    QHash<ReleasePlatform, QString> versions;
    QHash<ReleasePlatform, QString> builds;
    Credentials credentials;
    ModelContext *context = nullptr;
    // A ref (tag) the caller already pushed, by target id.
    QHash<QUuid, QString> refs;
    // Apple devices to build; empty means iOS only.
    QList<ReleaseWorkflowTemplate::Device> devices;
    DeviceNumbers numbers;
    Progress progress;

    // The clock of the run lookups' waits (the system clock when unset).
    std::shared_ptr<Clock> clock;
    // The store whose busy count the run raises (the shared one when unset).
    ProfileStore *profiles = nullptr;
};

// Every target ends as a started run, a failure or a blocked release; never throws.
QCoro::Task<Outcome> run(Request request);

// The first version or build the run would send for the target (its platform's version and
// build, each Apple device's own) that `LocalRelease::unsafeVersion` or `unsafeBuild` refuses,
// as the target's failure naming the field; none when every one is safe.
std::optional<Failure> unsafeNumbers(const ReleaseTarget &target, const Request &request);

// The inputs the run puts in itself ("devices", "numbers", "version").
QMap<QString, QString> runInputs(const ReleaseTarget &target, const QHash<ReleasePlatform, QString> &versions,
    const QList<ReleaseWorkflowTemplate::Device> &devices, const DeviceNumbers &numbers);

// --- Dispatch ----------------------------------------------------------------------------------

// "release-android.yml" or "release-ios.yml".
QString workflowFileName(const ReleaseTarget &target);
// Adds "build" and the App Store choices, notes the newest earlier run, starts the workflow on
// `ref` and looks for the run it started. Throws when the dispatch request fails.
QCoro::Task<std::optional<WorkflowRunInfo>> dispatchWorkflow(std::shared_ptr<ReleaseTarget> target, QString token,
    QString ref, QMap<QString, QString> inputs, QString build, ReleaseSubmission submission, Progress progress,
    std::shared_ptr<Clock> clock);
// Up to ten looks, two seconds apart, for the newest run after `previousRunID` of the target's
// workflow on `ref`, created around the target's request time.
QCoro::Task<std::optional<WorkflowRunInfo>> findDispatchedRun(QString token, std::shared_ptr<ReleaseTarget> target,
    QString ref, std::optional<qint64> previousRunID, std::shared_ptr<Clock> clock);

// Cancels the run of the target's workflow that a push of `ref` started, looked for like a
// dispatched one (never the dispatched run itself), so a release builds once. Says in a line when
// it finds none or GitHub refuses; never throws.
QCoro::Task<void> cancelPushedRun(QString token, std::shared_ptr<ReleaseTarget> target, QString ref,
    std::optional<qint64> dispatchedRunID, Progress progress, std::shared_ptr<Clock> clock);
// Whether pushing `tag` starts the workflow text: its push trigger names tags and a pattern
// matches the tag.
bool startsOnTag(const QString &yaml, const QString &tag);

// --- Workflow file -----------------------------------------------------------------------------

// The target's release workflow file; no submission counts as manual.
WorkflowSpec workflowSpec(const ReleaseTarget &target, std::optional<ReleaseSubmission> submission);
// Adds or updates the file on `branch` (the default branch when none).
QCoro::Task<void> putWorkflow(QString token, std::shared_ptr<ReleaseTarget> target,
    std::optional<ReleaseSubmission> submission, std::optional<QString> branch);

// --- Actions secrets ---------------------------------------------------------------------------

// Seals and stores every expected secret (SetupCheck::expectedSecrets) GitHub lacks.
QCoro::Task<void> pushMissingSecrets(QString token, std::shared_ptr<ReleaseTarget> target, Credentials credentials,
    Progress progress);

// The four secret names of the iOS certificate and profile, in sending order.
const QStringList &iosSigningSecretNames();
// Makes sure the repository holds the Apple signing material the release needs; nothing for
// Android. Throws NeedsInput when only the user can supply it.
QCoro::Task<void> pushSigningSecretsIfMissing(QString token, std::shared_ptr<ReleaseTarget> target,
    Credentials credentials, QList<ReleaseWorkflowTemplate::Device> devices, Progress progress);
QCoro::Task<void> pushSigningSecrets(QString token, std::shared_ptr<ReleaseTarget> target, Credentials credentials,
    Progress progress);
QCoro::Task<void> pushMacAndTVSigningSecrets(QString token, std::shared_ptr<ReleaseTarget> target,
    Credentials credentials, QList<ReleaseWorkflowTemplate::Device> devices, QSet<QString> existing, Progress progress);
// Seals one value to the repository's key and stores it.
QCoro::Task<void> putSecret(QString token, std::shared_ptr<ReleaseTarget> target, QString name, QString value,
    QString keyID, QString publicKey);
// Why the iOS signing files cannot be sent: the certificate, then the profile, whichever is
// missing (both when neither is).
QList<ReleaseNeed> signingNeeds(const ReleaseTarget &target);

// --- Build number and code folder --------------------------------------------------------------

// The requested number, else one more than the highest build Apple or the target knows.
QCoro::Task<QString> nextBuildNumber(std::shared_ptr<ReleaseTarget> target, QString requested, Credentials credentials,
    Progress progress);
// Commits, joins, tags and pushes the targets' shared code folder; the tag pushed per platform.
QCoro::Task<QMap<ReleasePlatform, QString>> releaseFromFolder(Targets targets, std::shared_ptr<CredentialSet> account,
    std::optional<QString> token, std::optional<ReleaseSubmission> submission, QHash<ReleasePlatform, QString> versions,
    Progress progress);

// --- Failed runs -------------------------------------------------------------------------------

struct FailureReport
{
    std::optional<QString> stepName;
    QStringList errorLines;
    std::optional<QString> jobName;
    bool noMachine = false;
    friend bool operator==(const FailureReport &, const FailureReport &) = default;
};

struct Guidance
{
    enum class Action { openSetup, chooseASCKey, none };

    QString title;
    QString explanation;
    QStringList steps;
    Action action = Action::none;
    std::optional<QString> actionTitle;
    std::optional<QUrl> link;
    std::optional<QString> linkTitle;

    // GitHub lent no machine to build on.
    static const Guidance &noMachine();
    friend bool operator==(const Guidance &, const Guidance &) = default;
};

// Reads the failed run's jobs and condenses the log of the job that failed; nothing when the
// jobs cannot be read. Never throws.
QCoro::Task<std::optional<FailureReport>> failureReport(QString token, QString owner, QString name, qint64 runID);
// The error lines of a job log with their indented follow-ups, or its last lines. One pass.
QStringList errorLines(QStringView log);
// Plain-language help for known failures; nothing when none matches.
std::optional<Guidance> guidance(const QString &text);
// Whether the run belongs to the platform's release workflow.
bool isRelease(const WorkflowRunInfo &run, ReleasePlatform platform);

} // namespace ReleaseRunner
