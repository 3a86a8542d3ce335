// The vault at the way out: the copies still to be written hold the quit a few seconds at most,
// and a quit that drops unsaved changes never copies them; what the quit left is copied at the
// next start. (This file sorts after StartUpTest.cpp, whose first test must see the process's
// first start-up.)
#include "app/core/InMemorySecretStore.h"
#include "app/core/ProcessExit.h"
#include "app/core/ProfileLock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/secrets/VaultFolder.h"
#include "app/secrets/VaultSync.h"
#include "app/ui/VandrelBrevanoApp.h"
#include "tests/core/TelemetryRecorders.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/kit/KitFakes.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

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

class VaultAtQuitTest : public testsupport::TempProfileTest
{
protected:
    struct Copy
    {
        QUuid id;
        QString name; // the project's name as the copy read it
    };

    coretest::ScopedTelemetry telemetry;
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    std::unique_ptr<ProfileStore> store;
    QList<Copy> copies;
    bool copiesHang = false;
    int exits = 0;

    void SetUp() override
    {
        telemetry.tracking->answer = false;
        // Copies are listed for the next start only when they have somewhere to go.
        UserDefaults::standard().setValue(VaultFolder::settingKey(), folders.path(QStringLiteral("vault")));
        VaultSync::shared().setClock(clock);
        VaultSync::shared().setUpload([this](std::shared_ptr<Project> project) -> QCoro::Task<void> {
            copies << Copy {project->id(), project->name()};
            // A copy into a hung network folder: it never ends.
            if (copiesHang) {
                const std::shared_ptr<testsupport::ManualClock> keep = clock;
                co_await keep->sleep(24h);
            }
        });
    }
    void TearDown() override
    {
        VaultSync::shared().setUpload({});
        VaultSync::shared().setClock({});
    }

    VandrelBrevanoApp::Options options()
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
        options.exit = [this] { ++exits; };
        return options;
    }

    ModelContext &context() { return *store->container()->mainContext(); }

    std::shared_ptr<Project> addProject(const QString &name)
    {
        auto project = Project::make(name, {TargetPlatform::ios}, {}, LocaleCode(QStringLiteral("en")), QString());
        context().insert(project);
        context().save();
        return project;
    }

    QStringList leftOver() const
    {
        return UserDefaults::standard().stringListValue(VaultSync::leftOverKey()).value_or(QStringList());
    }

    bool copied(const QUuid &id, const QString &name) const
    {
        for (const Copy &copy : copies)
            if (copy.id == id && copy.name == name)
                return true;
        return false;
    }
};

} // namespace

