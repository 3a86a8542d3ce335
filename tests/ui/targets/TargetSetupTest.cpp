#include "tests/ui/git/GitTestSupport.h"
#include "tests/support/KeptSecret.h"
#include "tests/support/StandIns.h"

#include "app/github/KeystoreFileDocument.h"
#include "app/core/KeyringAnswers.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SecretRecordCoding.h"
#include "app/core/SecretRead.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/FilePicker.h"
#include "app/ui/targets/TargetDeletion.h"
#include "app/ui/targets/TargetScreens.h"
#include "app/ui/targets/TargetSetupView.h"
#include "app/ui/targets/TargetWorkflowText.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

using gittest::GitScreenTest;
using testsupport::runTask;
using Kind = GitHubPipelineSetup::StepStatus::Kind;

namespace {

class TargetSetupTest : public GitScreenTest
{
protected:
    void SetUp() override
    {
        GitScreenTest::SetUp();
        github.setUser(QStringLiteral("octocat"), 1);
        github.addRepo(QStringLiteral("octo"), QStringLiteral("shop"));
        githubAccount = account(QStringLiteral("Work"), QStringLiteral("octocat"));
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), githubAccount->id());
    }

    std::shared_ptr<CredentialSet> storeKey(CredentialType type, const QString &name, int minutesAgo,
        std::optional<QByteArray> secret = std::nullopt)
    {
        auto made = CredentialSet::make(name, type, QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        if (type == CredentialType::appStoreConnect) {
            made->setAscKeyID(QStringLiteral("KEY123"));
            made->setAscIssuerID(QStringLiteral("issuer-1"));
        }
        context().insert(made);
        if (secret)
            CredentialSync::writeSecret(*secret, made->id());
        return made;
    }

    std::shared_ptr<ReleaseTarget> shopTarget(ReleasePlatform platform)
    {
        ReleaseTarget::Setup setup;
        setup.platform = platform;
        setup.displayName = QStringLiteral("Shop");
        setup.githubAccountID = githubAccount->id();
        setup.repoFullName = QStringLiteral("octo/shop");
        setup.repoOwner = QStringLiteral("octo");
        setup.repoName = QStringLiteral("shop");
        setup.defaultBranch = QStringLiteral("main");
        auto made = ReleaseTarget::make(setup);
        context().insert(made);
        return made;
    }

    std::unique_ptr<TargetSetupView> screen(const std::shared_ptr<ReleaseTarget> &target, TargetSetupView::Services services = {})
    {
        if (!services.generateKeystore) {
            services.generateKeystore = [this](QString alias, QString password) -> QCoro::Task<QByteArray> {
                generated.append({alias, password});
                if (generatorFails)
                    throw BrevanoError(QStringLiteral("Keystore key generation failed: no entropy"));
                co_return QByteArray("PKCS12-bytes");
            };
        }
        auto view = std::make_unique<TargetSetupView>(context(), target, [this] { ++dismissed; }, services);
        view->loadSavedValues();
        return view;
    }

    // The Android form filled as a user would before the run.
    void fillAndroid(TargetSetupView &view)
    {
        view.setPackageName(QStringLiteral("com.shop.app"));
        runTask(view.createKeystore());
        ASSERT_TRUE(view.takePendingExport().has_value());
    }

    QMap<QString, QString> openedSecrets()
    {
        QMap<QString, QString> opened;
        const auto stored = github.secrets();
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            opened.insert(it.key(), QString::fromUtf8(github.open(it.value().first).value_or("?")));
        return opened;
    }

    QStringList stepKeys(const TargetSetupView &view)
    {
        QStringList keys;
        for (const auto &step : view.orderedSteps())
            keys << step.key;
        return keys;
    }

    std::shared_ptr<CredentialSet> githubAccount;
    QList<std::pair<QString, QString>> generated;
    bool generatorFails = false;
    int dismissed = 0;
};

} // namespace

