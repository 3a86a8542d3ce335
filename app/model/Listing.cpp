/*
 * Holds the rules for reading and changing a listing's texts, and for turning it into JSON and
 * back. Reads and writes of a field go to its shared map, unless the field is separated for Google
 * Play, when texts and setTexts use playOverrides instead. Mac, TV and Vision copies are overlaid
 * by forAppleDevice and taken apart again by applyDeviceEdits. Translation tracking compares the
 * source text recorded in writtenFrom with the current one, so trackWrittenFrom has to run after a
 * shared map is replaced and before isOutdated is asked.
 */
#include "app/model/Listing.h"

#include "app/model/ListingLegalFooter.h"
#include "app/model/ListingViolation.h"

#include <algorithm>

namespace {

constexpr int fullDescriptionLimit = 4000;

// Applied after every operation that can empty an optional collection.
template <typename Collection> void dropIfEmpty(std::optional<Collection> &collection)
{
    // An emptied collection has to end as absent, because the defaulted comparison of Listing
    // treats an empty collection and an absent one as different. Without the reset, switching a
    // setting on and off again would leave a listing unequal to the one it started from.
    if (collection && collection->isEmpty())
        collection.reset();
}

// App Store: no short description; Google Play: no subtitle, keywords or promotional text.
bool storeHasField(Listing::Field field, PlatformFamily family)
{
    // violations skips a field when this is false, and effectiveLimit then returns nothing, so
    // both follow the same table. A new field needs a case here, or it counts as missing in both
    // stores.
    switch (field) {
    case Listing::Field::name:
    case Listing::Field::fullDescription:
        return true;
    case Listing::Field::shortDescription:
        return family == PlatformFamily::google;
    case Listing::Field::subtitle:
    case Listing::Field::keywords:
    case Listing::Field::promotionalText:
        return family == PlatformFamily::apple;
    }
    return false;
}

// The lookup, insertion and removal of device copies all take their key from here, so they agree
// on it.
QString deviceKey(AppleDevice device)
{
    return rawValue(device);
}

} // namespace

// These strings are more than labels: they are the keys in separatedFields and playOverrides and
// the first half of each separatedKey. Changing one would cut stored listings off from the entries
// saved under the old string.
QString rawValue(Listing::Field field)
{
    switch (field) {
    case Listing::Field::name:
        return QStringLiteral("name");
    case Listing::Field::subtitle:
        return QStringLiteral("subtitle");
    case Listing::Field::shortDescription:
        return QStringLiteral("shortDescription");
    case Listing::Field::fullDescription:
        return QStringLiteral("fullDescription");
    case Listing::Field::keywords:
        return QStringLiteral("keywords");
    case Listing::Field::promotionalText:
        return QStringLiteral("promotionalText");
    }
    return {};
}

// Searches by way of rawValue, so the two directions cannot drift apart. The match is exact and
// case-sensitive: "Name" gives nothing.
template <> std::optional<Listing::Field> fromRaw<Listing::Field>(QStringView text)
{
    for (Listing::Field field : allCases<Listing::Field>()) {
        if (text == rawValue(field))
            return field;
    }
    return std::nullopt;
}

// The list is built on first use and shared afterwards. An enumerator left out of it would be
// unknown to fromRaw and skipped by violations and hasOutdatedTranslations.
template <> const QList<Listing::Field> &allCases<Listing::Field>()
{
    static const QList<Listing::Field> cases {Listing::Field::name, Listing::Field::subtitle,
        Listing::Field::shortDescription, Listing::Field::fullDescription, Listing::Field::keywords,
        Listing::Field::promotionalText};
    return cases;
}

// The one key format shared by writtenFrom and unlinkedLanguages; the German subtitle, for
// instance, is "subtitle|de".
QString Listing::separatedKey(Field field, const LocaleCode &language)
{
    return rawValue(field) + u'|' + language.rawValue;
}

// Returns a copy, so changing the result does not touch the listing; setLanguageLinked edits such
// a copy and hands it back to setSharedTexts.
LocaleTexts Listing::sharedTexts(Field field) const
{
    switch (field) {
    case Field::name:
        return name;
    case Field::subtitle:
        return subtitle;
    case Field::shortDescription:
        return shortDescription;
    case Field::fullDescription:
        return fullDescription;
    case Field::keywords:
        return keywords;
    case Field::promotionalText:
        return promotionalText.value_or(LocaleTexts {});
    }
    return {};
}

