/*
 * Holds the state behind one target's setup form and carries it to GitHub in two stages.
 * loadSavedValues fills the form from the target and the keyring; setUpAutomation then stores the
 * Android keystore and runs the pipeline steps, and finishAutomation writes the final workflow
 * file, copies the form into the target and dismisses. Each change is announced through one
 * `changed` signal, after which a view reads everything again. The keyring may be unable to
 * answer, which is treated differently from having no record: m_keyringDoubt remembers it and
 * writing stops. Coroutines check a QPointer to the form after waiting, since it can be closed
 * meanwhile.
 */
#include "app/ui/targets/TargetSetupView.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/Utf8.h"
#include "app/core/Blanks.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/core/BoundedFile.h"
#include "app/github/KeystoreFileDocument.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SecretRecordCoding.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/targets/TargetWorkflowText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QStringDecoder>
#include <algorithm>

namespace {

const QString workflowKey = QStringLiteral("workflow");
// Names the extra step that setUpAutomation puts at the head of the list when the keystore record
// cannot be saved.
const QString keystoreKey = QStringLiteral("keystore");

} // namespace

// The values set here are starting defaults; loadSavedValues replaces them with the target's own.
// Services left empty by the caller get the real implementations, so a caller can supply just the
// ones it wants to differ.
TargetSetupView::TargetSetupView(ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> dismiss,
    Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_target(std::move(target))
    , m_dismiss(std::move(dismiss))
    , m_services(std::move(services))
    , m_xcodeVersion(QStringLiteral("26.0"))
    , m_exportMethod(QStringLiteral("app-store-connect"))
    , m_moduleGradlePath(QStringLiteral(":app"))
    , m_javaVersion(QStringLiteral("17"))
    , m_playTrack(QStringLiteral("internal"))
    , m_keyAlias(QStringLiteral("upload"))
{
    if (!m_services.generateKeystore)
        m_services.generateKeystore = &KeystoreFiles::generateKeystore;
    if (!m_services.unlockKeyring)
        m_services.unlockKeyring = [this] {
            // With no doubt recorded the keyring is taken to be locked. The resulting status is
            // ignored here, because the form is refreshed by the answeredAgain handler below
            // rather than by this task.
            const auto why = m_keyringDoubt.value_or(SecretStore::Status::locked);
            QCoro::connect(KeyringDoubt::act(why), this, [](SecretStore::Status) {});
        };
    // A form that could not be filled from the keyring is filled once it answers (the keystore
    // only, and only while the form holds none of its own).
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        // Without a recorded doubt the form was already filled from a real answer, so a later
        // signal must not touch it.
        if (!m_keyringDoubt)
            return;
        const auto saved = ReleaseKeystore::read(m_target->id());
        // The doubt stays recorded when the keyring still cannot tell, which leaves the next
        // signal free to try again.
        if (saved.cannotTell())
            return;
        m_keyringDoubt.reset();
        m_keystoreError.reset();
        // A keystore imported or created while the keyring was silent is kept; the saved one does
        // not overwrite it.
        if (saved.isFound() && m_keystoreBase64.isEmpty()) {
            takeSavedKeystore(saved.value());
        }
        Q_EMIT changed();
    });
    // The summary follows the target and the credentials as they change elsewhere.
    connect(m_target.get(), &PersistentObject::changed, this, &TargetSetupView::changed);
    // Credential lists are fetched from the context on each call and not cached, so a signal is
    // all that is needed for canSetUp and the pickers to reflect an added or removed credential.
    connect(&m_context, &ModelContext::objectInserted, this, [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::credentialSet)
            Q_EMIT changed();
    });
    connect(&m_context, &ModelContext::objectRemoved, this, [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::credentialSet)
            Q_EMIT changed();
    });
}

TargetSetupView::~TargetSetupView() = default;

// --- Form ------------------------------------------------------------------------------------------

