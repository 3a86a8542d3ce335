#include "app/secrets/SecretRecordCoding.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/SecretWrite.h"

#include "app/secrets/CredentialSync.h"

#include "app/core/SecretStore.h"
#include "app/model/ProfileSpace.h"

#include <QJsonDocument>
#include <cmath>

namespace SecretRecordCoding {

namespace {

// "<SLOT>.damaged": the first copy's account; the next ones add "-2", "-3" and so on.
QString asideBase(const QUuid &slot)
{
    return slot.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".damaged");
}

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

} // namespace

SecretRead<QByteArray> secret(const QUuid &slot)
{
    return CredentialSync::lookupSecret(slot);
}

QString keepAside(const QUuid &slot)
{
    using Keychain = SecretStore::Keychain;
    using Status = SecretStore::Status;
    const SecretRead<QByteArray> kept = CredentialSync::lookupSecret(slot);
    if (kept.isNone())
        return {};
    if (kept.cannotTell())
        throw SecretStoreError(kept.status());
    const auto store = SecretStore::shared();
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const QString base = asideBase(slot);
    // A bound well past any number of copies a person makes; it only keeps a keyring that answers
    // "found" to everything from holding the loop.
    constexpr int maximumCopies = 1000;
    for (int number = 1; number <= maximumCopies; ++number) {
        const QString account = number == 1 ? base : base + QStringLiteral("-%1").arg(number);
        const SecretRead<QByteArray> taken = store->lookup(Keychain::dataProtection, service, account);
        // Kept aside already (an earlier try whose copy the keyring had not confirmed, then made):
        // one copy is enough.
        if (taken.isFound() && taken.value() == kept.value())
            return account;
        if (taken.isFound())
            continue;
        if (taken.cannotTell())
            throw SecretStoreError(taken.status());
        // Not synchronisable: the copy is for this computer's keyring, to be looked at or thrown away.
        store->store(Keychain::dataProtection, {service, account, kept.value(), false}).throwUnlessDone();
        return account;
    }
    throw SecretStoreError(Status::failed);
}

bool isKeptAsideOf(const QString &account, const QUuid &slot)
{
    const QString base = asideBase(slot);
    if (account == base)
        return true;
    if (!account.startsWith(base + QLatin1Char('-')))
        return false;
    // Only the numbers keepAside writes: 2 and up, without leading zeros.
    const QStringView number = QStringView(account).mid(base.size() + 1);
    bool isNumber = false;
    const int value = number.toInt(&isNumber);
    return isNumber && value >= 2 && number == QString::number(value);
}

void removeKeptAside(const QUuid &slot)
{
    using Keychain = SecretStore::Keychain;
    const auto store = SecretStore::shared();
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    QList<SecretStore::Item> items;
    const SecretStore::Status listed = store->list(Keychain::dataProtection, service, items);
    KeyringAnswers::shared().note(listed);
    if (listed != SecretStore::Status::success)
        throw SecretStoreError(listed);
    for (const SecretStore::Item &item : std::as_const(items)) {
        if (isKeptAsideOf(item.account, slot))
            store->erase(Keychain::dataProtection, service, item.account).throwUnlessDone();
    }
}

void save(const QJsonValue &record, const QUuid &slot)
{
    CredentialSync::writeSecret(QJsonDocument(record.toObject()).toJson(QJsonDocument::Compact), slot);
}

double secondsSinceReference(const QDateTime &date)
{
    return static_cast<double>(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime dateFromSeconds(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        throw JsonDecodeError(key + QStringLiteral(": expected a number"));
    return referenceDate().addMSecs(std::llround(value.toDouble() * 1000.0));
}

} // namespace SecretRecordCoding
