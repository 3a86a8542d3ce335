#include "app/release/ReleaseText.h"

#include <QFile>
#include <QStringDecoder>

namespace ReleaseText {

std::optional<QString> readUtf8File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString platformWord(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? QStringLiteral("android") : QStringLiteral("ios");
}

} // namespace ReleaseText
