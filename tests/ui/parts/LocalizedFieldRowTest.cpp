#include "app/ui/listing/ListingURLs.h"
#include "app/ui/parts/LocalizedFieldRow.h"
#include "app/ui/listing/PlayVideoField.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const LocaleCode en(QStringLiteral("en-US"));
const LocaleCode de(QStringLiteral("de-DE"));
using F = Listing::Field;

LocalizedFieldRow row(F field, PlatformFamily family, const LocaleCode &locale, bool both = true, bool follows = true)
{
    LocalizedFieldRow::Settings settings;
    settings.field = field;
    settings.family = family;
    settings.locale = locale;
    settings.defaultLocale = en;
    settings.bothStores = both;
    settings.followsDefaultLanguage = follows;
    return LocalizedFieldRow(settings);
}

void settleLayouts()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

} // namespace

TEST(LocalizedFieldRow, WritingKeepsNoEmptyEntriesAndTracksTheSourceText)
{
    Listing listing;
    listing.name = {{en, QStringLiteral("Focus")}, {de, QStringLiteral("Fokus")}};
    listing.setWrittenFrom(F::name, de, QStringLiteral("Focus"));
    // The default language changes: the German text now stands on an older source.
    row(F::name, PlatformFamily::apple, en).write(listing, QStringLiteral("Focus Timer"));
    EXPECT_EQ(listing.name.value(en), QStringLiteral("Focus Timer"));
    EXPECT_EQ(listing.writtenFrom->value(Listing::separatedKey(F::name, de)), QStringLiteral("Focus"));
    // Clearing a language removes its entry and its record.
    row(F::name, PlatformFamily::apple, de).write(listing, QString());
    EXPECT_FALSE(listing.name.contains(de));
    EXPECT_FALSE(listing.writtenFrom.has_value());
    // A separated field's Play row writes the Play copy only.
    listing.setSeparated(F::name, true);
    row(F::name, PlatformFamily::google, en).write(listing, QStringLiteral("Focus Timer for Android"));
    EXPECT_EQ(listing.name.value(en), QStringLiteral("Focus Timer"));
    EXPECT_EQ(listing.texts(F::name, PlatformFamily::google).value(en), QStringLiteral("Focus Timer for Android"));
}

TEST(LocalizedFieldRow, NotesChipsAndCounterFollowTheListing)
{
    Listing listing;
    listing.name = {{en, QStringLiteral("A name of thirty-one characters")}};
    const auto appleDefault = row(F::name, PlatformFamily::apple, en);
    const auto appleGerman = row(F::name, PlatformFamily::apple, de);
    // Default language: no language link, no notes.
    EXPECT_FALSE(appleDefault.showsLanguageLink(listing));
    EXPECT_FALSE(appleDefault.linkNote(listing));
    EXPECT_FALSE(appleDefault.fallbackNote(listing));
    // Another language, empty: linked note and fallback note.
    EXPECT_TRUE(appleGerman.showsLanguageLink(listing));
    EXPECT_EQ(appleGerman.fallbackNote(listing).value_or(QString()).left(26), QStringLiteral("Empty — will fall back to "));
    EXPECT_TRUE(appleGerman.linkNote(listing)->startsWith(QStringLiteral("Linked to ")));
    EXPECT_FALSE(appleGerman.languageChip(listing).highlighted);
    // 31 characters: over the App Store's 30, within Google Play's 50.
    EXPECT_TRUE(appleDefault.counter(listing)->over());
    EXPECT_EQ(appleDefault.counter(listing)->text(), QStringLiteral("31 / 30"));
    EXPECT_FALSE(row(F::name, PlatformFamily::google, en).counter(listing)->over());
    EXPECT_FALSE(row(F::subtitle, PlatformFamily::google, en).counter(listing).has_value());
    // The store link shows on name and description only, and only for both stores.
    EXPECT_TRUE(appleDefault.showsStoreLink());
    // Side by side on one field, the store's chip and the language's never read alike.
    EXPECT_EQ(appleGerman.storeChip(listing).label, QStringLiteral("Shared"));
    EXPECT_EQ(appleGerman.languageChip(listing).label, QStringLiteral("Linked"));
    EXPECT_FALSE(row(F::keywords, PlatformFamily::apple, en).showsStoreLink());
    EXPECT_FALSE(row(F::name, PlatformFamily::apple, en, false).showsStoreLink());
    // A separated Play row never follows the default language.
    listing.setSeparated(F::name, true);
    EXPECT_FALSE(row(F::name, PlatformFamily::google, de).showsLanguageLink(listing));
    EXPECT_EQ(appleDefault.storeChip(listing).label, QStringLiteral("Separate"));
    // The chips' help speaks of the mouse: this is a desktop program.
    EXPECT_EQ(appleDefault.storeChip(listing).help,
        QStringLiteral("App Store and Play Store keep separate name. Click to link them back into one shared text."));
    EXPECT_EQ(appleGerman.languageChip(listing).help, QStringLiteral("Click to keep your own name for German."));
    // Device-own copies keep no language link.
    EXPECT_FALSE(row(F::keywords, PlatformFamily::apple, de, true, false).showsLanguageLink(listing));
    // The on-screen counter counts what the user sees: one emoji is one character.
    EXPECT_EQ(LocalizedFieldRow::characterCount(QStringLiteral("ab\U0001F44D\U0001F3FD")), 3);
}

