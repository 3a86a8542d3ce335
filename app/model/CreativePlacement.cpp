/*
 * Converts the placement to and from its raw text and JSON, with one text table behind both
 * directions so that written and read names cannot drift apart.
 */
#include "app/model/CreativePlacement.h"

#include "app/model/RawTextTable.h"

namespace {

// The texts stand in the enum's declaration order; keep both in step when adding a case, along
// with the count of 2 here and in allCases.
constexpr RawTextTable::Texts<2> placementTexts {u"header", u"searchResults"};

} // namespace

QString rawValue(CreativePlacement placement)
{
    return RawTextTable::rawValue(placementTexts, placement);
}

template <> std::optional<CreativePlacement> fromRaw<CreativePlacement>(QStringView text)
{
    return RawTextTable::fromRaw<CreativePlacement>(placementTexts, text);
}

template <> const QList<CreativePlacement> &allCases<CreativePlacement>()
{
    static const QList<CreativePlacement> cases = RawTextTable::allCases<CreativePlacement, 2>();
    return cases;
}

QJsonValue toJson(CreativePlacement placement)
{
    return rawValue(placement);
}

void fromJson(const QJsonValue &json, CreativePlacement &out)
{
    RawTextTable::fromJson(placementTexts, json, out, "creative placement");
}
