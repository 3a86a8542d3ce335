#include "app/core/AppUpdate.h"
#include "app/core/BuildInfo.h"
#include "app/core/AppUpdater.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileLock.h"
#include "app/core/ProfileStore.h"
#include "app/core/RemoteConfig.h"
#include "app/core/FileLock.h"
#include "app/core/RuntimeFolder.h"
#include "app/core/SessionHandOver.h"
#include "app/core/SessionInstance.h"
#include "app/core/Telemetry.h"
#include "app/core/TrackingAuthorization.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"
#include "app/ui/core/MainWindow.h"
#include "app/ui/core/ProfileRoot.h"
#include "app/ui/core/SettingsWindow.h"
#include "app/ui/core/SoftwareUpdateAlerts.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/VandrelBrevanoApp.h"
#include "app/ui/core/KeyringNoticeWidget.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/ui/kit/KitFakes.h"
#include "tests/support/FakeServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempProfile.h"

#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTimer>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include "app/core/KeyringAnswers.h"
#include "tests/support/ManualClock.h"
#include <QPromise>
#include <QCoroFuture>
#include <QLabel>
#include <atomic>
#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::FakeServer;

namespace {

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int ms = 60'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The outside clients are configured and the update check runs once per process, so these tests
// have a program of their own; the first one sees the process's very first start-up.
class StartUpTest : public testsupport::TempProfileTest
{
protected:
    FakeServer server;
    void SetUp() override
    {
        const QString base = server.baseUrl().toString();
        server.on("GET", "/remote-config.json", FakeResponse::json(200, R"({"enable_google":true})"));
        server.on("GET", "/app-version.json", FakeResponse::json(200, R"({"minimumVersion":"0.0.1"})"));
        server.on("GET", "/lookup", FakeResponse::json(200, R"({"results":[{"version":"999.0"}]})"));
        UserDefaults &defaults = UserDefaults::standard();
        defaults.setValue(RemoteConfig::urlKey(), base + QStringLiteral("/remote-config.json"));
        defaults.setValue(AppUpdate::minimumVersionUrlKey(), base + QStringLiteral("/app-version.json"));
        defaults.setValue(AppUpdate::lookupUrlKey(), base + QStringLiteral("/lookup"));
        defaults.setValue(Telemetry::analyticsServerKey(), base);
    }
};

} // namespace

TEST_F(StartUpTest, ServicesStartInOrderAndTheWindowsOpenOnTheActiveStore)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    std::unique_ptr<ProfileStore> store;
    VandrelBrevanoApp::Options options;
    options.profiles = [&]() -> ProfileStore & {
        if (!store)
            store = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
        return *store;
    };
    int rootBuilds = 0;
    options.rootView = [&](ProfileStore &) {
        ++rootBuilds;
        return new QWidget();
    };

    VandrelBrevanoApp app(options);
    EXPECT_EQ(telemetry.journal,
        (QStringList {"usage.configure", "crash.configure", "usage.collection=on", "crash.collection=on",
            "usage.consent", "framework.configure", "framework.installCrashReporter"}));
    EXPECT_EQ(telemetry.framework->config->serverUrl(), server.baseUrl());
    // The profile store is not touched by the start-up itself.
    EXPECT_EQ(store, nullptr);
    // Remote configuration: defaults now, the document fetched in the background.
    EXPECT_EQ(remoteConfigString(QStringLiteral("ai_model")), QStringLiteral("gemini-3.1-flash-lite"));
    ASSERT_TRUE(waitUntil([&] { return RemoteConfig::shared().boolValue(QStringLiteral("enable_google")); }));

    app.showMainWindow();
    ASSERT_NE(store, nullptr);
    MainWindow &window = app.mainWindow();
    EXPECT_TRUE(window.isVisible());
    // The least size gives way only where the screen's free area is smaller.
    EXPECT_EQ(window.minimumSize(), QSize(1000, 650).boundedTo(window.screen()->availableGeometry().size()));
    EXPECT_EQ(rootBuilds, 1);
    ASSERT_NE(window.profileRoot(), nullptr);
    EXPECT_EQ(&window.profileRoot()->profiles(), store.get());

    // First showing: the update check runs once and tracking permission is asked once.
    ASSERT_TRUE(waitUntil([&] { return AppUpdate::shared().state().kind() == AppUpdate::State::Kind::available; }));
    EXPECT_EQ(AppUpdate::shared().state().version(), QStringLiteral("999.0"));
    EXPECT_EQ(telemetry.tracking->prompts, 1);
    window.hide();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(telemetry.tracking->prompts, 1);
    EXPECT_EQ(server.requests("GET", "/app-version.json").size(), 1);

    // The settings command opens the settings shell over the same store.
    window.settingsAction()->trigger();
    SettingsWindow &settings = app.settingsWindow();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(&settings.profileRoot()->profiles(), store.get());
    EXPECT_EQ(settings.profileRoot()->content()->objectName(), QStringLiteral("settingsView"));

    // Check for Updates: enabled once the updater has started; the answer is shown in a window.
    ASSERT_TRUE(waitUntil([&] { return window.checkForUpdatesAction()->isEnabled(); }));
    QList<QUrl> opened;
    const auto previousOpener = UrlOpener::setHandler([&](const QUrl &url) {
        opened << url;
        return true;
    });
    kittest::RecordedAlerts alerts;
    // The download page is a setting: a package installed here is not updated from the App Store.
    // The download page is an https address (the opener is a recorder: nothing is fetched).
    const QUrl downloadPage(QStringLiteral("https://downloads.example.org/brevano"));
    UserDefaults::standard().setValue(AppUpdate::downloadPageUrlKey(), downloadPage.toString());
    window.checkForUpdatesAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.shown.first().over, &window);
    EXPECT_TRUE(alerts.shown.first().alert.message.contains(QStringLiteral("999.0")));
    EXPECT_TRUE(alerts.shown.first().alert.message.endsWith(
        QStringLiteral("Update it through your system's package manager, or get the new package from the download page.")));
    const auto buttons = alerts.shown.first().alert.shownButtons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i].title == QStringLiteral("Open Download Page"))
            alerts.answer(i);
    UrlOpener::setHandler(previousOpener);
    EXPECT_EQ(opened, QList<QUrl> {downloadPage});

    settings.close();
    window.close();
    QApplication::processEvents();
}

// The start-up wires the remote switches into the data model, so the screens that read the
// model (platform picker, project settings, publish sheet) and Settings see one value.
TEST_F(StartUpTest, TheRemoteSwitchesReachTheDataModelFromTheRemoteConfiguration)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    server.on("GET", "/remote-config.json", FakeResponse::json(200, R"({"enable_google":false})"));
    const auto project = Project::make(QStringLiteral("P"), {TargetPlatform::ios, TargetPlatform::android}, {},
        LocaleCode(QStringLiteral("en")), QString());

    VandrelBrevanoApp app;
    ASSERT_TRUE(waitUntil([] { return !RemoteFlags::enableGoogle(); }));
    EXPECT_EQ(project->availablePlatforms(), QList<TargetPlatform> {TargetPlatform::ios});

    // A document without the switch leaves the build's default in force.
    server.on("GET", "/remote-config.json", FakeResponse::json(200, R"({"ai_model":"m"})"));
    testsupport::runTask(RemoteConfig::shared().fetchAndActivate());
    EXPECT_EQ(RemoteFlags::enableGoogle(), BuildInfo::enableGoogleDefault());
    EXPECT_EQ(RemoteFlags::enableGoogle(), RemoteConfig::shared().boolValue(QStringLiteral("enable_google")));
    if (BuildInfo::enableGoogleDefault())
        EXPECT_EQ(project->availablePlatforms(), project->platforms());
    RemoteFlags::install({});
}

