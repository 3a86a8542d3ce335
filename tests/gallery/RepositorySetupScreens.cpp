// The repository setup card (empty, filled, running, failed) and the local release section with
// its checks. They run against a loopback GitHub, a store and a keyring of their own, and a git
// folder made for the screen.

#include "tests/gallery/Gallery.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/SecretStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/github/GitHubAppConfig.h"
#include "app/release/LocalGit.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/GitPaneScreens.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/git/GitSetupCardWidget.h"
#include "app/ui/git/RepoPickerSheet.h"
#include "app/ui/git/RepoPickerSheetWidget.h"
#include "app/ui/localrelease/LocalReleaseSection.h"
#include "app/ui/localrelease/LocalReleaseSectionWidget.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

struct World
{
    testsupport::FakeGitHub github;
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();

    World()
    {
        github.setUser(QStringLiteral("octocat"), 583231, 0, 0);
        github.addRepo(QStringLiteral("octocat"), QStringLiteral("sample-app"));
        github.addRepo(QStringLiteral("octocat"), QStringLiteral("website"));
        container = ModelContainer::open(folder.filePath(QStringLiteral("Setup.store")));
        container->mainContext()->setAutosaveDelay(std::nullopt);
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
    }

    ModelContext &context() { return *container->mainContext(); }

    void reset()
    {
        SecretStore::setShared(secrets);
        CredentialSync::installSecretLookup();
        github.install();
        for (const auto &c : context().fetch<CredentialSet>())
            context().remove(c.get());
        for (const auto &t : context().fetch<ReleaseTarget>())
            context().remove(t.get());
        for (const auto &s : context().fetch<LocalReleaseSource>())
            context().remove(s.get());
    }

    std::shared_ptr<CredentialSet> credential(const QString &name, CredentialType type, const QByteArray &secret)
    {
        auto made = CredentialSet::make(name, type);
        if (type == CredentialType::github) {
            made->setGithubLogin(QStringLiteral("octocat"));
            made->setGithubAuthModeRaw(QStringLiteral("pat"));
        } else {
            made->setAscKeyID(QStringLiteral("2X9R4HXF34"));
            made->setAscIssuerID(QStringLiteral("69a6de7e-0000-4000-8000-000000000001"));
            made->setAscTeamName(QStringLiteral("A1B2C3D4E5"));
        }
        context().insert(made);
        CredentialSync::writeSecret(secret, made->id());
        return made;
    }

    std::shared_ptr<Project> project(const QString &name)
    {
        auto made = Project::make(name, {TargetPlatform::ios, TargetPlatform::android}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), {});
        context().insert(made);
        return made;
    }
};

World &world()
{
    // Never destroyed: its server and store outlive every screen.
    static World *instance = new World();
    return *instance;
}