void TargetSetupView::setField(QString &field, const QString &text)
{
    // An unchanged text returns before the signal, so a widget writing back the value it was just
    // given does not start another round of updates.
    if (field == text)
        return;
    field = text;
    Q_EMIT changed();
}

void TargetSetupView::setStoreCredentialID(std::optional<QUuid> id)
{
    if (m_storeCredentialID == id)
        return;
    m_storeCredentialID = id;
    Q_EMIT changed();
}

void TargetSetupView::setScheme(const QString &text) { setField(m_scheme, text); }
void TargetSetupView::setBundleID(const QString &text) { setField(m_bundleID, text); }
void TargetSetupView::setTeamID(const QString &text) { setField(m_teamID, text); }
void TargetSetupView::setXcodeVersion(const QString &text) { setField(m_xcodeVersion, text); }
void TargetSetupView::setExportMethod(const QString &text) { setField(m_exportMethod, text); }
void TargetSetupView::setPackageName(const QString &text) { setField(m_packageName, text); }
void TargetSetupView::setModuleGradlePath(const QString &text) { setField(m_moduleGradlePath, text); }
void TargetSetupView::setJavaVersion(const QString &text) { setField(m_javaVersion, text); }
void TargetSetupView::setPlayTrack(const QString &text) { setField(m_playTrack, text); }
void TargetSetupView::setKeyAlias(const QString &text) { setField(m_keyAlias, text); }
void TargetSetupView::setStorePassword(const QString &text) { setField(m_storePassword, text); }
void TargetSetupView::setKeyPassword(const QString &text) { setField(m_keyPassword, text); }

void TargetSetupView::setChosenTrigger(std::optional<ReleaseTrigger> trigger)
{
    m_chosenTrigger = trigger;
    Q_EMIT changed();
}

void TargetSetupView::setChosenSubmission(std::optional<ReleaseSubmission> submission)
{
    m_chosenSubmission = submission;
    Q_EMIT changed();
}

GitHubPipelineSetup::StepStatus TargetSetupView::status(const QString &key) const
{
    // A step that has not reported yet, or an unknown key, reads as pending.
    return m_statuses.value(key, GitHubPipelineSetup::StepStatus::pending());
}

// --- Derived -----------------------------------------------------------------------------------------

QList<std::shared_ptr<CredentialSet>> TargetSetupView::allCredentials() const
{
    QList<std::shared_ptr<CredentialSet>> list = m_context.fetch<CredentialSet>();
    // Newest first; the stable sort keeps the fetched order for equal dates. loadSavedValues
    // depends on this when it preselects the first match.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    return list;
}

std::shared_ptr<CredentialSet> TargetSetupView::githubCredential() const
{
    for (const auto &credential : allCredentials()) {
        if (credential->id() == m_target->githubAccountID())
            return credential;
    }
    return nullptr;
}

QList<std::shared_ptr<CredentialSet>> TargetSetupView::storeCredentials() const
{
    const CredentialType wanted = m_target->isAndroid() ? CredentialType::googlePlay : CredentialType::appStoreConnect;
    QList<std::shared_ptr<CredentialSet>> list;
    for (const auto &credential : allCredentials()) {
        if (credential->type() == wanted)
            list.append(credential);
    }
    return list;
}

// Searches only credentials of the store type that fits the target's platform. An id left over
// from a removed credential, or one of the wrong type, therefore gives null, and canSetUp turns
// false.
std::shared_ptr<CredentialSet> TargetSetupView::storeCredential() const
{
    if (!m_storeCredentialID)
        return nullptr;
    for (const auto &credential : storeCredentials()) {
        if (credential->id() == *m_storeCredentialID)
            return credential;
    }
    return nullptr;
}

QString TargetSetupView::resolvedTeamID() const
{
    // What the user typed wins over the credential's value, but blanks alone do not count as
    // typed. With "  " in the field and "TEAM1" on the credential this returns "TEAM1", while
    // teamIDShown returns the two blanks so that the field is not rewritten during typing.
    const QString typed = trimBlanks(m_teamID);
    if (!typed.isEmpty())
        return typed;
    if (const auto credential = storeCredential(); credential && credential->ascTeamName())
        return *credential->ascTeamName();
    return {};
}

