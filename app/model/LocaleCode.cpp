/*
 * Holds the tables of store language codes and turns a code into the name, flag and order shown to
 * the user. ICU reads the codes through parseCode(); flags and Play equivalents are looked up by
 * exact text, default regions and short region names by what ICU parsed. Names come from
 * UserNames, which follows ICU's default locale and answers with empty text when there is no name,
 * so callers supply a fallback. allLocales() merges the two store lists through playEquivalent()
 * and sorts them by name.
 */
#include "app/model/LocaleCode.h"

#include "app/model/PathSafety.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unicode/coll.h>
#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace {

QList<LocaleCode> codes(std::initializer_list<const char16_t *> texts)
{
    QList<LocaleCode> list;
    list.reserve(qsizetype(texts.size()));
    for (const char16_t *text : texts)
        list.append(LocaleCode(QString::fromUtf16(text)));
    return list;
}

// A key listed twice keeps its last value, since insert() replaces the earlier one.
QHash<QString, QString> pairs(std::initializer_list<std::pair<const char16_t *, const char16_t *>> entries)
{
    QHash<QString, QString> hash;
    hash.reserve(qsizetype(entries.size()));
    for (const auto &[key, value] : entries)
        hash.insert(QString::fromUtf16(key), QString::fromUtf16(value));
    return hash;
}

icu::UnicodeString toIcu(QStringView text)
{
    // QString and ICU both hold UTF-16, so the units are copied without conversion in either
    // direction.
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    // ICU marks a missing name as bogus; turning that into empty text lets callers test with
    // isEmpty().
    if (text.isBogus())
        return {};
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Parses a code the lenient way: a language tag ("en-US") first, then an ICU identifier
// ("en_US"), so any text gets a language and region where one can be read.
icu::Locale parseCode(const QString &code)
{
    const std::string utf8 = code.toStdString();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(utf8, status);
    if (U_FAILURE(status) || locale.isBogus())
        locale = icu::Locale::createFromName(utf8.c_str());
    return locale;
}

QString canonicalIdentifier(const QString &code)
{
    const icu::Locale canonical = icu::Locale::createCanonical(code.toStdString().c_str());
    const QString name = canonical.isBogus() ? QString() : QString::fromUtf8(canonical.getName());
    // "en-US" comes back in ICU's form, "en_US"; a code ICU can make nothing of is returned
    // unchanged, so a name is blank only for a blank code.
    return name.isEmpty() ? code : name;
}

// Names in the user's language (ICU's default locale), without ICU's habit of returning the
// code itself when it has no name. One instance per thread, remade when the language changes.
class UserNames
{
public:
    // The reference lasts until a later call on the same thread finds another default locale and
    // replaces the instance, so use it at once and do not store it.
    static UserNames &current()
    {
        thread_local std::unique_ptr<UserNames> names;
        const icu::Locale &user = icu::Locale::getDefault();
        if (!names || names->m_user != user)
            names = std::make_unique<UserNames>(user);
        return *names;
    }

    explicit UserNames(const icu::Locale &user)
        : m_user(user)
    {
        // Without this setting ICU would answer an unknown code with the code itself, and the
        // fallbacks that test for empty text would not run. The instance may still be null, hence
        // the check of `m_names` in each lookup.
        UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
        m_names.reset(icu::LocaleDisplayNames::createInstance(user, contexts, 1));
    }

    QString language(const char *code) const
    {
        icu::UnicodeString out;
        if (m_names && code && *code)
            m_names->languageDisplayName(code, out);
        return fromIcu(out);
    }

    QString region(const QString &code) const
    {
        icu::UnicodeString out;
        if (m_names && !code.isEmpty())
            m_names->regionDisplayName(code.toLatin1().constData(), out);
        return fromIcu(out);
    }

    QString whole(const icu::Locale &locale) const
    {
        icu::UnicodeString out;
        if (m_names && !locale.isBogus() && *locale.getName())
            m_names->localeDisplayName(locale, out);
        return fromIcu(out);
    }

    // Each word's first letter upper-case, the rest lower-case, by the user's locale rules.
    QString capitalised(const QString &text) const
    {
        icu::UnicodeString title = toIcu(text);
        // With a null iterator ICU opens its own title-case one for the locale.
        title.toTitle(nullptr, m_user);
        return fromIcu(title);
    }

    const icu::Locale &user() const { return m_user; }

private:
    // A copy of the locale the names were made for, which current() compares with the default to
    // notice a change.
    icu::Locale m_user;
    std::unique_ptr<icu::LocaleDisplayNames> m_names;
};

// The whole code's name in the user's language, else its canonical identifier.
QString wholeName(const LocaleCode &code)
{
    const QString name = UserNames::current().whole(parseCode(code.rawValue));
    return name.isEmpty() ? canonicalIdentifier(code.rawValue) : name;
}

const QString &globeOfMeridians()
{
    static const QString globe = QString::fromUcs4(U"\U0001F310", 1);
    return globe;
}

} // namespace