// The question is asked until it is answered, and never again once the answer is kept: a later
// launch (a new application object, the answer read back from the settings) shows no prompt.
TEST_F(StartUpTest, TheTrackingQuestionIsAskedOnceAcrossLaunchesAndSitsInTheWindow)
{
    coretest::ScopedTelemetry telemetry;
    std::unique_ptr<ProfileStore> store;
    VandrelBrevanoApp::Options options;
    options.profiles = [&]() -> ProfileStore & {
        if (!store)
            store = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
        return *store;
    };
    options.rootView = [](ProfileStore &) { return new QWidget(); };
    // The question is the kit's alert sheet in the window.
    const auto prompt = [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            for (QWidget *sheet : top->findChildren<QWidget *>(QStringLiteral("alertSheet")))
                if (sheet->isVisible() && sheet->accessibleName().startsWith(QStringLiteral("Allow Brevano")))
                    return sheet;
        return static_cast<QWidget *>(nullptr);
    };
    for (const int launch : {1, 2}) {
        SCOPED_TRACE(launch);
        Telemetry::setBackends({nullptr, nullptr, nullptr, TrackingAuthorization::local()});
        VandrelBrevanoApp app(options);
        // The start-up applies the consent it finds; the question's answer applies it again.
        const auto consents = telemetry.journal.count(QStringLiteral("usage.consent"));
        app.showMainWindow();
        MainWindow &window = app.mainWindow();
        if (launch == 1) {
            QWidget *sheet = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (sheet = prompt()) != nullptr; }));
            EXPECT_EQ(sheet->window(), &window) << "the question lies within the window";
            auto *deny = sheet->findChild<QPushButton *>(QStringLiteral("alertButton0"));
            ASSERT_NE(deny, nullptr);
            EXPECT_EQ(deny->text(), QStringLiteral("Don't Allow"));
            deny->click();
        }
        // The answered (or already known) question applies the consent; a question would have
        // opened while the window was first shown.
        ASSERT_TRUE(waitUntil([&] { return telemetry.journal.count(QStringLiteral("usage.consent")) > consents; }));
        EXPECT_EQ(prompt(), nullptr);
        EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("tracking.authorization")), QStringLiteral("denied"));
        window.close();
        QApplication::processEvents();
    }
}

namespace {

// Options for one start on the shared test profile folders: a store of its own, plain views, and
// start failures recorded rather than shown.
VandrelBrevanoApp::Options startOptions(
    std::unique_ptr<ProfileStore> &store, std::shared_ptr<InMemorySecretStore> secrets, QStringList &told)
{
    VandrelBrevanoApp::Options options;
    options.profiles = [&store, secrets]() -> ProfileStore & {
        if (!store)
            store = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
        return *store;
    };
    options.rootView = [](ProfileStore &) { return new QWidget(); };
    options.settingsView = [](ProfileStore &) { return new QWidget(); };
    options.tellStartFailure = [&told](const QString &, const QString &message) { told << message; };
    return options;
}

} // namespace

// One running Brevano per profile: a second start hands over to the first, or says plainly that
// Brevano is already running when the holder does not answer.
TEST_F(StartUpTest, ASecondStartOfTheSameProfileHandsOverToTheFirst)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> firstStore, secondStore;
    QStringList firstTold, secondTold;

    {
        VandrelBrevanoApp first(startOptions(firstStore, secrets, firstTold));
        ASSERT_EQ(first.launch(), VandrelBrevanoApp::Launch::shown);
        ASSERT_NE(firstStore, nullptr);
        QSignalSpy asked(firstStore.get(), &ProfileStore::comeForwardRequested);
        // A minimised window comes back, as it was before.
        first.mainWindow().showMaximized();
        first.mainWindow().showMinimized();
        ASSERT_TRUE(first.mainWindow().isMinimized());

        VandrelBrevanoApp second(startOptions(secondStore, secrets, secondTold));
        EXPECT_EQ(second.launch(), VandrelBrevanoApp::Launch::handedOver);
        EXPECT_EQ(secondStore, nullptr) << "the second start opened no store of its own";
        EXPECT_TRUE(secondTold.isEmpty());
        EXPECT_TRUE(asked.count() > 0 || asked.wait(10000));
        EXPECT_TRUE(first.mainWindow().isVisible());
        EXPECT_FALSE(first.mainWindow().isMinimized());
        EXPECT_TRUE(first.mainWindow().isMaximized());
        first.mainWindow().close();
    }
    firstStore.reset();

    // A holder still starting (it holds the lock but does not answer yet): the second start waits
    // for it, and hands over once it answers.
    {
        firstStore = std::make_unique<ProfileStore>(secrets, UserDefaults::standard());
        QSignalSpy asked(firstStore.get(), &ProfileStore::comeForwardRequested);
        QTimer::singleShot(0, [&] { firstStore->answerSecondStarts(); });
        VandrelBrevanoApp second(startOptions(secondStore, secrets, secondTold));
        EXPECT_EQ(second.launch(), VandrelBrevanoApp::Launch::handedOver);
        EXPECT_EQ(secondStore, nullptr);
        EXPECT_TRUE(secondTold.isEmpty());
        EXPECT_TRUE(asked.count() > 0 || asked.wait(10000));
        firstStore.reset();
    }

    // A holder that never answers (one that holds the lock without listening, for longer than a
    // start waits): the user is told so, with the lock's file.
    {
        const ProfileLock::Attempt holder = ProfileLock::take(ProfileSpace());
        ASSERT_TRUE(holder.lock);
        VandrelBrevanoApp::Options options = startOptions(secondStore, secrets, secondTold);
        options.holderPatience = std::chrono::milliseconds(0);
        VandrelBrevanoApp third(std::move(options));
        EXPECT_EQ(third.launch(), VandrelBrevanoApp::Launch::refused);
        ASSERT_EQ(secondTold.size(), 1);
        EXPECT_EQ(secondTold.first(), ProfileStore::unansweredHolderMessage(ProfileSpace()));
        EXPECT_TRUE(secondTold.first().contains("does not answer"));
        EXPECT_TRUE(secondTold.first().contains(QDir::toNativeSeparators(ProfileLock::lockPath(ProfileSpace()))));
        EXPECT_EQ(secondStore, nullptr);
    }
}