QString TargetSetupView::teamIDShown() const
{
    if (!m_teamID.isEmpty())
        return m_teamID;
    if (const auto credential = storeCredential(); credential && credential->ascTeamName())
        return *credential->ascTeamName();
    return {};
}

// Put together from the fields stored on the target, without asking GitHub; canPush and isPrivate
// are fixed values, not looked up.
GitHubRepo TargetSetupView::repo() const
{
    GitHubRepo repo;
    repo.fullName = m_target->repoFullName();
    repo.name = m_target->repoName();
    repo.owner = m_target->repoOwner();
    repo.defaultBranch = m_target->defaultBranch();
    repo.canPush = true;
    repo.isPrivate = false;
    return repo;
}

// Decides whether the form is complete enough to start. setUpAutomation repeats only the
// credential and running checks, so the form fields must be checked here before it is called.
// Passwords are tested untrimmed, as blanks can belong to them; names are tested after trimming.
bool TargetSetupView::canSetUp() const
{
    if (!githubCredential() || !storeCredential() || m_isRunning)
        return false;
    if (m_target->isAndroid()) {
        return !trimBlanks(m_packageName).isEmpty() && !m_keystoreBase64.isEmpty() && !m_storePassword.isEmpty()
            && !m_keyPassword.isEmpty() && !trimBlanks(m_keyAlias).isEmpty();
    }
    return !trimBlanks(m_scheme).isEmpty() && !resolvedTeamID().isEmpty();
}

std::optional<QString> TargetSetupView::failedStepMessage() const
{
    // Goes through the ordered steps rather than the status map, so with several failures the
    // message is that of the earliest step.
    for (const auto &step : m_orderedSteps) {
        const auto found = m_statuses.constFind(step.key);
        if (found != m_statuses.cend() && found->kind() == GitHubPipelineSetup::StepStatus::Kind::failed)
            return found->message();
    }
    return std::nullopt;
}

QString TargetSetupView::keystoreSlug() const
{
    return keystoreSlugOf(m_target->repoName());
}

QString TargetSetupView::keystoreSlugOf(const QString &repoName)
{
    // The same name the repository setup card gives the keystores it creates.
    return GitSetupCard::keystoreSlugOf(repoName);
}

void TargetSetupView::takeSavedKeystore(const ReleaseKeystore &saved)
{
    // The record is remembered as it was read, before any edits. setUpAutomation compares it with
    // the keyring to tell a keystore the user has seen here from one that appeared since.
    m_shownKeystore = saved;
    m_keystoreBase64 = saved.jksBase64;
    m_storePassword = saved.storePassword;
    m_keyPassword = saved.keyPassword;
    m_keyAlias = saved.keyAlias;
    m_keystoreFileName = QStringLiteral("saved keystore");
}

