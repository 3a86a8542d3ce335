#include "app/appstore/ASCAPI.h"
#include "app/core/BrevanoError.h"
#include "app/core/KeyringAnswers.h"
#include "app/model/ProfileSpace.h"
#include "app/core/UserDefaults.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/Project.h"
#include "app/release/LocalGit.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "app/ui/git/GitSetupCard.h"
#include "tests/release/GitFixture.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/Gate.h"
#include "tests/support/Pkcs12Files.h"
#include "tests/support/StandIns.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/git/GitTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <mutex>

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
        // The token is filed under the account's id, the link by which a credential set and its
        // secret belong together; the test with two accounts does the same for its second one.
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), gitHubAccount->id());
    }

    // Each call replaces card, which destroys the previous one, so a reference from an earlier
    // call must not be used after the next. Without an argument the card covers the project's
    // platforms; with one it is narrowed to that platform.
    GitSetupCard &make(std::optional<ReleasePlatform> only = std::nullopt)
    {
        GitSetupCard::Services services;
        services.googleEnabled = [this] { return googleEnabled; };
        if (checkKeystore)
            services.checkKeystore = checkKeystore;
        else if (!realKeystoreCheck)
            services.checkKeystore = [](QByteArray, QString password, std::shared_ptr<CancelToken>) {
                return password == QStringLiteral("right") ? KeystoreCheck::Result::opens
                                                           : KeystoreCheck::Result::wrongPassword;
            };
        if (!realCertificateCheck)
            services.checkCertificate = [](QByteArray, QString, std::shared_ptr<CancelToken>) {
                return CertificateFile::Verdict::opens;
            };
        if (signingCheck)
            services.signingCheck = signingCheck;
        else if (!realSigningCheck)
            services.signingCheck = [this](ASCUploader::Credentials, QString bundleID) -> QCoro::Task<ASCSigningCheck::Result> {
                signingChecks.append(bundleID);
                co_return ASCSigningCheck::Result {ASCSigningCheck::Verdict::unknown(QStringLiteral("Not asked.")), 0, false};
            };
        services.generateKeystore = generateKeystore;
        services.runPipeline = [this](GitHubPipelineSetup::Inputs inputs,
                                   GitHubPipelineSetup::StatusCallback status) -> QCoro::Task<void> {
            // Both values are taken before the gate, so they describe the moment the pipeline was
            // entered: a target saved while the run waits would not appear in storeTargets.
            const bool fail = failPipeline;
            const QStringList storeTargets = targetsInStore();
            if (gate)
                co_await gate->wait();
            if (duringPipeline)
                duringPipeline();
            // Logged after the gate, so pipelineRuns stays empty while a run is held and its size
            // counts the runs let through.
            pipelineRuns.append({inputs, storeTargets});
            // The steps come from the real plan for these inputs and share one verdict: done, or
            // failed with "Refused" when failPipeline was set on entry.
            for (const auto &step : GitHubPipelineSetup::steps(inputs))
                status(step.key, fail ? GitHubPipelineSetup::StepStatus::failed(QStringLiteral("Refused"))
                                      : GitHubPipelineSetup::StepStatus::done());
            co_return;
        };
        services.ensureCertificate = [this](ASCUploader::Credentials, QString, std::function<void(QString)> progress)
            -> QCoro::Task<ASCSigningManager::ResolvedCertificate> {
            progress(QStringLiteral("Checking certificates"));
            ++appleAsked;
            // A non-empty list plays a team at Apple's certificate limit. The count goes up before
            // the throw, so appleAsked also includes refused requests.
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
            // Takes the certificate off the limit list as well, as a revoke at Apple would: with
            // C1 and C2 listed, revoking C1 leaves C2.
            atLimit.removeIf([&](const auto &certificate) { return certificate.id == id; });
            co_return;
        };
        card = std::make_unique<GitSetupCard>(context(), project, QList {gitHubAccount}, existing,
            [this] { ++finished; }, only, services);
        return *card;
    }

    // Lists one platform name per stored target, so duplicates show: two iOS targets would give
    // "ios" twice.
    QStringList targetsInStore()
    {
        QStringList names;
        for (const auto &target : context().fetch<ReleaseTarget>())
            names.append(target->platformRaw());
        return names;
    }

    // Inserts a fresh credential set on each call, so calling it twice leaves two keys of that
    // type and nothing unambiguous to choose by default. An empty secret leaves the key without
    // one in the store. TEAM42 is the team the card falls back to when its own team field is
    // blank.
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
        // Choosing a repository starts a scan that may write the scheme, bundle ID and package
        // name, so it has to finish before those fields are set below; otherwise a late result
        // could replace them. The waits here drop their result: a timeout shows up in the test's
        // later assertions.
        made.setSelectedRepo(GitHubRepo {QStringLiteral("octo/Lumen"), QStringLiteral("Lumen"), QStringLiteral("octo")});
        (void)QTest::qWaitFor([&] { return !made.scanning(); }, uitest::eventually);
        made.setAscCredentialID(storeKey(CredentialType::appStoreConnect)->id());
        made.setPlayCredentialID(storeKey(CredentialType::googlePlay, R"({"type":"service_account"})")->id());
        made.setScheme(QStringLiteral("Lumen"));
        made.setBundleID(QStringLiteral("com.example.lumen"));
        made.setSigning(ReleaseSigning::manual);
        made.setCertificate(QStringLiteral("UDEy"), QStringLiteral("dist.p12"));
        made.setP12Password(QStringLiteral("pw"));
        (void)QTest::qWaitFor([&] { return made.certificateCheck().has_value(); }, uitest::eventually);
        made.setProfile(QStringLiteral("UFJPRg=="), QStringLiteral("Lumen Profile"), QStringLiteral("lumen.mobileprovision"));
        made.setPackageName(QStringLiteral("com.example.lumen"));
        made.setKeystore(QStringLiteral("S0VZUw=="), QStringLiteral("upload.jks"));
        made.setStorePassword(QStringLiteral("right"));
        (void)QTest::qWaitFor([&] { return made.keystoreCheck().has_value(); }, uitest::eventually);
    }

    // Suits runs that go through unasked. A run that stops at the packages token question stays
    // connecting, so a test of that calls startConnect and answers before it waits.
    void connectAndWait(GitSetupCard &made)
    {
        made.startConnect();
        (void)QTest::qWaitFor([&] { return !made.connecting(); }, uitest::eventually);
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
    bool realKeystoreCheck = false;
    std::function<KeystoreCheck::Result(QByteArray, QString, std::shared_ptr<CancelToken>)> checkKeystore;
    bool realSigningCheck = false;
    bool realCertificateCheck = false;
    // Runs while GitHub's pipeline does, before the card keeps what GitHub then holds.
    std::function<void()> duringPipeline;
    QStringList signingChecks;
    std::function<QCoro::Task<ASCSigningCheck::Result>(ASCUploader::Credentials, QString)> signingCheck;
    std::function<QCoro::Task<QByteArray>(QString, QString)> generateKeystore;
    bool failPipeline = false;
    std::unique_ptr<testsupport::Gate> gate;
    QList<PipelineRun> pipelineRuns;
    QList<bool> feedback;
    int finished = 0;
    int appleAsked = 0;
    QList<ASCSigningManager::ExistingCertificate> atLimit;
    QStringList revoked;
};

// Reduces pairs to their names in the given order, so tests compare which secrets are sent, and in
// which order, without their values.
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
    // The flag is still off here: a card asked for Android by name keeps it, while the card above
    // drops it.
    EXPECT_EQ(make(ReleasePlatform::android).platforms(), QList {ReleasePlatform::android});
    project->setPlatforms({});
    googleEnabled = true;
    // With no platforms there is nothing to sign or upload, so the repository is the one input
    // such a card asks for.
    auto &none = make();
    EXPECT_TRUE(none.platforms().isEmpty());
    none.setSelectedRepo(GitHubRepo {QStringLiteral("octo/Lumen"), QStringLiteral("Lumen"), QStringLiteral("octo")});
    EXPECT_FALSE(none.missingInput());
}