TEST_F(TargetSetupTest, LoadTakesTheTargetTheNewestMatchingCredentialAndTheSavedKeystore)
{
    storeKey(CredentialType::appStoreConnect, QStringLiteral("Apple"), 0);
    storeKey(CredentialType::googlePlay, QStringLiteral("Play old"), 30);
    const auto newer = storeKey(CredentialType::googlePlay, QStringLiteral("Play new"), 10);
    auto target = shopTarget(ReleasePlatform::android);
    target->setAndroidKeyAlias(QStringLiteral("from-target"));
    ReleaseKeystore {QStringLiteral("QUJD"), QStringLiteral("store-pw"), QStringLiteral("key-pw"), QStringLiteral("saved-alias")}
        .save(target->id());

    auto view = screen(target);
    EXPECT_EQ(view->storeCredentialID(), newer->id());
    QStringList offered;
    for (const auto &credential : view->storeCredentials())
        offered << credential->name();
    EXPECT_EQ(offered, (QStringList {"Play new", "Play old"}));
    EXPECT_EQ(view->keyAlias(), "saved-alias");
    EXPECT_EQ(view->keystoreFileName(), QStringLiteral("saved keystore"));
    EXPECT_EQ(view->storePassword(), "store-pw");
    EXPECT_EQ(view->moduleGradlePath(), ":app");
    EXPECT_EQ(view->scheme(), "shop"); // no scheme: the repository's name

    // Edits that were not written back give way to the stored values when the screen shows again.
    view->setPackageName(QStringLiteral("typed"));
    view->loadSavedValues();
    EXPECT_EQ(view->packageName(), "");
}

TEST_F(TargetSetupTest, TheButtonNeedsBothCredentialsAndThePlatformsFields)
{
    const auto apple = storeKey(CredentialType::appStoreConnect, QStringLiteral("Apple"), 0);
    auto target = shopTarget(ReleasePlatform::ios);
    auto view = screen(target);
    view->setTeamID(QStringLiteral("   "));
    EXPECT_FALSE(view->canSetUp()); // no team ID anywhere
    apple->setAscTeamName(QStringLiteral("TEAM42"));
    EXPECT_EQ(view->resolvedTeamID(), "TEAM42");
    EXPECT_EQ(view->teamIDShown(), "   ");
    EXPECT_TRUE(view->canSetUp());
    view->setScheme(QStringLiteral(" \t"));
    EXPECT_FALSE(view->canSetUp());
    view->setScheme(QStringLiteral("Shop"));
    view->setStoreCredentialID(QUuid::createUuid()); // a credential that no longer exists
    EXPECT_FALSE(view->canSetUp());
    view->setStoreCredentialID(apple->id());
    target->setGithubAccountID(QUuid::createUuid()); // the account was disconnected
    EXPECT_FALSE(view->canSetUp());

    storeKey(CredentialType::googlePlay, QStringLiteral("Play"), 0);
    auto android = shopTarget(ReleasePlatform::android);
    auto androidView = screen(android);
    androidView->setPackageName(QStringLiteral("com.shop"));
    EXPECT_FALSE(androidView->canSetUp()); // no keystore yet
    runTask(androidView->createKeystore());
    EXPECT_TRUE(androidView->canSetUp());
    androidView->setKeyAlias(QStringLiteral("  "));
    EXPECT_FALSE(androidView->canSetUp());
}

