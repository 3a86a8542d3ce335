#pragma once

#include "app/model/JsonCoding.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <string>

// Shared plumbing for enumerations whose raw texts are a table indexed by the case's value
// (declaration order). Only .cpp files include it; headers keep their plain declarations.
namespace RawTextTable {

template <std::size_t N> using Texts = std::array<const char16_t *, N>;

// The table's texts live as long as the process, so they are shared rather than copied.
inline QString text(const char16_t *raw)
{
    return QString::fromRawData(
        reinterpret_cast<const QChar *>(raw), static_cast<qsizetype>(std::char_traits<char16_t>::length(raw)));
}

template <typename E, std::size_t N> QString rawValue(const Texts<N> &texts, E value)
{
    const auto index = static_cast<std::size_t>(value);
    return index < N ? text(texts[index]) : QString();
}

template <typename E, std::size_t N> std::optional<E> fromRaw(const Texts<N> &texts, QStringView raw)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (raw == QStringView(texts[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E, std::size_t N> QList<E> allCases()
{
    QList<E> cases;
    cases.reserve(qsizetype(N));
    for (std::size_t i = 0; i < N; ++i)
        cases.append(static_cast<E>(i));
    return cases;
}

// A JSON string that is one of the raw texts; anything else is a decoding error naming `what`.
template <typename E, std::size_t N>
void fromJson(const Texts<N> &texts, const QJsonValue &json, E &out, const char *what)
{
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected a %1 name").arg(QLatin1String(what)));
    const auto value = fromRaw<E>(texts, json.toString());
    if (!value)
        throw JsonDecodeError(QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(what), json.toString()));
    out = *value;
}

} // namespace RawTextTable
