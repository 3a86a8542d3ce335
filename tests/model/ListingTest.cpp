/*
 * Checks the store listing: texts per language, limits per store, separate texts for Google Play,
 * own copies per Apple device, tracking of translations, and JSON. Shared texts are the base, and
 * overrides for a store or a device are laid over them on reading and written back to their own
 * place. Separation, linking and source records are kept under raw field names, combined with a
 * language code where needed, so these names are part of the stored data. Many tests watch the
 * difference between an absent optional and an empty one, because equality and JSON both keep it.
 */
#include "app/model/Listing.h"

#include "app/model/ListingViolation.h"
#include "app/model/ReleaseField.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using Field = Listing::Field;

const LocaleCode en("en-US");
const LocaleCode de("de-DE");
const LocaleCode fr("fr-FR");

// Repeats whole characters, so the result can be longer in UTF-16 units than the count: 16 emoji
// make a size of 32.
QString repeated(const char *unit, int count)
{
    return QString::fromUtf8(unit).repeated(count);
}

QSet<LocaleCode> languages(std::initializer_list<LocaleCode> codes)
{
    return QSet<LocaleCode>(codes.begin(), codes.end());
}

} // namespace

TEST(ListingField, RawValuesLimitsAndOrder)
{
    // The rows are in declaration order, which the loop compares by index. The limit here belongs
    // to the field alone: name gives 30, although Google Play allows 50.
    const QList<std::tuple<Field, QString, int>> rows {
        {Field::name, "name", 30},
        {Field::subtitle, "subtitle", 30},
        {Field::shortDescription, "shortDescription", 80},
        {Field::fullDescription, "fullDescription", 4000},
        {Field::keywords, "keywords", 100},
        {Field::promotionalText, "promotionalText", 170},
    };
    // Stops on a different count, since the loop indexes both lists with the same i.
    ASSERT_EQ(allCases<Field>().size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &[field, raw, limit] = rows[i];
        EXPECT_EQ(allCases<Field>()[i], field);
        EXPECT_EQ(rawValue(field), raw);
        EXPECT_EQ(fromRaw<Field>(raw), field);
        EXPECT_EQ(limits(field), limit);
    }
    EXPECT_FALSE(fromRaw<Field>(u"Name"));

    EXPECT_EQ(rawValue(ReleaseField::whatsNew), QString("whatsNew"));
    // The release field's raw text is promoText, while the listing field above uses
    // promotionalText; the two are not interchangeable.
    EXPECT_EQ(rawValue(ReleaseField::promoText), QString("promoText"));
    EXPECT_EQ(allCases<ReleaseField>(), (QList<ReleaseField> {ReleaseField::whatsNew, ReleaseField::promoText}));
    EXPECT_EQ(fromRaw<ReleaseField>(u"promoText"), ReleaseField::promoText);
}

TEST(ListingLimits, StoresThatLackAFieldHaveNoLimit)
{
    // Left empty on purpose: with links set, the full description would lose room to the footer
    // and not reach 4000.
    const Listing listing;
    const QList<std::tuple<Field, std::optional<int>, std::optional<int>>> rows {
        {Field::name, 30, 50},
        {Field::subtitle, 30, std::nullopt},
        {Field::shortDescription, std::nullopt, 80},
        {Field::fullDescription, 4000, 4000},
        {Field::keywords, 100, std::nullopt},
        {Field::promotionalText, 170, std::nullopt},
    };
    for (const auto &[field, apple, google] : rows) {
        EXPECT_EQ(effectiveLimit(field, PlatformFamily::apple, en, listing), apple) << rawValue(field).toStdString();
        EXPECT_EQ(effectiveLimit(field, PlatformFamily::google, en, listing), google) << rawValue(field).toStdString();
    }
}

