// The connect run: one plan per platform (the target to save, the Actions secrets and variables,
// the release workflow), Apple signing material when signing is automatic, then each plan
// through the pipeline setup.

#include "app/core/BoundedFile.h"
#include "app/core/Utf8.h"
#include "app/core/Blanks.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/kit/KeyringDoubt.h"

#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/ReleaseRunner.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SecretRecordCoding.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "app/release/ReleaseText.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStringDecoder>

namespace {

// Any platform other than android gets the iOS label, so a new enum value would be labelled iOS
// until a case is added here.
QString platformLabel(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? QStringLiteral("Android") : QStringLiteral("iOS");
}

} // namespace

// connect() fills one of these per platform before anything is sent, so a missing key or refused
// secret on the second platform stops the run before the first one reaches GitHub. Copies share
// the same target objects through the pointers, so a change made through one copy shows in the
// others.
struct GitSetupCard::Plan
{
    ReleasePlatform platform = ReleasePlatform::ios;
    // The target as it will be saved; free-standing until every plan is built.
    std::shared_ptr<ReleaseTarget> prepared;
    // The stored target it updates; null for a new one.
    std::shared_ptr<ReleaseTarget> existing;
    // Everything runPipeline() receives for this platform. The step list shown on the card is
    // computed from the same inputs, so they must be complete before the steps are asked for.
    GitHubPipelineSetup::Inputs inputs;
    // The user's own certificate and profile, kept once GitHub holds them.
    std::optional<SigningCertificate> certificate;
    // Set together with the certificate, and only for iOS with manual signing. When both are
    // empty, connect() skips the keyring work that follows the pipeline.
    std::optional<IOSProvisioningProfile> profile;
};

SecretRead<QByteArray> GitSetupCard::storeSecret(const CredentialSet &key) const
{
    // A legacy copy is moved across, and only when the normal keychain answered that it has none.
    return CredentialSync::lookupSecret(key.id());
}

SecretRead<QString> GitSetupCard::storeSecretText(const CredentialSet &key) const
{
    return ReleaseRunner::secretText(key.id());
}

// The three outcomes of the read (found, none, cannot tell) survive the mapping, which is what
// lets prepareSigning() word its error by cause. A missing key ID or issuer ID becomes an empty
// string rather than a failed read.
SecretRead<ASCUploader::Credentials> GitSetupCard::keyCredentials(const CredentialSet &key) const
{
    return storeSecretText(key).map([&](const QString &privateKey) {
        return ASCUploader::Credentials {key.ascKeyID().value_or(QString()), key.ascIssuerID().value_or(QString()), privateKey};
    });
}

// Folds "no key", "not found" and "cannot tell" into one empty result. A caller that has to
// explain the difference should use keyCredentials() instead, as prepareSigning() does.
std::optional<ASCUploader::Credentials> GitSetupCard::chosenKeyCredentials() const
{
    // Only what can be read is used; a key the keyring cannot show now checks nothing.
    const auto key = ascCredential();
    const auto read = key ? keyCredentials(*key) : SecretRead<ASCUploader::Credentials>::none();
    return read.isFound() ? std::optional(read.value()) : std::nullopt;
}

// connect() is a coroutine: it runs at once up to its first real suspension and then continues
// from the event loop, so returning from here does not mean the run is over.
void GitSetupCard::startConnect()
{
    if (!canConnect())
        return;
    connect();
}

// Ends the wait in packagesTokenConsent(). Answers that arrive while no question is open are
// dropped, so a double click counts once.
void GitSetupCard::answerPackagesToken(bool allow)
{
    if (!m_askingPackagesToken)
        return;
    m_askingPackagesToken = false;
    // The answer must be stored before packagesTokenAnswered is emitted, because the waiting
    // coroutine reads this field as soon as the signal wakes it.
    m_packagesTokenAnswer = allow;
    Q_EMIT changed();
    Q_EMIT packagesTokenAnswered();
}