TEST_F(GitSetupCardTest, TheFirstMissingInputIsNamed)
{
    // An untouched card stops at the repository, so its footer asks for that and the progress
    // title has no name to show.
    auto &made = make();
    EXPECT_EQ(made.footerCaption(), QStringLiteral("Choose the repository this app lives in."));
    EXPECT_EQ(made.progressTitle(), QStringLiteral("Wiring up the repository"));
    fill(made);
    EXPECT_FALSE(made.missingInput());
    // The footer names the repository by its name, the progress header by owner and name.
    EXPECT_EQ(made.footerCaption(),
        QStringLiteral("Commits a release workflow to Lumen and pushes your signing keys to GitHub, encrypted."));
    EXPECT_EQ(made.progressTitle(), QStringLiteral("Wiring up octo/Lumen"));
    // Each row breaks one input of a filled card and gives the message expected for it. An empty
    // message means nothing is missing: whitespace counts as blank in the scheme, package name and
    // alias, but a single space is accepted as a password, and automatic signing drops the need
    // for a certificate.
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
    // A new card per row keeps one change from hiding another, as the card names just the first
    // gap it finds.
    for (const auto &each : cases) {
        auto &fresh = make();
        fill(fresh);
        each.change(fresh);
        // A new password is tried first.
        ASSERT_TRUE(uitest::waitUntil([&] { return !fresh.checkingCertificate(); }));
        EXPECT_EQ(fresh.missingInput().value_or(QString()), each.message) << each.name;
    }
}

TEST_F(GitSetupCardTest, AKeystrokeStopsTheKeystoreCheckItReplaces)
{
    // Each check waits until it is cancelled, unless its password is the last one typed.
    std::mutex lock;
    // The checks run on other threads and may start in any order: each is known by its password.
    QList<std::pair<QString, std::shared_ptr<CancelToken>>> tokens;
    // Runs on worker threads, so tokens is touched under the lock. The lock is released before the
    // wait; holding it would stop the other checks from registering and the test from counting
    // them.
    checkKeystore = [&](QByteArray, QString password, std::shared_ptr<CancelToken> cancel) {
        {
            const std::lock_guard<std::mutex> guard(lock);
            tokens.append({password, cancel});
        }
        if (password == QStringLiteral("right"))
            return KeystoreCheck::Result::opens;
        std::promise<void> stopped;
        // Connecting before looking at isCancelled closes the gap between the two: a cancel before
        // the connect is seen by isCancelled, one after it fires the slot. The other way round, a
        // cancel in between would leave the thread waiting for good. The direct connection runs
        // the slot on the cancelling thread, because this one is blocked and processes no events.
        QObject::connect(
            cancel.get(), &CancelToken::cancelled, cancel.get(), [&stopped] { stopped.set_value(); },
            Qt::DirectConnection);
        if (!cancel->isCancelled())
            stopped.get_future().wait();
        CancelToken::check(cancel);
        return KeystoreCheck::Result::wrongPassword;
    };
    auto &made = make();
    made.setKeystore(QStringLiteral("S0VZUw=="), QStringLiteral("upload.jks"));
    // Three passwords in a row, with no pause: "r" and "ri" are to be cancelled by their
    // successors, and "right" is left to finish.
    made.setStorePassword(QStringLiteral("r"));
    made.setStorePassword(QStringLiteral("ri"));
    made.setStorePassword(QStringLiteral("right"));
    const auto started = [&] {
        const std::lock_guard<std::mutex> guard(lock);
        return tokens.size();
    };
    // Waits for three registered checks as well as the verdict, because the last one may finish
    // before an earlier one has even started, and the loop below needs their tokens.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return started() == 3 && made.keystoreCheck() == KeystoreCheck::Result::opens; }, uitest::eventually));
    const std::lock_guard<std::mutex> guard(lock);
    for (const auto &[password, token] : std::as_const(tokens)) {
        if (password == QStringLiteral("right"))
            EXPECT_FALSE(token->isCancelled()) << "the last typed password's check runs to its end";
        else
            EXPECT_TRUE(token->isCancelled()) << "the check of \"" << password.toStdString() << "\" was replaced and stopped";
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
    (void)QTest::qWaitFor([&] { return made.keystoreCheck() == KeystoreCheck::Result::wrongPassword; }, uitest::eventually);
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
    // Filed under the project's id and not the Android target's, and with an empty key password;
    // the profile below goes under the iOS target's own id.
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
    // The iOS target asks for manual signing, yet the card comes up automatic: a profile was saved
    // for it, but no distribution certificate.
    EXPECT_EQ(made.signing(), ReleaseSigning::automatic);
    // The only App Store Connect key is chosen.
    EXPECT_EQ(made.ascCredentialID(), key->id());
    // With a second App Store Connect key there is no single one to assume, so a new card leaves
    // the choice open.
    storeKey(CredentialType::appStoreConnect);
    auto &two = make();
    two.restoreSavedInputs();
    EXPECT_FALSE(two.ascCredentialID());
}

TEST_F(GitSetupCardTest, LoadsTheRepositoriesAndChoosesTheFoldersOneIgnoringCase)
{
    // The saved folder's repository differs from GitHub's octo/Lumen in case alone, and still has
    // to count as an exact match.
    auto source = LocalReleaseSource::make(project->id(), ReleasePlatform::ios, QByteArray("/code/lumen"),
        QStringLiteral("/code/lumen"), QStringLiteral("OCTO/lumen"));
    context().insert(source);
    github.setUser(QStringLiteral("octo"), 1, 3);
    auto &made = make();
    // A new card counts as loading before the test has called loadRepos, so an empty list at this
    // point doesn't read as an account without repositories.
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
    // Blank on purpose: applySettings has to store no bundle ID at all, not two spaces.
    made.setBundleID(QStringLiteral("  "));
    made.setFolder(QByteArray("/code/lumen"), QStringLiteral("/code/lumen"), QStringLiteral("OCTO/LUMEN"));
    // The second link has no repository to clone from, so of these two just ../Kit reaches the
    // target.
    made.setLocalPackages({LocalPackageLink {QStringLiteral("../Kit"), QStringLiteral("octo/kit"), QStringLiteral("main"), false},
        LocalPackageLink {QStringLiteral("../Loose"), {}, {}, false}});
    made.setXcodeVersion(QStringLiteral(" 26.1 "));
    const GitHubRepo repo {QStringLiteral("octo/Lumen"), QStringLiteral("Lumen"), QStringLiteral("octo")};
    // makeTarget alone gives the defaults, Xcode 26.0 and Java 17, and leaves out the 26.1 typed
    // into the card. applySettings then copies the card's values, trimmed, so " 26.1 " becomes
    // 26.1.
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
    // A second click during the run must do nothing. The count of two pipeline runs further down,
    // one per platform, would be higher if it started another.
    made.startConnect();
    EXPECT_TRUE(made.isRunning());
    gate->open();
    (void)QTest::qWaitFor([&] { return !made.connecting(); }, uitest::eventually);

    ASSERT_EQ(pipelineRuns.size(), 2);
    // The targets reached the store only once both plans stood.
    EXPECT_EQ(pipelineRuns[0].targetsInStore.size(), 2);
    const auto &ios = pipelineRuns[0].inputs;
    // The lists are compared in order, so adding, renaming or moving a secret shows up here.
    EXPECT_EQ(names(ios.secrets), (QStringList {"ASC_KEY_ID", "ASC_ISSUER_ID", "ASC_API_KEY_BASE64", "IOS_DIST_P12_BASE64",
                                      "IOS_DIST_P12_PASSWORD", "IOS_PROVISIONING_PROFILE_BASE64", "IOS_PROVISIONING_PROFILE_NAME"}));
    EXPECT_EQ(names(ios.variables), (QStringList {"XCODE_VERSION", "SCHEME", "BUNDLE_ID", "TEAM_ID", "EXPORT_METHOD"}));
    const auto &android = pipelineRuns[1].inputs;
    EXPECT_EQ(names(android.secrets), (QStringList {"ANDROID_KEYSTORE_BASE64", "ANDROID_KEY_ALIAS", "ANDROID_STORE_PASSWORD",
                                          "ANDROID_KEY_PASSWORD", "PLAY_SERVICE_ACCOUNT_JSON"}));
    EXPECT_EQ(android.variables.at(2), (GitHubPipelineSetup::KeyValue {"GRADLE_TASK", "bundleRelease"}));
    ASSERT_FALSE(made.steps().isEmpty());
    // With two platforms, keys and titles carry the platform, since both plans feed one list of
    // steps.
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
    const auto certificate = SigningCertificate::readDistribution().valueOrThrow();
    ASSERT_TRUE(certificate);
    EXPECT_EQ(certificate->p12Base64, QStringLiteral("UDEy"));
}

TEST_F(GitSetupCardTest, AFailedStepKeepsTheStoredSigningFilesAndDoesNotFinish)
{
    // An older certificate sits in the distribution slot, different from the one fill chooses, so
    // the check at the end can tell which was kept.
    SigningCertificate {QStringLiteral("T0xE"), QStringLiteral("old"), std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt}
        .save(SigningSlots::distributionCertificate());
    failPipeline = true;
    auto &made = make(ReleasePlatform::ios);
    fill(made);
    connectAndWait(made);
    EXPECT_EQ(pipelineRuns.size(), 1);
    // The run reaches its end and reports false once, but the finish callback is not called, so
    // the card stays open on the failed steps.
    EXPECT_FALSE(made.finishedWell());
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(feedback, QList {false});
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow()->p12Base64, QStringLiteral("T0xE"));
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
    // A change the run must not save: the iOS half of the plan is fine, and the old target still
    // has to keep "Old" because the Android half can't be planned.
    made.setScheme(QStringLiteral("New"));
    connectAndWait(made);
    EXPECT_EQ(made.runError(), QStringLiteral("Add a Play Store service account before connecting the repository."));
    EXPECT_TRUE(made.steps().isEmpty());
    EXPECT_TRUE(pipelineRuns.isEmpty());
    EXPECT_EQ(targetsInStore(), QStringList {QStringLiteral("ios")});
    EXPECT_EQ(old->scheme(), QStringLiteral("Old"));
    // canConnect looks at what was chosen, not at whether the key still exists, so the deleted one
    // is noticed in the run and the user may try again.
    EXPECT_TRUE(made.canConnect());
}

