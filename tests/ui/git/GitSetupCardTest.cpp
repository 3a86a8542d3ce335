#include "app/model/LocalReleaseSource.h"
#include "app/model/Project.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "app/ui/git/GitSetupCard.h"
#include "tests/release/GitFixture.h"
#include "tests/support/Gate.h"
#include "tests/ui/git/GitTestSupport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using testsupport::runTask;

namespace {

class GitSetupCardTest : public gittest::GitScreenTest
{
protected:
    void SetUp() override
    {
        GitScreenTest::SetUp();
        CredentialSync::installSecretLookup();
        context().setAutosaveDelay(std::nullopt);
        project = Project::make(QStringLiteral("Lumen"), {TargetPlatform::ios, TargetPlatform::android},
            {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
        context().insert(project);
        github.addRepo(QStringLiteral("octo"), QStringLiteral("Lumen"));
        github.addRepo(QStringLiteral("octo"), QStringLiteral("other"));
        gitHubAccount = account(QStringLiteral("octo"), QStringLiteral("octo"));
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), gitHubAccount->id());
    }

    GitSetupCard &make(std::optional<ReleasePlatform> only = std::nullopt)
    {
        GitSetupCard::Services services;
        services.googleEnabled = [this] { return googleEnabled; };
        services.checkKeystore = [](QByteArray, QString password) {
            return password == QStringLiteral("right") ? KeystoreCheck::Result::opens : KeystoreCheck::Result::wrongPassword;
        };
        services.runPipeline = [this](GitHubPipelineSetup::Inputs inputs,
                                   GitHubPipelineSetup::StatusCallback status) -> QCoro::Task<void> {
            const bool fail = failPipeline;
            const QStringList storeTargets = targetsInStore();
            if (gate)
                co_await gate->wait();
            pipelineRuns.append({inputs, storeTargets});
            for (const auto &step : GitHubPipelineSetup::steps(inputs))
                status(step.key, fail ? GitHubPipelineSetup::StepStatus::failed(QStringLiteral("Refused"))
                                      : GitHubPipelineSetup::StepStatus::done());
            co_return;
        };
        services.ensureCertificate = [this](ASCUploader::Credentials, QString, std::function<void(QString)> progress)
            -> QCoro::Task<ASCSigningManager::ResolvedCertificate> {
            progress(QStringLiteral("Checking certificates"));
            ++appleAsked;
            if (!atLimit.isEmpty())
                throw ASCSigningManager::Failure::certificateLimit(atLimit);
            ASCSigningManager::ResolvedCertificate made;
            made.ascID = QStringLiteral("CERT");
            made.stored.p12Base64 = QStringLiteral("QVBQTEU=");
            made.stored.p12Password = QStringLiteral("apple");
            co_return made;
        };
        services.ensureBundleID = [](ASCUploader::Credentials, QString, QString) -> QCoro::Task<QString> {
            co_return QStringLiteral("BUNDLE");
        };
        services.ensureProfile = [](ASCUploader::Credentials, QString, QString, QString,
                                     std::function<void(QString)>) -> QCoro::Task<ASCSigningManager::AppStoreProfile> {
            co_return ASCSigningManager::AppStoreProfile {QStringLiteral("Lumen App Store"), QStringLiteral("UFJPRklMRQ==")};
        };
        services.feedback = [this](bool succeeded) { feedback.append(succeeded); };
        services.revokeCertificate = [this](QString id, ASCUploader::Credentials) -> QCoro::Task<void> {
            revoked.append(id);
            atLimit.removeIf([&](const auto &certificate) { return certificate.id == id; });
            co_return;
        };
        card = std::make_unique<GitSetupCard>(context(), project, QList {gitHubAccount}, existing,
            [this] { ++finished; }, only, services);
        return *card;
    }

    QStringList targetsInStore()
    {
        QStringList names;
        for (const auto &target : context().fetch<ReleaseTarget>())
            names.append(target->platformRaw());
        return names;
    }