// Turns the form into the secrets and variables the workflow reads. The names are a contract with
// the workflow text, so renaming one here alone would break the build. Without a store secret its
// entry is left out rather than sent empty.
GitHubPipelineSetup::Inputs TargetSetupView::pipelineInputs(const std::optional<QByteArray> &storeSecret) const
{
    using KeyValue = GitHubPipelineSetup::KeyValue;
    GitHubPipelineSetup::Inputs inputs;
    inputs.credential = githubCredential();
    inputs.repo = repo();
    inputs.triggerRun = false;
    const std::shared_ptr<CredentialSet> store = storeCredential();
    const std::optional<QByteArray> &secret = storeSecret;
    if (m_target->isAndroid()) {
        inputs.workflow = WorkflowSpec::android(TargetWorkflowText::setUpText(*m_target));
        // The alias is trimmed but the passwords go exactly as entered, because a blank may be
        // part of them.
        inputs.secrets = {{QStringLiteral("ANDROID_KEYSTORE_BASE64"), m_keystoreBase64},
            {QStringLiteral("ANDROID_KEY_ALIAS"), trimBlanks(m_keyAlias)},
            {QStringLiteral("ANDROID_STORE_PASSWORD"), m_storePassword},
            {QStringLiteral("ANDROID_KEY_PASSWORD"), m_keyPassword}};
        if (secret) {
            // This secret is sent as text, so the bytes have to be valid UTF-8 to be included.
            if (const auto json = strictUtf8(*secret))
                inputs.secrets.append(KeyValue {QStringLiteral("PLAY_SERVICE_ACCOUNT_JSON"), *json});
        }
        inputs.variables = {{QStringLiteral("PACKAGE_NAME"), trimBlanks(m_packageName)},
            {QStringLiteral("GRADLE_MODULE"), trimBlanks(m_moduleGradlePath)},
            {QStringLiteral("GRADLE_TASK"), QStringLiteral("bundleRelease")},
            {QStringLiteral("JAVA_VERSION"), trimBlanks(m_javaVersion)},
            {QStringLiteral("PLAY_TRACK"), trimBlanks(m_playTrack)}};
    } else {
        inputs.workflow = WorkflowSpec::apple(TargetWorkflowText::setUpText(*m_target));
        inputs.secrets = {{QStringLiteral("ASC_KEY_ID"), store ? store->ascKeyID().value_or(QString()) : QString()},
            {QStringLiteral("ASC_ISSUER_ID"), store ? store->ascIssuerID().value_or(QString()) : QString()}};
        // The API key is held as raw bytes and travels as Base64, since a secret's value has to be
        // text.
        if (secret)
            inputs.secrets.append(KeyValue {QStringLiteral("ASC_API_KEY_BASE64"), QString::fromLatin1(secret->toBase64())});
        inputs.variables = {{QStringLiteral("XCODE_VERSION"), trimBlanks(m_xcodeVersion)},
            {QStringLiteral("SCHEME"), trimBlanks(m_scheme)}, {QStringLiteral("BUNDLE_ID"), trimBlanks(m_bundleID)},
            {QStringLiteral("TEAM_ID"), resolvedTeamID()}, {QStringLiteral("EXPORT_METHOD"), trimBlanks(m_exportMethod)}};
    }
    return inputs;
}

// --- Load ---------------------------------------------------------------------------------------------

void TargetSetupView::loadSavedValues()
{
    const ReleaseTarget &target = *m_target;
    m_storeCredentialID = target.storeCredentialID();
    // Preselects the newest credential of the right type. This changes only the form; the target
    // gets the id when applyFormToTarget runs.
    if (!m_storeCredentialID) {
        const auto matching = storeCredentials();
        if (!matching.isEmpty())
            m_storeCredentialID = matching.first()->id();
    }
    // A target without a scheme starts with the repository's name, so "demo" proposes the scheme
    // "demo".
    m_scheme = target.scheme().value_or(target.repoName());
    m_bundleID = target.bundleID().value_or(QString());
    m_teamID = target.teamID().value_or(QString());
    m_xcodeVersion = target.xcodeVersion();
    m_exportMethod = target.exportMethod();
    m_packageName = target.packageName().value_or(QString());
    m_moduleGradlePath = target.moduleGradlePath().value_or(QStringLiteral(":app"));
    m_javaVersion = target.javaVersion();
    m_playTrack = target.playTrack();
    m_keyAlias = target.androidKeyAlias().value_or(QStringLiteral("upload"));
    m_keyringDoubt.reset();
    m_shownKeystore.reset();
    // Must come after the alias is set from the target, since a saved record brings its own alias,
    // which belongs to that keystore and has to win. With no record at all the keystore fields
    // stay as they were and no error is shown.
    if (const auto saved = ReleaseKeystore::read(target.id()); saved.isFound()) {
        takeSavedKeystore(saved.value());
    } else if (saved.cannotTell()) {
        m_keyringDoubt = saved.status();
    } else if (saved.isDamaged()) {
        m_keystoreError = damagedKeystoreText();
    }
    Q_EMIT changed();
}

