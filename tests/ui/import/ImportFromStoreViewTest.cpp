// The import sheet through its model: store choice, credentials, app lists, validation, the
// import run against the loopback stores, the vault check and the restore.
#include "app/core/InMemorySecretStore.h"
#include "tests/support/KeptSecret.h"
#include "app/core/KeepAwake.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/VaultFolder.h"
#include "app/ui/import/ImportFromStoreView.h"
#include "app/ui/kit/Haptics.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/ui/core/WaitUntil.h"

#include <QCoroTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>

using namespace importtest;
using testsupport::FakeResponse;
using Phase = ImportFromStoreView::Phase;
using Platform = ImportFromStoreView::ImportPlatform;
using Kind = ImportFromStoreView::AppListState::Kind;

namespace {

// Keeps the tests off the system's sleep inhibitor. Each request gets the same cookie, 1, and
// releasing it does nothing; the count that TearDown checks is kept by KeepAwake, not here.
class CountingInhibitor : public KeepAwake::Inhibitor
{
public:
    quint32 inhibit(const QString &) override { return 1; }
    void uninhibit(quint32) override { }
};

// A task the test finishes: awaiting it suspends until `release`.
struct Gate
{
    // Set by the test and polled by the waiting coroutine, so opening it takes effect at the next
    // timer tick, not at once.
    bool open = false;
    QCoro::Task<void> wait()
    {
        // Looks again every 5 ms. A gate that is already open returns without suspending. The gate
        // is read after each tick, so it has to outlive the coroutine that waits on it.
        while (!open) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            co_await timer;
        }
    }
};

// Gives each test its own secret store, library and vault folder, and records what the model
// reports through its callbacks. The secret store, the inhibitor and the container resolver are
// shared by the whole process, so SetUp replaces or resets them and TearDown puts them back.
class ImportFromStoreViewTest : public ImportTest
{
protected:
    void SetUp() override
    {
        // Remembered before it is replaced, because TearDown must hand the process its old store
        // again.
        previousSecrets = SecretStore::shared();
        SecretStore::setShared(secrets);
        previousInhibitor = KeepAwake::setInhibitor(std::make_shared<CountingInhibitor>());
        container = ModelContainer::open(folders.path("store/Test.store"));
        context().setAutosaveDelay(std::nullopt);
        // The count is shared by all tests in the process; without the reset the check for exactly
        // one haptic would depend on which tests ran before.
        Haptics::resetCount();
        ContainerResolver::shared().reset();
        // The vault starts as an empty folder of this test's own, so a backup is found only where
        // a test uploads one.
        QDir().mkpath(folders.root() + "/vault");
        VaultFolder::choose(folders.root() + "/vault");
    }
    void TearDown() override
    {
        // The view goes first: it works on the container's context, and a keep-awake hold that it
        // failed to give back then shows up in the count below.
        view.reset();
        EXPECT_EQ(KeepAwake::count(), 0);
        KeepAwake::setInhibitor(previousInhibitor);
        SecretStore::setShared(previousSecrets);
        ContainerResolver::shared().reset();
    }

    ModelContext &context() { return *container->mainContext(); }

    // Builds the model with the given services, adjusted for the loopback servers: the token
    // endpoint may be local, and retries get no random delay. The callbacks only record, so a test
    // can count deliveries and dismissals. The returned reference is good until the view is reset
    // or make is called again.
    ImportFromStoreView &make(ImportFromStoreView::Services services = {})
    {
        services.play.allowLoopbackTokenEndpoint = true;
        services.play.jitter = [] { return 0.0; };
        ImportFromStoreView::Callbacks callbacks;
        callbacks.onImport = [this](std::shared_ptr<Project> project, std::shared_ptr<Release> release) {
            imported.append({project, release});
        };
        callbacks.onRestored = [this](std::shared_ptr<Project> project) { restored.append(project); };
        callbacks.dismiss = [this] { ++dismissals; };
        view = std::make_unique<ImportFromStoreView>(context(), callbacks, services);
        return *view;
    }

