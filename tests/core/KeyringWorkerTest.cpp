#include "app/core/KeyringAnswers.h"
#include "app/core/LibsecretSecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "tests/support/KeyringDaemon.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

// The keyring store's own thread and its bound, against a real gnome-keyring-daemon stopped
// (SIGSTOP) at a call: a keyring that does not answer is given up on once and found again, and a
// call the bound gave up on lands once the daemon goes on. Runs only inside
// `tests/support/with-keyring.sh --locked` (the ctest entry "keyring.system.worker").
namespace {

using namespace std::chrono_literals;
using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

class SystemKeyringWorker : public keyringdaemon::LockedDaemonTest
{ };

TEST_F(SystemKeyringWorker, AKeyringThatStopsAnsweringIsGivenUpOnOnceAndFoundAgain)
{
    keyringdaemon::unlockWithPassword();
    // A bound no machine needs for the first calls of the process; a short one once it stops.
    LibsecretSecretStore store(10min, 50ms);
    ASSERT_EQ(store.write(Keychain::dataProtection, {service, "A", "kept", true}), Status::success);

    store.setBound(200ms);
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    QByteArray data;
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::notAnswering);
    // Once given up on, the keyring is not waited on again: with a bound no test outlives, every
    // call still answers, and at once.
    store.setBound(24h);
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::notAnswering);
    QList<SecretStore::Item> items;
    EXPECT_EQ(store.list(Keychain::dataProtection, service, items), Status::notAnswering);
    EXPECT_EQ(store.write(Keychain::dataProtection, {service, "B", "new", true}), Status::notAnswering);
    EXPECT_EQ(store.state(), Status::notAnswering);
    EXPECT_EQ(testsupport::runTask(store.unlock()), Status::notAnswering);
    store.setBound(10min);

    ASSERT_EQ(::kill(daemon, SIGCONT), 0);
    // The store's own check finds the keyring answering again (the test's time-out ends a wait
    // that never does).
    Status now = Status::notAnswering;
    while (now == Status::notAnswering) {
        QThread::msleep(20);
        now = store.state();
    }
    EXPECT_EQ(now, Status::success);
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "A", data), Status::success);
    EXPECT_EQ(data, "kept");
    EXPECT_EQ(store.find(Keychain::dataProtection, service, "B", data), Status::itemNotFound)
        << "a write refused as not answering is not made later";
    store.removeAll(Keychain::dataProtection, service);
}

// The system keyring with the daemon stopped (SIGSTOP) just as a delete of one service reaches
// it: the call is sent, the store's bound gives up on it, and it lands once the daemon goes on.
class StopsAtDelete final : public SecretStore
{
public:
    StopsAtDelete(std::shared_ptr<SecretStore> inner, pid_t daemon, QString service)
        : m_inner(std::move(inner))
        , m_daemon(daemon)
        , m_service(std::move(service))
    { }
    Status find(Keychain k, const QString &s, const QString &a, QByteArray &data) override
    {
        return m_inner->find(k, s, a, data);
    }
    Status write(Keychain k, const Item &item) override { return m_inner->write(k, item); }
    Status remove(Keychain k, const QString &s, const QString &a) override
    {
        if (s == m_service && !std::exchange(m_stopped, true))
            ::kill(m_daemon, SIGSTOP);
        return m_inner->remove(k, s, a);
    }
    Status list(Keychain k, const QString &s, QList<Item> &items) override { return m_inner->list(k, s, items); }
    Status removeAll(Keychain k, const QString &s) override { return m_inner->removeAll(k, s); }
    Status state() override { return m_inner->state(); }
    QCoro::Task<Status> unlock() override { return m_inner->unlock(); }

private:
    std::shared_ptr<SecretStore> m_inner;
    pid_t m_daemon;
    QString m_service;
    bool m_stopped = false;
};

