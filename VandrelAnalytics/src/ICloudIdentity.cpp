/*
 * Decides whether this process may ask for a cloud user's record, answers the lookup with an error
 * in either case, and reads back a digest cached for a container. The entitlement check goes
 * through the process's own entitlement values.
 */
#include "ICloudIdentity.h"

#include "Entitlements.h"

#include <QCryptographicHash>
#include <QTimer>

namespace vandrel {

ICloudUserRecordFetching::~ICloudUserRecordFetching() = default;

bool isCloudKitContainerEntitled(const QString &container)
{
    return vandrel::isCloudKitContainerEntitled(
        container, entitlementValue(kICloudContainersEntitlement), entitlementValue(kICloudServicesEntitlement));
}

void CloudKitUserRecordFetcher::fetchUserRecordName(const QString &container, std::function<void(Result)> done)
{
    Result result = ICloudIdentityError::unavailable;
    if (!isCloudKitContainerEntitled(container))
        result = ICloudIdentityError::notEntitled;
    // Posted with a zero timer so `done` never runs inside this call; it needs a running event
    // loop on the calling thread.
    QTimer::singleShot(0, [done = std::move(done), result] { done(result); });
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// An absent container entry compares unequal, so it also yields nothing.
std::optional<QString> cachedICloudId(const QString &container, const Defaults &defaults)
{
    if (defaults.string(QStringLiteral("VandrelAnalytics_icloudContainer")) != container)
        return std::nullopt;
    return defaults.string(QStringLiteral("VandrelAnalytics_icloudId"));
}

} // namespace vandrel
