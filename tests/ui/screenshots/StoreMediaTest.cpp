/*
 * Drives the app preview, creative asset and feature graphic sections of the store media screens
 * with real files in a temporary profile. The fixture makes small clips and pictures, a test hands
 * them to a card or section, and the outcome is read back from the section's state, the project
 * folder or the widgets. Imports and generation are coroutines, so a test must run each one to its
 * end before it looks at the result. Where timing or outside answers matter, the test passes in
 * its own converter, copy writer or clock. Both sections can be given another language through
 * setInputs, and several tests rely on what survives that switch.
 */
#include "app/core/ProfileStore.h"
#include "app/design/CreativeAssetStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/model/RemoteFlags.h"
#include "app/publish/AppPreviewConverter.h"
#include "app/ui/kit/FillWithAIButton.h"
#include "app/ui/screenshots/AppPreviewSection.h"
#include "app/ui/screenshots/AppPreviewSectionWidget.h"
#include "app/ui/screenshots/CreativeAssetSection.h"
#include "app/ui/screenshots/CreativeAssetSectionWidget.h"
#include "app/ui/screenshots/FeatureGraphicGenerator.h"
#include "tests/core/RunTask.h"
#include "tests/publish/VideoClips.h"
#include "tests/support/Gate.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/BrandLook.h"
#include "tests/ui/core/OneShotRequest.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const LocaleCode en("en-US");
const LocaleCode de("de-DE");
// Not one of the fixture project's languages: a test that needs French adds it with setLocales.
const LocaleCode fr("fr-FR");

class StoreMediaTest : public testsupport::TempProfileTest
{
protected:
    // The installed flag lookup outlives a single test, so it is cleared here even when an ASSERT
    // ends the test early.
    void TearDown() override { RemoteFlags::install({}); }

    // iOS alone gives exactly one preview card, which is why tests can take cards().first().
    // English is the default language that German inherits from.
    std::shared_ptr<Project> project = Project::make("Focus Timer", {TargetPlatform::ios}, {en, de}, en, "");
    QString folder() const { return ProfileStore::projectFolder(*project); }