// --- Run ----------------------------------------------------------------------------------------------

QCoro::Task<void> TargetSetupView::setUpAutomation()
{
    // Nothing in this coroutine suspends before m_isRunning is set, so a second call on the same
    // thread either finds the flag or runs after the first has ended.
    if (!githubCredential() || !storeCredential() || m_isRunning)
        co_return;
    QPointer self(this);
    // Nothing goes to GitHub, and nothing kept is written over, while the keyring cannot tell the
    // store key or a keystore kept for the target; a keystore kept that this form never showed is
    // not replaced by the form's.
    m_keystoreError.reset();
    // Both keyring reads are finished before anything is written or sent. On other platforms the
    // keystore read is replaced by "none", which passes all the keystore checks below.
    const SecretRead<QByteArray> storeSecret = CredentialSync::lookupSecret(storeCredential()->id());
    const RecordRead<ReleaseKeystore> kept
        = m_target->isAndroid() ? ReleaseKeystore::read(m_target->id()) : RecordRead<ReleaseKeystore>::none();
    if (storeSecret.cannotTell() || kept.cannotTell()) {
        m_keyringDoubt = storeSecret.cannotTell() ? storeSecret.status() : kept.status();
        m_keystoreError = SecretStore::describe(*m_keyringDoubt);
        Q_EMIT changed();
        co_return;
    }
    const ReleaseKeystore form {m_keystoreBase64, m_storePassword, m_keyPassword, m_keyAlias};
    // Say A was shown and the user then imported B: the kept A differs from the form but equals
    // the shown one, so B may replace it. If the keyring now holds C, which matches neither, the
    // setup stops. A kept record equal to the form passes, which lets a run be repeated. When
    // nothing was shown the empty optional equals no record.
    if (kept.isFound() && kept.value() != form && kept.value() != m_shownKeystore) {
        m_keystoreError = QStringLiteral("An upload keystore is already kept for this app, and it is not the one in this "
                                         "form. Every update must be signed with the same key, so it is not replaced "
                                         "here. Close the setup and open it again to use the kept one.");
        Q_EMIT changed();
        co_return;
    }
    // A kept keystore that cannot be read is replaced only by one the user put in this form after
    // being told, and its bytes are kept aside first.
    if (kept.isDamaged()) {
        if (m_keystoreBase64.isEmpty()) {
            m_keystoreError = damagedKeystoreText();
            Q_EMIT changed();
            co_return;
        }
        try {
            // Has to happen before record.save below writes under the same id; if setting the old
            // bytes aside fails, the run ends with them still in place.
            SecretRecordCoding::keepAside(m_target->id());
        } catch (const std::exception &error) {
            m_keystoreError = UserFacing::report(error, UserFacing::Activity::credentials, QStringLiteral(__FILE__), __LINE__);
            Q_EMIT changed();
            co_return;
        }
    }
    // The store key's secret read above (the keyring could tell it).
    GitHubPipelineSetup::Inputs inputs = pipelineInputs(storeSecret.valueOrThrow());
    // Made from the same inputs that run receives, so the step keys match the statuses it reports;
    // it must come before those inputs are moved away.
    QList<GitHubPipelineSetup::Step> steps = GitHubPipelineSetup::steps(inputs);

    if (m_target->isAndroid()) {
        // The keystore may exist nowhere else (generated here, its secrets write-only on GitHub):
        // nothing is sent until its record is safely stored.
        ReleaseKeystore record {m_keystoreBase64, m_storePassword, m_keyPassword, m_keyAlias};
        try {
            record.save(m_target->id());
        } catch (const std::exception &error) {
            const QString text = QStringLiteral("The upload keystore could not be saved in the keyring, so nothing was sent "
                                                "to GitHub. ")
                + UserFacing::report(error, UserFacing::Activity::credentials, QStringLiteral(__FILE__), __LINE__);
            // The failure is shown as a first step of its own, with the real steps still pending
            // behind it. m_isRunning was never set, so the user can simply try again.
            steps.prepend({keystoreKey, QStringLiteral("Save the upload keystore")});
            m_orderedSteps = steps;
            m_statuses.clear();
            for (const auto &step : steps)
                m_statuses.insert(step.key, GitHubPipelineSetup::StepStatus::pending());
            m_statuses.insert(keystoreKey, GitHubPipelineSetup::StepStatus::failed(text));
            m_finished = false;
            Q_EMIT changed();
            co_return;
        }
    }

    m_orderedSteps = steps;
    // Statuses from an earlier attempt are dropped, otherwise an old failure would still be found
    // by failedStepMessage after a successful retry.
    m_statuses.clear();
    for (const auto &step : steps)
        m_statuses.insert(step.key, GitHubPipelineSetup::StepStatus::pending());
    m_isRunning = true;
    m_finished = false;
    Q_EMIT changed();

    // The callback holds the QPointer instead of `this`, because the steps can go on reporting
    // after the form is closed; those reports are then ignored.
    co_await GitHubPipelineSetup::run(std::move(inputs), [self](const QString &key, const GitHubPipelineSetup::StepStatus &status) {
        if (!self)
            return;
        self->m_statuses.insert(key, status);
        Q_EMIT self->changed();
    });
    if (!self)
        co_return;
    m_isRunning = false;
    // Finished means that no listed step has failed, so it can only be judged once run has
    // returned.
    m_finished = !failedStepMessage().has_value();
    Q_EMIT changed();
}

