/*
 * Decodes bytes strictly: one malformed UTF-8 sequence gives nullopt rather than text with
 * replacement characters, while empty input gives an empty string.
 */
#include "app/ui/import/ImportFromStoreViewParts.h"

#include <QStringDecoder>

namespace ImportFromStoreViewParts {

std::optional<QString> decodedUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts lazily, on assignment to a QString, so the text must exist before
    // hasError() is asked.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace ImportFromStoreViewParts