// Opens the question on the card and suspends until answerPackagesToken() emits its signal. The
// result is empty when the card was destroyed meanwhile; the caller treats an empty answer as a
// refusal.
QCoro::Task<std::optional<bool>> GitSetupCard::packagesTokenConsent()
{
    QPointer self(this);
    // Clears the answer of an earlier run so that it cannot be taken for this one.
    m_packagesTokenAnswer.reset();
    m_askingPackagesToken = true;
    Q_EMIT changed();
    co_await qCoro(this, &GitSetupCard::packagesTokenAnswered);
    if (!self)
        co_return std::nullopt;
    const std::optional<bool> answer = m_packagesTokenAnswer;
    co_return answer;
}

// Obtains Apple's signing material in a fixed order: certificate, bundle ID, then profile, since
// the profile request needs the results of the first two. Returns false with m_runError already
// set, or false with nothing touched if the card is gone. Every co_await is followed by a check of
// self, because the card can be destroyed while Apple is answering.
QCoro::Task<bool> GitSetupCard::prepareSigning(const CredentialSet &key)
{
    QPointer self(this);
    const SecretRead<ASCUploader::Credentials> read = keyCredentials(key);
    if (!read.isFound()) {
        // A key the keyring cannot show is still there: the keyring's sentence, not "re-add it".
        m_runError = read.cannotTell() ? read.describe()
                                       : tr("The App Store Connect key couldn't be read. Re-add it and try again.");
        Q_EMIT changed();
        co_return false;
    }
    const ASCUploader::Credentials credentials = read.value();
    const QString bundle = trimBlanks(m_bundleID);
    const QString name = m_project ? m_project->name() : QString();
    // Progress can be reported after the card has been closed, so the callback holds the guarded
    // pointer and not this.
    auto progress = [self](QString text) {
        if (self)
            self->setPreparingSigning(std::move(text));
    };
    try {
        const ASCSigningManager::ResolvedCertificate certificate
            = co_await m_services.ensureCertificate(credentials, name, progress);
        if (!self)
            co_return false;
        setPreparingSigning(tr("Checking the app is registered"));
        const QString bundleResource = co_await m_services.ensureBundleID(credentials, bundle, name);
        if (!self)
            co_return false;
        setPreparingSigning(tr("Finding a provisioning profile"));
        const ASCSigningManager::AppStoreProfile profile
            = co_await m_services.ensureProfile(credentials, bundleResource, certificate.ascID, name, progress);
        if (!self)
            co_return false;
        m_preparingSigning.reset();
        // The signing fields are written only after all three requests succeeded, so a failure
        // halfway leaves the previous values whole instead of pairing a new certificate with an
        // old profile. These are the same fields that manual import fills.
        m_p12Base64 = certificate.stored.p12Base64;
        m_p12Password = certificate.stored.p12Password;
        m_profileBase64 = profile.content;
        m_profileName = profile.name;
        Q_EMIT changed();
        co_return true;
    } catch (const ASCSigningManager::Failure &failure) {
        if (!self)
            co_return false;
        m_preparingSigning.reset();
        // This failure carries the certificates that fill Apple's limit. They are kept so the user
        // can pick one to revoke, and confirmRevoke() takes entries off this list again.
        if (failure.kind() == ASCSigningManager::Failure::Kind::certificateLimit)
            m_certificatesAtLimit = failure.certificates();
        m_runError = failure.errorDescription();
    } catch (const std::exception &error) {
        if (!self)
            co_return false;
        m_preparingSigning.reset();
        m_runError = UserFacing::report(error, UserFacing::Activity::credentials);
    }
    Q_EMIT changed();
    co_return false;
}

