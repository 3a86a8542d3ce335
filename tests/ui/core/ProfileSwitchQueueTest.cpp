#include "app/core/InMemorySecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/model/ProfileSpace.h"
#include "app/ui/core/WaitingProfileGate.h"
#include "app/ui/profiles/ProfileEditorSheet.h"
#include "app/ui/profiles/ProfileSwitcher.h"
#include "tests/ui/core/WaitUntil.h"
#include "tests/ui/core/WaitingProfileTest.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QJsonDocument>
#include <QPromise>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Two ways to a profile switch at once, while the old profile's copies to the vault folder hold
// the first one up: one switch runs, the user's latest choice is where it ends, nothing the store
// does by itself goes over a choice of the user's, and no message is ever about this Brevano's own
// hold on a profile.
namespace {

// The ways to a switch.
enum class Road {
    menu, // the profile menu, choosing Team
    manage, // Manage Profiles → New Profile → Create: a profile of its own
    open, // the notice's Open for the waiting Work
    quiet, // the quiet check that finds the keyring unlocked and opens Work by itself
    handOver, // a second start brings this window forward, which reads the list again
};

const char *nameOf(Road road)
{
    switch (road) {
    case Road::menu:
        return "menu";
    case Road::manage:
        return "manage";
    case Road::open:
        return "open";
    case Road::quiet:
        return "quiet";
    case Road::handOver:
        return "handOver";
    }
    return "?";
}

bool isUsersChoice(Road road)
{
    return road == Road::menu || road == Road::manage || road == Road::open;
}

// When the second way is taken, against the first switch.
enum class Moment {
    sameTurn, // before the first has begun (it begins from the event loop)
    duringFlush, // while the first waits for the old profile's copies
    asFlushEnds, // while it waits, the copies ending right after
};

struct Pair
{
    Road first;
    Road second;
};

class ProfileSwitchQueueTest : public uitest::WaitingProfileTest
{
protected:
    void SetUp() override
    {
        WaitingProfileTest::SetUp();
        secrets->seed(SecretStore::Keychain::dataProtection,
            {ProfileStore::profilesService(), team.id.toString(QUuid::WithoutBraces).toUpper(),
                QJsonDocument(toJson(team).toObject()).toJson(), true});
        previousHandler = qInstallMessageHandler(&heard);
        messages().clear();
    }
    void TearDown() override
    {
        end();
        qInstallMessageHandler(previousHandler);
        WaitingProfileTest::TearDown();
    }

    static QStringList &messages()
    {
        static QStringList heard;
        return heard;
    }
    static void heard(QtMsgType, const QMessageLogContext &, const QString &message) { messages() << message; }

    // A start behind a locked keyring (Work waits, Personal is open), then the keyring is unlocked
    // by another program: the next look at it finds Work listed. The old profile's copies hold up
    // the first switch until `endFlush`.
    void begin()
    {
        secrets->setLocked(true);
        store = start(work.id);
        ASSERT_EQ(store->activeID(), ProfileSpace::defaultID());
        ASSERT_TRUE(store->waitingProfile());
        flushes = 0;
        flushed = std::make_shared<QPromise<void>>();
        flushed->start();
        store->setBeforeSwitch([this, promise = flushed]() -> QCoro::Task<void> {
            ++flushes;
            co_await promise->future();
        });
        switcher = std::make_unique<ProfileSwitcher>(*store, [] { }, [] { });
        QObject::connect(switcher.get(), &ProfileSwitcher::unsavedChangesQuestionRequested, switcher.get(),
            [this](QUuid, const QString &cause) { failures << cause; });
        editors.clear();
        // The keyring is unlocked by another program while the user is busy: the menu lists every
        // profile, Work among them, ready.
        gate = std::make_unique<WaitingProfileGate>(
            *store, WaitingProfileGate::Services {[](WaitingProfileGate::Edits) { return true; }});
        secrets->setLocked(false);
        store->refresh();
        ASSERT_TRUE(idNamed(team.name));
        ASSERT_EQ(store->activeID(), ProfileSpace::defaultID());
        // The user is done with it: nothing on screen keeps them busy, only the roads decide.
        gate = std::make_unique<WaitingProfileGate>(
            *store, WaitingProfileGate::Services {[](WaitingProfileGate::Edits) { return false; }});
    }
    void endFlush()
    {
        if (flushed)
            flushed->finish();
    }
    void end()
    {
        endFlush();
        editors.clear();
        gate.reset();
        switcher.reset();
        store.reset();
        ProfileSpace::setCurrent(ProfileSpace());
    }

    // Takes the road; returns the profile it asks for (a new profile's once it is made).
    QUuid take(Road road, int trial)
    {
        switch (road) {
        case Road::menu:
            switcher->choose(team.id);
            return team.id;
        case Road::manage: {
            const QString name = QStringLiteral("New %1").arg(++made);
            auto editor = std::make_unique<ProfileEditorSheet>(*store, std::nullopt, [] { });
            editor->setName(name);
            editor->save();
            editors.push_back(std::move(editor));
            // Made before the switch is asked for.
            EXPECT_TRUE(uitest::waitUntil([&] { return idNamed(name).has_value(); })) << "trial " << trial;
            return idNamed(name).value_or(QUuid());
        }
        case Road::open:
            gate->open();
            return work.id;
        case Road::quiet:
            clock->advance(ProfileStore::recheckInterval);
            return work.id;
        case Road::handOver:
            // What the window does when it comes forward (and whenever Brevano becomes active).
            switcher->refresh();
            return work.id;
        }
        return {};
    }