    // Saves a picture of one colour and returns its path; the extension in the name picks the file
    // format. The image is made with an alpha channel, so a PNG from here also shows whether an
    // import flattens its result.
    QString picture(const QString &name, QSize size, QColor colour = Qt::blue)
    {
        const QString path = folders.path("in/" + name);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Makes a 64×48 clip at 10 frames a second, with sound as long as the picture unless sound is
    // false. The size matches no preview format, so even an accepted clip still needs converting.
    // The container is given apart from the name: a 3gp clip needs both the extension and the
    // argument.
    QString clip(const QString &name, double seconds, bool sound = true, const char *container = "mp4")
    {
        videoclips::Clip c;
        c.width = 64;
        c.height = 48;
        c.seconds = seconds;
        c.fps = 10;
        if (sound)
            c.soundSeconds = seconds;
        c.container = container;
        const QString path = folders.path("in/" + name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(videoclips::makeClip(path, c)) << qPrintable(name);
        return path;
    }
};

TEST_F(StoreMediaTest, PreviewSpecsLeaveOutDevicesWithoutPreviews)
{
    // Answers true for every flag, whatever its name, so the Android row is switched on here.
    RemoteFlags::install([](const QString &) -> std::optional<bool> { return true; });
    auto mixed = Project::make("M", {TargetPlatform::watchos, TargetPlatform::ipados, TargetPlatform::android,
                                        TargetPlatform::ios, TargetPlatform::chromeOS},
        {en}, en, "");
    const auto specs = AppPreviewSection::specs(DeviceSlot::slots(*mixed));
    // Five platforms go in as watch, iPad, Android, iPhone and Chrome OS; two specs come out, with
    // iPhone ahead of iPad. The result therefore does not follow the order the platforms were
    // given in.
    ASSERT_EQ(specs.size(), 2);
    EXPECT_EQ(specs[0].first.platform, TargetPlatform::ios);
    EXPECT_EQ(specs[1].first.platform, TargetPlatform::ipados);
    EXPECT_TRUE(AppPreviewSection::specs({}).isEmpty());

    // Neither platform yields an Apple preview card, so the Android row is all that can make the
    // section visible. With the flags cleared, a section built from the same slots is hidden.
    auto watchAndAndroid = Project::make("W", {TargetPlatform::watchos, TargetPlatform::android}, {en}, en, "");
    AppPreviewSection on(watchAndAndroid, en, DeviceSlot::slots(*watchAndAndroid));
    EXPECT_TRUE(on.isVisible());
    EXPECT_TRUE(on.showsAndroidRow());
    RemoteFlags::install({});
    AppPreviewSection off(watchAndAndroid, en, DeviceSlot::slots(*watchAndAndroid));
    EXPECT_FALSE(off.isVisible());
}

TEST_F(StoreMediaTest, PreviewImportRefusesWhatConversionCannotMend)
{
    AppPreviewSection section(project, en, DeviceSlot::slots(*project));
    ASSERT_EQ(section.cards().size(), 1);
    AppPreviewCard *card = section.cards().first();
    // Plain text under a .mov name: the extension passes, so the refusal has to come from the
    // content.
    QFile text(folders.path("in/notes.mov"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();

    // One bad file must not stop the rest. The first two are refused in the order they were given,
    // and the third is still stored, numbered 01 because numbers count stored files rather than
    // offered ones.
    coretest::runTask(card->addPreviews({clip("short.mp4", 2), text.fileName(), clip("good.mp4", 15.5)}, false));
    EXPECT_FALSE(card->importing());
    // This is a copy of the list, so it has to be fetched again after each later import.
    auto refused = card->refused();
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused[0].name, "short.mp4");
    EXPECT_EQ(refused[0].reasons, QStringList {"It's 2 seconds long. Apple needs at least 15 seconds."});
    EXPECT_EQ(refused[1].reasons, QStringList {"This isn't a video Apple can use."});
    ASSERT_EQ(card->files().size(), 1);
    EXPECT_TRUE(card->files().first().endsWith("/01-preview.mp4"));
    EXPECT_EQ(card->countText(), "1 of 3");

    // A named pipe would block a plain copy for ever: it is refused as unreadable.
    const QString pipe = folders.path("in/pipe.mov");
    // Nothing ever writes to the pipe, so opening it for reading in the usual way would wait
    // without end. That the import returns at all is part of what is tested.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    coretest::runTask(card->addPreviews({pipe}, false));
    EXPECT_FALSE(card->importing());
    refused = card->refused();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].name, "pipe.mov");
    EXPECT_EQ(refused[0].reasons, QStringList {"The file couldn't be read."});
    EXPECT_EQ(card->files().size(), 1);

    // Only the room left is taken; a new import clears the old refusals. A readable file of
    // another container would be stored but never listed: it is refused instead.
    coretest::runTask(card->addPreviews(
        {clip("phone.3gp", 15.5, true, "3gp"), clip("a.mp4", 15.5), clip("b.mp4", 15.5)}, true));
    // One clip is stored, so two places are free and only the first two files are looked at. The
    // 3gp clip uses up one of those places although it is refused: 1 stored + 1 accepted = 2, not
    // 3.
    refused = card->refused();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].reasons, QStringList {"Apple takes .mov, .m4v or .mp4 files."});
    EXPECT_EQ(card->files().size(), 2); // b.mp4 did not fit in the room of two
    // Two files for one free place: the first is stored, the second is passed over without a
    // refusal, so the refusal list ends up empty and the card is full at three.
    coretest::runTask(card->addPreviews({clip("c.mp4", 15.5), clip("e.mp4", 15.5)}, false));
    EXPECT_TRUE(card->refused().isEmpty());
    EXPECT_EQ(card->files().size(), 3);
    EXPECT_FALSE(card->canChoose());
    coretest::runTask(card->addPreviews({clip("d.mp4", 15.5)}, false));
    EXPECT_EQ(card->files().size(), 3);

    // The row: a silent, wrongly sized clip has fixable problems only and offers Convert.
    AppPreviewRow row(card->files().first(), card->spec(), {});
    // The facts and the thumbnail come from reading the file, so the row has to be loaded before
    // they can be checked.
    coretest::runTask(row.load());
    ASSERT_TRUE(row.facts());
    EXPECT_FALSE(row.thumbnail().isNull());
    EXPECT_TRUE(row.showsConvert());
    EXPECT_FALSE(row.isReady());
    EXPECT_EQ(row.convertHelp(), QString::fromUtf8("Re-encode to 1920×886, 30 fps, H.264 with sound, the way Apple wants it."));
    // 15.5 seconds is shown rounded up to 16. Only the start of the line is compared, as the test
    // does not fix what follows the size.
    ASSERT_TRUE(row.factsLine());
    EXPECT_TRUE(row.factsLine()->startsWith(QString::fromUtf8("16 s · 64×48 · "))) << qPrintable(*row.factsLine());
}

