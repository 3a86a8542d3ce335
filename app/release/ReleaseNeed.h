#pragma once

#include "app/model/CredentialType.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// One thing a release can lack before it can start, with the texts that tell the user what it
// is, why it is needed and how to get it. Raw values are the case names.
enum class ReleaseNeed {
    appStoreConnectKey,
    playServiceAccount,
    distributionCertificate,
    provisioningProfile,
    appleTeamID,
    androidKeystore,
};

QString rawValue(ReleaseNeed need);
template <> std::optional<ReleaseNeed> fromRaw<ReleaseNeed>(QStringView text);
template <> const QList<ReleaseNeed> &allCases<ReleaseNeed>();

inline size_t qHash(ReleaseNeed need, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(need), seed);
}

namespace ReleaseNeeds {

// The type of stored credential that satisfies the need; none for the others.
std::optional<CredentialType> credentialType(ReleaseNeed need);
QString title(ReleaseNeed need);
QString explanation(ReleaseNeed need);
QStringList steps(ReleaseNeed need);
// The keystore's steps once one is held (made here or chosen): the button that makes one is gone
// then, and what is left is to name its key and passwords, or to choose another file.
QStringList keystoreHeldSteps();

struct HelpLink
{
    QString title;
    QUrl url;
    friend bool operator==(const HelpLink &, const HelpLink &) = default;
};
// The outside page where the user gets the thing.
std::optional<HelpLink> helpLink(ReleaseNeed need);

// The store's noun after "Choose your ".
QString storeNoun(CredentialType type);

// A page of a console the texts send people to: the console's web address and the path.
QUrl appStoreConnectPage(const QString &path);
QUrl cloudConsolePage(const QString &path);
QUrl appleDeveloperPage(const QString &path);
QUrl playConsolePage(const QString &path);

} // namespace ReleaseNeeds
