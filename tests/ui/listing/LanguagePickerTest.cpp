#include "app/ui/listing/AddLocaleSheet.h"
#include "app/model/LanguageNames.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/listing/LocalePickerView.h"
#include "app/ui/listing/LocalePickerViewWidget.h"
#include "app/ui/listing/LocaleSelection.h"

#include <gtest/gtest.h>

namespace {

LocaleCode code(const char *text)
{
    return LocaleCode(QString::fromLatin1(text));
}

QStringList raw(const QList<LocaleCode> &codes)
{
    QStringList out;
    for (const LocaleCode &c : codes)
        out << c.rawValue;
    return out;
}

TEST(LanguageNames, SortIsStableByNameAndSearchMatchesNameOrCode)
{
    QList<LocaleCode> none;
    LanguageNames::sortLocaleCodesByName(none);
    EXPECT_TRUE(none.isEmpty());
    // "xx-Unknown" has no name of its own and sorts, shows and matches by its code.
    QList<LocaleCode> codes {code("ja"), code("de-DE"), code("qqq")};
    LanguageNames::sortLocaleCodesByName(codes);
    EXPECT_EQ(raw(codes).indexOf("de-DE"), 0);
    EXPECT_EQ(LanguageNames::systemLanguageName(code("qqq")).isEmpty(), false);

    struct Case
    {
        const char *query;
        const char *code;
        bool matches;
    };
    const Case cases[] = {
        {"", "fr-FR", true},
        {"   ", "fr-FR", true},
        {"\t fr \t", "fr-FR", true},
        {"PT", "pt-BR", true},
        {"PT", "pt-PT", true},
        {"zh-Hans", "zh-Hans", true},
        {"zh-Hans", "zh-Hant", false},
        {"zh-Hans", "zh-TW", false},
        {"german", "de-DE", true},
        {"fr\n", "fr-FR", false}, // line breaks are not trimmed
    };
    for (const Case &c : cases)
        EXPECT_EQ(LanguageNames::matchesLanguageSearch(code(c.code), QString::fromUtf8(c.query)), c.matches)
            << c.query << " / " << c.code;
}

TEST(LocalePickerView, DefaultOnTopRemovalAndTexts)
{
    LocaleSelection selection({code("fr-FR"), code("de-DE"), code("en-US")}, code("fr-FR"));
    LocalePickerView picker(selection);
    QList<LocaleCode> ordered = picker.orderedSelection();
    EXPECT_EQ(ordered.first(), code("fr-FR"));
    EXPECT_EQ(ordered.size(), 3);
    EXPECT_TRUE(picker.rows().first().isDefault);
    EXPECT_TRUE(picker.footerText().startsWith("3 selected · Default: "));

    // Removing the default makes the remaining language first by name the default.
    picker.askDelete(code("fr-FR"));
    ASSERT_TRUE(picker.deleteQuestion());
    EXPECT_EQ(picker.deleteQuestion()->message,
        "This language will no longer be published. Existing translations stay in the project file.");
    picker.confirmDelete();
    EXPECT_FALSE(selection.selection().contains(code("fr-FR")));
    EXPECT_EQ(selection.defaultLocale(), picker.orderedSelection().first());
    EXPECT_EQ(picker.orderedSelection().first(), code("en-US")); // "English" before "German"

    // Removing another leaves the default; the last one cannot go.
    picker.askDelete(code("de-DE"));
    picker.confirmDelete();
    EXPECT_EQ(selection.defaultLocale(), code("en-US"));
    EXPECT_FALSE(picker.rows().first().canDelete);
    picker.askDelete(code("en-US"));
    picker.confirmDelete();
    EXPECT_EQ(selection.selection().size(), 1);

    // A cancelled question changes nothing.
    picker.askDelete(code("en-US"));
    picker.cancelDelete();
    EXPECT_FALSE(picker.pendingDelete());

    picker.setSearch(" nothing like it ");
    EXPECT_EQ(picker.emptyText(), "No matches for \" nothing like it \".");
    EXPECT_TRUE(picker.showsClearSearch());
    picker.setSearch("   ");
    EXPECT_EQ(picker.rows().size(), 1);
}

TEST(LocalePickerView, DefaultOutsideTheSelectionAndEmptySelection)
{
    LocaleSelection selection({code("de-DE")}, code("ja"));
    LocalePickerView picker(selection);
    EXPECT_EQ(raw(picker.orderedSelection()), QStringList {"de-DE"});
    EXPECT_TRUE(picker.footerText().contains(LanguageNames::systemLanguageName(code("ja"))));
    picker.star(code("de-DE"));
    EXPECT_EQ(selection.defaultLocale(), code("de-DE"));

    selection.setSelection({});
    picker.setSearch("x");
    EXPECT_EQ(picker.emptyText(), "No languages selected yet. Click + Add Language to start.");
    EXPECT_TRUE(picker.footerText().startsWith("0 selected"));
}

TEST(AddLocaleSheet, SectionsFollowTheSelectionAndTheSearch)
{
    LocaleSelection selection({code("en-US")}, code("en-US"));
    AddLocaleSheet sheet(selection);
    QList<AddLocaleSheet::Section> sections = sheet.sections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title, "Popular");
    EXPECT_EQ(sections[0].rows.size(), 15);
    EXPECT_EQ(sections[0].rows.first().id, "popular-en-GB");
    EXPECT_EQ(sections[1].title, "All Languages");
    EXPECT_EQ(sections[1].rows.size(), LocaleCode::allLocales().size() - 1);
    EXPECT_EQ(sheet.countText(), "1 selected");

