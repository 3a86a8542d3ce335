#include "tests/support/Gate.h"
#include "tests/support/KeptSecret.h"
#include "app/ai/AIClient.h"
#include "app/ai/AnthropicClient.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/SecretStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocaleCode.h"
#include "app/model/Project.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/WaitingTokenSave.h"
#include "app/ui/core/KeyringNotice.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/secrets/ICloudVault.h"
#include "app/secrets/VaultFolder.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/core/VaultNoticeWidget.h"
#include "tests/support/ManualClock.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/core/BrevanoError.h"
#include "app/ui/settings/SettingsComponents.h"
#include <QPushButton>
#include "app/ui/settings/AISettingsTab.h"
#include "app/ui/settings/CredentialsSettingsTab.h"
#include "app/ui/settings/KeySheets.h"
#include "app/ui/settings/SettingsHome.h"
#include "app/ui/settings/SettingsView.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ai/AIEndpoints.h"
#include "app/ui/settings/CredentialWizardModel.h"
#include "app/ui/settings/CredentialWizardView.h"
#include "tests/support/RunTask.h"
#include "tests/ui/settings/SettingsTestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QLabel>
#include <QAbstractButton>
#include <QCoroSignal>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::runTask;

namespace {

// Puts the keyring's answers back as the other tests expect them: a keyring there, answering.
struct KeyringAnswersReset
{
    ~KeyringAnswersReset()
    {
        KeyringAnswers::shared().setNoKeyring(false);
        KeyringAnswers::shared().note(SecretStore::Status::success);
        QCoreApplication::processEvents();
    }
};

class SettingsPagesTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        previous = SecretStore::shared();
        SecretStore::setShared(secrets);
        CredentialSync::installSecretLookup();
        store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
    }
    void TearDown() override
    {
        WaitingTokenSave::shared().discard();
        store.reset();
        SecretStore::setShared(previous);
        ProfileSpace::setCurrent(ProfileSpace());
    }
    ModelContext &context() { return *store->container()->mainContext(); }

    std::shared_ptr<CredentialSet> credential(CredentialType type, const QString &name, bool withSecret,
        QDateTime created = QDateTime::currentDateTimeUtc())
    {
        auto set = CredentialSet::make(name, type, created);
        if (type == CredentialType::appStoreConnect) {
            set->setAscKeyID(QStringLiteral("W3QH7KZ2RM"));
            set->setAscIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
        }
        context().insert(set);
        context().save();
        if (withSecret)
            CredentialSync::writeSecret("secret", set->id());
        return set;
    }

    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<SecretStore> previous;
    std::unique_ptr<ProfileStore> store;
    bool google = true;
};

} // namespace

TEST(SettingsComponents, StatusGlyphsAndColours)
{
    const SectionStatus both {QStringLiteral("x"), true, true};
    EXPECT_EQ(both.rowSymbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(both.rowColor(), BrandPalette::systemOrange);
    const SectionStatus neither {QStringLiteral("x")};
    EXPECT_TRUE(neither.rowSymbol().isEmpty());
    EXPECT_EQ(neither.rowColor(), BrandPalette::textSecondary);
    const SectionStatus attention {QStringLiteral("x"), true, false};
    EXPECT_TRUE(attention.toggleSymbol().isEmpty()) << "the switch row ignores attention";
    EXPECT_EQ(attention.toggleColor(), BrandPalette::textSecondary);
    EXPECT_EQ(symbolName(RowAccessory::none), QString());
}

TEST_F(SettingsPagesTest, HomeStatusesFollowProfilesCredentialsAndSettings)
{
    SettingsHome::Services services;
    services.googleEnabled = [this] { return google; };
    SettingsHome home(context(), *store, services);
    EXPECT_EQ(home.profileStatus().text, "Personal");
    store->createProfile(QStringLiteral("Work"), std::nullopt);
    store->createProfile(QStringLiteral("Side"), std::nullopt);
    EXPECT_EQ(home.profileStatus().text, "Using Personal, 3 profiles");

    EXPECT_EQ(home.credentialsStatus(), (SectionStatus {"Not connected, needed to publish", true, false}));
    credential(CredentialType::appStoreConnect, QStringLiteral("No secret"), false);
    EXPECT_TRUE(home.credentialsStatus().attention) << "an incomplete key does not count";
    credential(CredentialType::appStoreConnect, QStringLiteral("Apple"), true);
    EXPECT_EQ(home.credentialsStatus(), (SectionStatus {"App Store Connect connected", false, true}));
    credential(CredentialType::googlePlay, QStringLiteral("Play"), true);
    EXPECT_EQ(home.credentialsStatus().text, "App Store Connect and Play Store connected");
    google = false;
    EXPECT_EQ(home.credentialsStatus().text, "App Store Connect connected");

    EXPECT_EQ(home.aiStatus(), (SectionStatus {"Add your Claude token"}));
    KeychainStore::set("sk-ant-oat01-x", KeychainStore::Account::anthropicOAuthAccessToken);
    EXPECT_EQ(home.aiStatus(), (SectionStatus {"Claude token saved", false, true}));

    EXPECT_TRUE(home.backupEnabled());
    home.setBackupEnabled(false);
    EXPECT_TRUE(home.backupSwitchStatus().text.startsWith("Projects stay on this device"));
    EXPECT_EQ(UserDefaults::standard().boolValue(QStringLiteral("iCloudBackupEnabled")), false);
    const QUuid other = QUuid::createUuid();
    ProfileSpace::setCurrent(ProfileSpace(other));
    SettingsHome elsewhere(context(), *store, services);
    EXPECT_TRUE(elsewhere.backupEnabled()) << "each profile has its own switch";
    EXPECT_EQ(elsewhere.backupKey(),
        QStringLiteral("iCloudBackupEnabled.profile.") + other.toString(QUuid::WithoutBraces).toLower());
}

TEST_F(SettingsPagesTest, TheBackupStatusSaysWhetherProjectsAreBackedUp)
{
    SettingsHome home(context(), *store);
    const QString vault = folders.path(QStringLiteral("Vault"));
    struct Row
    {
        const char *name;
        bool enabled;
        QString folder;
        SectionStatus status;
    };
    // Told plainly: the row shows attention as a warning, which is kept for copies that failed.
    const SectionStatus noFolder {"Projects stay on this device. Turn this on to choose a vault folder for backups."};
    const Row rows[] = {
        {"on, no folder: nothing is backed up, and the switch shows off", true, QString(), noFolder},
        {"on, a relative folder counts as none", true, QStringLiteral("Vault"), noFolder},
        {"off, no folder", false, QString(), noFolder},
        {"on, with a folder", true, vault, {"Projects back up to your vault folder", false, true}},
        {"off", false, vault, {"Projects stay on this device"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        UserDefaults::standard().setValue(VaultFolder::settingKey(), row.folder);
        home.setBackupEnabled(row.enabled);
        EXPECT_EQ(home.backupSwitchStatus(), row.status);
        EXPECT_EQ(home.backupSwitchOn(), row.enabled && row.folder == vault);
    }
    // Choosing the folder in the program remembers it and turns backups on.
    UserDefaults::standard().setValue(VaultFolder::settingKey(), QString());
    home.setBackupEnabled(false);
    runTask(home.setVaultFolder(vault));
    EXPECT_EQ(VaultFolder::containerLocation(QString()), QDir::cleanPath(vault));
    EXPECT_TRUE(home.backupSwitchOn());
}

TEST_F(SettingsPagesTest, TheHomeReadsItsStatusesAgainWhenASectionPageCloses)
{
    UserDefaults::standard().setValue(AIEndpoints::anthropicBaseKey(), QStringLiteral("http://127.0.0.1:9"));
    QWidget window;
    window.resize(1000, 800);
    auto *view = new SettingsView(context(), *store, {}, &window);
    view->resize(window.size());
    window.show();
    SettingsRow *ai = view->home()->findChild<SettingsRow *>(QStringLiteral("ai"));
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->statusText(), "Add your Claude token");

    // The token is saved on the AI page; the keyring reports no change of its own.
    view->open(SettingsSection::ai);
    KeychainStore::set("sk-ant-oat01-x", KeychainStore::Account::anthropicOAuthAccessToken);
    SheetHost::of(view)->dismissTop();
    QCoreApplication::processEvents();
    EXPECT_EQ(ai->statusText(), "Claude token saved");
}

TEST_F(SettingsPagesTest, ExportStatusAndSummaryTexts)
{
    using Progress = DataExport::Progress;
    EXPECT_EQ(SettingsHome::exportSummary({QStringLiteral("/x/Brevano Export 1"), 1}, false),
        "1 project saved to \u201CBrevano Export 1\u201D, with screenshots, styles and copy.");
    EXPECT_TRUE(SettingsHome::exportSummary({QStringLiteral("/x/E"), 0}, true)
                    .startsWith("0 projects saved to \u201CE\u201D, with screenshots, styles and copy. Your store keys"));

    // The row status during an export, through a held export.
    SettingsHome::Services services;
    services.hasKeyMaterial = [] { return false; };
    DataExport::ProgressCallback report;
    std::function<void()> finish;
    services.exportProjects = [&](QList<std::shared_ptr<Project>>, bool, QString,
                                  DataExport::ProgressCallback progress) -> QCoro::Task<DataExport::ExportResult> {
        report = progress;
        auto gate = std::make_shared<testsupport::Gate>();
        finish = [gate] { gate->open(); };
        co_await gate->wait();
        co_return DataExport::ExportResult {QStringLiteral("/tmp/E"), 5};
    };
    SettingsHome home(context(), *store, services);
    EXPECT_EQ(home.backupStatus(), "Save everything to a folder you keep");
    auto run = home.runExport(QStringLiteral("/tmp"));
    EXPECT_FALSE(home.canImport());
    EXPECT_EQ(home.backupStatus(), "Starting\u2026");
    report(Progress {2, 5, QStringLiteral("Alpha")});
    EXPECT_EQ(home.backupStatus(), "Exporting 3 of 5: Alpha");
    EXPECT_DOUBLE_EQ(*home.exportFraction(), 0.4);
    report(Progress {5, 5, std::nullopt});
    EXPECT_EQ(home.backupStatus(), "Finishing\u2026");
    report(Progress {0, 0, std::nullopt});
    EXPECT_EQ(home.backupStatus(), "Starting\u2026");
    EXPECT_DOUBLE_EQ(*home.exportFraction(), 0.0);
    finish();
    runTask(std::move(run));
    EXPECT_TRUE(home.canImport());
    ASSERT_TRUE(home.dataMessage());
    EXPECT_EQ(home.dataMessage()->title, "Export finished");
    EXPECT_FALSE(home.finishedExport()) << "no keys, no keys sheet";
}

TEST_F(SettingsPagesTest, ExportWritesTheFolderAndOffersTheKeys)
{
    QTemporaryDir parent;
    SettingsHome home(context(), *store);
    runTask(home.runExport(parent.path()));
    ASSERT_TRUE(home.dataMessage());
    EXPECT_EQ(home.dataMessage()->title, "Export failed");
    EXPECT_EQ(home.dataMessage()->text, "There are no projects to export yet.");

    auto project = Project::make(QStringLiteral("Notes"), {}, {}, LocaleCode(QStringLiteral("en-US")), QString());
    context().insert(project);
    context().save();
    runTask(home.runExport(parent.path()));
    ASSERT_TRUE(home.dataMessage());
    const QUuid first = home.dataMessage()->id;
    EXPECT_TRUE(home.dataMessage()->text.startsWith("1 project saved to \u201CBrevano Export "));

    credential(CredentialType::appStoreConnect, QStringLiteral("Apple"), true);
    runTask(home.runExport(parent.path()));
    ASSERT_TRUE(home.finishedExport());
    const QString folder = home.finishedExport()->result.folder;
    runTask(home.addKeysToExport(QStringLiteral("correct horse")));
    EXPECT_FALSE(home.finishedExport());
    ASSERT_TRUE(home.dataMessage());
    EXPECT_NE(home.dataMessage()->id, first);
    EXPECT_TRUE(home.dataMessage()->text.endsWith("without it they can't be opened."));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("credentials.encrypted.json"))));

    runTask(home.runExport(parent.path()));
    ASSERT_TRUE(home.finishedExport());
    home.skipKeys();
    EXPECT_FALSE(home.finishedExport());
    EXPECT_TRUE(home.dataMessage()->text.endsWith("with screenshots, styles and copy."));
}

