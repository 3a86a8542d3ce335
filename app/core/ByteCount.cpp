/*
 * Formats a byte count in decimal units, 1000 bytes to the KB, with the default locale's number
 * style.
 */
#include "app/core/ByteCount.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace ByteCount {

QString fileText(qint64 bytes)
{
    if (bytes == 0)
        return QCoreApplication::translate("ByteCount", "Zero KB");
    const QLocale locale;
    if (std::llabs(bytes) < 1000) {
        return bytes == 1 ? QCoreApplication::translate("ByteCount", "1 byte")
                          : QCoreApplication::translate("ByteCount", "%1 bytes").arg(locale.toString(bytes));
    }
    struct Unit
    {
        const char *name;
        int decimals;
    };
    // The decimals belong to the unit, so the figure gets finer as units grow.
    static const Unit units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // Move up a unit once the rounded figure would read 1000 or more ("1 MB", not "1000 KB").
    while (unit + 1 < int(std::size(units))) {
        const double scale = std::pow(10.0, units[unit].decimals);
        // 999,960 bytes is 999.96 KB, which rounds to 1000 with no decimals, so it moves up and
        // becomes "1 MB"; 999,400 stays "999 KB".
        if (std::abs(std::round(value * scale) / scale) < 1000.0)
            break;
        value /= 1000.0;
        ++unit;
    }
    QString number = locale.toString(value, 'f', units[unit].decimals);
    if (units[unit].decimals > 0) {
        const QString point = locale.decimalPoint();
        // Cuts only zeros after the decimal point: "1.50" becomes "1.5", while "2.00" becomes "2."
        // and loses its point below.
        while (number.endsWith(QLatin1Char('0')) && number.contains(point))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + QLatin1Char(' ') + QString::fromLatin1(units[unit].name);
}

} // namespace ByteCount