TEST(ListingLimits, NameLengthsAgainstBothStores)
{
    const QList<PlatformFamily> both {PlatformFamily::apple, PlatformFamily::google};
    struct Case
    {
        QString name;
        QList<ListingViolation> expected;
    };
    // A text exactly at the limit passes. At 31 the name breaks Apple's 30 but not Google's 50; at
    // 51 it breaks both and gives one violation per store.
    const QList<Case> cases {
        {repeated("a", 30), {}},
        {repeated("a", 31), {{PlatformFamily::apple, en, Field::name, 31, 30}}},
        {repeated("a", 51),
            {{PlatformFamily::apple, en, Field::name, 51, 30}, {PlatformFamily::google, en, Field::name, 51, 50}}},
        // Characters outside the Basic Multilingual Plane count two UTF-16 units each.
        {repeated("😀", 16), {{PlatformFamily::apple, en, Field::name, 32, 30}}},
        {repeated("é", 30), {}},
    };
    for (const Case &c : cases) {
        Listing listing;
        listing.name = {{en, c.name}};
        EXPECT_EQ(listing.violations(both, languages({en})), c.expected) << c.name.size();
    }
}

TEST(ListingLimits, ViolationsMeasureWhatEachStoreShows)
{
    Listing listing;
    listing.subtitle = {{en, repeated("s", 31)}};
    listing.keywords = {{en, repeated("k", 101)}};
    listing.shortDescription = {{en, repeated("d", 81)}};
    listing.promotionalText = LocaleTexts {{en, repeated("p", 170)}};
    listing.name = {{en, repeated("n", 20)}, {fr, repeated("n", 99)}};
    // Separation comes first, so the 60 characters written next become Google Play's own name. The
    // shared name stays at 20, which is why Apple reports none.
    listing.setSeparated(Field::name, true);
    listing.setTexts({{en, repeated("g", 60)}}, Field::name, PlatformFamily::google);

    // fr is outside the set; the promotional text is exactly at its limit.
    EXPECT_EQ(listing.violations({PlatformFamily::apple}, languages({en, de})),
        (QList<ListingViolation> {
            {PlatformFamily::apple, en, Field::subtitle, 31, 30},
            {PlatformFamily::apple, en, Field::keywords, 101, 100},
        }));
    // Google Play: its own separated name, its short description, nothing of the App Store's fields.
    EXPECT_EQ(listing.violations({PlatformFamily::google}, languages({en})),
        (QList<ListingViolation> {
            {PlatformFamily::google, en, Field::name, 60, 50},
            {PlatformFamily::google, en, Field::shortDescription, 81, 80},
        }));
    // Families are reported in the order given.
    const auto mixed = listing.violations({PlatformFamily::google, PlatformFamily::apple}, languages({en}));
    // Two violations from each store, the same ones as in the single-store calls above.
    ASSERT_EQ(mixed.size(), 4);
    EXPECT_EQ(mixed.first().family, PlatformFamily::google);
    EXPECT_EQ(mixed.last().family, PlatformFamily::apple);
}

TEST(ListingLimits, FullDescriptionLeavesRoomForTheFooter)
{
    Listing listing;
    listing.privacyURL = "https://ex.com/p1234"; // 20 characters
    ASSERT_EQ(listing.privacyURL.size(), 20);
    // 4000 less the 36 characters of "Privacy Policy: " with its link, less 2 for the blank line
    // that joins footer and description, leaves 3962.
    EXPECT_EQ(effectiveLimit(Field::fullDescription, PlatformFamily::apple, en, listing), 3962);
    EXPECT_EQ(effectiveLimit(Field::fullDescription, PlatformFamily::google, en, listing), 3962);

    // One character too many in both languages, but only English is asked for, so a single
    // violation is expected.
    listing.fullDescription = {{en, repeated("x", 3963)}, {de, repeated("x", 3963)}};
    const auto found = listing.violations({PlatformFamily::apple}, languages({en}));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().limit, 3962);

    // Links of blanks are no links.
    Listing blank;
    blank.privacyURL = "   ";
    blank.supportURL = " \n ";
    blank.termsURL = "\t";
    EXPECT_EQ(effectiveLimit(Field::fullDescription, PlatformFamily::apple, en, blank), 4000);

    // A footer longer than the store allows leaves no room, never a negative limit.
    Listing huge;
    // The link alone has 4108 characters, so a plain subtraction from 4000 would go below zero.
    huge.marketingURL = "https://" + repeated("w", 4100);
    EXPECT_EQ(effectiveLimit(Field::fullDescription, PlatformFamily::google, en, huge), 0);
}