TEST(LocalizedFieldRow, RelinkingAsksOnlyWhenSomethingWouldBeLost)
{
    Listing listing;
    listing.fullDescription = {{en, QStringLiteral("Shared")}};
    const auto play = row(F::fullDescription, PlatformFamily::google, en);
    // Linked → separated at once, seeded from the shared texts.
    EXPECT_FALSE(play.pressStoreChip(listing));
    EXPECT_EQ(listing.texts(F::fullDescription, PlatformFamily::google).value(en), QStringLiteral("Shared"));
    // Separated with a Play text: a confirmation; its action drops the Play copy.
    auto question = play.pressStoreChip(listing);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->alert.title, QStringLiteral("Link Description again?"));
    EXPECT_EQ(question->alert.buttons.first().title, QStringLiteral("Link & Discard Play Text"));
    EXPECT_TRUE(listing.separatedFields.has_value());
    question->apply(listing);
    EXPECT_FALSE(listing.separatedFields.has_value());
    // Separated with empty Play texts: relinks without asking.
    listing.setSeparated(F::fullDescription, true);
    listing.setTexts({}, F::fullDescription, PlatformFamily::google);
    EXPECT_FALSE(play.pressStoreChip(listing));
    EXPECT_FALSE(listing.separatedFields.has_value());

    // Language link: unlink at once; relink an empty text at once; a kept text asks first.
    const auto german = row(F::fullDescription, PlatformFamily::apple, de);
    EXPECT_FALSE(german.pressLanguageChip(listing));
    EXPECT_TRUE(german.isUnlinked(listing));
    EXPECT_FALSE(german.pressLanguageChip(listing));
    EXPECT_FALSE(german.isUnlinked(listing));
    german.pressLanguageChip(listing);
    german.write(listing, QStringLiteral("Eigener Text"));
    auto relink = german.pressLanguageChip(listing);
    ASSERT_TRUE(relink);
    EXPECT_EQ(relink->alert.buttons.first().title, QStringLiteral("Link & Remove This Text"));
    relink->apply(listing);
    EXPECT_FALSE(german.isUnlinked(listing));
    EXPECT_FALSE(listing.fullDescription.contains(de));
}

TEST(ListingURLs, TermsAreAbsentWhenEmptiedOthersStayTexts)
{
    Listing listing;
    ListingURLs::write(listing, ListingURLs::Kind::support, QStringLiteral("example.com/help"));
    ListingURLs::write(listing, ListingURLs::Kind::terms, QStringLiteral("https://example.com/terms"));
    EXPECT_EQ(listing.supportURL, QStringLiteral("example.com/help")); // no scheme added
    EXPECT_EQ(listing.termsURL, QStringLiteral("https://example.com/terms"));
    ListingURLs::write(listing, ListingURLs::Kind::terms, QString());
    ListingURLs::write(listing, ListingURLs::Kind::support, QString());
    EXPECT_FALSE(listing.termsURL.has_value());
    EXPECT_EQ(listing.supportURL, QString());
    EXPECT_TRUE(ListingURLs::required(ListingURLs::Kind::terms));
    EXPECT_FALSE(ListingURLs::required(ListingURLs::Kind::marketing));
}

