/*
 * Maps the after-upload choice to and from its stored text and JSON, using a single table for both
 * directions.
 */
#include "app/model/ReleaseSubmission.h"

#include "app/model/RawTextTable.h"

namespace {

// Same order as the enum, because no entry names its case: entry 1, "testFlight", belongs to
// `testFlight`.
constexpr RawTextTable::Texts<3> texts {u"automatic", u"testFlight", u"manual"};

} // namespace

QString rawValue(ReleaseSubmission value)
{
    return RawTextTable::rawValue(texts, value);
}

template <> std::optional<ReleaseSubmission> fromRaw<ReleaseSubmission>(QStringView text)
{
    return RawTextTable::fromRaw<ReleaseSubmission>(texts, text);
}

template <> const QList<ReleaseSubmission> &allCases<ReleaseSubmission>()
{
    // Built on the first call and kept, as a reference is returned.
    static const QList<ReleaseSubmission> cases = RawTextTable::allCases<ReleaseSubmission, 3>();
    return cases;
}

QJsonValue toJson(ReleaseSubmission value)
{
    return rawValue(value);
}

void fromJson(const QJsonValue &json, ReleaseSubmission &out)
{
    RawTextTable::fromJson(texts, json, out, "releaseSubmission");
}
