/*
 * Reads size-limited UTF-8 text from a code folder and gives the word for a platform.
 */
#include "app/release/ReleaseText.h"
#include "app/core/FolderFile.h"
#include "app/core/Utf8.h"

namespace ReleaseText {

std::optional<QString> readUtf8File(const QString &folder, const QString &path, qint64 maxBytes)
{
    const std::optional<QByteArray> bytes = FolderFile::tryRead(folder, path, maxBytes);
    // A refused read and invalid UTF-8 both end as nothing, so callers can't tell them apart.
    if (!bytes)
        return std::nullopt;
    return strictUtf8(*bytes);
}

QString platformWord(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? QStringLiteral("android") : QStringLiteral("ios");
}

} // namespace ReleaseText