    // Adding from the search results keeps the search; the code drops out.
    sheet.setSearch("ger");
    ASSERT_EQ(sheet.sections().size(), 1);
    EXPECT_TRUE(raw(sheet.filteredAvailable()).contains("de-DE"));
    sheet.add(code("de-DE"));
    EXPECT_EQ(sheet.search(), "ger");
    EXPECT_FALSE(raw(sheet.filteredAvailable()).contains("de-DE"));
    EXPECT_EQ(sheet.countText(), "2 selected");

    sheet.setSearch("  zzzz ");
    EXPECT_EQ(sheet.sections().first().message, "No matches for \"  zzzz \"");

    // Every popular language chosen: no Popular section; a code outside the list still counts.
    QSet<LocaleCode> popular(LocaleCode::popularLocales().cbegin(), LocaleCode::popularLocales().cend());
    popular.insert(code("xx-Private"));
    selection.setSelection(popular);
    sheet.setSearch(" ");
    sections = sheet.sections();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].title, "All Languages");
    EXPECT_EQ(sheet.countText(), "17 selected");

    // Everything chosen: only the message, whatever the search.
    QSet<LocaleCode> all(LocaleCode::allLocales().cbegin(), LocaleCode::allLocales().cend());
    selection.setSelection(all);
    sheet.setSearch("fr");
    sections = sheet.sections();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].message, "All store-supported languages are already added.");
    EXPECT_TRUE(sections[0].rows.isEmpty());
}

} // namespace

TEST(LocalePickerViewWidget, TheSearchFieldStandsAsTallAsTheButtonBesideIt)
{
    LocaleSelection selection({code("en-US")}, code("en-US"));
    LocalePickerView picker(selection);
    LocalePickerViewWidget widget(&picker);
    widget.resize(560, 400);
    widget.show();
    auto *search = widget.findChild<LanguageSearchField *>();
    auto *add = widget.findChild<BrandButton *>(QStringLiteral("addLanguage"));
    ASSERT_TRUE(search && add);
    const QMargins room = add->buttonStyle().margins();
    const QRect capsule = add->geometry().marginsRemoved(room);
    EXPECT_EQ(search->height(), capsule.height());
    EXPECT_LE(std::abs(search->geometry().center().y() - capsule.center().y()), 1);
}