    std::optional<QUuid> idNamed(const QString &name) const
    {
        for (const Profile &profile : store->profiles()) {
            if (profile.name == name)
                return profile.id;
        }
        return std::nullopt;
    }

    // Everything that would tell the user about a switch that went wrong.
    QStringList told() const
    {
        QStringList all = failures;
        if (switcher && switcher->switchError())
            all << *switcher->switchError();
        for (const auto &editor : editors) {
            if (editor->saveError())
                all << *editor->saveError();
        }
        if (store && store->waitingProfile() && store->waitingProfile()->failure)
            all << *store->waitingProfile()->failure;
        for (const QString &message : messages()) {
            if (message.contains(QLatin1String("already running")))
                all << message;
        }
        return all;
    }

    const Profile team {QUuid::createUuid(), "Team", std::nullopt, QDateTime::currentDateTimeUtc().addSecs(1)};
    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<ProfileSwitcher> switcher;
    std::unique_ptr<WaitingProfileGate> gate;
    std::vector<std::unique_ptr<ProfileEditorSheet>> editors;
    std::shared_ptr<QPromise<void>> flushed;
    int flushes = 0;
    int made = 0;
    QStringList failures;
    QtMessageHandler previousHandler = nullptr;
};

class ProfileSwitchPairsTest : public ProfileSwitchQueueTest, public ::testing::WithParamInterface<Pair>
{ };

} // namespace

// Choosing the profile in use while the waiting one opens by itself: it stays, and the waiting
// profile opens only when the user asks for it.
TEST_F(ProfileSwitchQueueTest, ChoosingTheProfileInUseWhileTheWaitingOneOpensKeepsIt)
{
    begin();
    take(Road::quiet, 0);
    ASSERT_TRUE(uitest::waitUntil([&] { return flushes == 1; }));
    switcher->choose(ProfileSpace::defaultID());
    endFlush();
    ASSERT_TRUE(uitest::waitUntil([&] { return !store->isSwitching(); }));
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID());
    EXPECT_TRUE(gate->holds()) << "ready for the user's Open";
    for (int check = 0; check < 3; ++check) {
        clock->advance(ProfileStore::recheckInterval);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(store->activeID(), ProfileSpace::defaultID()) << "no quiet check goes over the user's choice";

    gate->open();
    ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == work.id; }));
    EXPECT_FALSE(store->waitingProfile());
    EXPECT_EQ(told(), QStringList());
}

TEST_P(ProfileSwitchPairsTest, TheLatestChoiceOfTheUserWinsWithoutAWordAboutItself)
{
    const Pair pair = GetParam();
    const Moment moments[] = {Moment::sameTurn, Moment::duringFlush, Moment::asFlushEnds};
    for (int trial = 0; trial < 20; ++trial) {
        const Moment moment = moments[trial % 3];
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", moment " << int(moment));
        begin();
        const QUuid first = take(pair.first, trial);
        if (moment != Moment::sameTurn)
            ASSERT_TRUE(uitest::waitUntil([&] { return flushes == 1; })) << "the first switch waits for the copies";
        const QUuid second = take(pair.second, trial);
        if (moment == Moment::asFlushEnds)
            endFlush();
        QCoreApplication::processEvents();
        endFlush();

        // The latest choice of the user's; without one, the waiting profile (both roads ask for it).
        const QUuid expected = isUsersChoice(pair.second) ? second : isUsersChoice(pair.first) ? first : work.id;
        ASSERT_TRUE(uitest::waitUntil([&] { return store->activeID() == expected && !store->isSwitching(); }))
            << "active " << store->activeID().toString().toStdString();
        EXPECT_EQ(flushes, 1) << "one switch, one wait for the copies";
        // Later quiet checks leave the user's choice alone.
        for (int check = 0; check < 3; ++check) {
            clock->advance(ProfileStore::recheckInterval);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(store->activeID(), expected);
        EXPECT_FALSE(store->waitingProfile()) << "a profile chosen is the profile in use";
        EXPECT_EQ(told(), QStringList());
        end();
        if (HasFatalFailure() || HasFailure())
            return;
    }
}

namespace {

std::vector<Pair> everyPair()
{
    const Road roads[] = {Road::menu, Road::manage, Road::open, Road::quiet, Road::handOver};
    std::vector<Pair> pairs;
    for (Road first : roads) {
        for (Road second : roads)
            pairs.push_back({first, second});
    }
    return pairs;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryPairOfRoads, ProfileSwitchPairsTest, testing::ValuesIn(everyPair()),
    [](const testing::TestParamInfo<Pair> &info) {
        return std::string(nameOf(info.param.first)) + "_then_" + nameOf(info.param.second);
    });