void Listing::setSharedTexts(Field field, LocaleTexts texts)
{
    switch (field) {
    case Field::name:
        name = std::move(texts);
        break;
    case Field::subtitle:
        subtitle = std::move(texts);
        break;
    case Field::shortDescription:
        shortDescription = std::move(texts);
        break;
    case Field::fullDescription:
        fullDescription = std::move(texts);
        break;
    case Field::keywords:
        keywords = std::move(texts);
        break;
    case Field::promotionalText:
        // Presence is decided before the move, since the map's content must not be relied on after
        // it has been moved from.
        if (texts.isEmpty())
            promotionalText.reset();
        else
            promotionalText = std::move(texts);
        break;
    }
}

LocaleTexts Listing::texts(Field field, PlatformFamily family) const
{
    if (family == PlatformFamily::google && separatedFields && separatedFields->contains(rawValue(field))) {
        // A separated field does not fall back to the shared text, neither here nor for a single
        // language that is missing from its Google Play map.
        if (!playOverrides)
            return {};
        return playOverrides->value(rawValue(field));
    }
    return sharedTexts(field);
}

void Listing::setTexts(const LocaleTexts &texts, Field field, PlatformFamily family)
{
    if (family == PlatformFamily::google && separatedFields && separatedFields->contains(rawValue(field))) {
        // The map can still be absent if separatedFields came without it, for example from loaded
        // JSON, so it is created on demand.
        if (!playOverrides)
            playOverrides.emplace();
        playOverrides->insert(rawValue(field), texts);
        return;
    }
    setSharedTexts(field, texts);
}

void Listing::setSeparated(Field field, bool separated)
{
    const QString key = rawValue(field);
    if (separated) {
        // Separating a field twice must change nothing: going on would overwrite the Google Play
        // texts edited since the first time with the shared ones.
        if (separatedFields && separatedFields->contains(key))
            return;
        if (!separatedFields)
            separatedFields.emplace();
        separatedFields->insert(key);
        if (!playOverrides)
            playOverrides.emplace();
        // Google Play starts from the shared text.
        playOverrides->insert(key, sharedTexts(field));
    } else {
        // Joining the field again discards its Google Play texts, and texts then returns the
        // shared map for both stores. Separating it later starts from the shared text of that
        // moment.
        if (separatedFields)
            separatedFields->remove(key);
        if (playOverrides)
            playOverrides->remove(key);
    }
    // Only the set of separated fields is dropped when empty; playOverrides is left present, even
    // with no entries.
    dropIfEmpty(separatedFields);
}

// An unlinked language keeps its text and is passed over by isOutdated. Linking has an effect only
// if the language was unlinked before.
void Listing::setLanguageLinked(Field field, const LocaleCode &language, bool linked)
{
    const QString key = separatedKey(field, language);
    if (!linked) {
        if (!unlinkedLanguages)
            unlinkedLanguages.emplace();
        unlinkedLanguages->insert(key);
        return;
    }
    // The result of remove tells whether the key was there. Linking a language that is already
    // linked must not reach the block below, which deletes its text.
    const bool wasUnlinked = unlinkedLanguages && unlinkedLanguages->remove(key);
    if (wasUnlinked) {
        // Relinking hands the language back to translation: its own text goes.
        LocaleTexts shared = sharedTexts(field);
        shared.remove(language);
        setSharedTexts(field, std::move(shared));
        // The record goes along with the text; left behind, it would describe a translation that
        // has been deleted.
        if (writtenFrom)
            writtenFrom->remove(key);
    }
    dropIfEmpty(unlinkedLanguages);
}

// An empty source text stands for "no record" and removes the entry, after which isOutdated
// reports false for that language.
void Listing::setWrittenFrom(Field field, const LocaleCode &language, const QString &sourceText)
{
    const QString key = separatedKey(field, language);
    if (sourceText.isEmpty()) {
        if (writtenFrom)
            writtenFrom->remove(key);
    } else {
        if (!writtenFrom)
            writtenFrom.emplace();
        writtenFrom->insert(key, sourceText);
    }
    dropIfEmpty(writtenFrom);
}