    std::shared_ptr<CredentialSet> storeKey(CredentialType type, const QByteArray &secret = "secret")
    {
        auto made = CredentialSet::make(type == CredentialType::googlePlay ? QStringLiteral("Play") : QStringLiteral("ASC"), type);
        made->setAscKeyID(QStringLiteral("KEY"));
        made->setAscIssuerID(QStringLiteral("ISSUER"));
        made->setAscTeamName(QStringLiteral("TEAM42"));
        context().insert(made);
        if (!secret.isEmpty())
            CredentialSync::writeSecret(secret, made->id());
        return made;
    }

    // Everything both platforms need, with the user's own signing files.
    void fill(GitSetupCard &made)
    {
        made.setSelectedRepo(GitHubRepo {QStringLiteral("octo/Lumen"), QStringLiteral("Lumen"), QStringLiteral("octo")});
        made.setAscCredentialID(storeKey(CredentialType::appStoreConnect)->id());
        made.setPlayCredentialID(storeKey(CredentialType::googlePlay, R"({"type":"service_account"})")->id());
        made.setScheme(QStringLiteral("Lumen"));
        made.setBundleID(QStringLiteral("com.example.lumen"));
        made.setSigning(ReleaseSigning::manual);
        made.setCertificate(QStringLiteral("UDEy"), QStringLiteral("dist.p12"));
        made.setP12Password(QStringLiteral("pw"));
        made.setProfile(QStringLiteral("UFJPRg=="), QStringLiteral("Lumen Profile"), QStringLiteral("lumen.mobileprovision"));
        made.setPackageName(QStringLiteral("com.example.lumen"));
        made.setKeystore(QStringLiteral("S0VZUw=="), QStringLiteral("upload.jks"));
        made.setStorePassword(QStringLiteral("right"));
        (void)QTest::qWaitFor([&] { return made.keystoreCheck().has_value(); }, 5000);
    }

    void connectAndWait(GitSetupCard &made)
    {
        made.startConnect();
        (void)QTest::qWaitFor([&] { return !made.connecting(); }, 10000);
    }

    struct PipelineRun {
        GitHubPipelineSetup::Inputs inputs;
        QStringList targetsInStore;
    };

