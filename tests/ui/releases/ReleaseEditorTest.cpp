#include "app/ai/PromoTextGenerator.h"
#include "app/appstore/ASCAPI.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/secrets/CredentialSync.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "app/core/CancelToken.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/releases/ReleaseEditor.h"
#include "app/ui/releases/ReleaseFieldRow.h"
#include "tests/support/Gate.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

using Part = Release::DevicePart;

LocaleCode code(const char *text)
{
    return LocaleCode(QString::fromLatin1(text));
}

class ReleaseEditorTest : public testsupport::TempProfileTest
{
protected:
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    std::shared_ptr<Release> release;

    void SetUp() override
    {
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::ios}, {code("en-US"), code("de-DE")},
            code("en-US"), QStringLiteral("A habit tracker"));
        context().insert(project);
        release = add(QStringLiteral("1.4.0"), 200);
    }
    void TearDown() override { RemoteFlags::install({}); }

    ModelContext &context() { return *container->mainContext(); }
    static void google(bool on)
    {
        RemoteFlags::install([on](const QString &) -> std::optional<bool> { return on; });
    }

    std::shared_ptr<Release> add(const QString &version, qint64 seconds)
    {
        Release::Values values;
        values.version = version;
        values.createdAt = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        auto made = Release::make(values);
        context().insert(made);
        made->setProject(project);
        return made;
    }

    std::unique_ptr<ReleaseEditor> editor(ReleaseEditor::Services services = {})
    {
        if (!services.reportAIError)
            services.reportAIError = [](const std::exception &error) { return QString::fromUtf8(error.what()); };
        if (!services.credentials)
            services.credentials = [] { return ReleaseRunner::Credentials {}; };
        return std::make_unique<ReleaseEditor>(release, project, [] {}, services);
    }
};

} // namespace

TEST_F(ReleaseEditorTest, StoreSideAndHeaderFollowThePlatformsAndTheRemoteSwitch)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::android});
    release->setAppStoreVersion(QStringLiteral("1.4.0"));
    release->setPlayStoreVersion(QStringLiteral("1.4.1"));
    google(false);
    auto both = editor();
    EXPECT_FALSE(both->showsBothStores());
    EXPECT_EQ(both->shownStore(), PlatformFamily::apple);
    EXPECT_EQ(both->title(), QStringLiteral("Release 1.4.0"));
    EXPECT_EQ(both->storesLine(), std::nullopt);
    google(true);
    EXPECT_TRUE(both->showsBothStores());
    EXPECT_EQ(both->storesLine(), QStringLiteral("App Store 1.4.0 · Play Store 1.4.1"));
    EXPECT_EQ(both->playVersionHeading(), QStringLiteral("Version on the Play Store"));
    release->setPlayStoreVersion(QStringLiteral("1.4.0"));
    EXPECT_EQ(both->storesLine(), std::nullopt);

    project->setPlatforms({TargetPlatform::android});
    auto playOnly = editor();
    EXPECT_EQ(playOnly->shownStore(), PlatformFamily::google);
    EXPECT_EQ(playOnly->playVersionHeading(), QStringLiteral("Version"));
    EXPECT_FALSE(playOnly->showsSameAsAppStore());
    EXPECT_TRUE(playOnly->playRowEnabled());
    playOnly->setPlayWhatsNew({{code("en-US"), QStringLiteral("Faster")}});
    EXPECT_EQ(release->whatsNew().value(code("en-US")), QStringLiteral("Faster"));
}

TEST_F(ReleaseEditorTest, TypedNumbersKeepDigitsAndEmptyFieldsFallBack)
{
    release->setBuildNumber(QStringLiteral("9"));
    auto screen = editor();
    screen->setAppleBuild(QStringLiteral("2b0"));
    EXPECT_EQ(release->appStoreBuildNumber(), QStringLiteral("20"));
    screen->setAppleBuild(QStringLiteral("x"));
    EXPECT_EQ(release->appStoreBuildNumber(), std::nullopt);
    EXPECT_EQ(screen->appleBuild(), QStringLiteral("9"));
    screen->setPlayVersion(QString());
    EXPECT_EQ(release->playStoreVersion(), QString());
    EXPECT_EQ(screen->playVersion(), QString()) << "an emptied Play version does not fall back";
    screen->setPlayBuild(QStringLiteral("12a3"));
    EXPECT_EQ(release->playStoreBuildNumber(), QStringLiteral("123"));
    EXPECT_EQ(ReleaseEditor::digitsOnly(QStringLiteral("٣4")), QStringLiteral("٣4"));
}

