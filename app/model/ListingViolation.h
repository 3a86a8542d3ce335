#pragma once

#include "app/model/Listing.h"

// A text longer than its store allows, measured in UTF-16 code units.
struct ListingViolation
{
    PlatformFamily family = PlatformFamily::apple;
    LocaleCode locale;
    Listing::Field field = Listing::Field::name;
    int charCount = 0;
    int limit = 0;

    // "<family>|<locale>|<field>"
    QString id() const;

    friend bool operator==(const ListingViolation &, const ListingViolation &) = default;
};

size_t qHash(const ListingViolation &violation, size_t seed = 0) noexcept;