TEST_F(SettingsPagesTest, CredentialsPageListsDeletesAndKeepsWhatItCannotErase)
{
    CredentialsSettingsTab::Services services;
    services.googleEnabled = [this] { return google; };
    CredentialsSettingsTab page(context(), *store, services);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto older = credential(CredentialType::appStoreConnect, QStringLiteral("Older"), true, now.addSecs(-60));
    auto newer = credential(CredentialType::appStoreConnect, QStringLiteral("Newer"), false, now);
    auto play = credential(CredentialType::googlePlay, QStringLiteral("Play"), true);
    const auto apple = page.credentials(CredentialType::appStoreConnect);
    ASSERT_EQ(apple.size(), 2);
    EXPECT_EQ(apple[0]->name(), "Newer");
    EXPECT_EQ(CredentialsSettingsTab::rowStatus(*newer), "Incomplete");
    EXPECT_EQ(CredentialsSettingsTab::rowStatus(*older), "Ready");
    older->setLastVerifiedAt(now);
    EXPECT_EQ(CredentialsSettingsTab::rowStatus(*older), "Verified");
    EXPECT_TRUE(page.showsGooglePlay());
    google = false;
    EXPECT_FALSE(page.showsGooglePlay());
    EXPECT_FALSE(page.showsProfileNotice());

    // The question is asked once per request, not again while it waits.
    int questions = 0;
    QObject::connect(&page, &CredentialsSettingsTab::deleteQuestionRequested, [&] { ++questions; });
    page.requestDelete(older);
    page.requestDelete(older);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(page.deleteTitle(), "Delete \"Older\"?");
    secrets->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::failed);
    page.confirmDelete();
    ASSERT_TRUE(page.deleteError()) << "the failure is shown";
    EXPECT_TRUE(page.deleteError()->startsWith("\u201COlder\u201D wasn't deleted.")) << page.deleteError()->toStdString();
    EXPECT_TRUE(context().find<CredentialSet>(older->id())) << "and the credential kept";

    secrets->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::success);
    page.requestDelete(older);
    page.confirmDelete();
    EXPECT_FALSE(page.deleteError());
    EXPECT_FALSE(context().find<CredentialSet>(older->id()));
    EXPECT_FALSE(testsupport::keptSecret(older->id()));
    EXPECT_FALSE(page.pendingDelete());

    // A credential gone meanwhile: only the pending state clears.
    page.requestDelete(older);
    page.confirmDelete();
    EXPECT_FALSE(page.pendingDelete());
    EXPECT_EQ(context().fetch<CredentialSet>().size(), 2);
}

TEST_F(SettingsPagesTest, AnsweringTheDeleteQuestionKeepsThePagesCredentialLists)
{
    // Through the question as the window shows it: the answer arrives after its sheet has gone.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    credential(CredentialType::appStoreConnect, QStringLiteral("Kept"), true, now.addSecs(-60));
    auto doomed = credential(CredentialType::appStoreConnect, QStringLiteral("Doomed"), true, now);
    QWidget window;
    window.resize(1000, 800);
    auto *view = new SettingsView(context(), *store, {}, &window);
    view->resize(window.size());
    window.show();
    view->open(SettingsSection::credentials);
    QCoreApplication::processEvents();
    auto *page = SheetHost::of(view)->topSheet()->findChild<CredentialsSettingsTabWidget *>();
    ASSERT_TRUE(page);
    const auto rows = [&] {
        QStringList names;
        auto *group = page->findChild<QWidget *>(QStringLiteral("ascGroup"));
        if (!group || !group->isVisible())
            return names;
        for (QWidget *row : group->findChildren<QWidget *>(QStringLiteral("credential")))
            if (row->isVisible())
                names << row->findChild<QLabel *>()->text();
        return names;
    };
    ASSERT_EQ(rows().size(), 2);

    for (const int answer : {1, 0}) { // Cancel, then Delete
        SCOPED_TRACE(answer);
        page->model()->requestDelete(doomed);
        QCoreApplication::processEvents();
        QWidget *question = SheetHost::of(view)->topSheet();
        ASSERT_TRUE(question && question->objectName() == QLatin1String("alertSheet"));
        question->findChild<QAbstractButton *>(QStringLiteral("alertButton%1").arg(answer))->click();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(SheetHost::of(view)->topSheet()->findChild<CredentialsSettingsTabWidget *>(), page);
        const QStringList expected = answer == 0 ? QStringList {QStringLiteral("Kept")}
                                                 : QStringList {QStringLiteral("Doomed"), QStringLiteral("Kept")};
        EXPECT_EQ(rows(), expected);
    }
    EXPECT_FALSE(context().find<CredentialSet>(doomed->id()));
}

TEST_F(SettingsPagesTest, SyncSwitchRestoresAndPublishes)
{
    CredentialsSettingsTab page(context(), *store);
    page.setCredentialSyncEnabled(false);
    auto local = credential(CredentialType::appStoreConnect, QStringLiteral("Local"), true);
    EXPECT_TRUE(CredentialSync::readAllMeta().isEmpty());
    // A description from elsewhere, with its secret.
    CredentialSync::Meta remote = CredentialSync::Meta::from(*CredentialSet::make(QStringLiteral("Remote"),
        CredentialType::googlePlay));
    CredentialSync::writeMeta(remote);
    CredentialSync::writeSecret("json", remote.id);

    page.setCredentialSyncEnabled(true);
    EXPECT_TRUE(context().find<CredentialSet>(remote.id)) << "picked up";
    EXPECT_EQ(CredentialSync::readAllMeta().size(), 2) << "and the local one shared";
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("credentialSyncEnabled")).value());
}