// Works in three phases: build every plan, put the targets into the store, then run the pipelines
// one after another. Exits in the first phase go through stop(), later ones through endRun(); both
// clear m_connecting, without which the card would refuse every further run. After each co_await
// self is checked before any member is used.
QCoro::Task<void> GitSetupCard::connect()
{
    QPointer self(this);
    const auto chosenAccount = account();
    // The repository is copied because the run suspends several times and the selection on the
    // card could change in between; every plan must aim at the same one.
    const std::optional<GitHubRepo> repo = m_selectedRepo;
    if (!chosenAccount || !repo || m_connecting)
        co_return;
    const QList<ReleasePlatform> runPlatforms = platforms();
    // A second click would make second targets and ask Apple for another certificate.
    m_connecting = true;
    m_runError.reset();
    m_runKeyring.reset();
    Q_EMIT changed();

    // Passing no error keeps the m_runError that is already there, which is how the message set by
    // prepareSigning() survives. The lambda uses this directly, so after a co_await it may be
    // called only once self has been checked.
    auto stop = [this](std::optional<QString> error) {
        if (error)
            m_runError = std::move(error);
        m_connecting = false;
        Q_EMIT changed();
    };
    // The card could not show what is kept (certificate, profile, keystore): nothing is connected
    // or written over until the keyring answers and the card has read it.
    if (m_keyringDoubt) {
        stop(SecretStore::describe(*m_keyringDoubt));
        co_return;
    }

    QList<Plan> plans;
    QList<Step> stepList;
    for (const ReleasePlatform platform : runPlatforms) {
        Plan plan;
        plan.platform = platform;
        // Takes the first stored target of the same kind. Anything whose raw platform is not
        // "android" counts as iOS here.
        for (const auto &candidate : m_existingTargets) {
            const bool android = candidate->platformRaw() == QStringLiteral("android");
            if (android == (platform == ReleasePlatform::android)) {
                plan.existing = candidate;
                break;
            }
        }
        // The plan is built on a free-standing copy; the store is touched once every plan stands.
        plan.prepared = makeTarget(platform, *chosenAccount, *repo);
        if (plan.existing) {
            // Rebuilds the copy with the stored target's id and creation date. The id matters
            // most: the keystore and the provisioning profile are saved under target.id(), so a
            // fresh id would file them where the stored target doesn't look.
            plan.prepared = ReleaseTarget::make([&] {
                ReleaseTarget::Setup setup;
                setup.platform = platform;
                setup.id = plan.existing->id();
                setup.createdAt = plan.existing->createdAt();
                return setup;
            }());
            // Carries over what the user set on the stored target. applySettings() runs
            // afterwards, so for any field it also writes, the card's value wins.
            plan.prepared->setReleaseTriggerRaw(plan.existing->releaseTriggerRaw());
            plan.prepared->setReleaseSubmissionRaw(plan.existing->releaseSubmissionRaw());
            plan.prepared->setGradleRoot(plan.existing->gradleRoot());
            plan.prepared->setUsesXcodeGen(plan.existing->usesXcodeGen());
            plan.prepared->setSubPath(plan.existing->subPath());
            plan.prepared->setLocalFolderBookmark(plan.existing->localFolderBookmark());
            plan.prepared->setLocalFolderPath(plan.existing->localFolderPath());
        }
        ReleaseTarget &target = *plan.prepared;
        applySettings(target, *repo, *chosenAccount, platform);

        // A missing key ends the whole run, even if the other platform's plan is already built,
        // because the pipelines start only when all plans are complete.
        const auto key = storeCredential(platform);
        if (!key) {
            stop(platform == ReleasePlatform::android
                    ? tr("Add a Play Store service account before connecting the repository.")
                    : tr("Add an App Store Connect key before connecting the repository."));
            co_return;
        }

        QList<GitHubPipelineSetup::KeyValue> secrets;
        QList<GitHubPipelineSetup::KeyValue> variables;
        if (platform == ReleasePlatform::android) {
            // The alias is trimmed but the passwords are kept exactly as typed, since blanks can
            // be part of a password. The secrets below use the same values, so the keyring record
            // and GitHub agree.
            ReleaseKeystore keystore {m_keystoreBase64, m_storePassword, effectiveKeyPassword(), trimBlanks(m_keyAlias)};
            // A keystore the keyring cannot show under this target may be the only copy of the key.
            const auto kept = ReleaseKeystore::read(target.id());
            // Three cases are told apart: an unanswered read stops the run, a damaged record is
            // set aside first, and anything else goes straight to the save.
            if (kept.cannotTell()) {
                stop(kept.describe());
                co_return;
            }
            // One that cannot be read is kept aside before the keystore chosen here replaces it.
            if (kept.isDamaged()) {
                try {
                    SecretRecordCoding::keepAside(target.id());
                } catch (const std::exception &error) {
                    stop(UserFacing::report(error, UserFacing::Activity::credentials));
                    co_return;
                }
            }
            // The save comes before the secrets are even assembled, so a refused save stops the
            // run while GitHub has received nothing.
            try {
                keystore.save(target.id());
            } catch (const std::exception &error) {
                // Without the record the only copy of the upload key would live in write-only
                // GitHub secrets.
                UserFacing::report(error, UserFacing::Activity::credentials);
                stop(tr("The upload keystore couldn't be saved in the keyring, so nothing was sent to GitHub. Try "
                        "again."));
                co_return;
            }
            secrets = {
                {QStringLiteral("ANDROID_KEYSTORE_BASE64"), m_keystoreBase64},
                {QStringLiteral("ANDROID_KEY_ALIAS"), trimBlanks(m_keyAlias)},
                {QStringLiteral("ANDROID_STORE_PASSWORD"), m_storePassword},
                {QStringLiteral("ANDROID_KEY_PASSWORD"), effectiveKeyPassword()},
            };
            // Only a read that cannot tell stops the run. A definite "none" carries on without
            // this secret.
            const SecretRead<QString> json = storeSecretText(*key);
            if (json.cannotTell()) {
                stop(json.describe());
                co_return;
            }
            if (json.isFound())
                secrets.append({QStringLiteral("PLAY_SERVICE_ACCOUNT_JSON"), json.value()});
            variables = {
                {QStringLiteral("PACKAGE_NAME"), trimBlanks(m_packageName)},
                {QStringLiteral("GRADLE_MODULE"), trimBlanks(m_moduleGradlePath)},
                {QStringLiteral("GRADLE_TASK"), QStringLiteral("bundleRelease")},
                {QStringLiteral("JAVA_VERSION"), trimBlanks(m_javaVersion)},
                {QStringLiteral("PLAY_TRACK"), trimBlanks(m_playTrack)},
            };
        } else {
            secrets = {
                {QStringLiteral("ASC_KEY_ID"), key->ascKeyID().value_or(QString())},
                {QStringLiteral("ASC_ISSUER_ID"), key->ascIssuerID().value_or(QString())},
            };
            const SecretRead<QByteArray> p8 = storeSecret(*key);
            if (p8.cannotTell()) {
                stop(p8.describe());
                co_return;
            }
            // The key file's raw bytes are encoded, not its text, so line breaks in it survive the
            // trip. Base64 is plain ASCII, which makes the Latin-1 conversion lossless.
            if (p8.isFound())
                secrets.append({QStringLiteral("ASC_API_KEY_BASE64"), QString::fromLatin1(p8.value().toBase64())});
            const QList<LocalPackageLink> packages = target.localPackages();
            // One private package is enough to ask, and the question is asked once however many
            // there are. This has to follow applySettings(), since the packages are read from the
            // prepared target.
            if (std::any_of(packages.cbegin(), packages.cend(), [](const LocalPackageLink &link) { return link.isPrivate; })) {
                // The account's token reaches every repository of the user: it goes into the
                // app repository's secrets only when the user agrees.
                const std::optional<bool> allowed = co_await packagesTokenConsent();
                if (!self)
                    co_return;
                // A refusal doesn't stop the run; the secret is simply left out.
                if (allowed.value_or(false)) {
                    try {
                        const QString token = co_await GitHubClient::accessToken(chosenAccount);
                        if (!self)
                            co_return;
                        secrets.append({QStringLiteral("PACKAGES_TOKEN"), token});
                    } catch (const std::exception &) {
                        // The build then fails at the private package and says so.
                    }
                }
            }
            if (m_signing == ReleaseSigning::manual) {
                // The imported files are copied into the plan now but saved only after the
                // pipeline has succeeded. The copy also keeps the run independent of edits made to
                // these fields while it is under way.
                plan.certificate = SigningCertificate {
                    m_p12Base64, m_p12Password, m_p12FileName, QDateTime::currentDateTimeUtc(), std::nullopt};
                plan.profile = IOSProvisioningProfile {m_profileBase64, m_profileName, m_profileFileName};
            } else {
                // Suspends while Apple is asked. On success the signing fields hold the new
                // material, so signingSecrets() must not be called before this returns.
                const bool prepared = co_await prepareSigning(*key);
                if (!self)
                    co_return;
                if (!prepared) {
                    stop(std::nullopt);
                    co_return;
                }
                // Apple's profile for this target: kept at once, like the certificate Apple issued.
                try {
                    // The profile name stands in for the file name too, as a profile fetched from
                    // Apple was never picked from a file. A failed save is tolerated because the
                    // run itself works from the fields in memory.
                    IOSProvisioningProfile {m_profileBase64, m_profileName, m_profileName}.save(
                        target.id(), AppleProfileKind::ios);
                } catch (const std::exception &) {
                    // The next set-up fetches it again.
                }
            }
            secrets.append(signingSecrets());
            variables = {
                {QStringLiteral("XCODE_VERSION"), trimBlanks(m_xcodeVersion)},
                {QStringLiteral("SCHEME"), trimBlanks(m_scheme)},
                {QStringLiteral("BUNDLE_ID"), trimBlanks(m_bundleID)},
                {QStringLiteral("TEAM_ID"), effectiveTeamID()},
                {QStringLiteral("EXPORT_METHOD"), trimBlanks(m_exportMethod)},
            };
        }

        plan.inputs.credential = chosenAccount;
        plan.inputs.repo = *repo;
        // A target without a submission mode is treated as manual. The same default is written to
        // the target once its pipeline has succeeded, so the stored value matches the workflow
        // that was sent.
        plan.inputs.workflow
            = ReleaseRunner::workflowSpec(target, target.releaseSubmission().value_or(ReleaseSubmission::manual));
        plan.inputs.secrets = secrets;
        plan.inputs.variables = variables;
        plan.inputs.triggerRun = false;
        // Both platforms can have steps with the same key, so the platform is put in front, as in
        // "<platform>:<step key>". Titles get a prefix only when there are two or more platforms:
        // a step titled "Build" would show as "Android · Build", but stay "Build" in a run for one
        // platform.
        for (const GitHubPipelineSetup::Step &step : GitHubPipelineSetup::steps(plan.inputs)) {
            stepList.append({rawValue(platform) + QLatin1Char(':') + step.key,
                runPlatforms.size() >= 2 ? platformLabel(platform) + QStringLiteral(" · ") + step.title : step.title});
        }
        plans.append(plan);
    }

    // Every plan stands: now the targets go into the store.
    for (Plan &plan : plans) {
        if (plan.existing) {
            applySettings(*plan.existing, *repo, *chosenAccount, plan.platform);
            plan.prepared = plan.existing;
        } else {
            m_context.insert(plan.prepared);
        }
    }

    m_steps = stepList;
    // Old statuses must go before the new ones are filled in, because the failure check below
    // looks at every entry in this map: a failed step left from an earlier run would fail this
    // one.
    m_statuses.clear();
    for (const Step &step : m_steps)
        m_statuses.insert(step.key, GitHubPipelineSetup::StepStatus::pending());
    m_isRunning = true;
    Q_EMIT changed();

    // With no platform to set up, the run ends as a success and the finish callback is called.
    if (plans.isEmpty()) {
        endRun(true);
        co_return;
    }
    bool failed = false;
    for (const Plan &plan : plans) {
        const ReleasePlatform platform = plan.platform;
        // The pipeline reports its own bare step keys; the platform is passed along so
        // recordStepStatus() can tell which platform's step is meant. The callback may outlive the
        // card, hence the check.
        co_await m_services.runPipeline(plan.inputs, [self, platform](const QString &key, const GitHubPipelineSetup::StepStatus &status) {
            if (self)
                self->recordStepStatus(status, key, platform);
        });
        if (!self)
            co_return;
        // Failure is read from the recorded statuses, not from a return value. Plans run in turn
        // and the first failure ends the loop, so a failed entry found here belongs to the current
        // plan. Later platforms are then not attempted, though their targets are already in the
        // store.
        failed = std::any_of(m_statuses.cbegin(), m_statuses.cend(), [](const GitHubPipelineSetup::StepStatus &status) {
            return status.kind() == GitHubPipelineSetup::StepStatus::Kind::failed;
        });
        if (failed)
            break;
        ReleaseTarget &target = *plan.prepared;
        const ReleaseSubmission submission = target.releaseSubmission().value_or(ReleaseSubmission::manual);
        target.setReleaseSubmissionRaw(rawValue(submission));
        // Stamped per plan: if iOS succeeds and Android then fails, only the iOS target carries
        // the new date.
        target.setLastSetupAt(QDateTime::currentDateTimeUtc());
        // The user's own signing files replace the stored ones only now that GitHub holds them, and
        // never what the keyring cannot show now. Either way a record that was not kept, or an
        // unreadable one that could not be set aside first, fails the run with the reason.
        if (!plan.certificate && !plan.profile)
            continue;
        // The profile is kept per target, while the distribution certificate has a single slot
        // shared by all targets.
        const QUuid profileSlot = SigningSlots::provisioningProfile(target.id(), AppleProfileKind::ios);
        // Both records are read before either is written, so an unanswered read of the profile
        // also keeps the certificate from being replaced.
        const auto keptCertificate = SigningCertificate::readDistribution();
        const auto keptProfile = IOSProvisioningProfile::read(profileSlot);
        std::optional<QString> notKept;
        // A keyring the user can unlock, wake or make: the card offers that beside the error.
        const auto keyringFor = [](SecretStore::Status status) -> std::optional<SecretStore::Status> {
            // Only these three states can be changed by the user. Any other gives an empty result,
            // and the message then falls back to the plain "Connect again".
            const bool helps = status == SecretStore::Status::locked || status == SecretStore::Status::notAnswering
                || status == SecretStore::Status::noKeyring;
            return helps ? std::optional(status) : std::nullopt;
        };
        // The keyring's own words, when it has any in plain language.
        const auto because = [this, &keyringFor](const std::exception &error) {
            UserFacing::report(error, UserFacing::Activity::saving);
            // The cast gives null for errors that did not come from the secret store, and
            // m_runKeyring then stays as it was.
            if (const auto *refused = dynamic_cast<const SecretStoreError *>(&error))
                m_runKeyring = keyringFor(refused->status());
            const auto own = UserFacing::readableMessage(error);
            return own ? QLatin1Char(' ') + *own : QString();
        };
        if (keptCertificate.cannotTell() || keptProfile.cannotTell()) {
            const bool certificateUnread = keptCertificate.cannotTell();
            m_runKeyring = keyringFor(certificateUnread ? keptCertificate.status() : keptProfile.status());
            notKept = tr("GitHub holds your signing files, but the keyring couldn't tell what it keeps, so they weren't "
                         "kept on this computer.")
                + QLatin1Char(' ') + (certificateUnread ? keptCertificate.describe() : keptProfile.describe());
        } else {
            // Tells the handler below which operation threw. It is true only while keepAside()
            // runs: if that throws, the message says the old record couldn't be set aside; if
            // save() throws, the flag is already false and the message says the keyring didn't
            // keep the files.
            bool settingAside = false;
            try {
                // Kept records that cannot be read are kept aside before these replace them.
                if (plan.certificate) {
                    settingAside = keptCertificate.isDamaged();
                    if (settingAside)
                        SecretRecordCoding::keepAside(SigningSlots::distributionCertificate());
                    settingAside = false;
                    plan.certificate->save(SigningSlots::distributionCertificate());
                }
                if (plan.profile) {
                    settingAside = keptProfile.isDamaged();
                    if (settingAside)
                        SecretRecordCoding::keepAside(profileSlot);
                    settingAside = false;
                    plan.profile->save(target.id(), AppleProfileKind::ios);
                }
            } catch (const std::exception &error) {
                notKept = (settingAside ? tr("GitHub holds your signing files, but the unreadable one kept on this "
                                             "computer couldn't be set aside, so it wasn't replaced.")
                                        : tr("GitHub holds your signing files, but the keyring didn't keep them on this "
                                             "computer."))
                    + because(error);
            }
        }
        // GitHub is already set up at this point, so connecting again repeats the pipeline mainly
        // to reach the keyring step. The run still counts as failed so the reason stays in view.
        if (notKept) {
            // "Unlock it and try again": the button for it stands beside the error.
            m_runError = *notKept + QLatin1Char(' ')
                + (m_runKeyring ? tr("Press %1, then connect this repository again to keep them.")
                                      .arg(KeyringDoubt::actionTitle(*m_runKeyring))
                                : tr("Connect again to keep them."));
            failed = true;
            break;
        }
    }
    endRun(!failed);
}

