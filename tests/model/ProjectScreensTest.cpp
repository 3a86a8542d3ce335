/*
 * Exercises the per-screen data of a project: texts, names, templates, styles and the numbered
 * media files. Screens have no object of their own; a screen is a number that appears in map keys
 * and file names, so moving or deleting one means renumbering both together. Edits that change
 * what was published also drop the matching entries of the manifest in the project folder. The
 * tests build state through the setters or directly in the maps, run one operation, then compare
 * maps, files and manifest. The last test adds a model context, whose undo stack must take maps
 * and files back as one step.
 */
#include "app/model/ProjectScreens.h"

#include "MediaTree.h"
#include "app/model/MediaFiles.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/PublishManifest.h"

#include <QTemporaryDir>
#include <QUndoStack>
#include <gtest/gtest.h>

using mediatree::files;
using mediatree::touch;
namespace PS = ProjectScreens;

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");
const LocaleCode fr("fr-FR");

// Leaving marketing out keeps isMarketingRaw unset, which is a different value from false when
// styles are compared, though both spread as the same kind.
TemplateOverrides style(const char *colour, std::optional<bool> marketing = std::nullopt)
{
    TemplateOverrides overrides;
    overrides.backgroundPrimaryHex = QString::fromLatin1(colour);
    overrides.isMarketingRaw = marketing;
    return overrides;
}

// Google Test builds a new fixture for each test, so the folder starts empty and no project state
// carries over. English is the default locale and German the second one; French is not in the
// project.
class ProjectScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = Project::make("Hiker", {TargetPlatform::ios, TargetPlatform::ipados}, {en, de}, en, "brief");
    }

    QString folder() const { return dir.path(); }
    // Built from the project's current platforms and locales on each call. The operations that
    // count or renumber screens take these pairs to know which folders to look in.
    QList<ScreenFiles::FolderPair> pairs() const
    {
        return ScreenFiles::folderPairs(project->platforms(), project->locales());
    }

    // A manifest with one entry per store platform and locale given.
    void writeManifest(const QStringList &keys)
    {
        PublishManifest manifest;
        for (const QString &key : keys)
            manifest.entries.insert(
                key, {QDateTime::fromSecsSinceEpoch(1714557600, Qt::UTC), 1, PublishManifest::Source::upload});
        PublishManifest::save(manifest, folder());
    }
    // Reads the manifest back from disk, so it shows what an edit really saved. Keys come out of
    // the map in sorted order.
    QStringList manifestKeys() const { return PublishManifest::load(folder()).entries.keys(); }

    QTemporaryDir dir;
    std::shared_ptr<Project> project;
};

} // namespace

TEST_F(ProjectScreensTest, TextsFallBackToTheDefaultLocale)
{
    PS::setHeadline(*project, folder(), "Plan hikes", 1, en);
    // French has no text of its own, and is not even a project locale, but still gets the default
    // text.
    EXPECT_EQ(PS::headline(*project, 1, fr), "Plan hikes");
    PS::setHeadline(*project, folder(), "Wandern", 1, de);
    EXPECT_EQ(PS::headline(*project, 1, de), "Wandern");
    // An empty text removes the German entry instead of storing it. The lookup then falls back to
    // English, and only the English entry is left in the map.
    PS::setHeadline(*project, folder(), "", 1, de);
    EXPECT_EQ(PS::headline(*project, 1, de), "Plan hikes");
    EXPECT_EQ(project->headlineByScreenLocale()->size(), 1);

    // An empty default entry is returned as it is, even when other locales have texts.
    project->setSubtitleByScreenLocale(QMap<QString, QString> {{"2|en-US", ""}, {"2|fr-FR", "Salut"}});
    EXPECT_EQ(PS::subtitle(*project, 2, de), "");
    EXPECT_EQ(PS::subtitle(*project, 3, de), "");

    // A text set to nothing leaves the map absent, not empty.
    PS::setHeadline(*project, folder(), "", 1, en);
    EXPECT_FALSE(project->headlineByScreenLocale().has_value());

    // Marketing texts are trimmed before they are stored, so one made of white space alone counts
    // as nothing and leaves no entry.
    PS::setMarketingText(*project, folder(), "  \n ", MarketingField::award, 1, en);
    EXPECT_FALSE(project->marketingTextByScreenLocale().has_value());
    PS::setMarketingText(*project, folder(), " 4.9 \n", MarketingField::stat1Value, 1, en);
    PS::setMarketingText(*project, folder(), "Downloads", MarketingField::stat2Label, 1, en);
    PS::setMarketingText(*project, folder(), "1M", MarketingField::stat3Value, 1, en);
    PS::setMarketingText(*project, folder(), "users", MarketingField::stat3Label, 1, de);
    // A stat is listed only if it has a value: stat2 has just a label and is skipped, while stat1
    // appears with an empty label. Fallback works per field, so stat3 joins the English value "1M"
    // with the German label "users".
    EXPECT_EQ(PS::stats(*project, 1, de), (QList<PS::Stat> {{"4.9", ""}, {"1M", "users"}}));
    // Shows the key form screen|locale|field. The German key sorts before the English ones.
    EXPECT_EQ(project->marketingTextByScreenLocale()->firstKey(), "1|de-DE|stat3Label");
}

