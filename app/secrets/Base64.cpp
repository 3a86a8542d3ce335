/*
 * Checks length, padding and alphabet itself, then lets Qt decode what passed.
 */
#include "app/secrets/Base64.h"

namespace Base64 {

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

} // namespace

std::optional<QByteArray> decodeStrict(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    // Non-empty text has at least four characters here, so both indexes exist. "QQ==" has padding
    // 2; "Q=Q=" has padding 1, and its inner "=" fails the alphabet check below.
    if (size > 0 && text[size - 1] == '=')
        padding = (text[size - 2] == '=') ? 2 : 1;
    for (qsizetype i = 0; i < size - padding; ++i) {
        if (!inAlphabet(text[i]))
            return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace Base64