TEST_F(SettingsPagesTest, AIPageNeverShowsTheSavedTokenAndSavesOnlyATestedOne)
{
    KeychainStore::set("sk-ant-oat01-saved", KeychainStore::Account::anthropicOAuthAccessToken);
    QStringList tested;
    QString reply = QStringLiteral(" OK \n");
    bool fail = false;
    AISettingsTab::Services services;
    services.test = [&](QString token, QString model) -> QCoro::Task<QString> {
        tested << token + u'|' + model;
        if (fail)
            throw AnthropicClient::APIError::http(401, QStringLiteral("no"));
        co_return reply;
    };
    AISettingsTab page(services);
    page.appeared();
    EXPECT_TRUE(page.fieldValue().isEmpty()) << "the saved token stays in the keyring";
    EXPECT_TRUE(page.hasSavedToken());
    EXPECT_TRUE(page.canRemove());
    EXPECT_FALSE(page.canSave());
    EXPECT_EQ(page.modelText(), "claude-haiku-4-5");
    EXPECT_EQ(AISettingsTab::modelLabel(page.modelText()), "claude-haiku-4-5 (default)");

    page.setFieldValue(QStringLiteral("  \n"));
    EXPECT_FALSE(page.canTest());
    EXPECT_TRUE(page.testStatus().isEmpty());
    page.setFieldValue(QStringLiteral("  sk-ant-api03-new\n"));
    EXPECT_EQ(page.testStatus(), "Checks this token against claude-haiku-4-5 before saving.");
    runTask(page.testConnection());
    EXPECT_EQ(tested, QStringList({"sk-ant-api03-new|claude-haiku-4-5"}));
    EXPECT_EQ(page.testMessage(), QStringLiteral("\u2705 Claude replied: \u201COK\u201D"));
    EXPECT_TRUE(page.canSave());
    page.chooseModel(QStringLiteral("claude-sonnet-4-6"));
    EXPECT_FALSE(page.canSave()) << "another model needs another test";
    EXPECT_FALSE(page.testMessage());
    EXPECT_EQ(AIClient::anthropicModel(), "claude-sonnet-4-6");
    runTask(page.testConnection());
    int asked = 0;
    QObject::connect(&page, &AISettingsTab::replaceQuestionRequested, [&asked] { ++asked; });
    page.save();
    EXPECT_EQ(asked, 1) << "a kept token is not replaced without asking";
    EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found("sk-ant-oat01-saved"));
    page.save();
    EXPECT_EQ(asked, 1) << "asked once";
    page.confirmReplace();
    EXPECT_EQ(page.saveMessage(), "Saved to the system keyring.");
    EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found("sk-ant-api03-new")) << "saved trimmed";
    EXPECT_EQ(page.fieldValue(), "  sk-ant-api03-new\n") << "the field keeps what was typed";

    reply = QString(70, u'x');
    page.setFieldValue(QStringLiteral("sk-ant-api03-long"));
    runTask(page.testConnection());
    EXPECT_EQ(page.testMessage(), QStringLiteral("\u2705 Claude replied: \u201C") + QString(60, u'x') + u'\u201D');
    fail = true;
    page.setFieldValue(QStringLiteral("sk-ant-api03-bad"));
    runTask(page.testConnection());
    EXPECT_TRUE(page.testMessage()->startsWith(QStringLiteral("\u274C ")));
    EXPECT_FALSE(page.canSave());

    page.remove();
    EXPECT_EQ(page.saveMessage(), "Removed.");
    EXPECT_TRUE(page.fieldValue().isEmpty());
    EXPECT_FALSE(page.hasSavedToken());
    EXPECT_TRUE(AIClient::claudeToken().isNone());

    UserDefaults::standard().setValue(AIClient::anthropicModelKey(), QStringLiteral("claude-custom"));
    page.appeared();
    EXPECT_EQ(page.modelOptions().last(), "claude-custom");
    EXPECT_EQ(page.modelOptions().size(), 4);
}

// The two ways the keyring cannot tell: what the screens must say, and that they act on nothing.
struct KeyringDoubtCase
{
    const char *name;
    SecretStore::Status status;
    const char *badge;
    const char *action;
    std::function<void(InMemorySecretStore &, bool)> apply;
};

const std::vector<KeyringDoubtCase> &keyringDoubts()
{
    static const std::vector<KeyringDoubtCase> all {
        {"locked", SecretStore::Status::locked, "Keyring locked", "Unlock",
            [](InMemorySecretStore &s, bool on) { s.setLocked(on); }},
        {"not answering", SecretStore::Status::notAnswering, "Keyring not answering", "Try Again",
            [](InMemorySecretStore &s, bool on) { s.setNotAnswering(on); }},
    };
    return all;
}

TEST_F(SettingsPagesTest, AKeyringThatCannotTellNeverShowsAKeptKeyAsMissing)
{
    SettingsHome::Services homeServices;
    homeServices.googleEnabled = [this] { return google; };
    SettingsHome home(context(), *store, homeServices);
    CredentialsSettingsTab::Services pageServices;
    pageServices.googleEnabled = [this] { return google; };
    CredentialsSettingsTab page(context(), *store, pageServices);
    const auto apple = credential(CredentialType::appStoreConnect, QStringLiteral("Apple"), true);
    credential(CredentialType::googlePlay, QStringLiteral("Play"), true);

    for (const KeyringDoubtCase &doubt : keyringDoubts()) {
        SCOPED_TRACE(doubt.name);
        doubt.apply(*secrets, true);
        const QString said = SecretStore::describe(doubt.status);
        EXPECT_EQ(CredentialsSettingsTab::rowStatus(*apple), doubt.badge);
        EXPECT_EQ(page.keyringDoubt(), doubt.status);
        EXPECT_EQ(page.keyringMessage(), said);
        EXPECT_EQ(page.keyringActionTitle(), doubt.action);
        EXPECT_EQ(home.credentialsStatus(), (SectionStatus {said, true, false}));

        // Both screens read again by themselves once the keyring answers.
        int pageChanges = 0;
        int homeChanges = 0;
        const auto a = QObject::connect(&page, &CredentialsSettingsTab::changed, [&] { ++pageChanges; });
        const auto b = QObject::connect(&home, &SettingsHome::changed, [&] { ++homeChanges; });
        doubt.apply(*secrets, false);
        KeyringAnswers::shared().note(SecretStore::shared()->state());
        QCoreApplication::processEvents();
        QObject::disconnect(a);
        QObject::disconnect(b);
        EXPECT_GE(pageChanges, 1);
        EXPECT_GE(homeChanges, 1);
        EXPECT_EQ(CredentialsSettingsTab::rowStatus(*apple), "Ready");
        EXPECT_FALSE(page.keyringDoubt());
        EXPECT_EQ(home.credentialsStatus().text, "App Store Connect and Play Store connected");
    }
    EXPECT_EQ(context().fetch<CredentialSet>().size(), 2) << "nothing was removed on the way";
}

TEST_F(SettingsPagesTest, TheAIPageNeitherReplacesNorRemovesATokenTheKeyringCannotShow)
{
    KeychainStore::set("sk-ant-oat01-kept", KeychainStore::Account::anthropicOAuthAccessToken);
    AISettingsTab::Services services;
    services.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
    for (const KeyringDoubtCase &doubt : keyringDoubts()) {
        SCOPED_TRACE(doubt.name);
        AISettingsTab page(services);
        doubt.apply(*secrets, true);
        page.appeared();
        const QString said = SecretStore::describe(doubt.status);
        EXPECT_EQ(page.keyringDoubt(), doubt.status);
        EXPECT_EQ(page.saveStatus(), said);
        EXPECT_EQ(page.keyringActionTitle(), doubt.action);
        EXPECT_TRUE(page.canRemove()) << "Remove is not disabled because the keyring cannot tell";

        page.setFieldValue(QStringLiteral("sk-ant-api03-new"));
        runTask(page.testConnection());
        int asked = 0;
        const auto question = QObject::connect(&page, &AISettingsTab::replaceQuestionRequested, [&asked] { ++asked; });
        page.save();
        EXPECT_EQ(page.saveStatus(), AISettingsTab::interruptedSaveText(doubt.status, false));
        EXPECT_TRUE(page.hasInterruptedSave());
        page.remove();
        EXPECT_EQ(page.saveStatus(), "The token was not removed. " + said);
        EXPECT_EQ(asked, 0);

        doubt.apply(*secrets, false);
        EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found("sk-ant-oat01-kept"))
            << "neither replaced nor removed";
        EXPECT_TRUE(KeychainStore::tombstones().isEmpty()) << "not hidden either";
        KeyringAnswers::shared().note(SecretStore::Status::success);
        QCoreApplication::processEvents();
        QObject::disconnect(question);
        EXPECT_TRUE(page.hasSavedToken()) << "read again once the keyring answers";
        EXPECT_FALSE(page.keyringDoubt());
        EXPECT_EQ(asked, 0) << "Remove, pressed after Save, was the latest wish: no save waits";
        EXPECT_FALSE(page.hasInterruptedSave());
    }
}

// What the AI page says of the keyring follows it by itself: a lock another reader heard is named
// at once, a refused save names the keyring as it is now, and once the keyring answers the refusal
// is over and the page says what is kept.
TEST_F(SettingsPagesTest, TheAIPageFollowsTheKeyringByItself)
{
    using Status = SecretStore::Status;
    KeyringAnswers::shared().note(Status::success);
    QCoreApplication::processEvents();
    KeychainStore::set("sk-ant-oat01-kept", KeychainStore::Account::anthropicOAuthAccessToken);
    AISettingsTab::Services services;
    services.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
    AISettingsTab page(services);
    page.appeared();
    const QString kept = QStringLiteral("A token is saved. Paste a new one to replace it.");
    EXPECT_EQ(page.saveStatus(), kept);

    secrets->setLocked(true);
    KeyringAnswers::shared().note(Status::locked);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.keyringDoubt(), Status::locked);
    EXPECT_EQ(page.saveStatus(), SecretStore::describe(Status::locked));
    EXPECT_EQ(page.keyringActionTitle(), "Unlock");

    page.setFieldValue(QStringLiteral("sk-ant-api03-new"));
    runTask(page.testConnection());
    page.save();
    EXPECT_EQ(page.saveStatus(), AISettingsTab::interruptedSaveText(Status::locked, false));
    secrets->setLocked(false);
    secrets->setNotAnswering(true);
    KeyringAnswers::shared().note(Status::notAnswering);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.saveStatus(), AISettingsTab::interruptedSaveText(Status::notAnswering, false));
    EXPECT_EQ(page.keyringActionTitle(), "Try Again");

    int asked = 0;
    QObject::connect(&page, &AISettingsTab::replaceQuestionRequested, [&asked] { ++asked; });
    secrets->setNotAnswering(false);
    KeyringAnswers::shared().note(Status::success);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.keyringDoubt());
    EXPECT_EQ(page.saveStatus(), kept);
    EXPECT_EQ(asked, 1) << "the save goes on, asking before it replaces the kept token";
    page.confirmReplace();
    EXPECT_EQ(page.saveStatus(), "Saved to the system keyring.");
    EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found("sk-ant-api03-new"));
}

