/*
 * Keeps a row of key and value pairs in insertion order, and turns rows and variants into JSON
 * text and JSON text into variant maps. Writing is recursive: writeValue picks a form by the
 * stored type and hands containers to writeMap and writeList, which call it again for their
 * members, all appending to one buffer. A false from any depth travels straight up, and the public
 * write functions then drop the partial buffer and return nothing. Parsing relies on Qt's JSON
 * classes.
 */
#include "Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace vandrel {

// The scan keeps keys unique, which the writer needs to avoid emitting a key twice. A replaced key
// keeps its place: setting a, b and then a again leaves the order a, b.
void Row::set(const QString &key, const QVariant &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({key, value});
}

void Row::remove(const QString &key)
{
    m_entries.removeIf([&](const auto &entry) { return entry.first == key; });
}

bool Row::contains(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// A missing key gives an invalid QVariant, which is also how a null may be stored; contains()
// tells the two apart.
QVariant Row::value(const QString &key) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

// Map keys are already unique, so they are appended without the scan in set(). They arrive sorted,
// so a row sent through toMap() and back loses its insertion order.
Row Row::fromMap(const QVariantMap &map)
{
    Row row;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        row.m_entries.append({it.key(), it.value()});
    return row;
}

QVariantMap Row::toMap() const
{
    QVariantMap map;
    for (const auto &entry : m_entries)
        map.insert(entry.first, entry.second);
    return map;
}

namespace json {
namespace {

void appendEscaped(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.reserve(out.size() + utf8.size() + 2);
    out.append('"');
    const char *data = utf8.constData();
    const qsizetype size = utf8.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // Unsigned on purpose: bytes of multi-byte UTF-8 are 0x80 and up and must pass as plain.
        // As signed chars they would be negative and fall into the escape path.
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/')
            continue;
        out.append(data + runStart, i - runStart); // copy the plain run in one go
        runStart = i + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xf]);
        }
    }
    // Copies what follows the last escape, or the whole text when nothing was escaped. If the
    // final byte was escaped, runStart equals size and nothing is added.
    out.append(data + runStart, size - runStart);
    out.append('"');
}

bool writeValue(QByteArray &out, const QVariant &value);

bool writeDouble(QByteArray &out, double d)
{
    // JSON has no form for NaN or infinity, so either one fails the whole value.
    if (!std::isfinite(d))
        return false;
    // Negative zero compares equal to 0.0, so it is written as 0 and not as -0.
    if (d == 0.0) {
        out.append('0');
        return true;
    }
    out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    return true;
}

// On failure the opening brace and earlier members stay in `out`, so a caller must discard the
// buffer after a false.
bool writeMap(QByteArray &out, const QVariantMap &map)
{
    out.append('{');
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!first)
            out.append(',');
        first = false;
        appendEscaped(out, it.key());
        out.append(':');
        if (!writeValue(out, it.value()))
            return false;
    }
    out.append('}');
    return true;
}

bool writeList(QByteArray &out, const QVariantList &list)
{
    out.append('[');
    bool first = true;
    for (const QVariant &item : list) {
        if (!first)
            out.append(',');
        first = false;
        if (!writeValue(out, item))
            return false;
    }
    out.append(']');
    return true;
}

bool writeValue(QByteArray &out, const QVariant &value)
{
    if (!value.isValid()) {
        out.append("null");
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Nullptr:
        out.append("null");
        return true;
    case QMetaType::QString:
        appendEscaped(out, value.toString());
        return true;
    case QMetaType::Bool:
        out.append(value.toBool() ? "true" : "false");
        return true;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        out.append(QByteArray::number(value.toLongLong()));
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        out.append(QByteArray::number(value.toULongLong()));
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        return writeDouble(out, value.toDouble());
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return writeList(out, list);
    }
    case QMetaType::QVariantList:
        return writeList(out, value.toList());
    case QMetaType::QVariantMap:
        return writeMap(out, value.toMap());
    // A hash has no fixed iteration order; going through a sorted map gives equal contents equal
    // bytes.
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return writeMap(out, map);
    }
    // A JSON null converts to a nullptr variant, which the Nullptr case then writes as null.
    case QMetaType::QJsonValue:
        return writeValue(out, value.toJsonValue().toVariant());
    case QMetaType::QJsonObject:
        return writeMap(out, value.toJsonObject().toVariantMap());
    case QMetaType::QJsonArray:
        return writeList(out, value.toJsonArray().toVariantList());
    default:
        return false;
    }
}

} // namespace

// Does a full write into a throwaway buffer, so the answer always agrees with write(), at the cost
// of serialising the value.
bool isValid(const QVariant &value)
{
    QByteArray scratch;
    return writeValue(scratch, value);
}

std::optional<QByteArray> write(const QVariant &value)
{
    QByteArray out;
    if (!writeValue(out, value))
        return std::nullopt;
    return out;
}

std::optional<QByteArray> write(const Row &row)
{
    QByteArray out;
    out.reserve(512);
    out.append('{');
    bool first = true;
    // Walks the entries directly, since toMap() would sort the keys.
    for (const auto &[key, value] : row.entries()) {
        if (!first)
            out.append(',');
        first = false;
        appendEscaped(out, key);
        out.append(':');
        if (!writeValue(out, value))
            return std::nullopt;
    }
    out.append('}');
    return out;
}

QByteArray quote(const QString &text)
{
    QByteArray out;
    appendEscaped(out, text);
    return out;
}

std::optional<QVariantMap> parseObject(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

std::optional<QList<QVariantMap>> parseArrayOfObjects(const QByteArray &bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<QVariantMap> out;
    const QJsonArray array = doc.array();
    out.reserve(array.size());
    for (const QJsonValue &item : array) {
        // One element of another kind rejects the whole array, while an empty array gives an empty
        // list and not nothing.
        if (!item.isObject())
            return std::nullopt;
        out.append(item.toObject().toVariantMap());
    }
    return out;
}

std::optional<qint64> integerValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        const double d = value.toDouble();
        // The bound lies just under 2^63 (about 9.22e18), beyond which the cast would be
        // undefined. 3.0 gives 3; 2.5 fails the floor test and gives nothing.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace json
} // namespace vandrel