TEST_F(SystemKeyringWorker, AProfileDeletionStalledAtItsOwnDeleteFinishesWholeOnceTheKeyringAnswers)
{
    keyringdaemon::unlockWithPassword();
    testsupport::TempUserFolders folders;
    UserDefaults defaults(folders.path("config/defaults.json"));
    // A bound no machine needs, but for the stalled delete.
    auto real = std::make_shared<LibsecretSecretStore>(10min, 50ms);
    const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
    ProfileStore::saveProfile(*real, work);
    ProfileStore::makeContainer(ProfileSpace(work.id));
    const QString account = work.id.toString(QUuid::WithoutBraces).toUpper();
    auto clock = std::make_shared<testsupport::ManualClock>();
    {
        ProfileStore profiles(
            std::make_shared<StopsAtDelete>(real, daemon, ProfileStore::profilesService()), defaults, clock);
        const auto listed = [&] {
            const QList<Profile> &all = profiles.profiles();
            return std::any_of(all.cbegin(), all.cend(), [&](const Profile &p) { return p.id == work.id; });
        };
        ASSERT_TRUE(listed());

        real->setBound(200ms);
        EXPECT_THROW(testsupport::runTask(profiles.deleteProfile(work)), ProfileDeletionUnconfirmedError);
        EXPECT_TRUE(listed()) << "listed while the keyring has not told";
        EXPECT_TRUE(QFileInfo::exists(ProfileSpace(work.id).storePath()));
        QCoreApplication::processEvents(); // the doubt is heard and watched

        ASSERT_EQ(::kill(daemon, SIGCONT), 0);
        // The store's own check finds the daemon again (the test's time-out ends a wait that never does).
        while (real->state() == Status::notAnswering)
            QThread::msleep(20);
        real->setBound(10min);
        clock->advance(ProfileStore::recheckInterval); // the window's quiet check
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(profiles.deletionUnconfirmed(work.id));
        EXPECT_FALSE(listed());
        EXPECT_FALSE(QFileInfo::exists(ProfileSpace(work.id).storePath())) << "no data left behind, unnamed";
        ASSERT_TRUE(profiles.deletionNews());
        EXPECT_TRUE(profiles.deletionNews()->contains("was deleted"));
    }
    QByteArray data;
    EXPECT_EQ(
        real->find(Keychain::dataProtection, ProfileStore::profilesService(), account, data), Status::itemNotFound)
        << "the delete the bound gave up on landed";
    ProfileSpace::setCurrent(ProfileSpace());
    KeyringAnswers::shared().note(Status::success);
}

// The same stall, and Brevano quits before the daemon goes on: the delete lands with Brevano gone,
// and the next start finishes the deletion whole and says so.
TEST_F(SystemKeyringWorker, AProfileDeletionStalledWhenBrevanoQuitsFinishesAtTheNextStart)
{
    keyringdaemon::unlockWithPassword();
    testsupport::TempUserFolders folders;
    UserDefaults defaults(folders.path("config/defaults.json"));
    // A bound a loaded machine's calls keep within; only the stalled delete runs into it.
    auto real = std::make_shared<LibsecretSecretStore>(3s, 50ms);
    const Profile work {QUuid::createUuid(), QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
    ProfileStore::saveProfile(*real, work);
    ProfileStore::makeContainer(ProfileSpace(work.id));
    auto clock = std::make_shared<testsupport::ManualClock>();
    {
        ProfileStore profiles(
            std::make_shared<StopsAtDelete>(real, daemon, ProfileStore::profilesService()), defaults, clock);
        EXPECT_THROW(testsupport::runTask(profiles.deleteProfile(work)), ProfileDeletionUnconfirmedError);
        ProfileSpace::setCurrent(ProfileSpace());
    }
    ASSERT_EQ(::kill(daemon, SIGCONT), 0);
    while (real->state() == Status::notAnswering)
        QThread::msleep(20);

    UserDefaults restarted(defaults.filePath());
    ProfileStore profiles(real, restarted, clock);
    std::optional<bool> settled;
    QObject::connect(&profiles, &ProfileStore::deletionSettled, [&](const Profile &, bool deleted) { settled = deleted; });
    while (!settled) // the test's time-out ends a wait that never does
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(*settled);
    EXPECT_EQ(profiles.profiles().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(*ProfileSpace(work.id).folder())) << "no data left behind, unnamed";
    ASSERT_TRUE(profiles.deletionNews());
    EXPECT_TRUE(profiles.deletionNews()->contains("after Brevano last quit"));
    ProfileSpace::setCurrent(ProfileSpace());
    KeyringAnswers::shared().note(Status::success);
}

} // namespace