TEST(ListingViolation, IdentityAndEquality)
{
    const ListingViolation a {PlatformFamily::google, fr, Field::shortDescription, 90, 80};
    EXPECT_EQ(a.id(), QString("google|fr-FR|shortDescription"));
    ListingViolation b = a;
    // The id is built from store, language and field, so it stays the same while the text length
    // changes. Equality includes the count, which is why the set below keeps a and b apart despite
    // their common id.
    b.charCount = 91;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    EXPECT_EQ(QSet<ListingViolation>({a, a, b}).size(), 2);
}

TEST(ListingStores, TextsPerStoreAndSeparation)
{
    Listing listing;
    listing.fullDescription = {{en, "Shared"}};
    // Until the field is separated, Google Play reads the shared text.
    EXPECT_EQ(listing.texts(Field::fullDescription, PlatformFamily::google), listing.fullDescription);

    listing.setSeparated(Field::fullDescription, true);
    EXPECT_EQ(listing.separatedFields, QSet<QString> {"fullDescription"});
    // Switching separation on copies the shared text, so Google Play shows the same as before
    // until it is edited.
    EXPECT_EQ(listing.texts(Field::fullDescription, PlatformFamily::google), (LocaleTexts {{en, "Shared"}}));

    listing.setTexts({{en, "Play"}}, Field::fullDescription, PlatformFamily::google);
    // Writing for Google Play must not touch the shared text once the field is separated.
    EXPECT_EQ(listing.fullDescription, (LocaleTexts {{en, "Shared"}}));
    // Separating again leaves the Google Play text alone.
    listing.setSeparated(Field::fullDescription, true);
    EXPECT_EQ(listing.texts(Field::fullDescription, PlatformFamily::google), (LocaleTexts {{en, "Play"}}));

    // Off drops the Play text but keeps playOverrides; on again seeds from the shared text.
    listing.setSeparated(Field::fullDescription, false);
    // The last separated field leaves the set absent rather than empty, unlike playOverrides,
    // which stays present.
    EXPECT_FALSE(listing.separatedFields.has_value());
    ASSERT_TRUE(listing.playOverrides.has_value());
    EXPECT_TRUE(listing.playOverrides->isEmpty());
    EXPECT_EQ(listing.texts(Field::fullDescription, PlatformFamily::google), listing.fullDescription);
    listing.setSeparated(Field::fullDescription, true);
    EXPECT_EQ(listing.texts(Field::fullDescription, PlatformFamily::google), (LocaleTexts {{en, "Shared"}}));

    // An empty Google Play text is stored, not removed.
    listing.setTexts({}, Field::fullDescription, PlatformFamily::google);
    EXPECT_TRUE(listing.playOverrides->contains("fullDescription"));

    // A separated field whose overrides went missing shows nothing on Google Play.
    listing.playOverrides.reset();
    // There is no fallback to the shared text here: the separated flag decides where to read, even
    // when nothing is stored there.
    EXPECT_TRUE(listing.texts(Field::fullDescription, PlatformFamily::google).isEmpty());
}

TEST(ListingStores, PromotionalTextIsAbsentRatherThanEmpty)
{
    Listing listing;
    EXPECT_TRUE(listing.texts(Field::promotionalText, PlatformFamily::apple).isEmpty());
    listing.setTexts({{en, "New!"}}, Field::promotionalText, PlatformFamily::apple);
    EXPECT_EQ(listing.promotionalText, (LocaleTexts {{en, "New!"}}));
    listing.setTexts({}, Field::promotionalText, PlatformFamily::apple);
    // Storing an empty map clears the optional. Were it kept as present but empty, the listing
    // would differ from Listing::empty() in the last check, as equality tells the two apart.
    EXPECT_FALSE(listing.promotionalText.has_value());
    listing.setTexts({}, Field::name, PlatformFamily::apple);
    EXPECT_EQ(listing, Listing::empty());
}

