/*
 * Converts the workflow trigger to and from its stored text and JSON; both directions read the
 * same table.
 */
#include "app/model/ReleaseTrigger.h"

#include "app/model/RawTextTable.h"

namespace {

// Entries follow the enum's order, so a new case needs its text at the matching position: 0 is
// `tag`, 1 is `mainPush`.
constexpr RawTextTable::Texts<2> texts {u"tag", u"mainPush"};

} // namespace

QString rawValue(ReleaseTrigger value)
{
    return RawTextTable::rawValue(texts, value);
}

template <> std::optional<ReleaseTrigger> fromRaw<ReleaseTrigger>(QStringView text)
{
    return RawTextTable::fromRaw<ReleaseTrigger>(texts, text);
}

template <> const QList<ReleaseTrigger> &allCases<ReleaseTrigger>()
{
    static const QList<ReleaseTrigger> cases = RawTextTable::allCases<ReleaseTrigger, 2>();
    return cases;
}

QJsonValue toJson(ReleaseTrigger value)
{
    return rawValue(value);
}

void fromJson(const QJsonValue &json, ReleaseTrigger &out)
{
    RawTextTable::fromJson(texts, json, out, "releaseTrigger");
}