void settleUntil(const std::function<bool()> &done, int limit = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWidget *scrolled(QWidget *content)
{
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    return gallery::onBackground(scroll);
}

// The card as the application shows it, with its credential wizard, in the setup sheet's padding
// (which holds the glows of the buttons on the card's edge).
QWidget *cardWidget(GitSetupCard *card)
{
    auto *sheet = new QWidget();
    auto *padding = new QVBoxLayout(sheet);
    padding->setContentsMargins(20, 20, 20, 20);
    padding->addWidget(gitSetupCardScreen(world().context(), card));
    return sheet;
}

enum class CardState {
    empty,
    filled,
    running,
    failed,
    certificateLimit,
    automatic,
    android,
    details,
    scanning,
    // The .p12's password tried and refused under its field.
    wrongCertificatePassword,
    // GitHub took the signing files, and keeping them on this computer failed.
    notKept,
};

QWidget *setupCard(CardState state)
{
    World &w = world();
    w.reset();
    auto account = w.credential(QStringLiteral("Work"), CredentialType::github, testsupport::FakeGitHub::token().toUtf8());
    auto project = w.project(state == CardState::empty ? QStringLiteral("Lumen") : QStringLiteral("Sample App"));
    GitSetupCard::Services services;
    services.googleEnabled = [] { return true; };
    services.checkKeystore = [state](QByteArray, QString, std::shared_ptr<CancelToken>) {
        return state == CardState::android ? KeystoreCheck::Result::wrongPassword : KeystoreCheck::Result::opens;
    };
    services.checkCertificate = [](QByteArray, QString password, std::shared_ptr<CancelToken>) {
        return password == QStringLiteral("wrong horse") ? CertificateFile::Verdict::wrongPassword
                                                         : CertificateFile::Verdict::opens;
    };
    services.signingCheck = [](ASCUploader::Credentials, QString) -> QCoro::Task<ASCSigningCheck::Result> {
        co_return ASCSigningCheck::Result {ASCSigningCheck::Verdict::looksFine(), 1, true};
    };
    services.runPipeline = [state](GitHubPipelineSetup::Inputs inputs,
                               GitHubPipelineSetup::StatusCallback status) -> QCoro::Task<void> {
        const auto steps = GitHubPipelineSetup::steps(inputs);
        for (qsizetype index = 0; index < steps.size(); ++index) {
            if (state == CardState::running && index == 3) {
                status(steps[index].key, GitHubPipelineSetup::StepStatus::running());
                // Held here for the picture.
                co_await QCoro::sleepFor(std::chrono::hours(1));
            }
            if (state == CardState::failed && index == 2) {
                status(steps[index].key,
                    GitHubPipelineSetup::StepStatus::failed(QStringLiteral(
                        "GitHub refused the secret: the token needs the \"Secrets\" permission with write access.")));
                co_return;
            }
            status(steps[index].key, GitHubPipelineSetup::StepStatus::done());
        }
        // The keyring refuses the save that follows GitHub's steps.
        if (state == CardState::notKept)
            world().secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::locked);
    };
    services.ensureCertificate = [](ASCUploader::Credentials, QString, std::function<void(QString)>)
        -> QCoro::Task<ASCSigningManager::ResolvedCertificate> {
        ASCSigningManager::ExistingCertificate first;
        first.id = QStringLiteral("C1");
        first.name = QStringLiteral("Apple Distribution: Vandrel Labs");
        first.serialNumber = QStringLiteral("6C1D3E1F04A0C5B2");
        first.expirationDate = QDateTime(QDate(2027, 3, 14), QTime(12, 0), Qt::UTC);
        first.isOurs = true;
        ASCSigningManager::ExistingCertificate second = first;
        second.id = QStringLiteral("C2");
        second.name = QStringLiteral("Apple Distribution: Build Server");
        second.isOurs = false;
        second.expirationDate = QDateTime(QDate(2026, 12, 30), QTime(12, 0), Qt::UTC);
        throw ASCSigningManager::Failure::certificateLimit({first, second});
        co_return {};
    };
    QList<std::shared_ptr<CredentialSet>> accounts {account};
    if (state == CardState::details) {
        auto second = w.credential(QStringLiteral("Studio"), CredentialType::github, testsupport::FakeGitHub::token().toUtf8());
        second->setGithubLogin(QStringLiteral("vandrel-studio"));
        accounts.append(second);
    }
    std::optional<ReleasePlatform> only = ReleasePlatform::ios;
    if (state == CardState::android)
        only = ReleasePlatform::android;
    if (state == CardState::details)
        only.reset();
    if (state == CardState::scanning) {
        // The repository's tree answers late, so the picture shows the build sections reading it.
        testsupport::FakeResponse late;
        late.status = 404;
        late.body = R"({"message":"Not Found"})";
        late.delayMs = 4000;
        w.github.server().enqueue(QStringLiteral("GET"), QStringLiteral(".*/git/trees/.*"), late);
        only.reset();
    }
    auto *card = new GitSetupCard(w.context(), project, accounts, {}, [] {}, only, services);
    card->appear();
    settleUntil([card, state] { return !card->loadingRepos() && (state == CardState::scanning || !card->scanning()); });
    if (state == CardState::scanning)
        return scrolled(cardWidget(card));
    if (state == CardState::automatic) {
        card->setAscCredentialID(w.credential(QStringLiteral("App Store key"), CredentialType::appStoreConnect,
                                      "-----BEGIN PRIVATE KEY-----")
                                     ->id());
        card->setScheme(QStringLiteral("SampleApp"));
        card->setBundleID(QStringLiteral("com.vandrel.sample"));
        settleUntil([card] { return !card->checkingSigning(); });
        return scrolled(cardWidget(card));
    }
    if (state == CardState::android) {
        card->setPackageName(QStringLiteral("com.vandrel.sample"));
        card->setKeystore(QStringLiteral("S0VZUw=="), QStringLiteral("release.jks"));
        card->setStorePassword(QStringLiteral("wrong horse"));
        settleUntil([card] { return card->keystoreCheck().has_value(); });
        return scrolled(cardWidget(card));
    }
    if (state == CardState::details) {
        card->setSelectedRepo(GitHubRepo {QStringLiteral("octocat/sample-app"), QStringLiteral("sample-app"),
                                  QStringLiteral("octocat"), QStringLiteral("main"), false, false},
            RepoMatcher::Confidence::fuzzy);
        settleUntil([card] { return !card->scanning(); });
        card->setLocalPackages({LocalPackageLink {QStringLiteral("../SharedKit"), QStringLiteral("octocat/website"),
                                    QStringLiteral("main"), true},
            LocalPackageLink {QStringLiteral("../Packages/Networking"), {}, QStringLiteral("main"), false}});
        card->setShowAdvanced(true);
        return scrolled(cardWidget(card));
    }
    if (state != CardState::empty) {
        card->setAscCredentialID(w.credential(QStringLiteral("App Store key"), CredentialType::appStoreConnect,
                                      "-----BEGIN PRIVATE KEY-----")
                                     ->id());
        card->setScheme(QStringLiteral("SampleApp"));
        card->setBundleID(QStringLiteral("com.vandrel.sample"));
        card->setSigning(ReleaseSigning::manual);
        card->setCertificate(QStringLiteral("UDEy"), QStringLiteral("Distribution.p12"));
        card->setP12Password(state == CardState::wrongCertificatePassword ? QStringLiteral("wrong horse")
                                                                          : QStringLiteral("secret"));
        card->setProfile(QStringLiteral("UFJPRg=="), QStringLiteral("Sample App Store"), QStringLiteral("Sample.mobileprovision"));
        settleUntil([card] { return card->certificateCheck().has_value(); });
    }
    if (state == CardState::certificateLimit) {
        card->setSigning(ReleaseSigning::automatic);
        card->startConnect();
        settleUntil([card] { return !card->connecting(); });
        if (!card->certificatesAtLimit().isEmpty())
            card->askToRevoke(card->certificatesAtLimit().last());
    }
    if (state == CardState::running || state == CardState::failed) {
        card->startConnect();
        settleUntil([card] { return card->isRunning() || !card->connecting(); });
    }
    if (state == CardState::notKept) {
        card->startConnect();
        settleUntil([card] { return !card->connecting(); });
        w.secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
    }
    return scrolled(cardWidget(card));
}