TEST_F(TargetSetupTest, AppleRunCommitsTheWorkflowAndStoresSecretsAndVariables)
{
    const auto apple = storeKey(CredentialType::appStoreConnect, QStringLiteral("Apple"), 0);
    apple->setAscTeamName(QStringLiteral("TEAM42"));
    // A key file still in the older keychain is moved across and used.
    secrets->seed(SecretStore::Keychain::legacy, {CredentialSync::secretService(), apple->id().toString(QUuid::WithoutBraces).toUpper(),
                                                     "-----BEGIN PRIVATE KEY-----", false});
    auto target = shopTarget(ReleasePlatform::ios);
    auto view = screen(target);
    view->setTeamID(QStringLiteral(" "));
    ASSERT_TRUE(view->canSetUp());

    runTask(view->setUpAutomation());

    EXPECT_EQ(stepKeys(*view),
        (QStringList {"workflow", "publicKey", "secret:ASC_KEY_ID", "secret:ASC_ISSUER_ID", "secret:ASC_API_KEY_BASE64",
            "variable:XCODE_VERSION", "variable:SCHEME", "variable:BUNDLE_ID", "variable:TEAM_ID", "variable:EXPORT_METHOD"}));
    EXPECT_EQ(view->orderedSteps().first().title, "Commit release-ios.yml");
    EXPECT_FALSE(view->isRunning());
    EXPECT_TRUE(view->finished());

    const auto writes = github.contentWrites();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].first, ".github/workflows/release-ios.yml");
    EXPECT_EQ(writes[0].second.value("message").toString(), "Add iOS release workflow");
    EXPECT_EQ(writes[0].second.value("branch").toString(), "main");
    EXPECT_EQ(QByteArray::fromBase64(writes[0].second.value("content").toString().toLatin1()),
        TargetWorkflowText::appleSetUp().toUtf8());
    const auto put = github.server().requests("PUT", "/repos/octo/shop/contents/.*");
    ASSERT_EQ(put.size(), 1);
    EXPECT_EQ(put[0].header("Authorization"), "Bearer " + testsupport::FakeGitHub::token().toUtf8());

    const auto opened = openedSecrets();
    EXPECT_EQ(opened.value("ASC_KEY_ID"), "KEY123");
    EXPECT_EQ(opened.value("ASC_ISSUER_ID"), "issuer-1");
    EXPECT_EQ(opened.value("ASC_API_KEY_BASE64"), QByteArray("-----BEGIN PRIVATE KEY-----").toBase64());
    const auto variables = github.variables();
    EXPECT_EQ(variables.value("TEAM_ID"), "TEAM42");
    EXPECT_EQ(variables.value("BUNDLE_ID"), "");
    EXPECT_EQ(variables.value("SCHEME"), "shop");
    EXPECT_EQ(variables.value("XCODE_VERSION"), "26.0");
    EXPECT_TRUE(github.dispatches().isEmpty());
    EXPECT_EQ(testsupport::keptSecret(apple->id()), QByteArray("-----BEGIN PRIVATE KEY-----"));
    // Nothing reaches the target before the finish.
    EXPECT_FALSE(target->isSetUp());
}

TEST_F(TargetSetupTest, AKeyWithoutItsFileSkipsThatSecret)
{
    storeKey(CredentialType::appStoreConnect, QStringLiteral("Apple"), 0);
    auto view = screen(shopTarget(ReleasePlatform::ios));
    view->setTeamID(QStringLiteral("TEAM"));
    runTask(view->setUpAutomation());
    EXPECT_FALSE(stepKeys(*view).contains("secret:ASC_API_KEY_BASE64"));
    EXPECT_TRUE(view->finished());
}

TEST_F(TargetSetupTest, AFailedStepStopsTheRunAndTryAgainStartsOver)
{
    storeKey(CredentialType::appStoreConnect, QStringLiteral("Apple"), 0, QByteArray("p8"));
    auto view = screen(shopTarget(ReleasePlatform::ios));
    view->setTeamID(QStringLiteral("TEAM"));
    github.server().enqueue("GET", "/repos/octo/shop/actions/secrets/public-key",
        testsupport::FakeResponse::json(500, R"({"message":"Server Error"})"));

    runTask(view->setUpAutomation());
    EXPECT_EQ(view->status("workflow").kind(), Kind::done);
    EXPECT_EQ(view->status("publicKey").kind(), Kind::failed);
    EXPECT_EQ(view->status("secret:ASC_KEY_ID").kind(), Kind::pending);
    ASSERT_TRUE(view->failedStepMessage());
    EXPECT_FALSE(view->failedStepMessage()->isEmpty());
    EXPECT_FALSE(view->finished());
    EXPECT_TRUE(github.secrets().isEmpty());

    view->resetRun();
    EXPECT_TRUE(view->orderedSteps().isEmpty());
    EXPECT_TRUE(view->canSetUp());
    runTask(view->setUpAutomation());
    EXPECT_TRUE(view->finished());
    const auto writes = github.contentWrites();
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[1].second.value("message").toString(), "Update iOS release workflow");
}

