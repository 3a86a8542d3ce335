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

std::shared_ptr<CredentialSet> storeCredential(const ReleaseTarget &target, const Credentials &credentials)
{
    const CredentialType wanted = target.isAndroid() ? CredentialType::googlePlay : CredentialType::appStoreConnect;
    if (const auto chosen = target.storeCredentialID()) {
        for (const auto &credential : credentials) {
            if (credential->id() != *chosen)
                continue;
            if (credential->type() == wanted && credential->completeness() == CredentialSet::Completeness::complete)
                return credential;
            break;
        }
    }
    std::shared_ptr<CredentialSet> only;
    for (const auto &credential : credentials) {
        if (credential->type() != wanted || credential->completeness() != CredentialSet::Completeness::complete)
            continue;
        if (only)
            return nullptr;
        only = credential;
    }
    return only;
}

QList<ReleaseNeed> needs(const ReleaseTarget &target, const Credentials &credentials)
{
    const auto store = storeCredential(target, credentials);
    QList<ReleaseNeed> out;
    if (target.isAndroid()) {
        if (!store)
            out.append(ReleaseNeed::playServiceAccount);
        const auto keystore = ReleaseKeystore::load(target.id());
        if (!keystore || !keystore->isComplete())
            out.append(ReleaseNeed::androidKeystore);
        return out;
    }
    if (!store)
        out.append(ReleaseNeed::appStoreConnectKey);
    const QString team = trimBlanks(target.teamID().value_or(QString()));
    const QString teamName = store ? trimBlanks(store->ascTeamName().value_or(QString())) : QString();
    if (team.isEmpty() && teamName.isEmpty())
        out.append(ReleaseNeed::appleTeamID);
    return out;
}

void rememberStoreCredential(ReleaseTarget &target, const Credentials &credentials, ModelContext *context)
{
    const auto store = storeCredential(target, credentials);
    target.setPlayPermissionConfirmedFor(store ? std::optional<QUuid>(store->id()) : std::nullopt);
    if (!context)
        return;
    try {
        context->save();
    } catch (const std::exception &) {
        // The change stays in the context and goes with its next save.
    }
}

std::optional<QString> secretText(const QUuid &credentialID)
{
    const auto secret = CredentialSync::lookupSecret(credentialID).valueOrThrow();
    if (!secret)
        return std::nullopt;
    return strictUtf8(*secret);
}

std::optional<ASCAccess> ascAccess(const Project *project, const ReleaseTarget *target, const Credentials &credentials)
{
    std::optional<QUuid> wanted;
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
    if (!credential) {
        for (const auto &candidate : credentials) {
            if (candidate->type() == CredentialType::appStoreConnect
                && candidate->completeness() == CredentialSet::Completeness::complete) {
                credential = candidate;
                break;
            }
        }
    }
    if (!credential)
        return std::nullopt;
    const auto key = secretText(credential->id());
    if (!key)
        return std::nullopt;

    std::optional<QString> bundleID;
    if (target && target->bundleID())
        bundleID = target->bundleID();
    else if (project)
        bundleID = project->bundleID();
    if (!bundleID || bundleID->isEmpty())
        return std::nullopt;
    return ASCAccess {credential->ascKeyID().value_or(QString()), credential->ascIssuerID().value_or(QString()), *key,
        *bundleID};
}

} // namespace ReleaseRunner
