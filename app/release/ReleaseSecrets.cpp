/*
 * Brings a repository's Actions secrets up to what a release needs, using local records first and
 * Apple where signing material is missing. Each push step compares the secret names GitHub already
 * holds with the wanted ones, collects name and value pairs, and hands them to putAll, which seals
 * and stores them one by one. Signing files come from the kept records or from profileFromApple,
 * which needs the App Store Connect key from storeKey. What only the user can supply leaves as
 * NeedsInput, while a keyring that cannot tell leaves as its own error. The list of expected store
 * and keystore secrets is built at the end.
 */
#include "app/release/ReleaseRunner.h"
#include "app/release/SetupCheck.h"

#include "app/appstore/ASCSigningManager.h"
#include "app/core/Utf8.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"

#include <QDateTime>
#include <exception>

namespace ReleaseRunner {

namespace {

void tell(const Progress &progress, const QString &line)
{
    // Calling an empty std::function throws, so a run without a progress callback has to be caught
    // here.
    if (progress)
        progress(line);
}

// The target's App Store Connect key; the release is blocked on the key when there is none.
ASCUploader::Credentials storeKey(const ReleaseTarget &target, const Credentials &credentials)
{
    // A key the keyring cannot tell is not asked for again: the keyring's error ends the step.
    const auto found = storeCredential(target, credentials).valueOrThrow();
    // Folds none into a null pointer, so one test covers both. The type test matters for an
    // Android target, whose store credential is a Google Play one and cannot sign in to App Store
    // Connect.
    const auto store = found.value_or(nullptr);
    if (!store || store->type() != CredentialType::appStoreConnect)
        throw NeedsInput({ReleaseNeed::appStoreConnectKey});
    // A secret that is absent or not UTF-8 is asked for as a missing key.
    const auto key = secretText(store->id()).valueOrThrow();
    if (!key)
        throw NeedsInput({ReleaseNeed::appStoreConnectKey});
    return ASCUploader::Credentials {store->ascKeyID().value_or(QString()), store->ascIssuerID().value_or(QString()), *key};
}

// One answer from Apple. The two belong together, since the profile was requested for this
// certificate's ID; pairing the profile with another certificate would break signing.
struct FromApple
{
    ASCSigningManager::AppStoreProfile profile;
    ASCSigningManager::ResolvedCertificate certificate;
};

// The certificate, the bundle ID and a profile of the kind from Apple; the profile is kept in
// the target's slot (a failed store only costs asking Apple again next time).
QCoro::Task<FromApple> profileFromApple(
    ASCUploader::Credentials key, std::shared_ptr<ReleaseTarget> target, AppleProfileKind kind, Progress progress)
{
    // The order is fixed: the profile request needs both the certificate's ID and the bundle's
    // resource, so those come first. An exception from any of the three requests leaves the
    // coroutine before anything is saved to the target's slot.
    auto certificateTask = ASCSigningManager::ensureDistributionCertificate(key, target->displayName(), progress);
    ASCSigningManager::ResolvedCertificate certificate = co_await std::move(certificateTask);
    tell(progress, QStringLiteral("Checking the app is registered"));
    auto bundleTask = ASCSigningManager::ensureBundleID(key, target->bundleID().value_or(QString()), target->displayName());
    const QString bundleResource = co_await std::move(bundleTask);
    tell(progress, QStringLiteral("Finding a provisioning profile"));
    auto profileTask = ASCSigningManager::ensureAppStoreProfile(
        key, bundleResource, certificate.ascID, target->displayName(), kind, progress);
    ASCSigningManager::AppStoreProfile profile = co_await std::move(profileTask);
    try {
        // The profile's name fills both name fields of the record. Only the profile is saved here;
        // the certificate goes back to the caller in the result.
        const IOSProvisioningProfile record {profile.content, profile.name, profile.name};
        record.save(target->id(), kind);
    } catch (const std::exception &) {
    }
    co_return FromApple {std::move(profile), std::move(certificate)};
}

QString kindWord(AppleProfileKind kind)
{
    switch (kind) {
    case AppleProfileKind::ios:
        return QStringLiteral("iPhone");
    case AppleProfileKind::mac:
        return QStringLiteral("Mac");
    case AppleProfileKind::tv:
        return QStringLiteral("Apple TV");
    }
    return {};
}

// Tells failures the user may solve by supplying signing files from those that should surface as
// they are. A signing failure of any kind but apple counts as refused; one of kind apple, or any
// other exception, does not, and the caller throws it on.
bool refusedSigning(const std::exception_ptr &error)
{
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again to let the handlers
        // sort it by type.
        std::rethrow_exception(error);
    } catch (const ASCSigningManager::Failure &failure) {
        return failure.kind() != ASCSigningManager::Failure::Kind::apple;
    } catch (...) {
        return false;
    }
}

// The repository's public key is fetched once and used for the whole list. Values are sent in
// order, each awaited before the next, so an exception midway leaves the earlier ones stored. The
// parameters are taken by value, which keeps them alive in the coroutine while it is suspended.
QCoro::Task<void> putAll(QString token, std::shared_ptr<ReleaseTarget> target, QList<std::pair<QString, QString>> values)
{
    auto keyTask = GitHubClient::actionsPublicKey(token, target->repoOwner(), target->repoName());
    const GitHubClient::PublicKey key = co_await std::move(keyTask);
    for (const auto &[name, value] : values) {
        auto put = putSecret(token, target, name, value, key.keyID, key.key);
        co_await std::move(put);
    }
}

} // namespace