namespace {

// A session of the test's own: no other test, nor a Brevano of the person running the tests,
// shares it.
QString freshSession()
{
    return QStringLiteral("test:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A start of a session claimed, with what it tells recorded.
SessionHandOver::SessionStart claimOn(const QString &session, QStringList &told, QStringList &waited,
    std::optional<std::chrono::milliseconds> patience = std::nullopt)
{
    SessionHandOver::Telling telling;
    telling.tellStartFailure = [&told](const QString &, const QString &message) { told << message; };
    telling.tellWaiting = [&waited](const QString &message) -> std::function<void()> {
        waited << message;
        return [] { };
    };
    SessionHandOver::SessionOptions options;
    options.session = session;
    options.patience = patience;
    return SessionHandOver::claimSession(telling, options);
}

} // namespace

// One Brevano a desktop session: a second start finds the running one by the session, whatever
// profile it has open (the main one, another, one waiting for the keyring, in the middle of a
// switch), brings its window forward and ends without opening any profile of its own.
TEST_F(StartUpTest, ASecondStartOfTheSessionHandsOverWhateverProfileIsOpen)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    enum class InUse { main, another, waitingForTheKeyring, switching };
    const struct Case
    {
        const char *name;
        InUse inUse;
    } cases[] = {
        {"the main profile", InUse::main},
        {"another profile", InUse::another},
        {"another profile waiting for the keyring", InUse::waitingForTheKeyring},
        {"a switch under way", InUse::switching},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto secrets = std::make_shared<InMemorySecretStore>();
        const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
        const QString account = work.id.toString(QUuid::WithoutBraces).toUpper();
        secrets->seed(SecretStore::Keychain::dataProtection,
            {ProfileStore::profilesService(), account, QJsonDocument(toJson(work).toObject()).toJson(), true});
        if (c.inUse == InUse::another || c.inUse == InUse::waitingForTheKeyring)
            UserDefaults::standard().setValue(ProfileStore::activeIDKey(), account);
        if (c.inUse == InUse::waitingForTheKeyring) {
            secrets->setLocked(true);
            secrets->setUnlockAnswer(InMemorySecretStore::UnlockAnswer::waits);
        }
        const QString session = freshSession();
        QStringList firstTold, secondTold, secondWaited;
        VandrelBrevanoApp::SessionStart first = claimOn(session, firstTold, secondWaited);
        ASSERT_EQ(first.launch, VandrelBrevanoApp::Launch::shown);
        ASSERT_TRUE(first.instance);
        std::unique_ptr<ProfileStore> firstStore;
        VandrelBrevanoApp::Options options = startOptions(firstStore, secrets, firstTold);
        options.session = first.instance;
        VandrelBrevanoApp firstApp(std::move(options));
        ASSERT_EQ(firstApp.launch(), VandrelBrevanoApp::Launch::shown);
        const QUuid expected = c.inUse == InUse::another ? work.id : ProfileSpace::defaultID();
        EXPECT_EQ(firstStore->activeID(), expected);
        if (c.inUse == InUse::waitingForTheKeyring)
            EXPECT_TRUE(firstStore->waitingProfile());
        // A switch held at its first step (the old profile's work before the switch).
        std::optional<QPromise<void>> holdSwitch;
        if (c.inUse == InUse::switching) {
            holdSwitch.emplace();
            holdSwitch->start();
            firstStore->setBeforeSwitch([future = holdSwitch->future()]() -> QCoro::Task<void> { co_await future; });
            [](ProfileStore &store, QUuid id) -> QCoro::Task<void> { co_await store.switchTo(id); }(*firstStore, work.id);
            ASSERT_TRUE(waitUntil([&] { return firstStore->isSwitching(); }));
        }
        QSignalSpy asked(first.instance.get(), &SessionInstance::comeForwardRequested);
        firstApp.mainWindow().showMinimized();

        const VandrelBrevanoApp::SessionStart second
            = claimOn(session, secondTold, secondWaited);
        EXPECT_EQ(second.launch, VandrelBrevanoApp::Launch::handedOver);
        EXPECT_FALSE(second.instance);
        EXPECT_TRUE(secondTold.isEmpty()) << secondTold.join(' ').toStdString();
        EXPECT_TRUE(secondWaited.isEmpty()) << secondWaited.join(' ').toStdString();
        EXPECT_TRUE(asked.count() > 0 || asked.wait(10000));
        EXPECT_TRUE(firstApp.mainWindow().isVisible());
        EXPECT_FALSE(firstApp.mainWindow().isMinimized());
        EXPECT_EQ(firstStore->activeID(), expected) << "the running Brevano keeps the profile it has open";
        EXPECT_TRUE(firstTold.isEmpty()) << firstTold.join(' ').toStdString();

        if (secrets->unlockPending())
            secrets->answerUnlock(InMemorySecretStore::UnlockAnswer::cancels);
        if (holdSwitch) {
            holdSwitch->finish();
            ASSERT_TRUE(waitUntil([&] { return !firstStore->isSwitching(); }));
            EXPECT_EQ(firstStore->activeID(), work.id);
        }
        firstApp.mainWindow().close();
        QApplication::processEvents();
        UserDefaults::standard().remove(ProfileStore::activeIDKey());
    }
}

// The session's Brevano answers second starts only once its window is there (until then they wait
// for it, as for one still starting), and lets the session go with the profile: a start after the
// quit is the session's Brevano itself.
TEST_F(StartUpTest, TheSessionIsAnsweredOnceTheWindowIsUpAndLetGoWithTheProfile)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    auto secrets = std::make_shared<InMemorySecretStore>();
    const QString session = freshSession();
    QStringList told, waited;
    VandrelBrevanoApp::SessionStart first = claimOn(session, told, waited);
    ASSERT_TRUE(first.instance);
    std::unique_ptr<ProfileStore> store;
    VandrelBrevanoApp::Options options = startOptions(store, secrets, told);
    options.session = first.instance;
    options.exit = [] { };
    VandrelBrevanoApp app(std::move(options));
    EXPECT_EQ(SessionInstance::askToComeForward(session, std::chrono::milliseconds(0)),
        SessionInstance::Answer::notListening);
    // A second start while this one is still starting waits for its window and hands over then.
    QTimer::singleShot(0, &app, [&app] { EXPECT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown); });
    EXPECT_EQ(claimOn(session, told, waited).launch,
        VandrelBrevanoApp::Launch::handedOver);
    EXPECT_TRUE(app.mainWindow().isVisible());

    QCoro::waitFor(app.shutDown());
    EXPECT_EQ(app.atQuit(), VandrelBrevanoApp::AtQuit::shutDown);
    const VandrelBrevanoApp::SessionStart after = claimOn(session, told, waited);
    EXPECT_EQ(after.launch, VandrelBrevanoApp::Launch::shown);
    EXPECT_TRUE(after.instance) << "the session is free once the quit has let go of the profile";
    EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
    EXPECT_TRUE(waited.isEmpty()) << waited.join(' ').toStdString();
}

