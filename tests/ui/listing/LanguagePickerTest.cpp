#include "app/ui/listing/AddLocaleListModel.h"
#include "app/ui/listing/AddLocaleSheet.h"
#include "app/ui/listing/AddLocaleSheetWidget.h"
#include "app/model/LanguageNames.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/listing/LocalePickerListModel.h"
#include "app/ui/listing/LocalePickerView.h"
#include "app/ui/listing/LocalePickerViewWidget.h"
#include "app/ui/listing/LocaleSelection.h"
#include "tests/ui/kit/KitFakes.h"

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
    int questions = 0;
    QObject::connect(&picker, &LocalePickerView::deleteQuestionRequested, [&] { ++questions; });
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

    // The question is asked once while it waits, and again once it was answered.
    EXPECT_EQ(questions, 4);
    picker.askDelete(code("en-US"));
    picker.askDelete(code("en-US"));
    EXPECT_EQ(questions, 5);
    picker.cancelDelete();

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
    // The kit's look lays the button out by its capsule.
    BrandPalette::apply(*qApp);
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
    EXPECT_LE(std::abs(search->geometry().center().y() - capsule.center().y()), 1)
        << "search " << search->geometry().y() << "+" << search->height() << " button " << add->geometry().y() << "+"
        << add->height() << " room " << room.top() << "/" << room.bottom();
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