// Returns the form to its state before a run. Field values, the keystore and the credential choice
// are left alone.
void TargetSetupView::resetRun()
{
    m_orderedSteps.clear();
    m_statuses.clear();
    m_finished = false;
    m_finalizeError.reset();
    Q_EMIT changed();
}

// The strings are taken by value so that they live in the coroutine's own frame while the request
// is pending; references could outlive the caller's temporaries. `content` must already be Base64,
// as GitHub's contents API expects.
QCoro::Task<void> TargetSetupView::putWorkflowFile(QString token, QString path, QString content, QString message,
    QString branch, std::optional<QString> sha)
{
    QJsonObject body {{QStringLiteral("message"), message}, {QStringLiteral("content"), content},
        {QStringLiteral("branch"), branch}};
    // GitHub needs the current blob's sha to replace an existing file; leaving it out asks for a
    // new file to be created.
    if (sha)
        body.insert(QStringLiteral("sha"), *sha);
    const QString requestPath = GitHubClient::repoPath(
        m_target->repoOwner(), m_target->repoName(), QStringLiteral("/contents/") + GitHubClient::filePath(path));
    co_await GitHubClient::request(QStringLiteral("PUT"), requestPath, token, {}, QJsonValue(body));
}

QCoro::Task<void> TargetSetupView::finishAutomation()
{
    const std::shared_ptr<CredentialSet> account = githubCredential();
    if (!account || !m_chosenTrigger || !m_chosenSubmission || m_finalizing)
        co_return;
    QPointer self(this);
    // The target and both choices are copied before the first wait. The text sent to GitHub and
    // the values recorded afterwards then agree, even if the user changes a choice while the
    // request is under way.
    const std::shared_ptr<ReleaseTarget> target = m_target;
    const ReleaseTrigger trigger = *m_chosenTrigger;
    const ReleaseSubmission submission = *m_chosenSubmission;
    m_finalizing = true;
    m_finalizeError.reset();
    Q_EMIT changed();

    const QString text = TargetWorkflowText::finishedText(*target, trigger, submission);
    const WorkflowSpec spec = target->isAndroid() ? WorkflowSpec::android(text) : WorkflowSpec::apple(text);
    try {
        const QString token = co_await GitHubClient::accessToken(account);
        const std::optional<QString> sha
            = co_await GitHubClient::fileSHA(token, target->repoOwner(), target->repoName(), spec.path, target->defaultBranch());
        // Checked before the next call because putWorkflowFile is a member and reads m_target.
        if (!self)
            co_return;
        co_await putWorkflowFile(token, spec.path, QString::fromLatin1(text.toUtf8().toBase64()), spec.updateMessage,
            target->defaultBranch(), sha);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The form stays open with its choices intact and the target is not modified, so finishing
        // can be tried again.
        m_finalizeError = UserFacing::report(error, UserFacing::Activity::network, QStringLiteral(__FILE__), __LINE__);
        m_finalizing = false;
        Q_EMIT changed();
        co_return;
    }
    if (!self)
        co_return;
    // Recorded only after the file has been accepted, so the target does not claim a trigger or
    // submission that the repository lacks.
    target->setReleaseTriggerRaw(rawValue(trigger));
    target->setReleaseSubmissionRaw(rawValue(submission));
    applyFormToTarget();
    m_finalizing = false;
    Q_EMIT changed();
    // Comes last, since dismissing may take this form down; no member is used after it.
    if (m_dismiss)
        m_dismiss();
}