// With no keyring yet the save is refused, and the page says so with Create Keyring; the save then
// lands once a keyring is made, here or elsewhere, and the page's sentence follows the keyring.
TEST_F(SettingsPagesTest, AnAITokenSaveRefusedForWantOfAKeyringLandsOnceThereIsOne)
{
    using Status = SecretStore::Status;
    enum class How { pressed, elsewhere, declined, editedMeanwhile };
    struct Case
    {
        const char *name;
        How how;
    };
    const KeyringAnswersReset reset;
    for (const Case c : {Case {"Create Keyring", How::pressed}, Case {"made elsewhere", How::elsewhere},
             Case {"declined", How::declined}, Case {"edited meanwhile", How::editedMeanwhile}}) {
        SCOPED_TRACE(c.name);
        KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
        secrets->setNoKeyring(true);
        KeyringAnswers::shared().setNoKeyring(true);
        QCoreApplication::processEvents();
        int prompts = 0;
        AISettingsTab::Services services;
        services.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
        services.actOnKeyring = [this, &prompts, c](Status why) -> QCoro::Task<Status> {
            EXPECT_EQ(why, Status::noKeyring);
            ++prompts;
            if (c.how == How::declined)
                co_return Status::noKeyring;
            secrets->setNoKeyring(false);
            KeyringAnswers::shared().setNoKeyring(false);
            co_return Status::success;
        };
        AISettingsTab page(services);
        page.appeared();
        EXPECT_EQ(page.keyringDoubt(), Status::noKeyring);
        EXPECT_EQ(page.keyringActionTitle(), "Create Keyring");
        EXPECT_FALSE(page.canRemove()) << "nothing can be removed with no keyring";

        page.setFieldValue(QStringLiteral("sk-ant-api03-new"));
        runTask(page.testConnection());
        page.save();
        EXPECT_TRUE(page.hasInterruptedSave());
        EXPECT_EQ(page.saveStatus(), AISettingsTab::interruptedSaveText(Status::noKeyring, false));
        EXPECT_TRUE(page.saveStatus().startsWith("Not saved yet")) << "the refusal is said";
        EXPECT_TRUE(AIClient::claudeToken().isNone());

        if (c.how == How::editedMeanwhile)
            page.setFieldValue(QStringLiteral("sk-ant-api03-other"));
        if (c.how == How::elsewhere) {
            secrets->setNoKeyring(false);
            KeyringAnswers::shared().setNoKeyring(false);
        } else {
            page.actOnKeyring();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts, c.how == How::elsewhere ? 0 : 1);

        if (c.how == How::declined) {
            EXPECT_TRUE(page.hasInterruptedSave());
            EXPECT_EQ(page.saveStatus(), AISettingsTab::interruptedSaveText(Status::noKeyring, true));
            EXPECT_EQ(page.keyringActionTitle(), "Create Keyring") << "it can be asked again";
            EXPECT_TRUE(AIClient::claudeToken().isNone());
            continue;
        }
        EXPECT_FALSE(page.hasInterruptedSave());
        EXPECT_FALSE(page.keyringDoubt());
        EXPECT_FALSE(page.saveStatus().contains("Create Keyring")) << page.saveStatus().toStdString();
        if (c.how == How::editedMeanwhile) {
            EXPECT_TRUE(AIClient::claudeToken().isNone()) << "an untested token is not saved";
            EXPECT_TRUE(page.saveStatus().isEmpty()) << page.saveStatus().toStdString();
            continue;
        }
        EXPECT_EQ(page.saveStatus(), "Saved to the system keyring.");
        EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found("sk-ant-api03-new"));
        EXPECT_TRUE(page.hasSavedToken());
        EXPECT_TRUE(page.canRemove());
    }
}

// Remove is offered only where something can be removed: never with no Secret Service or no
// session bus, whatever was kept before.
TEST_F(SettingsPagesTest, TheAIPageOffersNoRemoveWhereNoKeyringCanBeReached)
{
    using Status = SecretStore::Status;
    KeychainStore::set("sk-ant-oat01-kept", KeychainStore::Account::anthropicOAuthAccessToken);
    for (const Status absent : {Status::unavailable, Status::noSessionBus}) {
        SCOPED_TRACE(static_cast<int>(absent));
        AISettingsTab page;
        page.appeared();
        EXPECT_TRUE(page.canRemove());
        secrets->setFailure(InMemorySecretStore::Operation::find, absent);
        KeyringAnswers::shared().note(absent);
        QCoreApplication::processEvents();
        EXPECT_EQ(page.keyringDoubt(), absent);
        EXPECT_EQ(page.keyringActionTitle(), "Try Again");
        EXPECT_FALSE(page.canRemove());
        secrets->setFailure(InMemorySecretStore::Operation::find, Status::success);
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
        EXPECT_TRUE(page.canRemove()) << "back once the keyring answers";
    }
}

TEST_F(SettingsPagesTest, AnAITokenSaveTheKeyringDidNotConfirmIsCheckedOnceItAnswers)
{
    AISettingsTab::Services services;
    services.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
    struct Case
    {
        const char *name;
        bool landed;
        const char *after;
    };
    for (const Case &c : {Case {"landed", true, "Saved to the system keyring."},
             Case {"lost", false,
                 "The system keyring didn't keep the token, so nothing was saved. Save again to keep it."}}) {
        SCOPED_TRACE(c.name);
        KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
        AISettingsTab page(services);
        page.appeared();
        page.setFieldValue(QStringLiteral("sk-ant-api03-new"));
        runTask(page.testConnection());
        secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::notAnswering);
        KeyringAnswers::shared().note(SecretStore::Status::notAnswering);
        page.save();
        EXPECT_EQ(page.saveMessage(),
            "Couldn't confirm the save: the system keyring didn't answer. Brevano checks again once it answers.")
            << "a write that may have landed is not reported as failed";
        secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
        if (c.landed)
            KeychainStore::set("sk-ant-api03-new", KeychainStore::Account::anthropicOAuthAccessToken);
        KeyringAnswers::shared().note(SecretStore::Status::success);
        QCoreApplication::processEvents();
        EXPECT_EQ(page.saveMessage(), c.after);
        EXPECT_EQ(page.hasSavedToken(), c.landed);
    }
}

// A removal the keyring did not confirm is still made once it answers, though the AI page that
// asked for it was closed meanwhile.
TEST_F(SettingsPagesTest, AnAITokenRemovalNotConfirmedIsMadeAfterItsPageCloses)
{
    KeychainStore::set("sk-ant-oat01-old", KeychainStore::Account::anthropicOAuthAccessToken);
    {
        AISettingsTab page({});
        page.appeared();
        secrets->answerLate(InMemorySecretStore::Operation::remove);
        page.remove();
        EXPECT_TRUE(page.saveMessage().value_or(QString()).contains("Couldn't confirm"));
    }
    secrets->dropLate();
    KeyringAnswers::shared().note(SecretStore::shared()->state()); // the window's quiet check
    QCoreApplication::processEvents();
    EXPECT_TRUE(KeychainStore::readItem(KeychainStore::Account::anthropicOAuthAccessToken).isNone());
}

// Two changes of the token while the keyring hangs, through the page, open or closed when the keyring
// answers: the keyring ends with the user's last change, and the page says that one.
TEST_F(SettingsPagesTest, TheAIPageEndsWithTheUsersLastChangeOfTheTokenInEitherOrder)
{
    using Operation = InMemorySecretStore::Operation;
    AISettingsTab::Services services;
    services.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
    enum class Order { removeLostThenSaveLate, saveLateThenRemoveLost };
    for (const Order order : {Order::removeLostThenSaveLate, Order::saveLateThenRemoveLost}) {
        for (const bool closed : {false, true}) {
            SCOPED_TRACE(std::string(order == Order::removeLostThenSaveLate ? "remove lost, then save landed late"
                                                                          : "save landed late, then remove lost")
                + (closed ? ", page closed" : ", page open"));
            KeychainStore::set("sk-ant-oat01-old", KeychainStore::Account::anthropicOAuthAccessToken);
            KeyringAnswers::shared().note(SecretStore::Status::success);
            QCoreApplication::processEvents();
            auto page = std::make_unique<AISettingsTab>(services);
            page->appeared();
            int asked = 0;
            QObject::connect(page.get(), &AISettingsTab::replaceQuestionRequested, [&] {
                ++asked;
                page->confirmReplace();
            });
            const auto saveNew = [&] {
                page->setFieldValue(QStringLiteral("sk-ant-api03-new"));
                runTask(page->testConnection());
                secrets->answerLate(Operation::write);
                page->save();
                EXPECT_EQ(page->saveMessage(), AISettingsTab::unconfirmedSaveText());
            };
            const auto removeKept = [&] {
                secrets->answerLate(Operation::remove);
                page->remove();
                EXPECT_EQ(page->saveMessage(), AISettingsTab::unconfirmedRemovalText());
            };
            if (order == Order::removeLostThenSaveLate) {
                removeKept();
                secrets->dropLate(); // the keyring never makes the delete
                saveNew();
                if (closed)
                    page.reset();
                secrets->landLate(); // and confirms the save late
            } else {
                saveNew();
                secrets->landLate();
                removeKept();
                if (closed)
                    page.reset();
                secrets->dropLate();
            }
            KeyringAnswers::shared().note(secrets->state()); // the window's quiet check
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const bool saved = order == Order::removeLostThenSaveLate;
            const SecretRead<QByteArray> item = KeychainStore::readItem(KeychainStore::Account::anthropicOAuthAccessToken);
            if (saved)
                EXPECT_EQ(item, SecretRead<QByteArray>::found("sk-ant-api03-new")) << "the later save is kept";
            else
                EXPECT_TRUE(item.isNone()) << "the later removal is made";
            EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
            if (!page) {
                page = std::make_unique<AISettingsTab>(services);
                page->appeared();
                EXPECT_EQ(page->saveStatus(), saved ? "A token is saved. Paste a new one to replace it." : QString());
                continue;
            }
            EXPECT_EQ(page->saveStatus(), saved ? "Saved to the system keyring." : "Removed.");
            EXPECT_EQ(page->hasSavedToken(), saved);
        }
    }
}

