/*
 * Words the distance between two moments by trying units from years down to seconds and using the
 * first that fits. Months count as 30 days and years as 365.
 */
#include "app/ui/publish/RelativeDate.h"

#include <cstdlib>

namespace RelativeDate {

QString format(const QDateTime &moment, const QDateTime &now)
{
    const qint64 seconds = moment.secsTo(now);
    const qint64 distance = std::llabs(seconds);
    if (distance < 1)
        return QStringLiteral("now");
    struct Unit
    {
        qint64 seconds;
        const char *singular;
        const char *plural;
    };
    static const Unit units[] = {
        {365LL * 24 * 3600, "year", "years"},
        {30LL * 24 * 3600, "month", "months"},
        {7LL * 24 * 3600, "week", "weeks"},
        {24LL * 3600, "day", "days"},
        {3600, "hour", "hours"},
        {60, "minute", "minutes"},
        {1, "second", "seconds"},
    };
    // Division drops the remainder: 45 days is less than a year but holds one 30-day month, giving
    // "1 month ago".
    for (const Unit &unit : units) {
        if (distance < unit.seconds)
            continue;
        const qint64 count = distance / unit.seconds;
        const QString amount
            = QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? unit.singular : unit.plural);
        // A positive difference means the moment lies before `now`.
        return seconds > 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

} // namespace RelativeDate
