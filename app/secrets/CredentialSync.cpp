/*
 * Keeps each credential's secret in a keyring item and a description of it in a separate metadata
 * item, both filed under the profile's scoped service and the credential's id. Reads try the
 * normal keychain first and the legacy one only after a clear "none"; writeSecret is the step that
 * moves a legacy copy. Reconciliation lists the metadata, makes rows whose secret can be read,
 * then publishes local credentials without a record. Throughout, "the keyring cannot tell" is kept
 * apart from "there is none", because treating a locked keyring as empty would lead to wrong
 * writes.
 */
#include "app/secrets/CredentialSync.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/SecretStore.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSecretLookup.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/PersistenceError.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/SecretRecordCoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>
#include <cmath>
#include <exception>

Q_LOGGING_CATEGORY(lcCredentials, "brevano.credentials")

namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

// The account name of both the secret and the metadata item. Changing the case or the braces would
// make items already stored unfindable.
QString accountOf(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString scopedSecretService()
{
    // Worked out on each call and not cached, so a change of profile takes effect at the next
    // keyring access.
    return ProfileSpace::currentScopedKey(CredentialSync::secretService());
}

QString scopedMetaService()
{
    return ProfileSpace::currentScopedKey(CredentialSync::metaService());
}

std::optional<QDateTime> optionalDate(const QJsonObject &object, const QString &key)
{
    // Absent and null both mean no date; any other value must decode, or the whole record is
    // refused.
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    return SecretRecordCoding::dateFromSeconds(*it, key);
}

// What the model is told of a secret read: kept, not kept, or the keyring cannot tell.
CredentialSecretLookup::Kept keptOf(const SecretRead<QByteArray> &read)
{
    using Kept = CredentialSecretLookup::Kept;
    switch (read.answer()) {
    case SecretAnswer::found:
        return Kept::yes;
    case SecretAnswer::none:
        return Kept::no;
    case SecretAnswer::cannotTell:
        break;
    }
    return Kept::cannotTell;
}

// Carries the model's question over to the keyring. It goes through lookupSecret, so merely asking
// whether a secret is kept can move a legacy copy across.
class KeyringSecretLookup final : public CredentialSecretLookup
{
public:
    Kept secretKept(const QUuid &credentialID) override { return keptOf(CredentialSync::lookupSecret(credentialID)); }
};

} // namespace

QString CredentialSync::secretService()
{
    return QStringLiteral("com.vandrelstudio.vandrelstore.credentials");
}

QString CredentialSync::metaService()
{
    return QStringLiteral("com.vandrelstudio.vandrelstore.credentials.meta");
}

CredentialSync::Meta CredentialSync::Meta::from(const CredentialSet &credential)
{
    // The base part is filled first, then the one value this record adds to it.
    return {KeyBundle::Credential::from(credential), credential.lastVerifiedAt()};
}

std::shared_ptr<CredentialSet> CredentialSync::Meta::makeCredential() const
{
    auto credential = makeRow();
    credential->setLastVerifiedAt(lastVerifiedAt);
    return credential;
}

QJsonValue toJson(const CredentialSync::Meta &meta)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), accountOf(meta.id));
    object.insert(QStringLiteral("name"), meta.name);
    object.insert(QStringLiteral("type"), toJson(meta.type));
    // Dates are numbers here, not the ISO texts used by BackupCoding, and fromJson reads them back
    // with the matching call.
    object.insert(QStringLiteral("createdAt"), SecretRecordCoding::secondsSinceReference(meta.createdAt));
    JsonCoding::writeOptional(object, QStringLiteral("ascKeyID"), meta.ascKeyID);
    JsonCoding::writeOptional(object, QStringLiteral("ascIssuerID"), meta.ascIssuerID);
    JsonCoding::writeOptional(object, QStringLiteral("ascTeamName"), meta.ascTeamName);
    JsonCoding::writeOptional(object, QStringLiteral("githubLogin"), meta.githubLogin);
    if (meta.githubUserID)
        object.insert(QStringLiteral("githubUserID"), QJsonValue(*meta.githubUserID));
    JsonCoding::writeOptional(object, QStringLiteral("githubAuthModeRaw"), meta.githubAuthModeRaw);
    if (meta.githubTokenExpiresAt)
        object.insert(QStringLiteral("githubTokenExpiresAt"),
            SecretRecordCoding::secondsSinceReference(*meta.githubTokenExpiresAt));
    if (meta.lastVerifiedAt)
        object.insert(
            QStringLiteral("lastVerifiedAt"), SecretRecordCoding::secondsSinceReference(*meta.lastVerifiedAt));
    return object;
}