// A second start of the session waits for a Brevano that is quitting and then becomes the
// session's Brevano; one that takes the question but never answers is told as one that hangs.
TEST_F(StartUpTest, ASecondStartWaitsForAQuittingSessionAndTellsOfOneThatHangs)
{
    {
        const QString session = freshSession();
        SessionInstance::Attempt holder = SessionInstance::claim(session);
        ASSERT_TRUE(holder.instance);
        holder.instance->answerSecondStarts();
        holder.instance->answerQuitting();
        // Let go once the second start has heard that it is quitting.
        QTimer letGo;
        QObject::connect(&letGo, &QTimer::timeout, [&] {
            for (QLocalSocket *asked : holder.instance->findChildren<QLocalSocket *>())
                if (asked->property("answered").toBool() && asked->bytesToWrite() == 0 && holder.instance->isHeld())
                    return holder.instance->release();
        });
        letGo.start(0);
        QStringList told, waited;
        const VandrelBrevanoApp::SessionStart second = claimOn(session, told, waited);
        EXPECT_EQ(second.launch, VandrelBrevanoApp::Launch::shown);
        EXPECT_TRUE(second.instance);
        EXPECT_EQ(waited, QStringList {SessionHandOver::waitingForQuittingSessionMessage()});
        EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
    }
    {
        // What a stopped holder looks like from outside: the lock held, the socket taken, no answer.
        const QString session = freshSession();
        const FileLock lock = FileLock::onFile(SessionInstance::lockPath(session));
        ASSERT_TRUE(lock.isHeld());
        QLocalServer silent;
        ASSERT_TRUE(silent.listen(SessionInstance::socketPath(session)));
        silent.setMaxPendingConnections(0);
        QStringList told, waited;
        const VandrelBrevanoApp::SessionStart second = claimOn(session, told, waited, std::chrono::minutes(30));
        EXPECT_EQ(second.launch, VandrelBrevanoApp::Launch::refused);
        EXPECT_FALSE(second.instance);
        EXPECT_EQ(told, QStringList {SessionHandOver::unansweredSessionMessage()});
        EXPECT_TRUE(told.first().contains(QStringLiteral("does not answer")));
        // The stopped Brevano runs again and answers what waited for it: the refusal is no longer
        // true, and the second start hands over after all.
        ASSERT_TRUE(second.lateAnswer);
        QSignalSpy late(second.lateAnswer.get(), &ComeForwardWatch::cameForward);
        silent.setMaxPendingConnections(30);
        QList<QLocalSocket *> asked;
        EXPECT_TRUE(waitUntil([&] {
            while (QLocalSocket *socket = silent.nextPendingConnection())
                asked << socket;
            for (QLocalSocket *socket : asked)
                if (socket->canReadLine()) {
                    socket->readLine();
                    socket->write("1");
                    socket->flush();
                }
            return late.count() > 0;
        }));
    }
}

// Without a hook of its own, a start that cannot go on tells why in the kit's alert, a window of
// its own since there is no main window to carry it.
TEST_F(StartUpTest, AStartFailureIsTheKitsAlertInAWindowOfItsOwn)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> store;
    QStringList told;
    VandrelBrevanoApp::Options options = startOptions(store, secrets, told);
    options.tellStartFailure = nullptr;
    options.holderPatience = std::chrono::milliseconds(0);
    kittest::RecordedAlerts alerts;
    const QString lockPath = ProfileLock::lockPath(ProfileSpace());
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    const ProfileLock::Attempt holder = ProfileLock::take(ProfileSpace());
    ASSERT_TRUE(holder.lock);
    VandrelBrevanoApp app(std::move(options));
    EXPECT_EQ(app.launch(), VandrelBrevanoApp::Launch::refused);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].over, nullptr);
    EXPECT_EQ(alerts.shown[0].alert.title, QStringLiteral("Brevano is already running"));
    EXPECT_EQ(alerts.shown[0].alert.message, ProfileStore::unansweredHolderMessage(ProfileSpace()));
}

// A lock left by a process that is gone (a crash) does not block the next start.
TEST_F(StartUpTest, ALockLeftByACrashedStartDoesNotBlockTheNext)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    const QString lockPath = ProfileLock::lockPath(ProfileSpace());
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    // A process that has ended leaves its number in the lock, as a crashed Brevano does.
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
            + QSysInfo::machineHostName().toUtf8() + '\n');
    }
    ASSERT_TRUE(QFileInfo::exists(lockPath));

    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> store;
    QStringList told;
    VandrelBrevanoApp app(startOptions(store, secrets, told));
    EXPECT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
    app.mainWindow().close();
}

// A locked keyring at start: the window comes up on the main profile saying what it waits for, the
// desktop is asked for the keyring's password only then, and the profile in use opens once it is
// unlocked.
TEST_F(StartUpTest, ALockedKeyringAsksForTheUnlockOnceTheWindowIsThereAndThenOpensTheProfile)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    auto secrets = std::make_shared<InMemorySecretStore>();
    const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
    const QString account = work.id.toString(QUuid::WithoutBraces).toUpper();
    secrets->seed(SecretStore::Keychain::dataProtection,
        {ProfileStore::profilesService(), account, QJsonDocument(toJson(work).toObject()).toJson(), true});
    UserDefaults::standard().setValue(ProfileStore::activeIDKey(), account);
    secrets->setLocked(true);
    secrets->setUnlockAnswer(InMemorySecretStore::UnlockAnswer::waits);

    std::unique_ptr<ProfileStore> store;
    QStringList told;
    VandrelBrevanoApp app(startOptions(store, secrets, told));
    EXPECT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_TRUE(app.mainWindow().isVisible());
    ASSERT_TRUE(waitUntil([&] { return secrets->unlockPending(); }));
    EXPECT_EQ(secrets->unlockPrompts(), 1);
    EXPECT_TRUE(app.mainWindow().keyringNotice()->isVisible());

    secrets->answerUnlock(InMemorySecretStore::UnlockAnswer::unlocks);
    ASSERT_TRUE(waitUntil([&] { return store->activeID() == work.id; }));
    EXPECT_EQ(UserDefaults::standard().stringValue(ProfileStore::activeIDKey()), account);
    EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
    app.mainWindow().close();
    UserDefaults::standard().remove(ProfileStore::activeIDKey());
}

namespace {

// The keyring as the start meets it when its daemon is stopped: every call the main thread makes is
// counted (none must be made before the window shows); the first reading of the list, made off
// the main thread, is answered when the test says so.
class CountingSecretStore final : public SecretStore
{
public:
    explicit CountingSecretStore(std::shared_ptr<InMemorySecretStore> inner)
        : m_inner(std::move(inner))
    { }
    std::atomic<int> calls {0};
    Status find(Keychain k, const QString &s, const QString &a, QByteArray &d) override
    {
        ++calls;
        return m_inner->find(k, s, a, d);
    }
    Status write(Keychain k, const Item &i) override
    {
        ++calls;
        return m_inner->write(k, i);
    }
    Status remove(Keychain k, const QString &s, const QString &a) override
    {
        ++calls;
        return m_inner->remove(k, s, a);
    }
    Status list(Keychain k, const QString &s, QList<Item> &i) override
    {
        ++calls;
        return m_inner->list(k, s, i);
    }
    Status removeAll(Keychain k, const QString &s) override
    {
        ++calls;
        return m_inner->removeAll(k, s);
    }
    Status state() override
    {
        ++calls;
        return m_inner->state();
    }
    QCoro::Task<Status> unlock() override
    {
        ++calls;
        return m_inner->unlock();
    }

private:
    std::shared_ptr<InMemorySecretStore> m_inner;
};

} // namespace