TEST_F(GitSetupCardTest, AKeystoreTheKeyringRefusesStopsTheRun)
{
    auto &made = make(ReleasePlatform::android);
    fill(made);
    // Refused only after fill, which itself writes two keys to the store.
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::failed);
    connectAndWait(made);
    secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    EXPECT_TRUE(made.runError());
    // The keystore has to be kept here before GitHub is given it, so the refused write leaves no
    // pipeline run and no target.
    EXPECT_TRUE(pipelineRuns.isEmpty());
    EXPECT_TRUE(targetsInStore().isEmpty());
}

TEST_F(GitSetupCardTest, WhatTheKeyringCannotShowIsNeitherMadeAnewNorWrittenOver)
{
    SigningCertificate {QStringLiteral("T0xE"), QStringLiteral("old"), std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt}
        .save(SigningSlots::distributionCertificate());
    // Reads cannot tell while writes would still go through: the refusals are the card's.
    secrets->setFailure(InMemorySecretStore::Operation::find, SecretStore::Status::locked);
    auto &made = make();
    // Locked is not the same as empty. The card records the doubt and leaves the certificate field
    // blank, rather than treating the slot as free.
    made.restoreSavedInputs();
    EXPECT_EQ(made.keyringDoubt(), SecretStore::Status::locked);
    EXPECT_TRUE(made.p12Base64().isEmpty());
    EXPECT_EQ(made.keystoreStatusLine(), SecretStore::describe(SecretStore::Status::locked));
    runTask(made.createKeystore());
    EXPECT_EQ(made.keystoreError(), SecretStore::describe(SecretStore::Status::locked));
    EXPECT_TRUE(made.keystoreBase64().isEmpty()) << "no keystore is made while one may be kept";

    // Writes still succeed, so fill can store its keys; it is the doubt about what is already kept
    // that stops the run.
    fill(made);
    connectAndWait(made);
    EXPECT_EQ(made.runError(), SecretStore::describe(SecretStore::Status::locked));
    EXPECT_TRUE(pipelineRuns.isEmpty());
    EXPECT_TRUE(targetsInStore().isEmpty());

    // The keyring answers again: the card reads again by itself, and what the user entered or
    // chose meanwhile stays as it is.
    made.setBundleID(QStringLiteral("com.example.lumen.typed"));
    secrets->setFailure(InMemorySecretStore::Operation::find, SecretStore::Status::success);
    // The spy is made before the note, since the card reads again in answer to it and the wait
    // needs a signal that comes after this point.
    QSignalSpy changed(&made, &GitSetupCard::changed);
    KeyringAnswers::shared().note(SecretStore::Status::success);
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(made.keyringDoubt(), std::nullopt);
    EXPECT_EQ(made.p12Base64(), QStringLiteral("UDEy")) << "the certificate the user chose stays";
    EXPECT_EQ(made.bundleID(), QStringLiteral("com.example.lumen.typed"));
    EXPECT_EQ(made.keystoreBase64(), QStringLiteral("S0VZUw=="));
    // Filling the card and reading again have left the slot alone: it still has the old
    // certificate, not the one chosen in the card.
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow()->p12Base64, QStringLiteral("T0xE"));
}

TEST_F(GitSetupCardTest, WhatTheKeyringKeepsFillsTheCardOnceItAnswers)
{
    SigningCertificate {QStringLiteral("T0xE"), QStringLiteral("old"), std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt}
        .save(SigningSlots::distributionCertificate());
    secrets->setFailure(InMemorySecretStore::Operation::find, SecretStore::Status::locked);
    auto &made = make();
    made.restoreSavedInputs();
    ASSERT_EQ(made.keyringDoubt(), SecretStore::Status::locked);
    // Nothing is entered between the two reads, unlike in the test before, so the second read may
    // fill the field.
    EXPECT_TRUE(made.p12Base64().isEmpty());

    secrets->setFailure(InMemorySecretStore::Operation::find, SecretStore::Status::success);
    QSignalSpy changed(&made, &GitSetupCard::changed);
    KeyringAnswers::shared().note(SecretStore::Status::success);
    ASSERT_TRUE(changed.wait());
    EXPECT_EQ(made.keyringDoubt(), std::nullopt);
    EXPECT_EQ(made.p12Base64(), QStringLiteral("T0xE")) << "an empty place takes what is kept";
}

// With no keyring yet nothing signing needs can be kept: the card names it (the keystore row
// offers Create Keyring) and connects nothing; a keyring made since brings the card back.
TEST_F(GitSetupCardTest, NoKeyringYetIsNamedAndAKeyringMadeSinceBringsTheCardBack)
{
    // Resets the shared answer when the test leaves, even through a failed ASSERT, so that a later
    // test doesn't start without a keyring.
    struct TellsAKeyring
    {
        ~TellsAKeyring() { KeyringAnswers::shared().setNoKeyring(false); }
    } told;
    secrets->setNoKeyring(true);
    KeyringAnswers::shared().setNoKeyring(true);
    auto &made = make();
    made.restoreSavedInputs();
    ASSERT_EQ(made.keyringDoubt(), SecretStore::Status::noKeyring);
    EXPECT_EQ(made.keystoreStatusLine(), SecretStore::describe(SecretStore::Status::noKeyring));
    runTask(made.createKeystore());
    EXPECT_EQ(made.keystoreError(), SecretStore::describe(SecretStore::Status::noKeyring));
    EXPECT_TRUE(made.keystoreBase64().isEmpty()) << "no keystore is made that could not be kept";

    // The store is put right first, so a read set off by the next line already finds a keyring.
    secrets->setNoKeyring(false);
    KeyringAnswers::shared().setNoKeyring(false);
    ASSERT_TRUE(uitest::waitUntil([&] { return !made.keyringDoubt(); }));
    EXPECT_EQ(made.keystoreStatusLine(), QStringLiteral("None yet. Create one if you don't have a keystore."));
}