// Adding a language takes its rows out of the list, which would move the rows below it under a
// resting pointer: the next click would add the language that slid there. While the pointer rests
// on the list, added languages keep their rows, checked and no longer clickable; they go when it
// leaves.
TEST(AddLocaleSheetWidget, RowsStayUnderThePointerUntilItLeaves)
{
    LocaleSelection selection({code("en-US")}, code("en-US"));
    AddLocaleSheet sheet(selection);
    AddLocaleSheetWidget widget(&sheet);
    widget.resize(520, 620);
    widget.show();
    QApplication::setActiveWindow(&widget);
    auto *list = widget.findChild<QListView *>(QStringLiteral("languages"));
    ASSERT_TRUE(list);
    auto *rows = qobject_cast<AddLocaleListModel *>(list->model());
    const auto idAt = [&](QPoint at) { return list->indexAt(at).data(AddLocaleListModel::IdRole).toString(); };
    const auto centreOf = [&](const char *id) {
        return list->visualRect(rows->index(rows->rowOf(QString::fromLatin1(id)))).center();
    };
    const QPoint first = centreOf("popular-en-GB");
    const QPoint second = centreOf("popular-es-ES");

    QTest::mouseMove(list->viewport(), first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QApplication::processEvents();
    EXPECT_TRUE(selection.selection().contains(code("en-GB")));
    EXPECT_EQ(idAt(first), "popular-en-GB");
    EXPECT_TRUE(list->indexAt(first).data(AddLocaleListModel::AddedRole).toBool());
    EXPECT_EQ(idAt(second), "popular-es-ES");
    EXPECT_EQ(sheet.countText(), "2 selected");

    // Clicking the added row again adds nothing; the next row adds its own language.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QApplication::processEvents();
    EXPECT_EQ(selection.selection().size(), 2);
    QTest::mouseMove(list->viewport(), second);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QApplication::processEvents();
    EXPECT_TRUE(selection.selection().contains(code("es-ES")));
    EXPECT_EQ(selection.selection().size(), 3);
    EXPECT_EQ(idAt(second), "popular-es-ES");

    // The pointer leaves the list: the added languages' rows go, in both sections.
    QTest::mouseMove(&widget, QPoint(widget.width() / 2, 4));
    QApplication::processEvents();
    for (const char *id : {"popular-en-GB", "all-en-GB", "popular-es-ES", "all-es-ES"})
        EXPECT_EQ(rows->rowOf(QString::fromLatin1(id)), -1) << id;
    EXPECT_EQ(sheet.countText(), "3 selected");
}

namespace {

QStringList ids(const LocalePickerListModel &rows)
{
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.index(i).data(LocalePickerListModel::IdRole).toString();
    return out;
}

} // namespace

TEST(LocalePickerListModel, RowsFollowThePickerAndTheCurrentRowStays)
{
    LocaleSelection selection({code("en-US"), code("de-DE"), code("fr-FR"), code("ja")}, code("en-US"));
    LocalePickerView picker(selection);
    LocalePickerListModel rows(&picker);
    QItemSelectionModel picked(&rows);
    int resets = 0;
    QList<int> changedRows;
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &from, const QModelIndex &to) { for (int r = from.row(); r <= to.row(); ++r) changedRows << r; });
    const auto row = [&](const char *locale) { return rows.index(rows.rowOf(LocaleCode(QString::fromLatin1(locale)).allListID())); };
    const auto current = [&] { return picked.currentIndex().data(LocalePickerListModel::LocaleRole).toString(); };

    // The default on top with its filled star, the others by name; every row can be removed.
    const QModelIndex english = rows.index(0);
    EXPECT_EQ(english.data(LocalePickerListModel::LocaleRole), "en-US");
    EXPECT_EQ(english.data().toString(), LanguageNames::systemLanguageName(code("en-US")));
    EXPECT_EQ(english.data(LocalePickerListModel::StarTipRole), "Default locale");
    EXPECT_EQ(row("fr-FR").data(LocalePickerListModel::StarTipRole), "Set as default locale");
    EXPECT_EQ(row("ja").data(LocalePickerListModel::TrashTipRole), "Remove language");
    EXPECT_EQ(row("fr-FR").row(), 1);
    EXPECT_EQ(row("de-DE").row(), 2);

    // Starring the current row moves it on top with the current row and its selection, and only
    // the two stars change.
    picked.setCurrentIndex(row("de-DE"), QItemSelectionModel::ClearAndSelect);
    rows.star(row("de-DE"));
    EXPECT_EQ(selection.defaultLocale(), code("de-DE"));
    EXPECT_EQ(ids(rows), ids(LocalePickerListModel(&picker)));
    EXPECT_EQ(row("de-DE").row(), 0);
    EXPECT_EQ(current(), "de-DE");
    EXPECT_TRUE(picked.isSelected(picked.currentIndex()));
    EXPECT_TRUE(row("de-DE").data(LocalePickerListModel::DefaultRole).toBool());
    EXPECT_FALSE(row("en-US").data(LocalePickerListModel::DefaultRole).toBool());
    std::sort(changedRows.begin(), changedRows.end());
    EXPECT_EQ(changedRows, (QList<int> {0, 1}));

    // A search removes the rows that do not match and brings them back in their places.
    picker.setSearch("ja");
    EXPECT_EQ(ids(rows), QStringList {LocaleCode(QStringLiteral("ja")).allListID()});
    picker.setSearch({});
    EXPECT_EQ(ids(rows), ids(LocalePickerListModel(&picker)));
    EXPECT_EQ(rows.rowCount(), 4);

    // No match: one message row, which can be neither picked nor acted on.
    picker.setSearch("zzzz");
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.kind(0), LocalePickerListModel::Kind::message);
    EXPECT_EQ(rows.index(0).data().toString(), "No matches for \"zzzz\".");
    EXPECT_FALSE(rows.index(0).flags() & Qt::ItemIsEnabled);
    rows.star(rows.index(0));
    rows.askDelete(rows.index(0));
    EXPECT_EQ(selection.defaultLocale(), code("de-DE"));
    EXPECT_FALSE(picker.pendingDelete());
    picker.setSearch({});

    // Down to one language: its trash turns off and asks nothing.
    changedRows.clear();
    selection.setSelection({code("de-DE"), code("ja")});
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_TRUE(changedRows.isEmpty()) << "the rows that stay are as they were";
    rows.askDelete(row("ja"));
    ASSERT_EQ(picker.pendingDelete(), code("ja"));
    picker.confirmDelete();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_FALSE(rows.index(0).data(LocalePickerListModel::CanDeleteRole).toBool());
    EXPECT_EQ(rows.index(0).data(LocalePickerListModel::TrashTipRole), "At least one language is required");
    rows.askDelete(rows.index(0));
    EXPECT_FALSE(picker.pendingDelete());

    // Nothing chosen: the message says so.
    selection.setSelection({});
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.index(0).data().toString(), "No languages selected yet. Click + Add Language to start.");
    EXPECT_EQ(resets, 0);
}