// A code folder with a release workflow and two changes; its remote is the loopback GitHub,
// which git cannot push to, so the login check has something to say.
// With `reachable`, a bare repository on disk stands in for GitHub (the folder's own git config
// points the remote's address at it), so the folder can be released.
QString sampleFolder(bool reachable = false)
{
    static QTemporaryDir *dir = new QTemporaryDir();
    const QString work = dir->filePath(reachable ? QStringLiteral("SampleAppReady") : QStringLiteral("SampleApp"));
    if (QDir(work).exists())
        return work;
    QDir().mkpath(work + QStringLiteral("/.github/workflows"));
    auto write = [&](const QString &path, const QByteArray &text) {
        QFile file(work + QLatin1Char('/') + path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    };
    auto git = [&](QStringList arguments) {
        QProcess process;
        process.setWorkingDirectory(work);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("git"),
            QStringList {QStringLiteral("-c"), QStringLiteral("user.name=Ada Dev"), QStringLiteral("-c"),
                QStringLiteral("user.email=ada@example.com")}
                + arguments);
        process.waitForFinished(20000);
    };
    git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
        QStringLiteral("git@%1:octocat/sample-app.git").arg(world().github.baseUrl().host())});
    write(QStringLiteral(".github/workflows/ship.yml"), "on:\n  push:\n    tags: ['v*']\njobs: {}\n");
    write(QStringLiteral("README.md"), "Sample App\n");
    git({QStringLiteral("add"), QStringLiteral("-A")});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("First")});
    if (reachable) {
        const QString bare = dir->filePath(QStringLiteral("remote.git"));
        QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), bare});
        const QString https = GitHubAppConfig::webBase().toString() + QStringLiteral("octocat/sample-app.git");
        git({QStringLiteral("config"), QStringLiteral("url.%1.insteadOf").arg(bare), https});
        git({QStringLiteral("push"), QStringLiteral("-q"), https, QStringLiteral("main:main")});
        git({QStringLiteral("fetch"), QStringLiteral("-q"), https, QStringLiteral("+refs/heads/*:refs/remotes/origin/*")});
    }
    write(QStringLiteral("App.swift"), "let app = 1\n");
    write(QStringLiteral("Settings.swift"), "let settings = 1\n");
    return work;
}