    std::shared_ptr<Project> project;
    std::shared_ptr<CredentialSet> gitHubAccount;
    QList<std::shared_ptr<ReleaseTarget>> existing;
    std::unique_ptr<GitSetupCard> card;
    bool googleEnabled = true;
    bool failPipeline = false;
    std::unique_ptr<testsupport::Gate> gate;
    QList<PipelineRun> pipelineRuns;
    QList<bool> feedback;
    int finished = 0;
    int appleAsked = 0;
    QList<ASCSigningManager::ExistingCertificate> atLimit;
    QStringList revoked;
};

QStringList names(const QList<GitHubPipelineSetup::KeyValue> &pairs)
{
    QStringList result;
    for (const auto &pair : pairs)
        result.append(pair.name);
    return result;
}

TEST_F(GitSetupCardTest, PlatformsFollowTheOnlyPlatformAndTheGoogleFlag)
{
    EXPECT_EQ(make().platforms(), (QList {ReleasePlatform::ios, ReleasePlatform::android}));
    googleEnabled = false;
    EXPECT_EQ(make().platforms(), QList {ReleasePlatform::ios});
    EXPECT_EQ(make(ReleasePlatform::android).platforms(), QList {ReleasePlatform::android});
    project->setPlatforms({});
    googleEnabled = true;
    auto &none = make();
    EXPECT_TRUE(none.platforms().isEmpty());
    none.setSelectedRepo(GitHubRepo {QStringLiteral("octo/Lumen"), QStringLiteral("Lumen"), QStringLiteral("octo")});
    EXPECT_FALSE(none.missingInput());
}

TEST_F(GitSetupCardTest, TheFirstMissingInputIsNamed)
{
    auto &made = make();
    fill(made);
    EXPECT_FALSE(made.missingInput());
    const struct {
        const char *name;
        std::function<void(GitSetupCard &)> change;
        QString message;
    } cases[] = {
        {"blank scheme", [](GitSetupCard &c) { c.setScheme(QStringLiteral("  ")); },
            QStringLiteral("The Xcode scheme is needed to build the app.")},
        {"no certificate", [](GitSetupCard &c) { c.setCertificate({}, {}); },
            QStringLiteral("Choose the distribution certificate to sign with.")},
        {"a one-space password is a password", [](GitSetupCard &c) { c.setP12Password(QStringLiteral(" ")); }, {}},
        {"no profile", [](GitSetupCard &c) { c.setProfile({}, {}, {}); },
            QStringLiteral("Choose the provisioning profile to sign with.")},
        {"automatic signing needs no files", [](GitSetupCard &c) {
             c.setCertificate({}, {});
             c.setSigning(ReleaseSigning::automatic);
         }, {}},
        {"blank package", [](GitSetupCard &c) { c.setPackageName(QStringLiteral("\t")); },
            QStringLiteral("The package name is needed to upload to the Play Store.")},
        {"blank alias", [](GitSetupCard &c) { c.setKeyAlias(QStringLiteral(" ")); },
            QStringLiteral("Enter the key alias of the keystore you imported.")},
        {"package repository missing", [](GitSetupCard &c) { c.setLocalPackages({LocalPackageLink {QStringLiteral("../Kit"), {}, {}, false}}); },
            QStringLiteral("Pick the repository for every local Swift package, or the build can't resolve them.")},
    };
    for (const auto &each : cases) {
        auto &fresh = make();
        fill(fresh);
        each.change(fresh);
        EXPECT_EQ(fresh.missingInput().value_or(QString()), each.message) << each.name;
    }
}

TEST_F(GitSetupCardTest, TheTeamFallsBackToTheKeysTeamAndAWrongPasswordIsNamedBeforeTheAlias)
{
    auto &made = make();
    fill(made);
    made.setTeamID(QStringLiteral("   "));
    EXPECT_EQ(made.effectiveTeamID(), QStringLiteral("TEAM42"));
    made.setKeyAlias(QStringLiteral(""));
    made.setStorePassword(QStringLiteral("wrong"));
    (void)QTest::qWaitFor([&] { return made.keystoreCheck() == KeystoreCheck::Result::wrongPassword; }, 5000);
    EXPECT_EQ(made.missingInput(), QStringLiteral("That password doesn't open the keystore."));
}

TEST_F(GitSetupCardTest, RestoresFromEarlierSetUps)
{
    auto ios = target(QStringLiteral("Lumen iOS"), gitHubAccount->id(), project->id());
    ios->setScheme(QStringLiteral("Lumen"));
    ios->setTeamID(QStringLiteral("ABCDE12345"));
    ios->setSigningRaw(QStringLiteral("manual"));
    ReleaseTarget::Setup androidSetup;
    androidSetup.platform = ReleasePlatform::android;
    androidSetup.projectID = project->id();
    androidSetup.packageName = QStringLiteral("com.example.lumen");
    androidSetup.androidKeyAlias = QStringLiteral("release");
    auto android = ReleaseTarget::make(androidSetup);
    context().insert(android);
    ReleaseKeystore {QStringLiteral("S0VZ"), QStringLiteral("store"), QString(), QStringLiteral("release")}.save(project->id());
    IOSProvisioningProfile {QStringLiteral("UFJPRg=="), QStringLiteral("Lumen Profile"), std::nullopt}.save(ios->id(), AppleProfileKind::ios);
    auto key = storeKey(CredentialType::appStoreConnect);
    existing = {android, ios};
    auto &made = make();
    made.restoreSavedInputs();
    EXPECT_EQ(made.scheme(), QStringLiteral("Lumen"));
    EXPECT_EQ(made.teamID(), QStringLiteral("ABCDE12345"));
    EXPECT_EQ(made.packageName(), QStringLiteral("com.example.lumen"));
    // The project's keystore stands in for the Android target's missing one, complete or not.
    EXPECT_EQ(made.keystoreBase64(), QStringLiteral("S0VZ"));
    EXPECT_EQ(made.keystoreFileName(), QStringLiteral("Saved keystore"));
    EXPECT_EQ(made.profileName(), QStringLiteral("Lumen Profile"));
    EXPECT_EQ(made.profileFileName(), QStringLiteral("Saved profile"));
    EXPECT_EQ(made.signing(), ReleaseSigning::automatic);
    // The only App Store Connect key is chosen.
    EXPECT_EQ(made.ascCredentialID(), key->id());
    storeKey(CredentialType::appStoreConnect);
    auto &two = make();
    two.restoreSavedInputs();
    EXPECT_FALSE(two.ascCredentialID());
}

TEST_F(GitSetupCardTest, LoadsTheRepositoriesAndChoosesTheFoldersOneIgnoringCase)
{
    auto source = LocalReleaseSource::make(project->id(), ReleasePlatform::ios, QByteArray("/code/lumen"),
        QStringLiteral("/code/lumen"), QStringLiteral("OCTO/lumen"));
    context().insert(source);
    github.setUser(QStringLiteral("octo"), 1, 3);
    auto &made = make();
    EXPECT_TRUE(made.loadingRepos());
    made.restoreSavedInputs();
    runTask(made.loadRepos(false));
    EXPECT_FALSE(made.loadingRepos());
    ASSERT_TRUE(made.selectedRepo());
    EXPECT_EQ(made.selectedRepo()->fullName, QStringLiteral("octo/Lumen"));
    EXPECT_EQ(made.confidence(), RepoMatcher::Confidence::exact);
    EXPECT_EQ(made.privateAccess(), (PrivateRepoAccess {PrivateRepoAccess::Kind::hidden, 3}));
    EXPECT_EQ(made.folderRepo(), QStringLiteral("OCTO/lumen"));
    // Choosing another repository forgets the folder of this one.
    made.setSelectedRepo(made.repos().last());
    EXPECT_FALSE(made.folderRepo());
    EXPECT_FALSE(made.confidence());
}

TEST_F(GitSetupCardTest, ANewTargetTakesTheCardsSettings)
{
    auto &made = make();
    fill(made);
    made.setBundleID(QStringLiteral("  "));
    made.setFolder(QByteArray("/code/lumen"), QStringLiteral("/code/lumen"), QStringLiteral("OCTO/LUMEN"));
    made.setLocalPackages({LocalPackageLink {QStringLiteral("../Kit"), QStringLiteral("octo/kit"), QStringLiteral("main"), false},
        LocalPackageLink {QStringLiteral("../Loose"), {}, {}, false}});
    made.setXcodeVersion(QStringLiteral(" 26.1 "));
    const GitHubRepo repo {QStringLiteral("octo/Lumen"), QStringLiteral("Lumen"), QStringLiteral("octo")};
    auto target = made.makeTarget(ReleasePlatform::ios, *gitHubAccount, repo);
    EXPECT_EQ(target->xcodeVersion(), QStringLiteral("26.0"));
    EXPECT_EQ(target->javaVersion(), QStringLiteral("17"));
    made.applySettings(*target, repo, *gitHubAccount, ReleasePlatform::ios);
    EXPECT_EQ(target->xcodeVersion(), QStringLiteral("26.1"));
    EXPECT_EQ(target->playTrack(), QStringLiteral("internal"));
    EXPECT_FALSE(target->bundleID());
    EXPECT_EQ(target->localFolderPath(), QStringLiteral("/code/lumen"));
    EXPECT_EQ(target->localPackages().size(), 1);
    EXPECT_EQ(target->signingRaw(), QStringLiteral("manual"));
    EXPECT_EQ(target->projectID(), project->id());
}

TEST_F(GitSetupCardTest, ConnectingBothPlatformsWithOwnSigning)
{
    gate = std::make_unique<testsupport::Gate>();
    auto &made = make();
    fill(made);
    made.startConnect();
    // The button is off from the first click.
    EXPECT_TRUE(made.connecting());
    EXPECT_FALSE(made.canConnect());
    made.startConnect();
    EXPECT_TRUE(made.isRunning());
    gate->open();
    (void)QTest::qWaitFor([&] { return !made.connecting(); }, 10000);

    ASSERT_EQ(pipelineRuns.size(), 2);
    // The targets reached the store only once both plans stood.
    EXPECT_EQ(pipelineRuns[0].targetsInStore.size(), 2);
    const auto &ios = pipelineRuns[0].inputs;
    EXPECT_EQ(names(ios.secrets), (QStringList {"ASC_KEY_ID", "ASC_ISSUER_ID", "ASC_API_KEY_BASE64", "IOS_DIST_P12_BASE64",
                                      "IOS_DIST_P12_PASSWORD", "IOS_PROVISIONING_PROFILE_BASE64", "IOS_PROVISIONING_PROFILE_NAME"}));
    EXPECT_EQ(names(ios.variables), (QStringList {"XCODE_VERSION", "SCHEME", "BUNDLE_ID", "TEAM_ID", "EXPORT_METHOD"}));
    const auto &android = pipelineRuns[1].inputs;
    EXPECT_EQ(names(android.secrets), (QStringList {"ANDROID_KEYSTORE_BASE64", "ANDROID_KEY_ALIAS", "ANDROID_STORE_PASSWORD",
                                          "ANDROID_KEY_PASSWORD", "PLAY_SERVICE_ACCOUNT_JSON"}));
    EXPECT_EQ(android.variables.at(2), (GitHubPipelineSetup::KeyValue {"GRADLE_TASK", "bundleRelease"}));
    ASSERT_FALSE(made.steps().isEmpty());
    EXPECT_TRUE(made.steps().first().key.startsWith(QStringLiteral("ios:")));
    EXPECT_TRUE(made.steps().first().title.startsWith(QStringLiteral("iOS · ")));
    EXPECT_TRUE(made.steps().last().title.startsWith(QStringLiteral("Android · ")));
    EXPECT_TRUE(made.finishedWell());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(feedback, QList {true});
    for (const auto &saved : context().fetch<ReleaseTarget>()) {
        EXPECT_TRUE(saved->lastSetupAt());
        EXPECT_EQ(saved->releaseSubmissionRaw(), QStringLiteral("manual"));
    }
    // The user's own files are kept now that GitHub holds them.
    const auto certificate = SigningCertificate::loadDistribution();
    ASSERT_TRUE(certificate);
    EXPECT_EQ(certificate->p12Base64, QStringLiteral("UDEy"));
}

TEST_F(GitSetupCardTest, AFailedStepKeepsTheStoredSigningFilesAndDoesNotFinish)
{
    SigningCertificate {QStringLiteral("T0xE"), QStringLiteral("old"), std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt}
        .save(SigningSlots::distributionCertificate());
    failPipeline = true;
    auto &made = make(ReleasePlatform::ios);
    fill(made);
    connectAndWait(made);
    EXPECT_EQ(pipelineRuns.size(), 1);
    EXPECT_FALSE(made.finishedWell());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(feedback, QList {false});
    EXPECT_EQ(SigningCertificate::loadDistribution()->p12Base64, QStringLiteral("T0xE"));
    // One platform: no label before the step titles.
    EXPECT_FALSE(made.steps().first().title.startsWith(QStringLiteral("iOS")));
    made.backToSettings();
    EXPECT_TRUE(made.steps().isEmpty());
}

TEST_F(GitSetupCardTest, ARunThatStopsEarlyLeavesTheStoreAlone)
{
    auto old = target(QStringLiteral("Lumen iOS"), gitHubAccount->id(), project->id());
    old->setScheme(QStringLiteral("Old"));
    existing = {old};
    auto &made = make();
    fill(made);
    made.setPlayCredentialID(QUuid::createUuid()); // a key that was deleted
    made.setScheme(QStringLiteral("New"));
    connectAndWait(made);
    EXPECT_EQ(made.runError(), QStringLiteral("Add a Play Store service account before connecting the repository."));
    EXPECT_TRUE(made.steps().isEmpty());
    EXPECT_TRUE(pipelineRuns.isEmpty());
    EXPECT_EQ(targetsInStore(), QStringList {QStringLiteral("ios")});
    EXPECT_EQ(old->scheme(), QStringLiteral("Old"));
    EXPECT_TRUE(made.canConnect());
}

TEST_F(GitSetupCardTest, AKeystoreTheKeyringRefusesStopsTheRun)
{
    auto &made = make(ReleasePlatform::android);
    fill(made);
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::failed);
    connectAndWait(made);
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    EXPECT_TRUE(made.runError());
    EXPECT_TRUE(pipelineRuns.isEmpty());
    EXPECT_TRUE(targetsInStore().isEmpty());
}

