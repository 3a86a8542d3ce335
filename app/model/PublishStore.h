#pragma once

#include "app/model/JsonCoding.h"
#include "app/model/RawValue.h"
#include "app/model/TargetPlatform.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

// The store a publish record is for. Each platform belongs to exactly one store: the Apple family
// to the App Store ("asc"), the Google family to Google Play ("play").
enum class PublishStore {
    asc,
    play,
};

QString rawValue(PublishStore store);
template <> std::optional<PublishStore> fromRaw<PublishStore>(QStringView text);
template <> const QList<PublishStore> &allCases<PublishStore>();

// The store's platforms, in platform order.
QList<TargetPlatform> platforms(PublishStore store);
PublishStore publishStore(TargetPlatform platform);

QJsonValue toJson(PublishStore store);
void fromJson(const QJsonValue &json, PublishStore &out);

inline size_t qHash(PublishStore store, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(store), seed);
}