TEST(ListingDevices, OwnCopiesPerAppleDevice)
{
    Listing listing;
    listing.fullDescription = {{en, "Shared description"}};
    listing.keywords = {{en, "shared"}};
    listing.promotionalText = LocaleTexts {{en, "Shared promo"}};

    // iPhone and iPad always use the shared copy.
    listing.setDeviceOwnCopy(true, AppleDevice::iphone);
    // The request is ignored without an error, and no empty map of copies is left behind.
    EXPECT_FALSE(listing.appleDeviceCopies.has_value());
    EXPECT_EQ(listing.forAppleDevice(AppleDevice::iphone), listing);

    listing.setDeviceOwnCopy(true, AppleDevice::tv);
    ASSERT_TRUE(listing.deviceCopy(AppleDevice::tv));
    // A new own copy starts from the shared texts, so turning it on changes nothing the device
    // shows.
    EXPECT_EQ(listing.deviceCopy(AppleDevice::tv)->promotionalText, *listing.promotionalText);
    EXPECT_FALSE(listing.deviceCopy(AppleDevice::mac));

    // An empty promotional text of the device shows none, not the shared one.
    listing.appleDeviceCopies->insert("tv", {{{en, "TV description"}}, {{en, "tv"}}, {}});
    const Listing tv = listing.forAppleDevice(AppleDevice::tv);
    EXPECT_EQ(tv.fullDescription, (LocaleTexts {{en, "TV description"}}));
    EXPECT_EQ(tv.keywords, (LocaleTexts {{en, "tv"}}));
    // A device copy holds a plain map for this text, while a listing holds an optional, so the
    // empty map turns into an absent value in the view.
    EXPECT_FALSE(tv.promotionalText.has_value());

    listing.setDeviceOwnCopy(false, AppleDevice::tv);
    // Removing the last device copy makes the whole map absent again.
    EXPECT_FALSE(listing.appleDeviceCopies.has_value());
}

TEST(ListingDevices, EditsOfADeviceViewGoBackToTheirPlace)
{
    Listing stored;
    stored.name = {{en, "App"}};
    stored.fullDescription = {{en, "Shared"}};
    stored.promotionalText = LocaleTexts {{en, "Promo"}};
    stored.setDeviceOwnCopy(true, AppleDevice::mac);

    // The view is a full listing in which the Mac texts stand in for the shared ones. Edits are
    // made on this value and do not reach the stored listing until applyDeviceEdits splits them
    // up.
    Listing edited = stored.forAppleDevice(AppleDevice::mac);
    edited.name = {{en, "App Renamed"}};
    edited.fullDescription = {{en, "Mac only"}};
    edited.promotionalText.reset();
    stored.applyDeviceEdits(edited, AppleDevice::mac);

    // The name is not among the texts a device can own, so its edit goes to the shared listing.
    // The description and promotional text go to the Mac copy, and the shared ones stay as they
    // were.
    EXPECT_EQ(stored.name, edited.name);
    EXPECT_EQ(stored.fullDescription, (LocaleTexts {{en, "Shared"}}));
    EXPECT_EQ(stored.promotionalText, (LocaleTexts {{en, "Promo"}}));
    const auto mac = stored.deviceCopy(AppleDevice::mac);
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->fullDescription, (LocaleTexts {{en, "Mac only"}}));
    // The way back turns the absent promotional text into an empty map, so the Mac keeps showing
    // none instead of taking up the shared one.
    EXPECT_TRUE(mac->promotionalText.isEmpty());

    // Without an own copy the edited listing simply replaces the stored one.
    Listing plain;
    Listing view = plain.forAppleDevice(AppleDevice::vision);
    view.fullDescription = {{en, "Everywhere"}};
    plain.applyDeviceEdits(view, AppleDevice::vision);
    EXPECT_EQ(plain, view);
}

