#pragma once

#include <QString>

// File sizes as people read them: decimal units (1 KB = 1000 bytes), whole kilobytes, one decimal
// for megabytes and two for larger units, trailing zeros dropped ("500.1 MB", "1.2 GB", "12 KB").
namespace ByteCount {

QString fileText(qint64 bytes);

} // namespace ByteCount