TEST_F(TargetSetupTest, AndroidRunStoresTheKeystoreRecordFirst)
{
    storeKey(CredentialType::googlePlay, QStringLiteral("Play"), 0, QByteArray(R"({"type":"service_account"})"));
    auto target = shopTarget(ReleasePlatform::android);
    auto view = screen(target);
    fillAndroid(*view);
    view->setKeyAlias(QStringLiteral(" shop "));

    runTask(view->setUpAutomation());
    EXPECT_TRUE(view->finished());
    const auto record = ReleaseKeystore::read(target->id()).valueOrThrow();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->jksBase64, QString::fromLatin1(QByteArray("PKCS12-bytes").toBase64()));
    EXPECT_EQ(record->keyAlias, " shop "); // stored as typed, sent trimmed
    const auto opened = openedSecrets();
    EXPECT_EQ(opened.value("ANDROID_KEY_ALIAS"), "shop");
    EXPECT_EQ(opened.value("ANDROID_STORE_PASSWORD"), record->storePassword);
    EXPECT_EQ(opened.value("PLAY_SERVICE_ACCOUNT_JSON"), R"({"type":"service_account"})");
    EXPECT_EQ(github.variables().value("GRADLE_TASK"), "bundleRelease");
    EXPECT_EQ(github.variables().value("GRADLE_MODULE"), ":app");
    EXPECT_EQ(github.contentWrites().first().first, ".github/workflows/release-android.yml");
}

TEST_F(TargetSetupTest, AKeystoreThatCannotBeSavedStopsTheRunBeforeAnySecretIsSent)
{
    storeKey(CredentialType::googlePlay, QStringLiteral("Play"), 0, QByteArray("{}"));
    auto target = shopTarget(ReleasePlatform::android);
    auto view = screen(target);
    fillAndroid(*view);
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::locked);

    runTask(view->setUpAutomation());
    EXPECT_EQ(view->status("keystore").kind(), Kind::failed);
    EXPECT_EQ(view->orderedSteps().first().key, "keystore");
    EXPECT_EQ(view->status("workflow").kind(), Kind::pending);
    EXPECT_FALSE(view->isRunning());
    EXPECT_FALSE(view->finished());
    EXPECT_TRUE(github.server().requests().isEmpty());
    EXPECT_FALSE(view->failedStepMessage()->contains(view->storePassword()));

    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    view->resetRun();
    runTask(view->setUpAutomation());
    EXPECT_TRUE(view->finished());
    EXPECT_FALSE(stepKeys(*view).contains("keystore"));
}

TEST_F(TargetSetupTest, FinishCommitsTheChoicesAndWritesTheFormIntoTheTarget)
{
    const auto apple = storeKey(CredentialType::appStoreConnect, QStringLiteral("Apple"), 0, QByteArray("p8"));
    apple->setAscTeamName(QStringLiteral("TEAM42"));
    auto target = shopTarget(ReleasePlatform::ios);
    target->setDefaultBranch(QStringLiteral("trunk"));
    target->setReleaseTriggerRaw(QStringLiteral("mainPush"));
    auto view = screen(target);
    // The choices start at tag and manual whatever the target stored before.
    EXPECT_EQ(view->chosenTrigger(), ReleaseTrigger::tag);
    EXPECT_EQ(view->chosenSubmission(), ReleaseSubmission::manual);
    view->setTeamID(QStringLiteral("  "));
    github.setFile("octo", "shop", ".github/workflows/release-ios.yml", "old", "trunk");

    view->setChosenTrigger(ReleaseTrigger::mainPush);
    view->setChosenSubmission(ReleaseSubmission::automatic);
    runTask(view->finishAutomation());

    const auto writes = github.contentWrites();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].second.value("message").toString(), "Update iOS release workflow");
    EXPECT_EQ(writes[0].second.value("sha").toString(), github.fileSha("old"));
    EXPECT_EQ(writes[0].second.value("branch").toString(), "trunk");
    EXPECT_EQ(QByteArray::fromBase64(writes[0].second.value("content").toString().toLatin1()),
        TargetWorkflowText::appleFinished(ReleaseTrigger::mainPush, ReleaseSubmission::automatic, "trunk").toUtf8());
    EXPECT_EQ(target->releaseTriggerRaw(), QStringLiteral("mainPush"));
    EXPECT_EQ(target->releaseSubmissionRaw(), QStringLiteral("automatic"));
    EXPECT_EQ(target->teamID(), QStringLiteral("TEAM42"));
    EXPECT_EQ(target->bundleID(), std::nullopt);
    EXPECT_EQ(target->scheme(), QStringLiteral("shop"));
    EXPECT_EQ(target->storeCredentialID(), apple->id());
    EXPECT_TRUE(target->isSetUp());
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(view->finalizing());
}