// Decides for each language other than the source which source text its translation belongs to.
// Example with source en going from "Hi" to "Hello": an unchanged German "Hallo" without a record
// gets "Hi", so isOutdated finds "Hi" against "Hello" and reports true. If the German text changed
// in the same step, it gets "Hello" and counts as up to date.
void Listing::trackWrittenFrom(Field field, const LocaleTexts &previous, const LocaleCode &source)
{
    const LocaleTexts current = sharedTexts(field);
    if (current == previous)
        return;
    const QString oldSource = previous.value(source);
    const QString newSource = current.value(source);

    // The languages of both maps are needed: one that exists only in the previous map was just
    // removed, and its record has to be forgotten.
    QSet<LocaleCode> languages;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        languages.insert(it.key());
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        languages.insert(it.key());

    auto record = [this](const QString &key, const QString &text) {
        if (!writtenFrom)
            writtenFrom.emplace();
        writtenFrom->insert(key, text);
    };
    auto forget = [this](const QString &key) {
        if (writtenFrom)
            writtenFrom->remove(key);
    };

    for (const LocaleCode &language : languages) {
        if (language == source)
            continue;
        const QString key = separatedKey(field, language);
        const auto now = current.constFind(language);
        // A missing text and an empty one are treated alike: there is no translation, so there is
        // nothing to record.
        if (now == current.cend() || now->isEmpty()) {
            forget(key);
            continue;
        }
        const auto before = previous.constFind(language);
        // An existing record is kept, because it names the source the translation was really made
        // from. If the source goes from "A" to "B" to "C" while the translation stays, the record
        // remains "A"; replacing it with "B" would lose that origin. An empty old source is not
        // recorded, as nothing could have been translated from it.
        if (before != previous.cend() && *before == *now) {
            // An untouched translation keeps pointing at the source it was written from.
            if (oldSource != newSource && !oldSource.isEmpty() && !(writtenFrom && writtenFrom->contains(key)))
                record(key, oldSource);
        } else if (!newSource.isEmpty()) {
            // The translation is new or was edited in this step, so it is taken to follow the
            // source as it reads now.
            record(key, newSource);
        } else {
            forget(key);
        }
    }
    dropIfEmpty(writtenFrom);
}

// True only for a linked, non-empty translation with a record that differs from the present source
// text. Without a record the answer is false, since there is nothing to compare. Changing the
// source back to the recorded text makes the translation current again, without any update to the
// record.
bool Listing::isOutdated(Field field, const LocaleCode &language, const LocaleCode &source) const
{
    if (language == source)
        return false;
    const QString key = separatedKey(field, language);
    if (unlinkedLanguages && unlinkedLanguages->contains(key))
        return false;
    const LocaleTexts shared = sharedTexts(field);
    if (shared.value(language).isEmpty())
        return false;
    if (!writtenFrom)
        return false;
    const auto recorded = writtenFrom->constFind(key);
    if (recorded == writtenFrom->cend())
        return false;
    return *recorded != shared.value(source);
}

bool Listing::hasOutdatedTranslations(const QSet<LocaleCode> &languages, const LocaleCode &source) const
{
    for (Field field : allCases<Field>()) {
        for (const LocaleCode &language : languages) {
            if (isOutdated(field, language, source))
                return true;
        }
    }
    return false;
}

// The iPhone has no copy of its own: its texts are the shared ones. For the other devices an empty
// result likewise means that the shared texts apply.
std::optional<Listing::AppleDeviceCopy> Listing::deviceCopy(AppleDevice device) const
{
    if (device == AppleDevice::iphone || !appleDeviceCopies)
        return std::nullopt;
    const auto it = appleDeviceCopies->constFind(deviceKey(device));
    if (it == appleDeviceCopies->cend())
        return std::nullopt;
    return *it;
}

void Listing::setDeviceOwnCopy(bool own, AppleDevice device)
{
    if (device == AppleDevice::iphone)
        return;
    if (own) {
        if (!appleDeviceCopies)
            appleDeviceCopies.emplace();
        // The device starts with the shared texts as they are now; later changes to the shared
        // maps do not reach its copy.
        appleDeviceCopies->insert(
            deviceKey(device), AppleDeviceCopy {fullDescription, keywords, promotionalText.value_or(LocaleTexts {})});
    } else if (appleDeviceCopies) {
        // Dropping the copy discards the device's texts, and forAppleDevice shows the shared ones
        // again.
        appleDeviceCopies->remove(deviceKey(device));
    }
    dropIfEmpty(appleDeviceCopies);
}

