/*
 * Drives the project settings part by part: identifiers, platforms, languages, icon and store
 * credentials, and finally two checks on painted or laid-out widgets. The fixture opens a store in
 * a temporary folder and inserts one iOS project with a fixed update time, so a test can tell
 * whether an edit moved it. The parts reach their surroundings through functions, such as the
 * project folder, the language binding and the credential services, which lets a test record calls
 * or hold back an answer. Remote flags are installed through a static function, so TearDown clears
 * them after each test.
 */
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/listing/LocaleSelection.h"
#include "app/ui/projects/BoundLocalePicker.h"
#include "app/ui/projects/CredentialPicker.h"
#include "app/ui/projects/IconWell.h"
#include "app/ui/projects/ImageTile.h"
#include "app/ui/projects/LanguagesEditor.h"
#include "app/ui/projects/PlatformsEditor.h"
#include "app/ui/projects/GlassField.h"
#include "app/ui/projects/ProjectSettingsTab.h"
#include "app/ui/projects/ProjectSettingsTabWidget.h"
#include "app/ui/kit/BrandStyle.h"
#include "app/ui/kit/KitButton.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/OneShotRequest.h"
#include "tests/ui/core/WaitUntil.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ProjectSettingsTest : public testsupport::TempProfileTest
{
protected:
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;

    void SetUp() override
    {
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), QString());
        // A fixed time in the past: an edit that stamps the project gives a later one, and an edit
        // that doesn't leaves exactly this value.
        project->setUpdatedAt(QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
        context().insert(project);
    }
    // Without this the lambda installed by google() would stay in place after the test that set
    // it.
    void TearDown() override { RemoteFlags::install({}); }

    ModelContext &context() { return *container->mainContext(); }
    QString projectFolder() { return folders.path(QStringLiteral("projects/alpha")); }
    // The function ignores the project it is given, since the fixture has just one. It captures
    // this and must not be called after the fixture is gone.
    std::function<QString(const Project &)> folderOf()
    {
        return [this](const Project &) { return projectFolder(); };
    }
    static void google(bool on)
    {
        // Answers every flag with the same value, whatever its name.
        RemoteFlags::install([on](const QString &) -> std::optional<bool> { return on; });
    }
};

} // namespace