TEST_F(GitSetupCardTest, TheAccountsTokenReachesPrivatePackagesOnlyWithConsent)
{
    for (const bool allow : {false, true}) {
        pipelineRuns.clear();
        for (const auto &old : context().fetch<ReleaseTarget>())
            context().remove(old.get());
        auto &made = make(ReleasePlatform::ios);
        fill(made);
        // The last field marks the package repository as private, which is what brings up the
        // question.
        made.setLocalPackages({LocalPackageLink {QStringLiteral("../Kit"), QStringLiteral("octo/kit"), QStringLiteral("main"), true}});
        // Not connectAndWait: the run stands still at the question, and connecting ends only after
        // the answer.
        made.startConnect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return made.askingPackagesToken(); }, uitest::eventually));
        EXPECT_EQ(made.privatePackageRepositories(), QStringList {QStringLiteral("octo/kit")});
        made.answerPackagesToken(allow);
        (void)QTest::qWaitFor([&] { return !made.connecting(); }, uitest::eventually);
        ASSERT_EQ(pipelineRuns.size(), 1);
        // A no does not stop the run; it goes on without the PACKAGES_TOKEN secret.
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
    // The test loads no repositories itself first; checkCodeFolder has to end with octo/Lumen
    // selected on its own.
    runTask(made.checkCodeFolder(fixture.work()));
    EXPECT_FALSE(made.folderProblem());
    ASSERT_TRUE(made.selectedRepo());
    EXPECT_EQ(made.selectedRepo()->fullName, QStringLiteral("octo/Lumen"));
    EXPECT_EQ(made.confidence(), RepoMatcher::Confidence::exact);
    EXPECT_EQ(made.folderPath(), fixture.work());
    // Here the folder takes GitHub's spelling, where a folder restored from an earlier release
    // source keeps the saved one.
    EXPECT_EQ(made.folderRepo(), QStringLiteral("octo/Lumen"));
}

TEST_F(GitSetupCardTest, ACodeFolderOfAnUnseenRepositoryOrNoneIsRefused)
{
    releasetest::GitFixture fixture(QStringLiteral("someone/else"));
    auto &made = make();
    // The name after the @ is the account's login, so the message tells the user which account
    // lacks access.
    runTask(made.checkCodeFolder(fixture.work()));
    EXPECT_EQ(made.folderProblem(), QStringLiteral("This folder pushes to someone/else, which @octo can't see. Connect "
                                                   "the account that owns it, or give this one access."));
    EXPECT_FALSE(made.folderPath());
    QTemporaryDir plain;
    runTask(made.checkCodeFolder(plain.path()));
    EXPECT_EQ(made.folderProblem(), QStringLiteral("That folder isn't connected to a GitHub repository. Choose the folder "
                                                   "you commit from, the one that holds the .git folder."));
    // Without git the card says how to install it here.
    LocalGit::setExecutableCandidates({plain.filePath(QStringLiteral("no-git"))});
    runTask(made.checkCodeFolder(fixture.work()));
    // The candidates are set for the whole process, so the list is cleared before the assertion
    // and later tests don't inherit the missing program.
    LocalGit::setExecutableCandidates({});
    EXPECT_EQ(made.folderProblem(), QStringLiteral("Git isn't installed on this computer. Install git with your system's "
                                                   "package manager (for example \"sudo apt install git\"), then choose "
                                                   "the folder again."));
}

TEST_F(GitSetupCardTest, ACertificateIsRevokedOnlyOnceConfirmed)
{
    ASCSigningManager::ExistingCertificate old;
    old.id = QStringLiteral("C1");
    old.name = QStringLiteral("Apple Distribution: Ada Dev");
    // At noon UTC the local day is still 14 March for offsets from 12 hours behind to just under
    // 12 hours ahead, which suits the check of the printed date.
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

    // Confirming without having asked has to do nothing, and so does confirming after a cancel;
    // both are tried before the one that counts.
    runTask(made.confirmRevoke());
    EXPECT_TRUE(revoked.isEmpty());
    made.askToRevoke(old);
    EXPECT_EQ(made.revokeConfirmationTitle(), QStringLiteral("Revoke “Apple Distribution: Ada Dev”?"));
    // The same short date as the certificate's row above it.
    EXPECT_TRUE(made.revokeConfirmationMessage().contains(
        QStringLiteral("It expires on %1.").arg(QLocale().toString(QDate(2027, 3, 14), QStringLiteral("MMM d, yyyy")))));
    made.cancelRevoke();
    runTask(made.confirmRevoke());
    EXPECT_TRUE(revoked.isEmpty());

    made.askToRevoke(old);
    runTask(made.confirmRevoke());
    EXPECT_EQ(revoked, QStringList {QStringLiteral("C1")});
    EXPECT_EQ(made.certificatesAtLimit().size(), 1);
    // The error goes with the revoke, even though C2 is still listed, so the card no longer shows
    // a limit that the revoke has eased.
    EXPECT_FALSE(made.runError());
    EXPECT_FALSE(made.revoking());
}

TEST_F(GitSetupCardTest, AProfileForAnotherAppIsRefused)
{
    // Imitates a signed profile: a plist in the middle of bytes that aren't XML, so the reader has
    // to find it. The space after \x82 also ends the hex escape; a hex digit there would be taken
    // as part of it.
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
    // The part before the first dot is the team, so TEAM.com.example.other is compared as
    // com.example.other and doesn't fit.
    runTask(made.importProfile(write(QStringLiteral("other.mobileprovision"), profileFile("Other", "TEAM.com.example.other"))));
    EXPECT_EQ(made.signingError(), QStringLiteral("That profile is for com.example.other, but this app is com.example.lumen. "
                                                  "Download the App Store profile for com.example.lumen."));
    EXPECT_TRUE(made.profileBase64().isEmpty());
    // The star covers what follows the prefix, so com.example.* fits com.example.lumen; the import
    // also clears the error of the refused file.
    runTask(made.importProfile(write(QStringLiteral("wild.mobileprovision"), profileFile("Wild", "TEAM.com.example.*"))));
    EXPECT_FALSE(made.signingError());
    EXPECT_EQ(made.profileName(), QStringLiteral("Wild"));
    EXPECT_EQ(made.profileFileName(), QStringLiteral("wild.mobileprovision"));
    runTask(made.importProfile(write(QStringLiteral("junk.txt"), "not a profile")));
    EXPECT_TRUE(made.signingError());
    EXPECT_EQ(made.profileName(), QStringLiteral("Wild"));
}


// A repository with an Apple project that loads a package from outside, and an Android module.
void seedApp(testsupport::FakeGitHub &github)
{
    // The paths lie in subfolders, so the scan has to work out ios as the project's folder and
    // :app as the Gradle module.
    github.setTree(QStringLiteral("octo"), QStringLiteral("Lumen"), QStringLiteral("main"),
        QJsonArray {QJsonObject {{"path", "ios/Lumen.xcodeproj"}, {"type", "tree"}},
            QJsonObject {{"path", "ios/Lumen.xcodeproj/project.pbxproj"}, {"type", "blob"}},
            QJsonObject {{"path", "android/app/build.gradle"}, {"type", "blob"}},
            QJsonObject {{"path", "android/settings.gradle"}, {"type", "blob"}}});
    github.setFile(QStringLiteral("octo"), QStringLiteral("Lumen"), QStringLiteral("ios/Lumen.xcodeproj/project.pbxproj"),
        "PRODUCT_BUNDLE_IDENTIFIER = com.example.lumen;\nrelativePath = ../My-Kit;\nrelativePath = ../Nowhere;\n");
    github.setFile(QStringLiteral("octo"), QStringLiteral("Lumen"), QStringLiteral("android/app/build.gradle"),
        "android { defaultConfig { applicationId 'com.example.lumen.android' } }");
}

// Names its branch, main, which is the one seedApp fills; the shorter repositories in other tests
// leave it out.
const GitHubRepo lumenRepo {QStringLiteral("octo/Lumen"), QStringLiteral("Lumen"), QStringLiteral("octo"),
    QStringLiteral("main"), true, false};