Listing Listing::forAppleDevice(AppleDevice device) const
{
    const auto copy = deviceCopy(device);
    if (!copy)
        return *this;
    // Only three fields are replaced. Name, subtitle, links and the device copies themselves stay
    // those of the stored listing, which lets applyDeviceEdits take an edited view as a whole
    // listing.
    Listing view = *this;
    view.fullDescription = copy->fullDescription;
    view.keywords = copy->keywords;
    // The device's own promotional text, without falling back to the shared one.
    if (copy->promotionalText.isEmpty())
        view.promotionalText.reset();
    else
        view.promotionalText = copy->promotionalText;
    return view;
}

// Without a copy of its own the device shows the stored listing itself, so the edited one simply
// replaces it. With one, the three device fields must be kept apart from the shared ones.
void Listing::applyDeviceEdits(const Listing &edited, AppleDevice device)
{
    if (!deviceCopy(device)) {
        *this = edited;
        return;
    }
    // Everything outside the three device fields is shared, so it is taken from the edit. The
    // shared versions of those three are restored from this listing, and the edited ones go into
    // the device's copy. With shared keywords "a" and Mac keywords edited from "b" to "c", the
    // result keeps "a" as shared and stores "c" for the Mac.
    Listing merged = edited;
    merged.fullDescription = fullDescription;
    merged.keywords = keywords;
    merged.promotionalText = promotionalText;
    if (!merged.appleDeviceCopies)
        merged.appleDeviceCopies.emplace();
    merged.appleDeviceCopies->insert(deviceKey(device),
        AppleDeviceCopy {edited.fullDescription, edited.keywords, edited.promotionalText.value_or(LocaleTexts {})});
    *this = std::move(merged);
}

QList<ListingViolation> Listing::violations(
    const QList<PlatformFamily> &families, const QSet<LocaleCode> &languages) const
{
    // The set has no order of its own; a sorted walk gives the same findings in the same order.
    QList<LocaleCode> ordered(languages.cbegin(), languages.cend());
    std::sort(ordered.begin(), ordered.end());

    QList<ListingViolation> found;
    for (PlatformFamily family : families) {
        for (Field field : allCases<Field>()) {
            if (!storeHasField(field, family))
                continue;
            const LocaleTexts shown = texts(field, family);
            for (const LocaleCode &language : ordered) {
                // A language without a text gives an empty string and so no finding. The length
                // counts UTF-16 code units, so a character outside the basic plane, such as many
                // emoji, counts as two.
                const qsizetype length = shown.value(language).size();
                // The optional holds a value here: storeHasField has already accepted the pair,
                // and each field's case in effectiveLimit returns a number.
                const int limit = *effectiveLimit(field, family, language, *this);
                // A text exactly at the limit passes: a subtitle of 30 is accepted, one of 31 is
                // reported.
                if (length > limit)
                    found.append(ListingViolation {family, language, field, int(length), limit});
            }
        }
    }
    return found;
}

std::optional<int> effectiveLimit(
    Listing::Field field, PlatformFamily family, const LocaleCode &language, const Listing &listing)
{
    if (!storeHasField(field, family))
        return std::nullopt;
    switch (field) {
    case Listing::Field::name:
        return family == PlatformFamily::apple ? 30 : 50;
    case Listing::Field::subtitle:
        return 30;
    case Listing::Field::shortDescription:
        return 80;
    case Listing::Field::fullDescription: {
        // Room for "\n\n" and the footer the store copy will carry.
        const QString footer = ListingLegalFooter::text(listing, language);
        if (footer.isEmpty())
            return fullDescriptionLimit;
        // A footer of 60 code units leaves 4000 - 62 = 3938 for the description. Very long links
        // could push the result below zero, so it stops at 0, where any non-empty description is
        // reported.
        return std::max(0, fullDescriptionLimit - int(2 + footer.size()));
    }
    case Listing::Field::keywords:
        return 100;
    case Listing::Field::promotionalText:
        return 170;
    }
    return std::nullopt;
}

// Knows neither listing nor language, so no footer is deducted; effectiveLimit can be lower for a
// full description.
int limits(Listing::Field field)
{
    switch (field) {
    case Listing::Field::name:
        return 30;
    case Listing::Field::subtitle:
        return 30;
    case Listing::Field::shortDescription:
        return 80;
    case Listing::Field::fullDescription:
        return fullDescriptionLimit;
    case Listing::Field::keywords:
        return 100;
    case Listing::Field::promotionalText:
        return 170;
    }
    return 0;
}