TEST_F(ReleaseEditorTest, CopyFromThePreviousReleaseAsksOnlyOverText)
{
    auto screen = editor();
    EXPECT_EQ(screen->copyButtonTitle(), std::nullopt) << "the oldest release has nothing to copy from";
    const auto previous = add(QStringLiteral("1.3.0"), 100);
    previous->setWhatsNew({{code("en-US"), QStringLiteral("Old notes")}});
    previous->setPromoText({{code("en-US"), QStringLiteral("Old promo")}});
    EXPECT_EQ(screen->copyButtonTitle(), QStringLiteral("Copy from 1.3.0"));

    int asked = 0;
    QObject::connect(screen.get(), &ReleaseEditor::copyQuestionRequested, [&asked] { ++asked; });
    screen->requestCopy(ReleaseField::whatsNew);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(release->whatsNew().value(code("en-US")), QStringLiteral("Old notes"));
    EXPECT_FALSE(context().hasChanges());

    release->setWhatsNew({{code("en-US"), QStringLiteral("Mine")}});
    screen->requestCopy(ReleaseField::whatsNew);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen->pendingCopyField(), ReleaseField::whatsNew);
    EXPECT_EQ(screen->copyQuestion().title, QStringLiteral("Replace What's New in This Version?"));
    screen->answerCopy(false);
    EXPECT_EQ(release->whatsNew().value(code("en-US")), QStringLiteral("Mine"));
    EXPECT_EQ(screen->pendingCopyField(), std::nullopt);

    screen->setLocale(code("de-DE"));
    screen->requestCopy(ReleaseField::promoText);
    EXPECT_TRUE(release->promoText().isEmpty()) << "an empty text is never copied";
}

TEST_F(ReleaseEditorTest, CopyingWhatsNewFillsBothStoresWhileThePlayTextIsSeparate)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::android});
    const auto previous = add(QStringLiteral("1.3.0"), 100);
    previous->setWhatsNew({{code("en-US"), QStringLiteral("Apple notes")}});
    previous->setWhatsNewSeparated(true);
    previous->setWhatsNewPlay({{code("en-US"), QStringLiteral("Play notes")}});
    release->setWhatsNewSeparated(true);
    auto screen = editor();
    screen->copyFromPrevious(ReleaseField::whatsNew);
    EXPECT_EQ(release->whatsNew().value(code("en-US")), QStringLiteral("Apple notes"));
    EXPECT_EQ(release->whatsNewPlay().value(code("en-US")), QStringLiteral("Play notes"));
}

TEST_F(ReleaseEditorTest, SameAsTheAppStoreAsksBeforeDroppingThePlayText)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::android});
    release->setWhatsNew({{code("en-US"), QStringLiteral("Shared")}, {code("de-DE"), QStringLiteral("Geteilt")}});
    auto screen = editor();
    EXPECT_TRUE(screen->sameAsAppStore());
    EXPECT_FALSE(screen->playRowEnabled());
    EXPECT_EQ(screen->setSameAsAppStore(false), std::nullopt);
    EXPECT_EQ(release->whatsNewPlay(), release->whatsNew()) << "every language is copied";
    // Unchanged copies lose nothing: no question.
    EXPECT_EQ(screen->setSameAsAppStore(true), std::nullopt);
    EXPECT_TRUE(release->whatsNewPlay().isEmpty());
    screen->setSameAsAppStore(false);
    screen->setPlayWhatsNew({{code("en-US"), QStringLiteral("Play only")}});
    const auto question = screen->setSameAsAppStore(true);
    ASSERT_TRUE(question.has_value());
    EXPECT_TRUE(release->whatsNewSeparated()) << "nothing changes before the answer";
    screen->confirmSameAsAppStore();
    EXPECT_FALSE(release->whatsNewSeparated());
    EXPECT_TRUE(release->whatsNewPlay().isEmpty());
    EXPECT_FALSE(context().hasChanges());
    context().undoStack()->undo();
    EXPECT_TRUE(release->whatsNewSeparated());
    EXPECT_EQ(release->whatsNewPlay().value(code("en-US")), QStringLiteral("Play only"));
}