// Closes every run that got as far as showing its steps. Both flags are cleared before changed()
// is emitted, so listeners see a card that is idle again, and m_onFinished is called last and only
// on success.
void GitSetupCard::endRun(bool succeeded)
{
    try {
        m_context.save();
    } catch (const std::exception &) {
        // The store saves again after its next change.
    }
    m_services.feedback(succeeded);
    m_isRunning = false;
    m_connecting = false;
    Q_EMIT changed();
    if (succeeded && m_onFinished)
        m_onFinished();
}

// Drops the results of the last run. Clearing m_runKeyring also makes a keyring action that is
// still pending end without effect, since actOnRunKeyring() checks it again when the answer comes.
void GitSetupCard::backToSettings()
{
    m_steps.clear();
    m_statuses.clear();
    m_runError.reset();
    m_runKeyring.reset();
    Q_EMIT changed();
}

// Lets the user unlock, wake or create the keyring from beside the error. Success only changes the
// message; the signing files are kept by the next connect, not from here.
void GitSetupCard::actOnRunKeyring()
{
    if (!m_runKeyring || m_isRunning)
        return;
    // With this as the context, the callback is not run if the card is destroyed first. The state
    // is checked again inside because the user may have gone back to the settings or started a new
    // run while the keyring was prompting.
    QCoro::connect(KeyringDoubt::act(*m_runKeyring), this, [this](SecretStore::Status answered) {
        if (!m_runKeyring || m_isRunning || answered != SecretStore::Status::success)
            return;
        m_runKeyring.reset();
        m_runError = tr("The keyring answers now. Connect this repository again to keep your signing files on this "
                        "computer.");
        Q_EMIT changed();
    });
}