// A keyring that does not answer at start costs the start nothing: the window shows on the main
// profile before any keyring call is made or awaited, says nothing of the keyring until it answers,
// and then tells its answer (or opens the profile in use, once listed).
TEST_F(StartUpTest, TheWindowShowsBeforeTheKeyringAnswersAndItsAnswerIsToldOnceItComes)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
    const QString account = work.id.toString(QUuid::WithoutBraces).toUpper();
    struct Case
    {
        const char *name;
        QString saved; // the profile in use when Brevano last ran
        SecretStore::Status answer;
        bool opensWork;
        const char *title; // the notice once the keyring answered; empty: none shown
    };
    const Case cases[] = {
        {"main profile, keyring answers late", {}, SecretStore::Status::success, false, ""},
        {"other profile, keyring answers late", account, SecretStore::Status::success, true, ""},
        {"other profile, keyring never answers", account, SecretStore::Status::notAnswering, false,
            "Profile waiting for the keyring"},
        {"main profile, keyring never answers", {}, SecretStore::Status::notAnswering, false, "Keyring not answering"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto inner = std::make_shared<InMemorySecretStore>();
        inner->seed(SecretStore::Keychain::dataProtection,
            {ProfileStore::profilesService(), account, QJsonDocument(toJson(work).toObject()).toJson(), true});
        auto secrets = std::make_shared<CountingSecretStore>(inner);
        if (c.saved.isEmpty())
            UserDefaults::standard().remove(ProfileStore::activeIDKey());
        else
            UserDefaults::standard().setValue(ProfileStore::activeIDKey(), c.saved);

        QPromise<ProfileStore::FirstListing> first;
        first.start();
        std::unique_ptr<ProfileStore> store;
        QStringList told;
        VandrelBrevanoApp::Options options = startOptions(store, inner, told);
        options.profiles = [&]() -> ProfileStore & {
            if (!store)
                store = std::make_unique<ProfileStore>(
                    secrets, UserDefaults::standard(), std::make_shared<testsupport::ManualClock>(), first.future());
            return *store;
        };
        VandrelBrevanoApp app(std::move(options));
        ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
        ASSERT_TRUE(app.mainWindow().isVisible());
        EXPECT_EQ(secrets->calls.load(), 0) << "no keyring call on the way to the window";
        EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
        EXPECT_TRUE(store->isListPending());
        QApplication::processEvents();
        EXPECT_FALSE(app.mainWindow().keyringNotice()->isVisible()) << "nothing told before the keyring answers";
        EXPECT_EQ(secrets->calls.load(), 0);

        // The keyring's answer to the first reading, as the store's thread gives it.
        ProfileStore::FirstListing answer;
        answer.listing.status = c.answer;
        if (c.answer == SecretStore::Status::success)
            answer.listing.profiles = QList<Profile> {Profile::personal(), work};
        first.addResult(answer);
        first.finish();
        ASSERT_TRUE(waitUntil([&] { return !store->isListPending(); }));
        if (c.opensWork)
            ASSERT_TRUE(waitUntil([&] { return store->activeID() == work.id; }));
        else
            EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
        const QString title = QString::fromUtf8(c.title);
        if (title.isEmpty()) {
            QApplication::processEvents();
            EXPECT_FALSE(app.mainWindow().keyringNotice()->isVisible());
        } else {
            ASSERT_TRUE(waitUntil([&] { return app.mainWindow().keyringNotice()->isVisible(); }));
            EXPECT_EQ(app.mainWindow().keyringNotice()->titleLabel()->text(), title);
        }
        EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
        app.mainWindow().close();
        KeyringAnswers::shared().note(SecretStore::Status::success);
        QApplication::processEvents();
    }
    UserDefaults::standard().remove(ProfileStore::activeIDKey());
}

// A store shown to be damaged is set aside at start, and the user is told where it went once the
// window is there.
TEST_F(StartUpTest, AStoreSetAsideAtStartIsToldWithWhereItWent)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    const QString path = ProfileSpace().storePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(8192, 'x'));
        QFile log(path + "-wal");
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("wal");
    }
    kittest::RecordedAlerts alerts;
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> store;
    QStringList told;
    VandrelBrevanoApp app(startOptions(store, secrets, told));
    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    ASSERT_TRUE(store && store->lastRecovery());
    const QString moved = store->lastRecovery()->movedFiles.value(0);
    ASSERT_TRUE(moved.startsWith(path + ".unreadable-"));
    const auto recoveryAlert = [&]() -> const Alert * {
        for (const auto &shown : alerts.shown)
            if (shown.alert.message.contains(QDir::toNativeSeparators(moved)))
                return &shown.alert;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return recoveryAlert() != nullptr; }));
    EXPECT_EQ(recoveryAlert()->title, QStringLiteral("This profile's data was damaged"));
    // The side files went along (the store's list has them) but are not the user's to look for.
    EXPECT_TRUE(store->lastRecovery()->movedFiles.contains(moved + "-wal"));
    EXPECT_FALSE(recoveryAlert()->message.contains("-wal")) << recoveryAlert()->message.toStdString();
    EXPECT_TRUE(told.isEmpty());
    app.mainWindow().close();
}

