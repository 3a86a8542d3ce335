/*
 * Works out from local records which store credential a release target ships with, what the target
 * still lacks, and what an App Store Connect client needs. Both needs and rememberStoreCredential
 * build on the answer of storeCredential, while ascAccess makes a looser choice of its own and
 * then reads the key through secretText. Answers travel as SecretRead, which keeps found, none and
 * cannot tell apart, so a silent keyring is not mistaken for a missing credential. No state is
 * kept here; the one thing changed is the target's confirmation, saved when a context is given.
 */
#include "app/release/ReleaseRunner.h"

#include "app/core/Utf8.h"
#include "app/core/Blanks.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/release/ReleaseText.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"

#include <QStringDecoder>

namespace ReleaseRunner {

NeedsInput::NeedsInput(QList<ReleaseNeed> needs)
    : BrevanoError(QStringLiteral("This release needs something from you before it can start."))
    , m_needs(std::move(needs))
{
}

ReleasePlatform platformOf(const ReleaseTarget &target)
{
    return target.isAndroid() ? ReleasePlatform::android : ReleasePlatform::ios;
}

QString platformName(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? QStringLiteral("Android") : QStringLiteral("iOS");
}

Targets targets(const Project &project, const Targets &all)
{
    Targets out;
    for (const auto &target : all) {
        // A target may have no project at all, so the optional is tested before it is read; such a
        // target is left out for every project.
        if (target->projectID() && *target->projectID() == project.id())
            out.append(target);
    }
    return out;
}

Targets readyTargets(const Project &project, const Targets &all)
{
    Targets out;
    for (const auto &target : targets(project, all)) {
        if (target->lastSetupAt())
            out.append(target);
    }
    return out;
}

SecretRead<std::shared_ptr<CredentialSet>> storeCredential(const ReleaseTarget &target, const Credentials &credentials)
{
    using Answer = SecretRead<std::shared_ptr<CredentialSet>>;
    const CredentialType wanted = target.isAndroid() ? CredentialType::googlePlay : CredentialType::appStoreConnect;
    // The stored choice is tried first. One that is gone, of the other store or incomplete falls
    // through to the search below; a keyring that cannot tell ends the lookup here, so no other
    // credential slips into its place.
    if (const auto chosen = target.storeCredentialID()) {
        for (const auto &credential : credentials) {
            if (credential->id() != *chosen)
                continue;
            if (credential->type() != wanted)
                break;
            const SecretPresence complete = CredentialSync::completeness(*credential);
            if (complete.isFound())
                return Answer::found(credential);
            if (complete.cannotTell())
                return complete.withoutValueAs<std::shared_ptr<CredentialSet>>();
            break;
        }
    }
    std::shared_ptr<CredentialSet> only;
    bool several = false;
    std::optional<SecretStore::Status> doubt;
    for (const auto &credential : credentials) {
        if (credential->type() != wanted)
            continue;
        const SecretPresence complete = CredentialSync::completeness(*credential);
        if (complete.cannotTell()) {
            // The search goes on after a doubt, because two complete credentials further along
            // still settle the answer as none.
            doubt = complete.status();
            continue;
        }
        if (!complete.isFound())
            continue;
        // Tested before only is overwritten, so it turns true at the second complete credential.
        // With one incomplete and two complete ones, the first complete one leaves several false
        // and the next sets it.
        several = several || only;
        only = credential;
    }
    // Two complete ones are a choice for the user whatever the keyring could not tell.
    if (several)
        return Answer::none();
    // Checked before the single match is returned: one complete credential next to a doubtful one
    // may really be two, which would be a choice for the user.
    if (doubt)
        return Answer::cannotTell(*doubt);
    return only ? Answer::found(only) : Answer::none();
}

Needs needs(const ReleaseTarget &target, const Credentials &credentials)
{
    return needs(target, storeCredential(target, credentials));
}

Needs needs(const ReleaseTarget &target, const SecretRead<std::shared_ptr<CredentialSet>> &store)
{
    Needs out;
    // A doubtful store read goes into keyring and adds nothing to missing. On Android a doubtful
    // keystore read then overwrites that status, so one status is reported even when both reads
    // were in doubt.
    if (store.cannotTell())
        out.keyring = store.status();
    if (target.isAndroid()) {
        if (store.isNone())
            out.missing.append(ReleaseNeed::playServiceAccount);
        const auto keystore = ReleaseKeystore::read(target.id());
        // A kept keystore that cannot be read is asked for like a missing one: the needs sheet
        // names it and replaces it only after the user says so.
        if (keystore.cannotTell())
            out.keyring = keystore.status();
        else if (!keystore.isFound() || !keystore.value().isComplete())
            out.missing.append(ReleaseNeed::androidKeystore);
        return out;
    }
    if (store.isNone())
        out.missing.append(ReleaseNeed::appStoreConnectKey);
    // Trimmed first, so a team ID of blanks counts as absent. Either the target's team ID or the
    // team name on the store credential is enough.
    const QString team = trimBlanks(target.teamID().value_or(QString()));
    const QString teamName = store.isFound() ? trimBlanks(store.value()->ascTeamName().value_or(QString())) : QString();
    // The store key the keyring could not show may carry the team's name.
    if (team.isEmpty() && teamName.isEmpty() && !store.cannotTell())
        out.missing.append(ReleaseNeed::appleTeamID);
    return out;
}

void rememberStoreCredential(ReleaseTarget &target, const Credentials &credentials, ModelContext *context)
{
    const auto store = storeCredential(target, credentials);
    // A store key the keyring could not tell leaves the confirmation as it is.
    if (store.cannotTell())
        return;
    // When no single credential is found the confirmation is cleared, so it does not outlive the
    // credential it was given for.
    target.setPlayPermissionConfirmedFor(store.isFound() ? std::optional<QUuid>(store.value()->id()) : std::nullopt);
    if (!context)
        return;
    try {
        context->save();
    } catch (const std::exception &) {
        // The change stays in the context and goes with its next save.
    }
}

SecretRead<QString> secretText(const QUuid &credentialID)
{
    const SecretRead<QByteArray> secret = CredentialSync::lookupSecret(credentialID);
    if (!secret.isFound())
        return secret.withoutValueAs<QString>();
    // Decoding is strict: bytes that are not valid UTF-8 give none, which callers treat like an
    // absent secret.
    const std::optional<QString> text = strictUtf8(secret.value());
    return text ? SecretRead<QString>::found(*text) : SecretRead<QString>::none();
}

SecretRead<ASCAccess> ascAccess(const Project *project, const ReleaseTarget *target, const Credentials &credentials)
{
    std::optional<QUuid> wanted;
    // The target's own choice goes before the project's, which also serves a target that has made
    // none.
    if (target && target->storeCredentialID())
        wanted = target->storeCredentialID();
    else if (project)
        wanted = project->ascCredentialID();

    std::shared_ptr<CredentialSet> credential;
    if (wanted) {
        for (const auto &candidate : credentials) {
            if (candidate->id() == *wanted && candidate->type() == CredentialType::appStoreConnect) {
                credential = candidate;
                break;
            }
        }
    }
    // Without a usable choice the first complete key in list order is taken, even if several
    // exist; storeCredential would answer none there. A doubtful key ahead of the first complete
    // one ends the search as cannot tell.
    if (!credential) {
        for (const auto &candidate : credentials) {
            if (candidate->type() != CredentialType::appStoreConnect)
                continue;
            const SecretPresence complete = CredentialSync::completeness(*candidate);
            if (complete.cannotTell())
                return complete.withoutValueAs<ASCAccess>();
            if (complete.isFound()) {
                credential = candidate;
                break;
            }
        }
    }
    if (!credential)
        return SecretRead<ASCAccess>::none();
    const auto key = secretText(credential->id());
    if (!key.isFound())
        return key.withoutValueAs<ASCAccess>();

    std::optional<QString> bundleID;
    // A bundle ID set on the target hides the project's even when it is empty, and an empty one
    // gives none. Missing key or issuer IDs, by contrast, are passed on as empty strings.
    if (target && target->bundleID())
        bundleID = target->bundleID();
    else if (project)
        bundleID = project->bundleID();
    if (!bundleID || bundleID->isEmpty())
        return SecretRead<ASCAccess>::none();
    return SecretRead<ASCAccess>::found(ASCAccess {credential->ascKeyID().value_or(QString()),
        credential->ascIssuerID().value_or(QString()), key.value(), *bundleID});
}

} // namespace ReleaseRunner