    // Adds an App Store Connect credential that the fake server accepts. The counter moves each
    // new credential one second further on, so the first gets now and the second about now plus 1
    // s; two made within the same moment still have a clear order. Without the secret, the set
    // exists but its key can't be read.
    std::shared_ptr<CredentialSet> addAppleKey(const QString &name = "Apple Key", bool withSecret = true)
    {
        auto set = CredentialSet::make(name, CredentialType::appStoreConnect,
            QDateTime::currentDateTimeUtc().addSecs(credentialCount++));
        set->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
        set->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
        // The set holds the name and IDs, while the key itself goes to the secret store under the
        // set's ID.
        context().insert(set);
        if (withSecret)
            CredentialSync::writeSecret(asc.privateKeyPEM().toUtf8(), set->id());
        return set;
    }

    // Shares the counter with addAppleKey, so the times keep rising across both kinds of
    // credential.
    std::shared_ptr<CredentialSet> addPlayKey(const QString &name = "Play Account")
    {
        auto set = CredentialSet::make(
            name, CredentialType::googlePlay, QDateTime::currentDateTimeUtc().addSecs(credentialCount++));
        context().insert(set);
        CredentialSync::writeSecret(serviceAccount(), set->id());
        return set;
    }

    // Waits for the condition and returns false if it never came true. Callers wrap it in
    // ASSERT_TRUE, since the checks after it make no sense on a model that is still loading.
    bool settled(std::function<bool()> condition) { return uitest::waitUntil(std::move(condition)); }

    // An app row: what shows below the credential menu.
    static ImportFromStoreView::AppRow row(
        bool loading, bool picker, bool manual, QString manualHint = {}, bool pickInstead = false)
    {
        return {loading, picker, manual, std::move(manualHint), pickInstead};
    }

    // Kept by its concrete type, because tests lock it, silence it or seed its legacy keychain,
    // which the SecretStore interface is not used for here.
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previousSecrets;
    std::shared_ptr<KeepAwake::Inhibitor> previousInhibitor;
    std::unique_ptr<ModelContainer> container;
    // Owned here rather than by the test body, so a test can destroy it early to play a closing
    // sheet.
    std::unique_ptr<ImportFromStoreView> view;
    QList<std::pair<std::shared_ptr<Project>, std::shared_ptr<Release>>> imported;
    QList<std::shared_ptr<Project>> restored;
    int dismissals = 0;
    int credentialCount = 0;
};

} // namespace

