#pragma once

#include "Internal.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace vandrel {

// A row as built by the framework: keys in the order they were added, so the bytes a row turns
// into are predictable.
class VANDREL_INTERNAL Row
{
public:
    Row() = default;

    // Replaces an existing key in place, else appends.
    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);
    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;
    const QList<QPair<QString, QVariant>> &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }

    static Row fromMap(const QVariantMap &map);
    QVariantMap toMap() const;

private:
    QList<QPair<QString, QVariant>> m_entries;
};

// The framework's own JSON writer. Its output is fixed to the byte: no whitespace, keys of a Row in
// their order and of a map in sorted order, "/" written as "\/", control characters as \b \f \n
// \r \t or \u00xx, everything else as raw UTF-8. Valid values are text, Booleans, finite numbers,
// null (an invalid QVariant or nullptr), and lists and maps with text keys of the same; anything
// else (dates, URLs, raw bytes, NaN) makes the whole value invalid.
namespace json {

VANDREL_INTERNAL bool isValid(const QVariant &value);
VANDREL_INTERNAL std::optional<QByteArray> write(const QVariant &value);
VANDREL_INTERNAL std::optional<QByteArray> write(const Row &row);
// A text as a JSON string literal, quotes included.
VANDREL_INTERNAL QByteArray quote(const QString &text);

// Parses one JSON object; nothing when the bytes are not JSON or the top level is not an object.
VANDREL_INTERNAL std::optional<QVariantMap> parseObject(const QByteArray &bytes);
// Parses a JSON array whose every element is an object; nothing otherwise.
VANDREL_INTERNAL std::optional<QList<QVariantMap>> parseArrayOfObjects(const QByteArray &bytes);

// An integral number held by a parsed value (JSON numbers parse as double).
VANDREL_INTERNAL std::optional<qint64> integerValue(const QVariant &value);

} // namespace json
} // namespace vandrel