// --- Signing files and Apple's certificate limit ------------------------------------------------

QCoro::Task<std::optional<QByteArray>> GitSetupCard::readPicked(
    QString path, std::optional<QString> GitSetupCard::*error)
{
    QPointer self(this);
    std::optional<QByteArray> bytes;
    std::optional<QString> refused;
    try {
        bytes = co_await BoundedFile::readPicked(path, BoundedFile::maxSigningFileBytes);
    } catch (const BoundedFile::ReadError &failure) {
        refused = failure.userMessage();
    }
    if (!self)
        co_return std::nullopt;
    // The refusal is held in a local until self has been checked, since writing the error field
    // touches the card.
    if (refused) {
        this->*error = refused;
        Q_EMIT changed();
    }
    co_return bytes;
}

QCoro::Task<void> GitSetupCard::importCertificate(QString path)
{
    // No guarded pointer is needed here: readPicked() also returns empty when the card is gone, so
    // the early return covers that case before any member is used.
    const std::optional<QByteArray> bytes = co_await readPicked(path, &GitSetupCard::m_signingError);
    if (!bytes)
        co_return;
    setCertificate(QString::fromLatin1(bytes->toBase64()), QFileInfo(path).fileName());
}

QCoro::Task<void> GitSetupCard::importProfile(QString path)
{
    const std::optional<QByteArray> read = co_await readPicked(path, &GitSetupCard::m_signingError);
    if (!read)
        co_return;
    const QByteArray &bytes = *read;
    // Reading the name doubles as the format check: a file without a readable profile name is
    // turned away here.
    const std::optional<QString> name = IOSProvisioningProfile::readProfileName(bytes);
    if (!name) {
        m_signingError = tr("That file isn't a provisioning profile. Download the App Store profile for this app from "
                            "the developer portal.");
        Q_EMIT changed();
        co_return;
    }
    const QString expected = trimBlanks(m_bundleID);
    const std::optional<QString> identifier = IOSProvisioningProfile::readBundleID(bytes);
    // Refuses only a definite mismatch. With com.example.app on the card, a profile for
    // com.example.other is refused, while com.example.* passes as a wildcard. A profile without a
    // readable ID, or a card with no bundle ID yet, passes too.
    if (identifier && !expected.isEmpty() && *identifier != expected && !identifier->endsWith(QLatin1Char('*'))) {
        // Both values go into one arg() call, which fills the placeholders in a single pass: %2 is
        // replaced in both places, and a percent sign inside the first value is not taken for a
        // placeholder.
        m_signingError = tr("That profile is for %1, but this app is %2. Download the App Store profile for %2.")
                             .arg(*identifier, expected);
        Q_EMIT changed();
        co_return;
    }
    setProfile(QString::fromLatin1(bytes.toBase64()), *name, QFileInfo(path).fileName());
}