TEST_F(ProjectScreensTest, NamesCreativeLinesAndTemplates)
{
    EXPECT_EQ(PS::screenName(*project, 4), "Screen 4");
    PS::setScreenName(*project, "  Hero ", 4);
    EXPECT_EQ(PS::screenName(*project, 4), "Hero");
    // A blank name removes the entry, so the screen goes back to the name made from its number.
    PS::setScreenName(*project, " ", 4);
    EXPECT_EQ(PS::screenName(*project, 4), "Screen 4");
    EXPECT_FALSE(project->screenNames().has_value());

    PS::setCreativeLine(*project, " Trails \n", CreativePlacement::header, en);
    EXPECT_EQ(PS::creativeLine(*project, CreativePlacement::header, en), QString("Trails"));
    // Creative lines have no fallback: German stays absent although the default locale has a line.
    EXPECT_FALSE(PS::creativeLine(*project, CreativePlacement::header, de).has_value());
    PS::setCreativeLine(*project, std::nullopt, CreativePlacement::header, en);
    EXPECT_FALSE(project->creativeLineByPlacementLocale().has_value());

    project->setTemplateID(QUuid::createUuid());
    // The template of the whole project is not reported as the screen's own; only an entry for
    // that screen is.
    EXPECT_FALSE(PS::templateIDForScreen(*project, 1).has_value());
    const QUuid templateID = QUuid::createUuid();
    PS::setTemplateIDForScreen(*project, folder(), templateID, 1);
    EXPECT_EQ(PS::templateIDForScreen(*project, 1), templateID);
}

TEST_F(ProjectScreensTest, EditsDropTheManifestEntriesTheyMakeStale)
{
    // Covers two stores, two Apple platforms and two locales, so each case can show along which of
    // these an edit drops entries.
    const QStringList all {
        "asc|ios|en-US", "asc|ios|de-DE", "asc|ipados|de-DE", "play|android|de-DE", "asc|ipados|en-US"};
    struct Case
    {
        const char *edit;
        std::function<void()> run;
        QStringList left;
    };
    // A text drops its locale in both stores, a style drops its platform in both locales, and a
    // template drops everything. Names and creative lines drop nothing. The empty subtitle still
    // drops the German entries although there was no text to remove. Moves to the same place, or
    // from or to screen 0, are no edits and keep the manifest.
    const Case cases[] = {
        {"headline de-DE", [&] { PS::setHeadline(*project, folder(), "Wandern", 2, de); },
            {"asc|ios|en-US", "asc|ipados|en-US"}},
        {"subtitle de-DE", [&] { PS::setSubtitle(*project, folder(), "", 2, de); },
            {"asc|ios|en-US", "asc|ipados|en-US"}},
        {"style ipados", [&] { PS::setScreenOverrides(*project, folder(), {}, TargetPlatform::ipados, 1); },
            {"asc|ios|de-DE", "asc|ios|en-US", "play|android|de-DE"}},
        {"template", [&] { PS::setTemplateIDForScreen(*project, folder(), std::nullopt, 1); }, {}},
        {"name", [&] { PS::setScreenName(*project, "Hero", 1); }, all},
        {"creative line", [&] { PS::setCreativeLine(*project, "x", CreativePlacement::header, de); }, all},
        {"move 2 to 2", [&] { PS::moveScreen(*project, folder(), 2, 2, pairs()); }, all},
        {"move 0 to 3", [&] { PS::moveScreen(*project, folder(), 0, 3, pairs()); }, all},
        {"move 3 to 0", [&] { PS::moveScreen(*project, folder(), 3, 0, pairs()); }, all},
        {"move 1 to 2", [&] { PS::moveScreen(*project, folder(), 1, 2, pairs()); }, {}},
        {"delete 1", [&] { PS::deleteScreen(*project, folder(), 1, pairs()); }, {}},
    };
    for (const Case &c : cases) {
        // Written anew for each case, since the case before may have emptied it. The project
        // itself is not reset, so the edits pile up on it.
        writeManifest(all);
        c.run();
        QStringList expected = c.left;
        // The manifest keys come back sorted, so the expected list has to be sorted before the two
        // are compared.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(manifestKeys(), expected) << c.edit;
    }
}

