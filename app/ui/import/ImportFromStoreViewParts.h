#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Text helpers the import sheet's model files share.
namespace ImportFromStoreViewParts {

// Spaces and tabs from both ends; line breaks stay.
QString trimSpaces(const QString &text);
// The bytes as UTF-8 text; nothing when they are not.
std::optional<QString> decodedUtf8(const QByteArray &bytes);

} // namespace ImportFromStoreViewParts