// A save waiting for a keyring outlives its page: closed, the settings say so in one line (with
// Discard) and the window's notice in the same words; it lands whichever way the keyring is made
// and is told, is asked about on a page opened since, and never replaces another token unasked.
TEST_F(SettingsPagesTest, AnAITokenSaveWaitingForAKeyringOutlivesItsPage)
{
    using Status = SecretStore::Status;
    enum class How { madeElsewhere, discarded, reopened, anotherKept };
    const KeyringAnswersReset reset;
    AISettingsTab::Services services;
    services.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
    for (const How how : {How::madeElsewhere, How::discarded, How::reopened, How::anotherKept}) {
        SCOPED_TRACE(static_cast<int>(how));
        KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
        if (how == How::anotherKept) {
            KeychainStore::set("sk-ant-oat01-kept", KeychainStore::Account::anthropicOAuthAccessToken);
            secrets->setLocked(true);
            KeyringAnswers::shared().note(Status::locked);
        } else {
            secrets->setNoKeyring(true);
            KeyringAnswers::shared().setNoKeyring(true);
        }
        QCoreApplication::processEvents();
        KeyringNotice notice(*store);
        {
            AISettingsTab page(services);
            page.appeared();
            page.setFieldValue(QStringLiteral("sk-ant-api03-waits"));
            runTask(page.testConnection());
            page.save();
            ASSERT_TRUE(page.hasInterruptedSave());
            EXPECT_EQ(page.saveStatus(),
                AISettingsTab::interruptedSaveText(how == How::anotherKept ? Status::locked : Status::noKeyring, false));
        }
        ASSERT_TRUE(WaitingTokenSave::shared().isWaiting()) << "closing the page keeps the save";
        {
            // A quit now names it at the next start: the item and the kind, never the token.
            KeyringPromises::shared().recordAtQuit(WaitingTokenSave::shared().changesAtQuit());
            const auto record = UserDefaults::standard().value(KeyringPromises::recordKey());
            ASSERT_TRUE(record && record->isArray());
            const QByteArray text = QJsonDocument(record->toArray()).toJson(QJsonDocument::Compact);
            EXPECT_TRUE(text.contains("\"write\"") && text.contains("anthropicOAuthAccessToken")) << text.constData();
            EXPECT_FALSE(text.contains("sk-ant-api03-waits"));
            UserDefaults::standard().remove(KeyringPromises::recordKey());
        }
        SettingsView view(context(), *store);
        EXPECT_TRUE(view.waitingSaveLine()->isVisibleTo(&view));
        EXPECT_TRUE(notice.message().endsWith(WaitingTokenSave::closedLine())) << notice.message().toStdString();

        std::unique_ptr<AISettingsTab> reopened;
        int asked = 0;
        if (how == How::discarded) {
            view.waitingSaveLine()->findChild<QAbstractButton *>("discardWaitingSave")->click();
            EXPECT_FALSE(WaitingTokenSave::shared().isWaiting());
            EXPECT_FALSE(view.waitingSaveLine()->isVisibleTo(&view));
        }
        if (how == How::reopened) {
            reopened = std::make_unique<AISettingsTab>(services);
            QObject::connect(reopened.get(), &AISettingsTab::replaceQuestionRequested, [&] { ++asked; });
            reopened->appeared();
            EXPECT_EQ(reopened->saveStatus(), AISettingsTab::interruptedSaveText(Status::noKeyring, false));
            EXPECT_FALSE(view.waitingSaveLine()->isVisibleTo(&view)) << "the open page says it itself";
        }
        // The keyring is made (or unlocked) outside the page.
        if (how == How::anotherKept) {
            secrets->setLocked(false);
            KeyringAnswers::shared().note(Status::success);
        } else {
            secrets->setNoKeyring(false);
            KeyringAnswers::shared().setNoKeyring(false);
        }
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(WaitingTokenSave::shared().isWaiting());
        const SecretRead<QString> kept = AIClient::claudeToken();
        switch (how) {
        case How::madeElsewhere:
            EXPECT_EQ(kept, SecretRead<QString>::found("sk-ant-api03-waits"));
            EXPECT_EQ(notice.title(), "AI token saved");
            EXPECT_TRUE(notice.isGoodNews());
            break;
        case How::discarded:
            EXPECT_TRUE(kept.isNone());
            break;
        case How::reopened:
            EXPECT_EQ(asked, 0) << "nothing was kept to ask about";
            EXPECT_EQ(kept, SecretRead<QString>::found("sk-ant-api03-waits"));
            EXPECT_EQ(reopened->saveStatus(), "Saved to the system keyring.");
            break;
        case How::anotherKept:
            EXPECT_EQ(kept, SecretRead<QString>::found("sk-ant-oat01-kept")) << "never replaced unasked";
            EXPECT_EQ(notice.title(), "Change not made");
            EXPECT_TRUE(notice.message().contains("Settings \u2192 AI")) << notice.message().toStdString();
            break;
        }
        EXPECT_FALSE(view.waitingSaveLine()->isVisibleTo(&view));
    }
}

// A save waiting for the keyring is the profile's where it was made: another profile open meanwhile
// neither shows it nor gets the token; back in its profile it is made.
TEST_F(SettingsPagesTest, AWaitingAITokenSaveStaysWithItsProfile)
{
    const KeyringAnswersReset reset;
    KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
    secrets->setNoKeyring(true);
    KeyringAnswers::shared().setNoKeyring(true);
    QCoreApplication::processEvents();
    WaitingTokenSave::shared().wait(QStringLiteral("sk-ant-api03-personal"), SecretStore::Status::noKeyring);
    const ProfileSpace personal = ProfileSpace::current();
    ProfileSpace::setCurrent(ProfileSpace(QUuid::createUuid()));
    EXPECT_FALSE(WaitingTokenSave::shared().isWaiting());
    secrets->setNoKeyring(false);
    KeyringAnswers::shared().setNoKeyring(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(KeychainStore::readItem(KeychainStore::Account::anthropicOAuthAccessToken).isNone())
        << "nothing lands in the other profile";
    ProfileSpace::setCurrent(personal);
    ASSERT_TRUE(WaitingTokenSave::shared().isWaiting());
    WaitingTokenSave::shared().tryNow();
    EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found("sk-ant-api03-personal"));
    EXPECT_FALSE(WaitingTokenSave::shared().isWaiting());
}

// Every writer and deleter of a secret on the settings pages against a keyring that answers, is
// locked, does not answer, or answers a change late (the bound gave up on it; it lands or not):
// none says "failed" or "didn't keep" while the truth is "not confirmed", each says it couldn't
// confirm, and each tells the truth once the keyring answers again.
TEST_F(SettingsPagesTest, EverySecretWriteTellsNotConfirmedAsSuchAndThenWhatHappened)
{
    using Operation = InMemorySecretStore::Operation;
    enum class Keyring { answers, locked, notAnswering, lateLands, lateDropped };
    // One screen's write: `act` makes it, `said` is what the screen says, `made` whether the change
    // is in the keyring and the store.
    struct Screen
    {
        std::function<void()> act;
        std::function<QString()> said;
        std::function<bool()> made;
        std::shared_ptr<void> keep;
    };
    struct Writer
    {
        const char *name;
        Operation late;
        std::function<Screen()> open;
        const char *saved; // what it says once a late change is seen made
        const char *notMade; // part of what it says once a late change is seen not made
        bool madeAfterDropped; // the screen makes the change itself once the keyring answers
        // The keyrings whose refusal the screen's save waits out, making the save once it answers.
        std::vector<Keyring> waitedOut = {};
    };
    AISettingsTab::Services ai;
    ai.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
    const QByteArray token = "sk-ant-api03-new";
    const Writer writers[] = {
        {"AI token save", Operation::write,
            [&] {
                KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
                auto page = std::make_shared<AISettingsTab>(ai);
                page->appeared();
                page->setFieldValue(QString::fromUtf8(token));
                runTask(page->testConnection());
                return Screen {[page] { page->save(); }, [page] { return page->saveMessage().value_or(QString()); },
                    [token] {
                        const auto kept = KeychainStore::read(KeychainStore::Account::anthropicOAuthAccessToken);
                        return kept.isFound() && kept.value() == token;
                    },
                    page};
            },
            "Saved to the system keyring.", "didn't keep", false, {Keyring::locked}},
        {"AI token removal", Operation::remove,
            [&] {
                KeychainStore::set("sk-ant-oat01-old", KeychainStore::Account::anthropicOAuthAccessToken);
                auto page = std::make_shared<AISettingsTab>(ai);
                page->appeared();
                return Screen {[page] { page->remove(); }, [page] { return page->saveMessage().value_or(QString()); },
                    [] { return KeychainStore::readItem(KeychainStore::Account::anthropicOAuthAccessToken).isNone(); },
                    page};
            },
            "Removed.", "", true},
        {"credential deletion", Operation::remove,
            [&] {
                const auto apple = credential(CredentialType::appStoreConnect, QStringLiteral("Apple"), true);
                const QUuid id = apple->id();
                auto page = std::make_shared<CredentialsSettingsTab>(context(), *store);
                return Screen {[page, apple] {
                                   page->requestDelete(apple);
                                   page->confirmDelete();
                               },
                    [page] { return page->deleteError().value_or(QString()); },
                    [this, id] {
                        return !context().find<CredentialSet>(id) && CredentialSync::secretKept(id).isNone();
                    },
                    page};
            },
            "", "still has", false},
        {"credential wizard save", Operation::write,
            [&] {
                auto *model = new CredentialWizardModel(CredentialType::appStoreConnect, false, true, QString(), {});
                model->setKeyID(QStringLiteral("W3QH7KZ2RM"));
                model->setIssuerID(QStringLiteral("5b2e9f40-7c1a-4d38-9e6b-2a0f4c8d1e73"));
                model->setP8Text(settingstest::pem);
                auto closed = std::make_shared<int>(0);
                auto view = std::make_shared<CredentialWizardView>(
                    model, context(), nullptr, QStringLiteral("Save"), nullptr, [closed] { ++*closed; });
                return Screen {[view] { view->saveCredential(); },
                    [view, closed] {
                        return *closed ? QStringLiteral("closed") : view->saveError().value_or(QString());
                    },
                    [this] {
                        const auto all = context().fetch<CredentialSet>();
                        return all.size() == 1 && CredentialSync::secretKept(all.first()->id()).isFound();
                    },
                    view};
            },
            "closed", "didn't keep", false},
    };
    for (const Writer &writer : writers) {
        for (const Keyring keyring :
            {Keyring::answers, Keyring::locked, Keyring::notAnswering, Keyring::lateLands, Keyring::lateDropped}) {
            SCOPED_TRACE(std::string(writer.name) + " / keyring " + std::to_string(static_cast<int>(keyring)));
            secrets = std::make_shared<InMemorySecretStore>();
            SecretStore::setShared(secrets);
            for (const auto &c : context().fetch<CredentialSet>())
                context().remove(c.get());
            context().save();
            KeyringAnswers::shared().note(SecretStore::Status::success);
            QCoreApplication::processEvents();
            const Screen screen = writer.open();
            switch (keyring) {
            case Keyring::answers:
                break;
            case Keyring::locked:
                secrets->setLocked(true);
                break;
            case Keyring::notAnswering:
                secrets->setNotAnswering(true);
                break;
            case Keyring::lateLands:
            case Keyring::lateDropped:
                secrets->answerLate(writer.late);
                break;
            }
            screen.act();
            const QString said = screen.said();
            const bool late = keyring == Keyring::lateLands || keyring == Keyring::lateDropped;
            // A keyring that does not answer may be refused before anything is sent ("Nothing was
            // saved"); a change that was sent is never told as failed.
            if (late || keyring == Keyring::notAnswering) {
                for (const char *word : {"failed", "didn't keep", "wasn't deleted"})
                    EXPECT_FALSE(said.contains(word)) << word << " in: " << said.toStdString();
            }
            if (late) {
                EXPECT_TRUE(said.contains("couldn't confirm", Qt::CaseInsensitive)) << said.toStdString();
                EXPECT_FALSE(said.contains("not removed")) << said.toStdString();
            } else if (keyring != Keyring::notAnswering) {
                EXPECT_FALSE(said.contains("couldn't confirm", Qt::CaseInsensitive)) << said.toStdString();
            }

            secrets->setLocked(false);
            secrets->setNotAnswering(false);
            if (keyring == Keyring::lateLands)
                secrets->landLate();
            else if (keyring == Keyring::lateDropped)
                secrets->dropLate();
            // The window's quiet check hears the keyring answer again.
            KeyringAnswers::shared().note(SecretStore::shared()->state());
            QCoreApplication::processEvents();
            switch (keyring) {
            case Keyring::answers:
                EXPECT_TRUE(screen.made());
                break;
            case Keyring::locked:
            case Keyring::notAnswering: {
                // Nothing reached the keyring; a save that waited is made now.
                const bool waited = std::find(writer.waitedOut.begin(), writer.waitedOut.end(), keyring)
                    != writer.waitedOut.end();
                EXPECT_EQ(screen.made(), waited);
                break;
            }
            case Keyring::lateLands:
                EXPECT_TRUE(screen.made());
                EXPECT_EQ(screen.said(), writer.saved) << "a change that landed is told as made";
                break;
            case Keyring::lateDropped:
                EXPECT_EQ(screen.made(), writer.madeAfterDropped);
                EXPECT_FALSE(screen.said().contains("couldn't confirm", Qt::CaseInsensitive));
                EXPECT_TRUE(screen.said().contains(writer.notMade)) << screen.said().toStdString();
                break;
            }
        }
    }
}