TEST_F(GitSetupCardTest, TheAccountsTokenReachesPrivatePackagesOnlyWithConsent)
{
    for (const bool allow : {false, true}) {
        pipelineRuns.clear();
        for (const auto &old : context().fetch<ReleaseTarget>())
            context().remove(old.get());
        auto &made = make(ReleasePlatform::ios);
        fill(made);
        made.setLocalPackages({LocalPackageLink {QStringLiteral("../Kit"), QStringLiteral("octo/kit"), QStringLiteral("main"), true}});
        made.startConnect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return made.askingPackagesToken(); }, 5000));
        EXPECT_EQ(made.privatePackageRepositories(), QStringList {QStringLiteral("octo/kit")});
        made.answerPackagesToken(allow);
        (void)QTest::qWaitFor([&] { return !made.connecting(); }, 10000);
        ASSERT_EQ(pipelineRuns.size(), 1);
        EXPECT_EQ(names(pipelineRuns[0].inputs.secrets).contains(QStringLiteral("PACKAGES_TOKEN")), allow);
    }
}

TEST_F(GitSetupCardTest, AutomaticSigningAsksAppleOnceAndSendsWhatItGave)
{
    auto &made = make(ReleasePlatform::ios);
    fill(made);
    made.setSigning(ReleaseSigning::automatic);
    connectAndWait(made);
    EXPECT_EQ(appleAsked, 1);
    ASSERT_EQ(pipelineRuns.size(), 1);
    const auto secretsSent = pipelineRuns[0].inputs.secrets;
    EXPECT_TRUE(secretsSent.contains(GitHubPipelineSetup::KeyValue {"IOS_PROVISIONING_PROFILE_NAME", "Lumen App Store"}));
    EXPECT_TRUE(secretsSent.contains(GitHubPipelineSetup::KeyValue {"IOS_DIST_P12_PASSWORD", "apple"}));
    EXPECT_FALSE(made.preparingSigning());
}

