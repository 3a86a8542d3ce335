/*
 * Ties each publish store to its raw text, its JSON form and its platforms. The platform family
 * decides the store, and the reverse list is built from that same rule.
 */
#include "app/model/PublishStore.h"

#include "app/model/RawTextTable.h"

namespace {

// In the order of the PublishStore enumerators.
constexpr RawTextTable::Texts<2> storeTexts {u"asc", u"play"};

} // namespace

QString rawValue(PublishStore store)
{
    return RawTextTable::rawValue(storeTexts, store);
}

template <> std::optional<PublishStore> fromRaw<PublishStore>(QStringView text)
{
    return RawTextTable::fromRaw<PublishStore>(storeTexts, text);
}

template <> const QList<PublishStore> &allCases<PublishStore>()
{
    static const QList<PublishStore> cases = RawTextTable::allCases<PublishStore, 2>();
    return cases;
}

QList<TargetPlatform> platforms(PublishStore store)
{
    QList<TargetPlatform> result;
    for (const TargetPlatform platform : allCases<TargetPlatform>()) {
        // Asks publishStore() for each platform instead of keeping a second table, so the two
        // directions cannot disagree.
        if (publishStore(platform) == store)
            result.append(platform);
    }
    return result;
}

PublishStore publishStore(TargetPlatform platform)
{
    // Whatever is not in the Apple family counts as Google Play, a newly added family included.
    return family(platform) == PlatformFamily::apple ? PublishStore::asc : PublishStore::play;
}

QJsonValue toJson(PublishStore store)
{
    return rawValue(store);
}

void fromJson(const QJsonValue &json, PublishStore &out)
{
    RawTextTable::fromJson(storeTexts, json, out, "publish store");
}