TEST_F(GitSetupCardTest, ScanningTheRepositoryFillsTheBuildDetails)
{
    seedApp(github);
    // Added before loadRepos, because packages are matched against the loaded list.
    github.addRepo(QStringLiteral("octo"), QStringLiteral("mykit"), true, QStringLiteral("trunk"));
    auto &made = make();
    runTask(made.loadRepos(true));
    // Loading may have chosen a repository already. Clearing it makes the next choice a change,
    // which starts a scan with the typed scheme in place.
    made.setSelectedRepo(std::nullopt);
    made.setScheme(QStringLiteral("Typed"));
    made.setSelectedRepo(lumenRepo);
    EXPECT_TRUE(made.scanning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !made.scanning(); }, uitest::eventually));
    ASSERT_EQ(made.iosProjects().size(), 1);
    EXPECT_EQ(made.iosProject()->subPath, QStringLiteral("ios"));
    // The project's own scheme replaces a typed one; its identifier replaces the project's.
    EXPECT_EQ(made.scheme(), QStringLiteral("Lumen"));
    EXPECT_EQ(made.bundleID(), QStringLiteral("com.example.lumen"));
    ASSERT_EQ(made.localPackages().size(), 2);
    // ../My-Kit finds mykit once case and hyphen are ignored, and takes over its branch and its
    // private flag.
    EXPECT_EQ(made.localPackages()[0],
        (LocalPackageLink {QStringLiteral("../My-Kit"), QStringLiteral("octo/mykit"), QStringLiteral("trunk"), true}));
    // Without a match the repository stays empty and the branch falls back to main.
    EXPECT_EQ(made.localPackages()[1], (LocalPackageLink {QStringLiteral("../Nowhere"), {}, QStringLiteral("main"), false}));
    ASSERT_TRUE(made.androidProject());
    EXPECT_EQ(made.moduleGradlePath(), QStringLiteral(":app"));
    EXPECT_EQ(made.packageName(), QStringLiteral("com.example.lumen.android"));
    // No team anywhere: the build details open.
    EXPECT_TRUE(made.showAdvanced());
    EXPECT_EQ(GitSetupCard::subProjectLabel(*made.iosProject()), QStringLiteral("Lumen in ios"));
}

TEST_F(GitSetupCardTest, AScanWithoutProjectsOrWithAFailedListing)
{
    // treeFails makes the listing fail, typedScheme is what the user had entered, and the rest is
    // the expected outcome: the scheme afterwards, whether Android was looked at too, and whether
    // the build details open.
    struct Row
    {
        const char *name;
        bool treeFails;
        QString typedScheme;
        QString scheme;
        bool androidRead;
        bool opens;
    };
    const Row rows[] = {
        {"no Apple project takes the repository's name", false, {}, QStringLiteral("Lumen"), true, false},
        {"a typed scheme stays", false, QStringLiteral("Mine"), QStringLiteral("Mine"), true, false},
        {"blanks stay and open the details", false, QStringLiteral("  "), QStringLiteral("  "), true, true},
        {"a failed iOS listing skips Android and opens the details", true, {}, {}, false, true},
    };
    for (const Row &row : rows) {
        github.setTree(QStringLiteral("octo"), QStringLiteral("Lumen"), QStringLiteral("main"), QJsonArray {});
        github.setRateLimited(row.treeFails);
        auto &made = make();
        // Team and package name are filled in, so that the scheme, or a failed listing, is the one
        // reason left for the details to open.
        made.setTeamID(QStringLiteral("TEAM"));
        made.setPackageName(QStringLiteral("com.example.lumen"));
        made.setScheme(row.typedScheme);
        made.setSelectedRepo(lumenRepo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !made.scanning(); }, uitest::eventually)) << row.name;
        github.setRateLimited(false);
        EXPECT_EQ(made.scheme(), row.scheme) << row.name;
        EXPECT_FALSE(made.iosProject()) << row.name;
        EXPECT_EQ(made.showAdvanced(), row.opens) << row.name;
        // The iOS and the Android scan each list the tree, so two requests show that both ran.
        // After a failed first listing there are fewer than two.
        const auto treeReads = github.server().requests(QStringLiteral("GET"), QStringLiteral(".*/git/trees/.*")).size();
        EXPECT_EQ(treeReads >= 2, row.androidRead) << row.name;
        github.server().clearRequests();
    }
}

TEST_F(GitSetupCardTest, AScanOfAnEarlierSelectionWritesNothing)
{
    seedApp(github);
    // The first tree answer comes late; by then the selection has changed.
    testsupport::FakeResponse late;
    late.body = QJsonDocument(QJsonObject {{"sha", "x"}, {"truncated", false},
                                  {"tree", QJsonArray {QJsonObject {{"path", "ios/Lumen.xcodeproj"}, {"type", "tree"}}}}})
                    .toJson();
    // Late enough for the selection to change first; the wait of 1200 ms below is twice as long,
    // so the answer has had time to come in before the card is checked.
    late.delayMs = 600;
    github.server().enqueue(QStringLiteral("GET"), QStringLiteral(".*/git/trees/.*"), late);
    // iOS alone, so the queued late answer goes to the one scan this card starts.
    auto &made = make(ReleasePlatform::ios);
    made.setSelectedRepo(lumenRepo);
    ASSERT_TRUE(made.scanning());
    // Ends the scan as far as the card shows, while the answer is still on its way; when it comes,
    // it must find that it no longer counts.
    made.setSelectedRepo(std::nullopt);
    EXPECT_FALSE(made.scanning());
    QTest::qWait(1200);
    EXPECT_TRUE(made.iosProjects().isEmpty());
    EXPECT_TRUE(made.scheme().isEmpty());
    EXPECT_FALSE(made.scanning());
}

TEST_F(GitSetupCardTest, PackagesAreLinkedBySavedLinksThenByName)
{
    auto &made = make();
    github.addRepo(QStringLiteral("octo"), QStringLiteral("mykit"), false, QStringLiteral("trunk"));
    runTask(made.loadRepos(true));
    // A saved link with a repository is used as it stands, though gone/away isn't among the loaded
    // ones.
    const LocalPackageLink saved {QStringLiteral("../Saved"), QStringLiteral("gone/away"), QStringLiteral("dev"), true};
    // A saved link without a repository counts as no link: its branch x and its flag are dropped,
    // and the path goes on to the match by name.
    const LocalPackageLink unset {QStringLiteral("../My-Kit/"), {}, QStringLiteral("x"), true};
    const struct {
        QString path;
        LocalPackageLink expected;
    } cases[] = {
        {QStringLiteral("../Saved"), saved},
        {QStringLiteral("../My-Kit/"), {QStringLiteral("../My-Kit/"), QStringLiteral("octo/mykit"), QStringLiteral("trunk"), false}},
        {QStringLiteral("../Unknown"), {QStringLiteral("../Unknown"), {}, QStringLiteral("main"), false}},
    };
    for (const auto &each : cases)
        EXPECT_EQ(made.packageLink(each.path, {saved, unset}), each.expected) << each.path.toStdString();

    made.setLocalPackages({unset});
    EXPECT_EQ(made.localPackagesExplanation(), QStringLiteral("This project loads a package from outside the repository. "
                                                               "GitHub only checks out Lumen, so we clone each one before the build."));
    made.linkPackage(0, GitHubRepo {QStringLiteral("octo/secret"), QStringLiteral("secret"), QStringLiteral("octo"),
                            QStringLiteral("dev"), true, true});
    EXPECT_EQ(GitSetupCard::packageNote(made.localPackages()[0]),
        QStringLiteral("Private repository, so your GitHub token is pushed as an encrypted secret to clone it."));
    // Unlinking keeps the path and resets the branch to main and the private flag to false. The
    // second call names an index past the one link there is and must change nothing.
    made.linkPackage(0, std::nullopt);
    made.linkPackage(3, std::nullopt);
    EXPECT_EQ(made.localPackages()[0], (LocalPackageLink {QStringLiteral("../My-Kit/"), {}, QStringLiteral("main"), false}));
    EXPECT_EQ(GitSetupCard::packageNote(made.localPackages()[0]), QStringLiteral("Pick the repository that holds this package."));
}

TEST_F(GitSetupCardTest, TheAccountMenuShowsWithTwoAccountsAndReloads)
{
    auto &one = make();
    EXPECT_FALSE(one.showsAccountMenu());
    // No login for this account, which is why its label falls back to its name and the menu to
    // "Account".
    auto second = account(QStringLiteral("Work"), std::nullopt);
    CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), second->id());
    // Built by hand, because make passes a single account. The one service given is the first
    // field, the Google flag; the others keep their defaults.
    auto two = std::make_unique<GitSetupCard>(context(), project, QList {gitHubAccount, second}, existing, [] {},
        std::nullopt, GitSetupCard::Services {[] { return true; }});
    EXPECT_TRUE(two->showsAccountMenu());
    EXPECT_EQ(two->accountMenuLabel(), QStringLiteral("@octo"));
    EXPECT_EQ(GitSetupCard::accountItemLabel(*second), QStringLiteral("Work"));
    runTask(two->loadRepos(false));
    github.server().clearRequests();
    two->chooseAccount(second);
    EXPECT_EQ(two->accountMenuLabel(), QStringLiteral("Account"));
    EXPECT_TRUE(two->loadingRepos());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !two->loadingRepos(); }, uitest::eventually));
    EXPECT_FALSE(github.server().requests(QStringLiteral("GET"), QStringLiteral(".*/user/repos.*")).isEmpty());
}