TEST_F(StoreMediaTest, AFailedCopyIntoTheProjectIsShownAsARefusal)
{
    AppPreviewSection section(project, en, DeviceSlot::slots(*project));
    AppPreviewCard *card = section.cards().first();
    // A file where the videos folder belongs: the copy into the project fails.
    QDir().mkpath(folder());
    // Opening for writing creates an empty file. A path below a plain file cannot be created, so
    // the copy fails although the clip itself is acceptable.
    QFile blocker(folder() + "/videos");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    coretest::runTask(card->addPreviews({clip("good.mp4", 15.5)}, false));
    ASSERT_EQ(card->refused().size(), 1);
    EXPECT_EQ(card->refused().first().name, "good.mp4");
    // The wording of the reason is left open; it only has to say something.
    EXPECT_FALSE(card->refused().first().reasons.first().isEmpty());
    EXPECT_TRUE(card->files().isEmpty());
}

TEST_F(StoreMediaTest, RefusalsStayUntilTheNextImportAcrossLanguageChanges)
{
    AppPreviewSection section(project, en, DeviceSlot::slots(*project));
    // The card is fetched from the section at each use, never kept in a variable, because
    // setInputs replaces the cards and an old pointer would be left dangling.
    coretest::runTask(section.cards().first()->addPreviews({clip("short.mp4", 2)}, false));
    ASSERT_EQ(section.cards().first()->refused().size(), 1);

    // Another language, then back: the cards are made again, the refusal is still listed.
    section.setInputs(de, DeviceSlot::slots(*project));
    ASSERT_EQ(section.cards().size(), 1);
    // The refusal came from an import under English yet is listed under German too, so it is held
    // outside the card and does not depend on the language.
    EXPECT_EQ(section.cards().first()->refused().size(), 1);
    section.setInputs(en, DeviceSlot::slots(*project));
    ASSERT_EQ(section.cards().first()->refused().size(), 1);
    EXPECT_EQ(section.cards().first()->refused().first().name, "short.mp4");

    coretest::runTask(section.cards().first()->addPreviews({clip("good.mp4", 15.5)}, false));
    EXPECT_TRUE(section.cards().first()->refused().isEmpty());
}