std::optional<QString> LocaleCode::pathComponent() const
{
    return PathSafety::localeComponent(rawValue);
}

const QList<LocaleCode> &LocaleCode::appStoreLocales()
{
    static const QList<LocaleCode> list = codes(
        {u"ar-SA", u"ca", u"cs", u"da", u"de-DE", u"el", u"en-AU", u"en-CA", u"en-GB", u"en-US", u"es-ES", u"es-MX",
            u"fi", u"fr-CA", u"fr-FR", u"he", u"hi", u"hr", u"hu", u"id", u"it", u"ja", u"ko", u"ms", u"nl-NL", u"no",
            u"pl", u"pt-BR", u"pt-PT", u"ro", u"ru", u"sk", u"sv", u"th", u"tr", u"uk", u"vi", u"zh-Hans", u"zh-Hant"});
    return list;
}

const QList<LocaleCode> &LocaleCode::playLocales()
{
    static const QList<LocaleCode> list = codes({u"af", u"am", u"ar", u"az-AZ", u"be", u"bg", u"bn-BD", u"ca", u"cs-CZ",
        u"da-DK", u"de-DE", u"el-GR", u"en-AU", u"en-CA", u"en-GB", u"en-IN", u"en-SG", u"en-US", u"en-ZA", u"es-419",
        u"es-ES", u"es-US", u"et", u"eu-ES", u"fa", u"fi-FI", u"fil", u"fr-CA", u"fr-FR", u"gl-ES", u"he", u"hi-IN",
        u"hr", u"hu-HU", u"hy-AM", u"id", u"is-IS", u"it-IT", u"ja-JP", u"ka-GE", u"kk", u"km-KH", u"kn-IN", u"ko-KR",
        u"ky-KG", u"lo-LA", u"lt", u"lv", u"mk-MK", u"ml-IN", u"mn-MN", u"mr-IN", u"ms", u"my-MM", u"nb-NO", u"ne-NP",
        u"nl-NL", u"pl-PL", u"pt-BR", u"pt-PT", u"ro", u"ru-RU", u"si-LK", u"sk", u"sl", u"sr", u"sv-SE", u"sw",
        u"ta-IN", u"te-IN", u"th", u"tr-TR", u"uk", u"ur", u"vi", u"zh-CN", u"zh-HK", u"zh-TW", u"zu"});
    return list;
}

const QList<LocaleCode> &LocaleCode::popularLocales()
{
    static const QList<LocaleCode> list = codes({u"en-US", u"en-GB", u"es-ES", u"es-MX", u"fr-FR", u"de-DE", u"it",
        u"pt-BR", u"ja", u"ko", u"zh-Hans", u"zh-Hant", u"ru", u"ar-SA", u"nl-NL", u"tr"});
    return list;
}

const QSet<LocaleCode> &LocaleCode::appStoreLocaleSet()
{
    // Both calls return the same static list, so the two iterators form one valid range.
    static const QSet<LocaleCode> set(appStoreLocales().cbegin(), appStoreLocales().cend());
    return set;
}