TEST(ListingTranslations, LinkingAndUnlinkingLanguages)
{
    Listing listing;
    listing.name = {{en, "Hello"}, {de, "Hallo"}};
    listing.setWrittenFrom(Field::name, de, "Hello");

    // Relinking a language that is not unlinked changes nothing.
    const Listing before = listing;
    // Without this guard, a repeated call would delete a German translation that is still in use.
    listing.setLanguageLinked(Field::name, de, true);
    EXPECT_EQ(listing, before);

    listing.setLanguageLinked(Field::name, de, false);
    EXPECT_EQ(listing.unlinkedLanguages, QSet<QString> {"name|de-DE"});
    // Unlinking just records the key; the text stays and can be edited independently.
    EXPECT_EQ(listing.name, before.name);

    // Relinking an unlinked one drops its text and its recorded source; writtenFrom stays present.
    listing.setLanguageLinked(Field::name, de, true);
    EXPECT_FALSE(listing.unlinkedLanguages.has_value());
    EXPECT_EQ(listing.name, (LocaleTexts {{en, "Hello"}}));
    // Relinking leaves an empty map, whereas setWrittenFrom with an empty source makes it absent,
    // as the end of this test shows. The two states compare as different.
    ASSERT_TRUE(listing.writtenFrom.has_value());
    EXPECT_TRUE(listing.writtenFrom->isEmpty());

    // Relinking the last promotional text leaves it absent.
    Listing promo;
    promo.promotionalText = LocaleTexts {{de, "Neu"}};
    // Relinking acts on unlinked languages alone, so the language has to be unlinked first for its
    // text to be dropped.
    promo.setLanguageLinked(Field::promotionalText, de, false);
    promo.setLanguageLinked(Field::promotionalText, de, true);
    EXPECT_FALSE(promo.promotionalText.has_value());

    Listing written;
    written.setWrittenFrom(Field::keywords, fr, "a,b");
    EXPECT_EQ(written.writtenFrom, (QMap<QString, QString> {{"keywords|fr-FR", "a,b"}}));
    // An empty source deletes the record, and with the last record gone the map itself becomes
    // absent.
    written.setWrittenFrom(Field::keywords, fr, "");
    EXPECT_FALSE(written.writtenFrom.has_value());
}