TEST_F(StoreMediaTest, ARowKeepsItsConversionAndItsErrorWhenTheCardListsItsRowsAgain)
{
    // The rows, not the re-encoding, are under test: a converter that fails the second preview
    // at once and holds the first until the gate opens, then hands back a copy of it.
    testsupport::Gate release;
    AppPreviewSection::Services services;
    // The lambda's captures live in the lambda object, not in the coroutine's frame, so both it
    // and the gate must outlive a call that is waiting. The source path is taken by value and
    // stays valid across the wait.
    services.convert = [&release, this](QString source, AppPreviewSpec) -> QCoro::Task<QString> {
        if (source.endsWith("/02-preview.mp4"))
            throw AppPreviewConverter::ConvertError(AppPreviewConverter::ConvertError::Kind::exportFailed, "not a movie");
        co_await release.wait();
        // The .mov ending matters: the stored preview takes it over, so 01-preview.mp4 becomes
        // 01-preview.mov and the test can see the swap by name.
        const QString converted = folders.path("converted/preview.mov");
        QDir().mkpath(QFileInfo(converted).path());
        EXPECT_TRUE(QFile::copy(source, converted));
        co_return converted;
    };
    AppPreviewSection section(project, en, DeviceSlot::slots(*project), services);
    AppPreviewCard *card = section.cards().first();
    // Small silent clips: the size and the missing sound are fixable, so each row offers Convert.
    coretest::runTask(card->addPreviews({clip("a.mp4", 15.5, false), clip("b.mp4", 15.5, false)}, false));
    ASSERT_EQ(card->files().size(), 2);
    AppPreviewSectionWidget widget(&section, nullptr);
    widget.resize(700, 900);
    // isVisible is false for children of a window that was never shown, and the checks below
    // depend on it.
    widget.show();
    // Widgets of a row are made again with the card's list: look them up afresh every time.
    const auto part = [&widget](const QString &row, const QString &name) -> QWidget * {
        QWidget *found = widget.findChild<QWidget *>(row);
        return found ? found->findChild<QWidget *>(name) : nullptr;
    };
    const auto shown = [&](const QString &row, const QString &name) {
        QWidget *w = part(row, name);
        return w && w->isVisible();
    };
    // Generous: the facts are read from the files in the background; the wait ends when they come.
    constexpr int eventually = 60'000;
    // qWaitFor keeps the event loop running, which lets the background reads deliver their facts.
    // It also makes certain both buttons exist before they are clicked without a null check.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return shown("01-preview.mp4", "convert") && shown("02-preview.mp4", "convert");
    }, eventually)) << "the rows did not load their facts";

    // A conversion that fails: its message stays under the row when the card lists its rows again.
    qobject_cast<QAbstractButton *>(part("02-preview.mp4", "convert"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown("02-preview.mp4", "convertError"); }, eventually));
    // The text is copied now because the label is destroyed when the rows are listed again; the
    // later comparison must not go through the old widget.
    const QString message = qobject_cast<QLabel *>(part("02-preview.mp4", "convertError"))->text();
    EXPECT_FALSE(message.isEmpty());

    // A conversion under way: the rows are listed again while it runs.
    qobject_cast<QAbstractButton *>(part("01-preview.mp4", "convert"))->click();
    // Asks for the new listing directly, at a moment when the first conversion is certain to be
    // held at the gate.
    card->rowChanged();
    QCoreApplication::processEvents(); // new row widgets come on screen
    auto *convert = qobject_cast<QAbstractButton *>(part("01-preview.mp4", "convert"));
    ASSERT_NE(convert, nullptr);
    // A freshly made button starts enabled. Finding it disabled with the busy text shows that the
    // running state is kept outside the row's widgets.
    EXPECT_FALSE(convert->isEnabled());
    EXPECT_EQ(convert->text(), QString::fromUtf8("Converting…"));
    EXPECT_FALSE(part("01-preview.mp4", "remove")->isEnabled()) << "the trash button came back during the conversion";
    ASSERT_TRUE(shown("02-preview.mp4", "convertError"));
    EXPECT_EQ(qobject_cast<QLabel *>(part("02-preview.mp4", "convertError"))->text(), message);

    // The conversion ends in the card's list: the converted movie under the same number.
    release.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->files().first().endsWith("/01-preview.mov"); }, eventually));
    // The card's list changes before the widgets need to, so the new row gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("01-preview.mov", "remove") != nullptr; }, eventually));
    EXPECT_TRUE(part("01-preview.mov", "remove")->isEnabled());
    EXPECT_EQ(widget.findChild<QWidget *>("01-preview.mp4"), nullptr);
}