// Decodes into a local record and assigns `out` only at the end, so a decode that throws leaves
// the caller's value as it was.
void fromJson(const QJsonValue &json, CredentialSync::Meta &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a credential record"));
    const QJsonObject object = json.toObject();
    CredentialSync::Meta meta;
    QString id;
    JsonCoding::readRequired(object, QStringLiteral("id"), id);
    meta.id = QUuid::fromString(id);
    // QUuid::fromString answers a malformed text with a null id instead of an error, so this check
    // is what refuses it.
    if (meta.id.isNull())
        throw JsonDecodeError(QStringLiteral("id: not an identifier"));
    JsonCoding::readRequired(object, QStringLiteral("name"), meta.name);
    JsonCoding::readRequired(object, QStringLiteral("type"), meta.type);
    const auto created = object.constFind(QStringLiteral("createdAt"));
    if (created == object.constEnd())
        throw JsonDecodeError(QStringLiteral("missing key \"createdAt\""));
    meta.createdAt = SecretRecordCoding::dateFromSeconds(*created, QStringLiteral("createdAt"));
    JsonCoding::readOptional(object, QStringLiteral("ascKeyID"), meta.ascKeyID);
    JsonCoding::readOptional(object, QStringLiteral("ascIssuerID"), meta.ascIssuerID);
    JsonCoding::readOptional(object, QStringLiteral("ascTeamName"), meta.ascTeamName);
    JsonCoding::readOptional(object, QStringLiteral("githubLogin"), meta.githubLogin);
    if (const auto user = object.constFind(QStringLiteral("githubUserID"));
        user != object.constEnd() && !user->isNull()) {
        // JSON has a single number type: 12 and 12.0 pass, while 12.5 or the text "12" is refused
        // rather than rounded or converted.
        if (!user->isDouble() || user->toDouble() != std::floor(user->toDouble()))
            throw JsonDecodeError(QStringLiteral("githubUserID: expected an integer"));
        meta.githubUserID = user->toInteger();
    }
    JsonCoding::readOptional(object, QStringLiteral("githubAuthModeRaw"), meta.githubAuthModeRaw);
    meta.githubTokenExpiresAt = optionalDate(object, QStringLiteral("githubTokenExpiresAt"));
    meta.lastVerifiedAt = optionalDate(object, QStringLiteral("lastVerifiedAt"));
    out = std::move(meta);
}

SecretRead<QByteArray> CredentialSync::lookupSecretIn(Keychain keychain, const QUuid &credentialID)
{
    return SecretStore::shared()->lookup(keychain, scopedSecretService(), accountOf(credentialID));
}

SecretRead<QByteArray> CredentialSync::lookupSecret(const QUuid &credentialID)
{
    auto modern = lookupSecretIn(Keychain::dataProtection, credentialID);
    // Both "found" and "cannot tell" end the lookup here; only a definite "none" lets the legacy
    // keychain be asked.
    if (!modern.isNone())
        return modern;
    auto legacy = lookupSecretIn(Keychain::legacy, credentialID);
    // With no legacy value in hand there is nothing to move, and the legacy answer, none or cannot
    // tell, becomes the result.
    if (!legacy.isFound())
        return legacy;
    try {
        // An unconfirmed write is caught here too, since it is a kind of SecretStoreError.
        writeSecret(legacy.value(), credentialID);
    } catch (const SecretStoreError &error) {
        qCWarning(lcCredentials) << "moving a secret out of the legacy keychain failed:" << error.detail();
    }
    // This value was read before the move, so it is still good although writeSecret may have
    // removed the legacy item it came from.
    return legacy;
}

SecretPresence CredentialSync::completeness(const CredentialSet &credential)
{
    // Such a credential is complete without the keyring being asked, so a locked keyring does not
    // affect it.
    if (!credential.needsSecret())
        return SecretPresence::found({});
    const auto read = lookupSecret(credential.id());
    // The keyring is read once: the model judges with that answer, and the same read supplies the
    // reason when the verdict is "cannot tell".
    switch (credential.completeness(keptOf(read))) {
    case CredentialSet::Completeness::complete:
        return SecretPresence::found({});
    case CredentialSet::Completeness::incomplete:
        return SecretPresence::none();
    case CredentialSet::Completeness::cannotTell:
        break;
    }
    return read.withoutValueAs<std::monostate>();
}