// Each edit is one step in the Edit menu under a name the user knows; an edit that changes
// nothing leaves no step behind.
TEST_F(ReleaseEditorTest, EditsAreNamedStepsOnTheUndoStack)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::android});
    google(true);
    auto screen = editor();
    QUndoStack *stack = context().undoStack();
    struct Case
    {
        const char *what;
        std::function<void()> act;
        QString step; // empty: no new step
    };
    const Case cases[] = {
        {"What's New", [&] { screen->setAppleWhatsNew({{code("en-US"), QStringLiteral("Notes")}}); },
            QStringLiteral("What's New")},
        {"the same What's New", [&] { screen->setAppleWhatsNew({{code("en-US"), QStringLiteral("Notes")}}); }, {}},
        {"Promotional Text", [&] { screen->setPromoTexts({{code("en-US"), QStringLiteral("Sale")}}); },
            QStringLiteral("Promotional Text")},
        {"App Store version", [&] { screen->setAppleVersion(QStringLiteral("1.5.0")); }, QStringLiteral("Version")},
        {"App Store build", [&] { screen->setAppleBuild(QStringLiteral("12")); }, QStringLiteral("Build")},
        {"a letter in the build", [&] { screen->setAppleBuild(QStringLiteral("12a")); }, {}},
        {"unlinking the Mac",
            [&] {
                screen->setPickedDevice(AppleDevice::mac);
                screen->toggleLink(true, Part::whatsNew);
            },
            QStringLiteral("Unlink Mac")},
        {"linking the Mac again", [&] { screen->toggleLink(false, Part::whatsNew); }, QStringLiteral("Link Mac")},
        {"Play Store version",
            [&] {
                screen->setShownStore(PlatformFamily::google);
                screen->setPlayVersion(QStringLiteral("1.5.1"));
            },
            QStringLiteral("Version")},
        {"Play Store build", [&] { screen->setPlayBuild(QStringLiteral("7")); }, QStringLiteral("Build")},
        {"copy without a previous text", [&] { screen->copyFromPrevious(ReleaseField::whatsNew); }, {}},
    };
    for (const Case &each : cases) {
        const int before = stack->count();
        each.act();
        if (each.step.isEmpty()) {
            EXPECT_EQ(stack->count(), before) << each.what;
        } else {
            EXPECT_EQ(stack->count(), before + 1) << each.what;
            EXPECT_EQ(stack->undoText(), each.step) << each.what;
        }
    }
}

TEST_F(ReleaseEditorTest, DeviceLinksTellWhoFollowsIPhoneAndAskBeforeDroppingOwnText)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos, TargetPlatform::tvos});
    release->setAppStoreVersion(QStringLiteral("2.0"));
    release->setAppStoreBuildNumber(QStringLiteral("5"));
    auto screen = editor();
    EXPECT_TRUE(screen->showsDeviceBox());
    auto link = screen->deviceLink(Part::whatsNew);
    ASSERT_TRUE(link && link->others);
    EXPECT_EQ(link->note, QStringLiteral("Linked. Every other Apple device uses what you write here."));

    release->setDevicePartLinked(false, Part::whatsNew, AppleDevice::tv);
    link = screen->deviceLink(Part::whatsNew);
    EXPECT_EQ(link->note, QStringLiteral("Linked, except Apple TV, which keeps its own, typed on its tab."));
    link->setOther(AppleDevice::mac, false);
    EXPECT_EQ(screen->deviceLink(Part::whatsNew)->note,
        QStringLiteral("Not linked. Mac and Apple TV keeps its own, typed on its tab."));

    screen->setPickedDevice(AppleDevice::mac);
    EXPECT_TRUE(screen->inheritsFromIPhone(Part::numbers));
    screen->deviceLink(Part::numbers)->toggle();
    EXPECT_EQ(screen->appleVersionHeading(), QStringLiteral("Version for Mac"));
    EXPECT_EQ(screen->appleVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(screen->appleBuild(), QStringLiteral("5"));
    screen->setAppleVersion(QStringLiteral("2.1"));
    EXPECT_EQ(release->appStoreVersion(), QStringLiteral("2.0"));
    int asked = 0;
    QObject::connect(screen.get(), &ReleaseEditor::relinkQuestionRequested, [&asked] { ++asked; });
    screen->deviceLink(Part::numbers)->toggle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen->relinkQuestion().title, QStringLiteral("Link the version and build to iPhone and iPad again?"));
    EXPECT_EQ(screen->relinkQuestion().message,
        QStringLiteral("What you typed for Mac is removed, and it gets iPhone and iPad's again."));
    screen->answerRelink(false);
    EXPECT_EQ(screen->appleVersion(), QStringLiteral("2.1"));
    screen->deviceLink(Part::numbers)->toggle();
    screen->answerRelink(true);
    EXPECT_TRUE(screen->inheritsFromIPhone(Part::numbers));
    EXPECT_EQ(screen->appleVersion(), QStringLiteral("2.0"));
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ReleaseEditorTest, OnlyDeviceIsTheMacAndIPhoneOnlyHasNoLinks)
{
    auto iphoneOnly = editor();
    EXPECT_FALSE(iphoneOnly->showsDeviceBox());
    EXPECT_EQ(iphoneOnly->deviceLink(Part::whatsNew), std::nullopt);
    project->setPlatforms({TargetPlatform::macos});
    auto macOnly = editor();
    EXPECT_FALSE(macOnly->showsDeviceBox());
    EXPECT_EQ(macOnly->shownDevice(), AppleDevice::mac);
    EXPECT_TRUE(macOnly->inheritsFromIPhone(Part::numbers));
    EXPECT_FALSE(macOnly->promoControlsEnabled());
}