const QSet<LocaleCode> &LocaleCode::playLocaleSet()
{
    static const QSet<LocaleCode> set(playLocales().cbegin(), playLocales().cend());
    return set;
}

const QHash<QString, QString> &LocaleCode::languageFlags()
{
    static const QHash<QString, QString> flags = [] {
        // Region whose flag stands for the language; "419" marks the Latin-American globe.
        const QHash<QString, QString> regions = pairs({{u"af", u"ZA"}, {u"am", u"ET"}, {u"ar", u"SA"}, {u"be", u"BY"},
            {u"bg", u"BG"}, {u"ca", u"ES"}, {u"cs", u"CZ"}, {u"da", u"DK"}, {u"el", u"GR"}, {u"zh-Hans", u"CN"},
            {u"zh-Hant", u"TW"}, {u"et", u"EE"}, {u"fa", u"IR"}, {u"fi", u"FI"}, {u"fil", u"PH"}, {u"he", u"IL"},
            {u"hi", u"IN"}, {u"hr", u"HR"}, {u"hu", u"HU"}, {u"id", u"ID"}, {u"it", u"IT"}, {u"ja", u"JP"},
            {u"kk", u"KZ"}, {u"ko", u"KR"}, {u"lt", u"LT"}, {u"lv", u"LV"}, {u"ms", u"MY"}, {u"no", u"NO"},
            {u"pl", u"PL"}, {u"ro", u"RO"}, {u"ru", u"RU"}, {u"sk", u"SK"}, {u"sl", u"SI"}, {u"sr", u"RS"},
            {u"sv", u"SE"}, {u"sw", u"KE"}, {u"th", u"TH"}, {u"tr", u"TR"}, {u"uk", u"UA"}, {u"ur", u"PK"},
            {u"vi", u"VN"}, {u"zu", u"ZA"}, {u"es-419", u"419"}, {u"en-419", u"419"}});
        const QString americas = QString::fromUcs4(U"\U0001F30E", 1);
        QHash<QString, QString> out;
        out.reserve(regions.size());
        // "419" must be caught before flagEmoji(), which returns nothing for digits and whose
        // result is dereferenced unchecked. A region added to the table must therefore consist of
        // letters A to Z.
        for (auto it = regions.cbegin(); it != regions.cend(); ++it)
            out.insert(it.key(), it.value() == u"419" ? americas : *flagEmoji(it.value()));
        return out;
    }();
    return flags;
}

const QHash<QString, QString> &LocaleCode::defaultRegions()
{
    // Keyed by language alone. English, Spanish, Portuguese and Chinese have no entry, so
    // displayName() shows their two-letter regions even for the commonest one, as in "en-US".
    static const QHash<QString, QString> regions = pairs({{u"nl", u"NL"}, {u"de", u"DE"}, {u"fr", u"FR"},
        {u"it", u"IT"}, {u"ja", u"JP"}, {u"ko", u"KR"}, {u"ru", u"RU"}, {u"tr", u"TR"}, {u"pl", u"PL"}, {u"sv", u"SE"},
        {u"da", u"DK"}, {u"fi", u"FI"}, {u"no", u"NO"}, {u"nb", u"NO"}, {u"cs", u"CZ"}, {u"el", u"GR"}, {u"hu", u"HU"},
        {u"ro", u"RO"}, {u"uk", u"UA"}, {u"th", u"TH"}, {u"vi", u"VN"}, {u"id", u"ID"}, {u"he", u"IL"}, {u"hr", u"HR"},
        {u"sk", u"SK"}, {u"ca", u"ES"}, {u"fa", u"IR"}, {u"ar", u"SA"}, {u"hi", u"IN"}, {u"ms", u"MY"}, {u"bg", u"BG"},
        {u"et", u"EE"}, {u"lt", u"LT"}, {u"lv", u"LV"}, {u"sl", u"SI"}, {u"sr", u"RS"}});
    return regions;
}

const QHash<QString, QString> &LocaleCode::regionShortNames()
{
    static const QHash<QString, QString> names
        = pairs({{u"US", u"USA"}, {u"GB", u"UK"}, {u"AE", u"UAE"}, {u"HK", u"Hong Kong"}});
    return names;
}