TEST_F(ImportFromStoreViewTest, StoreChoiceStepsAndTheBothStoresForm)
{
    // Only an Apple key is added, so the same form shows one side with a credential and the other
    // without.
    addAppleKey();
    // The mixed case and the padding are deliberate: the checks below tell the raw values from the
    // trimmed and lower-cased ones.
    asc.addApp("com.Example.App", "  Example  ");
    auto &v = make();
    EXPECT_EQ(v.headerStep(), std::pair(1, QString("Store")));
    EXPECT_FALSE(v.canImport());
    EXPECT_EQ(v.screenshotsToggleTitle(), "Screenshots");

    v.choosePlatform(Platform::both);
    EXPECT_EQ(v.headerStep(), std::pair(2, QString("App Details")));
    EXPECT_EQ(v.ascCredentialID(), v.ascCredentialList().first()->id());
    // Choosing the platform has already picked the credential and started the listing. The loading
    // state can be seen only before the wait below lets the answer in.
    EXPECT_EQ(v.appleAppsState().kind, Kind::loading);
    EXPECT_EQ(v.appRow(CredentialType::appStoreConnect), row(true, false, false));
    EXPECT_TRUE(v.playCredentialList().isEmpty());
    EXPECT_EQ(v.appRow(CredentialType::googlePlay), row(false, false, false)) << "no Play credential: no row";
    EXPECT_EQ(v.playCredentialLabel(), "Don't import from Play");
    ASSERT_TRUE(settled([&] { return v.appleAppsState().kind == Kind::loaded; }));
    // The one app is picked: its name fills the project name, the package name follows the
    // bundle ID, trimmed and lower-cased.
    EXPECT_EQ(v.bundleID(), "com.Example.App");
    // The picked app keeps its name as the store sent it; only the project name made from it is
    // trimmed.
    EXPECT_EQ(v.pickedAppleAppName(), "  Example  ");
    EXPECT_EQ(v.projectName(), "Example");
    EXPECT_EQ(v.packageName(), "com.example.app");
    EXPECT_EQ(v.appRow(CredentialType::appStoreConnect), row(false, true, false));
    // Typing by hand leaves the menu one link away, with no note.
    v.setAppleManualEntry(true);
    EXPECT_EQ(v.appRow(CredentialType::appStoreConnect), row(false, false, true, {}, true));
    v.setAppleManualEntry(false);
    // Importing is possible although Play has no credential: with both stores chosen, one usable
    // side is enough.
    EXPECT_TRUE(v.canImport());
    EXPECT_EQ(v.screenshotsToggleTitle(), "Screenshots & feature graphics");
    EXPECT_EQ(v.scopeFootnote(), "Listing text, keywords, and release notes are always imported. Apple keywords have "
                                 "no Play equivalent. Preview videos aren't imported yet.");
    EXPECT_EQ(v.projectFootnote(), "Taken from the app you picked. Change it to anything, since it's only the label "
                                   "inside Brevano and is never published.");
    // One request in all: switching manual entry on and off reuses the loaded list.
    EXPECT_EQ(asc.server().requests("GET", "/v1/apps").size(), 1);

    // A name of the user's own stays; emptying it lets the picked app fill it again.
    v.setProjectName("Mine");
    // Emptying the bundle ID and setting it again picks the app anew, which is what would
    // overwrite the project name if it weren't the user's own.
    v.setBundleID("");
    v.setBundleID("com.Example.App");
    EXPECT_EQ(v.projectName(), "Mine");
    v.setProjectName("");
    v.setBundleID("");
    v.setBundleID("com.Example.App");
    EXPECT_EQ(v.projectName(), "Example");
    // A package name of the user's own no longer follows.
    v.setPackageName("com.mine");
    // Were the package name still following, it would now be "other.app".
    v.setBundleID(" Other.App");
    EXPECT_EQ(v.packageName(), "com.mine");

    // The Android card clears the App Store side and keeps the rest; the Apple card the Play side.
    v.backToStoreChoice();
    EXPECT_EQ(v.headerStep().first, 1);
    // The bundle ID was " Other.App" until here, so the empty value below comes from the card and
    // not from an earlier step.
    v.choosePlatform(Platform::android);
    EXPECT_EQ(v.ascCredentialID(), std::nullopt);
    EXPECT_EQ(v.bundleID(), "");
    EXPECT_EQ(v.scopeFootnote(), "Listing text, keywords, and release notes are always imported. Preview videos "
                                 "aren't imported yet.");
    // The typed "com.mine" is cleared as well: the card drops the Play side whether its value was
    // filled in or typed.
    v.choosePlatform(Platform::ios);
    EXPECT_EQ(v.packageName(), "");
    EXPECT_EQ(v.autoFilledPackageName(), std::nullopt);
    EXPECT_EQ(v.playCredentialID(), std::nullopt);
}

