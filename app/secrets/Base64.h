#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Base64 as the secrets files store it: the standard alphabet with padding and no line breaks.
namespace Base64 {

// Decodes only well-formed text: standard alphabet, a length that is a multiple of four, and "="
// only as the last one or two characters. Anything else gives nothing.
std::optional<QByteArray> decodeStrict(QByteArrayView text);

} // namespace Base64
