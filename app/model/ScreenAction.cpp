/*
 * Converts upload actions to and from their raw texts through one table.
 */
#include "app/model/ScreenAction.h"

#include "app/model/RawTextTable.h"

namespace {

// Position ties each text to its case, so reordering the enum alone would mislabel actions: entry
// 4 is `resend`.
constexpr RawTextTable::Texts<6> actionTexts {u"keep", u"replace", u"add", u"remove", u"resend", u"skip"};

} // namespace

QString rawValue(ScreenAction action)
{
    return RawTextTable::rawValue(actionTexts, action);
}

template <> std::optional<ScreenAction> fromRaw<ScreenAction>(QStringView text)
{
    return RawTextTable::fromRaw<ScreenAction>(actionTexts, text);
}

template <> const QList<ScreenAction> &allCases<ScreenAction>()
{
    static const QList<ScreenAction> cases = RawTextTable::allCases<ScreenAction, 6>();
    return cases;
}