TEST_F(GitSetupCardTest, WhatWeNeedFollowsTheKeysSigningAndKeystore)
{
    using Status = GitSetupCard::NeedStatus;
    using Action = GitSetupCard::NeedAction;
    auto &made = make();
    auto rows = made.needRows();
    // One row for the account, then key and signing for iOS, then key and keystore for Android;
    // the indexes below rely on this order.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0], (GitSetupCard::NeedRow {Status::ready, "GitHub account", "Connected as @octo"}));
    EXPECT_EQ(rows[1].status, Status::missing);
    EXPECT_EQ(rows[1].action, Action::addAppStoreKey);
    EXPECT_EQ(rows[2], (GitSetupCard::NeedRow {Status::pending, "Signing certificate and profile",
                           "Apple issues these during the build, or you use the ones you already have."}));
    EXPECT_EQ(rows[3].action, Action::addPlayKey);
    EXPECT_EQ(rows[4].detail, QStringLiteral("Create one below, or import the .jks you already sign with."));

    // Keys that were chosen and then deleted: the App Store row shows its help, the Play row "Selected".
    made.setAscCredentialID(QUuid::createUuid());
    made.setPlayCredentialID(QUuid::createUuid());
    made.setKeystore(QStringLiteral("S0VZ"), QStringLiteral("release.jks"));
    rows = made.needRows();
    EXPECT_EQ(rows[1].status, Status::ready);
    EXPECT_TRUE(rows[1].detail.startsWith(QStringLiteral("Needed to sign the build")));
    EXPECT_EQ(rows[3].detail, QStringLiteral("Selected"));
    EXPECT_EQ(rows[4], (GitSetupCard::NeedRow {Status::pending, "Android upload keystore",
                           "release.jks imported. Enter its password below."}));
    // A file alone leaves the row pending. It turns ready when the check has opened the keystore
    // with this password.
    made.setStorePassword(QStringLiteral("right"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.keystoreReady(); }, uitest::eventually));
    EXPECT_EQ(made.needRows()[4].detail, QStringLiteral("Ready. The same key signs every build, as Google requires."));

    made.setSigning(ReleaseSigning::manual);
    EXPECT_EQ(made.signingStatusText(), QStringLiteral("Import your distribution certificate and provisioning profile below."));
    made.setCertificate(QStringLiteral("UDEy"), QStringLiteral("a.p12"));
    EXPECT_EQ(made.signingStatusText(), QStringLiteral("Certificate ready. The profile for this app is imported below."));
    made.setProfile(QStringLiteral("UFJPRg=="), QStringLiteral("P"), QStringLiteral("p.mobileprovision"));
    EXPECT_EQ(made.signingNeedStatus(), Status::ready);

    // An Android-only card lists three rows.
    auto &android = make(ReleasePlatform::android);
    QStringList titles;
    for (const auto &row : android.needRows())
        titles << row.title;
    EXPECT_EQ(titles, (QStringList {"GitHub account", "Play Store service account", "Android upload keystore"}));
}