TEST_F(ProjectSettingsTest, IdentifiersAndTheNameGoStraightIntoTheProject)
{
    ProjectSettingsTab tab(project);
    using Id = ProjectSettingsTab::Identifier;
    // Blanks around a bundle ID or package name are cut off, and empty text clears the value
    // instead of storing an empty string. ascAppID differs: it keeps its blanks.
    tab.setIdentifier(Id::bundleID, QStringLiteral(" com.example.app\n"));
    EXPECT_EQ(project->bundleID(), std::optional(QStringLiteral("com.example.app")));
    tab.setIdentifier(Id::bundleID, QString());
    EXPECT_FALSE(project->bundleID());
    tab.setIdentifier(Id::packageName, QStringLiteral("\tcom.example.android "));
    EXPECT_EQ(project->packageName(), std::optional(QStringLiteral("com.example.android")));
    tab.setIdentifier(Id::ascAppID, QStringLiteral(" 123 "));
    EXPECT_EQ(project->ascAppID(), std::optional(QStringLiteral(" 123 "))) << "any text, as typed";
    EXPECT_EQ(project->updatedAt(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC))
        << "identifier edits leave updatedAt";
    // The settings accept an empty name although the wizard demands one. Unlike the identifiers,
    // the name moves updatedAt.
    tab.setName(QString());
    EXPECT_EQ(project->name(), QString());
    EXPECT_GT(project->updatedAt(), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
}

TEST_F(ProjectSettingsTest, SectionsFollowThePlatformsAndTheGoogleSwitch)
{
    ProjectSettingsTab tab(project);
    // The switch alone is not enough: the project has only ios, so the Android sections stay
    // hidden. They need both the platform and the switch.
    google(true);
    EXPECT_TRUE(tab.showsBundleID());
    EXPECT_FALSE(tab.showsPackageName());
    EXPECT_FALSE(tab.showsPlayCredentials());
    // The same tab object must give new answers after this change and after google(false), with no
    // refresh in between.
    project->setPlatforms({TargetPlatform::android});
    EXPECT_FALSE(tab.showsBundleID());
    EXPECT_TRUE(tab.showsPackageName());
    EXPECT_TRUE(tab.showsPlayCredentials());
    google(false);
    EXPECT_FALSE(tab.showsPackageName());
    EXPECT_FALSE(tab.showsPlayCredentials());
    EXPECT_TRUE(tab.wizardAsksForApp());
    tab.openWizard(CredentialType::googlePlay);
    EXPECT_EQ(tab.creatingWithWizard(), CredentialType::googlePlay);
    tab.closeWizard();
    EXPECT_FALSE(tab.creatingWithWizard());
}

TEST_F(ProjectSettingsTest, RemovingAPlatformWithWorkAsksFirst)
{
    // Two cases in one list: macos has nothing saved, while ipados gets a screenshot below.
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::ipados, TargetPlatform::macos});
    // One source screenshot for iPad.
    const QString shots = projectFolder() + QStringLiteral("/screenshots/source/") + screenshotSize(TargetPlatform::ipados).id
        + QStringLiteral("/en-US");
    ASSERT_TRUE(QDir().mkpath(shots));
    // One file under the platform's size id is enough to count as work; its pixels don't matter.
    QImage(10, 20, QImage::Format_RGB32).save(shots + QStringLiteral("/01.png"));

    PlatformsEditor editor(project, folderOf());
    editor.toggle(TargetPlatform::macos);
    EXPECT_EQ(project->platforms(), (QList<TargetPlatform> {TargetPlatform::ios, TargetPlatform::ipados}))
        << "nothing saved: removed at once";
    // For a platform with work, toggle() only records the question. The platform and its files
    // stay until confirmRemoval().
    editor.toggle(TargetPlatform::ipados);
    EXPECT_EQ(editor.pendingRemoval(), TargetPlatform::ipados);
    EXPECT_EQ(PlatformsEditor::removalTitle(TargetPlatform::ipados), QStringLiteral("Remove iPad?"));
    editor.cancelRemoval();
    EXPECT_TRUE(project->platforms().contains(TargetPlatform::ipados));
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/01.png")));
    editor.toggle(TargetPlatform::ipados);
    // This step loses data: the platform leaves the project and its screenshots are deleted from
    // disk with it.
    editor.confirmRemoval();
    EXPECT_EQ(project->platforms(), (QList<TargetPlatform> {TargetPlatform::ios}));
    EXPECT_FALSE(QFile::exists(shots + QStringLiteral("/01.png")));
    // The last platform can't be switched off, and the attempt leaves no question pending either.
    editor.toggle(TargetPlatform::ios);
    EXPECT_EQ(project->platforms(), (QList<TargetPlatform> {TargetPlatform::ios})) << "the last one stays";
    EXPECT_FALSE(editor.pendingRemoval());
    editor.toggle(TargetPlatform::ipados);
    EXPECT_EQ(project->platforms().last(), TargetPlatform::ipados) << "re-added at the end";
}