TEST_F(ReleaseEditorTest, FirstVersionNoteNamesTheCoveredDevicesAppleCallsFirst)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos});
    ReleaseEditor::Services services;
    QString askedBundle;
    services.credentials = [] { return ReleaseRunner::Credentials {}; };
    services.editablePlatforms = [&askedBundle](ASCUploader::Credentials, QString bundle) -> QCoro::Task<QSet<QString>> {
        askedBundle = bundle;
        co_return QSet<QString> {QStringLiteral("MAC_OS")};
    };
    auto screen = editor(services);
    testsupport::runTask(screen->lookUpFirstVersions());
    EXPECT_TRUE(screen->firstVersionDevices().isEmpty()) << "no App Store Connect key: nothing is asked";
    EXPECT_TRUE(askedBundle.isEmpty());
    // With the set filled as the lookup does, the note follows who shares the iPhone text.
    const_cast<QSet<AppleDevice> &>(screen->firstVersionDevices()).insert(AppleDevice::mac);
    EXPECT_EQ(screen->firstVersionNote(),
        QStringLiteral("First App Store version for Mac: Apple shows no What's New there, so none is sent. "
                       "Promotional Text still goes."));
    release->setDevicePartLinked(false, Part::whatsNew, AppleDevice::mac);
    EXPECT_EQ(screen->firstVersionNote(), std::nullopt);
}

TEST_F(ReleaseEditorTest, FillWithAIWritesTheLanguageAndDeviceOfTheTap)
{
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos});
    release->setWhatsNew({{code("en-US"), QStringLiteral("Dark mode")}});
    release->setDevicePartLinked(false, Part::promoText, AppleDevice::mac);
    testsupport::Gate gate;
    QStringList sent;
    ReleaseEditor::Services services;
    services.promoText = [&](QString appName, QString, QString, QString whatsNew, QString version, QString locale,
                             std::shared_ptr<CancelToken>) -> QCoro::Task<QString> {
        sent = {appName, whatsNew, version, locale};
        co_await gate.wait();
        co_return QStringLiteral("Now in dark mode");
    };
    auto screen = editor(services);
    screen->setPickedDevice(AppleDevice::mac);
    screen->setLocale(code("de-DE"));
    auto task = screen->fillPromoText();
    EXPECT_TRUE(screen->promoGenerating());
    screen->setLocale(code("en-US"));
    screen->setPickedDevice(AppleDevice::iphone);
    gate.open();
    testsupport::runTask(std::move(task));
    EXPECT_FALSE(screen->promoGenerating());
    EXPECT_EQ(sent, (QStringList {"Alpha", "Dark mode", "1.4.0", "de-DE"})) << "falls back to the default What's New";
    EXPECT_EQ(release->devicePromoText(AppleDevice::mac).value(code("de-DE")), QStringLiteral("Now in dark mode"));
    EXPECT_TRUE(release->promoText().isEmpty()) << "the iPhone copy is untouched";
}

TEST_F(ReleaseEditorTest, FillWithAIShowsFailuresButNotCancellation)
{
    ReleaseEditor::Services services;
    bool cancel = false;
    services.promoText = [&cancel](QString, QString, QString, QString, QString, QString,
                             std::shared_ptr<CancelToken>) -> QCoro::Task<QString> {
        if (cancel)
            throw Cancelled();
        throw PromoTextGenerator::GenError();
        co_return QString();
    };
    auto screen = editor(services);
    testsupport::runTask(screen->fillPromoText());
    EXPECT_EQ(screen->promoError(), QStringLiteral("The AI didn't return any text. Try again."));
    cancel = true;
    testsupport::runTask(screen->fillPromoText());
    EXPECT_EQ(screen->promoError(), std::nullopt);
    EXPECT_FALSE(screen->promoGenerating());
}