// A settings file that cannot be written reaches the user as one alert in the window, also when
// it failed before the window was there, and not again for every write after it.
TEST_F(StartUpTest, ASettingsFileThatCannotBeWrittenIsToldOnceInTheWindow)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    testsupport::SmallDisk disk(QFileInfo(UserDefaults::standard().filePath()).absolutePath(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small disk here";
    kittest::RecordedAlerts alerts;
    const auto told = [&] {
        QList<Alert> shown;
        for (const auto &entry : alerts.shown)
            if (entry.alert.title == QStringLiteral("Your settings couldn't be saved"))
                shown.append(entry.alert);
        return shown;
    };
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> store;
    QStringList startFailures;
    VandrelBrevanoApp app(startOptions(store, secrets, startFailures));
    ASSERT_TRUE(disk.setReadOnly(true));
    UserDefaults::standard().setValue(QStringLiteral("settingsProbe"), 1);
    EXPECT_TRUE(told().isEmpty()) << "no window yet";

    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    ASSERT_TRUE(waitUntil([&] { return !told().isEmpty(); }));
    EXPECT_TRUE(told().first().message.contains(QStringLiteral("can't be written")))
        << told().first().message.toStdString();
    UserDefaults::standard().setValue(QStringLiteral("settingsProbe"), 2);
    UserDefaults::standard().setValue(QStringLiteral("settingsProbe"), 3);
    QApplication::processEvents();
    EXPECT_EQ(told().size(), 1);

    // Once a write went through, the next failure is told again, at once.
    ASSERT_TRUE(disk.setReadOnly(false));
    UserDefaults::standard().setValue(QStringLiteral("settingsProbe"), 4);
    ASSERT_TRUE(disk.setReadOnly(true));
    UserDefaults::standard().setValue(QStringLiteral("settingsProbe"), 5);
    EXPECT_EQ(told().size(), 2);
    ASSERT_TRUE(disk.setReadOnly(false));
    UserDefaults::standard().setValue(QStringLiteral("settingsProbe"), 6);
    app.mainWindow().close();
    EXPECT_TRUE(startFailures.isEmpty());
}

namespace {

// Points XDG_RUNTIME_DIR somewhere else for the object's lifetime, as another session (another
// login, su, ssh) has its own.
class RuntimeEnvironment
{
public:
    explicit RuntimeEnvironment(const QString &path)
        : m_old(qgetenv("XDG_RUNTIME_DIR"))
        , m_hadOld(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeEnvironment()
    {
        if (m_hadOld)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

} // namespace

// A second start that cannot reach the Brevano holding the profile (one started in another session,
// or a runtime folder that takes nothing) says so at once, without waiting for it, and never as a
// Brevano that hangs and should be ended.
TEST_F(StartUpTest, ASecondStartThatCannotReachTheHolderSaysSoAtOnce)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    auto secrets = std::make_shared<InMemorySecretStore>();
    struct Case
    {
        const char *name;
        QString holderRuntime;
        QString startRuntime;
        bool readOnly;
    };
    const Case cases[] = {
        {"another session's runtime folder", folders.path("run/h"), folders.path("run/s"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<testsupport::SmallDisk> disk;
        ProfileLock::Attempt holder;
        {
            const RuntimeEnvironment runtime(c.holderRuntime);
            if (c.readOnly) {
                disk = std::make_unique<testsupport::SmallDisk>(c.holderRuntime, 256 * 1024);
                if (!disk->mounted())
                    GTEST_SKIP() << "no right to mount a small disk here";
                QFile::setPermissions(c.holderRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                ASSERT_TRUE(disk->setReadOnly(true));
            }
            holder = ProfileLock::take(ProfileSpace());
            ASSERT_TRUE(holder.lock);
            holder.lock->listenForSecondStarts();
        }
        const RuntimeEnvironment runtime(c.startRuntime);
        std::unique_ptr<ProfileStore> store;
        QStringList told;
        VandrelBrevanoApp::Options options = startOptions(store, secrets, told);
        // Far longer than any test runs: the answer comes without waiting it out.
        options.holderPatience = std::chrono::minutes(30);
        QStringList waited;
        options.tellWaiting = [&waited](const QString &message) -> std::function<void()> {
            waited << message;
            return [] { };
        };
        VandrelBrevanoApp second(std::move(options));
        EXPECT_EQ(second.launch(), VandrelBrevanoApp::Launch::refused);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first(), ProfileStore::unreachableHolderMessage(ProfileSpace()));
        EXPECT_TRUE(told.first().contains("could not be reached from here")) << told.first().toStdString();
        EXPECT_FALSE(told.first().contains("end it")) << told.first().toStdString();
        EXPECT_TRUE(waited.isEmpty());
        EXPECT_EQ(store, nullptr) << "no store of its own";
        holder.lock.reset();
        if (disk)
            ASSERT_TRUE(disk->setReadOnly(false));
    }
}

// With no runtime folder at all (none from the desktop, and none of Brevano's own can be made), the
// profile's lock still keeps a second start out, and it says at once why it cannot reach the first,
// naming what was wrong.
TEST_F(StartUpTest, WithNoRuntimeFolderAtAllASecondStartSaysWhyAtOnce)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    auto secrets = std::make_shared<InMemorySecretStore>();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    // A cache folder that cannot be made: Brevano's own runtime folder cannot be recorded.
    qputenv("XDG_CACHE_HOME", "/dev/null/cache");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("XDG_CACHE_HOME", cache);
    });
    ASSERT_TRUE(RuntimeFolder::current().isEmpty());
    QStringList told, waited;
    const VandrelBrevanoApp::SessionStart claimed = claimOn(freshSession(), told, waited);
    EXPECT_EQ(claimed.launch, VandrelBrevanoApp::Launch::shown);
    EXPECT_FALSE(claimed.instance);
    std::unique_ptr<ProfileStore> firstStore, secondStore;
    VandrelBrevanoApp first(startOptions(firstStore, secrets, told));
    ASSERT_EQ(first.launch(), VandrelBrevanoApp::Launch::shown);
    VandrelBrevanoApp::Options options = startOptions(secondStore, secrets, told);
    options.holderPatience = std::chrono::minutes(30);
    options.tellWaiting = [&waited](const QString &message) -> std::function<void()> {
        waited << message;
        return [] { };
    };
    VandrelBrevanoApp second(std::move(options));
    EXPECT_EQ(second.launch(), VandrelBrevanoApp::Launch::refused);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first(), ProfileStore::unreachableHolderMessage(ProfileSpace()));
    EXPECT_TRUE(told.first().contains(QStringLiteral("no runtime folder Brevano can use"))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("/dev/null/cache"))) << told.first().toStdString();
    EXPECT_TRUE(waited.isEmpty());
    EXPECT_EQ(secondStore, nullptr);
    first.mainWindow().close();
}

