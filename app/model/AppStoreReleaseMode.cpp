/*
 * Converts the release modes to and from their stored texts, with all three functions delegating
 * to the shared table helpers.
 */
#include "app/model/AppStoreReleaseMode.h"

#include "app/model/RawTextTable.h"

namespace {

// Kept in the order of the enumerators; a new mode needs its text here and the count raised.
constexpr RawTextTable::Texts<3> texts {u"manual", u"automatic", u"scheduled"};

} // namespace

QString rawValue(AppStoreReleaseMode value)
{
    return RawTextTable::rawValue(texts, value);
}

template <> std::optional<AppStoreReleaseMode> fromRaw<AppStoreReleaseMode>(QStringView text)
{
    return RawTextTable::fromRaw<AppStoreReleaseMode>(texts, text);
}

template <> const QList<AppStoreReleaseMode> &allCases<AppStoreReleaseMode>()
{
    static const QList<AppStoreReleaseMode> cases = RawTextTable::allCases<AppStoreReleaseMode, 3>();
    return cases;
}