TEST_F(ImportFromStoreViewTest, AppListFailuresAndTheOldestCredentialFirst)
{
    const auto first = addAppleKey("First");
    addAppleKey("Second");
    // Queued for one request only. The first credential's listing gets the error, and the second
    // one gets the server's ordinary answer, which is empty because no app was added.
    asc.server().enqueue("GET", "/v1/apps", FakeResponse::text(500, "down"));
    auto &v = make();
    v.choosePlatform(Platform::ios);
    EXPECT_EQ(v.ascCredentialID(), first->id());
    EXPECT_EQ(v.ascCredentialLabel(), "First");
    ASSERT_TRUE(settled([&] { return v.appleAppsState().kind == Kind::failed; }));
    EXPECT_FALSE(v.appleAppsState().message.isEmpty());
    // The failure turns manual entry on by itself, so the user has a field to type in instead of a
    // dead menu.
    EXPECT_TRUE(v.appleManualEntry());
    EXPECT_EQ(v.appRow(CredentialType::appStoreConnect),
        row(false, false, true, "Couldn't list your apps. Type the bundle ID instead."));

    // Another credential reloads with manual entry off; a key that sees nothing lists nothing.
    v.setAscCredentialID(v.ascCredentialList().last()->id());
    // Checked before the wait: the flag is cleared by the change of credential, not by the list
    // that arrives later.
    EXPECT_FALSE(v.appleManualEntry());
    ASSERT_TRUE(settled([&] { return v.appleAppsState().kind == Kind::loaded; }));
    // An empty list counts as loaded, not failed. The row still offers typing, but with a hint
    // about the key's access.
    EXPECT_TRUE(v.appleApps().isEmpty());
    EXPECT_EQ(v.appRow(CredentialType::appStoreConnect),
        row(false, false, true,
            "This key can't see any apps yet. Type the bundle ID, or check the key has App Manager access."));

    // A deleted credential reads as none and fails validation.
    v.setBundleID("com.example.app");
    // This is the selected credential. Its ID stays in the form but no longer leads to a set, and
    // so the label reads as if none were chosen.
    context().remove(v.ascCredentialList().last().get());
    EXPECT_EQ(v.ascCredentialLabel(), "Don't import from Apple");
    // Validation fails before anything asynchronous starts, so the phase can be checked without a
    // wait and the log stays empty.
    v.submitImport();
    EXPECT_EQ(v.phase(), Phase::failed);
    EXPECT_EQ(v.errorMessage(), "The selected App Store Connect credential is no longer available. Pick another in "
                                "Settings \u2192 Credentials.");
    EXPECT_TRUE(v.progressLog().isEmpty());
    EXPECT_EQ(Haptics::performedCount(), 1);
    v.backToForm();
    EXPECT_EQ(v.phase(), Phase::form);
    // Going back keeps what was typed, so the user only has to pick another credential.
    EXPECT_EQ(v.bundleID(), "com.example.app");
}