QWidget *section(bool withProblems, bool withTarget = false, bool reachable = false)
{
    World &w = world();
    w.reset();
    auto project = w.project(QStringLiteral("Sample App"));
    auto release = Release::make(QStringLiteral("2.4.0"));
    w.context().insert(release);
    release->setProject(project);
    const QString folder = sampleFolder(reachable);
    auto ios = LocalReleaseSource::make(project->id(), ReleasePlatform::ios, LocalGit::bookmark(folder), folder,
        QStringLiteral("octocat/sample-app"));
    w.context().insert(ios);
    if (withProblems) {
        auto android = LocalReleaseSource::make(project->id(), ReleasePlatform::android,
            LocalGit::bookmark(folder + QStringLiteral("-moved")), folder + QStringLiteral("-moved"),
            QStringLiteral("octocat/sample-app"));
        w.context().insert(android);
    }
    if (withTarget) {
        ReleaseTarget::Setup setup;
        setup.displayName = QStringLiteral("Sample App");
        setup.projectID = project->id();
        setup.repoFullName = QStringLiteral("octocat/sample-app");
        w.context().insert(ReleaseTarget::make(setup));
    }
    LocalReleaseSection::Services services;
    services.clock = w.clock;
    services.defaults = w.defaults.get();
    services.googleEnabled = [] { return true; };
    services.fetchNotice = []() -> QCoro::Task<std::optional<GitHubStatus::Notice>> {
        co_return GitHubStatus::Notice {QStringLiteral("Disruption with GitHub Actions"), std::nullopt};
    };
    services.storedGitHubToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    services.keepsGitHubLogins = []() -> QCoro::Task<bool> { co_return false; };
    services.consentKey = [] { return QStringLiteral("github.useComputerLogin"); };
    auto *model = new LocalReleaseSection(w.context(), project, release, {}, [](ReleasePlatform) {}, [] {}, services);
    return scrolled(new LocalReleaseSectionWidget(model));
}

void waitForChecks(QWidget *shown)
{
    auto *widget = shown->findChild<LocalReleaseSectionWidget *>();
    if (!widget)
        return;
    settleUntil([widget] { return widget->model()->checkedOnce() && !widget->model()->checking(); });
}

