// The application's way out: every way of quitting saves what is pending, writes the waiting
// vault copies and lets go of the profile before the event loop ends; changes that cannot be
// saved stay on show in the window and are asked about before a quit drops them. (This file
// sorts after StartUpTest.cpp, whose first test must see the process's first start-up.)
#include "app/core/FileLock.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileLock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/VandrelBrevanoApp.h"
#include "app/ui/core/MainWindow.h"
#include "app/ui/core/SaveNoticeWidget.h"
#include "app/ui/kit/AlertPresenter.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QCoroTimer>
#include <gtest/gtest.h>

namespace {

// Runs a statement on the active profile's store file behind the application's back.
void rawExec(const QString &statement)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(ProfileSpace().storePath());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// Whether the profile's store on disk holds a credential of that name.
bool storedCredential(const QString &name)
{
    auto container = ModelContainer::open(ProfileSpace().storePath());
    container->mainContext()->setAutosaveDelay(std::nullopt);
    for (const auto &set : container->mainContext()->fetch<CredentialSet>())
        if (set->name() == name)
            return true;
    return false;
}

bool lockIsFree()
{
    return ProfileLock::take(ProfileSpace()).lock != nullptr;
}

class ShutDownTest : public testsupport::TempProfileTest
{
protected:
    coretest::ScopedTelemetry telemetry;
    std::unique_ptr<ProfileStore> store;
    QList<std::shared_ptr<Project>> uploaded;
    int exits = 0;

    void SetUp() override
    {
        telemetry.tracking->answer = false;
        VaultSync::shared().setUpload([this](std::shared_ptr<Project> project) -> QCoro::Task<void> {
            uploaded << project;
            co_return;
        });
    }
    void TearDown() override { VaultSync::shared().setUpload({}); }

    // A start over a store of the test's own, with a plain root view; the event loop's end is
    // counted rather than done unless `realExit`.
    VandrelBrevanoApp::Options options(bool realExit = false)
    {
        VandrelBrevanoApp::Options options;
        options.profiles = [this]() -> ProfileStore & {
            if (!store)
                store
                    = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
            return *store;
        };
        options.rootView = [](ProfileStore &) { return new QWidget(); };
        options.settingsView = [](ProfileStore &) { return new QWidget(); };
        if (!realExit)
            options.exit = [this] { ++exits; };
        return options;
    }

    ModelContext &context() { return *store->container()->mainContext(); }

    // Vault copies that hang (a network folder that stopped answering) until `gate` fires, which
    // the test makes it do (`gate.start(0)`).
    void hangVaultCopiesOn(QTimer &gate)
    {
        gate.setSingleShot(true);
        gate.start(std::chrono::hours(24));
        VaultSync::shared().setUpload([&gate](std::shared_ptr<Project>) -> QCoro::Task<void> {
            co_await qCoro(&gate).waitForTimeout();
        });
    }
    // A project edit with a vault copy waiting for its debounce.
    void editWithVaultCopy(const QString &name)
    {
        context().insert(CredentialSet::make(name, CredentialType::github));
        auto project = Project::make(name, {TargetPlatform::ios}, {}, LocaleCode(QStringLiteral("en")), QString());
        context().insert(project);
        VaultSync::shared().schedule(project);
    }
};

} // namespace