TEST_F(ImportFromStoreViewTest, Validation)
{
    auto &v = make();
    const auto apple = addAppleKey("Apple Key");
    const auto play = addPlayKey("Play Account");
    // One way to spoil a valid form. The arrange step runs after the loop has restored the form
    // and the secrets, so rows don't depend on each other or on their order.
    struct Row
    {
        const char *name;
        std::function<void()> arrange;
        QString message; // empty: valid
    };
    const Row rows[] = {
        {"no issuer, Play not examined",
            [&] {
                // Two faults at once: the issuer ID is only a space, which counts as missing, and
                // the package name is blank. Only the Apple message is expected, because that side
                // is checked first and ends the validation.
                apple->setAscIssuerID(QString(" "));
                v.setPackageName("   ");
            },
            u"App Store Connect credential \u201CApple Key\u201D is missing its Issuer ID. Edit it in Settings \u2192 "
            u"Credentials."_qs},
        {"no key ID", [&] { apple->setAscKeyID(std::nullopt); },
            u"App Store Connect credential \u201CApple Key\u201D is missing its Key ID. Edit it in Settings \u2192 "
            u"Credentials."_qs},
        {"no .p8", [&] { CredentialSync::deleteSecret(apple->id()); },
            u"Couldn\u2019t read the .p8 key for \u201CApple Key\u201D from the system keyring. Open it in Settings \u2192 "
            u"Credentials and re-upload the .p8 file, then try again."_qs},
        {"no bundle ID", [&] { v.setBundleID(" \t"); },
            u"Enter the app\u2019s Bundle Identifier to import from App Store Connect."_qs},
        {"a line break counts", [&] { v.setBundleID("\n"); }, {}},
        {"Play package spaces", [&] { v.setPackageName("  "); }, "Choose the app to import from the Play Store."},
        {"no Play JSON", [&] { CredentialSync::deleteSecret(play->id()); },
            u"Couldn\u2019t read the service-account JSON for \u201CPlay Account\u201D from the system keyring. Open it in "
            u"Settings \u2192 Credentials and re-upload the JSON, then try again."_qs},
        {"keyring locked: the key may be kept", [&] { secrets->setLocked(true); },
            u"Couldn\u2019t read the .p8 key for \u201CApple Key\u201D. "_qs + SecretStore::describe(SecretStore::Status::locked)},
        {"keyring not answering", [&] {
             // The Apple side is taken out first, otherwise its key would be the one that can't be
             // read and the Play message would never be reached.
             v.setAscCredentialID(std::nullopt);
             secrets->setNotAnswering(true);
         },
            u"Couldn\u2019t read the service-account JSON for \u201CPlay Account\u201D. "_qs
                + SecretStore::describe(SecretStore::Status::notAnswering)},
        {"neither store", [&] {
             // With both credentials gone, the identifiers still in the form don't count as a
             // store to import from.
             v.setAscCredentialID(std::nullopt);
             v.setPlayCredentialID(std::nullopt);
         },
            "Pick at least one store (App Store Connect or Play Store) to import from."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The keyring must answer again before the secrets are rewritten below; an earlier row may
        // have left it locked or silent.
        secrets->setLocked(false);
        secrets->setNotAnswering(false);
        apple->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
        apple->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
        CredentialSync::writeSecret(asc.privateKeyPEM().toUtf8(), apple->id());
        CredentialSync::writeSecret(serviceAccount(), play->id());
        v.setAscCredentialID(apple->id());
        v.setPlayCredentialID(play->id());
        // Padded with spaces here and a tab below, both of which are trimmed. A lone line break is
        // not, which is why the row that sets one passes.
        v.setBundleID(" com.example.app ");
        v.setPackageName("com.example.app\t");
        row.arrange();
        try {
            // Either returns the input or throws. A row with a message fails here if nothing is
            // thrown, and a row without one fails in the handler if something is, since the
            // error's text won't be empty.
            const auto input = v.buildInput();
            EXPECT_TRUE(row.message.isEmpty()) << "passed";
        } catch (const ImportFromStoreView::SetupError &error) {
            EXPECT_EQ(error.message(), row.message);
        }
    }

    secrets->setNotAnswering(false);
    EXPECT_EQ(testsupport::keptSecret(play->id()), serviceAccount()) << "kept through it all";

    // A valid form, trimmed; a secret found only in the legacy keychain is written back.
    CredentialSync::deleteSecret(apple->id());
    // The key was just deleted, so the legacy keychain holds the only copy, filed under the
    // credential's ID in upper case and without braces.
    secrets->seed(SecretStore::Keychain::legacy,
        {CredentialSync::secretService(), apple->id().toString(QUuid::WithoutBraces).toUpper(),
            asc.privateKeyPEM().toUtf8(), false});
    v.setAscCredentialID(apple->id());
    v.setPlayCredentialID(play->id());
    v.setBundleID(" com.example.app ");
    v.setPackageName("com.example.app\t");
    v.setProjectName("  Typed ");
    const auto input = v.buildInput();
    EXPECT_EQ(input.bundleID, "com.example.app");
    EXPECT_EQ(input.packageName, "com.example.app");
    // Unlike the two identifiers, the project name is passed on as typed, spaces included.
    EXPECT_EQ(input.projectName, "  Typed ");
    EXPECT_FALSE(input.includePreviews);
    EXPECT_EQ(input.ascCredentials->p8PEM, asc.privateKeyPEM());
    // Building the input is the only step in between, so it is what put the key back where
    // keptSecret reads it.
    EXPECT_EQ(testsupport::keptSecret(apple->id()), asc.privateKeyPEM().toUtf8());
}

TEST_F(ImportFromStoreViewTest, PlayListUnavailableProbesAPackageName)
{
    addPlayKey();
    // The only app the fake Play store knows. It differs from the bundle ID set below in its last
    // part, so copying the bundle ID can't find it.
    play.addApp("com.example.app.android");
    // Makes every listing fail, which leaves the model without a menu and has it try package names
    // instead.
    play.server().on("GET", "/v1beta1/apps:search", FakeResponse::json(500, "{}"));
    auto &v = make();
    v.choosePlatform(Platform::android);
    v.setBundleID("com.example.app.ios");
    // The first guess is a plain copy of the bundle ID, visible at once. The probe then replaces
    // "com.example.app.ios" with "com.example.app.android", the name the store knows.
    EXPECT_EQ(v.packageName(), "com.example.app.ios");
    ASSERT_TRUE(settled([&] { return v.packageName() == "com.example.app.android"; }));
    EXPECT_EQ(v.playAppsState(), ImportFromStoreView::PlayListState::unavailable);
    // The probed name counts as filled in by the model, not as typed by the user.
    EXPECT_EQ(v.autoFilledPackageName(), "com.example.app.android");
    EXPECT_FALSE(v.showsPlayAppPicker());
    EXPECT_EQ(v.appRow(CredentialType::googlePlay), row(false, false, true, "It's the app's ID in the Play Console URL."));
    EXPECT_EQ(v.appRow(CredentialType::appStoreConnect), row(false, false, false)) << "the Android card has no Apple row";
}

TEST_F(ImportFromStoreViewTest, ImportFromBothStoresHandsTheProjectOverAndCloses)
{
    addAppleKey();
    addPlayKey();
    seedAppStoreApp();
    seedPlayApp({{"title", "Play Title"}});
    auto &v = make();
    v.choosePlatform(Platform::both);
    // Waits for the bundle ID as well as the list, because submitting validates the form as it
    // stands at that moment.
    ASSERT_TRUE(settled([&] { return v.appleAppsState().kind == Kind::loaded && v.bundleID() == "com.example.app"; }));
    v.submitImport();
    // The phase changes inside submitImport itself; the wait below is for the run to leave it
    // again.
    EXPECT_EQ(v.phase(), Phase::running);
    EXPECT_EQ(v.headerStep(), std::pair(3, QString("Import")));
    ASSERT_TRUE(settled([&] { return v.phase() != Phase::running; }));
    // Prints the whole log on failure, since the phase alone wouldn't say which step went wrong.
    ASSERT_EQ(v.phase(), Phase::done) << v.progressLog().join('\n').toStdString();
    ASSERT_EQ(imported.size(), 1);
    EXPECT_EQ(imported.first().first->name(), "Example");
    EXPECT_EQ(imported.first().first->platforms(), (QList<TargetPlatform> {TargetPlatform::ios, TargetPlatform::android}));
    EXPECT_EQ(imported.first().second->version(), "2.0");
    EXPECT_EQ(imported.first().second->project(), nullptr); // the presenter links it
    // The model hands over the project and release but adds nothing to the library; that is left
    // to whoever receives onImport.
    EXPECT_TRUE(context().fetch<Project>().isEmpty());
    // With no access gap to show, the sheet asks to be closed by itself, and only once.
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(v.progressLog().first(), "Starting import…");
    EXPECT_TRUE(v.progressLog().contains("Assembling project…"));
    // The icon warning is the last but one line, right before the closing count.
    EXPECT_TRUE(v.progressLog().at(v.progressLog().size() - 2).startsWith(u"\u26A0\uFE0F No app icon found."_qs));
    EXPECT_EQ(v.progressLog().last(), "Imported 0 screenshot(s).");
}

TEST_F(ImportFromStoreViewTest, AccessGapsAndFailuresStayOnTheSheet)
{
    addAppleKey();
    addPlayKey();
    // Only the Play side has an app. The Apple side is refused while Play still yields a project,
    // which makes this a partial success.
    seedPlayApp({{"title", "Play Title"}});
    auto &v = make();
    v.choosePlatform(Platform::both);
    v.setBundleID("com.unknown"); // the key cannot see it
    v.setPackageName("com.example.app");
    v.submitImport();
    ASSERT_TRUE(settled([&] { return v.phase() != Phase::running; }));
    EXPECT_EQ(v.phase(), Phase::done);
    ASSERT_EQ(v.accessGaps().size(), 1);
    EXPECT_EQ(imported.size(), 1);
    // The project is delivered, but the sheet stays open so that the gap can be read. It closes
    // only when the user asks.
    EXPECT_EQ(dismissals, 0);
    v.cancelOrClose();
    EXPECT_EQ(dismissals, 1);

    // Only the App Store, refused: failed with the gap and no message.
    v.backToForm();
    v.backToStoreChoice();
    // The iOS card drops the Play side, so this time a refusal leaves nothing to import and the
    // run fails.
    v.choosePlatform(Platform::ios);
    v.setBundleID("com.unknown");
    v.submitImport();
    ASSERT_TRUE(settled([&] { return v.phase() != Phase::running; }));
    EXPECT_EQ(v.phase(), Phase::failed);
    EXPECT_EQ(v.accessGaps().size(), 1);
    // The gap itself explains the failure, so no message is set beside it.
    EXPECT_EQ(v.errorMessage(), std::nullopt);

    // Any other error: a message and the failure line.
    asc.server().enqueue("GET", "/v1/apps", FakeResponse::text(500, "down"));
    v.backToForm();
    // Taken as a base so that only the haptic of the next run is counted, whatever the runs before
    // it did.
    const int haptics = Haptics::performedCount();
    v.submitImport();
    ASSERT_TRUE(settled([&] { return v.phase() != Phase::running; }));
    EXPECT_EQ(v.phase(), Phase::failed);
    ASSERT_TRUE(v.errorMessage().has_value());
    EXPECT_TRUE(v.accessGaps().isEmpty());
    // The failure line is the shown message with a cross in front, so the log and the message
    // can't disagree.
    EXPECT_EQ(v.progressLog().last(), u"\u274C "_qs + *v.errorMessage());
    EXPECT_EQ(Haptics::performedCount(), haptics + 1);
    // Still the one project from the partial import: neither failed run delivered anything.
    EXPECT_EQ(imported.size(), 1);
}

TEST_F(ImportFromStoreViewTest, AVaultedBackupOffersTheRestore)
{
    // A styled backup of the same app in the vault folder, not in the library.
    auto backup = Project::make("Styled", {TargetPlatform::ios}, {LocaleCode("en-US")}, LocaleCode("en-US"), QString());
    // The same bundle ID as the app imported below, which is what ties the backup to it.
    backup->setBundleID(QString("com.example.app"));
    // Runs the upload to its end, so the backup is in the folder before any import looks for it.
    testsupport::runTask(ICloudVault::upload(backup));

    addAppleKey();
    seedAppStoreApp();
    auto &v = make();
    v.choosePlatform(Platform::ios);
    v.setBundleID("com.example.app");
    ASSERT_TRUE(settled([&] { return v.appleAppsState().kind == Kind::loaded; }));
    // Taken after the list has loaded, so any later rise comes from an import and not from the
    // listing.
    const int listRequests = asc.apiRequestCount();
    QSignalSpy choices(&v, &ImportFromStoreView::restoreChoiceRequested);
    v.submitImport();
    EXPECT_EQ(v.progressLog(), QStringList {"Checking the vault folder for a styled backup…"});
    ASSERT_TRUE(settled([&] { return v.vaultMatch().has_value(); }));
    // Waiting for the user's choice is part of the run, so the phase is not a state of its own.
    EXPECT_EQ(v.phase(), Phase::running);
    // The choice is asked for once while it waits, whatever else changes meanwhile.
    const bool screenshots = v.includeScreenshots();
    // Flips a setting and flips it back: two changes in the model that must not bring up a second
    // dialog.
    v.setIncludeScreenshots(!screenshots);
    v.setIncludeScreenshots(screenshots);
    EXPECT_EQ(choices.count(), 1);
    EXPECT_EQ(v.restoreDialogMessage(),
        u"\u201CStyled\u201D was backed up with 0 screenshots and all of its framing and styles. Restoring keeps that "
        u"work; downloading from the store brings only the plain store listing."_qs);
    EXPECT_EQ(v.restoreActionTitle(), u"Restore \u201CStyled\u201D from the vault"_qs);

    // Dismissed without a choice: back to the form, nothing sent.
    v.restoreDialogClosed();
    // Closing without a choice cancels the import. The request count below shows that the store
    // wasn't contacted while the vault was checked or the dialog was open.
    EXPECT_EQ(v.phase(), Phase::form);
    EXPECT_EQ(asc.apiRequestCount(), listRequests);

    // "Download fresh from the store" runs the import without asking again.
    v.submitImport();
    ASSERT_TRUE(settled([&] { return v.vaultMatch().has_value(); }));
    EXPECT_EQ(choices.count(), 2) << "asked anew for a new import";
    // The choice comes before the close, as when a dialog's button is pressed. The close that
    // follows must then not be taken for a dismissal, or the run would end up back on the form.
    v.chooseDownloadFresh();
    v.restoreDialogClosed();
    // The log starts over for the import, so the line about checking the vault is gone.
    EXPECT_EQ(v.progressLog().first(), "Starting import…");
    EXPECT_EQ(v.phase(), Phase::running);
    ASSERT_TRUE(settled([&] { return v.phase() == Phase::done; }));
    EXPECT_EQ(imported.size(), 1);

    // Restoring brings the vaulted project into the library.
    v.submitImport();
    // Submitted again straight from the finished phase. The backup is offered once more because
    // the imported project was only recorded by the callback and never joined the library.
    ASSERT_TRUE(settled([&] { return v.vaultMatch().has_value(); }));
    v.chooseRestore();
    v.restoreDialogClosed();
    EXPECT_EQ(v.progressLog().first(), u"Restoring \u201CStyled\u201D from the vault…"_qs);
    ASSERT_TRUE(settled([&] { return v.phase() != Phase::running; }));
    EXPECT_EQ(v.phase(), Phase::done);
    EXPECT_EQ(v.progressLog().last(), "Restored screenshots, framing, and styles.");
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored.first()->id(), backup->id());
    // A restore is reported through onRestored alone, so the number of imports doesn't move.
    EXPECT_EQ(imported.size(), 1);

    // Once it is in the library, no dialog: the import runs at once.
    v.submitImport();
    ASSERT_TRUE(settled([&] { return v.phase() != Phase::running; }));
    EXPECT_EQ(v.vaultMatch(), std::nullopt);
    // Three dialogs in all: dismissed, downloaded fresh, restored. The last import added none.
    EXPECT_EQ(choices.count(), 3);
    EXPECT_EQ(imported.size(), 2);
}

