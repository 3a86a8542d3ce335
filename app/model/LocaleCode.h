#pragma once

#include "app/model/JsonCoding.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

// The language code every per-language text, screenshot set and upload is filed under
// ("en-US", "fr", "zh-Hans", "es-419"). Any text makes a code and nothing is normalised:
// equality is the exact, case-sensitive text. Before a code becomes a folder name it must
// pass pathComponent().
struct LocaleCode
{
    QString rawValue;

    LocaleCode() = default;
    explicit LocaleCode(QString code)
        : rawValue(std::move(code))
    { }

    const QString &id() const { return rawValue; }

    // Row identities of the language picker's two lists, so a code shown in both has two rows.
    QString allListID() const { return QStringLiteral("all-") + rawValue; }
    QString popularListID() const { return QStringLiteral("popular-") + rawValue; }

    // The code as a folder name, or nothing when it is not letters, digits and "-" only.
    std::optional<QString> pathComponent() const;

    friend bool operator==(const LocaleCode &, const LocaleCode &) = default;
    // Only for ordered containers (stable file output); the stores define no order of codes.
    friend bool operator<(const LocaleCode &a, const LocaleCode &b) { return a.rawValue < b.rawValue; }

    // The fixed tables; built once per process on first use.
    static const QList<LocaleCode> &appStoreLocales();
    static const QList<LocaleCode> &playLocales();
    static const QList<LocaleCode> &popularLocales();
    static const QSet<LocaleCode> &appStoreLocaleSet();
    static const QSet<LocaleCode> &playLocaleSet();
    // Flag of a code that has no two-letter region, keyed by the whole code.
    static const QHash<QString, QString> &languageFlags();
    // The region a bare language code is usually shown with ("de" → "DE").
    static const QHash<QString, QString> &defaultRegions();
    static const QHash<QString, QString> &regionShortNames();

    // What the language picker offers: the App Store codes and the Google Play codes without an
    // App Store counterpart, sorted by name in the user's language (fixed for the process).
    static const QList<LocaleCode> &allLocales();

    // The code Google Play uses for a project code (the code itself unless the table maps it).
    static QString playEquivalent(const LocaleCode &code);
    // The flag shown beside a code; never empty.
    static QString flag(const LocaleCode &code);
    // The regional-indicator pair of a region code ("gb" or "GB"), or nothing.
    static std::optional<QString> flagEmoji(QStringView region);
    // The name shown for a code, in the user's language.
    static QString displayName(const LocaleCode &code);
};

size_t qHash(const LocaleCode &code, size_t seed = 0) noexcept;

template <typename V> using LocaleMap = QMap<LocaleCode, V>;
using LocaleTexts = LocaleMap<QString>;

// The text of a locale, else that of the fallback locale, else "". An empty entry is returned
// as it is.
QString localizedText(const LocaleTexts &texts, const LocaleCode &locale, const LocaleCode &fallback);

QJsonValue toJson(const LocaleCode &code);
void fromJson(const QJsonValue &json, LocaleCode &out);

// A map keyed by a locale code is an array alternating code and value, never an object:
// ["en-US", <value>, "fr-FR", <value>]. When a code repeats, its last value wins.
template <typename V> QJsonValue toJson(const QMap<LocaleCode, V> &map)
{
    QJsonArray array;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        array.append(it.key().rawValue);
        array.append(toJson(it.value()));
    }
    return array;
}

template <typename V> void fromJson(const QJsonValue &json, QMap<LocaleCode, V> &out)
{
    if (!json.isArray())
        throw JsonDecodeError(QStringLiteral("expected an array alternating locale code and value"));
    const QJsonArray array = json.toArray();
    if (array.size() % 2 != 0)
        throw JsonDecodeError(QStringLiteral("a locale code has no value"));
    QMap<LocaleCode, V> map;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        if (!array.at(i).isString())
            throw JsonDecodeError(QStringLiteral("expected a locale code at position %1").arg(i));
        const QString code = array.at(i).toString();
        try {
            map.insert(LocaleCode(code), fromJson<V>(array.at(i + 1)));
        } catch (const JsonDecodeError &error) {
            throw JsonDecodeError(code + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
    out = std::move(map);
}