namespace {

// Points DISPLAY (and no Wayland display) somewhere for the object's lifetime, as a start on
// another display of the same home has it.
class DisplayEnvironment
{
public:
    explicit DisplayEnvironment(const QByteArray &display)
        : m_display(qgetenv("DISPLAY"))
        , m_hadDisplay(qEnvironmentVariableIsSet("DISPLAY"))
        , m_wayland(qgetenv("WAYLAND_DISPLAY"))
        , m_hadWayland(qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
    {
        qputenv("DISPLAY", display);
        qunsetenv("WAYLAND_DISPLAY");
    }
    ~DisplayEnvironment()
    {
        m_hadDisplay ? qputenv("DISPLAY", m_display) : qunsetenv("DISPLAY");
        m_hadWayland ? qputenv("WAYLAND_DISPLAY", m_wayland) : qunsetenv("WAYLAND_DISPLAY");
    }

private:
    QByteArray m_display;
    bool m_hadDisplay;
    QByteArray m_wayland;
    bool m_hadWayland;
};

} // namespace

// A desktop runtime folder that is not the user's own (another user made it, a link, open to
// others, too long for a socket, read-only) is never used: the first start holds the session and
// its profile in Brevano's own folder, and a second start meets it there and hands over, whether
// it asks the session or the profile.
TEST_F(StartUpTest, ARuntimeFolderThatIsNotTheUsersOwnHandsOverByBrevanosOwn)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<testsupport::SmallDisk> disk;
    QString ownFolder;
    const auto folderOf = [&](const QString &path, QFileDevice::Permissions permissions) {
        QDir().mkpath(path);
        QFile::setPermissions(path, permissions);
        return path;
    };
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const struct Case
    {
        const char *name;
        std::function<QString()> make; // empty: cannot be made here
    } cases[] = {
        {"made by another user",
            [&] {
                const QString path = folderOf(folders.path("run/theirs"), owner);
                return ::chown(QFile::encodeName(path).constData(), 48'611, 48'611) == 0 ? path : QString();
            }},
        {"a link to a folder of the user's",
            [&] {
                const QString link = folders.root() + "/run-link";
                return QFile::link(folderOf(folders.path("run/target"), owner), link) ? link : QString();
            }},
        {"open to others",
            [&] { return folderOf(folders.path("run/open"), owner | QFileDevice::ReadOther | QFileDevice::ExeOther); }},
        {"too long for a socket", [&] { return folderOf(folders.path("run/" + QString(100, 'x')), owner); }},
        {"read-only",
            [&] {
                const QString path = folders.path("run/readonly");
                disk = std::make_unique<testsupport::SmallDisk>(path, 64 * 1024);
                return disk->mounted() && disk->setReadOnly(true) ? path : QString();
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        disk.reset();
        const QString bad = c.make();
        if (bad.isEmpty()) {
            std::printf("[ SKIPPED  ] %s: cannot be made here (no right to chown or mount)\n", c.name);
            continue;
        }
        const QFileDevice::Permissions made = QFileInfo(bad).permissions();
        const RuntimeEnvironment runtime(bad);
        // As it was made, whatever the environment's helper did to it.
        if (!QFileInfo(bad).isSymLink())
            QFile::setPermissions(bad, made);
        const QString session = freshSession();
        QStringList told, waited;
        VandrelBrevanoApp::SessionStart first = claimOn(session, told, waited);
        ASSERT_EQ(first.launch, VandrelBrevanoApp::Launch::shown);
        ASSERT_TRUE(first.instance);
        EXPECT_NE(first.instance->folder(), bad);
        EXPECT_FALSE(first.instance->folder().startsWith(bad + '/'));
        std::unique_ptr<ProfileStore> firstStore;
        VandrelBrevanoApp::Options options = startOptions(firstStore, secrets, told);
        options.session = first.instance;
        VandrelBrevanoApp firstApp(std::move(options));
        ASSERT_EQ(firstApp.launch(), VandrelBrevanoApp::Launch::shown);
        QSignalSpy asked(first.instance.get(), &SessionInstance::comeForwardRequested);

        EXPECT_EQ(claimOn(session, told, waited).launch, VandrelBrevanoApp::Launch::handedOver);
        EXPECT_TRUE(asked.count() > 0 || asked.wait(10000));
        // The profile's own hand-over meets it in the same folder.
        std::unique_ptr<ProfileStore> secondStore;
        VandrelBrevanoApp::Options secondOptions = startOptions(secondStore, secrets, told);
        secondOptions.holderPatience = std::chrono::minutes(30);
        VandrelBrevanoApp second(std::move(secondOptions));
        EXPECT_EQ(second.launch(), VandrelBrevanoApp::Launch::handedOver);
        EXPECT_EQ(secondStore, nullptr);
        EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
        EXPECT_TRUE(waited.isEmpty()) << waited.join(' ').toStdString();
        firstApp.mainWindow().close();
        QApplication::processEvents();
        ownFolder = first.instance->folder();
    }
    // Brevano's own folder goes with the test.
    if (!ownFolder.isEmpty())
        QDir(ownFolder).removeRecursively();
}

// A second start on another display with the same home finds the Brevano holding the profile and
// says on which display it runs; no window of it comes forward on a display the user is not at.
TEST_F(StartUpTest, AStartOnAnotherDisplaySaysWhereBrevanoRuns)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> firstStore, secondStore;
    QStringList firstTold, secondTold;
    std::optional<DisplayEnvironment> display(std::in_place, ":1");
    VandrelBrevanoApp first(startOptions(firstStore, secrets, firstTold));
    ASSERT_EQ(first.launch(), VandrelBrevanoApp::Launch::shown);
    QSignalSpy asked(firstStore.get(), &ProfileStore::comeForwardRequested);
    display.emplace(":2.0");
    VandrelBrevanoApp::Options options = startOptions(secondStore, secrets, secondTold);
    options.holderPatience = std::chrono::minutes(30);
    VandrelBrevanoApp second(std::move(options));
    EXPECT_EQ(second.launch(), VandrelBrevanoApp::Launch::refused);
    ASSERT_EQ(secondTold.size(), 1);
    EXPECT_EQ(secondTold.first(), SessionHandOver::elsewhereMessage(QStringLiteral(":1")));
    EXPECT_TRUE(secondTold.first().contains(QStringLiteral("\u201C:1\u201D"))) << secondTold.first().toStdString();
    EXPECT_EQ(secondStore, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(asked.count(), 0) << "no window comes forward on the other display";
    // The same display, written another way, is the same session: it hands over.
    display.emplace("unix:1.0");
    secondTold.clear();
    VandrelBrevanoApp third(startOptions(secondStore, secrets, secondTold));
    EXPECT_EQ(third.launch(), VandrelBrevanoApp::Launch::handedOver);
    EXPECT_TRUE(secondTold.isEmpty()) << secondTold.join(' ').toStdString();
    first.mainWindow().close();
}

// A settings file damaged under the running program keeps every setting, and the user is told
// once, in the window.
TEST_F(StartUpTest, ASettingsFileDamagedWhileRunningIsToldOnceInTheWindow)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    kittest::RecordedAlerts alerts;
    const auto told = [&] {
        QList<Alert> shown;
        for (const auto &entry : alerts.shown)
            if (entry.alert.title == QStringLiteral("Your settings file was damaged"))
                shown.append(entry.alert);
        return shown;
    };
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> store;
    QStringList startFailures;
    VandrelBrevanoApp app(startOptions(store, secrets, startFailures));
    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(QStringLiteral("vaultFolderPath"), folders.path("vault"));
    const QString path = defaults.filePath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    {
        QFile half(path + ".half");
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write(whole.left(whole.size() / 2));
    }
    ASSERT_EQ(::rename(QFile::encodeName(path + ".half").constData(), QFile::encodeName(path).constData()), 0);

    EXPECT_EQ(defaults.stringValue(QStringLiteral("vaultFolderPath")), folders.path("vault"));
    EXPECT_EQ(defaults.stringValue(RemoteConfig::urlKey()), server.baseUrl().toString() + "/remote-config.json");
    ASSERT_TRUE(waitUntil([&] { return !told().isEmpty(); }));
    EXPECT_TRUE(told().first().message.contains(QDir::toNativeSeparators(path + ".damaged")))
        << told().first().message.toStdString();
    EXPECT_TRUE(QFile::exists(path + ".damaged"));
    defaults.setValue(QStringLiteral("settingsProbe"), 1);
    QApplication::processEvents();
    EXPECT_EQ(told().size(), 1);
    EXPECT_EQ(UserDefaults(path).stringValue(QStringLiteral("vaultFolderPath")), folders.path("vault"));
    app.mainWindow().close();
    EXPECT_TRUE(startFailures.isEmpty());
}

// A start that finds the settings file damaged, with no other Brevano holding the settings, says
// so before any first-run question: what was reset, where the damaged copy is, and the vault
// folder's chooser to put the backup back.
TEST_F(StartUpTest, AStartOnADamagedSettingsFileSaysTheyWereResetAndOffersTheVaultFolderBack)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    kittest::RecordedAlerts alerts;
    kittest::RecordedFilePicks picks;
    // The loopback peers of this test, to be set again over the reset settings.
    QHash<QString, QJsonValue> peers;
    for (const QString &key : {RemoteConfig::urlKey(), AppUpdate::minimumVersionUrlKey(), AppUpdate::lookupUrlKey(),
             Telemetry::analyticsServerKey()})
        peers.insert(key, *UserDefaults::standard().value(key));