// Also serves as the second half of a move, when lookupSecret or the reconciliation passes in a
// value just read from the legacy keychain.
void CredentialSync::writeSecret(const QByteArray &secret, const QUuid &credentialID)
{
    const auto store = SecretStore::shared();
    const QString service = scopedSecretService();
    const QString account = accountOf(credentialID);
    // Throwing here, before the removal below, keeps the legacy copy whenever the new item is
    // refused or unconfirmed. The sync setting is read at this moment, so rewriting an item also
    // applies the current setting to it.
    store->store(Keychain::dataProtection, {service, account, secret, isSyncEnabled()}).throwUnlessDone();
    // The legacy keychain is never written; its copy goes once the new item is safely stored.
    store->remove(Keychain::legacy, service, account);
}

void CredentialSync::deleteSecret(const QUuid &credentialID)
{
    // Copies of a damaged record kept aside go first (one may hold the slot's token); the slot's
    // own answer is told before theirs, and a copy left behind is found again by the next delete.
    std::exception_ptr copies;
    // The failure is held back so that the secret itself is still erased below.
    try {
        SecretRecordCoding::removeKeptAside(credentialID);
    } catch (const SecretStoreError &) {
        copies = std::current_exception();
    }
    const auto store = SecretStore::shared();
    const QString service = scopedSecretService();
    const QString account = accountOf(credentialID);
    // Both erases run before either answer is judged, so a refusal by one keychain does not stop
    // the attempt on the other. If the normal one refuses and the legacy one is unconfirmed, the
    // loop below reports the legacy answer first.
    const SecretWrite modern = store->erase(Keychain::dataProtection, service, account);
    const SecretWrite legacy = store->erase(Keychain::legacy, service, account);
    // A delete that may still land is not told as refused, even when the other one was.
    for (const SecretWrite &answer : {modern, legacy}) {
        if (answer.notConfirmedYet())
            answer.throwUnlessDone();
    }
    // No unconfirmed answer is left at this point, so these two report plain refusals, the normal
    // keychain's first.
    modern.throwUnlessDone();
    legacy.throwUnlessDone();
    if (copies)
        std::rethrow_exception(copies);
}

SecretPresence CredentialSync::secretKept(const QUuid &credentialID)
{
    // The first keychain that holds the secret or cannot tell settles the answer. "None" therefore
    // needs a clear "none" from both, which is what lets a caller take a delete as done.
    for (const Keychain keychain : {Keychain::dataProtection, Keychain::legacy}) {
        const auto read = lookupSecretIn(keychain, credentialID);
        if (read.isFound())
            return SecretPresence::found({});
        if (read.cannotTell())
            return read.withoutValueAs<std::monostate>();
    }
    return SecretPresence::none();
}

bool CredentialSync::isSyncEnabled()
{
    // The setting is stored per profile, so two profiles can differ.
    return UserDefaults::standard()
        .boolValue(ProfileSpace::currentScopedKey(QStringLiteral("credentialSyncEnabled")))
        .value_or(true);
}

QList<CredentialSync::Meta> CredentialSync::readAllMeta()
{
    // The status is dropped here: an empty list can mean no records or a keyring that could not
    // list them. Callers that act on missing records need the other overload.
    QList<Meta> records;
    readAllMeta(records);
    return records;
}

SecretStore::Status CredentialSync::readAllMeta(QList<Meta> &records)
{
    // Cleared before the keyring is asked, so a failed listing cannot leave an earlier call's
    // records in place.
    records.clear();
    QList<SecretStore::Item> items;
    const Status status = SecretStore::shared()->list(Keychain::dataProtection, scopedMetaService(), items);
    // A read like any other: a keyring that cannot list is heard by the window and the screens.
    KeyringAnswers::shared().note(status);
    if (status != Status::success)
        return status;
    for (const auto &item : items) {
        try {
            // Data that is not JSON turns into an empty object, which then fails on the missing
            // "id" and is skipped like any other undecodable record.
            records.append(fromJson<Meta>(QJsonDocument::fromJson(item.data).object()));
        } catch (const JsonDecodeError &) {
            // A record that does not decode is ignored by every reader.
        }
    }
    return Status::success;
}

// Checks neither the sync setting nor the credential type; publishMeta and
// restoreMissingCredentials do that before calling.
void CredentialSync::writeMeta(const Meta &meta)
{
    const QByteArray json = QJsonDocument(toJson(meta).toObject()).toJson(QJsonDocument::Compact);
    // The final `true` marks the item synchronisable whatever the setting says, since the record
    // exists to reach other computers.
    const SecretWrite answer
        = SecretStore::shared()->store(Keychain::dataProtection, {scopedMetaService(), accountOf(meta.id), json, true});
    if (!answer.isDone())
        qCWarning(lcCredentials) << "writing a credential record was not confirmed or refused, status"
                                 << static_cast<int>(answer.status());
}