[[maybe_unused]] const bool registered = [] {
    const QSize size {760, 1000};
    gallery::add({QStringLiteral("git.setupCard.empty"), size, [](gallery::Context &) { return setupCard(CardState::empty); }});
    gallery::add({QStringLiteral("git.setupCard.filled"), size, [](gallery::Context &) { return setupCard(CardState::filled); }});
    gallery::add({QStringLiteral("git.setupCard.running"), size, [](gallery::Context &) { return setupCard(CardState::running); }});
    gallery::add({QStringLiteral("git.setupCard.failed"), size, [](gallery::Context &) { return setupCard(CardState::failed); }});
    gallery::add({QStringLiteral("git.setupCard.certificatePassword"), size,
        [](gallery::Context &) { return setupCard(CardState::wrongCertificatePassword); },
        [](QWidget *shown) {
            // The line under the password, in view.
            QWidget *said = shown->findChild<QWidget *>(QStringLiteral("certificateCheck"));
            for (QWidget *up = said ? said->parentWidget() : nullptr; up; up = up->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(up))
                    scroll->ensureWidgetVisible(said, 0, 160);
            }
        }});
    gallery::add({QStringLiteral("git.setupCard.notKept"), size, [](gallery::Context &) { return setupCard(CardState::notKept); }});
    gallery::add({QStringLiteral("git.setupCard.wizard"), size, [](gallery::Context &) { return setupCard(CardState::empty); },
        [](QWidget *shown) {
            if (auto *widget = shown->findChild<GitSetupCardWidget *>())
                widget->model()->openCredentialWizard(CredentialType::appStoreConnect);
            settleUntil([] { return false; }, 300);
        }});
    gallery::add({QStringLiteral("git.setupCard.scanning"), size, [](gallery::Context &) { return setupCard(CardState::scanning); }});
    gallery::add({QStringLiteral("git.setupCard.automatic"), size, [](gallery::Context &) { return setupCard(CardState::automatic); }});
    gallery::add({QStringLiteral("git.setupCard.android"), size, [](gallery::Context &) { return setupCard(CardState::android); }});
    gallery::add({QStringLiteral("git.setupCard.details"), {760, 1800}, [](gallery::Context &) { return setupCard(CardState::details); }});
    gallery::add({QStringLiteral("git.setupCard.certificateLimit"), {760, 2000},
        [](gallery::Context &) { return setupCard(CardState::certificateLimit); }});
    gallery::add({QStringLiteral("git.repoPicker.hidden"), {640, 620}, [](gallery::Context &) {
        const QList<GitHubRepo> repos {
            GitHubRepo {QStringLiteral("octocat/sample-app"), QStringLiteral("sample-app"), QStringLiteral("octocat"),
                QStringLiteral("main"), true, false},
            GitHubRepo {QStringLiteral("octocat/website"), QStringLiteral("website"), QStringLiteral("octocat"),
                QStringLiteral("gh-pages"), true, false},
            GitHubRepo {QStringLiteral("vandrel/design-kit"), QStringLiteral("design-kit"), QStringLiteral("vandrel"),
                QStringLiteral("main"), false, false},
        };
        auto *picker = new RepoPickerSheet(repos, PrivateRepoAccess {PrivateRepoAccess::Kind::hidden, 3}, repos[0], {}, {});
        return gallery::onBackground(new RepoPickerSheetWidget(picker), 0);
    }});
    gallery::add({QStringLiteral("localrelease.section.checks"), {760, 1100}, [](gallery::Context &) { return section(true); },
        waitForChecks});
    gallery::add({QStringLiteral("localrelease.section.ready"), {760, 900}, [](gallery::Context &) { return section(false); },
        waitForChecks});
    gallery::add({QStringLiteral("localrelease.section.uploaded"), {760, 900}, [](gallery::Context &) { return section(false); },
        [](QWidget *shown) {
            waitForChecks(shown);
            if (auto *widget = shown->findChild<LocalReleaseSectionWidget *>())
                widget->model()->setCelebration(
                    LocalReleaseSection::tr("%1 is uploaded. It was built and sent from GitHub.").arg(QStringLiteral("App Store")));
            settleUntil([] { return false; }, 300);
        }});
    gallery::add({QStringLiteral("localrelease.section.confirm"), {760, 900},
        [](gallery::Context &) { return section(false, false, true); },
        [](QWidget *shown) {
            waitForChecks(shown);
            if (auto *widget = shown->findChild<LocalReleaseSectionWidget *>())
                widget->model()->askToRelease(ReleasePlatform::ios);
            settleUntil([] { return false; }, 300);
        }});
    gallery::add({QStringLiteral("localrelease.section.needs"), {760, 900}, [](gallery::Context &) { return section(false, true); },
        [](QWidget *shown) {
            waitForChecks(shown);
            auto *widget = shown->findChild<LocalReleaseSectionWidget *>();
            if (!widget)
                return;
            for (const auto &target : world().context().fetch<ReleaseTarget>()) {
                widget->model()->setCollecting(ReleaseRunner::Blocked {target->id(), target->displayName(),
                    ReleasePlatform::ios, {ReleaseNeed::appStoreConnectKey, ReleaseNeed::appleTeamID}});
                break;
            }
            settleUntil([] { return false; }, 300);
        }});
    return true;
}();

} // namespace