// A vault copy that never ends holds the quit only up to the limit, within the end's bound: then
// the store closes, the profile is free and the event loop ends; the next start copies the project
// again.
TEST_F(VaultAtQuitTest, AHungVaultCopyHoldsTheQuitOnlyUpToItsLimit)
{
    QUuid id;
    {
        VandrelBrevanoApp app(options());
        ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
        const auto project = addProject(QStringLiteral("Hung"));
        id = project->id();
        VaultSync::shared().schedule(project);
        copiesHang = true;
        app.requestQuit();
        ASSERT_TRUE(uitest::waitUntil([&] { return !copies.isEmpty(); }));
        EXPECT_EQ(exits, 0) << "the copy is given its time";
        // What the end's bound leaves once closing is set aside, not the longer wait of a switch.
        clock->advance(ProcessExit::quitWaits - 100ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(exits, 0);
        clock->advance(100ms);
        ASSERT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
        EXPECT_EQ(app.atQuit(), VandrelBrevanoApp::AtQuit::shutDown);
        EXPECT_EQ(store->container(), nullptr);
        EXPECT_NE(ProfileLock::take(ProfileSpace()).lock, nullptr) << "the profile is free";
        EXPECT_EQ(leftOver(), QStringList {id.toString(QUuid::WithoutBraces)});
    }
    store.reset();
    copies.clear();
    copiesHang = false;

    VandrelBrevanoApp again(options());
    ASSERT_EQ(again.launch(), VandrelBrevanoApp::Launch::shown);
    EXPECT_TRUE(VaultSync::shared().hasPending(id));
    clock->advance(VaultSync::debounce);
    EXPECT_TRUE(uitest::waitUntil([&] { return copied(id, QStringLiteral("Hung")); }));
    EXPECT_TRUE(uitest::waitUntil([&] { return leftOver().isEmpty(); })) << "done with once copied";
}

// Quit Without Saving drops the changes the store refused: the vault never gets them, neither from
// the copy that was waiting nor at the next start, which copies what the store holds.
TEST_F(VaultAtQuitTest, QuitWithoutSavingNeverCopiesTheDroppedChanges)
{
    kittest::RecordedAlerts alerts;
    QUuid id;
    {
        VandrelBrevanoApp app(options());
        ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
        context().setAutosaveDelay(std::chrono::milliseconds(1));
        const auto project = addProject(QStringLiteral("Saved"));
        id = project->id();
        rawExec(QStringLiteral("ALTER TABLE \"Project\" RENAME TO \"Moved\""));
        project->setName(QStringLiteral("Dropped"));
        VaultSync::shared().schedule(project);
        ASSERT_TRUE(uitest::waitUntil([&] { return context().saveFailure().has_value(); }));
        // Its debounce passes while the store refuses the change: nothing is copied.
        clock->advance(VaultSync::debounce);
        QCoreApplication::processEvents();
        EXPECT_TRUE(copies.isEmpty());

        app.requestQuit();
        ASSERT_EQ(alerts.shown.size(), 1);
        QStringList titles;
        for (const auto &button : alerts.shown.first().alert.shownButtons())
            titles << button.title;
        alerts.answer(titles.indexOf(QStringLiteral("Quit Without Saving")));
        ASSERT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
        EXPECT_TRUE(copies.isEmpty()) << "the dropped change was copied";
    }
    store.reset();
    rawExec(QStringLiteral("ALTER TABLE \"Moved\" RENAME TO \"Project\""));

    VandrelBrevanoApp again(options());
    ASSERT_EQ(again.launch(), VandrelBrevanoApp::Launch::shown);
    clock->advance(VaultSync::debounce);
    EXPECT_TRUE(uitest::waitUntil([&] { return !copies.isEmpty(); }));
    EXPECT_TRUE(copied(id, QStringLiteral("Saved")));
    EXPECT_FALSE(copied(id, QStringLiteral("Dropped")));
}

// A clean quit after every copy was made leaves no copy for the next start, whether the last copy
// was made before the quit or by the quit's own flush.
TEST_F(VaultAtQuitTest, ACleanQuitWithEveryCopyMadeLeavesNothingForTheNextStart)
{
    for (const bool copiedByTheQuit : {false, true}) {
        SCOPED_TRACE(copiedByTheQuit ? "the quit's flush makes the last copy" : "copied before the quit");
        QUuid id;
        {
            VandrelBrevanoApp app(options());
            ASSERT_EQ(app.launch(), VandrelBrevanoApp::Launch::shown);
            context().setAutosaveDelay(std::nullopt);
            const auto project = addProject(QStringLiteral("Listing"));
            id = project->id();
            clock->advance(VaultSync::debounce);
            ASSERT_TRUE(uitest::waitUntil([&] { return copied(id, QStringLiteral("Listing")); }));
            project->setName(QStringLiteral("Listing, edited"));
            if (!copiedByTheQuit) {
                context().save();
                clock->advance(VaultSync::debounce);
                ASSERT_TRUE(uitest::waitUntil([&] { return copied(id, QStringLiteral("Listing, edited")); }));
                ASSERT_TRUE(uitest::waitUntil([&] { return leftOver().isEmpty(); }));
            }
            app.requestQuit();
            ASSERT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
            EXPECT_TRUE(copied(id, QStringLiteral("Listing, edited")));
            EXPECT_EQ(leftOver(), QStringList()) << "a copy is left for the next start";
        }
        store.reset();
        exits = 0;
        const qsizetype made = copies.size();

        VandrelBrevanoApp again(options());
        ASSERT_EQ(again.launch(), VandrelBrevanoApp::Launch::shown);
        EXPECT_FALSE(VaultSync::shared().hasPending(id));
        clock->advance(VaultSync::debounce);
        QCoreApplication::processEvents();
        EXPECT_EQ(copies.size(), made) << "a needless copy at the start";
        again.requestQuit();
        ASSERT_TRUE(uitest::waitUntil([&] { return exits == 1; }));
        store.reset();
        exits = 0;
        copies.clear();
    }
}