void CredentialSync::deleteMeta(const QUuid &credentialID)
{
    const SecretWrite answer
        = SecretStore::shared()->erase(Keychain::dataProtection, scopedMetaService(), accountOf(credentialID));
    if (!answer.isDone())
        qCWarning(lcCredentials) << "removing a credential record was not confirmed or refused, status"
                                 << static_cast<int>(answer.status());
}

void CredentialSync::publishMeta(const CredentialSet &credential)
{
    if (!isSyncEnabled() || credential.type() == CredentialType::github)
        return;
    writeMeta(Meta::from(credential));
}

// Runs in two passes, first from records to local rows, then from local rows to records. The
// listing must succeed before either: an empty list from a failed read would make every local
// credential look unpublished.
SecretStore::Status CredentialSync::restoreMissingCredentials(ModelContext &context)
{
    if (!isSyncEnabled())
        return Status::success;
    // A keyring that cannot list the records is not one without records: nothing is restored or
    // published until it answers.
    QList<Meta> records;
    if (const Status listed = readAllMeta(records); listed != Status::success) {
        qCWarning(lcCredentials) << "credential records not reconciled, keyring status" << static_cast<int>(listed);
        return listed;
    }
    const auto local = context.fetch<CredentialSet>();
    QSet<QUuid> localIDs;
    for (const auto &credential : local)
        localIDs.insert(credential->id());
    // Holds the id of each decoded record, so the second pass also skips rows that the first one
    // has just restored.
    QSet<QUuid> publishedIDs;
    for (const Meta &record : records)
        publishedIDs.insert(record.id);

    // Remembers why the first pass stopped, so that the rows it has already made can be saved
    // before the status is returned.
    Status outcome = Status::success;
    bool inserted = false;
    for (const Meta &record : records) {
        if (localIDs.contains(record.id) || record.type == CredentialType::github)
            continue;
        // A credential is never made without its secret; the record is tried again next time.
        const auto secret = lookupSecret(record.id);
        // If the keyring cannot answer for one secret, the pass stops instead of asking for the
        // rest. This is a break and not a return because rows inserted so far still have to be
        // saved.
        if (secret.cannotTell()) {
            outcome = secret.status();
            break;
        }
        if (secret.isNone())
            continue;
        try {
            context.insert(record.makeCredential());
            // Added at once, so a second record with the same id does not make a second row.
            localIDs.insert(record.id);
            inserted = true;
        } catch (const PersistenceError &error) {
            qCWarning(lcCredentials) << "restoring a credential failed:" << error.message();
        }
    }
    if (inserted) {
        // One save covers all inserted rows. A failure is logged and does not change the returned
        // status, which speaks only for the keyring.
        try {
            context.save();
        } catch (const PersistenceError &error) {
            qCWarning(lcCredentials) << "saving restored credentials failed:" << error.message();
        }
    }
    // Publishing is skipped as well when the keyring stopped answering during the first pass.
    if (outcome != Status::success)
        return outcome;

    for (const auto &credential : local) {
        if (publishedIDs.contains(credential->id()) || credential->type() == CredentialType::github)
            continue;
        // Written again so the item carries the synchronisable attribute; for a secret found only in
        // the legacy keychain this one write is also its move. The legacy keychain is asked only
        // when the normal one answered that it has no such item.
        auto secret = lookupSecretIn(Keychain::dataProtection, credential->id());
        if (secret.isNone())
            secret = lookupSecretIn(Keychain::legacy, credential->id());
        // Records written so far stay. The remaining credentials still have none, so the next call
        // takes them up again.
        if (secret.cannotTell())
            return secret.status();
        if (secret.isFound()) {
            // A failed rewrite does not hold back the metadata record. On a computer without the
            // secret, the first pass skips that record and tries it again later.
            try {
                writeSecret(secret.value(), credential->id());
            } catch (const SecretStoreError &) { }
        }
        writeMeta(Meta::from(*credential));
    }
    return Status::success;
}

void CredentialSync::installSecretLookup()
{
    // From here on the model's own completeness question is answered through lookupSecret.
    CredentialSecretLookup::install(std::make_shared<KeyringSecretLookup>());
}