const QStringList &iosSigningSecretNames()
{
    // The order is part of the contract: pushSigningSecrets pairs these names with its values by
    // index. The list is built once and lives until the program ends, so the returned reference
    // stays valid.
    static const QStringList names {QStringLiteral("IOS_DIST_P12_BASE64"), QStringLiteral("IOS_DIST_P12_PASSWORD"),
        QStringLiteral("IOS_PROVISIONING_PROFILE_BASE64"), QStringLiteral("IOS_PROVISIONING_PROFILE_NAME")};
    return names;
}

QCoro::Task<void> putSecret(QString token, std::shared_ptr<ReleaseTarget> target, QString name, QString value,
    QString keyID, QString publicKey)
{
    // GitHub accepts secrets only in sealed form, and keyID tells it which key sealed them. The ID
    // and the public key must therefore come from the same answer.
    const QString sealed = GitHubClient::sealSecret(value, publicKey);
    auto put = GitHubClient::putSecret(token, target->repoOwner(), target->repoName(), name, sealed, keyID);
    co_await std::move(put);
}

QCoro::Task<void> pushMissingSecrets(QString token, std::shared_ptr<ReleaseTarget> target, Credentials credentials,
    Progress progress)
{
    // GitHub lists the names of secrets but not their values, so a secret that exists is left
    // alone even if the local value has changed since.
    auto namesTask = GitHubClient::secretNames(token, target->repoOwner(), target->repoName());
    const QSet<QString> existing = co_await std::move(namesTask);
    QList<std::pair<QString, QString>> missing;
    for (const auto &[name, value] : SetupCheck::expectedSecrets(*target, credentials)) {
        // An expected secret with no local value, or an empty one, is skipped without an error. If
        // GitHub holds ASC_KEY_ID and all three App Store values are known here, two are sent and
        // the progress line says 2.
        if (!existing.contains(name) && value && !value->isEmpty())
            missing.append({name, *value});
    }
    if (missing.isEmpty())
        co_return;
    tell(progress, QStringLiteral("Sending %1 missing secrets to GitHub, encrypted").arg(missing.size()));
    auto send = putAll(token, target, missing);
    co_await std::move(send);
}