TEST_F(TargetSetupTest, AFinishWithoutAFileSendsNoShaAndAFailedOneChangesNothing)
{
    storeKey(CredentialType::googlePlay, QStringLiteral("Play"), 0, QByteArray("{}"));
    auto target = shopTarget(ReleasePlatform::android);
    auto view = screen(target);
    fillAndroid(*view);

    github.server().enqueue("PUT", "/repos/octo/shop/contents/.*", testsupport::FakeResponse::json(422, R"({"message":"Invalid"})"));
    runTask(view->finishAutomation());
    ASSERT_TRUE(view->finalizeError());
    EXPECT_FALSE(view->finalizeError()->isEmpty());
    EXPECT_FALSE(view->finalizing());
    EXPECT_FALSE(target->isSetUp());
    EXPECT_EQ(target->releaseTriggerRaw(), std::nullopt);
    EXPECT_EQ(dismissed, 0);

    runTask(view->finishAutomation());
    EXPECT_FALSE(view->finalizeError());
    const auto writes = github.contentWrites();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_FALSE(writes[0].second.contains("sha"));
    EXPECT_EQ(writes[0].second.value("message").toString(), "Update Android release workflow");
    EXPECT_EQ(target->packageName(), QStringLiteral("com.shop.app"));
    EXPECT_EQ(target->androidKeyAlias(), QStringLiteral("shop"));
    EXPECT_EQ(target->releaseSubmissionRaw(), QStringLiteral("manual"));
    EXPECT_EQ(dismissed, 1);
}

TEST_F(TargetSetupTest, KeystoreSlugFollowsTheRepositoryName)
{
    const QList<std::pair<QString, QString>> cases {{"My_App 2", "my-app-2"}, {"", "upload"}, {"--!!--", "upload"},
        {"Café--Bar", "café-bar"}, {"-shop-", "shop"}};
    for (const auto &[name, slug] : cases) {
        auto target = shopTarget(ReleasePlatform::android);
        target->setRepoName(name);
        auto view = screen(target);
        EXPECT_EQ(view->keystoreSlug(), slug) << name.toStdString();
        if (slug == "upload")
            EXPECT_EQ(view->proposedKeystoreFileName(), "upload.jks");
    }
}