TEST_F(GitSetupCardTest, ACodeFolderSelectsItsRepository)
{
    releasetest::GitFixture fixture(QStringLiteral("OCTO/lumen"));
    auto &made = make();
    runTask(made.checkCodeFolder(fixture.work()));
    EXPECT_FALSE(made.folderProblem());
    ASSERT_TRUE(made.selectedRepo());
    EXPECT_EQ(made.selectedRepo()->fullName, QStringLiteral("octo/Lumen"));
    EXPECT_EQ(made.confidence(), RepoMatcher::Confidence::exact);
    EXPECT_EQ(made.folderPath(), fixture.work());
    EXPECT_EQ(made.folderRepo(), QStringLiteral("octo/Lumen"));
}

TEST_F(GitSetupCardTest, ACodeFolderOfAnUnseenRepositoryOrNoneIsRefused)
{
    releasetest::GitFixture fixture(QStringLiteral("someone/else"));
    auto &made = make();
    runTask(made.checkCodeFolder(fixture.work()));
    EXPECT_EQ(made.folderProblem(), QStringLiteral("This folder pushes to someone/else, which @octo can't see. Connect "
                                                   "the account that owns it, or give this one access."));
    EXPECT_FALSE(made.folderPath());
    QTemporaryDir plain;
    runTask(made.checkCodeFolder(plain.path()));
    EXPECT_EQ(made.folderProblem(), QStringLiteral("That folder isn't connected to a GitHub repository. Choose the folder "
                                                   "you commit from, the one that holds the .git folder."));
}