    // Another configuration folder, whose settings file a start finds damaged.
    testsupport::TempUserFolders start;
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/defaults.json");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray damaged = "{\"vaultFolderPath\": \"/media/me/Vau";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    // A look before the application is made (as main's own start-up may) meets the damage.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("vaultFolderPath")));
    for (auto it = peers.cbegin(); it != peers.cend(); ++it)
        UserDefaults::standard().setValue(it.key(), it.value());

    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> store;
    QStringList startFailures;
    VandrelBrevanoApp::Options options = startOptions(store, secrets, startFailures);
    options.settingsView = nullptr; // the real settings, with their vault folder chooser
    VandrelBrevanoApp app(options);
    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    const auto resetNotices = [&alerts] {
        QList<kittest::RecordedAlerts::Shown> found;
        for (const auto &entry : alerts.shown)
            if (entry.alert.title == QStringLiteral("Your settings were reset"))
                found.append(entry);
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return !resetNotices().isEmpty(); }));
    const Alert notice = resetNotices().first().alert;
    EXPECT_EQ(resetNotices().first().over, &app.mainWindow());
    for (const QString &said : {QStringLiteral("vault folder"), QStringLiteral("Backup switch"),
             QStringLiteral("profile in use"), QDir::toNativeSeparators(path + QStringLiteral(".damaged"))})
        EXPECT_TRUE(notice.message.contains(said)) << said.toStdString() << " in " << notice.message.toStdString();
    EXPECT_EQ(notice.shownButtons().value(VandrelBrevanoApp::chooseVaultFolderButton).title,
        QStringLiteral("Choose Vault Folder\u2026"));
    QFile kept(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    QApplication::processEvents();
    EXPECT_EQ(telemetry.tracking->prompts, 0) << "the first-run questions wait for the notice";

    resetNotices().first().answer(VandrelBrevanoApp::chooseVaultFolderButton);
    EXPECT_TRUE(app.settingsWindow().isVisible());
    ASSERT_EQ(picks.requests.size(), 1);
    EXPECT_EQ(picks.requests.first().request.mode, FilePicker::Mode::folders);
    const QString vault = start.path(QStringLiteral("Vault"));
    picks.choose({QUrl::fromLocalFile(vault)});
    // The folder is looked at off the window's thread.
    EXPECT_TRUE(waitUntil([&] { return UserDefaults::standard().stringValue(QStringLiteral("vaultFolderPath")) == vault; }));
    EXPECT_TRUE(waitUntil([&] { return telemetry.tracking->prompts == 1; }));
    EXPECT_EQ(resetNotices().size(), 1) << "told once";
    app.settingsWindow().close();
    app.mainWindow().close();
    EXPECT_TRUE(startFailures.isEmpty());
}

// The notice of a damaged settings file never takes the keys from a field being typed into: it
// waits until the focus leaves the field, and comes up over the window the user is in (the
// settings window while it stands open in front).
TEST_F(StartUpTest, TheDamagedSettingsNoticeWaitsForAnEditAndShowsInTheWindowInUse)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    kittest::RecordedAlerts alerts;
    const auto notices = [&alerts] {
        QList<kittest::RecordedAlerts::Shown> found;
        for (const auto &entry : alerts.shown)
            if (entry.alert.title == QStringLiteral("Your settings file was damaged"))
                found.append(entry);
        return found;
    };
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> store;
    QStringList startFailures;
    VandrelBrevanoApp::Options options = startOptions(store, secrets, startFailures);
    QPointer<QLineEdit> field;
    options.settingsView = [&field](ProfileStore &) {
        auto *page = new QWidget();
        field = new QLineEdit(page);
        new QPushButton(QStringLiteral("Done"), page);
        return page;
    };
    VandrelBrevanoApp app(options);
    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    UserDefaults::standard().setValue(QStringLiteral("window"), QStringLiteral("1,2"));
    app.showSettings();
    SettingsWindow &settings = app.settingsWindow();
    QApplication::setActiveWindow(&settings);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));

    // Damaged under the running program while the user types a setting.
    const QString path = UserDefaults::standard().filePath();
    {
        QFile file(path + QStringLiteral(".partial"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"window\": \"1,");
    }
    ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".partial")).constData(),
                  QFile::encodeName(path).constData()),
        0);
    QTest::keyClicks(field, QStringLiteral("abc"));
    UserDefaults::standard().setValue(QStringLiteral("typed"), field->text());
    QTest::keyClicks(field, QStringLiteral("def"));
    QApplication::processEvents();
    EXPECT_TRUE(notices().isEmpty()) << "not while the field has the keys";
    EXPECT_EQ(field->text(), QStringLiteral("abcdef"));
    EXPECT_EQ(QApplication::focusWidget(), field);

    settings.findChild<QPushButton *>()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices().size(), 1);
    EXPECT_EQ(notices().first().over, &settings) << "over the settings window, in front";
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("window")), QStringLiteral("1,2"));
    settings.close();
    app.mainWindow().close();
}

// Brevano quit while a profile's deletion waited for the keyring, and the keyring made it since:
// the start finishes the deletion and tells the user over the window.
TEST_F(StartUpTest, ADeletionTheKeyringMadeAfterTheLastQuitIsFinishedAndToldAtStart)
{
    coretest::ScopedTelemetry telemetry;
    telemetry.tracking->answer = false;
    const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
    ProfileStore::makeContainer(ProfileSpace(work.id));
    // The keyring holds no item of it any more.
    PendingDeletions(UserDefaults::standard()).record(work, PendingDeletions::folderOf(work.id).value());
    kittest::RecordedAlerts alerts;
    auto secrets = std::make_shared<InMemorySecretStore>();
    std::unique_ptr<ProfileStore> store;
    QStringList told;
    VandrelBrevanoApp app(startOptions(store, secrets, told));
    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    const auto deletedAlert = [&]() -> const Alert * {
        for (const auto &shown : alerts.shown)
            if (shown.alert.title == QStringLiteral("Profile deleted"))
                return &shown.alert;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return deletedAlert() != nullptr; }));
    EXPECT_EQ(deletedAlert()->message, ProfileStore::deletionFinishedMessage(QStringLiteral("Work"), true));
    EXPECT_FALSE(QFileInfo::exists(*ProfileSpace(work.id).folder()));
    EXPECT_FALSE(UserDefaults::standard().contains(PendingDeletions::recordKey()));
    EXPECT_FALSE(store->deletionNews()) << "told once";
    app.mainWindow().close();
}