TEST_F(ImportFromStoreViewTest, CancellingWhileCheckingTheVaultDeliversNothing)
{
    addAppleKey();
    seedAppStoreApp();
    Gate gate;
    ImportFromStoreView::Services services;
    // Replaces the vault search with one that hangs until the gate opens, which holds the run at
    // the vault check for as long as the test needs.
    services.findVaulted = [&gate](std::optional<QString>, std::optional<QString>)
        -> QCoro::Task<std::optional<ICloudVault::VaultedProject>> {
        co_await gate.wait();
        co_return std::nullopt;
    };
    auto &v = make(services);
    v.choosePlatform(Platform::ios);
    v.setBundleID("com.example.app");
    ASSERT_TRUE(settled([&] { return v.appleAppsState().kind == Kind::loaded; }));
    const int requests = asc.apiRequestCount();
    v.submitImport();
    // Called while the search is still waiting. The sheet asks to be closed at once instead of
    // waiting for the search to end.
    v.cancelOrClose();
    EXPECT_EQ(dismissals, 1);
    gate.open = true;
    // The condition is never true, so this just keeps events running for 200 ms. That is many of
    // the gate's 5 ms ticks, enough for the search to return and for a wrongly continued import to
    // show itself.
    uitest::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(imported.isEmpty());
    // No request was sent after the vault check, so the cancelled run didn't go on to the store.
    EXPECT_EQ(asc.apiRequestCount(), requests);
}

TEST_F(ImportFromStoreViewTest, ClosingWhileAListLoadsDropsTheLateResult)
{
    addAppleKey();
    Gate gate;
    int calls = 0;
    ImportFromStoreView::Services services;
    services.listAppleApps = [&](ASCUploader::Credentials) -> QCoro::Task<QList<ASCDownloader::AppSummary>> {
        ++calls;
        // Nothing captured is used after this point. The captures belong to the lambda, which may
        // be destroyed together with the view while the coroutine still waits.
        co_await gate.wait();
        co_return QList<ASCDownloader::AppSummary> {{"1", "Late", "com.late"}};
    };
    make(services).choosePlatform(Platform::ios);
    // The listing has already been called when choosePlatform returns, so the view below is
    // destroyed with a request surely under way.
    EXPECT_EQ(calls, 1);
    view.reset(); // the sheet closes
    gate.open = true;
    // Runs events for 200 ms so that the late list arrives after the model is gone.
    uitest::waitUntil([] { return false; }, 200);
    SUCCEED(); // nothing was written to the destroyed model (the sanitizer run checks)
}