// Each way out, taken at once after an edit (well inside the autosave's delay) and with a vault
// copy still waiting for its debounce, ends the event loop only once the edit is in the store, the
// copy written and the profile's lock free.
TEST_F(ShutDownTest, EveryWayOutSavesTheLastEditAndTheWaitingVaultCopyFirst)
{
    struct Case
    {
        const char *name;
        std::function<void(MainWindow &)> quit;
    };
    const Case cases[] = {
        {"the Quit command",
            [](MainWindow &window) {
                for (QAction *action : window.findChildren<QAction *>())
                    if (action->shortcut() == QKeySequence(QKeySequence::Quit))
                        action->trigger();
            }},
        {"the last window closed", [](MainWindow &window) { window.close(); }},
        // What a termination signal and the session manager's end do.
        {"a quit request", [](MainWindow &) { QCoreApplication::quit(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uploaded.clear();
        VandrelBrevanoApp app(options(true));
        ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
        QPointer<MainWindow> window = &app.mainWindow();
        const QString name = QString::fromUtf8(c.name);
        context().insert(CredentialSet::make(name, CredentialType::github));
        auto project = Project::make(name, {TargetPlatform::ios}, {}, LocaleCode(QStringLiteral("en")), QString());
        context().insert(project);
        VaultSync::shared().schedule(project);
        ASSERT_TRUE(context().hasChanges());
        ASSERT_TRUE(VaultSync::shared().hasPending(project->id()));

        QTimer::singleShot(0, [&] { c.quit(*window); });
        // Should the way out be lost, the loop still ends, and the checks below fail.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(uitest::eventually);
        EXPECT_EQ(QApplication::exec(), 0);
        guard.stop();
        // A quit event the closing windows posted meanwhile must not reach a later test.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);

        EXPECT_EQ(app.atQuit(), VandrelBrevanoApp::AtQuit::shutDown);
        EXPECT_TRUE(window.isNull()) << "the windows are gone";
        EXPECT_EQ(store->container(), nullptr);
        ASSERT_EQ(uploaded.size(), 1);
        EXPECT_EQ(uploaded.first()->id(), project->id());
        EXPECT_TRUE(lockIsFree());
        EXPECT_TRUE(storedCredential(name));
        store.reset();
    }
}

// While saving fails the window says why and offers Retry; a quit then asks instead of dropping
// the changes, and goes only on Retry once saving works, or on Quit Without Saving.
TEST_F(ShutDownTest, ChangesThatCannotBeSavedAreShownAndAskedAboutAtQuit)
{
    struct Case
    {
        const char *name;
        bool repairFirst; // the store takes writes again before the last answer
        QString lastAnswer;
        bool stored;
    };
    const Case cases[] = {
        {"retry once the store works", true, QStringLiteral("Retry"), true},
        {"quit without saving", false, QStringLiteral("Quit Without Saving"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kittest::RecordedAlerts alerts;
        exits = 0;
        VandrelBrevanoApp app(options());
        ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
        MainWindow &window = app.mainWindow();
        SaveNoticeWidget *notice = window.saveNotice();
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->isVisible());
        context().setAutosaveDelay(std::chrono::milliseconds(1));
        context().setRetryDelay(std::chrono::milliseconds(1));

        // The store refuses writes: the edit's autosave fails, and the notice comes and stays.
        rawExec(QStringLiteral("ALTER TABLE \"CredentialSet\" RENAME TO \"Moved\""));
        const QString name = QString::fromUtf8(c.name);
        context().insert(CredentialSet::make(name, CredentialType::github));
        ASSERT_TRUE(uitest::waitUntil([&] { return notice->isVisible(); }));
        EXPECT_TRUE(notice->messageLabel()->text().startsWith(QStringLiteral("Your changes couldn't be saved.")))
            << notice->messageLabel()->text().toStdString();
        // Retry while the cause lasts: the notice stays.
        notice->retryButton()->click();
        EXPECT_TRUE(notice->isVisible());

        // A quit asks, over the window, and leaves everything as it is until it is answered.
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        ASSERT_EQ(alerts.shown.size(), 1);
        const auto &question = alerts.shown.first();
        EXPECT_EQ(question.over, &window);
        EXPECT_EQ(question.alert.title, QStringLiteral("Your latest changes aren't saved"));
        EXPECT_TRUE(question.alert.message.startsWith(notice->messageLabel()->text()));
        QStringList titles;
        for (const auto &button : question.alert.shownButtons())
            titles << button.title;
        EXPECT_EQ(titles, (QStringList {"Quit Without Saving", "Retry"}));
        EXPECT_EQ(question.alert.escapeButton(), -1) << "only an answer ends the question";
        EXPECT_EQ(app.atQuit(), VandrelBrevanoApp::AtQuit::asking);
        // A second request (another signal, the window closed) does not ask twice.
        app.requestQuit();
        EXPECT_EQ(alerts.shown.size(), 1);
        // Retry while saving still fails asks again.
        alerts.answer(1);
        ASSERT_EQ(alerts.shown.size(), 2);
        EXPECT_EQ(exits, 0);
        EXPECT_FALSE(lockIsFree());

        if (c.repairFirst) {
            rawExec(QStringLiteral("ALTER TABLE \"Moved\" RENAME TO \"CredentialSet\""));
            const QPointer<SaveNoticeWidget> shown(notice);
            notice->retryButton()->click();
            // The quit it was waiting for may already have taken the window's content away.
            EXPECT_TRUE(!shown || !shown->isVisible()) << "saved: the notice goes";
            // Nothing would be lost any more: the question goes, and the quit asked for goes on.
            EXPECT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
            EXPECT_NE(app.atQuit(), VandrelBrevanoApp::AtQuit::asking);
        }
        const int answer = titles.indexOf(c.lastAnswer);
        alerts.answer(answer);
        ASSERT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
        EXPECT_EQ(alerts.shown.size(), 2);
        EXPECT_EQ(store->container(), nullptr);
        EXPECT_TRUE(lockIsFree());
        if (!c.repairFirst)
            rawExec(QStringLiteral("ALTER TABLE \"Moved\" RENAME TO \"CredentialSet\""));
        EXPECT_EQ(storedCredential(name), c.stored);
        store.reset();
    }
}

// A save that had to drop a change (its object deleted by another writer) is told once, over the
// window, and later edits save.
TEST_F(ShutDownTest, ADroppedChangeIsToldOnceOverTheWindow)
{
    kittest::RecordedAlerts alerts;
    VandrelBrevanoApp app(options());
    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    MainWindow &window = app.mainWindow();
    context().setAutosaveDelay(std::nullopt);
    auto doomed = CredentialSet::make(QStringLiteral("Doomed"), CredentialType::github);
    auto kept = CredentialSet::make(QStringLiteral("Kept"), CredentialType::github);
    context().insert(doomed);
    context().insert(kept);
    context().save();
    rawExec(QStringLiteral("DELETE FROM \"CredentialSet\" WHERE id = '%1'")
                .arg(doomed->id().toString(QUuid::WithoutBraces)));

    doomed->setName(QStringLiteral("Renamed"));
    kept->setName(QStringLiteral("Kept and renamed"));
    context().save();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().over, &window);
    EXPECT_EQ(alerts.shown.first().alert.title, QStringLiteral("Changes not saved"));
    EXPECT_FALSE(alerts.shown.first().alert.message.contains(QStringLiteral("try again")));
    EXPECT_FALSE(window.saveNotice()->isVisible());

    kept->setName(QStringLiteral("Later"));
    context().save();
    EXPECT_EQ(alerts.shown.size(), 1);
    app.requestQuit();
    ASSERT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
    store.reset();
    EXPECT_TRUE(storedCredential(QStringLiteral("Later")));
    EXPECT_FALSE(storedCredential(QStringLiteral("Renamed")));
}

// A quit asked for again while the shutdown waits (a second Ctrl+C or SIGTERM while a vault copy
// hangs) ends the process at once, but only once the store is closed and the profile free. The quit
// events of the windows the shutdown closes itself are no such request.
TEST_F(ShutDownTest, ASecondRequestWhileShuttingDownEndsTheProcessOnceTheStoreIsClosed)
{
    QTimer gate;
    hangVaultCopiesOn(gate);
    struct Ended
    {
        bool storeClosed;
        bool lockFree;
    };
    std::optional<Ended> ended;
    VandrelBrevanoApp::Options options = this->options();
    options.endProcess = [&] { ended = Ended {store->container() == nullptr, lockIsFree()}; };
    VandrelBrevanoApp app(std::move(options));
    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    QSignalSpy released(&app, &VandrelBrevanoApp::profileReleased);
    editWithVaultCopy(QStringLiteral("Asked twice"));

    app.requestQuit();
    ASSERT_EQ(app.atQuit(), VandrelBrevanoApp::AtQuit::shuttingDown);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended) << "the closing windows' own quit events end nothing";
    EXPECT_EQ(app.atQuit(), VandrelBrevanoApp::AtQuit::shuttingDown) << "the vault copy still hangs";
    EXPECT_EQ(released.count(), 0);

    app.requestQuit();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->storeClosed);
    EXPECT_TRUE(ended->lockFree);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(app.atQuit(), VandrelBrevanoApp::AtQuit::shutDown);
    EXPECT_TRUE(storedCredential(QStringLiteral("Asked twice")));

    // The hung copy coming back later lets go of nothing twice.
    gate.start(0);
    ASSERT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(released.count(), 1);
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    store.reset();
}

// Once the shutdown has begun, a second start of the profile brings no window back: told at once
// that Brevano is quitting when it will not wait, and otherwise going on by itself once the first
// has let go.
TEST_F(ShutDownTest, ASecondStartWhileShuttingDownBringsNoWindowBack)
{
    QTimer gate;
    hangVaultCopiesOn(gate);
    VandrelBrevanoApp first(options());
    ASSERT_EQ(first.launch(), VandrelBrevanoApp::Launch::shown);
    QPointer<MainWindow> window = &first.mainWindow();
    QSignalSpy cameForward(store.get(), &ProfileStore::comeForwardRequested);
    editWithVaultCopy(QStringLiteral("Quitting"));
    first.requestQuit();
    ASSERT_EQ(first.atQuit(), VandrelBrevanoApp::AtQuit::shuttingDown);
    ASSERT_FALSE(window->isVisible());

    std::unique_ptr<ProfileStore> secondStore;
    QStringList told;
    QStringList waited;
    int waitsEnded = 0;
    std::function<void()> onWaiting;
    const auto secondOptions = [&](std::chrono::milliseconds patience) {
        VandrelBrevanoApp::Options options;
        options.profiles = [&secondStore]() -> ProfileStore & {
            if (!secondStore)
                secondStore
                    = std::make_unique<ProfileStore>(std::make_shared<InMemorySecretStore>(), UserDefaults::standard());
            return *secondStore;
        };
        options.rootView = [](ProfileStore &) { return new QWidget(); };
        options.settingsView = [](ProfileStore &) { return new QWidget(); };
        options.tellStartFailure = [&told](const QString &, const QString &message) { told << message; };
        options.tellWaiting = [&](const QString &message) -> std::function<void()> {
            waited << message;
            if (onWaiting)
                onWaiting();
            return [&waitsEnded] { ++waitsEnded; };
        };
        options.exit = [] { };
        options.holderPatience = patience;
        return options;
    };
    {
        VandrelBrevanoApp second(secondOptions(std::chrono::milliseconds(0)));
        EXPECT_EQ(second.launch(), VandrelBrevanoApp::Launch::refused);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first(), ProfileStore::quittingHolderMessage(ProfileSpace()));
        EXPECT_TRUE(waited.isEmpty()) << "a start that does not wait says so at once instead";
        EXPECT_EQ(secondStore, nullptr);
    }
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible()) << "the closed window stays closed";
    EXPECT_EQ(cameForward.count(), 0);

    {
        VandrelBrevanoApp second(secondOptions(std::chrono::hours(1)));
        // The second start says what it waits for; the hung vault copy returns meanwhile.
        onWaiting = [&] {
            EXPECT_EQ(waitsEnded, 0);
            gate.start(0);
        };
        EXPECT_EQ(second.launch(), VandrelBrevanoApp::Launch::shown);
        EXPECT_EQ(waited, QStringList {ProfileStore::waitingForQuittingHolderMessage()});
        EXPECT_EQ(waitsEnded, 1) << "the telling ends with the wait";
        EXPECT_EQ(told.size(), 1);
        ASSERT_NE(secondStore, nullptr);
        EXPECT_EQ(first.atQuit(), VandrelBrevanoApp::AtQuit::shutDown);
        EXPECT_TRUE(window.isNull()) << "the first start's window went with it";
        EXPECT_EQ(cameForward.count(), 0);
        EXPECT_TRUE(second.mainWindow().isVisible());
        second.mainWindow().hide();
    }
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    secondStore.reset();
    store.reset();
}

