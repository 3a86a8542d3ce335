/*
 * Converts MarketingField cases to and from their raw texts, with every lookup going through one
 * constant table.
 */
#include "app/model/MarketingField.h"

#include "app/model/RawTextTable.h"

namespace {

// The texts stand in the order of the enumerators; a case added there needs its text at the same
// position.
constexpr RawTextTable::Texts<8> fieldTexts {
    u"cta", u"award", u"stat1Value", u"stat1Label", u"stat2Value", u"stat2Label", u"stat3Value", u"stat3Label"};

} // namespace

QString rawValue(MarketingField field)
{
    return RawTextTable::rawValue(fieldTexts, field);
}

template <> std::optional<MarketingField> fromRaw<MarketingField>(QStringView text)
{
    return RawTextTable::fromRaw<MarketingField>(fieldTexts, text);
}

template <> const QList<MarketingField> &allCases<MarketingField>()
{
    static const QList<MarketingField> cases = RawTextTable::allCases<MarketingField, 8>();
    return cases;
}
