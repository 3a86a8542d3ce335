/*
 * Builds a violation's id, which leaves out the two counts, and its hash, which takes them in.
 */
#include "app/model/ListingViolation.h"

QString ListingViolation::id() const
{
    return rawValue(family) + u'|' + locale.rawValue + u'|' + rawValue(field);
}

size_t qHash(const ListingViolation &violation, size_t seed) noexcept
{
    return qHashMulti(seed, violation.family, violation.locale, violation.field, violation.charCount, violation.limit);
}