TEST(ListingTranslations, ChangedSourceMarksUnchangedTranslationsOutdated)
{
    Listing listing;
    // Performs one edit in the order tracking needs: copy the old texts, store the new ones, then
    // compare. Read after the store, previous would equal the current texts and no translation
    // would count as changed.
    auto edit = [&](Field field, LocaleTexts texts) {
        const LocaleTexts previous = listing.sharedTexts(field);
        listing.setSharedTexts(field, std::move(texts));
        listing.trackWrittenFrom(field, previous, en);
    };

    edit(Field::subtitle, {{en, "Fast notes"}});
    // Two translations appear while the source stays the same, so both are recorded as written
    // from "Fast notes".
    edit(Field::subtitle, {{en, "Fast notes"}, {de, "Schnelle Notizen"}, {fr, "Notes rapides"}});
    EXPECT_EQ(listing.writtenFrom->value("subtitle|de-DE"), QString("Fast notes"));
    EXPECT_FALSE(listing.hasOutdatedTranslations(languages({en, de, fr}), en));

    // The source changes; both untouched translations now lag behind it.
    edit(Field::subtitle, {{en, "Quick notes"}, {de, "Schnelle Notizen"}, {fr, "Notes rapides"}});
    // Outdated means that the recorded source, "Fast notes", differs from the current one, "Quick
    // notes". The source language itself is not outdated.
    EXPECT_TRUE(listing.isOutdated(Field::subtitle, de, en));
    EXPECT_TRUE(listing.isOutdated(Field::subtitle, fr, en));
    EXPECT_FALSE(listing.isOutdated(Field::subtitle, en, en));
    EXPECT_TRUE(listing.hasOutdatedTranslations(languages({de}), en));

    // A second source change keeps the source they were really written from.
    edit(Field::subtitle, {{en, "Quicker notes"}, {de, "Schnelle Notizen"}, {fr, "Notes rapides"}});
    // Recording "Quick notes" at this point would hide that the German text was made for an
    // earlier wording.
    EXPECT_EQ(listing.writtenFrom->value("subtitle|de-DE"), QString("Fast notes"));

    // A new translation records the current source and is up to date.
    edit(Field::subtitle, {{en, "Quicker notes"}, {de, "Schnellere Notizen"}, {fr, "Notes rapides"}});
    // The German text changed, so its record moves on to the current source. The French one did
    // not and stays behind.
    EXPECT_EQ(listing.writtenFrom->value("subtitle|de-DE"), QString("Quicker notes"));
    EXPECT_FALSE(listing.isOutdated(Field::subtitle, de, en));
    EXPECT_TRUE(listing.isOutdated(Field::subtitle, fr, en));

    // Unlinked languages are never outdated; removed translations forget their source.
    listing.setLanguageLinked(Field::subtitle, fr, false);
    EXPECT_FALSE(listing.isOutdated(Field::subtitle, fr, en));
    edit(Field::subtitle, {{en, "Quicker notes"}, {de, "Schnellere Notizen"}});
    EXPECT_FALSE(listing.writtenFrom->contains("subtitle|fr-FR"));

    // Without any source text nothing is recorded, and an emptied record becomes absent.
    Listing orphan;
    orphan.setSharedTexts(Field::name, {{de, "Hallo"}});
    // No English name exists, so there is nothing the German text could have been written from.
    orphan.trackWrittenFrom(Field::name, {}, en);
    EXPECT_FALSE(orphan.writtenFrom.has_value());
}

TEST(ListingJson, EmptyListingWritesOnlyTheEightRequiredKeys)
{
    const QJsonObject json = toJson(Listing::empty()).toObject();
    // QJsonObject returns its keys sorted, hence the alphabetical list. Absent optionals such as
    // termsURL write no key at all.
    EXPECT_EQ(json.keys(),
        (QStringList {"fullDescription", "keywords", "marketingURL", "name", "privacyURL", "shortDescription",
            "subtitle", "supportURL"}));
    // Texts by language are written as a flat array that alternates code and text, so no texts
    // give an empty array and not an object.
    EXPECT_EQ(json.value("name"), QJsonValue(QJsonArray {}));
    EXPECT_EQ(json.value("supportURL"), QJsonValue(""));
    EXPECT_EQ(fromJson<Listing>(json), Listing::empty());
}