TEST_F(ProjectScreensTest, StylesResolveAndSpreadByKind)
{
    project->setTemplateOverrides(style("#111111"));
    // A screen without its own style takes the one of the project.
    EXPECT_EQ(PS::screenOverrides(*project, TargetPlatform::ios, 1), style("#111111"));
    // An empty style is stored as a real entry and hides the project's style. Only removing the
    // entry brings the fallback back.
    PS::setScreenOverrides(*project, folder(), TemplateOverrides {}, TargetPlatform::ios, 1);
    EXPECT_EQ(PS::screenOverrides(*project, TargetPlatform::ios, 1), TemplateOverrides {});
    PS::removeScreenOverrides(*project, folder(), TargetPlatform::ios, 1);
    EXPECT_FALSE(project->templateOverridesByDeviceScreen().has_value());

    project->setTemplateOverridesByDeviceScreen(QMap<QString, TemplateOverrides> {
        {"ios|1", style("#AAAAAA")}, {"ios|2", style("#BBBBBB", true)}, {"ipados|3", style("#CCCCCC", false)}});
    // The style spreads across platforms, but only to screens of the same kind. Screen ipados|3 is
    // marked false and takes it, ios|2 is a marketing screen and keeps its own. The project's
    // style follows as well.
    PS::applyOverridesToAllScreens(*project, folder(), TargetPlatform::ios, 1);
    EXPECT_EQ(*project->templateOverridesByDeviceScreen(),
        (QMap<QString, TemplateOverrides> {
            {"ios|1", style("#AAAAAA")}, {"ios|2", style("#BBBBBB", true)}, {"ipados|3", style("#AAAAAA")}}));
    EXPECT_EQ(project->templateOverrides(), style("#AAAAAA"));

    PS::setScreenOverrides(*project, folder(), style("#DDDDDD", true), TargetPlatform::ipados, 4);
    // Spreading from a marketing screen reaches the marketing screen ios|2 but leaves the plain
    // one and the project's style as they were.
    PS::applyOverridesToAllScreens(*project, folder(), TargetPlatform::ipados, 4);
    EXPECT_EQ(project->templateOverridesByDeviceScreen()->value("ios|2"), style("#DDDDDD", true));
    EXPECT_EQ(project->templateOverridesByDeviceScreen()->value("ios|1"), style("#AAAAAA"));
    EXPECT_EQ(project->templateOverrides(), style("#AAAAAA"));
}

TEST_F(ProjectScreensTest, BackgroundImageInUseLooksAtEveryOtherStyle)
{
    TemplateOverrides withImage;
    withImage.backgroundImagePath = "background.png";
    project->setTemplateOverridesByDeviceScreen(QMap<QString, TemplateOverrides> {{"ios|1", withImage}});
    // The screen named in the call is left out of the search, so its own use does not count. Asked
    // for screen 2, the same image is found in screen 1.
    EXPECT_FALSE(PS::isBackgroundImageInUse(*project, "background.png", TargetPlatform::ios, 1));
    EXPECT_TRUE(PS::isBackgroundImageInUse(*project, "background.png", TargetPlatform::ios, 2));
    project->setTemplateOverrides(withImage);
    // The project's style counts as another user, even when the screen asked about is the only one
    // with its own entry.
    EXPECT_TRUE(PS::isBackgroundImageInUse(*project, "background.png", TargetPlatform::ios, 1));
    EXPECT_FALSE(PS::isBackgroundImageInUse(*project, "background.jpg", TargetPlatform::ios, 2));
}

TEST_F(ProjectScreensTest, ScreenCountTakesTheHighestNumberInUse)
{
    EXPECT_EQ(PS::screenCount(*project, folder(), pairs()), 0);
    project->setSubtitleByScreenLocale(QMap<QString, QString> {{"9|en-US", "not counted"}});
    // Keys that are no number are skipped, and so is 99999999999, which does not fit a 32-bit int.
    // That leaves 2. The subtitle of screen 9 does not count either.
    project->setScreenNames(QMap<QString, QString> {{"2", "x"}, {"junk", "y"}, {"99999999999", "z"}});
    EXPECT_EQ(PS::screenCount(*project, folder(), pairs()), 2);
    // The sign is accepted when the number is read, so "+3" counts as screen 3.
    project->setTemplateOverridesByDeviceScreen(QMap<QString, TemplateOverrides> {{"ios|+3", {}}});
    EXPECT_EQ(PS::screenCount(*project, folder(), pairs()), 3);
    touch(folder(), "screenshots/source/ipad/de-DE/05-screen.png");
    touch(folder(), "videos/ipad/de-DE/07-preview.mov");
    // Screenshot 05 raises the count, but video 07 does not.
    EXPECT_EQ(PS::screenCount(*project, folder(), pairs()), 5);
}

