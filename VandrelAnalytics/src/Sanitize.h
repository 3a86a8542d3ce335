#pragma once

#include "Internal.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace vandrel::sanitize {

// Lower-case fragments that mark a key as a credential or personal data.
VANDREL_INTERNAL const QSet<QString> &sensitiveKeyFragments();
// The top-level keys of an event row other than "properties".
VANDREL_INTERNAL const QSet<QString> &reservedRowKeys();

VANDREL_INTERNAL bool isSensitiveKey(const QString &key);
// Replaces the values of sensitive keys with "<redacted>", in maps at any depth, also inside lists.
VANDREL_INTERNAL QVariant redactSensitive(const QVariant &value);
VANDREL_INTERNAL std::optional<QVariantMap> redactSensitive(const std::optional<QVariantMap> &properties);
// Keeps the top-level entries that can be written as JSON.
VANDREL_INTERNAL QVariantMap jsonSafeProperties(const QVariantMap &properties);
VANDREL_INTERNAL bool isUnreservedKey(const QString &key);

// Redaction then the JSON filter; nothing when nothing is left.
VANDREL_INTERNAL std::optional<QVariantMap> redactedForRow(const std::optional<QVariantMap> &properties);

} // namespace vandrel::sanitize