namespace {

// What the two records read leave to ask for. Something kept that the keyring cannot show is never
// asked for: the keyring's error. A kept record that cannot be read is asked for: the needs sheet
// names it and asks before replacing.
QList<ReleaseNeed> needsFrom(
    const RecordRead<SigningCertificate> &certificate, const RecordRead<IOSProvisioningProfile> &profile)
{
    QList<ReleaseNeed> out;
    // The certificate is judged first, so its keyring error wins when both reads are in doubt. A
    // doubtful profile also throws, even if the certificate is already known to be missing.
    if (certificate.cannotTell())
        throw SecretStoreError(certificate.status());
    if (!certificate.isFound() || !certificate.value().isComplete())
        out.append(ReleaseNeed::distributionCertificate);
    if (profile.cannotTell())
        throw SecretStoreError(profile.status());
    if (!profile.isFound() || !profile.value().isComplete())
        out.append(ReleaseNeed::provisioningProfile);
    // Both records can be complete and signing still be impossible. The caller needs something to
    // ask for, so both files are requested rather than throwing NeedsInput with an empty list.
    if (out.isEmpty())
        out = {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile};
    return out;
}

} // namespace

QList<ReleaseNeed> signingNeeds(const ReleaseTarget &target)
{
    return needsFrom(SigningCertificate::readDistribution(),
        IOSProvisioningProfile::read(SigningSlots::provisioningProfile(target.id(), AppleProfileKind::ios)));
}

QCoro::Task<void> pushSigningSecretsIfMissing(QString token, std::shared_ptr<ReleaseTarget> target,
    Credentials credentials, QList<ReleaseWorkflowTemplate::Device> devices, Progress progress)
{
    if (target->isAndroid())
        co_return;
    auto namesTask = GitHubClient::secretNames(token, target->repoOwner(), target->repoName());
    const QSet<QString> existing = co_await std::move(namesTask);
    // One missing name is enough to send all four again, because the certificate, its password and
    // the profile work only as a set.
    const bool lacksIOS = std::any_of(iosSigningSecretNames().begin(), iosSigningSecretNames().end(),
        [&](const QString &name) { return !existing.contains(name); });
    if (existing.isEmpty() || lacksIOS) {
        auto ios = pushSigningSecrets(token, target, credentials, progress);
        co_await std::move(ios);
    }
    // The names were read before the iOS push, but the set still holds for this step: it looks
    // only at MAC_ and TVOS_ names, which that push does not touch.
    auto others = pushMacAndTVSigningSecrets(token, target, credentials, devices, existing, progress);
    co_await std::move(others);
}

QCoro::Task<void> pushSigningSecrets(QString token, std::shared_ptr<ReleaseTarget> target, Credentials credentials,
    Progress progress)
{
    // A keyring that cannot tell ends the step with its error: asking Apple for a certificate
    // while one is kept would make a second one. A kept record that cannot be read is not
    // replaced behind the user's back: the needs sheet names it and asks first.
    const auto certificateRead = SigningCertificate::readDistribution();
    const auto profileRead = IOSProvisioningProfile::read(SigningSlots::provisioningProfile(target->id(), AppleProfileKind::ios));
    // Damage is reported only when both reads gave a clear answer. If one is in doubt, the test is
    // skipped and valueOrThrow below raises the keyring's error instead.
    if (!certificateRead.cannotTell() && !profileRead.cannotTell()
        && (certificateRead.isDamaged() || profileRead.isDamaged()))
        throw NeedsInput(needsFrom(certificateRead, profileRead));
    std::optional<SigningCertificate> certificate = certificateRead.valueOrThrow();
    std::optional<IOSProvisioningProfile> profile = profileRead.valueOrThrow();
    // Apple is asked when either record is absent or incomplete, and the request covers both. With
    // a complete certificate and no profile, the certificate step still runs, since the new
    // profile has to name a certificate.
    if (!(certificate && certificate->isComplete() && profile && profile->isComplete())) {
        const ASCUploader::Credentials key = storeKey(*target, credentials);
        tell(progress, QStringLiteral("Getting your signing certificate from Apple"));
        std::exception_ptr failure;
        std::optional<FromApple> fromApple;
        try {
            auto task = profileFromApple(key, target, AppleProfileKind::ios, progress);
            FromApple answer = co_await std::move(task);
            fromApple.emplace(std::move(answer));
        } catch (...) {
            // The exception is kept and handled after the try block, where refusedSigning decides
            // between asking the user and passing the error on.
            failure = std::current_exception();
        }
        if (failure) {
            if (refusedSigning(failure))
                throw NeedsInput(signingNeeds(*target));
            std::rethrow_exception(failure);
        }
        // The record is read again, as a certificate may be kept by now; a kept one is used before
        // the one in Apple's answer. Only when there is none is a certificate put together from
        // the answer's file and password.
        certificate = SigningCertificate::readDistribution().valueOrThrow();
        if (!certificate) {
            SigningCertificate made;
            made.p12Base64 = fromApple->certificate.stored.p12Base64;
            made.p12Password = fromApple->certificate.stored.p12Password;
            made.importedAt = QDateTime::currentDateTimeUtc();
            certificate = made;
        }
        // Taken from the answer and not read back, because profileFromApple ignores a failed save
        // and the slot may still be empty or old.
        profile = IOSProvisioningProfile {fromApple->profile.content, fromApple->profile.name, fromApple->profile.name};
    }
    // Apple's answer has to pass the same completeness test as a kept record, so an incomplete set
    // ends in a request to the user and not in half a set of secrets on GitHub.
    if (!(certificate && certificate->isComplete() && profile && profile->isComplete()))
        throw NeedsInput(signingNeeds(*target));

    tell(progress, QStringLiteral("Sending your signing certificate to GitHub, encrypted"));
    const QStringList &names = iosSigningSecretNames();
    QList<std::pair<QString, QString>> values {{names[0], certificate->p12Base64}, {names[1], certificate->p12Password},
        {names[2], profile->profileBase64}, {names[3], profile->profileName}};
    auto send = putAll(token, target, values);
    co_await std::move(send);
}

