#pragma once

#include "app/model/AppleDevice.h"
#include "app/model/JsonCoding.h"
#include "app/model/LocaleCode.h"
#include "app/model/RawValue.h"
#include "app/model/TargetPlatform.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

struct ListingViolation;

// The store copy of one project in all its languages: every text field maps a language to its
// text, with Google Play texts of their own for separated fields, own copies for the Mac,
// Apple TV and Vision Pro, and the bookkeeping of translations. Optional collections are kept
// absent rather than empty; an absent collection is not equal to an empty one.
struct Listing
{
    // Every loop over fields follows this order. Raw values are the case names.
    enum class Field {
        name,
        subtitle,
        shortDescription,
        fullDescription,
        keywords,
        promotionalText,
    };

    // The copy of an Apple device that has its own (mac, tv, vision).
    struct AppleDeviceCopy
    {
        LocaleTexts fullDescription;
        LocaleTexts keywords;
        LocaleTexts promotionalText;

        friend bool operator==(const AppleDeviceCopy &, const AppleDeviceCopy &) = default;
    };

    LocaleTexts name;
    LocaleTexts subtitle;
    LocaleTexts shortDescription;
    LocaleTexts fullDescription;
    LocaleTexts keywords;
    QString supportURL;
    QString marketingURL;
    QString privacyURL;
    std::optional<QString> termsURL;
    std::optional<LocaleTexts> tvPrivacyPolicy;
    std::optional<LocaleTexts> playVideoURL;
    // Absent reads as an empty map; storing an empty map makes it absent.
    std::optional<LocaleTexts> promotionalText;
    // Raw values of the fields that have a Google Play text of their own.
    std::optional<QSet<QString>> separatedFields;
    // Field raw value → that field's Google Play texts. Stays present once created.
    std::optional<QMap<QString, LocaleTexts>> playOverrides;
    // Device key ("mac", "tv", "vision") → the device's own copy.
    std::optional<QMap<QString, AppleDeviceCopy>> appleDeviceCopies;
    // Field-language key → the source-language text the translation was written from.
    std::optional<QMap<QString, QString>> writtenFrom;
    // Field-language keys of texts that no longer follow the source language.
    std::optional<QSet<QString>> unlinkedLanguages;

    friend bool operator==(const Listing &, const Listing &) = default;

    static Listing empty() { return {}; }

    // "<field raw value>|<language code>"
    static QString separatedKey(Field field, const LocaleCode &language);

    // The field's shared map (an absent promotional text reads as empty).
    LocaleTexts sharedTexts(Field field) const;
    // Replaces the field's shared map (an empty promotional text is stored as absent).
    void setSharedTexts(Field field, LocaleTexts texts);

    // The texts a store shows for a field: a separated field's own Google Play texts, else the
    // shared map.
    LocaleTexts texts(Field field, PlatformFamily family) const;
    void setTexts(const LocaleTexts &texts, Field field, PlatformFamily family);
    void setSeparated(Field field, bool separated);

    void setLanguageLinked(Field field, const LocaleCode &language, bool linked);
    void setWrittenFrom(Field field, const LocaleCode &language, const QString &sourceText);
    // Call right after a field's shared map was replaced; `previous` is the map it replaced.
    void trackWrittenFrom(Field field, const LocaleTexts &previous, const LocaleCode &source);
    bool isOutdated(Field field, const LocaleCode &language, const LocaleCode &source) const;
    bool hasOutdatedTranslations(const QSet<LocaleCode> &languages, const LocaleCode &source) const;

    std::optional<AppleDeviceCopy> deviceCopy(AppleDevice device) const;
    void setDeviceOwnCopy(bool own, AppleDevice device);
    // The listing as the device shows it.
    Listing forAppleDevice(AppleDevice device) const;
    // Writes an edited device view (from forAppleDevice) back into this stored listing.
    void applyDeviceEdits(const Listing &edited, AppleDevice device);

    // Texts over their store's limit, per family in the given order, then field, then language.
    QList<ListingViolation> violations(const QList<PlatformFamily> &families, const QSet<LocaleCode> &languages) const;
};

QString rawValue(Listing::Field field);
template <> std::optional<Listing::Field> fromRaw<Listing::Field>(QStringView text);
template <> const QList<Listing::Field> &allCases<Listing::Field>();

inline size_t qHash(Listing::Field field, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(field), seed);
}

// The field's limit in a store for a language, or nothing where the store has no such field.
// The full description leaves room for the language's legal footer.
std::optional<int> effectiveLimit(
    Listing::Field field, PlatformFamily family, const LocaleCode &language, const Listing &listing);
// The smallest limit among the stores that have the field (full description taken as 4000).
int limits(Listing::Field field);

QJsonValue toJson(const Listing::AppleDeviceCopy &copy);
void fromJson(const QJsonValue &json, Listing::AppleDeviceCopy &out);
QJsonValue toJson(const Listing &listing);
void fromJson(const QJsonValue &json, Listing &out);
