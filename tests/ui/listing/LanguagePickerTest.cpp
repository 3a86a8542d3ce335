#include "app/ui/listing/AddLocaleListModel.h"
#include "app/ui/listing/AddLocaleSheet.h"
#include "app/ui/listing/AddLocaleSheetWidget.h"
#include "app/model/LanguageNames.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/listing/LocalePickerView.h"
#include "app/ui/listing/LocalePickerViewWidget.h"
#include "app/ui/listing/LocaleSelection.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QTest>
#include <QToolTip>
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

namespace {

QStringList ids(const AddLocaleListModel &rows)
{
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.index(i).data(AddLocaleListModel::IdRole).toString();
    return out;
}

QString currentId(const QItemSelectionModel &selection)
{
    return selection.currentIndex().data(AddLocaleListModel::IdRole).toString();
}

} // namespace

TEST(AddLocaleListModel, RowsFollowTheSheetAndTheCurrentRowStays)
{
    LocaleSelection selection({code("en-US")}, code("en-US"));
    AddLocaleSheet sheet(selection);
    AddLocaleListModel rows(&sheet);
    QItemSelectionModel picked(&rows);
    int resets = 0;
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Headers before their rows; only language rows can be picked.
    QStringList all = ids(rows);
    ASSERT_EQ(all.size(), 2 + 15 + LocaleCode::allLocales().size() - 1);
    EXPECT_EQ(all.first(), "header:Popular");
    EXPECT_EQ(all.indexOf("header:All Languages"), 16);
    EXPECT_EQ(rows.index(0).flags() & Qt::ItemIsEnabled, Qt::NoItemFlags);
    EXPECT_TRUE(rows.index(1).flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(rows.index(1).data().toString(), LanguageNames::systemLanguageName(code("en-GB")));

    // Adding a language above the current row drops both its rows; the current row stays put.
    const int french = rows.rowOf("all-fr-FR");
    picked.setCurrentIndex(rows.index(french), QItemSelectionModel::ClearAndSelect);
    rows.add(rows.index(rows.rowOf("popular-de-DE")));
    EXPECT_TRUE(selection.selection().contains(code("de-DE")));
    EXPECT_EQ(rows.rowOf("popular-de-DE"), -1);
    EXPECT_EQ(rows.rowOf("all-de-DE"), -1);
    EXPECT_EQ(currentId(picked), "all-fr-FR");
    EXPECT_TRUE(picked.isSelected(picked.currentIndex()));

    // Searching filters to matching rows without headers, keeping the current one when it matches.
    sheet.setSearch("fr");
    EXPECT_FALSE(ids(rows).contains("header:Popular"));
    EXPECT_TRUE(ids(rows).contains("all-fr-FR"));
    EXPECT_FALSE(ids(rows).contains("all-ja"));
    EXPECT_EQ(currentId(picked), "all-fr-FR");

    // No match: the message is the only row, and it cannot be added.
    sheet.setSearch("zzzz");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.kind(0), AddLocaleListModel::Kind::message);
    rows.add(rows.index(0));
    EXPECT_EQ(selection.selection().size(), 2);

    // Back to everything: the same rows as a fresh model, none of them reset.
    sheet.setSearch({});
    EXPECT_EQ(ids(rows), ids(AddLocaleListModel(&sheet)));
    EXPECT_EQ(resets, 0);
}

TEST(AddLocaleSheetWidget, TabReachesTheListArrowsMoveAndSpaceAdds)
{
    LocaleSelection selection({code("en-US")}, code("en-US"));
    AddLocaleSheet sheet(selection);
    AddLocaleSheetWidget widget(&sheet);
    widget.resize(520, 620);
    widget.show();
    QApplication::setActiveWindow(&widget);
    auto *search = widget.findChild<LanguageSearchField *>();
    auto *list = widget.findChild<QListView *>(QStringLiteral("languages"));
    ASSERT_TRUE(search && list);
    auto *rows = qobject_cast<AddLocaleListModel *>(list->model());
    const auto current = [&] { return list->currentIndex().data(AddLocaleListModel::IdRole).toString().toStdString(); };

    search->lineEdit()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    // Entering the list makes the first language current, not the header above it.
    EXPECT_EQ(current(), "popular-en-GB");
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(current(), "popular-es-ES");
    // The header above the first language is passed over.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(current(), "popular-en-GB");

    QTest::keyClick(list, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_TRUE(selection.selection().contains(code("en-GB")));
    EXPECT_EQ(rows->rowOf("popular-en-GB"), -1);
    EXPECT_EQ(current(), "popular-es-ES");
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(selection.selection().contains(code("es-ES")));

    // The add tip shows over the row's add symbol only.
    const QRect mexico = list->visualRect(rows->index(rows->rowOf("popular-es-MX")));
    const auto tipAt = [&](QPoint at) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::text().toStdString();
    };
    EXPECT_EQ(tipAt(mexico.center()), "");
    EXPECT_EQ(tipAt(QPoint(mexico.right() - 8 - 12 - 12, mexico.center().y())), "Add language");

    // A click anywhere on a row adds it too; one in the list's margin beside it does not.
    const QModelIndex french = rows->index(rows->rowOf("popular-fr-FR"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(french).topLeft() + QPoint(3, 10));
    QApplication::processEvents();
    EXPECT_FALSE(selection.selection().contains(code("fr-FR")));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(french).topLeft() + QPoint(40, 10));
    QApplication::processEvents();
    EXPECT_TRUE(selection.selection().contains(code("fr-FR")));
}
