#include "app/secrets/KeychainStore.h"

#include "app/core/UserDefaults.h"
#include "app/model/ProfileSpace.h"

#include <QJsonArray>
#include <QJsonValue>

namespace KeychainStore {

namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

QString scopedService()
{
    return ProfileSpace::currentScopedKey(service());
}

} // namespace

QString rawValue(Account account)
{
    switch (account) {
    case Account::anthropicOAuthAccessToken:
        return QStringLiteral("anthropicOAuthAccessToken");
    case Account::ascKeyID:
        return QStringLiteral("ascKeyID");
    case Account::ascIssuerID:
        return QStringLiteral("ascIssuerID");
    case Account::ascPrivateKeyP8:
        return QStringLiteral("ascPrivateKeyP8");
    case Account::playServiceAccountJSON:
        return QStringLiteral("playServiceAccountJSON");
    }
    return {};
}

DecodeFailure::DecodeFailure()
    : BrevanoError(QStringLiteral("Could not decode keychain value"), QStringLiteral("keychain value not encodable"))
{ }

QString service()
{
    return QStringLiteral("com.vandrelstudio.vandrelstore");
}

QString tombstoneKey()
{
    return QStringLiteral("keychain.tombstoned");
}

QSet<QString> tombstones()
{
    const auto value = UserDefaults::standard().value(ProfileSpace::currentScopedKey(tombstoneKey()));
    if (!value || !value->isArray())
        return {};
    QSet<QString> accounts;
    for (const QJsonValue &entry : value->toArray()) {
        if (!entry.isString())
            return {};
        accounts.insert(entry.toString());
    }
    return accounts;
}

void saveTombstones(const QSet<QString> &accounts)
{
    QJsonArray array;
    for (const QString &account : accounts)
        array.append(account);
    UserDefaults::standard().setValue(ProfileSpace::currentScopedKey(tombstoneKey()), array);
}

SecretRead<QByteArray> read(Account account)
{
    const QString name = rawValue(account);
    if (tombstones().contains(name))
        return SecretRead<QByteArray>::none();
    return SecretStore::shared()->lookup(Keychain::dataProtection, scopedService(), name);
}

SecretRead<QByteArray> readItem(Account account)
{
    return SecretStore::shared()->lookup(Keychain::dataProtection, scopedService(), rawValue(account));
}

void set(const QByteArray &bytes, Account account)
{
    const QString name = rawValue(account);
    QSet<QString> hidden = tombstones();
    hidden.remove(name);
    saveTombstones(hidden);
    // The store updates in place, or adds the new synchronisable item before it drops a this-computer
    // copy, so a refused write leaves the previous value where it was.
    SecretStore::shared()->store(Keychain::dataProtection, {scopedService(), name, bytes, true}).throwUnlessDone();
}

KeyBundleProfile::TokenAccess subscriptionTokenAccess()
{
    return {[] { return read(Account::anthropicOAuthAccessToken); },
        [](const QByteArray &token) { set(token, Account::anthropicOAuthAccessToken); }};
}

SecretWrite remove(Account account)
{
    const QString name = rawValue(account);
    QSet<QString> hidden = tombstones();
    hidden.insert(name);
    saveTombstones(hidden);
    const auto store = SecretStore::shared();
    const QString scoped = scopedService();
    // Not confirmed, the keyring layer makes it again once the keyring answers, if it did not land:
    // the user asked for it, whether or not the screen that asked is still open.
    const SecretWrite answer = store->erase(Keychain::dataProtection, scoped, name, SecretStore::Unconfirmed::makeAgain);
    if (answer.isRefused()) {
        // Blank what could not be removed; the tombstone hides the account either way. A removal
        // that may still land is left to land: the keyring answers nothing else meanwhile.
        QByteArray existing;
        if (store->find(Keychain::dataProtection, scoped, name, existing) == Status::success)
            store->write(Keychain::dataProtection, {scoped, name, {}, true});
    }
    return answer;
}

} // namespace KeychainStore
