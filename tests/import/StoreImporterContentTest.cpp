// What an import derives from the fetched listings: platforms, languages, listing, name, release.
#include "app/import/StoreImporter.h"
#include "app/model/Release.h"

#include <gtest/gtest.h>

using namespace StoreImporter;

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");
const LocaleCode fr("fr-FR");

// The smallest App Store answer: one language and no texts, platforms or pictures. Tests copy it
// and set just the fields they are about.
ASCDownloader::FetchedListing apple()
{
    ASCDownloader::FetchedListing listing;
    listing.locales = {en};
    return listing;
}

PlayDownloader::FetchedListing google()
{
    PlayDownloader::FetchedListing listing;
    listing.locales = {en};
    return listing;
}

} // namespace

TEST(StoreImporterContent, Platforms)
{
    // The result is never empty here: with nothing fetched it is iOS, and a store that names no
    // platform counts as its phone platform.
    EXPECT_EQ(importedPlatforms(std::nullopt, std::nullopt), QList<TargetPlatform> {TargetPlatform::ios});
    EXPECT_EQ(importedPlatforms(apple(), std::nullopt), QList<TargetPlatform> {TargetPlatform::ios});
    auto a = apple();
    a.platforms = {TargetPlatform::macos};
    a.previews = {{TargetPlatform::ipados, en, {}, {}}};
    auto g = google();
    g.screenshots = {{TargetPlatform::androidTablet, en, {}, {}}};
    // iPadOS comes from a preview alone and the Android tablet from a screenshot alone. Android is
    // there although no picture names it, while iOS is not added once the App Store listing names
    // other platforms. The order is fixed and not that of discovery: iPadOS stands before macOS,
    // which came from the platform list.
    EXPECT_EQ(importedPlatforms(a, g),
        (QList<TargetPlatform> {
            TargetPlatform::ipados, TargetPlatform::macos, TargetPlatform::android, TargetPlatform::androidTablet}));
    EXPECT_EQ(importedPlatforms(std::nullopt, google()), QList<TargetPlatform> {TargetPlatform::android});
}

TEST(StoreImporterContent, LanguagesDefaultAndOrder)
{
    // With no store answer there is still one language, so the later steps have a default to work
    // with.
    EXPECT_EQ(importedLocales(std::nullopt, std::nullopt), QSet<LocaleCode> {en});
    const QSet<LocaleCode> pair {de, fr};
    // Without en-US the default is one of the set, the same every time.
    EXPECT_EQ(defaultLocale(pair), de);
    EXPECT_EQ(defaultLocale({fr, de, en}), en);
    // By display name: French (France) before German (Germany) for an English-speaking user.
    const QList<LocaleCode> ordered = orderedLocales(pair);
    ASSERT_EQ(ordered.size(), 2);
    // Compares the names as displayed and not a fixed order, since display names depend on the
    // language of the system running the test.
    EXPECT_EQ(LocaleCode::displayName(ordered.first()) < LocaleCode::displayName(ordered.last()), true);
}

TEST(StoreImporterContent, ListingMergesSeparatesAndTracksProvenance)
{
    auto a = apple();
    a.locales = {en};
    a.name = {{en, "Acme"}};
    a.fullDescription = {{en, "Same text\n\nPrivacy Policy: https://example.com/privacy"}};
    // Listing holds a single marketing address, so one language has to win. It is the default
    // language's "A", although German is listed first.
    a.marketingURL = {{de, "B"}, {en, "A"}};
    a.keywords = {{en, "k"}};
    auto g = google();
    g.locales = {en, de};
    g.title = {{en, "Acme Pro"}, {de, "Acme DE"}};
    g.fullDescription = {{en, "Same text"}, {de, "Deutsch"}};
    g.video = {{en, "https://video.example"}};

    const Listing listing = makeListing(a, g, en);
    // Where both stores have a text the App Store's is taken, so English is "Acme". German exists
    // on Google Play alone and fills the gap.
    EXPECT_EQ(listing.name, (LocaleTexts {{en, "Acme"}, {de, "Acme DE"}}));
    EXPECT_EQ(listing.texts(Listing::Field::name, PlatformFamily::google),
        (LocaleTexts {{en, "Acme Pro"}, {de, "Acme DE"}}));
    // Differing only by the legal footer does not separate the description.
    EXPECT_EQ(listing.separatedFields, (QSet<QString> {"name"}));
    // The privacy line is gone from the App Store text, which leaves the same words as on Google
    // Play.
    EXPECT_EQ(listing.fullDescription.value(en), "Same text");
    EXPECT_EQ(listing.marketingURL, "A");
    EXPECT_EQ(listing.playVideoURL, (LocaleTexts {{en, "https://video.example"}}));
    EXPECT_EQ(listing.promotionalText, std::nullopt);
    // The German texts count as written from the English ones.
    ASSERT_TRUE(listing.writtenFrom.has_value());
    // The key is the field and the language code joined by a bar, and the value is the English
    // text in the merged listing: "Acme", not Google Play's "Acme Pro".
    EXPECT_EQ(listing.writtenFrom->value("name|de-DE"), "Acme");
    EXPECT_EQ(listing.writtenFrom->value("fullDescription|de-DE"), "Same text");

    // Equal stores separate nothing.
    g.title = {{en, "Acme"}};
    g.fullDescription = {{en, "Same text"}};
    // With nothing separated the field is unset, which is not equal to an empty set.
    EXPECT_EQ(makeListing(a, g, en).separatedFields, std::nullopt);

    // These fields have no counterpart in the Google Play answer, so an import without the App
    // Store leaves them empty.
    const Listing onlyPlay = makeListing(std::nullopt, google(), en);
    EXPECT_TRUE(onlyPlay.subtitle.isEmpty() && onlyPlay.keywords.isEmpty());
    EXPECT_TRUE(onlyPlay.supportURL.isEmpty() && onlyPlay.marketingURL.isEmpty() && onlyPlay.privacyURL.isEmpty());
    EXPECT_EQ(makeListing(std::nullopt, std::nullopt, en), Listing::empty());
}

