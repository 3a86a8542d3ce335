#pragma once

#include "app/model/RawValue.h"

#include <QList>
#include <QString>

// The marketing texts of a poster screen; the raw text (the case name) is the last part of the
// project's marketing-text keys ("2|en-US|stat1Value").
enum class MarketingField {
    cta,
    award,
    stat1Value,
    stat1Label,
    stat2Value,
    stat2Label,
    stat3Value,
    stat3Label,
};

QString rawValue(MarketingField field);
template <> std::optional<MarketingField> fromRaw<MarketingField>(QStringView text);
template <> const QList<MarketingField> &allCases<MarketingField>();