TEST_F(GitSetupCardTest, TheSigningCheckAsksAppStoreConnect)
{
    testsupport::FakeAppStoreConnect asc;
    // Points the App Store Connect client at the fake server through the setting it reads its
    // address from.
    UserDefaults::standard().setValue(ASCAPI::baseURLKey(), asc.baseUrl().toString());
    asc.addCertificate(QStringLiteral("DISTRIBUTION"),
        {{"name", "Apple Distribution: Ada"}, {"serialNumber", "S1"}});
    const QString bundle = asc.addBundleID(QStringLiteral("com.example.lumen"));
    asc.addProfile(QStringLiteral("IOS_APP_STORE"), bundle, {}, QStringLiteral("Lumen App Store"));
    realSigningCheck = true;
    auto key = CredentialSet::make(QStringLiteral("ASC"), CredentialType::appStoreConnect);
    key->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
    key->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
    context().insert(key);
    // The fake server's own key ID, issuer and private key, so that requests signed with this
    // credential are the ones it expects.
    CredentialSync::writeSecret(asc.privateKeyPEM().toUtf8(), key->id());

    auto &made = make();
    made.setBundleID(QStringLiteral(" com.example.lumen "));
    // Choosing the key is enough to start the check; the test calls nothing else. The spaces typed
    // around the bundle ID don't keep it from being found.
    made.setAscCredentialID(key->id());
    EXPECT_TRUE(made.checkingSigning());
    EXPECT_EQ(made.signingStatusText(), QStringLiteral("Asking App Store Connect what your team already has…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !made.checkingSigning(); }, uitest::eventually));
    ASSERT_TRUE(made.signingCheck());
    EXPECT_EQ(made.signingCheck()->verdict.kind, ASCSigningCheck::Verdict::Kind::looksFine);
    EXPECT_EQ(made.signingLooksFineText(), QStringLiteral("Your key can sign this app. Your team has 1 distribution "
                                                          "certificate and a matching App Store profile."));
    EXPECT_EQ(made.signingNeedStatus(), GitSetupCard::NeedStatus::ready);

    // Manual signing and an Android-only card never ask.
    const auto asked = asc.server().requests(QStringLiteral("GET"), QStringLiteral(".*")).size();
    made.setSigning(ReleaseSigning::manual);
    runTask(made.checkSigning());
    auto &android = make(ReleasePlatform::android);
    android.setAscCredentialID(key->id());
    runTask(android.checkSigning());
    EXPECT_EQ(asc.server().requests(QStringLiteral("GET"), QStringLiteral(".*")).size(), asked);
}

TEST_F(GitSetupCardTest, OnlyTheLatestSigningCheckSpeaks)
{
    auto key = storeKey(CredentialType::appStoreConnect);
    gate = std::make_unique<testsupport::Gate>();
    int calls = 0;
    // The first answer comes late, after a second check has answered.
    signingCheck = [&](ASCUploader::Credentials, QString bundleID) -> QCoro::Task<ASCSigningCheck::Result> {
        const int call = ++calls;
        if (call == 1)
            co_await gate->wait();
        // The call number goes into the certificate count and the bundle ID into the text, so the
        // result on the card tells which call it came from.
        co_return ASCSigningCheck::Result {ASCSigningCheck::Verdict::warning(bundleID), call, false};
    };
    auto &made = make(ReleasePlatform::ios);
    // Choosing the key starts call 1, which waits at the gate; setting the bundle ID starts call
    // 2, which answers at once. So the count on the card is 2 before the gate opens.
    made.setAscCredentialID(key->id());
    made.setBundleID(QStringLiteral("com.second"));
    ASSERT_TRUE(made.signingCheck());
    EXPECT_EQ(made.signingCheck()->distributionCertificates, 2);
    gate->open();
    // Gives the first call time to end. Its answer must be dropped and must not leave the card
    // showing a check under way.
    QTest::qWait(50);
    EXPECT_EQ(made.signingCheck()->verdict.text, QStringLiteral("com.second"));
    EXPECT_FALSE(made.checkingSigning());
}

TEST_F(GitSetupCardTest, TheKeystoreSlugComesFromTheRepository)
{
    // Lower case, with a run of other characters turned into one hyphen: "My_App 2" gives
    // my-app-2. Letters with accents are kept. With nothing usable left, as for "---", or without
    // a repository, the slug is upload.
    const struct {
        QString name;
        QString slug;
    } cases[] = {
        {{}, QStringLiteral("upload")},
        {QStringLiteral("My_App 2"), QStringLiteral("my-app-2")},
        {QStringLiteral("Hello.World"), QStringLiteral("hello-world")},
        {QStringLiteral("---"), QStringLiteral("upload")},
        {QStringLiteral("Café--Ünï"), QStringLiteral("café-ünï")},
    };
    auto &made = make();
    for (const auto &each : cases) {
        made.setSelectedRepo(each.name.isEmpty() ? std::nullopt
                                                 : std::optional(GitHubRepo {QStringLiteral("octo/") + each.name, each.name,
                                                       QStringLiteral("octo")}));
        EXPECT_EQ(made.keystoreSlug(), each.slug) << each.name.toStdString();
    }
}

TEST_F(GitSetupCardTest, ACreatedKeystoreOpensWithItsPasswordAndIsOfferedForSaving)
{
    realKeystoreCheck = true;
    auto &made = make(ReleasePlatform::android);
    made.setSelectedRepo(GitHubRepo {QStringLiteral("octo/Hello.World"), QStringLiteral("Hello.World"), QStringLiteral("octo")});
    runTask(made.createKeystore());
    EXPECT_FALSE(made.isCreatingKeystore());
    EXPECT_FALSE(made.keystoreError());
    EXPECT_EQ(made.keyAlias(), QStringLiteral("hello-world"));
    EXPECT_EQ(made.keystoreFileName(), QStringLiteral("hello-world.jks"));
    EXPECT_EQ(made.storePassword().size(), 24);
    EXPECT_EQ(made.keyPassword(), made.storePassword());
    ASSERT_TRUE(made.isExportingKeystore());
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.keystoreCheck().has_value(); }, uitest::eventually));
    EXPECT_EQ(made.keystoreCheck(), KeystoreCheck::Result::opens);
    EXPECT_EQ(made.needRows().last().status, GitSetupCard::NeedStatus::ready);

    QTemporaryDir dir;
    // Copied before the export, after which the card is done with the document.
    const QByteArray bytes = made.pendingKeystoreDoc()->data;
    made.exportKeystore(dir.filePath(QStringLiteral("hello-world.jks")));
    EXPECT_FALSE(made.isExportingKeystore());
    EXPECT_FALSE(made.keystoreError());
    QFile written(dir.filePath(QStringLiteral("hello-world.jks")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
}

TEST_F(GitSetupCardTest, AFailedCreateOrSaveSaysSoAndKeepsTheKeystore)
{
    generateKeystore = [](QString, QString) -> QCoro::Task<QByteArray> {
        // The co_return after the throw can't be reached, but it makes the lambda a coroutine, so
        // the error travels through the task and is not thrown at the call.
        throw BrevanoError(QStringLiteral("The key could not be made."), QStringLiteral("test"));
        co_return {};
    };
    auto &made = make(ReleasePlatform::android);
    made.setKeystore(QStringLiteral("T0xE"), QStringLiteral("old.jks"));
    runTask(made.createKeystore());
    EXPECT_TRUE(made.keystoreError());
    EXPECT_FALSE(made.isCreatingKeystore());
    EXPECT_EQ(made.keystoreBase64(), QStringLiteral("T0xE"));

    generateKeystore = [](QString, QString) -> QCoro::Task<QByteArray> { co_return QByteArray("NEW"); };
    auto &fresh = make(ReleasePlatform::android);
    runTask(fresh.createKeystore());
    QTemporaryDir dir;
    // The folder doesn't exist, so the write fails after the keystore is in the card; the message
    // has to say that the keystore itself isn't lost.
    fresh.exportKeystore(dir.filePath(QStringLiteral("missing/folder/upload.jks")));
    ASSERT_TRUE(fresh.keystoreError());
    EXPECT_TRUE(fresh.keystoreError()->startsWith(
        QStringLiteral("The keystore was created and saved in the app, but writing the file failed: ")));
    EXPECT_EQ(fresh.keystoreBase64(), QString::fromLatin1(QByteArray("NEW").toBase64()));
}

TEST_F(GitSetupCardTest, AnImportedKeystoreClearsThePasswordsAndWinsOverACreateInFlight)
{
    realKeystoreCheck = true;
    gate = std::make_unique<testsupport::Gate>();
    generateKeystore = [this](QString, QString) -> QCoro::Task<QByteArray> {
        co_await gate->wait();
        co_return QByteArray("LATE");
    };
    QTemporaryDir dir;
    QFile jks(dir.filePath(QStringLiteral("release.jks")));
    ASSERT_TRUE(jks.open(QIODevice::WriteOnly));
    jks.write(QByteArray::fromHex("feedfeed00000002"));
    jks.close();

    auto &made = make(ReleasePlatform::android);
    made.setKeyAlias(QStringLiteral("mine"));
    made.setKeyPassword(QStringLiteral("old"));
    // Not run to its end: the call comes back with the keystore still being made, held at the
    // gate.
    made.createKeystore();
    EXPECT_TRUE(made.isCreatingKeystore());
    runTask(made.importKeystore(dir.filePath(QStringLiteral("nothing-here.jks"))));
    EXPECT_TRUE(made.keystoreBase64().isEmpty());
    runTask(made.importKeystore(jks.fileName()));
    EXPECT_EQ(made.keystoreFileName(), QStringLiteral("release.jks"));
    // The old key password was not entered for this file, so it goes; the alias typed earlier
    // stays.
    EXPECT_TRUE(made.keyPassword().isEmpty());
    EXPECT_EQ(made.keyAlias(), QStringLiteral("mine"));
    EXPECT_FALSE(made.keystoreReady());
    gate->open();
    // Lets the held creation finish with its LATE bytes, which must neither replace the imported
    // file nor offer themselves for saving.
    QTest::qWait(50);
    EXPECT_EQ(made.keystoreFileName(), QStringLiteral("release.jks"));
    EXPECT_FALSE(made.isExportingKeystore());
    // A Java KeyStore cannot be checked here; a password is enough.
    made.setStorePassword(QStringLiteral("anything"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return made.keystoreCheck().has_value(); }, uitest::eventually));
    EXPECT_EQ(made.keystoreCheck(), KeystoreCheck::Result::cannotVerify);
    EXPECT_TRUE(made.keystoreReady());
}

TEST_F(GitSetupCardTest, TheWizardsKeyIsChosenAndTheBuildRowsFollowTheCard)
{
    auto &made = make();
    made.openCredentialWizard(CredentialType::appStoreConnect);
    EXPECT_EQ(made.wizardStore(), CredentialType::appStoreConnect);
    auto key = storeKey(CredentialType::appStoreConnect);
    // Closes the wizard, chooses the key it made and sets off one signing check, counted through
    // signingChecks.
    made.wizardFinished(key);
    EXPECT_FALSE(made.wizardStore());
    EXPECT_EQ(made.ascCredentialID(), key->id());
    EXPECT_EQ(signingChecks.size(), 1);
    // The only Play key is chosen by default when the wizard comes back without one.
    auto play = storeKey(CredentialType::googlePlay);
    // Null stands for a wizard closed without a key. The Play key was stored outside it and is
    // still picked up, being the only one.
    made.wizardFinished(nullptr);
    EXPECT_EQ(made.playCredentialID(), play->id());

    using Rows = QList<std::pair<QString, QString>>;
    // No team was typed, so TEAM42 comes from the chosen key; the project and the bundle ID, which
    // are empty, show a text in their place.
    EXPECT_EQ(made.buildValueRows(ReleasePlatform::ios),
        (Rows {{"Xcode project", "Repository root"}, {"Bundle ID", "Not found yet"}, {"Team ID", "TEAM42"}}));
    // An empty module path is shown as it is, unlike the package name, which gets "Not found yet".
    made.setModuleGradlePath({});
    EXPECT_EQ(made.buildValueRows(ReleasePlatform::android), (Rows {{"Gradle module", ""}, {"Package name", "Not found yet"}}));
    EXPECT_EQ(made.teamIDPlaceholder(), QStringLiteral("TEAM42"));
}

} // namespace