TEST_F(StoreMediaTest, CreativeCardFitsImportsAndCopiesAUniversalImage)
{
    CreativeAssetSection section(project, en, DeviceSlot::slots(*project));
    // These two pointers are used throughout, even after setInputs: unlike the preview cards, the
    // creative cards are kept when the language changes.
    CreativeAssetCard *header = section.card(CreativePlacement::header);
    CreativeAssetCard *search = section.card(CreativePlacement::searchResults);
    EXPECT_FALSE(header->source());
    EXPECT_EQ(header->chooseTitle(), QString::fromUtf8("Choose…"));

    coretest::runTask(header->importImage(picture("wide.png", {1920, 1080})));
    ASSERT_TRUE(header->ownFileURL());
    // 1920×1080 has a ratio of about 1.778, and 5244×2950 is about the same, so the picture is
    // scaled up and counts as universal rather than cropped.
    EXPECT_EQ(QImageReader(*header->ownFileURL()).size(), QSize(5244, 2950));
    EXPECT_FALSE(QImage(*header->ownFileURL()).hasAlphaChannel());
    EXPECT_EQ(header->lastKind(), CreativeAssetSpec::Kind::universal);
    EXPECT_TRUE(header->showsUseForBoth());
    EXPECT_EQ(section.refresh(), 1);
    header->useForBoth();
    EXPECT_FALSE(header->showsUseForBoth());
    EXPECT_TRUE(search->ownFileURL());

    // 2048×1536 is 4:3, while the slot wants 3:2. At full width, 2048 / 1.5 leaves about 1365 of
    // the 1536 rows, which is then enlarged to 3840×2560. It takes the place of the image that
    // useForBoth put there.
    coretest::runTask(search->importImage(picture("four-three.png", {2048, 1536})));
    EXPECT_EQ(QImageReader(*search->ownFileURL()).size(), QSize(3840, 2560));
    EXPECT_EQ(search->cropNote(), "Cropped 3:2 to fit this slot.");
    // A failed import sets the error but leaves the kind of the last successful one as it was.
    coretest::runTask(search->importImage(folders.path("in/missing.png")));
    EXPECT_EQ(search->lastError(), "That file couldn't be read as an image. Try a PNG or JPEG.");
    EXPECT_EQ(search->lastKind(), CreativeAssetSpec::Kind::cropped);

    // A second language inherits the default language's image, dimmed, with a note.
    section.setInputs(de, DeviceSlot::slots(*project), 0);
    ASSERT_TRUE(header->source());
    EXPECT_TRUE(header->source()->inherited);
    EXPECT_TRUE(header->inheritedNote().startsWith("Using the "));
    // The image belongs to English, so German has nothing of its own to remove.
    EXPECT_FALSE(header->showsRemove());

    section.setInputs(en, DeviceSlot::slots(*project), 0);
    // Gives the card a line besides its image, so that remove has both to clear.
    ProjectScreens::setCreativeLine(*project, QStringLiteral("Focus"), CreativePlacement::header, en);
    header->remove();
    EXPECT_FALSE(header->ownFileURL());
    EXPECT_FALSE(header->ownLine());
}

TEST_F(StoreMediaTest, GenerateAndApplyWriteLinesAndDropOwnImages)
{
    project->setLocales({en, de, fr});
    QList<QList<LocaleCode>> asked;
    // Notes which languages each request asks for and answers imperfectly on purpose: a request
    // for English alone is answered under another code, and a request for several languages is
    // answered for German only.
    auto writer = [&](const Project &, QList<LocaleCode> locales,
                      std::optional<CreativeAssetMaker::Approved>) -> QCoro::Task<QMap<LocaleCode, CreativeAssetMaker::Copy>> {
        asked << locales;
        QMap<LocaleCode, CreativeAssetMaker::Copy> answer;
        if (locales == QList<LocaleCode> {en})
            answer.insert(LocaleCode("en-GB"), {"Deep focus", "Work in sprints"}); // another code: still used
        else
            answer.insert(de, {"Tiefer Fokus", "In Sprints arbeiten"}); // French is missing
        co_return answer;
    };
    auto clock = std::make_shared<testsupport::ManualClock>();
    CreativeAssetSection section(project, en, DeviceSlot::slots(*project), {writer, clock});
    // The bytes are no real image; only whether the file exists matters here. The German line
    // below must be overwritten, and the French image must outlast a run that brings no French
    // copy.
    CreativeAssetStore::write(QByteArray("png"), folder(), CreativePlacement::header, en);
    ProjectScreens::setCreativeLine(*project, QStringLiteral("Mein Fokus"), CreativePlacement::searchResults, de);
    CreativeAssetStore::write(QByteArray("png"), folder(), CreativePlacement::searchResults, fr);

    // English has an image of its own, so the question comes first and the writer must not be
    // called before it is answered, nor after a no.
    section.generate();
    EXPECT_TRUE(section.confirmingReplace());
    EXPECT_TRUE(asked.isEmpty());
    section.answerReplace(false);
    EXPECT_TRUE(asked.isEmpty());

    auto run = section.runGenerate();
    // Time on the manual clock moves only when advanced, so the task would never get past a timed
    // phase by itself. Each turn moves it 100 ms and then lets the woken code run.
    while (!run.isReady())
        clock->advance(std::chrono::milliseconds(100)), QCoreApplication::processEvents();
    EXPECT_EQ(ProjectScreens::creativeLine(*project, CreativePlacement::header, en), "Deep focus");
    // The new line takes the place of the image, so the file is gone; its path can still be asked
    // for.
    EXPECT_FALSE(QFile::exists(*CreativeAssetStore::filePath(folder(), CreativePlacement::header, en)));
    EXPECT_FALSE(section.makeError());
    EXPECT_TRUE(section.showsApplyToAll());

    section.applyToAllLanguages();
    EXPECT_TRUE(section.confirmingApplyAll());
    auto apply = section.runApplyToAll();
    while (!apply.isReady())
        clock->advance(std::chrono::milliseconds(100)), QCoreApplication::processEvents();
    // English is left out because it is the source of the copy. The extra parentheses keep the
    // macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(asked.last(), (QList<LocaleCode> {de, fr}));
    // Each answer is a pair: the first text goes to the header, the second to the search results.
    EXPECT_EQ(ProjectScreens::creativeLine(*project, CreativePlacement::searchResults, de), "In Sprints arbeiten");
    EXPECT_TRUE(QFile::exists(*CreativeAssetStore::filePath(folder(), CreativePlacement::searchResults, fr)));
}