// Copies only the fields of the target's own platform, so the other platform's stored values are
// not overwritten with form defaults.
void TargetSetupView::applyFormToTarget()
{
    ReleaseTarget &target = *m_target;
    target.setStoreCredentialID(m_storeCredentialID);
    if (target.isAndroid()) {
        target.setPackageName(m_packageName);
        target.setModuleGradlePath(m_moduleGradlePath);
        target.setJavaVersion(m_javaVersion);
        target.setPlayTrack(m_playTrack);
        target.setAndroidKeyAlias(m_keyAlias);
    } else {
        target.setScheme(m_scheme);
        target.setBundleID(m_bundleID.isEmpty() ? std::nullopt : std::optional<QString>(m_bundleID));
        // Stores the resolved team, not the typed text, so a value taken from the credential stays
        // with the target and is loaded as its own next time.
        target.setTeamID(resolvedTeamID());
        target.setXcodeVersion(m_xcodeVersion);
        target.setExportMethod(m_exportMethod);
    }
    target.setLastSetupAt(QDateTime::currentDateTimeUtc());
    try {
        m_context.save();
    } catch (const std::exception &) {
        // Autosave tries again with the next change; the setup itself is on GitHub already.
    }
}

// --- Keystore -------------------------------------------------------------------------------------------

bool TargetSetupView::createWouldReplaceKeystore() const
{
    // True for a keystore in the form and for a kept one, readable or damaged. A keyring that
    // cannot tell does not count here; createKeystore checks for that itself and stops.
    const auto kept = ReleaseKeystore::read(m_target->id());
    return !m_keystoreBase64.isEmpty() || kept.isFound() || kept.isDamaged();
}

bool TargetSetupView::keptKeystoreIsDamaged() const
{
    return ReleaseKeystore::read(m_target->id()).isDamaged();
}

QString TargetSetupView::damagedKeystoreText() const
{
    return QStringLiteral("The kept upload keystore for ") + m_target->displayName()
        + QStringLiteral(" can't be read. Choose the keystore file or make a new one here; the unreadable one is kept "
                         "aside in the keyring when it is replaced.");
}

QString TargetSetupView::unlockTitle() const
{
    // Uses the same fallback as the default unlock action, so the button's title and what it does
    // refer to the same state.
    return KeyringDoubt::actionTitle(m_keyringDoubt.value_or(SecretStore::Status::locked));
}

void TargetSetupView::unlockKeyring()
{
    m_services.unlockKeyring();
}