namespace {

// The user's own .p12, in every layout the usual tools write, is tried with its password as it is
// chosen and typed: a wrong password is said under the field and nothing connects, or stores it,
// until the right one opens it.
TEST_F(GitSetupCardTest, TheCertificatePasswordIsTriedWhereTheFileIsChosen)
{
    using testsupport::P12Layout;
    realCertificateCheck = true;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto &made = make(ReleasePlatform::ios);
    fill(made);
    for (const P12Layout layout : {P12Layout::aes, P12Layout::tripleDes, P12Layout::legacyRc2}) {
        SCOPED_TRACE(testsupport::layoutName(layout));
        const testsupport::P12File p12 = testsupport::makeP12(layout, QStringLiteral("right horse"));
        const QString path = folder.filePath(QStringLiteral("%1.p12").arg(int(layout)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(p12.bytes);
        file.close();

        made.setP12Password(QStringLiteral("wrong horse"));
        runTask(made.importCertificate(path));
        // The wait relies on the card clearing its verdict when file or password changes; a
        // verdict left from the pass before would end it at once.
        ASSERT_TRUE(uitest::waitUntil([&] { return made.certificateCheck().has_value(); }));
        EXPECT_EQ(made.certificateCheck(), CertificateFile::Verdict::wrongPassword);
        EXPECT_EQ(made.certificateCheckText(), "That password doesn't open this certificate.");
        // Two wordings for one fault: the text under the field and the reason that blocks
        // connecting.
        EXPECT_EQ(made.missingInput(), "That password doesn't open the certificate.");
        EXPECT_EQ(made.signingNeedStatus(), GitSetupCard::NeedStatus::pending);
        EXPECT_FALSE(made.canConnect());

        // Typing the right password is enough for a new check; the file isn't imported again.
        made.setP12Password(QStringLiteral("right horse"));
        ASSERT_TRUE(uitest::waitUntil([&] { return made.certificateCheck().has_value(); }));
        EXPECT_EQ(made.certificateCheck(), CertificateFile::Verdict::opens);
        EXPECT_EQ(made.certificateCheckText(), "Password is right.");
        EXPECT_EQ(made.missingInput(), std::nullopt);
        EXPECT_TRUE(made.canConnect());
    }

    // A file that is no .p12 at all is refused too.
    const QString notes = folder.filePath(QStringLiteral("notes.p12"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some text");
    file.close();
    runTask(made.importCertificate(notes));
    ASSERT_TRUE(uitest::waitUntil([&] { return made.certificateCheck().has_value(); }));
    EXPECT_EQ(made.certificateCheck(), CertificateFile::Verdict::notACertificate);
    EXPECT_FALSE(made.canConnect());
    // No connect was started in this test, and trying a password must not write the certificate to
    // the keyring by itself.
    EXPECT_TRUE(pipelineRuns.isEmpty());
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), std::nullopt) << "nothing is kept";
}

// A picked certificate, profile or keystore that is no file of its own (a pipe, a link, a device,
// a file far too large) is told in a sentence at once, read off the window's thread, and changes
// nothing.
TEST_F(GitSetupCardTest, APickedSigningFileThatIsNoFileOfItsOwnIsToldWithoutWaiting)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath("elsewhere")));
    auto &made = make(ReleasePlatform::ios);
    int n = 0;
    for (const testsupport::StandInRow &row : testsupport::standIns()) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QStringLiteral("picked-%1.p12").arg(++n));
        testsupport::putStandIn(row.kind, path, folder.filePath("elsewhere"), "p12 bytes");
        // Certificate and profile imports report through the same signingError, so one loop covers
        // both; the keystore has its own error field.
        for (const auto &import : {&GitSetupCard::importCertificate, &GitSetupCard::importProfile}) {
            runTask((made.*import)(path));
            ASSERT_TRUE(made.signingError().has_value());
            EXPECT_TRUE(made.signingError()->startsWith(QString::fromUtf8(row.told))) << made.signingError()->toStdString();
        }
        runTask(made.importKeystore(path));
        ASSERT_TRUE(made.keystoreError().has_value());
        EXPECT_TRUE(made.keystoreError()->startsWith(QString::fromUtf8(row.told))) << made.keystoreError()->toStdString();
        EXPECT_TRUE(made.keystoreBase64().isEmpty());
    }
}

// The team's kept certificate, restored into the card, is tried as well: kept with a mistyped
// password, it is told when the card opens, not at the first release.
TEST_F(GitSetupCardTest, AKeptCertificateWithAWrongPasswordIsToldWhenTheCardOpens)
{
    realCertificateCheck = true;
    // The file opens with "pw" and is kept with "mistyped", so the fault lies in the kept password
    // alone.
    const testsupport::P12File p12 = testsupport::makeP12(testsupport::P12Layout::legacyRc2, QStringLiteral("pw"));
    SigningCertificate {QString::fromLatin1(p12.bytes.toBase64()), QStringLiteral("mistyped"), QStringLiteral("dist.p12"),
        QDateTime::currentDateTimeUtc(), std::nullopt}
        .save(SigningSlots::distributionCertificate());
    auto &made = make(ReleasePlatform::ios);
    made.restoreSavedInputs();
    // Says that the certificate came from the shared distribution slot, which makes sure the check
    // below is of the restored one.
    ASSERT_TRUE(made.certificateIsShared());
    ASSERT_TRUE(uitest::waitUntil([&] { return made.certificateCheck().has_value(); }));
    EXPECT_EQ(made.certificateCheck(), CertificateFile::Verdict::wrongPassword);
    // Correcting the password is enough: the restored file stays and is tried again.
    made.setP12Password(QStringLiteral("pw"));
    ASSERT_TRUE(uitest::waitUntil([&] { return made.certificateCheck().has_value(); }));
    EXPECT_EQ(made.certificateCheck(), CertificateFile::Verdict::opens);
}

// GitHub took the signing files, but keeping them here failed (the copy of an unreadable record
// set aside first, or the save itself): the run says so with the reason, and is not done.
TEST_F(GitSetupCardTest, SigningFilesNotKeptAfterGitHubTookThemFailTheRun)
{
    // Service and account spell out the key under which the distribution certificate is filed, the
    // account in upper case without braces, so the test can seed bytes of its own there.
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const QString account = SigningSlots::distributionCertificate().toString(QUuid::WithoutBraces).toUpper();
    // One way of failing to keep the files: the bytes already in the slot, how the store refuses
    // writes, and the message and keyring button to expect.
    struct Row
    {
        const char *name;
        QByteArray kept;
        SecretStore::Status refusal;
        QString said;
        std::optional<SecretStore::Status> offered; // the keyring's button beside the error
    };
    // A complete record in the app's own JSON form, unlike the cut-off one in the first row; it
    // can be read, so this row gets as far as the save itself.
    const QByteArray whole = QJsonDocument(toJson(SigningCertificate {QStringLiteral("T0xE"), QStringLiteral("old"),
                                                      std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt})
                                               .toObject())
                                 .toJson(QJsonDocument::Compact);
    const Row rows[] = {
        {"an unreadable record that can't be set aside", R"({"p12Base64":"T0xE","p12Pass)", SecretStore::Status::failed,
            "GitHub holds your signing files, but the unreadable one kept on this computer couldn't be set aside, so it "
            "wasn't replaced. Connect again to keep them.", std::nullopt},
        {"a whole record that can't be replaced", whole, SecretStore::Status::locked,
            "GitHub holds your signing files, but the keyring didn't keep them on this computer. The system keyring is "
            "locked. Unlock it and try again. Press Unlock, then connect this repository again to keep them.",
            SecretStore::Status::locked},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Writes have to work at the start of a pass, because fill stores keys.
        secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
        // Seeding goes around the certificate's own save, which could not write a broken record.
        secrets->seed(SecretStore::Keychain::dataProtection, {service, account, row.kept, true});
        feedback.clear();
        finished = 0;
        auto &made = make(ReleasePlatform::ios);
        fill(made);
        // Starts the refusal in the middle of the run, after fill's writes and before the card
        // keeps its files. Set earlier, it would make fill's writes fail.
        duringPipeline = [this, &row] { secrets->setFailure(InMemorySecretStore::Operation::write, row.refusal); };
        connectAndWait(made);
        // Cleared before row goes out of scope, since the lambda refers to it.
        duringPipeline = {};
        secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
        EXPECT_EQ(made.runError(), row.said);
        EXPECT_EQ(made.runKeyring(), row.offered);
        EXPECT_FALSE(made.finishedWell());
        // GitHub's steps went through, yet the run doesn't count as done and the card isn't
        // finished.
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(feedback, QList {false});
        EXPECT_FALSE(made.isRunning());
        EXPECT_EQ(CredentialSync::lookupSecret(SigningSlots::distributionCertificate()).value(), row.kept)
            << "what was kept stays";
        // The plain write failure offers no button, so its pass ends here; the locked keyring goes
        // on to be unlocked.
        if (!row.offered)
            continue;
        // Unlock, as the button beside the error does: once the keyring answers, the error says to
        // connect again, and the button goes.
        made.actOnRunKeyring();
        ASSERT_TRUE(uitest::waitUntil([&] { return !made.runKeyring(); }));
        EXPECT_EQ(made.runError(), QStringLiteral("The keyring answers now. Connect this repository again to keep your signing "
                                                  "files on this computer."));
    }
}

} // namespace