TEST_F(ProjectSettingsTest, TheRemovalQuestionIsRaisedOncePerRequest)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::ipados});
    const QString shots = projectFolder() + QStringLiteral("/screenshots/source/") + screenshotSize(TargetPlatform::ipados).id
        + QStringLiteral("/en-US");
    ASSERT_TRUE(QDir().mkpath(shots));
    QImage(10, 20, QImage::Format_RGB32).save(shots + QStringLiteral("/01.png"));
    PlatformsEditor editor(project, folderOf());
    // Both spies have to be in place before the first toggle, or the first signals would not be
    // counted.
    QSignalSpy questions(&editor, &PlatformsEditor::removalQuestionRequested);
    QSignalSpy changes(&editor, &PlatformsEditor::changed);
    // The helper gets the request, an unrelated change, the cancellation and the two counters. The
    // unrelated toggle shows that an ordinary change does not raise the open question a second
    // time.
    uitest::expectRaisedOncePerRequest({"removal", [&] { editor.toggle(TargetPlatform::ipados); },
        // A platform without work comes and goes while the question stands.
        [&] { editor.toggle(TargetPlatform::macos); }, [&] { editor.cancelRemoval(); },
        [&] { return int(questions.count()); }, [&] { return int(changes.count()); }});
    // No removal was confirmed, so iPad must still be there after all the requests.
    EXPECT_TRUE(project->platforms().contains(TargetPlatform::ipados));
}

TEST_F(ProjectSettingsTest, LanguagesAreStoredByNameWithTheDefaultInside)
{
    LanguagesEditor::setSelection(*project,
        {LocaleCode(QStringLiteral("en-US")), LocaleCode(QStringLiteral("fr-FR")), LocaleCode(QStringLiteral("de-DE"))});
    EXPECT_EQ(project->locales().first().rawValue, QStringLiteral("en-US"));
    EXPECT_EQ(project->locales().size(), 3);
    // en-US was the default and is missing from this set, so the project has to take a new default
    // from the two languages that remain.
    LanguagesEditor::setSelection(*project, {LocaleCode(QStringLiteral("fr-FR")), LocaleCode(QStringLiteral("de-DE"))});
    EXPECT_NE(project->defaultLocale().rawValue, QStringLiteral("en-US"));
    EXPECT_TRUE(LanguagesEditor::selection(*project).contains(project->defaultLocale()));
    const LocaleCode before = project->defaultLocale();
    // With no language to choose from, the default stays what it was.
    LanguagesEditor::setSelection(*project, {});
    EXPECT_EQ(project->defaultLocale(), before);
}

TEST_F(ProjectSettingsTest, ThePickerWritesOnlyWhatItChangedAndShowsTheNewDefault)
{
    LanguagesEditor::setSelection(*project, {LocaleCode(QStringLiteral("en-US")), LocaleCode(QStringLiteral("fr-FR"))});
    // The picker reads and writes through these four functions, so the project remains the place
    // where the languages are kept.
    BoundLocalePicker::Binding binding;
    binding.selection = [this] { return LanguagesEditor::selection(*project); };
    binding.setSelection = [this](const QSet<LocaleCode> &set) { LanguagesEditor::setSelection(*project, set); };
    binding.defaultLocale = [this] { return project->defaultLocale(); };
    binding.setDefaultLocale = [this](const LocaleCode &code) { project->setDefaultLocale(code); };
    BoundLocalePicker picker(binding);
    // Removing the default language: the project picks another, and the picker shows it.
    picker.selection()->setSelection({LocaleCode(QStringLiteral("fr-FR"))});
    EXPECT_EQ(project->locales(), QList<LocaleCode> {LocaleCode(QStringLiteral("fr-FR"))});
    // Only the selection was edited, yet the default moved from en-US to fr-FR, because
    // setSelection() on the project replaced it. If the picker wrote its own old default back
    // afterwards, en-US would return; it must write only what the user changed and then read the
    // project.
    EXPECT_EQ(project->defaultLocale().rawValue, QStringLiteral("fr-FR"));
    EXPECT_EQ(picker.selection()->defaultLocale().rawValue, QStringLiteral("fr-FR"));
    // A change made elsewhere shows after sync.
    LanguagesEditor::setSelection(*project, {LocaleCode(QStringLiteral("fr-FR")), LocaleCode(QStringLiteral("de-DE"))});
    picker.sync();
    EXPECT_EQ(picker.selection()->selection().size(), 2);
}