TEST_F(TargetSetupTest, AKeystoreTheKeyringCannotTellIsNeitherMadeAnewNorWrittenOver)
{
    storeKey(CredentialType::googlePlay, QStringLiteral("Play"), 0, QByteArray("{}"));
    auto target = shopTarget(ReleasePlatform::android);
    const ReleaseKeystore kept {QString::fromLatin1(QByteArray("KEPT").toBase64()), "s", "k", "shop"};
    kept.save(target->id());
    secrets->setLocked(true);
    auto view = screen(target);
    EXPECT_EQ(view->keyringDoubt(), SecretStore::Status::locked);
    EXPECT_EQ(view->unlockTitle(), "Unlock");
    EXPECT_TRUE(view->keystoreBase64().isEmpty());
    runTask(view->createKeystore());
    EXPECT_TRUE(generated.isEmpty()) << "no keystore is made while one may be kept";
    EXPECT_EQ(view->keystoreError(), SecretStore::describe(SecretStore::Status::locked));

    // The keyring opens and answers again: the form takes the kept keystore by itself.
    QSignalSpy changed(view.get(), &TargetSetupView::changed);
    secrets->setLocked(false);
    KeyringAnswers::shared().note(SecretStore::Status::success);
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(view->keyringDoubt(), std::nullopt);
    EXPECT_EQ(view->keystoreBase64(), kept.jksBase64);
    EXPECT_TRUE(view->createWouldReplaceKeystore());

    // A form filled while the keyring could not show the kept keystore does not replace it.
    auto blind = screen(target);
    secrets->setLocked(true);
    blind->loadSavedValues();
    secrets->setLocked(false);
    blind->setPackageName(QStringLiteral("com.shop.app"));
    QTemporaryDir folder;
    QFile other(folder.filePath("other.jks"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("OTHER");
    other.close();
    runTask(blind->importKeystore(other.fileName()));
    blind->setStorePassword(QStringLiteral("p"));
    blind->setKeyPassword(QStringLiteral("p"));
    runTask(blind->setUpAutomation());
    ASSERT_TRUE(blind->keystoreError());
    EXPECT_TRUE(blind->keystoreError()->startsWith("An upload keystore is already kept for this app"));
    EXPECT_EQ(ReleaseKeystore::read(target->id()).valueOrThrow(), kept);
    EXPECT_TRUE(github.server().requests().isEmpty());
    KeyringAnswers::shared().note(SecretStore::Status::success);
}

// A kept keystore that cannot be read is named, is never replaced by an empty form, and the
// keystore the user then puts in the form replaces it only after its bytes are kept aside.
TEST_F(TargetSetupTest, ADamagedKeptKeystoreIsNamedAndKeptAsideBeforeTheFormsReplacesIt)
{
    storeKey(CredentialType::googlePlay, QStringLiteral("Play"), 0, QByteArray("{}"));
    auto target = shopTarget(ReleasePlatform::android);
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const QString account = target->id().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray damaged = R"({"jksBase64":"S0VQVA==","storePassword":"s","keyPassword":"k"})";
    secrets->seed(SecretStore::Keychain::dataProtection, {service, account, damaged, true});
    auto view = screen(target);
    view->setPackageName(QStringLiteral("com.shop.app"));
    EXPECT_EQ(view->keyringDoubt(), std::nullopt);
    ASSERT_TRUE(view->keystoreError());
    EXPECT_TRUE(view->keystoreError()->contains("can't be read")) << view->keystoreError()->toStdString();
    EXPECT_TRUE(view->createWouldReplaceKeystore()) << "making one asks first";

    runTask(view->setUpAutomation());
    EXPECT_TRUE(github.server().requests().isEmpty()) << "an empty form replaces nothing";
    EXPECT_TRUE(ReleaseKeystore::read(target->id()).isDamaged());

    fillAndroid(*view);
    runTask(view->setUpAutomation());
    EXPECT_TRUE(view->finished());
    EXPECT_TRUE(ReleaseKeystore::read(target->id()).isFound());
    QByteArray aside;
    ASSERT_EQ(secrets->find(SecretStore::Keychain::dataProtection, service, account + ".damaged", aside),
        SecretStore::Status::success);
    EXPECT_EQ(aside, damaged);
}

TEST_F(TargetSetupTest, CreatingImportingAndPasswords)
{
    auto target = shopTarget(ReleasePlatform::android);
    auto view = screen(target);
    int exportRequests = 0;
    QObject::connect(view.get(), &TargetSetupView::exportRequested, [&] { ++exportRequests; });

    generatorFails = true;
    runTask(view->createKeystore());
    ASSERT_TRUE(view->keystoreError());
    EXPECT_TRUE(view->keystoreBase64().isEmpty());
    EXPECT_FALSE(view->isCreatingKeystore());
    EXPECT_EQ(exportRequests, 0);

    generatorFails = false;
    runTask(view->createKeystore());
    ASSERT_EQ(generated.size(), 2);
    EXPECT_EQ(generated.last().first, "shop");
    EXPECT_EQ(view->keyAlias(), "shop");
    EXPECT_EQ(view->storePassword().size(), 24);
    EXPECT_EQ(view->storePassword(), view->keyPassword());
    EXPECT_EQ(view->storePassword(), generated.last().second);
    EXPECT_EQ(view->keystoreFileName(), QStringLiteral("shop.jks"));
    EXPECT_FALSE(view->keystoreError());
    EXPECT_EQ(exportRequests, 1);
    EXPECT_TRUE(view->createWouldReplaceKeystore());

    const QString keyPassword = view->keyPassword();
    view->generateStorePassword();
    EXPECT_NE(view->storePassword(), keyPassword);
    EXPECT_EQ(view->keyPassword(), keyPassword);

    // The save panel: a file that cannot be written leaves the keystore in the form.
    const auto document = view->takePendingExport();
    ASSERT_TRUE(document);
    EXPECT_FALSE(view->takePendingExport());
    QTemporaryDir folder;
    view->exportKeystore(*document, folder.filePath("missing/shop.jks"));
    ASSERT_TRUE(view->keystoreError());
    EXPECT_TRUE(view->keystoreError()->startsWith("Keystore was created and saved in the app, but writing the file failed: "));
    EXPECT_FALSE(view->keystoreBase64().isEmpty());
    view->exportKeystore(*document, folder.filePath("shop.jks"));
    EXPECT_EQ(KeystoreFileDocument::read(folder.filePath("shop.jks"))->data, QByteArray("PKCS12-bytes"));

    // Import: unreadable files change nothing; a readable one keeps alias and passwords.
    const QString before = view->keystoreBase64();
    runTask(view->importKeystore(folder.filePath("nothing-here.jks")));
    runTask(view->importKeystore(folder.path()));
    EXPECT_EQ(view->keystoreBase64(), before);
    // Nor does what is no file of its own: it is told, never waited on or read whole.
    ASSERT_TRUE(QDir().mkpath(folder.filePath("elsewhere")));
    int n = 0;
    for (const testsupport::StandInRow &row : testsupport::standIns()) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QStringLiteral("picked-%1.jks").arg(++n));
        testsupport::putStandIn(row.kind, path, folder.filePath("elsewhere"), "JKS");
        runTask(view->importKeystore(path));
        ASSERT_TRUE(view->keystoreError());
        EXPECT_TRUE(view->keystoreError()->startsWith(QString::fromUtf8(row.told))) << view->keystoreError()->toStdString();
        EXPECT_EQ(view->keystoreBase64(), before);
    }
    QFile other(folder.filePath("old.keystore"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("OLD");
    other.close();
    view->setKeyPassword(QStringLiteral("typed secret"));
    runTask(view->importKeystore(other.fileName()));
    EXPECT_EQ(view->keystoreBase64(), QStringLiteral("T0xE"));
    EXPECT_EQ(view->keystoreFileName(), QStringLiteral("old.keystore"));
    EXPECT_EQ(view->keyPassword(), "typed secret");
    EXPECT_EQ(view->keyAlias(), "shop");
    EXPECT_FALSE(view->keystoreError());
}

TEST_F(TargetSetupTest, DeletingAskedForKeepsTheKeystoreUnlessErasedAndOffersItsExport)
{
    auto target = shopTarget(ReleasePlatform::android);
    ReleaseKeystore {QString::fromLatin1(QByteArray("PKCS12").toBase64()), "s", "k", "shop"}.save(target->id());
    QTemporaryDir folder;

    // Export first, then the question comes back; Delete keeps the keystore record.
    QList<Alert> alerts;
    QList<int> answers {3, 1};
    const auto previousAlert = AlertPresenter::setHandler([&](QWidget *, const Alert &alert, AlertPresenter::Answer answer) {
        alerts.append(alert);
        if (!answers.isEmpty() && answer)
            answer(answers.takeFirst());
    });
    const auto previousSave = FilePicker::setSaveHandler([&](QWidget *, const FilePicker::SaveRequest &request, FilePicker::Chosen chosen) {
        EXPECT_EQ(request.fileName, "shop.jks");
        chosen(folder.filePath(request.fileName));
    });
    QWidget anchor;
    bool done = false;
    TargetScreens::confirmDelete(&anchor, context(), target, [&] { done = true; });
    AlertPresenter::setHandler(previousAlert);
    FilePicker::setSaveHandler(previousSave);

    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].title, "Delete \"Shop\"?");
    EXPECT_TRUE(alerts[0].message.contains("only copy of your Play upload key"));
    EXPECT_EQ(alerts[0].shownButtons().size(), 4);
    EXPECT_EQ(KeystoreFileDocument::read(folder.filePath("shop.jks"))->data, QByteArray("PKCS12"));
    EXPECT_TRUE(done);
    EXPECT_TRUE(target->isDeleted());
    EXPECT_TRUE(ReleaseKeystore::read(target->id()).valueOrThrow());

    // Erasing is the user's explicit choice; an export that cannot be written says so.
    auto second = shopTarget(ReleasePlatform::android);
    ReleaseKeystore {"QQ==", "s", "k", "shop"}.save(second->id());
    // A copy kept aside holds a key as well: it goes with the keystore.
    const QString aside = SecretRecordCoding::keepAside(second->id());
    EXPECT_TRUE(TargetDeletion::exportKeystore(second->id(), folder.filePath("missing/x.jks")).has_value());
    TargetDeletion::remove(context(), second, true);
    EXPECT_TRUE(second->isDeleted());
    EXPECT_FALSE(ReleaseKeystore::read(second->id()).valueOrThrow());
    EXPECT_TRUE(SecretStore::shared()
                    ->lookup(SecretStore::Keychain::dataProtection,
                        ProfileSpace::currentScopedKey(CredentialSync::secretService()), aside)
                    .isNone());
    EXPECT_FALSE(TargetDeletion::message(false).contains("keystore"));
}