QJsonValue toJson(const Listing::AppleDeviceCopy &copy)
{
    return QJsonObject {
        {QStringLiteral("fullDescription"), toJson(copy.fullDescription)},
        {QStringLiteral("keywords"), toJson(copy.keywords)},
        {QStringLiteral("promotionalText"), toJson(copy.promotionalText)},
    };
}

void fromJson(const QJsonValue &json, Listing::AppleDeviceCopy &out)
{
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a device copy object"));
    const QJsonObject object = json.toObject();
    // Decoding fills a local copy, so if a field throws, the caller's object keeps its old
    // content.
    Listing::AppleDeviceCopy copy;
    JsonCoding::readRequired(object, QStringLiteral("fullDescription"), copy.fullDescription);
    JsonCoding::readRequired(object, QStringLiteral("keywords"), copy.keywords);
    JsonCoding::readRequired(object, QStringLiteral("promotionalText"), copy.promotionalText);
    out = std::move(copy);
}

// The member names must stay the same as those in fromJson below; a name changed on one side only
// would break the round trip.
QJsonValue toJson(const Listing &listing)
{
    using JsonCoding::writeOptional;
    QJsonObject object;
    object.insert(QStringLiteral("name"), toJson(listing.name));
    object.insert(QStringLiteral("subtitle"), toJson(listing.subtitle));
    object.insert(QStringLiteral("shortDescription"), toJson(listing.shortDescription));
    object.insert(QStringLiteral("fullDescription"), toJson(listing.fullDescription));
    object.insert(QStringLiteral("keywords"), toJson(listing.keywords));
    object.insert(QStringLiteral("supportURL"), listing.supportURL);
    object.insert(QStringLiteral("marketingURL"), listing.marketingURL);
    object.insert(QStringLiteral("privacyURL"), listing.privacyURL);
    writeOptional(object, QStringLiteral("termsURL"), listing.termsURL);
    writeOptional(object, QStringLiteral("tvPrivacyPolicy"), listing.tvPrivacyPolicy);
    writeOptional(object, QStringLiteral("playVideoURL"), listing.playVideoURL);
    writeOptional(object, QStringLiteral("promotionalText"), listing.promotionalText);
    writeOptional(object, QStringLiteral("separatedFields"), listing.separatedFields);
    writeOptional(object, QStringLiteral("playOverrides"), listing.playOverrides);
    writeOptional(object, QStringLiteral("appleDeviceCopies"), listing.appleDeviceCopies);
    writeOptional(object, QStringLiteral("writtenFrom"), listing.writtenFrom);
    writeOptional(object, QStringLiteral("unlinkedLanguages"), listing.unlinkedLanguages);
    return object;
}

void fromJson(const QJsonValue &json, Listing &out)
{
    using JsonCoding::readOptional;
    using JsonCoding::readRequired;
    if (!json.isObject())
        throw JsonDecodeError(QStringLiteral("expected a listing object"));
    const QJsonObject object = json.toObject();
    // As with the device copy, the result is assigned only after each member has been read, so a
    // failed load leaves the target unchanged.
    Listing listing;
    readRequired(object, QStringLiteral("name"), listing.name);
    readRequired(object, QStringLiteral("subtitle"), listing.subtitle);
    readRequired(object, QStringLiteral("shortDescription"), listing.shortDescription);
    readRequired(object, QStringLiteral("fullDescription"), listing.fullDescription);
    readRequired(object, QStringLiteral("keywords"), listing.keywords);
    readRequired(object, QStringLiteral("supportURL"), listing.supportURL);
    readRequired(object, QStringLiteral("marketingURL"), listing.marketingURL);
    readRequired(object, QStringLiteral("privacyURL"), listing.privacyURL);
    readOptional(object, QStringLiteral("termsURL"), listing.termsURL);
    readOptional(object, QStringLiteral("tvPrivacyPolicy"), listing.tvPrivacyPolicy);
    readOptional(object, QStringLiteral("playVideoURL"), listing.playVideoURL);
    readOptional(object, QStringLiteral("promotionalText"), listing.promotionalText);
    readOptional(object, QStringLiteral("separatedFields"), listing.separatedFields);
    readOptional(object, QStringLiteral("playOverrides"), listing.playOverrides);
    readOptional(object, QStringLiteral("appleDeviceCopies"), listing.appleDeviceCopies);
    readOptional(object, QStringLiteral("writtenFrom"), listing.writtenFrom);
    readOptional(object, QStringLiteral("unlinkedLanguages"), listing.unlinkedLanguages);
    out = std::move(listing);
}