TEST_F(ProjectSettingsTest, TheIconWellImportsReplacesAndRemoves)
{
    IconWell well(project, folderOf());
    EXPECT_FALSE(well.hasIcon());
    EXPECT_EQ(well.tooltip(), QStringLiteral("Click or drop an image to set the app icon."));
    const QString picture = folders.path(QStringLiteral("in/wide.png"));
    // Twice as wide as high on purpose: the stored icon must come out as 1024 by 1024 although the
    // source is neither square nor that large.
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(picture));
    // Only the first of the two dropped paths is a file this test has written, and that one
    // becomes the icon.
    well.importDropped({picture, folders.path(QStringLiteral("in/other.png"))});
    ASSERT_TRUE(well.hasIcon());
    EXPECT_EQ(well.tooltip(), QStringLiteral("icon.png"));
    EXPECT_EQ(QImage(*well.iconPath()).size(), QSize(1024, 1024));

    const QString text = folders.path(QStringLiteral("in/notes.txt"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    // Closed before the import, so that the well reads the written text and not a file whose
    // content is still buffered.
    notes.close();
    well.importIcon(text);
    ASSERT_TRUE(well.importError());
    EXPECT_EQ(*well.importError(), QStringLiteral("That file couldn't be read as an image. Try a PNG or JPEG."));
    EXPECT_TRUE(well.hasIcon()) << "a failed import keeps the icon";
    // A later import that works clears the error left by the failed one.
    well.importIcon(picture);
    EXPECT_FALSE(well.importError());

    // A stored path that leads out of the folder is not an icon.
    project->setIconRelativePath(QStringLiteral("../outside.png"));
    EXPECT_FALSE(well.hasIcon());
    // hasIcon() needs both a recorded path inside the folder and a file at that path. With the
    // good path back and the file removed, only the second condition fails.
    project->setIconRelativePath(QStringLiteral("icon.png"));
    QFile::remove(projectFolder() + QStringLiteral("/icon.png"));
    EXPECT_FALSE(well.hasIcon()) << "a recorded icon whose file is gone";
    // Removing works even when the file is already gone; what counts is that the recorded path is
    // cleared.
    well.removeIcon();
    EXPECT_FALSE(project->iconRelativePath());
}

namespace {

// A verifier whose verdicts the test hands out one at a time.
struct FakeVerifier
{
    // Filled at the start of each check, so an empty list proves that the verifier was never
    // called.
    QList<QUuid> asked;
    // The next verdict, good for one check. While it is empty, verify() keeps waiting.
    std::optional<VerifyStatus> answer;

    // Looks for an answer every 5 ms and gives control back in between, which lets a test change
    // the picker while a check is under way. The task ends only once an answer is set, and the
    // verifier has to outlive it.
    QCoro::Task<VerifyStatus> verify(std::shared_ptr<CredentialSet> credential)
    {
        asked << credential->id();
        while (!answer) {
            QTimer timer;
            timer.start(5);
            co_await timer;
        }
        // Taking the answer also empties it, so the next check needs a verdict of its own.
        co_return *std::exchange(answer, std::nullopt);
    }
};

} // namespace

TEST_F(ProjectSettingsTest, TheCredentialPickerChecksDeletesAndDropsAStaleVerdict)
{
    auto older = CredentialSet::make(QStringLiteral("Old"), CredentialType::googlePlay,
        QDateTime::fromSecsSinceEpoch(1'600'000'000, Qt::UTC));
    auto newer = CredentialSet::make(QStringLiteral("New"), CredentialType::googlePlay,
        QDateTime::fromSecsSinceEpoch(1'650'000'000, Qt::UTC));
    // The other type: it is in the same store but must not be listed, so three credentials are
    // inserted and two are shown.
    auto apple = CredentialSet::make(QStringLiteral("Apple"), CredentialType::appStoreConnect);
    for (const auto &c : {older, newer, apple})
        context().insert(c);
    newer->setLastVerifiedAt(QDateTime::currentDateTimeUtc());

    FakeVerifier verifier;
    QList<QUuid> secretsDeleted;
    CredentialPicker::Services services;
    services.verify = [&verifier](std::shared_ptr<CredentialSet> c) { return verifier.verify(std::move(c)); };
    services.deleteSecret = [&](const QUuid &id) { secretsDeleted << id; };
    services.deleteMeta = [](const QUuid &) { };
    // older is the one credential without a secret, which makes its badge incomplete. newer has a
    // secret and a verification time, so it shows as verified.
    services.completeness = [older](const CredentialSet &c) {
        return c.id() != older->id() ? SecretPresence::found({}) : SecretPresence::none();
    };
    int created = 0;
    CredentialPicker picker(
        context(), CredentialType::googlePlay, [this] { return project->playCredentialID(); },
        [this](std::optional<QUuid> id) { project->setPlayCredentialID(id); }, [&created] { ++created; }, services);

    const auto listed = picker.filteredCredentials();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.first()->name(), QStringLiteral("New")) << "newest first";
    EXPECT_EQ(picker.badge(newer->id()), CredentialPicker::Badge::verified);
    EXPECT_EQ(picker.badge(older->id()), CredentialPicker::Badge::incomplete);
    // Nothing is selected yet, so there is no status to describe.
    EXPECT_TRUE(picker.statusLine().text.isEmpty());

    picker.select(older->id());
    EXPECT_EQ(picker.statusLine().text, QStringLiteral("Not yet verified \u2014 press Verify before publishing."));
    EXPECT_EQ(picker.verifyTitle(), QStringLiteral("Verify"));

    // A verdict that arrives after another credential was chosen is dropped.
    auto running = picker.verify();
    // The check has begun, but the verifier has no answer yet, so the selection can still change
    // before the verdict arrives.
    EXPECT_EQ(picker.status(), CredentialPicker::Status::verifying);
    picker.select(newer->id());
    // This refusal is about older, while newer is selected by now. Shown there, it would be blamed
    // on the wrong credential.
    verifier.answer = VerifyStatus::failed(QStringLiteral("Refused."));
    testsupport::runTask(std::move(running));
    EXPECT_NE(picker.status(), CredentialPicker::Status::failure);
    // The line shown is newer's own, based on the verification time set at the top.
    EXPECT_TRUE(picker.statusLine().text.startsWith(QStringLiteral("Verified "))) << picker.statusLine().text.toStdString();

    // A limited key counts as a success and is marked verified.
    picker.select(older->id());
    // Set before the check starts, so the verifier takes it without waiting.
    verifier.answer = VerifyStatus::limited(QStringLiteral("Works for uploads."));
    testsupport::runTask(picker.verify());
    EXPECT_EQ(picker.status(), CredentialPicker::Status::success);
    EXPECT_EQ(picker.statusLine().text, QStringLiteral("Works for uploads."));
    EXPECT_TRUE(older->isVerified());
    // The same refusal that was dropped above is shown this time, because the selection did not
    // change during the check.
    verifier.answer = VerifyStatus::failed(QStringLiteral("Refused."));
    testsupport::runTask(picker.verify());
    EXPECT_EQ(picker.statusLine().tone, CredentialPicker::Tone::red);

    // The question is asked once per request, not again while it waits.
    QStringList asked;
    QObject::connect(&picker, &CredentialPicker::deleteQuestionRequested, [&](const QString &name) { asked << name; });
    // Two requests in a row give one signal, since the first question is still open. After the
    // cancellation a new request asks again, which makes two entries in all.
    picker.requestDelete();
    picker.requestDelete();
    EXPECT_EQ(picker.pendingDelete(), older);
    EXPECT_EQ(asked, QStringList {older->name()});
    picker.cancelDelete();
    EXPECT_FALSE(older->isDeleted());
    picker.requestDelete();
    EXPECT_EQ(asked.size(), 2);
    // Confirming deletes the credential and its secret, clears the project's link and sets the
    // status back to idle.
    picker.confirmDelete();
    EXPECT_TRUE(older->isDeleted());
    EXPECT_FALSE(project->playCredentialID());
    EXPECT_EQ(secretsDeleted, QList<QUuid> {older->id()});
    EXPECT_EQ(picker.filteredCredentials().size(), 1);
    EXPECT_EQ(picker.status(), CredentialPicker::Status::idle);

    // Another project's link to a deleted credential is stale.
    project->setPlayCredentialID(older->id());
    // The link was set on the project directly, past the picker, so the picker has to read it
    // again.
    picker.refresh();
    EXPECT_TRUE(picker.isStale());
    EXPECT_EQ(picker.statusLine().text,
        QStringLiteral("Selected credential was deleted. Pick another or create a new one."));
    picker.createNew();
    EXPECT_EQ(created, 1);
}

TEST_F(ProjectSettingsTest, ThePickerNamesAKeyringThatCannotTellAndUnlocksInsteadOfVerifying)
{
    auto kept = CredentialSet::make(QStringLiteral("Kept"), CredentialType::googlePlay);
    context().insert(kept);
    // The earlier verification still counts: once the keyring answers, the badge goes to verified
    // without a new check.
    kept->setLastVerifiedAt(QDateTime::currentDateTimeUtc());
    project->setPlayCredentialID(kept->id());

    struct Case
    {
        SecretStore::Status why;
        const char *action;
    };
    // In both states it is unknown whether the secret exists. They differ in the text shown and in
    // the action offered on the button.
    for (const Case &c : {Case {SecretStore::Status::locked, "Unlock"}, Case {SecretStore::Status::notAnswering, "Try Again"}}) {
        SCOPED_TRACE(c.action);
        // No answer is set, because this verifier must not be called at all.
        FakeVerifier verifier;
        // Captured by reference in both functions below, so the keyring action can change what
        // completeness reports next.
        SecretPresence answer = SecretPresence::cannotTell(c.why);
        QList<SecretStore::Status> acted;
        CredentialPicker::Services services;
        services.verify = [&verifier](std::shared_ptr<CredentialSet> credential) { return verifier.verify(std::move(credential)); };
        services.deleteSecret = [](const QUuid &) { };
        services.deleteMeta = [](const QUuid &) { };
        services.completeness = [&answer](const CredentialSet &) { return answer; };
        // Plays a keyring that gives way at the first attempt: it notes the reason, makes the
        // secret available and reports success.
        services.actOnKeyring = [&](SecretStore::Status why) -> QCoro::Task<SecretStore::Status> {
            acted << why;
            answer = SecretPresence::found({});
            co_return SecretStore::Status::success;
        };
        int created = 0;
        CredentialPicker picker(
            context(), CredentialType::googlePlay, [this] { return project->playCredentialID(); },
            [this](std::optional<QUuid> id) { project->setPlayCredentialID(id); }, [&created] { ++created; }, services);

        EXPECT_EQ(picker.badge(kept->id()), CredentialPicker::Badge::keyringCannotTell) << "not incomplete, not verified";
        EXPECT_EQ(picker.statusLine().text, SecretStore::describe(c.why));
        EXPECT_EQ(picker.verifyTitle(), c.action);
        // Here verify() runs the keyring action in place of a check and then reads the presence of
        // the secret again.
        testsupport::runTask(picker.verify());
        EXPECT_EQ(acted, QList<SecretStore::Status>({c.why}));
        EXPECT_TRUE(verifier.asked.isEmpty()) << "the store is not asked about a key the keyring did not give";
        EXPECT_EQ(created, 0) << "no new key is offered";
        EXPECT_EQ(picker.badge(kept->id()), CredentialPicker::Badge::verified) << "read again once the keyring answered";
        EXPECT_EQ(picker.verifyTitle(), "Re-verify");
        EXPECT_EQ(project->playCredentialID(), kept->id());
    }
}

TEST_F(ProjectSettingsTest, AnIconTileShowsATwoColourPictureInItsColours)
{
    // Two colours are stored with a one-bit colour table; the tile reads a large picture smaller.
    QImage twoColours(1024, 1024, QImage::Format_Mono);
    twoColours.setColorTable({qRgb(0x33, 0x66, 0xcc), qRgb(0xff, 0xff, 0xff)});
    // In a one-bit picture a pixel is an index into the colour table, so filling with 0 gives the
    // first colour, 0x3366cc, everywhere.
    twoColours.fill(0);
    const QString path = folders.path(QStringLiteral("icon.png"));
    ASSERT_TRUE(twoColours.save(path));
    ImageTile tile(44, 10);
    tile.setPath(path);
    // The picture may not be loaded when setPath() returns, so grabbing the tile at once could
    // show it without its picture.
    ASSERT_TRUE(uitest::waitUntil([&] { return tile.state() == ImageTile::State::loaded; }));
    const QImage shown = tile.grab().toImage();
    // The middle of the 44 pixel tile, well away from its edges.
    EXPECT_EQ(QColor(shown.pixel(22, 22)), QColor(0x33, 0x66, 0xcc));
}

// The Languages section's search field and its Add Language capsule line up with the edges of the
// Identifiers fields above them, at either width of the form.
TEST_F(ProjectSettingsTest, TheLanguageSearchBarLinesUpWithTheFields)
{
    // The kit's buttons are laid out by their capsules through the program's style.
    const QString styleName = QApplication::style()->name();
    // QApplication takes ownership of the new style and deletes the one before it. That is why
    // only the name of the old style is kept.
    QApplication::setStyle(new BrandStyle);
    for (const QSize size : {QSize(720, 1000), QSize(1000, 650)}) {
        SCOPED_TRACE(size.width());
        ProjectSettingsTabWidget widget(new ProjectSettingsTab(project), {}, nullptr);
        widget.resize(size);
        widget.show();
        auto *bundle = widget.findChild<QLineEdit *>(QStringLiteral("bundleID"));
        auto *search = widget.findChild<QLineEdit *>(QStringLiteral("search"));
        auto *add = widget.findChild<KitButton *>(QStringLiteral("addLanguage"));
        ASSERT_TRUE(bundle && search && add);
        ASSERT_TRUE(qobject_cast<GlassField *>(bundle->parentWidget()));
        // Moves an area from a widget's own coordinates to those of the whole tab, so that parts
        // with different parents can be compared.
        const auto edges = [&widget](const QWidget *w, const QRect &area) {
            return area.translated(w->mapTo(&widget, QPoint(0, 0)));
        };
        // The edge that counts is that of the frame around the line edit, hence the parent widget.
        // These are functions and not values, so they measure after the layout has run.
        const auto field = [&] { return edges(bundle->parentWidget(), bundle->parentWidget()->rect()); };
        const auto bar = [&] { return edges(search->parentWidget(), search->parentWidget()->rect()); };
        // The capsule is taken one pixel in on each side, so its right edge is one less than that
        // of capsuleArea().
        const auto capsule = [&] { return edges(add, add->capsuleArea().adjusted(1, 1, -1, -1)); };
        // Showing and resizing leave layout work in the event queue; the edges can be compared
        // only after it has been handled.
        QCoreApplication::processEvents();
        EXPECT_EQ(bar().left(), field().left());
        EXPECT_EQ(capsule().right(), field().right());
    }
    // The earlier style object no longer exists, so an equal one is made from its name for the
    // tests that follow.
    QApplication::setStyle(QStyleFactory::create(styleName));
}