QCoro::Task<void> TargetSetupView::createKeystore()
{
    // Makes a new keystore and puts it into the form. A second call while one is being generated
    // returns at once, as both would fill the same fields.
    if (m_isCreatingKeystore)
        co_return;
    QPointer self(this);
    m_keystoreError.reset();
    // A keystore the keyring cannot show may be kept: none is made in its place.
    if (const auto kept = ReleaseKeystore::read(m_target->id()); kept.cannotTell()) {
        m_keyringDoubt = kept.status();
        m_keystoreError = kept.describe();
        Q_EMIT changed();
        co_return;
    }
    const QString alias = keystoreSlug();
    QString password;
    try {
        // Making the password can fail too; this happens before the busy flag is set, so there is
        // no flag to clear on that path.
        password = ReleaseKeystore::randomPassword(24);
    } catch (const std::exception &error) {
        m_keystoreError = UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
        Q_EMIT changed();
        co_return;
    }
    m_isCreatingKeystore = true;
    Q_EMIT changed();
    QByteArray bytes;
    try {
        bytes = co_await m_services.generateKeystore(alias, password);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_keystoreError = UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
        m_isCreatingKeystore = false;
        Q_EMIT changed();
        co_return;
    }
    if (!self)
        co_return;
    // The fields change together and only after generation succeeded, so a failure leaves the
    // previous keystore and its passwords untouched. One password serves both the store and the
    // key, matching the single password given to the generator.
    m_keyAlias = alias;
    m_storePassword = password;
    m_keyPassword = password;
    m_keystoreBase64 = QString::fromLatin1(bytes.toBase64());
    m_keystoreFileName = alias + QStringLiteral(".jks");
    m_isCreatingKeystore = false;
    // Must be set before exportRequested is emitted, because a listener may call takePendingExport
    // directly from the signal.
    m_pendingExport = bytes;
    Q_EMIT changed();
    Q_EMIT exportRequested();
}

QCoro::Task<void> TargetSetupView::importKeystore(QString path)
{
    QPointer self(this);
    QByteArray bytes;
    try {
        // Reading is capped at the signing-file limit, so picking some huge file by mistake ends
        // in an error message instead of being loaded whole.
        bytes = co_await BoundedFile::readPicked(path, BoundedFile::maxSigningFileBytes);
    } catch (const BoundedFile::ReadError &error) {
        if (self) {
            m_keystoreError = error.userMessage();
            Q_EMIT changed();
        }
        co_return;
    }
    if (!self)
        co_return;
    // Only the file's bytes and name are taken. Alias and passwords keep what the form holds, so
    // the user has to enter the ones that belong to this file.
    m_keystoreBase64 = QString::fromLatin1(bytes.toBase64());
    m_keystoreFileName = QFileInfo(path).fileName();
    m_keystoreError.reset();
    Q_EMIT changed();
}

void TargetSetupView::generateStorePassword()
{
    try {
        // Goes through the setter, which emits `changed`; the key password is not altered and has
        // its own generator below.
        setStorePassword(ReleaseKeystore::randomPassword(24));
    } catch (const std::exception &error) {
        m_keystoreError = UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
        Q_EMIT changed();
    }
}

void TargetSetupView::generateKeyPassword()
{
    try {
        setKeyPassword(ReleaseKeystore::randomPassword(24));
    } catch (const std::exception &error) {
        m_keystoreError = UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
        Q_EMIT changed();
    }
}

// Hands the bytes over once: the first call after a creation returns the document and clears it,
// the next one returns nothing.
std::optional<KeystoreFileDocument> TargetSetupView::takePendingExport()
{
    if (!m_pendingExport)
        return std::nullopt;
    KeystoreFileDocument document {*m_pendingExport};
    m_pendingExport.reset();
    return document;
}

QString TargetSetupView::proposedKeystoreFileName() const
{
    // A created keystore proposes its alias with ".jks", an imported one the name of the picked
    // file, and an empty form "upload.jks".
    return m_keystoreFileName.value_or(QStringLiteral("upload.jks"));
}

// A failed write only sets the error text; the keystore in the form is unaffected.
void TargetSetupView::exportKeystore(const KeystoreFileDocument &document, const QString &path)
{
    try {
        document.write(path);
    } catch (const std::exception &error) {
        m_keystoreError = QStringLiteral("Keystore was created and saved in the app, but writing the file failed: ")
            + UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
        Q_EMIT changed();
    }
}
