// The GitHub and release-target screens of the gallery: the connect sheet in each state, the
// accounts list, the Git pane's set-up sheet and busy notice, and the "New Release Target" form.
// They run against a loopback GitHub and a store of their own, so the sample profile is untouched.

#include "tests/gallery/Gallery.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/SecretStore.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/git/GitHubBusyNotice.h"
#include "app/ui/git/GitHubConnectSheet.h"
#include "app/ui/git/GitHubConnectSheetWidget.h"
#include "app/ui/git/GitPane.h"
#include "app/ui/git/GitPaneWidget.h"
#include "app/ui/git/GitWidgets.h"
#include "app/ui/git/GitSetupCard.h"
#include "app/ui/git/GitSetupCardWidget.h"
#include "app/ui/GitPaneScreens.h"
#include "app/ui/git/ManageAccountsView.h"
#include "app/ui/git/ManageAccountsViewWidget.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/targets/AddReleaseTargetView.h"
#include "app/ui/targets/AddReleaseTargetViewWidget.h"
#include "app/ui/targets/SetupCompleteOverlay.h"
#include "app/ui/projects/AutomationTab.h"
#include "app/ui/projects/AutomationTabWidget.h"
#include "app/ui/targets/TargetCard.h"
#include "app/ui/targets/TargetScreens.h"
#include "app/ui/targets/TargetCardWidget.h"
#include "app/ui/targets/TargetSetupView.h"
#include "app/ui/targets/TargetSetupViewWidget.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <list>

namespace {

const QSize sheetSize {620, 700};

// One loopback GitHub and one scratch store for every screen of this file.
struct World
{
    testsupport::FakeGitHub github;
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();

    World()
    {
        github.install();
        github.setUser(QStringLiteral("octocat"), 583231, 3, 3);
        github.addRepo(QStringLiteral("octocat"), QStringLiteral("sample-app"));
        github.addRepo(QStringLiteral("octocat"), QStringLiteral("website"));
        github.setTree(QStringLiteral("octocat"), QStringLiteral("sample-app"), QStringLiteral("main"),
            QJsonArray {QJsonObject {{"path", "ios/SampleApp.xcodeproj"}, {"type", "tree"}},
                QJsonObject {{"path", "watch/SampleWatch.xcodeproj"}, {"type", "tree"}}});
        github.setDeviceCodeAnswer(200,
            QJsonObject {{"device_code", "dev"}, {"user_code", "WDJB-MJHT"},
                {"verification_uri", github.baseUrl().toString() + "/login/device"}});
        github.queueTokenAnswer(QJsonObject {{"error", "authorization_pending"}});
        container = ModelContainer::open(folder.filePath(QStringLiteral("Gallery.store")));
    }

    ModelContext &context() { return *container->mainContext(); }

    // Fresh accounts and targets for each screen.
    void reset()
    {
        // The gallery has no system keyring; tokens of these screens live in memory.
        SecretStore::setShared(secrets);
        github.install();
        for (const auto &c : context().fetch<CredentialSet>())
            if (!c->isDeleted())
                context().remove(c.get());
        for (const auto &t : context().fetch<ReleaseTarget>())
            if (!t->isDeleted())
                context().remove(t.get());
    }

    std::shared_ptr<CredentialSet> account(const QString &name, std::optional<QString> login, bool verified, int minutesAgo)
    {
        auto made = CredentialSet::make(name, CredentialType::github, QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        made->setGithubLogin(login);
        made->setGithubAuthModeRaw(QStringLiteral("pat"));
        if (verified)
            made->setLastVerifiedAt(QDateTime::currentDateTimeUtc());
        context().insert(made);
        CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), made->id());
        return made;
    }
};

World &world()
{
    // Never destroyed: its server and store outlive every screen and the application object.
    static World *instance = new World();
    return *instance;
}

GitHubConnectSheetWidget *connectSheet(bool configured, const std::function<void(GitHubConnectSheet &)> &drive)
{
    World &w = world();
    w.reset();
    GitHubConnectSheet::Services services;
    services.clientID = [configured] { return configured ? QStringLiteral("Iv1.gallery") : QString(); };
    services.clock = w.clock;
    services.copyText = [](const QString &) {};
    services.openURL = [](const QUrl &) { return true; };
    auto *model = new GitHubConnectSheet(w.context(), {}, [] {}, services);
    if (drive)
        drive(*model);
    return new GitHubConnectSheetWidget(model);
}