TEST_F(ProjectScreensTest, DeletingAScreenShiftsEverythingAfterIt)
{
    for (int n = 1; n <= 4; ++n) {
        const QString s = QString::number(n);
        PS::setHeadline(*project, folder(), "H" + s, n, en);
        PS::setSubtitle(*project, folder(), "S" + s, n, de);
        PS::setMarketingText(*project, folder(), "A" + s, MarketingField::award, n, en);
        PS::setScreenName(*project, "N" + s, n);
        // The pointer from qPrintable lives only until the end of this statement, which is enough
        // because style() copies it into a QString.
        PS::setScreenOverrides(*project, folder(), style(qPrintable("#00000" + s)), TargetPlatform::ipados, n);
        // Each file holds its original number as content, so after a renumbering the content tells
        // which screen it came from.
        touch(folder(), "screenshots/source/iphone/en-US/0" + s + "-screen.png", s.toUtf8());
        touch(folder(), "videos/ipad/de-DE/0" + s + "-preview.mov", s.toUtf8());
    }
    const QUuid t4 = QUuid::createUuid();
    PS::setTemplateIDForScreen(*project, folder(), t4, 4);

    // Screen 2 goes, 3 becomes 2 and 4 becomes 3. The file now called 02 must therefore hold "3",
    // and the template set on screen 4 must sit under key 3.
    PS::deleteScreen(*project, folder(), 2, pairs());
    EXPECT_EQ(PS::screenCount(*project, folder(), pairs()), 3);
    EXPECT_EQ(*project->headlineByScreenLocale(),
        (QMap<QString, QString> {{"1|en-US", "H1"}, {"2|en-US", "H3"}, {"3|en-US", "H4"}}));
    EXPECT_EQ(PS::subtitle(*project, 2, de), "S3");
    EXPECT_EQ(PS::marketingText(*project, MarketingField::award, 3, en), "A4");
    EXPECT_EQ(PS::screenName(*project, 2), "N3");
    EXPECT_EQ(PS::screenOverrides(*project, TargetPlatform::ipados, 3), style("#000004"));
    EXPECT_EQ(*project->templateIDByScreen(), (QMap<QString, QUuid> {{"3", t4}}));
    EXPECT_EQ(files(folder()),
        (QMap<QString, QByteArray> {{"screenshots/source/iphone/en-US/01-screen.png", "1"},
            {"screenshots/source/iphone/en-US/02-screen.png", "3"},
            {"screenshots/source/iphone/en-US/03-screen.png", "4"}, {"videos/ipad/de-DE/01-preview.mov", "1"},
            {"videos/ipad/de-DE/02-preview.mov", "3"}, {"videos/ipad/de-DE/03-preview.mov", "4"}}));

    // The last screen: nothing moves, and the maps it leaves empty are absent.
    PS::deleteScreen(*project, folder(), 3, pairs());
    EXPECT_EQ(project->templateIDByScreen(), std::nullopt);
    EXPECT_EQ(PS::headline(*project, 2, en), "H3");
    // Six files were left, and screen 3 takes its screenshot and its video with it.
    EXPECT_EQ(files(folder()).size(), 4);
}

