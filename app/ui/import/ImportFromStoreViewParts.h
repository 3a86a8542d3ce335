#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Text helpers the import sheet's model files share.
namespace ImportFromStoreViewParts {

// The bytes as UTF-8 text; nothing when they are not.
std::optional<QString> decodedUtf8(const QByteArray &bytes);

} // namespace ImportFromStoreViewParts