TEST(PlayVideoField, StatusFollowsTheCheckAndTheDefaultLanguage)
{
    using Kind = PlayVideoField::Status::Kind;
    const PlayVideoField english(en, en);
    const PlayVideoField german(de, en);
    Listing listing;
    EXPECT_EQ(english.status(listing).kind, Kind::none);
    english.write(listing, QStringLiteral("https://youtu.be/dQw4w9WgXcQ"));
    EXPECT_EQ(english.status(listing).text, QStringLiteral("Will be sent as https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
    EXPECT_EQ(english.openableLink(listing), QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")));
    english.write(listing, QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ "));
    EXPECT_EQ(english.status(listing).text, QStringLiteral("Ready for the Play Store"));
    EXPECT_EQ(listing.playVideoURL->value(en), QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ "));
    // Another language without its own link falls back to the default's.
    EXPECT_EQ(german.status(listing).kind, Kind::fallback);
    german.write(listing, QStringLiteral("https://vimeo.com/1"));
    EXPECT_EQ(german.status(listing).kind, Kind::problem);
    EXPECT_FALSE(german.openableLink(listing));
    // Deleting a link removes the entry; the map stays.
    german.write(listing, QString());
    english.write(listing, QString());
    ASSERT_TRUE(listing.playVideoURL.has_value());
    EXPECT_TRUE(listing.playVideoURL->isEmpty());
    EXPECT_EQ(german.status(listing).kind, Kind::none);
}

// The fallback note under a field comes and goes as the user types; the fields below it stay put.
TEST(LocalizedFieldRowWidget, FieldsBelowStayWhenTheFallbackNoteComesOrGoes)
{
    struct Case
    {
        const char *what;
        QString defaultName;
        QString germanName;
        LocaleCode typedIn;
        QString typed; // typed into the empty field, or, when empty, the field is cleared
    };
    const QList<Case> cases {
        {"first letter into an empty other language", QStringLiteral("Focus"), QString(), de, QStringLiteral("F")},
        {"other language cleared", QStringLiteral("Focus"), QStringLiteral("Fokus"), de, QString()},
        {"first letter into an empty default language", QString(), QString(), en, QStringLiteral("F")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Listing listing;
        if (!c.defaultName.isEmpty())
            listing.name.insert(en, c.defaultName);
        if (!c.germanName.isEmpty())
            listing.name.insert(de, c.germanName);
        const ListingBinding binding {[&listing] { return listing; }, [&listing](const Listing &l) { listing = l; }};
        QWidget window;
        window.resize(520, 600);
        auto *column = new QVBoxLayout(&window);
        QList<LocalizedFieldRowWidget *> rows;
        for (const LocaleCode &locale : {en, de}) {
            for (F field : {F::name, F::subtitle})
                rows << new LocalizedFieldRowWidget(row(field, PlatformFamily::apple, locale), binding, &window);
        }
        for (auto *widget : rows)
            column->addWidget(widget);
        column->addStretch(1);
        window.show();
        settleLayouts();
        QList<int> before;
        for (auto *widget : rows)
            before << widget->y();
        auto *germanNote = rows.at(2)->findChild<QWidget *>(QStringLiteral("fallbackNote"));
        const bool noteBefore = germanNote->isVisibleTo(&window);

        QLineEdit *editor = rows.at(c.typedIn == en ? 0 : 2)->singleLineEditor();
        if (c.typed.isEmpty()) {
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(editor, c.typed);
        }
        for (auto *widget : rows)
            widget->sync();
        settleLayouts();

        // The note really changed, and nothing below it moved.
        EXPECT_NE(germanNote->isVisibleTo(&window), noteBefore);
        QList<int> after;
        for (auto *widget : rows)
            after << widget->y();
        EXPECT_EQ(after, before);
    }
}