// The Screenshots tab builds the section without a clock: the work button's phases then run on
// the system clock rather than on none.
TEST_F(StoreMediaTest, GenerateRunsOnTheSystemClockWhenGivenNone)
{
    CreativeAssetSection::Services services;
    services.writeCopy = [](const Project &, QList<LocaleCode> locales, std::optional<CreativeAssetMaker::Approved>)
        -> QCoro::Task<QMap<LocaleCode, CreativeAssetMaker::Copy>> {
        co_return QMap<LocaleCode, CreativeAssetMaker::Copy> {{locales.first(), {"Deep focus", "Work in sprints"}}};
    };
    // Does nothing, so a change to the project sets no vault work going during the test.
    services.scheduleVault = [](const std::shared_ptr<Project> &) {};
    CreativeAssetSection section(project, en, DeviceSlot::slots(*project), services);
    // Runs in real time, with nothing advancing a clock. It can finish only if the timed phases
    // have a working clock behind them.
    coretest::runTask(section.runGenerate());
    EXPECT_EQ(ProjectScreens::creativeLine(*project, CreativePlacement::header, en), "Deep focus");
    EXPECT_EQ(section.makePhase(), WorkPhase::idle);
}

TEST_F(StoreMediaTest, TheCaptionBesideGenerateStandsLevelWithItsCapsule)
{
    const uitest::BrandLook look; // the kit's look lays the button out by its capsule
    CreativeAssetSection::Services services;
    services.scheduleVault = [](const std::shared_ptr<Project> &) {};
    CreativeAssetSection section(project, en, DeviceSlot::slots(*project), services);
    section.setCollapsed(false);
    CreativeAssetSectionWidget widget(&section);
    widget.resize(900, 700);
    widget.show();
    QCoreApplication::processEvents();
    auto *generate = widget.findChild<FillWithAIButton *>("generate");
    auto *caption = widget.findChild<QLabel *>("applyCaption");
    ASSERT_TRUE(generate && caption);
    ASSERT_TRUE(caption->isVisible());
    // The capsule is the button less the room kept around it for the glow.
    const QRect capsule = generate->rect().marginsRemoved(generate->buttonStyle().margins());
    // Both middles are mapped into the section widget, as the button and the label each have their
    // own origin.
    const int capsuleMiddle = generate->mapTo(&widget, capsule.center()).y();
    // Where the text itself stands in the label, not the label's box.
    const QRect box = caption->contentsRect();
    const int lines = caption->fontMetrics().boundingRect(box, Qt::TextWordWrap, caption->text()).height();
    const int slack = box.height() - lines;
    const Qt::Alignment align = caption->alignment();
    // Finds where the text starts from the label's alignment. In a box 40 high with 16 of text the
    // slack is 24: centred text starts at 12, bottom text at 24, top text at 0. The centred text
    // then has its middle at 12 + 8 = 20.
    const int top = box.top() + (align & Qt::AlignVCenter ? slack / 2 : align & Qt::AlignBottom ? slack : 0);
    const int textMiddle = caption->mapTo(&widget, QPoint(0, top + lines / 2)).y();
    // Halving whole pixels can lose one, so a difference of one pixel counts as level.
    EXPECT_LE(std::abs(textMiddle - capsuleMiddle), 1);
}