const QList<LocaleCode> &LocaleCode::allLocales()
{
    static const QList<LocaleCode> list = [] {
        QList<LocaleCode> merged = appStoreLocales();
        QSet<QString> playCounterparts;
        // Collects what the App Store codes are called on Google Play, so one language is not
        // offered twice: "ja" puts "ja-JP" in the set, and the Play code "ja-JP" is then left out,
        // while "af" has no counterpart and is added.
        for (const LocaleCode &code : appStoreLocales())
            playCounterparts.insert(playEquivalent(code));
        for (const LocaleCode &code : playLocales()) {
            if (!appStoreLocaleSet().contains(code) && !playCounterparts.contains(code.rawValue))
                merged.append(code);
        }
        // Keeps the first of any repeated code, in merged order, so that a repeat in a table
        // cannot give the picker two equal rows.
        QList<LocaleCode> unique;
        QSet<LocaleCode> seen;
        for (const LocaleCode &code : merged) {
            if (!seen.contains(code)) {
                seen.insert(code);
                unique.append(code);
            }
        }

        struct Named
        {
            LocaleCode code;
            icu::UnicodeString name;
        };
        // Names are looked up once per code before sorting, not again in every comparison.
        std::vector<Named> named;
        named.reserve(std::size_t(unique.size()));
        for (const LocaleCode &code : unique)
            named.push_back({code, toIcu(wholeName(code))});

        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(UserNames::current().user(), status));
        // The collator sorts by the rules of the user's language; if it could not be made, names
        // compare by code unit. That choice stays the same for the whole sort, which keeps the
        // order consistent. Equal names stay in merged order, App Store codes first.
        std::stable_sort(named.begin(), named.end(), [&](const Named &a, const Named &b) {
            if (collator && U_SUCCESS(status)) {
                UErrorCode compareStatus = U_ZERO_ERROR;
                return collator->compare(a.name, b.name, compareStatus) == UCOL_LESS;
            }
            return a.name.compare(b.name) < 0;
        });

        QList<LocaleCode> sorted;
        sorted.reserve(qsizetype(named.size()));
        for (const Named &entry : named)
            sorted.append(entry.code);
        return sorted;
    }();
    return list;
}

// Several codes can share one result, so the mapping cannot be reversed: "ar-SA", "ar-EG" and
// "ar-AE" all give "ar". An unmapped code comes back unchanged, whether or not playLocales() lists
// it.
QString LocaleCode::playEquivalent(const LocaleCode &code)
{
    static const QHash<QString, QString> equivalents
        = pairs({{u"en", u"en-US"}, {u"es", u"es-ES"}, {u"pt", u"pt-PT"}, {u"zh", u"zh-CN"}, {u"zh-Hant", u"zh-TW"},
            {u"hi", u"hi-IN"}, {u"it", u"it-IT"}, {u"ja", u"ja-JP"}, {u"ko", u"ko-KR"}, {u"pl", u"pl-PL"},
            {u"ru", u"ru-RU"}, {u"tr", u"tr-TR"}, {u"sv", u"sv-SE"}, {u"no", u"nb-NO"}, {u"zh-Hans", u"zh-CN"},
            {u"el", u"el-GR"}, {u"cs", u"cs-CZ"}, {u"hu", u"hu-HU"}, {u"he", u"iw-IL"}, {u"ar-SA", u"ar"},
            {u"ar-EG", u"ar"}, {u"ar-AE", u"ar"}, {u"fi", u"fi-FI"}, {u"da", u"da-DK"}});
    const auto it = equivalents.constFind(code.rawValue);
    return it == equivalents.cend() ? code.rawValue : *it;
}

