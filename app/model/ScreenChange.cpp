/*
 * Converts screenshot comparison results to and from their raw texts through one table.
 */
#include "app/model/ScreenChange.h"

#include "app/model/RawTextTable.h"

namespace {

// In enum order; entry 2 is "new" although its case is `new_`, because `new` is a C++ keyword.
constexpr RawTextTable::Texts<4> changeTexts {u"same", u"changed", u"new", u"removed"};

} // namespace

QString rawValue(ScreenChange change)
{
    return RawTextTable::rawValue(changeTexts, change);
}

template <> std::optional<ScreenChange> fromRaw<ScreenChange>(QStringView text)
{
    return RawTextTable::fromRaw<ScreenChange>(changeTexts, text);
}

template <> const QList<ScreenChange> &allCases<ScreenChange>()
{
    static const QList<ScreenChange> cases = RawTextTable::allCases<ScreenChange, 4>();
    return cases;
}
