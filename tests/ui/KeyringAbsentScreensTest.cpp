/*
 * Puts an in-memory secret store into a state with no usable keyring, builds real screens on it
 * and compares the sentence, the button title and the status each one reports. State travels from
 * the secret store to a ProfileStore built on it, on to the process-wide KeyringAnswers, and from
 * there to the screens. The order is therefore fixed: set the fault, build the ProfileStore, then
 * build the screen. Two tests walk a table and start each entry with a new secret store; the
 * others follow one sequence, mostly a keyring that appears or goes while a screen is open. The
 * fixture swaps the shared secret store in and puts the process-wide state back afterwards.
 */
#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/RemoteConfig.h"
#include "app/core/SecretStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/LocaleCode.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/core/KeyringNotice.h"
#include "app/ui/git/GitPane.h"
#include "app/ui/git/ManageAccountsView.h"
#include "app/ui/import/ImportFromStoreView.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/kit/SymbolLabel.h"
#include "app/ui/listing/ListingTab.h"
#include "app/ui/listing/ListingTabWidget.h"
#include "app/ui/localrelease/ReleaseNeedsSheetModel.h"
#include "app/ui/projects/CredentialPicker.h"
#include "app/ui/profiles/ProfileSwitcher.h"
#include "app/ui/profiles/ProfileSwitcherWidget.h"
#include "app/ui/publish/PublishSheet.h"
#include "app/ui/settings/AISettingsTab.h"
#include "app/ui/settings/CredentialWizardView.h"
#include "app/ui/settings/CredentialsSettingsTab.h"
#include "app/ui/settings/SettingsHome.h"
#include "app/ui/targets/AddReleaseTargetView.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <functional>
#include <gtest/gtest.h>

// Every screen that reads a secret, on a desktop where the keyring is missing in one of three ways:
// each names what is missing, and offers Create Keyring where a keyring can be made.
namespace {

using Status = SecretStore::Status;
using Operation = InMemorySecretStore::Operation;

// One row of the table below: how to break a store, and what the screens must then report.
// `status` serves twice, as the value expected from the doubt getters and as the input of
// SecretStore::describe, which gives the full sentence to look for.
struct Absence
{
    const char *name;
    std::function<void(InMemorySecretStore &)> apply;
    Status status;
    // What a row or a badge says, the notice's title, and the button both offer.
    const char *badge;
    const char *noticeTitle;
    const char *action;
};

// The table is a function-local static, built once and handed out by reference, so the references
// the test loop takes stay valid for the whole run.
const std::vector<Absence> &absences()
{
    // Gives all five operations the same failure, so a screen meets the same status whether it
    // reads, lists or writes first. The inner lambda copies `status` because it runs long after
    // this call has returned.
    static const auto everyCall = [](Status status) {
        return [status](InMemorySecretStore &s) {
            for (Operation operation :
                {Operation::find, Operation::write, Operation::remove, Operation::list, Operation::removeAll})
                s.setFailure(operation, status);
        };
    };
    // The first row uses the store's own no-keyring flag instead of failing calls, and it alone
    // expects "Create Keyring"; the other two expect "Try Again". Badge and notice title are
    // separate fields because the second row needs both: "No keyring available" in a row, "No
    // keyring" as a title.
    static const std::vector<Absence> all {
        {"no keyring yet", [](InMemorySecretStore &s) { s.setNoKeyring(true); }, Status::noKeyring, "No keyring yet",
            "No keyring yet", "Create Keyring"},
        {"no Secret Service", everyCall(Status::unavailable), Status::unavailable, "No keyring available", "No keyring",
            "Try Again"},
        {"no session bus", everyCall(Status::noSessionBus), Status::noSessionBus, "No session bus", "No session bus",
            "Try Again"},
    };
    return all;
}

class KeyringAbsentScreensTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        // Saved before it is replaced, since TearDown has nothing else to restore the shared store
        // from.
        previous = SecretStore::shared();
        SecretStore::setShared(secrets);
        CredentialSync::installSecretLookup();
    }
    void TearDown() override
    {
        // The profile store goes first, while the secret store it was built on is still the shared
        // one. The events pumped at the end let work that is still queued run out here and not in
        // the next test.
        store.reset();
        SecretStore::setShared(previous);
        ProfileSpace::setCurrent(ProfileSpace());
        // KeyringAnswers belongs to the whole process. A missing keyring left in it would be the
        // starting state of the next test, so the flag is cleared and a success is noted.
        KeyringAnswers::shared().setNoKeyring(false);
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
    }

    // GoogleTest makes a new fixture object for each test, so each one starts with a working,
    // empty store. Tests that loop replace it themselves and must then call setShared again, as
    // SetUp ran just once.
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
    // Made by the tests and not by SetUp, because a profile store finds out how the keyring stands
    // when it is built; the fault has to be set on `secrets` before that.
    std::unique_ptr<ProfileStore> store;
};

