/*
 * Converts between Orientation and its raw text, for plain strings and JSON alike, with all
 * conversions drawing on one table.
 */
#include "app/model/Orientation.h"

#include "app/model/RawTextTable.h"

namespace {

// Listed in the enumerators' order; a new enumerator needs its text here and a higher count here
// and in allCases.
constexpr RawTextTable::Texts<2> orientationTexts {u"portrait", u"landscape"};

} // namespace

QString rawValue(Orientation orientation)
{
    return RawTextTable::rawValue(orientationTexts, orientation);
}

template <> std::optional<Orientation> fromRaw<Orientation>(QStringView text)
{
    return RawTextTable::fromRaw<Orientation>(orientationTexts, text);
}

template <> const QList<Orientation> &allCases<Orientation>()
{
    static const QList<Orientation> cases = RawTextTable::allCases<Orientation, 2>();
    return cases;
}

QJsonValue toJson(Orientation orientation)
{
    return rawValue(orientation);
}

void fromJson(const QJsonValue &json, Orientation &out)
{
    RawTextTable::fromJson(orientationTexts, json, out, "orientation");
}
