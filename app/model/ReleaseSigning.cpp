/*
 * Converts the signing choice to and from its stored text and JSON, with one text table behind
 * both directions.
 */
#include "app/model/ReleaseSigning.h"

#include "app/model/RawTextTable.h"

namespace {

// Linked to the enum by position alone: entry 0 is `automatic`, entry 1 `manual`.
constexpr RawTextTable::Texts<2> texts {u"automatic", u"manual"};

} // namespace

QString rawValue(ReleaseSigning value)
{
    return RawTextTable::rawValue(texts, value);
}

template <> std::optional<ReleaseSigning> fromRaw<ReleaseSigning>(QStringView text)
{
    return RawTextTable::fromRaw<ReleaseSigning>(texts, text);
}

template <> const QList<ReleaseSigning> &allCases<ReleaseSigning>()
{
    // Static because callers get a reference.
    static const QList<ReleaseSigning> cases = RawTextTable::allCases<ReleaseSigning, 2>();
    return cases;
}

QJsonValue toJson(ReleaseSigning value)
{
    return rawValue(value);
}

void fromJson(const QJsonValue &json, ReleaseSigning &out)
{
    RawTextTable::fromJson(texts, json, out, "releaseSigning");
}