TEST_F(KeyringAbsentScreensTest, EveryScreenThatReadsASecretNamesWhatIsMissing)
{
    for (const Absence &absent : absences()) {
        SCOPED_TRACE(absent.name);
        // A new store for each row, because a fault stays set: the no-keyring flag of the first
        // row would otherwise still hold in the second, which expects `unavailable`.
        secrets = std::make_shared<InMemorySecretStore>();
        SecretStore::setShared(secrets);
        // A store key saved before, whose secret the keyring can't give now.
        store.reset();
        // This first store is built before the fault is applied, so the record can be saved as in
        // a healthy session. Only the key ID and issuer ID are saved; no secret is written, which
        // is why the row could be mistaken for an incomplete one.
        store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
        ModelContext &context = *store->container()->mainContext();
        auto apple = CredentialSet::make(QStringLiteral("Apple"), CredentialType::appStoreConnect, QDateTime::currentDateTimeUtc());
        apple->setAscKeyID(QStringLiteral("W3QH7KZ2RM"));
        apple->setAscIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
        context.insert(apple);
        context.save();
        absent.apply(*secrets);
        // The profile store learns how the keyring stands as the program does at start.
        store.reset();
        store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
        // The earlier `context` came from the store that was just dropped and must not be used
        // again. Everything below works on this one.
        ModelContext &reopened = *store->container()->mainContext();
        // value(0) gives a null pointer for an empty result, so the assertion below stops the test
        // if the record did not survive the reopening.
        const auto row = reopened.fetch<CredentialSet>().value(0);
        ASSERT_TRUE(row);
        const QString said = SecretStore::describe(absent.status);

        SettingsHome::Services homeServices;
        homeServices.googleEnabled = [] { return false; };
        SettingsHome home(reopened, *store, homeServices);
        EXPECT_EQ(home.credentialsStatus().text, said) << "settings summary";

        CredentialsSettingsTab::Services pageServices;
        pageServices.googleEnabled = [] { return false; };
        CredentialsSettingsTab page(reopened, *store, pageServices);
        // rowStatus is static and gets just the record, so it has to learn about the keyring from
        // process-wide state. That is why the store under test must be the shared one and not
        // merely the one passed to ProfileStore.
        EXPECT_EQ(CredentialsSettingsTab::rowStatus(*row), absent.badge) << "never \"Incomplete\"";
        EXPECT_EQ(page.keyringDoubt(), absent.status);
        EXPECT_EQ(page.keyringMessage(), said);
        EXPECT_EQ(page.keyringActionTitle(), absent.action);

        AISettingsTab ai;
        ai.appeared();
        EXPECT_EQ(ai.keyringDoubt(), absent.status) << "AI page";
        EXPECT_EQ(ai.saveStatus(), said);
        EXPECT_EQ(ai.keyringActionTitle(), absent.action);

        // The wizard's save: refused, named, and (with none yet) Create Keyring beside it.
        CredentialWizardModel::Services wizardServices;
        auto *wizardModel = new CredentialWizardModel(CredentialType::googlePlay, false, true, QString(), wizardServices);
        CredentialWizardView wizard(wizardModel, reopened, nullptr, QStringLiteral("Save"), {}, {});
        // The text has the fields of a service account so that the save gets as far as the
        // keyring. Were it turned down for its content, the error would lack the keyring sentence
        // and the check below would fail.
        wizardModel->setPlayJSONText(QStringLiteral(
            R"({"type":"service_account","client_email":"pub@proj.iam.gserviceaccount.com","private_key":"k"})"));
        // The error is read straight after the call, with no events pumped between, so the refusal
        // has to be in place when saveCredential returns.
        wizard.saveCredential();
        ASSERT_TRUE(wizard.saveError()) << "wizard";
        EXPECT_TRUE(wizard.saveError()->contains(said)) << wizard.saveError()->toStdString();
        // The wizard differs from the needs sheet further down: it offers a button only when a
        // keyring can be made. For `unavailable` and `noSessionBus` it reports no keyring status
        // at all, while the needs sheet reports all three and offers "Try Again" for those two.
        if (absent.status == Status::noKeyring) {
            EXPECT_EQ(wizard.saveKeyring(), Status::noKeyring);
            EXPECT_EQ(wizard.saveKeyringActionTitle(), "Create Keyring");
        } else {
            EXPECT_EQ(wizard.saveKeyring(), std::nullopt) << "nothing to make here: the text says what is missing";
        }

        // The needs sheet's save of a certificate: refused, named, with the button beside it.
        ReleaseTarget::Setup setup;
        setup.displayName = QStringLiteral("Lumen");
        setup.bundleID = QStringLiteral("com.example.lumen");
        auto target = ReleaseTarget::make(setup);
        reopened.insert(target);
        ReleaseNeedsSheetModel::Services needsServices;
        needsServices.credentials = [] { return QList<std::shared_ptr<CredentialSet>> {}; };
        needsServices.readFile = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("p12 bytes"); };
        int unlockRequests = 0;
        // Just counts, so pressing the sheet's button is seen as one request and the keyring stays
        // missing for the checks that follow. The counter lives inside the loop and starts at 0
        // for each row.
        needsServices.unlockKeyring = [&unlockRequests] { ++unlockRequests; };
        needsServices.checkCertificate = [](QByteArray, QString, std::shared_ptr<CancelToken>) {
            return CertificateFile::Verdict::opens;
        };
        auto project = Project::make(QStringLiteral("Lumen"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), {});
        // The blocked run lists a single need, so the sheet's current step is the distribution
        // certificate and saveCurrentStep below tries to store that and nothing else.
        ReleaseNeedsSheetModel needs(ReleaseRunner::Blocked {target->id(), QStringLiteral("Lumen"), ReleasePlatform::ios,
                                         {ReleaseNeed::distributionCertificate}},
            target, project, &reopened, [] { }, needsServices);
        needs.appear();
        needs.loadCertificateFile(QStringLiteral("/in/dist.p12"));
        needs.setP12Password(QStringLiteral("pw"));
        // Reading the file and checking it are asynchronous. The save must wait for the verdict,
        // or it could be refused for a reason that has nothing to do with the keyring.
        ASSERT_TRUE(uitest::waitUntil([&] { return needs.certificateCheck().has_value(); }));
        needs.saveCurrentStep();
        ASSERT_TRUE(needs.error()) << "needs sheet";
        EXPECT_TRUE(needs.error()->contains(said)) << needs.error()->toStdString();
        EXPECT_EQ(needs.errorKeyring(), absent.status);
        EXPECT_EQ(needs.errorKeyringTitle(), absent.action);
        needs.unlockKeyring();
        EXPECT_EQ(unlockRequests, 1);

        // Events posted by the refused saves are delivered before the notice is built, so it
        // starts from the settled state.
        QCoreApplication::processEvents();
        KeyringNotice notice(*store);
        EXPECT_TRUE(notice.shown()) << "notice";
        EXPECT_EQ(notice.title(), absent.noticeTitle);
        EXPECT_EQ(notice.actionTitle(), absent.action);
        EXPECT_NE(notice.title(), "Keyring unreadable");

        // The texts are gathered once more for wording that must appear in none of them. The two
        // errors can be dereferenced here because the assertions above have already left the test
        // if either was empty.
        for (const QString &text : {home.credentialsStatus().text, page.keyringMessage(), ai.saveStatus(),
                 *wizard.saveError(), *needs.error(), notice.message()}) {
            EXPECT_FALSE(text.contains(QStringLiteral("Keychain error"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("foot of"))) << text.toStdString();
        }
        // Takes the target out again, so the pass does not leave it in the context.
        reopened.remove(target.get());
    }
}