// A setting change held back by a stopped holder of the settings lock is not dropped silently at
// quit: the quit names it and asks; once the lock is free, Retry writes it and the quit goes on.
TEST_F(ShutDownTest, ASettingHeldBackByTheSettingsLockIsWrittenOrNamedAtQuit)
{
    kittest::RecordedAlerts alerts;
    const auto questions = [&alerts] {
        QList<kittest::RecordedAlerts::Shown> asked;
        for (const auto &entry : alerts.shown)
            if (entry.alert.title == QStringLiteral("Your latest changes aren't saved"))
                asked.append(entry);
        return asked;
    };
    exits = 0;
    VandrelBrevanoApp app(options());
    ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setWriterWait(std::chrono::milliseconds(20));
    const auto restoreWait = qScopeGuard([&defaults] { defaults.setWriterWait(std::chrono::seconds(2)); });
    defaults.setValue(QStringLiteral("settingsProbe"), QStringLiteral("before"));
    // Another open of the folder stands for a stopped Brevano that keeps the settings lock.
    FileLock stopped = FileLock::onFolder(QFileInfo(defaults.filePath()).absolutePath());
    ASSERT_TRUE(stopped.isHeld());
    defaults.setValue(QStringLiteral("settingsProbe"), QStringLiteral("held"));

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    ASSERT_EQ(questions().size(), 1);
    EXPECT_TRUE(questions().first().alert.message.contains(QStringLiteral("Changes to 1 setting couldn't be written")))
        << questions().first().alert.message.toStdString();
    EXPECT_TRUE(questions().first().alert.message.contains(QDir::toNativeSeparators(defaults.filePath())));
    EXPECT_EQ(app.atQuit(), VandrelBrevanoApp::AtQuit::asking);
    const int retry = 1;
    questions().first().answer(retry);
    ASSERT_EQ(questions().size(), 2) << "still held: asked again";
    EXPECT_EQ(exits, 0);

    stopped.release();
    questions().last().answer(retry);
    ASSERT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
    EXPECT_EQ(UserDefaults(defaults.filePath()).stringValue(QStringLiteral("settingsProbe")), QStringLiteral("held"));
    store.reset();
}