TEST_F(GitSetupCardTest, ACertificateIsRevokedOnlyOnceConfirmed)
{
    ASCSigningManager::ExistingCertificate old;
    old.id = QStringLiteral("C1");
    old.name = QStringLiteral("Apple Distribution: Ada Dev");
    old.expirationDate = QDateTime(QDate(2027, 3, 14), QTime(12, 0), Qt::UTC);
    ASCSigningManager::ExistingCertificate other = old;
    other.id = QStringLiteral("C2");
    atLimit = {old, other};
    auto &made = make(ReleasePlatform::ios);
    fill(made);
    made.setSigning(ReleaseSigning::automatic);
    connectAndWait(made);
    ASSERT_EQ(made.certificatesAtLimit().size(), 2);
    EXPECT_TRUE(made.runError());

    runTask(made.confirmRevoke());
    EXPECT_TRUE(revoked.isEmpty());
    made.askToRevoke(old);
    EXPECT_EQ(made.revokeConfirmationTitle(), QStringLiteral("Revoke “Apple Distribution: Ada Dev”?"));
    EXPECT_TRUE(made.revokeConfirmationMessage().contains(QLocale().toString(QDate(2027, 3, 14), QLocale::LongFormat)));
    made.cancelRevoke();
    runTask(made.confirmRevoke());
    EXPECT_TRUE(revoked.isEmpty());

    made.askToRevoke(old);
    runTask(made.confirmRevoke());
    EXPECT_EQ(revoked, QStringList {QStringLiteral("C1")});
    EXPECT_EQ(made.certificatesAtLimit().size(), 1);
    EXPECT_FALSE(made.runError());
    EXPECT_FALSE(made.revoking());
}