TEST(StoreImporterContent, ProjectName)
{
    struct Row
    {
        const char *name;
        QString typed;
        LocaleTexts names;
        std::optional<QString> bundle;
        std::optional<QString> package;
        QString expected;
    };
    // The rows go down the chain of sources, with the earlier ones left blank: typed name, store
    // name in the default language, other store names by language code, bundle ID, package name,
    // and last "Imported". A source made of spaces counts as blank, so in "first by code" the
    // English " " is passed over, and de-DE wins over fr-FR although French is listed first.
    const Row rows[] = {
        {"typed, trimmed", "  Mine \n", {{en, "Store"}}, {}, {}, "Mine"},
        {"spaces fall through", "   ", {{en, "Store"}}, {}, {}, "Store"},
        {"default language", "", {{de, "Deutsch"}, {en, " English "}}, {}, {}, "English"},
        {"first by code", "", {{fr, "Français"}, {de, "Deutsch"}, {en, " "}}, {}, {}, "Deutsch"},
        {"bundle ID", "", {}, " com.example.app ", "pkg", "com.example.app"},
        {"package", "", {}, " ", "pkg", "pkg"},
        {"nothing", "", {}, {}, {}, "Imported"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Input input;
        input.projectName = row.typed;
        input.bundleID = row.bundle;
        input.packageName = row.package;
        EXPECT_EQ(projectName(input, row.names, en), row.expected);
    }
}

TEST(StoreImporterContent, Release)
{
    auto onlyPlay = google();
    onlyPlay.whatsNew = {{en, "Play"}};
    auto release = makeRelease(std::nullopt, onlyPlay);
    // Google Play's answer brings no version here, so the release starts at 1.0.0.
    EXPECT_EQ(release->version(), "1.0.0");
    EXPECT_EQ(release->whatsNew(), onlyPlay.whatsNew);
    EXPECT_TRUE(release->promoText().isEmpty());
    EXPECT_FALSE(release->whatsNewSeparated());

    auto a = apple();
    // A version that is present but null is treated like a missing one.
    a.version = QString();
    EXPECT_EQ(makeRelease(a, std::nullopt)->version(), "1.0.0");

    // en-US differs (by case only), de-DE only on Google Play.
    a.version = QStringLiteral("3.1");
    a.whatsNew = {{en, "Fixes"}};
    a.promoText = {{en, "Promo"}};
    auto g = google();
    g.whatsNew = {{en, "fixes"}, {de, "Neu"}};
    release = makeRelease(a, g);
    EXPECT_EQ(release->version(), "3.1");
    // The shared text merges by language: English from the App Store, German from Google Play,
    // which alone has it.
    EXPECT_EQ(release->whatsNew(), (LocaleTexts {{en, "Fixes"}, {de, "Neu"}}));
    EXPECT_TRUE(release->whatsNewSeparated());
    // Once separated, Google Play keeps its full set of texts, German included, so nothing has to
    // be looked up in the shared set.
    EXPECT_EQ(release->whatsNewPlay(), (LocaleTexts {{en, "fixes"}, {de, "Neu"}}));
    EXPECT_EQ(release->promoText(), (LocaleTexts {{en, "Promo"}}));

    // Equal texts, or an empty App Store What's New: not separated.
    g.whatsNew = {{en, "Fixes"}};
    EXPECT_FALSE(makeRelease(a, g)->whatsNewSeparated());
    // With no App Store text there is nothing to differ from, so Google Play's becomes the shared
    // one.
    a.whatsNew.clear();
    release = makeRelease(a, g);
    EXPECT_FALSE(release->whatsNewSeparated());
    EXPECT_EQ(release->whatsNew(), g.whatsNew);
}