TEST_F(ProjectScreensTest, DuplicatingMakesANewLastScreenWithoutTextsOrFiles)
{
    const QUuid templateID = QUuid::createUuid();
    PS::setTemplateIDForScreen(*project, folder(), templateID, 1);
    PS::setScreenName(*project, "Hero", 1);
    PS::setHeadline(*project, folder(), "Hello", 1, en);
    PS::setScreenOverrides(*project, folder(), style("#123456"), TargetPlatform::ios, 1);
    PS::setScreenOverrides(*project, folder(), style("#654321"), TargetPlatform::ipados, 1);
    // This headline alone makes screen 3 the highest one, so the copy has to become screen 4
    // rather than 2.
    PS::setHeadline(*project, folder(), "Third", 3, en);
    touch(folder(), "screenshots/source/iphone/en-US/01-screen.png");
    writeManifest({"asc|ios|en-US"});

    PS::duplicateScreen(*project, folder(), 1, pairs());
    EXPECT_EQ(PS::templateIDForScreen(*project, 4), templateID);
    EXPECT_EQ(PS::screenName(*project, 4), "Copy of Hero");
    EXPECT_EQ(PS::screenOverrides(*project, TargetPlatform::ios, 4), style("#123456"));
    EXPECT_EQ(PS::screenOverrides(*project, TargetPlatform::ipados, 4), style("#654321"));
    EXPECT_EQ(PS::headline(*project, 4, en), "");
    EXPECT_FALSE(files(folder()).contains("screenshots/source/iphone/en-US/04-screen.png"));
    EXPECT_TRUE(manifestKeys().isEmpty()); // the template copy makes every screen stale

    // A screen with the default name and no template gives a default-named copy and keeps the manifest.
    writeManifest({"asc|ios|en-US"});
    // Screen 4 now exists, so this copy becomes screen 5. It is named after its own number, not
    // "Copy of Screen 3".
    PS::duplicateScreen(*project, folder(), 3, pairs());
    EXPECT_EQ(PS::screenName(*project, 5), "Screen 5");
    EXPECT_EQ(manifestKeys(), QStringList {"asc|ios|en-US"});
}

// Move, undo, redo, undo: the maps and the files end exactly as they were at each step.
TEST_F(ProjectScreensTest, MoveUndoRedoUndoRestoresMapsAndFiles)
{
    // The store gets a folder of its own, so its files do not show up when the project folder is
    // compared.
    QTemporaryDir storeDir;
    auto container = ModelContainer::open(storeDir.filePath("VandrelStore.store"));
    ModelContext *context = container->mainContext();
    context->setAutosaveDelay(std::nullopt);
    // Once the project is in the context, its edits land on the context's undo stack, which the
    // steps below rely on.
    context->insert(project);

    for (int n = 1; n <= 3; ++n) {
        const QString s = QString::number(n);
        PS::setHeadline(*project, folder(), "H" + s, n, en);
        PS::setHeadline(*project, folder(), "D" + s, n, de);
        PS::setScreenOverrides(*project, folder(), style(qPrintable("#00000" + s)), TargetPlatform::ios, n);
        touch(folder(), "screenshots/source/iphone/en-US/0" + s + "-screen.png", s.toUtf8());
        touch(folder(), "screenshots/source/ipad/de-DE/0" + s + "-screen.heic", s.toUtf8());
        touch(folder(), "videos/iphone/de-DE/0" + s + "-preview.mov", s.toUtf8());
    }
    PS::setScreenName(*project, "Second", 2);
    // A second file with number 3 in the same folder. Renumbering must go by the number and keep
    // the rest of the name, so it has to end up as 02-extra.png.
    touch(folder(), "screenshots/source/iphone/en-US/03-extra.png", "extra 3");
    // Forgets the setup edits without undoing them, so the count of 1 further down can only come
    // from the move.
    context->undoStack()->clear();

    const QJsonObject mapsBefore = project->propertiesJson();
    const auto filesBefore = files(folder());
    writeManifest({"asc|ios|en-US"});

    // Moving 2 to 3 swaps the last two screens: old 2 becomes 3 and old 3 becomes 2. Both names
    // are taken at the start, so neither file may overwrite the other on the way.
    PS::moveScreen(*project, folder(), 2, 3, pairs());
    const QJsonObject mapsAfter = project->propertiesJson();
    const auto filesAfter = files(folder());
    EXPECT_EQ(PS::headline(*project, 3, de), "D2");
    EXPECT_EQ(PS::screenName(*project, 3), "Second");
    EXPECT_EQ(filesAfter.value("screenshots/source/iphone/en-US/02-extra.png"), "extra 3");
    EXPECT_EQ(filesAfter.value("videos/iphone/de-DE/03-preview.mov"), "2");
    EXPECT_TRUE(manifestKeys().isEmpty());
    EXPECT_EQ(context->undoStack()->count(), 1); // maps and files are one step

    context->undoStack()->undo();
    EXPECT_EQ(project->propertiesJson(), mapsBefore);
    EXPECT_EQ(files(folder()), filesBefore);

    // The move emptied the manifest, so it is filled again to show that redo drops the entries
    // too, not just the first run.
    writeManifest({"asc|ios|en-US"});
    context->undoStack()->redo();
    EXPECT_EQ(project->propertiesJson(), mapsAfter);
    EXPECT_EQ(files(folder()), filesAfter);
    EXPECT_TRUE(manifestKeys().isEmpty());

    // The second undo shows that redo left the step able to restore maps and files once more.
    context->undoStack()->undo();
    EXPECT_EQ(project->propertiesJson(), mapsBefore);
    EXPECT_EQ(files(folder()), filesBefore);
}