void screen(const char *name, QSize size, std::function<QWidget *()> build)
{
    gallery::add({QString::fromLatin1(name), size, [build](gallery::Context &) { return build(); }});
}

[[maybe_unused]] const bool registered = [] {
    screen("git.connect.token", sheetSize, [] { return connectSheet(false, {}); });
    screen("git.connect.tokenVerified", sheetSize, [] {
        return connectSheet(false, [](GitHubConnectSheet &s) {
            s.setPatText(testsupport::FakeGitHub::token());
            testsupport::runTask(s.verifyToken());
        });
    });
    screen("git.connect.tokenFailed", sheetSize, [] {
        return connectSheet(false, [](GitHubConnectSheet &s) {
            s.setPatText(QStringLiteral("ghp_not_a_real_token"));
            testsupport::runTask(s.verifyToken());
        });
    });
    screen("git.connect.signIn", sheetSize, [] { return connectSheet(true, {}); });
    screen("git.connect.code", sheetSize, [] {
        return connectSheet(true, [](GitHubConnectSheet &s) { testsupport::runTask(s.startDeviceFlow()); });
    });

    screen("git.accounts.empty", {760, 420}, [] {
        world().reset();
        return new ManageAccountsViewWidget(new ManageAccountsView(world().context()), {});
    });
    screen("git.accounts.list", {760, 520}, [] {
        World &w = world();
        w.reset();
        auto work = w.account(QStringLiteral("Work"), QStringLiteral("octocat"), true, 1);
        w.account(QStringLiteral("Side projects"), std::nullopt, false, 5);
        ReleaseTarget::Setup setup;
        setup.displayName = QStringLiteral("Sample App iOS");
        setup.githubAccountID = work->id();
        w.context().insert(ReleaseTarget::make(setup));
        return new ManageAccountsViewWidget(new ManageAccountsView(w.context()), {});
    });
    screen("git.accounts.damagedSignIn", {760, 520}, [] {
        World &w = world();
        w.reset();
        auto work = w.account(QStringLiteral("Work"), QStringLiteral("octocat"), true, 1);
        // A device sign-in whose kept record was cut short.
        work->setGithubAuthModeRaw(QStringLiteral("oauth"));
        CredentialSync::writeSecret(R"({"accessToken":"gho_a","refre)", work->id());
        w.account(QStringLiteral("Side projects"), std::nullopt, false, 5);
        return new ManageAccountsViewWidget(new ManageAccountsView(w.context()), {});
    });

    auto pane = [](bool withAccount) {
        World &w = world();
        w.reset();
        if (withAccount)
            w.account(QStringLiteral("Work"), QStringLiteral("octocat"), true, 1);
        auto project = Project::make(QStringLiteral("Sample App"), {TargetPlatform::ios},
            {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
        GitPane::Services services {};
        services.hasComputerLogin = []() -> QCoro::Task<bool> { co_return false; };
        auto *model = new GitPane(w.context(), project, nullptr, GitPane::SetupRequest {QUuid::createUuid(), ReleasePlatform::ios},
            services);
        GitPaneWidget::Hosted hosted;
        hosted.localReleaseSection = [](GitPane::LocalReleaseArgs) {
            return KitLabels::make(QStringLiteral("Local release section"), TextStyle::headline, BrandPalette::textSecondary);
        };
        // The repository setup card as the program hosts it.
        hosted.gitSetupCard = [](GitPane::SetupCardArgs args) -> QWidget * {
            ModelContext &context = world().context();
            auto *card = new GitSetupCard(context, args.project, args.accounts, args.existingTargets, args.onFinished,
                args.onlyPlatform);
            return gitSetupCardScreen(context, card);
        };
        // Where the upload tab holds the pane: a column at most 820 wide in the middle of the page.
        return gallery::onBackground(GitWidgets::centred(new GitPaneWidget(model, hosted), 820));
    };
    screen("git.pane.connectCard", {900, 800}, [pane] { return pane(false); });
    // The card looks for the project's repository and scans it over the loopback peer: the
    // picture is of the card once both are done.
    gallery::add({QStringLiteral("git.pane.setupCard"), {900, 800}, [pane](gallery::Context &) { return pane(true); },
        {}, [](QWidget *shown) {
            const auto *card = shown->findChild<GitSetupCardWidget *>();
            if (!card)
                return false;
            const GitSetupCard *model = card->model();
            return !model->loadingRepos() && !model->scanning()
                && (!model->repos().isEmpty() || model->repoError().has_value());
        }});
    screen("git.busyNotice", {560, 504}, [] {
        auto *holder = new QWidget();
        auto *column = new QVBoxLayout(holder);
        column->addWidget(new GitHubBusyNotice(GitHubStatus::Notice {QStringLiteral("Disruption with GitHub Actions"),
            QStringLiteral("We are investigating delays in starting Actions jobs.")}));
        column->addWidget(new GitHubBusyNotice(GitHubStatus::Notice {QStringLiteral("Degraded performance"), std::nullopt}));
        column->addStretch();
        return gallery::onBackground(holder);
    });

    auto form = [](bool withAccount, bool pickRepo) {
        World &w = world();
        w.reset();
        if (withAccount)
            w.account(QStringLiteral("Work"), QStringLiteral("octocat"), true, 1);
        AddReleaseTargetView::Services services {};
        services.selectedAccountKey = [] { return QStringLiteral("gallery.github.selectedAccountID"); };
        auto *model = new AddReleaseTargetView(w.context(), nullptr, {}, services);
        model->appear();
        QElapsedTimer timer;
        timer.start();
        while (!model->isIdle() && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (pickRepo && !model->repos().isEmpty()) {
            for (const GitHubRepo &repo : model->repos())
                if (repo.name == QStringLiteral("sample-app"))
                    model->setSelectedRepo(repo);
            while (!model->isIdle() && timer.elapsed() < 10000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return new AddReleaseTargetViewWidget(model, {});
    };
    screen("targets.add.noAccount", {720, 560}, [form] { return form(false, false); });
    screen("targets.add.repository", {720, 900}, [form] { return form(true, true); });

    // One target of the sample repository, with the credentials its setup asks for.
    auto target = [](ReleasePlatform platform) {
        World &w = world();
        w.reset();
        w.github.server().clearRequests();
        auto work = w.account(QStringLiteral("Work"), QStringLiteral("octocat"), true, 1);
        auto apple = CredentialSet::make(QStringLiteral("Sample App key"), CredentialType::appStoreConnect);
        apple->setAscKeyID(QStringLiteral("ABC123DEFG"));
        apple->setAscIssuerID(QStringLiteral("69a6de7e-0000-47e3-e053-5b8c7c11a4d1"));
        apple->setAscTeamName(QStringLiteral("TEAM123456"));
        w.context().insert(apple);
        CredentialSync::writeSecret("-----BEGIN PRIVATE KEY-----", apple->id());
        auto play = CredentialSet::make(QStringLiteral("Play service account"), CredentialType::googlePlay);
        w.context().insert(play);
        CredentialSync::writeSecret(R"({"type":"service_account"})", play->id());
        ReleaseTarget::Setup setup;
        setup.platform = platform;
        setup.displayName = platform == ReleasePlatform::ios ? QStringLiteral("Sample App iOS") : QStringLiteral("Sample App Android");
        setup.githubAccountID = work->id();
        setup.repoFullName = QStringLiteral("octocat/sample-app");
        setup.repoOwner = QStringLiteral("octocat");
        setup.repoName = QStringLiteral("sample-app");
        setup.defaultBranch = QStringLiteral("main");
        setup.subPath = platform == ReleasePlatform::ios ? QStringLiteral("ios") : QStringLiteral("android");
        setup.bundleID = platform == ReleasePlatform::ios ? std::optional(QStringLiteral("com.example.sample")) : std::nullopt;
        setup.packageName = platform == ReleasePlatform::android ? std::optional(QStringLiteral("com.example.sample")) : std::nullopt;
        setup.scheme = QStringLiteral("SampleApp");
        auto made = ReleaseTarget::make(setup);
        w.context().insert(made);
        return made;
    };
    auto setupScreen = [target](ReleasePlatform platform, const std::function<void(TargetSetupView &)> &drive) {
        TargetSetupView::Services services;
        services.generateKeystore = [](QString, QString) -> QCoro::Task<QByteArray> { co_return QByteArray("PKCS12"); };
        auto *model = new TargetSetupView(world().context(), target(platform), {}, services);
        model->loadSavedValues();
        if (drive)
            drive(*model);
        return new TargetSetupViewWidget(model);
    };
    auto waitFor = [](const std::function<bool()> &condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    screen("targets.setup.ios", {720, 900}, [setupScreen] { return setupScreen(ReleasePlatform::ios, {}); });
    // The keystore is made once the screen is on show (showing it loads the saved values).
    gallery::add({QStringLiteral("targets.setup.android"), {720, 1100},
        [setupScreen](gallery::Context &) { return setupScreen(ReleasePlatform::android, {}); },
        [](QWidget *shown) {
            if (auto *widget = qobject_cast<TargetSetupViewWidget *>(shown))
                testsupport::runTask(widget->model()->createKeystore());
        }});
    screen("targets.setup.running", {720, 760}, [setupScreen, waitFor] {
        // The key request hangs, so the run stays where it is.
        world().github.server().enqueue("GET", "/repos/octocat/sample-app/actions/secrets/public-key",
            testsupport::FakeResponse::json(200, "{}").withDelay(120000));
        return setupScreen(ReleasePlatform::ios, [waitFor](TargetSetupView &s) {
            s.setUpAutomation();
            waitFor([&s] { return s.status(QStringLiteral("publicKey")).kind() == GitHubPipelineSetup::StepStatus::Kind::running; });
        });
    });
    screen("targets.setup.failed", {720, 760}, [setupScreen] {
        world().github.server().enqueue("GET", "/repos/octocat/sample-app/actions/secrets/public-key",
            testsupport::FakeResponse::json(500, R"({"message":"Server Error"})"));
        return setupScreen(ReleasePlatform::ios, [](TargetSetupView &s) { testsupport::runTask(s.setUpAutomation()); });
    });
    screen("targets.setup.overlay", {720, 1180}, [setupScreen] {
        return setupScreen(ReleasePlatform::ios, [](TargetSetupView &s) { testsupport::runTask(s.setUpAutomation()); });
    });
    screen("targets.setup.overlayFailed", {720, 1400}, [setupScreen] {
        return setupScreen(ReleasePlatform::android, [](TargetSetupView &s) {
            testsupport::runTask(s.createKeystore());
            testsupport::runTask(s.setUpAutomation());
            world().github.server().enqueue("PUT", "/repos/octocat/sample-app/contents/.*",
                testsupport::FakeResponse::json(409, R"({"message":"Branch main is protected"})"));
            s.setChosenTrigger(ReleaseTrigger::mainPush);
            s.setChosenSubmission(ReleaseSubmission::automatic);
            testsupport::runTask(s.finishAutomation());
        });
    });

    auto card = [](const std::shared_ptr<ReleaseTarget> &t) {
        return new TargetCardWidget(new TargetCard(world().context(), t, {}), {});
    };
    screen("targets.card.states", {720, 1100}, [target, card] {
        auto first = target(ReleasePlatform::ios);
        auto *holder = new QWidget();
        auto *column = new QVBoxLayout(holder);
        column->setSpacing(16);
        column->addWidget(card(first)); // not set up: Run is disabled
        ReleaseTarget::Setup setup;
        setup.platform = ReleasePlatform::android;
        setup.displayName = QStringLiteral("Sample App Android");
        setup.githubAccountID = first->githubAccountID();
        setup.repoFullName = QStringLiteral("octocat/sample-app");
        setup.repoOwner = QStringLiteral("octocat");
        setup.repoName = QStringLiteral("sample-app");
        setup.defaultBranch = QStringLiteral("main");
        setup.packageName = QStringLiteral("com.example.sample");
        for (const auto &credential : world().context().fetch<CredentialSet>())
            if (credential->type() == CredentialType::googlePlay)
                setup.storeCredentialID = credential->id();
        auto done = ReleaseTarget::make(setup);
        done->setLastSetupAt(QDateTime::currentDateTimeUtc());
        done->setLastRunStatus(QStringLiteral("completed"));
        done->setLastRunURL(QStringLiteral("https://github.com/octocat/sample-app/actions/runs/1"));
        world().context().insert(done);
        column->addWidget(card(done));
        setup.displayName = QStringLiteral("Sample App Android (old account)");
        setup.githubAccountID = QUuid::createUuid();
        setup.id = QUuid::createUuid();
        auto orphan = ReleaseTarget::make(setup);
        orphan->setLastSetupAt(QDateTime::currentDateTimeUtc());
        orphan->setLastRunStatus(QStringLiteral("queued"));
        world().context().insert(orphan);
        auto *model = new TargetCard(world().context(), orphan, {});
        testsupport::runTask(model->triggerRelease()); // the missing-account message
        column->addWidget(new TargetCardWidget(model, {}));
        column->addStretch();
        return gallery::onScrollingBackground(holder);
    });
    screen("targets.card.running", {720, 360}, [target, waitFor] {
        auto running = target(ReleasePlatform::ios);
        running->setLastSetupAt(QDateTime::currentDateTimeUtc());
        // The dispatch hangs, so the card stays busy.
        world().github.server().enqueue("POST", "/repos/octocat/sample-app/actions/workflows/release-ios.yml/dispatches",
            testsupport::FakeResponse::json(204, "").withDelay(120000));
        auto *model = new TargetCard(world().context(), running, {});
        model->triggerRelease();
        waitFor([model] { return model->running(); });
        auto *holder = new QWidget();
        auto *column = new QVBoxLayout(holder);
        column->addWidget(new TargetCardWidget(model, {}));
        column->addStretch();
        return gallery::onBackground(holder);
    });
    // The automation tab with the real cards in place of its placeholders.
    screen("targets.automationTab", {1000, 1000}, [target] {
        auto ios = target(ReleasePlatform::ios);
        auto project = Project::make(QStringLiteral("Sample App"), {TargetPlatform::ios},
            {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
        world().context().insert(project);
        ios->setProjectID(project->id());
        ios->setLastSetupAt(QDateTime::currentDateTimeUtc());
        ios->setReleaseTriggerRaw(QStringLiteral("tag"));
        ios->setReleaseSubmissionRaw(QStringLiteral("testFlight"));
        ios->setLastRunStatus(QStringLiteral("in_progress"));
        ios->setLastRunURL(QStringLiteral("https://github.com/octocat/sample-app/actions/runs/7"));
        ProjectAreaParts parts;
        parts.targetCard = [](std::shared_ptr<ReleaseTarget> t, std::function<void()> onDelete) -> QWidget * {
            return TargetScreens::targetCard(world().context(), std::move(t), std::move(onDelete));
        };
        // Enabled as in the program (the sheets themselves are other pictures).
        parts.addReleaseTarget = [](std::shared_ptr<Project>, std::function<void()>) { return new QWidget; };
        parts.manageAccounts = [](std::function<void()>) { return new QWidget; };
        return new AutomationTabWidget(new AutomationTab(world().context(), project), parts, nullptr);
    });
    screen("targets.review", {720, 980}, [target, card] {
        auto ios = target(ReleasePlatform::ios);
        ReleaseTarget::Setup setup;
        setup.platform = ReleasePlatform::android;
        setup.displayName = QStringLiteral("Sample App Android");
        setup.githubAccountID = ios->githubAccountID();
        setup.repoFullName = ios->repoFullName();
        setup.repoOwner = ios->repoOwner();
        setup.repoName = ios->repoName();
        setup.defaultBranch = QStringLiteral("main");
        setup.packageName = QStringLiteral("com.example.sample");
        auto android = ReleaseTarget::make(setup);
        world().context().insert(android);
        return new ReleaseTargetsReviewViewWidget(
            new ReleaseTargetsReviewView({ios, android}), [card](const std::shared_ptr<ReleaseTarget> &t) { return card(t); });
    });
    return true;
}();

} // namespace
