#include "app/release/ReleaseText.h"
#include "app/core/Utf8.h"

#include <QFile>
#include <QStringDecoder>

namespace ReleaseText {

std::optional<QString> readUtf8File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return strictUtf8(file.readAll());
}

QString platformWord(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? QStringLiteral("android") : QStringLiteral("ios");
}

} // namespace ReleaseText
