/*
 * Serialises a JSON value to UTF-8 bytes by recursive descent, appending everything to one buffer.
 * Objects are written with sorted keys, so equal values give equal text under the same options.
 * The depth passed down matters only for pretty output, where it sets the indentation.
 */
#include "app/model/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace JsonWriter {

namespace {

void writeString(QByteArray &out, const QString &text, const Options &options)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (const char byte : utf8) {
        // char may be signed; a UTF-8 byte such as 0xC3 would then be negative, pass the
        // control-character test below and index the hex table out of bounds.
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append(options.escapeSlashes ? "\\/" : "/");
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
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 0xf]);
            } else {
                // Bytes of multi-byte characters pass through unchanged, so non-ASCII text stays
                // readable UTF-8.
                out.append(static_cast<char>(c));
            }
        }
    }
    out.append('"');
}

void writeNumber(QByteArray &out, const QJsonValue &value)
{
    // Qt keeps integers that came in as integers exactly; only those print without a fraction.
    const QVariant variant = value.toVariant();
    // Integers must not pass through double, which would round 9007199254740993 to
    // 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong || variant.typeId() == QMetaType::Int) {
        out.append(QByteArray::number(variant.toLongLong()));
        return;
    }
    const double number = value.toDouble();
    // JSON has no spelling for infinity or NaN, so they become null and do not read back as
    // numbers.
    if (!std::isfinite(number)) {
        out.append("null");
        return;
    }
    // The shortest form prints just enough digits to read back as the same double, so 0.1 stays
    // 0.1.
    out.append(QByteArray::number(number, 'g', QLocale::FloatingPointShortest));
}

void newline(QByteArray &out, int depth)
{
    out.append('\n');
    out.append(QByteArray(depth * 2, ' '));
}

// Expects the caller to have placed any line break and indentation before the value; it writes
// none after it either. Depth is the nesting level of the value itself, so children are indented
// at depth + 1 and the closing bracket at depth.
void writeValue(QByteArray &out, const QJsonValue &value, const Options &options, int depth)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double:
        writeNumber(out, value);
        break;
    case QJsonValue::String:
        writeString(out, value.toString(), options);
        break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        out.append('[');
        // An empty array leaves early and stays "[]" in pretty output too, instead of being split
        // over two lines.
        if (array.isEmpty()) {
            out.append(']');
            break;
        }
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out.append(',');
            if (options.pretty)
                newline(out, depth + 1);
            writeValue(out, array.at(i), options, depth + 1);
        }
        if (options.pretty)
            newline(out, depth);
        out.append(']');
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        out.append('{');
        if (object.isEmpty()) {
            out.append('}');
            break;
        }
        QStringList keys = object.keys();
        // QString's operator compares UTF-16 code units, independent of locale, so "Z" comes
        // before "a" on every machine.
        std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a < b; });
        bool first = true;
        for (const QString &key : keys) {
            if (!first)
                out.append(',');
            first = false;
            if (options.pretty)
                newline(out, depth + 1);
            writeString(out, key, options);
            // Pretty output has a space on both sides of the colon; changing that alters the bytes
            // of every non-empty object written this way.
            out.append(options.pretty ? " : " : ":");
            writeValue(out, object.value(key), options, depth + 1);
        }
        if (options.pretty)
            newline(out, depth);
        out.append('}');
        break;
    }
    }
}

} // namespace

// Starts at depth 0 and adds no trailing newline. Any JSON value may be the root, and an undefined
// one gives "null".
QByteArray write(const QJsonValue &value, const Options &options)
{
    QByteArray out;
    writeValue(out, value, options, 0);
    return out;
}

} // namespace JsonWriter
