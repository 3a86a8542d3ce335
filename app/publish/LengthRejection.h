#pragma once

#include "app/model/Listing.h"
#include "app/model/ListingViolation.h"
#include "app/model/LocaleCode.h"

#include <QList>
#include <QString>
#include <optional>

// Reads a store's "too long" rejection of a listing text ("... full description ... too long
// ... language de-DE") as the over-limit violation the publish sheet already knows how to show.
namespace LengthRejection {

// One Google Play violation of the named field in the project locale the text names; none when
// the text is no such rejection or names no locale of the project.
std::optional<QList<ListingViolation>> tooLongViolations(
    const QString &errorText, const Listing &listing, const QList<LocaleCode> &locales);

} // namespace LengthRejection