QCoro::Task<void> pushMacAndTVSigningSecrets(QString token, std::shared_ptr<ReleaseTarget> target,
    Credentials credentials, QList<ReleaseWorkflowTemplate::Device> devices, QSet<QString> existing, Progress progress)
{
    // One device's profile with the two secrets that carry it, its content and its name. The pair
    // is sent again when either name is missing on GitHub.
    struct Entry
    {
        AppleProfileKind kind;
        QString base64Name;
        QString nameName;
    };
    using Device = ReleaseWorkflowTemplate::Device;
    QList<Entry> wanted;
    if (devices.contains(Device::macos))
        wanted.append({AppleProfileKind::mac, QStringLiteral("MAC_PROVISIONING_PROFILE_BASE64"), QStringLiteral("MAC_PROVISIONING_PROFILE_NAME")});
    if (devices.contains(Device::tvos))
        wanted.append({AppleProfileKind::tv, QStringLiteral("TVOS_PROVISIONING_PROFILE_BASE64"), QStringLiteral("TVOS_PROVISIONING_PROFILE_NAME")});
    // The installer certificate concerns the Mac only, and its file and password also count as a
    // pair. Say macOS and tvOS are wanted and GitHub holds both Mac profile names but only
    // MAC_INSTALLER_P12_BASE64: then missing has the Apple TV entry alone, needsInstaller is true,
    // and up to four values are sent.
    const bool needsInstaller = devices.contains(Device::macos)
        && (!existing.contains(QStringLiteral("MAC_INSTALLER_P12_BASE64")) || !existing.contains(QStringLiteral("MAC_INSTALLER_P12_PASSWORD")));
    QList<Entry> missing;
    for (const Entry &entry : wanted) {
        if (!existing.contains(entry.base64Name) || !existing.contains(entry.nameName))
            missing.append(entry);
    }
    if (missing.isEmpty() && !needsInstaller)
        co_return;

    const ASCUploader::Credentials key = storeKey(*target, credentials);
    QList<std::pair<QString, QString>> values;
    for (const Entry &entry : missing) {
        // A complete kept profile saves a request to Apple. A keyring that cannot tell throws
        // here, before any of the values collected so far has been sent.
        const auto stored
            = IOSProvisioningProfile::read(SigningSlots::provisioningProfile(target->id(), entry.kind)).valueOrThrow();
        if (stored && stored->isComplete()) {
            values.append({entry.base64Name, stored->profileBase64});
            values.append({entry.nameName, stored->profileName});
            continue;
        }
        tell(progress, QStringLiteral("Getting the ") + kindWord(entry.kind) + QStringLiteral(" permission file from Apple"));
        auto task = profileFromApple(key, target, entry.kind, progress);
        const FromApple fromApple = co_await std::move(task);
        // Content and name are added together or not at all, so an incomplete answer cannot leave
        // a new file beside an old name.
        if (!fromApple.profile.content.isEmpty() && !fromApple.profile.name.isEmpty()) {
            values.append({entry.base64Name, fromApple.profile.content});
            values.append({entry.nameName, fromApple.profile.name});
        }
    }
    if (needsInstaller) {
        auto installerTask = ASCSigningManager::ensureMacInstallerCertificate(key, target->displayName(), progress);
        const SigningCertificate installer = co_await std::move(installerTask);
        values.append({QStringLiteral("MAC_INSTALLER_P12_BASE64"), installer.p12Base64});
        values.append({QStringLiteral("MAC_INSTALLER_P12_PASSWORD"), installer.p12Password});
    }
    if (values.isEmpty())
        co_return;
    tell(progress, QStringLiteral("Sending the Mac and Apple TV signing files to GitHub, encrypted"));
    auto send = putAll(token, target, values);
    co_await std::move(send);
}

} // namespace ReleaseRunner