TEST(AddKeysSheet, PasswordRules)
{
    struct Row
    {
        const char *name;
        QString password;
        QString confirmation;
        bool canAdd;
        bool mismatch;
    };
    const QString emoji8 = QString::fromUtf8("\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91"
                                             "\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91\xF0\x9F\x94\x91");
    const QList<Row> rows {
        {"seven characters", "abcdefg", "abcdefg", false, false},
        {"eight characters", "abcdefgh", "abcdefgh", true, false},
        {"eight emoji", emoji8, emoji8, true, false},
        {"eight accented letters, composed and decomposed", QStringLiteral("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"),
            QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"), true, false},
        {"empty confirmation", "abcdefgh", "", false, false},
        {"different confirmation", "abc", "abd", false, true},
        {"trailing blank", "abcdefgh", "abcdefgh ", false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AddKeysSheet::canAdd(row.password, row.confirmation, false), row.canAdd);
        EXPECT_EQ(AddKeysSheet::showsMismatch(row.password, row.confirmation), row.mismatch);
    }
    EXPECT_FALSE(AddKeysSheet::canAdd("abcdefgh", "abcdefgh", true)) << "not while working";
}

// The Backup row tells a failed copy as a failure (warning glyph, orange) with the notice's Retry,
// from the start of a run whose previous run left the failure, and while the copy is made again.
TEST_F(SettingsPagesTest, TheBackupRowTellsAFailedCopyAsAFailureWithRetry)
{
    auto clock = std::make_shared<testsupport::ManualClock>();
    VaultSync vault;
    vault.setClock(clock);
    vault.setPrinter([](const QString &) {});
    vault.setReporter([](const std::exception &, const QString &) {});
    int copies = 0;
    bool copyFails = false;
    vault.setUpload([&](std::shared_ptr<Project>) -> QCoro::Task<void> {
        ++copies;
        const std::shared_ptr<testsupport::ManualClock> keep = clock;
        co_await keep->sleep(std::chrono::seconds(1));
        if (copyFails)
            throw BrevanoError("The vault folder is full.", "ENOSPC");
    });
    UserDefaults::standard().setValue(VaultFolder::settingKey(), folders.path(QStringLiteral("Vault")));
    auto project = Project::make(
        QStringLiteral("App"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), QString());
    context().insert(project);
    context().save();
    const QString failure = QStringLiteral("\u201CApp\u201D couldn't be copied to your vault folder. The vault folder is full.");
    const QString healthy = QStringLiteral("Projects back up to your vault folder");

    SettingsHome::Services services;
    services.vault = [&vault]() -> VaultSync & { return vault; };
    SettingsHome home(context(), *store, services);
    SettingsHomeWidget page(&home, {});
    auto *backup = page.findChild<SettingsToggleRow *>(QStringLiteral("backup"));
    ASSERT_NE(backup, nullptr);
    auto *retry = backup->findChild<QPushButton *>(QStringLiteral("retryBackup"));
    auto *glyph = backup->findChild<SymbolIcon *>(QStringLiteral("statusIcon"));
    ASSERT_NE(retry, nullptr);
    ASSERT_NE(glyph, nullptr);

    const auto copyRuns = [&] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    const auto copyEnds = [&] {
        clock->advance(std::chrono::seconds(1));
        EXPECT_TRUE(uitest::waitUntil([&] { return !vault.isRetrying(); }));
    };
    struct State
    {
        const char *name;
        std::function<void()> reach;
        SectionStatus status;
        SettingsHome::BackupRetry retry;
    };
    const State states[] = {
        {"healthy", [] {}, {healthy, false, true}, SettingsHome::BackupRetry::hidden},
        {"at start, the previous run's copy failed and has not been tried yet",
            [&] {
                const QString id = project->id().toString(QUuid::WithoutBraces);
                UserDefaults::standard().setValue(VaultSync::leftOverKey(), QJsonArray {id});
                UserDefaults::standard().setValue(VaultSync::failedKey(),
                    QJsonArray {QJsonObject {{"id", id}, {"name", "App"}, {"message", "The vault folder is full."}}});
                vault.resume(context());
            },
            {failure, true, false}, SettingsHome::BackupRetry::shown},
        {"its Retry makes the copy again", [&] {
                copyFails = true;
                retry->click();
                copyRuns();
            },
            {failure, true, false}, SettingsHome::BackupRetry::busy},
        {"it failed again", [&] { copyEnds(); }, {failure, true, false}, SettingsHome::BackupRetry::shown},
        {"Retry once the cause is gone", [&] {
                copyFails = false;
                retry->click();
                copyRuns();
                copyEnds();
            },
            {healthy, false, true}, SettingsHome::BackupRetry::hidden},
    };
    for (const State &state : states) {
        SCOPED_TRACE(state.name);
        state.reach();
        EXPECT_EQ(home.backupSwitchStatus(), state.status);
        EXPECT_EQ(home.backupRetry(), state.retry);
        EXPECT_EQ(backup->statusText(), state.status.text);
        EXPECT_EQ(glyph->name(), state.status.rowSymbol());
        EXPECT_EQ(glyph->color(), state.status.rowColor());
        EXPECT_EQ(retry->isVisibleTo(backup), state.retry != SettingsHome::BackupRetry::hidden);
        EXPECT_EQ(retry->isEnabled(), state.retry == SettingsHome::BackupRetry::shown);
    }
    EXPECT_EQ(copies, 2);
    EXPECT_FALSE(UserDefaults::standard().contains(VaultSync::failedKey()));
}

// Choosing or changing the vault folder in a running program takes effect at once: every project
// gets a copy in the new folder without being edited. The Backup row shows the folder and changes
// it. A copy that fails says so, naming the project, on the Backup row and in the window until a
// copy of that project succeeds; a new folder starts with a clean slate.
TEST_F(SettingsPagesTest, ChoosingOrChangingTheVaultFolderTakesEffectAtOnce)
{
    kittest::RecordedFilePicks picks;
    auto clock = std::make_shared<testsupport::ManualClock>();
    VaultSync vault;
    vault.setClock(clock);
    vault.setPrinter([](const QString &) {});
    vault.setReporter([](const std::exception &, const QString &) {});
    SettingsHome::Services services;
    services.vault = [&vault]() -> VaultSync & { return vault; };
    SettingsHome home(context(), *store, services);
    SettingsHomeWidget page(&home, {});
    auto *backup = page.findChild<SettingsToggleRow *>(QStringLiteral("backup"));
    ASSERT_NE(backup, nullptr);
    VaultNoticeWidget notice(vault);
    auto project = Project::make(
        QStringLiteral("App"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), QString());
    context().insert(project);
    context().save();
    // Asked before any folder is chosen: the answer "none" must not stick.
    EXPECT_FALSE(runTask(ICloudVault::refreshContainer()));
    EXPECT_FALSE(home.vaultFolderText());
    EXPECT_TRUE(backup->findChild<QWidget *>(QStringLiteral("pathLine"))->isHidden());

    const auto copyAfterDebounce = [&] {
        EXPECT_TRUE(vault.hasPending(project->id()));
        clock->advance(VaultSync::debounce);
        // Copied (nothing left to run), or failed (and waiting for its next try).
        EXPECT_TRUE(uitest::waitUntil([&] {
            return vault.failures().isEmpty() ? vault.taskCount() == 0 : !vault.isRetrying();
        }));
    };
    const QString copyName = QStringLiteral("/Projects/") + ProfileSpace::lowerID(project->id()) + QStringLiteral("/project.json");
    // A file where the folder should be: no copy can be made there.
    const QString notAFolder = folders.path(QStringLiteral("NotAFolder"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    runTask(home.setVaultFolder(notAFolder));
    copyAfterDebounce();
    ASSERT_TRUE(vault.failure());
    EXPECT_TRUE(vault.failure()->startsWith(QStringLiteral("\u201CApp\u201D couldn't be copied to your vault folder. ")));
    EXPECT_EQ(home.backupSwitchStatus(), (SectionStatus {*vault.failure(), true, false}));
    EXPECT_EQ(backup->statusText(), *vault.failure());
    EXPECT_TRUE(notice.shown());
    EXPECT_EQ(notice.messageLabel()->text(), *vault.failure());
    EXPECT_EQ(backup->pathText(), QDir::toNativeSeparators(notAFolder));
    EXPECT_FALSE(backup->findChild<QWidget *>(QStringLiteral("pathLine"))->isHidden());
    // Retry tries it again at once; it still fails, and says so still.
    EXPECT_TRUE(notice.retryButton()->isEnabled());
    notice.retryButton()->click();
    EXPECT_TRUE(uitest::waitUntil([&] { return !vault.isRetrying(); }));
    EXPECT_TRUE(notice.shown());

    for (const QString &name : {QStringLiteral("First"), QStringLiteral("Second")}) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = folders.path(name);
        QDir().mkpath(folder);
        backup->findChild<QAbstractButton *>(QStringLiteral("pathButton"))->click();
        ASSERT_FALSE(picks.requests.isEmpty());
        EXPECT_EQ(picks.requests.last().request.mode, FilePicker::Mode::folders);
        picks.choose({QUrl::fromLocalFile(folder)});
        ASSERT_TRUE(uitest::waitUntil([&] { return !home.isChoosingFolder(); }));
        EXPECT_FALSE(vault.failure()) << "the new folder starts with a clean slate";
        EXPECT_EQ(backup->pathText(), QDir::toNativeSeparators(folder));
        copyAfterDebounce();
        EXPECT_TRUE(QFileInfo::exists(folder + copyName));
        EXPECT_EQ(home.backupSwitchStatus(), (SectionStatus {"Projects back up to your vault folder", false, true}));
        EXPECT_FALSE(notice.shown());
    }

    // Switched off and on again: a first copy of every project goes at once, too.
    home.setBackupEnabled(false);
    EXPECT_FALSE(vault.hasPending(project->id()));
    QFile::remove(folders.path(QStringLiteral("Second")) + copyName);
    home.setBackupEnabled(true);
    copyAfterDebounce();
    EXPECT_TRUE(QFileInfo::exists(folders.path(QStringLiteral("Second")) + copyName));
}

// A folder at the vault folder's place that is not the vault (another drive, or one of an earlier
// version that proves nothing) gets no copy: the Backup row and the window's notice say why and
// offer Choose Vault Folder…; choosing the folder there confirms it, and the copies go in.
TEST_F(SettingsPagesTest, AFolderThatIsNotTheVaultOffersChooseVaultFolder)
{
    kittest::RecordedFilePicks picks;
    auto clock = std::make_shared<testsupport::ManualClock>();
    VaultSync vault;
    vault.setClock(clock);
    vault.setPrinter([](const QString &) {});
    vault.setReporter([](const std::exception &, const QString &) {});
    SettingsHome::Services services;
    services.vault = [&vault]() -> VaultSync & { return vault; };
    SettingsHome home(context(), *store, services);
    SettingsHomeWidget page(&home, {});
    auto *backup = page.findChild<SettingsToggleRow *>(QStringLiteral("backup"));
    ASSERT_NE(backup, nullptr);
    auto *choose = backup->findChild<QPushButton *>(QStringLiteral("chooseVaultFolder"));
    auto *retry = backup->findChild<QPushButton *>(QStringLiteral("retryBackup"));
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(retry, nullptr);
    VaultNoticeWidget notice(vault);
    auto project = Project::make(QStringLiteral("App"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), QString());
    context().insert(project);
    context().save();
    const QString folder = folders.path(QStringLiteral("Vault"));
    const QString copy = folder + QStringLiteral("/Projects/") + ProfileSpace::lowerID(project->id());
    const auto copyNow = [&] {
        vault.retryFailed();
        if (vault.hasPending(project->id()))
            clock->advance(VaultSync::debounce);
        EXPECT_TRUE(uitest::waitUntil([&] {
            return vault.failures().isEmpty() ? vault.taskCount() == 0 : !vault.isRetrying();
        }));
    };
    const auto entries = [&folder] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    const struct
    {
        const char *name;
        std::function<void()> reach;
        QString told; // the cause the row names
        bool retries; // whether trying again can settle it
    } rows[] = {
        {"another drive at the vault folder's place",
            [&] {
                QDir().mkpath(folder);
                runTask(home.setVaultFolder(folder));
                copyNow();
                ASSERT_TRUE(QFileInfo::exists(copy + QStringLiteral("/project.json")));
                // The drive swapped for one with nothing of the vault on it.
                QDir(folder).removeRecursively();
                QDir().mkpath(folder);
                vault.schedule(project);
            },
            QStringLiteral("The folder at the vault folder's place doesn't carry the vault's mark (its hidden file "
                           "\u201C.brevano-vault\u201D): it may be another drive, or the mark was removed. Nothing was "
                           "copied to it. Connect the vault's drive, or choose the vault folder again to mark it anew."),
            true},
        {"a folder of an earlier version that proves nothing",
            [&] {
                QDir(folder).removeRecursively();
                QDir().mkpath(folder);
                UserDefaults::standard().remove(VaultFolder::volumeKey());
                UserDefaults::standard().setValue(VaultFolder::settingKey(), folder);
                vault.schedule(project);
            },
            QStringLiteral("Brevano can't be sure the vault folder is the one you chose: it holds no backups yet, and "
                           "its drive may not be connected. Nothing was copied. Choose the vault folder again to "
                           "confirm it."),
            false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.reach();
        copyNow();
        const QString failure = QStringLiteral("\u201CApp\u201D couldn't be copied to your vault folder. ") + row.told;
        EXPECT_EQ(home.backupSwitchStatus(), (SectionStatus {failure, true, false}));
        EXPECT_EQ(backup->statusText(), failure);
        EXPECT_TRUE(home.backupAsksForFolder());
        EXPECT_TRUE(choose->isVisibleTo(backup));
        EXPECT_EQ(retry->isVisibleTo(backup), row.retries) << "only where the right drive may come back";
        EXPECT_EQ(notice.findChild<QWidget *>(QStringLiteral("retryBackup"))->isVisibleTo(&notice), row.retries);
        EXPECT_FALSE(backup->findChild<QWidget *>(QStringLiteral("pathButton"))->isVisibleTo(backup))
            << "no Change… beside Choose Vault Folder…";
        EXPECT_TRUE(notice.shown());
        EXPECT_TRUE(notice.chooseButton()->isVisibleTo(&notice));
        EXPECT_EQ(entries(), QStringList()) << "nothing is written into it";

        // The user confirms the folder: it is marked and gets its copy.
        choose->click();
        ASSERT_FALSE(picks.requests.isEmpty());
        EXPECT_EQ(picks.requests.last().request.mode, FilePicker::Mode::folders);
        picks.choose({QUrl::fromLocalFile(folder)});
        ASSERT_TRUE(uitest::waitUntil([&] { return !home.isChoosingFolder(); }));
        copyNow();
        EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("/project.json")));
        EXPECT_EQ(home.backupSwitchStatus(), (SectionStatus {"Projects back up to your vault folder", false, true}));
        EXPECT_FALSE(home.backupAsksForFolder());
        EXPECT_FALSE(choose->isVisibleTo(backup));
        EXPECT_FALSE(notice.shown());
    }
}

// Each refusal of a copy offers only the buttons that can settle it: Retry where the vault's drive
// may come back (drawn as the secondary answer beside Choose Vault Folder…), Choose Vault Folder…
// alone where only choosing the folder again (or moving an item away) helps, Retry alone where the
// folder itself refused.
TEST_F(SettingsPagesTest, AVaultRefusalOffersOnlyTheButtonsThatCanHelp)
{
    using State = VaultFolder::Mark::State;
    const QString folder = folders.path(QStringLiteral("Vault"));
    QDir().mkpath(folder);
    const struct
    {
        const char *name;
        std::optional<State> found; // nothing: the folder refused the write
        bool chooses;
        bool retries;
    } rows[] = {
        {"another drive's mark", State::carried, true, true},
        {"no mark", State::missing, true, true},
        {"a damaged mark", State::damaged, true, false},
        {"an item of the user's at the mark's name", State::foreign, true, false},
        {"a full disk", std::nullopt, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        VaultSync vault;
        vault.setClock(std::make_shared<testsupport::ManualClock>());
        vault.setPrinter([](const QString &) {});
        vault.setReporter([](const std::exception &, const QString &) {});
        const std::optional<State> found = row.found;
        vault.setUpload([found, folder](std::shared_ptr<Project>) -> QCoro::Task<void> {
            if (found)
                throw VaultFolder::refusal(folder, VaultFolder::Mark {*found, QStringLiteral("another")},
                    VaultFolder::Purpose::copy);
            throw BrevanoError(QStringLiteral("The vault folder could not be written."), QStringLiteral("ENOSPC"));
            co_return;
        });
        SettingsHome::Services services;
        services.vault = [&vault]() -> VaultSync & { return vault; };
        SettingsHome home(context(), *store, services);
        runTask(home.setVaultFolder(folder));
        SettingsHomeWidget page(&home, {});
        auto *backup = page.findChild<SettingsToggleRow *>(QStringLiteral("backup"));
        ASSERT_NE(backup, nullptr);
        VaultNoticeWidget notice(vault);
        auto project = Project::make(QStringLiteral("App"), {TargetPlatform::ios},
            {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), QString());
        context().insert(project);
        context().save();
        QCoro::waitFor(vault.uploadNow(project, project->id()));
        ASSERT_TRUE(vault.failure());

        EXPECT_TRUE(notice.shown());
        EXPECT_EQ(notice.chooseButton()->isVisibleTo(&notice), row.chooses);
        EXPECT_EQ(notice.retryButton()->isVisibleTo(&notice), row.retries);
        EXPECT_EQ(notice.findChild<QWidget *>(QStringLiteral("retryBackup")), notice.retryButton());
        if (row.retries) {
            EXPECT_EQ(qobject_cast<BrandSecondaryButton *>(notice.retryButton()) != nullptr, row.chooses)
                << "secondary beside Choose Vault Folder\u2026, the notice's own answer alone";
        }
        int shownRetries = 0;
        for (auto *button : notice.findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Retry") && button->isVisibleTo(&notice))
                ++shownRetries;
        }
        EXPECT_EQ(shownRetries, row.retries ? 1 : 0);
        EXPECT_EQ(backup->findChild<QPushButton *>(QStringLiteral("chooseVaultFolder"))->isVisibleTo(backup), row.chooses);
        EXPECT_EQ(backup->statusButton(QStringLiteral("Retry"))->isVisibleTo(backup), row.retries);
        vault.clearFailure();
        context().remove(project.get());
        context().save();
    }
}

// A damaged mark stops the copies and says so, never with a tick; choosing the same folder again,
// as the row offers, puts a new mark in its place and the copies go on. Where the folder cannot be
// marked (something of the user's stands at the mark's name), the row tells why at once, before
// any copy has been tried, and never shows the tick.
TEST_F(SettingsPagesTest, ADamagedMarkIsMendedByChoosingTheFolderAgain)
{
    kittest::RecordedFilePicks picks;
    auto clock = std::make_shared<testsupport::ManualClock>();
    VaultSync vault;
    vault.setClock(clock);
    vault.setPrinter([](const QString &) {});
    vault.setReporter([](const std::exception &, const QString &) {});
    SettingsHome::Services services;
    services.vault = [&vault]() -> VaultSync & { return vault; };
    SettingsHome home(context(), *store, services);
    SettingsHomeWidget page(&home, {});
    auto *backup = page.findChild<SettingsToggleRow *>(QStringLiteral("backup"));
    ASSERT_NE(backup, nullptr);
    auto *choose = backup->findChild<QPushButton *>(QStringLiteral("chooseVaultFolder"));
    ASSERT_NE(choose, nullptr);
    auto project = Project::make(QStringLiteral("App"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), QString());
    context().insert(project);
    context().save();
    const QString folder = folders.path(QStringLiteral("Vault"));
    const QString mark = folder + QStringLiteral("/") + VaultFolder::markFileName();
    const QString copy = folder + QStringLiteral("/Projects/") + ProfileSpace::lowerID(project->id());
    const SectionStatus healthy {QStringLiteral("Projects back up to your vault folder"), false, true};
    const auto copyNow = [&] {
        vault.retryFailed();
        if (vault.hasPending(project->id()))
            clock->advance(VaultSync::debounce);
        EXPECT_TRUE(uitest::waitUntil([&] {
            return vault.failures().isEmpty() ? vault.taskCount() == 0 : !vault.isRetrying();
        }));
    };
    const auto pickFolder = [&] {
        choose->click();
        ASSERT_FALSE(picks.requests.isEmpty());
        picks.choose({QUrl::fromLocalFile(folder)});
        ASSERT_TRUE(uitest::waitUntil([&] { return !home.isChoosingFolder(); }));
    };
    QDir().mkpath(folder);
    runTask(home.setVaultFolder(folder));
    copyNow();
    ASSERT_TRUE(QFileInfo::exists(copy + QStringLiteral("/project.json")));
    EXPECT_EQ(home.backupSwitchStatus(), healthy);

    // A fault leaves the mark cut short.
    {
        QFile damaged(mark);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("{\"vau");
    }
    vault.schedule(project);
    copyNow();
    const QString told = QStringLiteral("\u201CApp\u201D couldn't be copied to your vault folder. The vault folder's mark "
                                        "(its hidden file \u201C.brevano-vault\u201D) is damaged, so Brevano can't tell "
                                        "the folder is the one you chose. Nothing was copied to it. Choose the vault "
                                        "folder again to mend the mark.");
    EXPECT_EQ(home.backupSwitchStatus(), (SectionStatus {told, true, false}));
    EXPECT_TRUE(choose->isVisibleTo(backup));

    pickFolder();
    EXPECT_NE(home.backupSwitchStatus().text, QStringLiteral("The vault folder could not be written. File exists."));
    copyNow();
    EXPECT_EQ(home.backupSwitchStatus(), healthy);
    EXPECT_FALSE(choose->isVisibleTo(backup));
    EXPECT_EQ(VaultFolder::markIn(folder), VaultFolder::record(folder)->mark) << "a new mark in the damaged one's place";

    // A folder of the user's at the mark's name is never replaced: the row tells why at once.
    ASSERT_TRUE(QFile::remove(mark));
    ASSERT_TRUE(QDir().mkpath(mark + QStringLiteral("/notes")));
    pickFolder();
    const SectionStatus status = home.backupSwitchStatus();
    EXPECT_TRUE(status.text.startsWith(QStringLiteral("Something that isn't Brevano's mark stands at"))) << status.text.toStdString();
    EXPECT_NE(status, healthy) << "no tick before the copies are tried";
    EXPECT_EQ(backup->statusText(), status.text);
    EXPECT_TRUE(choose->isVisibleTo(backup));
    copyNow();
    EXPECT_NE(home.backupSwitchStatus(), healthy);
    EXPECT_TRUE(home.backupSwitchStatus().text.contains(QStringLiteral("Move that item away")));
    EXPECT_TRUE(QFileInfo(mark + QStringLiteral("/notes")).isDir());

    // Moved away and chosen again: marked, and copied.
    ASSERT_TRUE(QDir(mark).removeRecursively());
    pickFolder();
    copyNow();
    EXPECT_EQ(home.backupSwitchStatus(), healthy);
}

// A row's status breaks between words, never inside one or before a closing bracket; one too
// long for its lines is cut in the middle and still breaks between words.
TEST(SettingsRowStatus, LinesBreakBetweenWordsAndALongTextIsCutInTheMiddle)
{
    const QString texts[] = {SecretStore::describe(SecretStore::Status::notAnswering),
        SecretStore::describe(SecretStore::Status::unavailable)};
    for (const QString &text : texts) {
        for (const int width : {360, 420, 520, 640, 900, 1400}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(text.left(24)).arg(width).toStdString());
            SettingsRow row(QStringLiteral("sparkles"), QStringLiteral("AI"), SectionStatus {text, true}, std::nullopt,
                RowAccessory::chevron, 2, true);
            row.resize(width, row.heightForWidth(width));
            row.show();
            QCoreApplication::processEvents();
            const QStringList lines = row.statusLines();
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_LE(lines.size(), 2);
            for (const QString &line : lines)
                EXPECT_FALSE(line.startsWith(QLatin1Char(')')) || line.startsWith(QLatin1Char('.'))) << line.toStdString();
            const QString joined = lines.join(QLatin1Char(' '));
            if (!joined.contains(QChar(0x2026))) {
                EXPECT_EQ(joined, text) << "broken only where a space was";
                continue;
            }
            // Cut: the beginning and the end are kept whole, words included.
            const QStringList words = text.split(QLatin1Char(' '));
            EXPECT_TRUE(lines.first().startsWith(words.first() + QLatin1Char(' ')));
            EXPECT_TRUE(lines.last().endsWith(QLatin1Char(' ') + words.last()));
            for (const QString &line : lines) {
                for (const QString &word : line.split(QLatin1Char(' ')))
                    EXPECT_TRUE(word.contains(QChar(0x2026)) || words.contains(word)) << word.toStdString();
            }
        }
    }
}

// A folder named in a switch row's status wraps as one word: the status offers no break after a
// slash the path goes on from, and still reads as given.
TEST(SettingsRowStatus, AFolderInASwitchRowsStatusNeverBreaksAfterASlash)
{
    const QString text = QStringLiteral("\u201CSample App\u201D couldn't be copied to your vault folder. There is no "
                                        "space left on the disk that holds \u201C/media/backup/Brevano Vault\u201D: "
                                        "free some space first. Or / none.");
    SettingsToggleRow row(QStringLiteral("icloud"), QStringLiteral("Backup"), SectionStatus {text, true}, std::nullopt);
    EXPECT_EQ(row.statusText(), text);
    const QString shown = row.findChild<QLabel *>(QStringLiteral("status"))->text();
    QString plain = shown;
    EXPECT_EQ(plain.remove(QChar(0x2060)), text);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < shown.size(); at = breaks.toNextBoundary()) {
        const QString before = shown.left(at).remove(QChar(0x2060));
        EXPECT_FALSE(before.endsWith(QLatin1Char('/'))) << "a break after " << before.right(12).toStdString();
    }
}