// Once the keyring is made, what was told as missing for want of it is read again by itself.
TEST_F(KeyringAbsentScreensTest, AKeyringMadeSinceBringsTheScreensBack)
{
    // Set before the profile store is built, so the session starts without a keyring and does not
    // lose one midway.
    secrets->setNoKeyring(true);
    store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
    CredentialsSettingsTab::Services pageServices;
    pageServices.googleEnabled = [] { return false; };
    CredentialsSettingsTab page(*store->container()->mainContext(), *store, pageServices);
    ASSERT_EQ(page.keyringDoubt(), Status::noKeyring);
    KeyringNotice notice(*store);
    ASSERT_EQ(notice.actionTitle(), "Create Keyring");

    // Connected after the page has settled, so the count covers what the button causes and not the
    // page's own start.
    int changes = 0;
    QObject::connect(&page, &CredentialsSettingsTab::changed, [&changes] { ++changes; });
    // The page is the one acted on, yet the notice must vanish too at the end: both follow the
    // same keyring state, and nobody tells the notice directly. The wait asks for the signal as
    // well as the cleared doubt, since a page that changed without announcing it would leave its
    // widget drawn as before.
    page.actOnKeyring();
    // The in-memory desktop makes the keyring as soon as it is asked.
    ASSERT_TRUE(uitest::waitUntil([&] { return !page.keyringDoubt() && changes > 0; }));
    // Exactly one prompt: a second would put the same question to the user twice.
    EXPECT_EQ(secrets->unlockPrompts(), 1) << "the desktop's prompt to create it";
    EXPECT_GE(changes, 1);
    EXPECT_EQ(page.keyringDoubt(), std::nullopt);
    EXPECT_FALSE(notice.shown());
}