TEST_F(ReleaseEditorTest, RemovingTheShownLanguageReturnsToTheDefault)
{
    auto screen = editor();
    screen->setLocale(code("de-DE"));
    project->setLocales({code("en-US")});
    EXPECT_EQ(screen->locale(), code("en-US"));
}

TEST(ReleaseFieldRow, CounterFallbackAndWriting)
{
    struct Case
    {
        const char *name;
        QString text;
        ReleaseField field;
        QString counter;
        bool over;
    };
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const Case cases[] = {
        {"empty", QString(), ReleaseField::whatsNew, "0 / 4000", false},
        {"at the What's New limit", QString(4000, u'a'), ReleaseField::whatsNew, "4000 / 4000", false},
        {"over the What's New limit", QString(4001, u'a'), ReleaseField::whatsNew, "4001 / 4000", true},
        {"at the promo limit", QString(170, u'a'), ReleaseField::promoText, "170 / 170", false},
        {"over the promo limit", QString(171, u'a'), ReleaseField::promoText, "171 / 170", true},
        {"one emoji of several code points", family, ReleaseField::promoText, "1 / 170", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReleaseFieldRow::counterText(c.text, c.field), c.counter);
        EXPECT_EQ(ReleaseFieldRow::overLimit(c.text, c.field), c.over);
    }
    const LocaleCode en = code("en-US"), de = code("de-DE");
    LocaleTexts texts = ReleaseFieldRow::written({{en, QStringLiteral("Hi")}, {de, QStringLiteral("H")}}, de, QString());
    EXPECT_FALSE(texts.contains(de)) << "an emptied language has no entry";
    EXPECT_TRUE(ReleaseFieldRow::fallbackLine(texts, de, en).has_value());
    EXPECT_EQ(ReleaseFieldRow::fallbackLine(texts, en, en), std::nullopt);
    EXPECT_EQ(ReleaseFieldRow::fallbackLine({{en, QString()}}, de, en), std::nullopt);

    DeviceLink linkedMac;
    linkedMac.linked = true;
    DeviceLink iphone = linkedMac;
    iphone.others = QList<DeviceLink::Other> {};
    EXPECT_FALSE(ReleaseFieldRow::inputEnabled(linkedMac));
    EXPECT_TRUE(ReleaseFieldRow::inputEnabled(iphone));
    EXPECT_TRUE(ReleaseFieldRow::inputEnabled(std::nullopt));
}

TEST_F(ReleaseEditorTest, FirstVersionLookupAsksAppStoreConnect)
{
    testsupport::FakeAppStoreConnect asc;
    const QString app = asc.addApp(QStringLiteral("com.example.alpha"));
    asc.addVersion(app, QStringLiteral("IOS"), QStringLiteral("READY_FOR_SALE"));
    asc.addVersion(app, QStringLiteral("IOS"), QStringLiteral("PREPARE_FOR_SUBMISSION"));
    asc.addVersion(app, QStringLiteral("MAC_OS"), QStringLiteral("PREPARE_FOR_SUBMISSION"));
    UserDefaults::standard().setValue(ASCAPI::baseURLKey(), asc.baseUrl().toString());
    const auto previousSecrets = SecretStore::shared();
    SecretStore::setShared(std::make_shared<InMemorySecretStore>());
    CredentialSync::installSecretLookup();
    auto key = CredentialSet::make(QStringLiteral("Team key"), CredentialType::appStoreConnect);
    key->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
    key->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
    context().insert(key);
    CredentialSync::writeSecret(asc.privateKeyPEM().toUtf8(), key->id());
    project->setPlatforms({TargetPlatform::ios, TargetPlatform::macos});
    project->setBundleID(QStringLiteral("com.example.alpha"));
    project->setAscCredentialID(key->id());

    ReleaseEditor::Services services;
    services.reportAIError = [](const std::exception &) { return QString(); };
    ReleaseEditor screen(release, project, [] {}, services); // the store's credentials, the real client
    testsupport::runTask(screen.lookUpFirstVersions());
    EXPECT_EQ(screen.firstVersionDevices(), QSet<AppleDevice> {AppleDevice::mac})
        << "iPhone has two App Store versions, so it is not a first one; requests: "
        << asc.server().requests().size();
    SecretStore::setShared(previousSecrets);
}