TEST(LocalePickerViewWidget, TheListIsOneTabStopWhoseKeysAndClicksActLikeTheRowButtons)
{
    kittest::RecordedAlerts alerts;
    LocaleSelection selection({code("en-US"), code("de-DE"), code("fr-FR")}, code("en-US"));
    LocalePickerView picker(selection);
    LocalePickerViewWidget widget(&picker);
    widget.resize(560, 400);
    widget.show();
    QApplication::setActiveWindow(&widget);
    auto *search = widget.findChild<LanguageSearchField *>();
    auto *list = widget.findChild<QListView *>(QStringLiteral("languageList"));
    ASSERT_TRUE(search && list);
    auto *rows = qobject_cast<LocalePickerListModel *>(list->model());
    const auto current = [&] { return list->currentIndex().data(LocalePickerListModel::LocaleRole).toString().toStdString(); };
    const auto rowOf = [&](const char *locale) { return rows->index(rows->rowOf(code(locale).allListID())); };

    // Search, "Add Language", then the list as one stop: Tab leaves it again.
    search->lineEdit()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(current(), "en-US");
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(current(), "de-DE");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(current(), "fr-FR");

    // Space or Return stars the current row, which goes on top and stays current.
    QTest::keyClick(list, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(selection.defaultLocale(), code("fr-FR"));
    EXPECT_EQ(current(), "fr-FR");
    EXPECT_EQ(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(selection.defaultLocale(), code("en-US"));

    // Delete or Backspace asks to remove it, once while the question waits.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(current(), "fr-FR");
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::keyClick(list, Qt::Key_Backspace);
    QApplication::processEvents();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].alert.title, "Remove French?");
    alerts.answer(1);
    EXPECT_EQ(selection.selection().size(), 3);
    QTest::keyClick(list, Qt::Key_Backspace);
    QApplication::processEvents();
    ASSERT_EQ(alerts.shown.size(), 2);
    alerts.answer(0);
    EXPECT_FALSE(selection.selection().contains(code("fr-FR")));
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), list);

    // By mouse: the star and the trash act, each with its tip, and the rest of the row does not.
    const auto box = [&](const char *locale) {
        const QModelIndex index = rowOf(locale);
        return list->visualRect(index).adjusted(0, 0, 0, index.row() + 1 < rows->rowCount() ? -1 : 0);
    };
    const auto star = [&](const char *locale) { return QPoint(box(locale).right() - 12 - 24 - 10 - 12, box(locale).center().y()); };
    const auto trash = [&](const char *locale) { return QPoint(box(locale).right() - 12 - 12, box(locale).center().y()); };
    const auto tipAt = [&](QPoint at) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::text().toStdString();
    };
    EXPECT_EQ(tipAt(star("en-US")), "Default locale");
    EXPECT_EQ(tipAt(star("de-DE")), "Set as default locale");
    EXPECT_EQ(tipAt(trash("de-DE")), "Remove language");
    // A tip being hidden lingers a moment: wait for it to go before asking for none.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    tipAt(box("de-DE").center());
    EXPECT_FALSE(QToolTip::isVisible()) << "a tip beside the buttons";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box("de-DE").center());
    QApplication::processEvents();
    EXPECT_EQ(selection.defaultLocale(), code("en-US"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, star("de-DE"));
    QApplication::processEvents();
    EXPECT_EQ(selection.defaultLocale(), code("de-DE"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, trash("en-US"));
    QApplication::processEvents();
    ASSERT_EQ(alerts.shown.size(), 3);
    EXPECT_EQ(alerts.shown[2].alert.title, "Remove English (USA)?");
    alerts.answer(0);

    // The last language: its trash says why it is off, and neither a click nor a key asks.
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(tipAt(trash("de-DE")), "At least one language is required");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, trash("de-DE"));
    list->setFocus();
    list->setCurrentIndex(rowOf("de-DE"));
    QTest::keyClick(list, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(alerts.shown.size(), 3);
    EXPECT_EQ(selection.selection().size(), 1);
}
