/*
 * Converts the publish mode to and from its raw text through one shared table.
 */
#include "app/model/ExistingContentMode.h"

#include "app/model/RawTextTable.h"

namespace {

// Listed in the enum's declaration order; a new case needs its text at the matching position and a
// higher count here and in allCases.
constexpr RawTextTable::Texts<3> modeTexts {u"changedOnly", u"append", u"replace"};

} // namespace

QString rawValue(ExistingContentMode mode)
{
    return RawTextTable::rawValue(modeTexts, mode);
}

template <> std::optional<ExistingContentMode> fromRaw<ExistingContentMode>(QStringView text)
{
    return RawTextTable::fromRaw<ExistingContentMode>(modeTexts, text);
}

template <> const QList<ExistingContentMode> &allCases<ExistingContentMode>()
{
    static const QList<ExistingContentMode> cases = RawTextTable::allCases<ExistingContentMode, 3>();
    return cases;
}