TEST(ListingJson, RoundTripKeepsEveryFieldAndAbsentApartFromEmpty)
{
    Listing listing;
    listing.name = {{en, "Notes"}, {de, "Notizen"}};
    listing.fullDescription = {{en, "Line\n\"quoted\""}};
    listing.supportURL = "https://ex.com/support";
    // Present but empty, like tvPrivacyPolicy and separatedFields below; reading them back as
    // absent would break the equality check.
    listing.termsURL = "";
    listing.tvPrivacyPolicy = LocaleTexts {};
    listing.playVideoURL = LocaleTexts {{en, "https://video"}};
    listing.promotionalText = LocaleTexts {{fr, "Nouveau"}};
    listing.separatedFields = QSet<QString> {};
    listing.playOverrides = QMap<QString, LocaleTexts> {{"name", {{en, "Notes for Android"}}}};
    listing.appleDeviceCopies = QMap<QString, Listing::AppleDeviceCopy> {{"vision", {{{en, "Spatial"}}, {}, {}}}};
    listing.writtenFrom = QMap<QString, QString> {{"name|de-DE", "Notes"}};
    listing.unlinkedLanguages = QSet<QString> {"name|fr-FR", "keywords|de-DE"};

    // Goes through real bytes rather than the object in memory, so escaping of quotes and line
    // breaks is covered too.
    const QByteArray bytes = QJsonDocument(toJson(listing).toObject()).toJson(QJsonDocument::Compact);
    const Listing back = fromJson<Listing>(QJsonDocument::fromJson(bytes).object());
    EXPECT_EQ(back, listing);
    EXPECT_TRUE(back.termsURL.has_value());
    EXPECT_TRUE(back.separatedFields.has_value());
    EXPECT_FALSE(back.writtenFrom->isEmpty());

    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    // The pairs are ordered by language code, so de-DE comes before en-US although it was added
    // second.
    EXPECT_EQ(json.value("name"), QJsonValue(QJsonArray {"de-DE", "Notizen", "en-US", "Notes"}));
    EXPECT_EQ(
        json.value("playOverrides"), QJsonValue(QJsonObject {{"name", QJsonArray {"en-US", "Notes for Android"}}}));
    // Inside a device copy, empty texts are written as empty arrays instead of being left out.
    EXPECT_EQ(json.value("appleDeviceCopies"),
        QJsonValue(QJsonObject {{"vision",
            QJsonObject {{"fullDescription", QJsonArray {"en-US", "Spatial"}}, {"keywords", QJsonArray {}},
                {"promotionalText", QJsonArray {}}}}}));
    // A QSet has no fixed order, so the entries have to be sorted on writing for equal listings to
    // give equal JSON.
    EXPECT_EQ(json.value("unlinkedLanguages"), QJsonValue(QJsonArray {"keywords|de-DE", "name|fr-FR"}));
    EXPECT_EQ(json.value("writtenFrom"), QJsonValue(QJsonObject {{"name|de-DE", "Notes"}}));

    // An absent collection is not an empty one.
    Listing emptied = listing;
    emptied.separatedFields.reset();
    EXPECT_NE(emptied, listing);
}

TEST(ListingJson, ReadingFailsOnMissingOrMistypedValues)
{
    const QJsonObject valid = toJson(Listing::empty()).toObject();
    for (const char *key : {"name", "subtitle", "shortDescription", "fullDescription", "keywords", "supportURL",
             "marketingURL", "privacyURL"}) {
        // Each round starts from a fresh copy, so exactly one key is missing and the exception can
        // be traced to it.
        QJsonObject missing = valid;
        missing.remove(key);
        EXPECT_THROW(fromJson<Listing>(missing), JsonDecodeError) << key;
    }

    // An array of texts has to hold whole pairs of strings: a lone code and a number in place of a
    // text both fail. Optional keys may be absent, but a wrong type in them is an error and not
    // read as absent. The tv entry fails because a device copy needs more than its keywords.
    const QList<std::pair<const char *, QJsonValue>> mistyped {
        {"name", QJsonObject {{"en-US", "Notes"}}},
        {"name", QJsonArray {"en-US"}},
        {"name", QJsonArray {"en-US", 3}},
        {"privacyURL", 5},
        {"termsURL", QJsonArray {}},
        {"promotionalText", "text"},
        {"separatedFields", QJsonArray {1}},
        {"playOverrides", QJsonArray {}},
        {"appleDeviceCopies", QJsonObject {{"tv", QJsonObject {{"keywords", QJsonArray {}}}}}},
        {"writtenFrom", QJsonObject {{"name|de-DE", true}}},
    };
    for (const auto &[key, value] : mistyped) {
        QJsonObject bad = valid;
        // Inserting replaces the value of a required key and adds an optional one, so the same
        // loop serves both.
        bad.insert(key, value);
        EXPECT_THROW(fromJson<Listing>(bad), JsonDecodeError) << key;
    }

    // Unknown keys are ignored; a null optional reads as absent.
    QJsonObject extra = valid;
    extra.insert("futureField", 42);
    // With both extras in place the result must still equal the empty listing, so neither leaves a
    // trace.
    extra.insert("termsURL", QJsonValue::Null);
    EXPECT_EQ(fromJson<Listing>(extra), Listing::empty());
    EXPECT_THROW(fromJson<Listing>(QJsonArray {}), JsonDecodeError);
}
