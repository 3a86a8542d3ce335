#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// When the file was last modified; none when it cannot be read (missing, no permission).
std::optional<QDateTime> fileModificationDate(const QString &path);
