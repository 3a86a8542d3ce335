// The project content an import derives from the fetched listings: platforms, languages, the
// listing texts and URLs, the name, and the first release. Pure functions of their arguments.
#include "app/import/StoreImporter.h"

#include "app/model/ListingLegalFooter.h"
#include "app/model/Release.h"
#include "app/model/ReleaseStatus.h"

#include <algorithm>

namespace StoreImporter {

namespace {

// Moves the texts from an unordered hash into a map sorted by code, which the "first by code"
// fallbacks rely on.
LocaleTexts toTexts(const QHash<LocaleCode, QString> &hash)
{
    LocaleTexts texts;
    for (auto it = hash.begin(); it != hash.end(); ++it)
        texts.insert(it.key(), it.value());
    return texts;
}

// Reads one text field, chosen by member pointer. No value means the store was not read, while an
// empty map means it was read and has no such texts; the separation step returns at once for the
// former.
std::optional<LocaleTexts> appleTexts(const AppStoreListing &apple, QHash<LocaleCode, QString> ASCDownloader::FetchedListing::*field)
{
    if (!apple)
        return std::nullopt;
    return toTexts((*apple).*field);
}

std::optional<LocaleTexts> googleTexts(const PlayListing &google, LocaleTexts PlayDownloader::FetchedListing::*field)
{
    if (!google)
        return std::nullopt;
    return (*google).*field;
}

// Applied to both stores' descriptions before they are merged and compared, so a difference that
// strip removes does not make the texts count as diverging.
std::optional<LocaleTexts> stripped(std::optional<LocaleTexts> texts)
{
    if (texts) {
        for (auto it = texts->begin(); it != texts->end(); ++it)
            it.value() = ListingLegalFooter::strip(it.value());
    }
    return texts;
}

// The languages of `google` whose text differs from `apple`'s text for the same language; only
// languages both have, and none when `apple` is empty.
QList<LocaleCode> diverging(const LocaleTexts &apple, const LocaleTexts &google)
{
    QList<LocaleCode> out;
    if (apple.isEmpty())
        return out;
    for (auto it = google.begin(); it != google.end(); ++it) {
        // With apple {de-DE: "A", en-US: "B"} and google {de-DE: "A", en-US: "C", fr-FR: "D"},
        // only en-US is returned: de-DE is equal, and fr-FR has no counterpart and reaches the
        // result through the merge.
        const auto own = apple.constFind(it.key());
        if (own != apple.constEnd() && own.value() != it.value())
            out.append(it.key());
    }
    return out;
}

QString trimmedAll(const QString &text)
{
    return text.trimmed();
}

} // namespace

QList<TargetPlatform> importedPlatforms(const AppStoreListing &apple, const PlayListing &google)
{
    QSet<TargetPlatform> set;
    if (apple) {
        set.unite(apple->platforms);
        for (const auto &shot : apple->screenshots)
            set.insert(shot.platform);
        for (const auto &preview : apple->previews)
            set.insert(preview.platform);
        // Tested before the Google part adds Android, which would otherwise hide that the App
        // Store listing named no platform.
        if (set.isEmpty())
            set.insert(TargetPlatform::ios);
    }
    if (google) {
        set.insert(TargetPlatform::android);
        for (const auto &shot : google->screenshots)
            set.insert(shot.platform);
    }
    // Reached with an empty set only when neither listing is there.
    if (set.isEmpty())
        set.insert(TargetPlatform::ios);
    QList<TargetPlatform> ordered;
    // A QSet has no dependable order, so the result is built by walking the enum's cases.
    for (TargetPlatform platform : allCases<TargetPlatform>()) {
        if (set.contains(platform))
            ordered.append(platform);
    }
    return ordered;
}

QSet<LocaleCode> importedLocales(const AppStoreListing &apple, const PlayListing &google)
{
    QSet<LocaleCode> set;
    if (apple)
        set.unite(apple->locales);
    if (google)
        set.unite(google->locales);
    if (set.isEmpty())
        set.insert(LocaleCode(QStringLiteral("en-US")));
    return set;
}

LocaleCode defaultLocale(const QSet<LocaleCode> &locales)
{
    const LocaleCode english(QStringLiteral("en-US"));
    // The empty case must leave here, since min_element would return the end iterator and the
    // dereference below would be invalid. For {fr-FR, de-DE} the result is de-DE.
    if (locales.isEmpty() || locales.contains(english))
        return english;
    // No language is preferred over another; the first by code keeps the choice stable.
    return *std::min_element(locales.begin(), locales.end());
}

QList<LocaleCode> orderedLocales(const QSet<LocaleCode> &locales)
{
    QList<LocaleCode> list(locales.begin(), locales.end());
    // Sorting by code first and then stably by name leaves equal names in code order, whatever
    // order the set was iterated in.
    std::sort(list.begin(), list.end());
    // Each display name is looked up once and kept beside its code, rather than again in every
    // comparison.
    QList<std::pair<QString, LocaleCode>> named;
    for (const auto &code : list)
        named.append({LocaleCode::displayName(code), code});
    std::stable_sort(named.begin(), named.end(), [](const auto &a, const auto &b) {
        return QStringView(a.first).compare(QStringView(b.first), Qt::CaseSensitive) < 0;
    });
    QList<LocaleCode> out;
    for (const auto &entry : named)
        out.append(entry.second);
    return out;
}

LocaleTexts mergeTexts(const std::optional<LocaleTexts> &first, const std::optional<LocaleTexts> &second)
{
    // Starts from the second map and lets insert replace entries. First {en-US: "A"} over second
    // {en-US: "B", fr-FR: "C"} gives {en-US: "A", fr-FR: "C"}. An entry that is present but empty
    // in the first map also replaces the second's text.
    LocaleTexts merged = second.value_or(LocaleTexts());
    if (first) {
        for (auto it = first->begin(); it != first->end(); ++it)
            merged.insert(it.key(), it.value());
    }
    return merged;
}

QString valueForLocale(const std::optional<LocaleTexts> &texts, const LocaleCode &language)
{
    if (!texts || texts->isEmpty())
        return {};
    const auto found = texts->constFind(language);
    // An entry that exists but is empty is returned as it is; the fallback is for a missing
    // language only.
    if (found != texts->constEnd())
        return found.value();
    // The check above guarantees an entry here, as first() must not be called on an empty map.
    return texts->first();
}

// Gives Google Play its own text where the stores disagree. It expects the merged texts to be in
// the listing already, because the merge keeps the App Store's text for a shared language and
// Play's would be lost. Without both stores, or without a difference, the field stays shared.
void separatePlayTexts(Listing &listing, Listing::Field field, const std::optional<LocaleTexts> &apple,
    const std::optional<LocaleTexts> &google)
{
    if (!apple || !google)
        return;
    const QList<LocaleCode> languages = diverging(*apple, *google);
    if (languages.isEmpty())
        return;
    listing.setSeparated(field, true);
    // Read after the field is separated, then changed only for the diverging languages, so what
    // the listing holds for Google in the other languages is written back unchanged.
    LocaleTexts play = listing.texts(field, PlatformFamily::google);
    for (const auto &language : languages)
        play.insert(language, google->value(language));
    listing.setTexts(play, field, PlatformFamily::google);
}

// Builds the listing field by field: name and description merge both stores with the App Store's
// text winning, and the remaining fields come from the one store that supplies them.
Listing makeListing(const AppStoreListing &apple, const PlayListing &google, const LocaleCode &defaultLanguage)
{
    using F = ASCDownloader::FetchedListing;
    using G = PlayDownloader::FetchedListing;
    Listing listing = Listing::empty();
    const auto appleNames = appleTexts(apple, &F::name);
    const auto playTitles = googleTexts(google, &G::title);
    listing.name = mergeTexts(appleNames, playTitles);
    listing.subtitle = appleTexts(apple, &F::subtitle).value_or(LocaleTexts());
    const auto appleDescriptions = stripped(appleTexts(apple, &F::fullDescription));
    const auto playDescriptions = stripped(googleTexts(google, &G::fullDescription));
    listing.fullDescription = mergeTexts(appleDescriptions, playDescriptions);
    listing.keywords = appleTexts(apple, &F::keywords).value_or(LocaleTexts());
    // Optional fields are assigned only when there is something to store; otherwise they keep the
    // value an empty listing starts with.
    if (const auto promo = appleTexts(apple, &F::promoText); promo && !promo->isEmpty())
        listing.promotionalText = promo;
    listing.shortDescription = googleTexts(google, &G::shortDescription).value_or(LocaleTexts());
    if (google && !google->video.isEmpty())
        listing.playVideoURL = google->video;
    // The App Store gives these URLs per language but the listing holds a single one, so the
    // default language's is taken, else the first by code.
    listing.marketingURL = valueForLocale(appleTexts(apple, &F::marketingURL), defaultLanguage);
    listing.supportURL = valueForLocale(appleTexts(apple, &F::supportURL), defaultLanguage);
    listing.privacyURL = valueForLocale(appleTexts(apple, &F::privacyURL), defaultLanguage);
    if (const auto tv = appleTexts(apple, &F::tvPrivacyPolicy); tv && !tv->isEmpty())
        listing.tvPrivacyPolicy = tv;
    // Must follow the assignments of the merged texts, and gets the same per-store maps that went
    // into them, so the comparison sees exactly what was merged.
    separatePlayTexts(listing, Listing::Field::name, appleNames, playTitles);
    separatePlayTexts(listing, Listing::Field::fullDescription, appleDescriptions, playDescriptions);
    // Every other language's text counts as written from the default language's, so a later
    // edit there marks the others as outdated.
    for (Listing::Field field : allCases<Listing::Field>())
        listing.trackWrittenFrom(field, LocaleTexts(), defaultLanguage);
    return listing;
}

// Takes the first candidate that is not blank after trimming: the typed name, the default
// language's, any other language's, the bundle ID, the package name, then a fixed word. A typed "
// " with names {de-DE: "Foo", en-US: ""} and default en-US gives "Foo".
QString projectName(const Input &input, const LocaleTexts &names, const LocaleCode &defaultLanguage)
{
    if (const QString typed = trimmedAll(input.projectName); !typed.isEmpty())
        return typed;
    if (const QString own = trimmedAll(names.value(defaultLanguage)); !own.isEmpty())
        return own;
    for (auto it = names.begin(); it != names.end(); ++it) { // QMap: ascending by code
        if (const QString name = trimmedAll(it.value()); !name.isEmpty())
            return name;
    }
    if (input.bundleID) {
        if (const QString bundle = trimmedAll(*input.bundleID); !bundle.isEmpty())
            return bundle;
    }
    if (input.packageName) {
        if (const QString package = trimmedAll(*input.packageName); !package.isEmpty())
            return package;
    }
    return QStringLiteral("Imported");
}

std::shared_ptr<Release> makeRelease(const AppStoreListing &apple, const PlayListing &google)
{
    // The version comes from the App Store alone, so a Play-only import starts at 1.0.0.
    const QString version
        = apple && apple->version && !apple->version->isEmpty() ? *apple->version : QStringLiteral("1.0.0");
    auto release = Release::make(version);
    const std::optional<LocaleTexts> appleNews
        = apple ? std::optional<LocaleTexts>(toTexts(apple->whatsNew)) : std::nullopt;
    const std::optional<LocaleTexts> playNews = google ? std::optional<LocaleTexts>(google->whatsNew) : std::nullopt;
    release->setWhatsNew(mergeTexts(appleNews, playNews));
    release->setPromoText(apple ? toTexts(apple->promoText) : LocaleTexts());
    // Follows the listing's separation pattern: the merged text is set first, and only languages
    // where both stores have differing news get Play's own. With "Fixes" on the App Store and "New
    // look" on Play for en-US, the shared text is "Fixes" and Google's is "New look".
    if (appleNews && playNews) {
        const QList<LocaleCode> languages = diverging(*appleNews, *playNews);
        if (!languages.isEmpty()) {
            release->setWhatsNewSeparated(true);
            LocaleTexts play = release->whatsNewText(PlatformFamily::google);
            for (const auto &language : languages)
                play.insert(language, playNews->value(language));
            release->setWhatsNew(play, PlatformFamily::google);
        }
    }
    return release;
}

} // namespace StoreImporter
