#pragma once

#include <QDateTime>
#include <QString>

// "2 days ago", "in 3 hours", "now": a moment told relative to another, in the largest whole
// unit that fits (seconds up to years), the way the desktop's relative date formatter words it.
namespace RelativeDate {

QString format(const QDateTime &moment, const QDateTime &now);

} // namespace RelativeDate
