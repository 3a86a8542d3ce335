#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"

#include <QHashFunctions>
#include <QString>

// Which kind of account a credential set is: an App Store Connect API key, a Google Play service
// account, or a GitHub account.
enum class CredentialType {
    appStoreConnect,
    googlePlay,
    github,
};

QString rawValue(CredentialType value);
template <> std::optional<CredentialType> fromRaw<CredentialType>(QStringView text);
template <> const QList<CredentialType> &allCases<CredentialType>();

QJsonValue toJson(CredentialType value);
void fromJson(const QJsonValue &json, CredentialType &out);

inline size_t qHash(CredentialType value, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(value), seed);
}