// Only records the choice; nothing is sent to Apple until confirmRevoke(). Ignored while another
// revocation is under way.
void GitSetupCard::askToRevoke(const ASCSigningManager::ExistingCertificate &certificate)
{
    if (m_revoking)
        return;
    m_confirmingRevoke = certificate;
    Q_EMIT changed();
}

QString GitSetupCard::revokeConfirmationTitle() const
{
    if (!m_confirmingRevoke)
        return {};
    return tr("Revoke “%1”?").arg(m_confirmingRevoke->name);
}

// Uses the date as stored, without converting to local time, so a UTC expiry of 2030-01-01 00:00
// shows as Jan 1, 2030 in every time zone. Month names follow the locale, but the order of the
// parts is fixed.
QString GitSetupCard::expiryDate(const QDateTime &expiry)
{
    return QLocale().toString(expiry.date(), QStringLiteral("MMM d, yyyy"));
}

QString GitSetupCard::revokeConfirmationMessage() const
{
    if (!m_confirmingRevoke)
        return {};
    const QString expiry = m_confirmingRevoke->expirationDate
        ? tr("It expires on %1.").arg(expiryDate(*m_confirmingRevoke->expirationDate))
        : tr("Apple gives no expiry date for it.");
    return expiry + QLatin1Char(' ')
        + tr("Apps you already shipped that are signed with it may stop installing or updating, and it cannot be "
             "undone.");
}