QString LocaleCode::flag(const LocaleCode &code)
{
    const QString region = QString::fromLatin1(parseCode(code.rawValue).getCountry());
    // Numeric regions have three digits, so "es-419" skips this step and finds its globe in the
    // table under the whole code. "zh-Hans" has no region and gets the flag of CN there; a bare
    // "fr" is in neither place and ends with the globe of meridians.
    if (region.size() == 2) {
        if (auto emoji = flagEmoji(region))
            return *emoji;
    }
    const auto it = languageFlags().constFind(code.rawValue);
    if (it != languageFlags().cend())
        return *it;
    return globeOfMeridians();
}

std::optional<QString> LocaleCode::flagEmoji(QStringView region)
{
    if (region.isEmpty())
        return std::nullopt;
    const QList<uint> scalars = region.toString().toUpper().toUcs4();
    QString out;
    // Each indicator lies outside the basic plane and takes two UTF-16 units.
    out.reserve(scalars.size() * 2);
    for (const uint scalar : scalars) {
        // Letters are checked but not the length: three letters would give three indicators, so
        // callers wanting a flag must pass two.
        if (scalar < 'A' || scalar > 'Z')
            return std::nullopt;
        // The indicator for A is 127462 and 'A' is 65, a distance of 127397. "GB" is 71 and 66,
        // which gives 127468 and 127463, the pair shown as the British flag.
        const char32_t indicator = char32_t(scalar + 127397);
        out.append(QString::fromUcs4(&indicator, 1));
    }
    return out;
}

// Builds "Language (Region)" and drops the region when it is the usual one. For an
// English-speaking user "de-DE" gives "German", "de-AT" gives "German (Austria)" and "en-US" gives
// "English (USA)".
QString LocaleCode::displayName(const LocaleCode &code)
{
    const UserNames &names = UserNames::current();
    const icu::Locale parsed = parseCode(code.rawValue);
    const QString language = QString::fromLatin1(parsed.getLanguage());
    const QString languageName = language.isEmpty() ? QString() : names.language(parsed.getLanguage());
    // Without a language name the whole code is tried, then its identifier, so unknown codes still
    // show some text.
    if (languageName.isEmpty()) {
        const QString whole = names.whole(parsed);
        return whole.isEmpty() ? canonicalIdentifier(code.rawValue) : whole;
    }

    const QString name = names.capitalised(languageName);
    // These two names are fixed English text whatever the user's language, and match the exact
    // code only. The region logic below could not tell the scripts apart, as neither code has a
    // region.
    if (code.rawValue == u"zh-Hans")
        return QStringLiteral("Chinese (Simplified)");
    if (code.rawValue == u"zh-Hant")
        return QStringLiteral("Chinese (Traditional)");

    const QString region = QString::fromLatin1(parsed.getCountry());
    // A three-digit region is left out of the name, so "es-419" shows the language alone.
    if (region.size() != 2)
        return name;
    const auto usual = defaultRegions().constFind(language);
    if (usual != defaultRegions().cend() && *usual == region)
        return name;

    // The short table goes first, so "GB" shows as "UK"; then ICU's name for the region, and last
    // the bare region code.
    QString regionName = regionShortNames().value(region);
    if (regionName.isEmpty())
        regionName = names.region(region);
    if (regionName.isEmpty())
        regionName = region;
    return name + QStringLiteral(" (") + regionName + u')';
}

size_t qHash(const LocaleCode &code, size_t seed) noexcept
{
    // Hashes the exact text, in step with operator==, so "en-US" and "en-us" are separate keys.
    return qHash(code.rawValue, seed);
}

QString localizedText(const LocaleTexts &texts, const LocaleCode &locale, const LocaleCode &fallback)
{
    auto it = texts.constFind(locale);
    if (it != texts.cend())
        return *it;
    it = texts.constFind(fallback);
    if (it != texts.cend())
        return *it;
    return {};
}

QJsonValue toJson(const LocaleCode &code)
{
    return code.rawValue;
}

void fromJson(const QJsonValue &json, LocaleCode &out)
{
    // Any string is accepted, even an empty one, with no check against the store tables. Other
    // JSON types throw before `out` is touched.
    if (!json.isString())
        throw JsonDecodeError(QStringLiteral("expected a locale code"));
    out = LocaleCode(json.toString());
}