TEST_F(StoreMediaTest, EachReplaceQuestionIsRaisedOncePerRequest)
{
    CreativeAssetSection::Services services;
    services.scheduleVault = [](const std::shared_ptr<Project> &) {};
    CreativeAssetSection section(project, en, DeviceSlot::slots(*project), services);
    // The English image gives generate something to ask about, and the German line does the same
    // for applying to all languages. Without them neither question would come up.
    CreativeAssetStore::write(QByteArray("png"), folder(), CreativePlacement::header, en);
    ProjectScreens::setCreativeLine(*project, QStringLiteral("Mein Fokus"), CreativePlacement::header, de);
    QSignalSpy replaces(&section, &CreativeAssetSection::replaceQuestionRequested);
    QSignalSpy applies(&section, &CreativeAssetSection::applyAllQuestionRequested);
    QSignalSpy changes(&section, &CreativeAssetSection::changed);
    // A change that has nothing to do with either question, made while one is pending, to show
    // that it does not raise the question again.
    auto stir = [&] { section.setCollapsed(true); };
    auto changed = [&] { return int(changes.count()); };
    for (const uitest::OneShotRequest &request : {
             uitest::OneShotRequest {"replace own images", [&] { section.generate(); }, stir,
                 [&] { section.answerReplace(false); }, [&] { return int(replaces.count()); }, changed},
             uitest::OneShotRequest {"replace other languages", [&] { section.applyToAllLanguages(); }, stir,
                 [&] { section.answerApplyAll(false); }, [&] { return int(applies.count()); }, changed},
         })
        uitest::expectRaisedOncePerRequest(request);
    // Each request is raised twice by the helper. Were one question to raise the other's signal as
    // well, that count would go past two.
    EXPECT_EQ(replaces.count(), 2) << "each question raises only its own signal";
    EXPECT_EQ(applies.count(), 2);
    EXPECT_TRUE(QFile::exists(*CreativeAssetStore::filePath(folder(), CreativePlacement::header, en)));
}

TEST_F(StoreMediaTest, FeatureGraphicReplacesTheLanguagesFilesSafely)
{
    int generated = 0;
    FeatureGraphicGenerator generator(project, en, [&] { ++generated; });
    EXPECT_EQ(generator.logoSizeLabel(), QString::fromUtf8("Logo size — 55%"));
    // 29.99999 percent is shown as 29: the label cuts the fraction off instead of rounding.
    generator.setLogoScale(0.2999999);
    EXPECT_EQ(generator.logoSizeLabel(), QString::fromUtf8("Logo size — 29%"));
    EXPECT_EQ(gradientDirectionLabel(GradientDirection::topLeadingToBottomTrailing), QString::fromUtf8("↘ Diagonal"));
    EXPECT_EQ(gradientDirectionLabel(GradientDirection::bottomLeadingToTopTrailing), QString::fromUtf8("↗ Diagonal up"));
    // A stored icon path that leads out of the project folder is not followed.
    picture("outside.png", {64, 64});
    project->setIconRelativePath(QStringLiteral("../../in/outside.png"));
    EXPECT_FALSE(generator.iconURL());

    const QString language = folder() + "/feature-graphic/en-US";
    QDir().mkpath(language + "/old-folder");
    // The temporary QFile closes at the end of the statement and leaves an empty file. Together
    // with the folder above it is a leftover that a successful save must clear away.
    QFile(language + "/imported.jpg").open(QIODevice::WriteOnly);
    ASSERT_TRUE(generator.generateAndSave());
    EXPECT_EQ(generated, 1);
    // Folders are listed too, so this also proves that old-folder is gone.
    EXPECT_EQ(QDir(language).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"feature.png"});
    const QImage saved(language + "/feature.png");
    EXPECT_EQ(saved.size(), QSize(1024, 500));
    EXPECT_FALSE(saved.hasAlphaChannel());

    // A write that fails leaves the previous graphic in place and says so as a file error.
    FeatureGraphicGenerator blocked(project, de, {});
    const QString german = folder() + "/feature-graphic/de-DE";
    // A file cannot be written over a folder of the same name, so this makes the save fail while
    // the language's folder itself stays writable.
    QDir().mkpath(german + "/feature.png"); // a folder where the file belongs
    QFile(german + "/earlier.png").open(QIODevice::WriteOnly);
    EXPECT_FALSE(blocked.generateAndSave());
    ASSERT_TRUE(blocked.errorMessage());
    // The earlier file survives only if old files are cleared after the new one has been written;
    // clearing them first would leave the language with no graphic.
    EXPECT_TRUE(QFile::exists(german + "/earlier.png"));
    EXPECT_FALSE(blocked.generating());
}

} // namespace