void GitSetupCard::cancelRevoke()
{
    m_confirmingRevoke.reset();
    Q_EMIT changed();
}

// Revokes the certificate chosen in askToRevoke(). m_revoking holds its id for the duration of the
// request and blocks a second one; it is cleared on success and on failure alike.
QCoro::Task<void> GitSetupCard::confirmRevoke()
{
    QPointer self(this);
    if (!m_confirmingRevoke || m_revoking)
        co_return;
    // Takes the choice out and empties the field in one step, which closes the question and leaves
    // a second confirmation nothing to act on. The local copy stays valid across the suspension
    // below.
    const ASCSigningManager::ExistingCertificate certificate = *std::exchange(m_confirmingRevoke, std::nullopt);
    Q_EMIT changed();
    const std::optional<ASCUploader::Credentials> credentials = chosenKeyCredentials();
    if (!credentials)
        co_return;
    m_revoking = certificate.id;
    Q_EMIT changed();
    try {
        // A revoke function supplied through m_services takes precedence; without one the signing
        // manager is called directly.
        if (m_services.revokeCertificate)
            co_await m_services.revokeCertificate(certificate.id, *credentials);
        else
            co_await ASCSigningManager::revokeCertificate(certificate.id, *credentials);
        if (!self)
            co_return;
        // Removed from the local list without asking Apple again. With three listed, revoking one
        // leaves two on offer and the steps stay; when the last one goes, the old run's steps are
        // cleared as well.
        m_certificatesAtLimit.removeIf(
            [&](const ASCSigningManager::ExistingCertificate &listed) { return listed.id == certificate.id; });
        m_runError.reset();
        if (m_certificatesAtLimit.isEmpty()) {
            m_steps.clear();
            m_statuses.clear();
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const std::optional<QString> own = UserFacing::readableMessage(error);
        m_runError = own ? *own : UserFacing::report(error, UserFacing::Activity::credentials);
    }
    m_revoking.reset();
    Q_EMIT changed();
}

// The other way out of the certificate limit: with manual signing, the next connect() takes the
// imported certificate and profile and doesn't call prepareSigning(), so Apple isn't asked for a
// new certificate.
void GitSetupCard::importInsteadOfRevoking()
{
    m_certificatesAtLimit.clear();
    m_signing = ReleaseSigning::manual;
    Q_EMIT changed();
}