// The store and GitHub screens with no keyring yet: each names it with Create Keyring where the
// user is, and the button makes the keyring; the screen then shows its own state again by itself.
TEST_F(KeyringAbsentScreensTest, StoreAndGitHubScreensOfferCreateKeyringAndComeBack)
{
    // What one screen shows of the keyring, what the button does, and its state once one is made.
    struct Look
    {
        // Holds the screen under its base class, so six unrelated classes fit one loop. The
        // functions beside it are closures that ask the screen anew at each call, so the same Look
        // can be read before and after the keyring is made.
        std::shared_ptr<QObject> screen;
        std::function<std::optional<Status>()> doubt;
        std::function<QString()> said;
        std::function<QString()> action;
        std::function<void()> act;
        std::function<QString()> truth;
    };
    struct Screen
    {
        const char *name;
        // A factory and not a finished screen, because each pass needs its own store, context and
        // project, and the screen must be built after the keyring has been reported missing.
        std::function<Look(ModelContext &, ProfileStore &, const std::shared_ptr<Project> &)> make;
        // What the screen says once a keyring is there (the state it had hidden).
        const char *truth;
    };
    const QString folder = folders.path(QStringLiteral("project"));
    QDir().mkpath(folder);
    // The returned hook keeps a reference to the profile store, so it must not outlive it. It does
    // not: the Look that owns the screen ends with its pass, and the store is reset at the start
    // of the next.
    const auto makeKeyring = [](ProfileStore &profiles) {
        return [&profiles](Status why) { return KeyringDoubt::act(why, profiles); };
    };
    const std::vector<Screen> screens {
        {"publish sheet, store row",
            [&](ModelContext &context, ProfileStore &profiles, const std::shared_ptr<Project> &project) {
                PublishSheet::Services services;
                services.projectFolder = [folder](const Project &) { return folder; };
                services.temporaryFolder = folder;
                // This sheet gets the profile store itself, where the other five get the
                // makeKeyring hook.
                services.profiles = &profiles;
                auto sheet = std::make_shared<PublishSheet>(project, context, services);
                sheet->prepare();
                // A function and not a copy, so each use sees the current row. After the keyring
                // is made the same call gives the "isn't connected yet" text.
                const auto row = [sheet] { return sheet->credentialStatus(CredentialType::googlePlay); };
                return Look {sheet,
                    [row]() -> std::optional<Status> {
                        // The row's `keyring` status is used as a doubt only for this kind; any
                        // other kind means the row knows its state, so there is no doubt to
                        // report.
                        if (row().kind != PublishSheet::CredentialStatus::Kind::keyringCannotTell)
                            return std::nullopt;
                        return row().keyring;
                    },
                    [row] { return row().text; }, [row] { return KeyringDoubt::actionTitle(row().keyring); },
                    [sheet] { sheet->actOnKeyring(CredentialType::googlePlay); }, [row] { return row().text; }};
            },
            "Google Play Console isn't connected yet"},
        {"credential picker",
            [&](ModelContext &context, ProfileStore &profiles, const std::shared_ptr<Project> &) {
                CredentialPicker::Services services;
                services.actOnKeyring = makeKeyring(profiles);
                auto picker = std::make_shared<CredentialPicker>(context, CredentialType::googlePlay,
                    [] { return std::optional<QUuid>(); }, [](std::optional<QUuid>) { }, [] { }, services);
                // The picker has one button for both jobs. Its title reads "Create Keyring" while
                // in doubt and "Verify" afterwards, so verify() is what makes the keyring here,
                // and the title doubles as the proof that the picker is back to normal.
                return Look {picker, [picker] { return picker->keyringDoubt(); },
                    [picker] { return picker->statusLine().text; }, [picker] { return picker->verifyTitle(); },
                    [picker] { picker->verify(); }, [picker] { return picker->verifyTitle(); }};
            },
            "Verify"},
        {"store import",
            [&](ModelContext &context, ProfileStore &profiles, const std::shared_ptr<Project> &) {
                ImportFromStoreView::Services services;
                services.actOnKeyring = makeKeyring(profiles);
                services.restoreCredentials = [](ModelContext &) { };
                auto import = std::make_shared<ImportFromStoreView>(context, ImportFromStoreView::Callbacks {}, services);
                import->appear();
                // "no key" is the test's own word and not text from the screen: it stands for an
                // empty list. A list with entries would give an empty string and fail the
                // comparison. The GitHub entries below do the same with "no account".
                return Look {import, [import] { return import->keyringDoubt(); },
                    [import] { return import->keyringMessage(); }, [import] { return import->keyringActionTitle(); },
                    [import] { import->actOnKeyring(); },
                    [import] { return import->playCredentialList().isEmpty() ? QStringLiteral("no key") : QString(); }};
            },
            "no key"},
        {"repository setup, connect card",
            [&](ModelContext &context, ProfileStore &profiles, const std::shared_ptr<Project> &project) {
                GitPane::Services services;
                services.actOnKeyring = makeKeyring(profiles);
                // Answered without looking at the machine, so a GitHub login on the computer that
                // runs the tests can't change whether the connect card shows.
                services.hasComputerLogin = []() -> QCoro::Task<bool> { co_return false; };
                auto pane = std::make_shared<GitPane>(context, project, nullptr, std::nullopt, services);
                return Look {pane, [pane] { return pane->keyringDoubt(); }, [pane] { return pane->keyringMessage(); },
                    [pane] { return pane->keyringActionTitle(); }, [pane] { pane->actOnKeyring(); },
                    [pane] { return pane->showsConnectCard() ? QStringLiteral("Connect GitHub") : QString(); }};
            },
            "Connect GitHub"},
        {"GitHub accounts",
            [&](ModelContext &context, ProfileStore &profiles, const std::shared_ptr<Project> &) {
                ManageAccountsView::Services services;
                services.actOnKeyring = makeKeyring(profiles);
                auto accounts = std::make_shared<ManageAccountsView>(context, services);
                return Look {accounts, [accounts] { return accounts->keyringDoubt(); },
                    [accounts] { return accounts->keyringMessage(); }, [accounts] { return accounts->keyringActionTitle(); },
                    [accounts] { accounts->actOnKeyring(); },
                    [accounts] { return accounts->githubAccounts().isEmpty() ? QStringLiteral("no account") : QString(); }};
            },
            "no account"},
        {"new release target",
            [&](ModelContext &context, ProfileStore &profiles, const std::shared_ptr<Project> &project) {
                AddReleaseTargetView::Services services {};
                services.actOnKeyring = makeKeyring(profiles);
                // A settings key of the test's own, kept apart from the one that remembers a real
                // choice of account.
                services.selectedAccountKey = [] { return QStringLiteral("test.github.selectedAccountID"); };
                auto form = std::make_shared<AddReleaseTargetView>(context, project, nullptr, services);
                return Look {form, [form] { return form->keyringDoubt(); }, [form] { return form->keyringMessage(); },
                    [form] { return form->keyringActionTitle(); }, [form] { form->actOnKeyring(); },
                    [form] { return form->githubAccounts().isEmpty() ? QStringLiteral("no account") : QString(); }};
            },
            "no account"},
    };
    const QString said = SecretStore::describe(Status::noKeyring);
    // Six screens, each taken both ways, make twelve passes. The first round presses the screen's
    // button; in the second the screen does nothing and must notice the new keyring by itself.
    for (const bool elsewhere : {false, true}) {
        for (const Screen &screen : screens) {
            SCOPED_TRACE(screen.name);
            SCOPED_TRACE(elsewhere ? "made elsewhere" : "Create Keyring pressed");
            // The old profile store is dropped before its secret store is replaced, and the new
            // one is built only after the no-keyring flag is set.
            store.reset();
            secrets = std::make_shared<InMemorySecretStore>();
            SecretStore::setShared(secrets);
            secrets->setNoKeyring(true);
            // The profile store learns there is no keyring as the program does at start.
            store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
            QCoreApplication::processEvents();
            // The test never raises this flag itself. Finding it set shows that the news has
            // reached the shared state before a screen is built; without that, the checks below
            // would say little about the screen.
            ASSERT_TRUE(KeyringAnswers::shared().noKeyring());
            ModelContext &context = *store->container()->mainContext();
            // Both platforms and a package name, because the publish sheet is asked about its
            // Google Play row.
            auto project = Project::make(QStringLiteral("Lumen"), {TargetPlatform::ios, TargetPlatform::android},
                {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
            project->setPackageName(QStringLiteral("com.example.lumen"));
            context.insert(project);

            const Look look = screen.make(context, *store, project);
            EXPECT_EQ(look.doubt(), Status::noKeyring);
            EXPECT_TRUE(look.said().contains(said)) << look.said().toStdString();
            EXPECT_EQ(look.action(), "Create Keyring");

            if (elsewhere) {
                // Made from the desktop's own settings, and heard by the keyring's watch.
                secrets->setNoKeyring(false);
                // Comes after the store is mended: a screen that reads again on this news must
                // find a keyring there, or it would fall back into doubt.
                KeyringAnswers::shared().setNoKeyring(false);
            } else {
                // The in-memory desktop makes the keyring as soon as it is asked.
                look.act();
            }
            // Waits on what the screen itself reports, so the same line serves both rounds,
            // however the news arrives.
            ASSERT_TRUE(uitest::waitUntil([&] { return !look.doubt(); }));
            // When the keyring was made elsewhere the count must stay 0: a screen may recover on
            // its own, but may not prompt the user on its own.
            EXPECT_EQ(secrets->unlockPrompts(), elsewhere ? 0 : 1) << "the desktop's prompt to create it";
            EXPECT_EQ(look.truth(), screen.truth);
            EXPECT_FALSE(look.said().contains(said)) << look.said().toStdString();
            context.remove(project.get());
        }
    }
}


// With no keyring yet the Listing's AI sheet and the profile menu say so, and offer only what can
// work: Create Keyring, never New Profile… or the no-token sentence; both come back by themselves
// once a keyring is made.
TEST_F(KeyringAbsentScreensTest, TheAISheetAndTheProfileMenuNameAMissingKeyring)
{
    // Empty remote defaults go in before the tab exists, as the sentence expected at the end,
    // about the user's own token, is the one shown under them.
    RemoteConfig::shared().setDefaults({});
    secrets->setNoKeyring(true);
    store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
    QCoreApplication::processEvents();
    ASSERT_TRUE(KeyringAnswers::shared().noKeyring());
    const QString said = SecretStore::describe(Status::noKeyring);

    ListingTab::Services services;
    services.generate = [](QString, QString, QString) -> QCoro::Task<ListingGenerator::Generated> { co_return {}; };
    services.scheduleVault = [](const std::shared_ptr<Project> &) { };
    services.projectFolder = folders.path(QStringLiteral("project"));
    ListingTab tab(Project::make(QStringLiteral("Lumen"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
                       LocaleCode(QStringLiteral("en-US")), {}),
        services);
    tab.openAIBrief();
    AIBriefInput sheet(&tab);
    // The brief gets some text, so that the keyring and not an empty brief is what the sheet has
    // to name.
    sheet.editor()->setPlainText(QStringLiteral("A calm focus timer."));
    auto *text = sheet.findChild<QLabel *>(QStringLiteral("aiNotReady"));
    auto *action = sheet.findChild<QAbstractButton *>(QStringLiteral("aiKeyringAction"));
    ASSERT_TRUE(text && action);
    EXPECT_EQ(tab.aiKeyringDoubt(), Status::noKeyring);
    EXPECT_EQ(text->text(), said);
    // The sheet is never shown, so isVisible() would be false for every widget in it. isHidden()
    // tells whether the widget itself was hidden, which is what the sheet decides.
    EXPECT_FALSE(action->isHidden());
    EXPECT_EQ(action->text(), "Create Keyring");

    QWidget window;
    auto *switcher = new ProfileSwitcher(*store, [] { }, [] { });
    auto *menu = new ProfileSwitcherWidget(switcher, &window);
    // The switcher becomes a child of the menu widget, which was given `window` as its parent, so
    // all of it goes when the window on the stack does.
    switcher->setParent(menu);
    EXPECT_FALSE(switcher->canCreateProfile());
    EXPECT_EQ(switcher->keyringItem(), "Create a Keyring to Add Profiles\u2026");
    // The signal is raised by hand: the menu brings its items up to date as if opening, without a
    // popup that would take over the input.
    menu->menu()->aboutToShow();
    QAction *newProfile = menu->menu()->findChild<QAction *>(QStringLiteral("newProfile"));
    ASSERT_TRUE(newProfile);
    EXPECT_FALSE(newProfile->isEnabled());
    QAction *create = menu->menu()->findChild<QAction *>(QStringLiteral("keyringProfiles"));
    ASSERT_TRUE(create);
    // The keyring is made from the profile menu, and the AI sheet is expected to follow further
    // down although nothing was pressed there.
    create->trigger();
    // The in-memory desktop makes the keyring as soon as it is asked.
    ASSERT_TRUE(uitest::waitUntil([&] { return switcher->canCreateProfile(); }));
    EXPECT_EQ(secrets->unlockPrompts(), 1) << "the desktop's prompt to create it";
    EXPECT_EQ(switcher->keyringItem(), std::nullopt);
    menu->menu()->aboutToShow();
    // Looked up again after the second aboutToShow, since the menu may have replaced its actions
    // and the earlier pointer could be stale.
    newProfile = menu->menu()->findChild<QAction *>(QStringLiteral("newProfile"));
    ASSERT_TRUE(newProfile);
    EXPECT_TRUE(newProfile->isEnabled());

    ASSERT_TRUE(uitest::waitUntil([&] { return !tab.aiKeyringDoubt(); }));
    // `text` is the same label as before, so the open sheet must have rewritten it in place. The
    // keyring now works but holds no token, which makes the token the reason.
    EXPECT_EQ(text->text(), "Brevano writes with your own Claude token. Paste one in Settings \u2192 AI.")
        << "no token kept yet: now that is the reason";
    EXPECT_TRUE(action->isHidden());
}

// A keyring that goes away while Brevano runs (removed, or its service started again without one):
// the credentials page names it, never calling the key incomplete, and counts no key as saved.
TEST_F(KeyringAbsentScreensTest, AKeyringGoneDuringTheSessionIsNamedOnTheCredentialsPage)
{
    store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
    ModelContext &context = *store->container()->mainContext();
    auto apple = CredentialSet::make(QStringLiteral("Apple"), CredentialType::appStoreConnect, QDateTime::currentDateTimeUtc());
    apple->setAscKeyID(QStringLiteral("W3QH7KZ2RM"));
    apple->setAscIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
    context.insert(apple);
    context.save();
    // The bytes only need to be there. With both IDs on the record and a secret under its id, the
    // row counts as "Ready" and the page as "1 saved".
    CredentialSync::writeSecret("p8", apple->id());
    CredentialsSettingsTab::Services services;
    services.googleEnabled = [] { return false; };
    auto *page = new CredentialsSettingsTab(context, *store, services);
    CredentialsSettingsTabWidget widget(page);
    // The widget on the stack takes over the page, so the page must not be deleted by hand.
    page->setParent(&widget);
    EXPECT_EQ(CredentialsSettingsTab::rowStatus(*apple), "Ready");
    EXPECT_EQ(page->savedCount(CredentialType::appStoreConnect), "1 saved");

    // The keyring goes, and every item in it.
    CredentialSync::deleteSecret(apple->id());
    secrets->setNoKeyring(true);
    // These four checks come before any event is delivered, so the answers have to be worked out
    // from the keyring's present state and not from what the page last heard.
    EXPECT_EQ(page->keyringDoubt(), Status::noKeyring) << "the keyring's own state tells";
    EXPECT_EQ(CredentialsSettingsTab::rowStatus(*apple), "No keyring yet");
    EXPECT_EQ(page->keyringActionTitle(), "Create Keyring");
    EXPECT_EQ(page->savedCount(CredentialType::appStoreConnect), std::nullopt) << "the count agrees with the row";
    QCoreApplication::processEvents(); // the page hears it and is drawn again
    // processEvents does not carry out deleteLater requests here, so they are sent explicitly.
    // Otherwise findChild could return the label of the old row, still reading "Ready".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *status = widget.findChild<SymbolLabel *>(QStringLiteral("credentialStatus"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), "No keyring yet");
    // The count must be absent altogether, not just hidden, while the notice is a lasting widget
    // of which only the hidden state is looked at.
    EXPECT_FALSE(widget.findChild<QWidget *>(QStringLiteral("savedCount")));
    EXPECT_FALSE(widget.findChild<QWidget *>(QStringLiteral("keyringNotice"))->isHidden());
}

// A keyring the list waited for that turns out to be missing: the notice's title and body agree.
TEST_F(KeyringAbsentScreensTest, TheNoticeOfAListThatWaitedForAMissingKeyringAgreesWithItself)
{
    // With a clock moved by hand, the recheck interval passes at once and the test need not wait
    // for it.
    auto clock = std::make_shared<testsupport::ManualClock>();
    secrets->setLocked(true);
    store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard(), clock);
    KeyringNotice notice(*store);
    ASSERT_EQ(notice.title(), "Keyring locked");
    // Its service is started again without a keyring; the quiet check finds it so.
    secrets->setLocked(false);
    // Both changes are made before the clock moves, so the check meets the final state and not an
    // unlocked keyring in between.
    secrets->setNoKeyring(true);
    // Moves exactly one interval, enough for one recheck to fall due. The events are then pumped
    // twice, because what runs in the first round may post events of its own that the second has
    // to deliver.
    clock->advance(ProfileStore::recheckInterval);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The same notice object that said "Keyring locked" is read again. Title and message are
    // checked separately, as a new title over the old "could not be read" body would contradict
    // itself.
    EXPECT_EQ(notice.title(), "No keyring yet");
    EXPECT_TRUE(notice.message().contains("no keyring yet")) << notice.message().toStdString();
    EXPECT_FALSE(notice.message().contains("could not be read")) << notice.message().toStdString();
    EXPECT_EQ(notice.actionTitle(), "Create Keyring");
}

} // namespace