TEST_F(GitSetupCardTest, AProfileForAnotherAppIsRefused)
{
    auto profileFile = [](const QString &name, const QString &identifier) {
        return QByteArray("\x30\x82 signed data ")
            + QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>Name</key><string>%1</string>)"
                             R"(<key>Entitlements</key><dict><key>application-identifier</key><string>%2</string></dict></dict></plist>)")
                  .arg(name, identifier)
                  .toUtf8()
            + QByteArray(" signature");
    };
    QTemporaryDir dir;
    auto write = [&](const QString &file, const QByteArray &bytes) {
        QFile out(dir.filePath(file));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return dir.filePath(file);
    };
    auto &made = make(ReleasePlatform::ios);
    made.setBundleID(QStringLiteral("com.example.lumen"));
    made.importProfile(write(QStringLiteral("other.mobileprovision"), profileFile("Other", "TEAM.com.example.other")));
    EXPECT_EQ(made.signingError(), QStringLiteral("That profile is for com.example.other, but this app is com.example.lumen. "
                                                  "Download the App Store profile for com.example.lumen."));
    EXPECT_TRUE(made.profileBase64().isEmpty());
    made.importProfile(write(QStringLiteral("wild.mobileprovision"), profileFile("Wild", "TEAM.com.example.*")));
    EXPECT_FALSE(made.signingError());
    EXPECT_EQ(made.profileName(), QStringLiteral("Wild"));
    EXPECT_EQ(made.profileFileName(), QStringLiteral("wild.mobileprovision"));
    made.importProfile(write(QStringLiteral("junk.txt"), "not a profile"));
    EXPECT_TRUE(made.signingError());
    EXPECT_EQ(made.profileName(), QStringLiteral("Wild"));
}

} // namespace