// Pairs each secret name a release of this platform expects with its local value, or with nothing
// when there is none. The names are returned even without values, and pushMissingSecrets skips the
// empty ones. A doubtful keyring read throws instead of passing as an absent value.
QList<SetupCheck::Secret> SetupCheck::expectedSecrets(
    const ReleaseTarget &target, const QList<std::shared_ptr<CredentialSet>> &credentials)
{
    const auto store = ReleaseRunner::storeCredential(target, credentials).valueOrThrow().value_or(nullptr);
    std::optional<QByteArray> secret;
    if (store)
        secret = CredentialSync::lookupSecret(store->id()).valueOrThrow();
    if (target.isAndroid()) {
        const auto keystore = ReleaseKeystore::read(target.id()).valueOrThrow();
        // Reads one field of the keystore through a member pointer, giving no value when no
        // keystore is kept, so the four entries below need no test of their own.
        const auto field = [&](QString ReleaseKeystore::*member) {
            return keystore ? std::optional<QString>(*keystore.*member) : std::nullopt;
        };
        // The service account is the secret read above, as text (bytes that are no UTF-8 give none).
        std::optional<QString> serviceAccount;
        if (secret)
            serviceAccount = strictUtf8(*secret);
        return {{QStringLiteral("ANDROID_KEYSTORE_BASE64"), field(&ReleaseKeystore::jksBase64)},
            {QStringLiteral("ANDROID_KEY_ALIAS"), field(&ReleaseKeystore::keyAlias)},
            {QStringLiteral("ANDROID_STORE_PASSWORD"), field(&ReleaseKeystore::storePassword)},
            {QStringLiteral("ANDROID_KEY_PASSWORD"), field(&ReleaseKeystore::keyPassword)},
            {QStringLiteral("PLAY_SERVICE_ACCOUNT_JSON"), serviceAccount}};
    }
    std::optional<QString> keyID;
    std::optional<QString> issuerID;
    std::optional<QString> key;
    if (store) {
        keyID = store->ascKeyID();
        issuerID = store->ascIssuerID();
        // The key's raw bytes are sent as Base64, unlike the service account, which goes as text.
        // Base64 is plain ASCII, so reading it as Latin-1 loses nothing.
        if (secret)
            key = QString::fromLatin1(secret->toBase64());
    }
    return {{QStringLiteral("ASC_KEY_ID"), keyID}, {QStringLiteral("ASC_ISSUER_ID"), issuerID},
        {QStringLiteral("ASC_API_KEY_BASE64"), key}};
}
