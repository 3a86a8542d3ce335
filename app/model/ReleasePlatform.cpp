#include "app/model/ReleasePlatform.h"

#include "app/model/RawTextTable.h"

namespace {

constexpr RawTextTable::Texts<2> texts {u"ios", u"android"};

} // namespace

QString rawValue(ReleasePlatform value)
{
    return RawTextTable::rawValue(texts, value);
}

template <> std::optional<ReleasePlatform> fromRaw<ReleasePlatform>(QStringView text)
{
    return RawTextTable::fromRaw<ReleasePlatform>(texts, text);
}

template <> const QList<ReleasePlatform> &allCases<ReleasePlatform>()
{
    static const QList<ReleasePlatform> cases = RawTextTable::allCases<ReleasePlatform, 2>();
    return cases;
}

QJsonValue toJson(ReleasePlatform value)
{
    return rawValue(value);
}

void fromJson(const QJsonValue &json, ReleasePlatform &out)
{
    RawTextTable::fromJson(texts, json, out, "releasePlatform");
}
