#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/PendingDeletions.h"
#include "app/core/ProfileLock.h"
#include "app/core/ProfileStore.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserDefaults.h"
#include "app/model/ProfileSpace.h"
#include "tests/support/TempProfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

// A profile deletion is written down before the keyring is asked, so a run that ends before the
// keyring has told still has it at the next start; a record that names another folder than its
// profile's own never leads to anything being removed.
namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

class PendingDeletionsTest : public testsupport::TempProfileTest
{
protected:
    void TearDown() override { KeyringAnswers::shared().note(Status::success); }

    void seedWork()
    {
        secrets->seed(Keychain::dataProtection,
            {ProfileStore::profilesService(), work.id.toString(QUuid::WithoutBraces).toUpper(), "{}", true});
    }
    void writeRecord(const QString &id, const QString &folder)
    {
        defaults.setValue(PendingDeletions::recordKey(),
            QJsonArray {QJsonObject {{"id", id}, {"name", "Work"}, {"folder", folder}}});
    }
    QString workID() const { return work.id.toString(QUuid::WithoutBraces).toUpper(); }
    QString workFolder() const { return *ProfileSpace(work.id).folder(); }
    PendingDeletions::Folder workFolderNow() const { return PendingDeletions::folderOf(work.id).value(); }

    const Profile work {QUuid::createUuid(), "Work", std::nullopt, QDateTime::currentDateTimeUtc()};
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    UserDefaults defaults {folders.path("config/defaults.json")};
};

TEST_F(PendingDeletionsTest, ADeletionWrittenDownIsTakenUpByTheNextRunUntilItEnds)
{
    {
        PendingDeletions pending(defaults);
        pending.record(work, workFolderNow());
        EXPECT_FALSE(pending.contains(work.id)) << "written down only, not waiting yet";
        pending.wait(work, workFolderNow(), nullptr);
        EXPECT_TRUE(pending.contains(work.id));
    }
    // The next run reads the file afresh.
    UserDefaults restarted(defaults.filePath());
    const QJsonArray records = restarted.value(PendingDeletions::recordKey())->toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0)["id"].toString(), workID());
    EXPECT_EQ(records.at(0)["name"].toString(), "Work");
    EXPECT_EQ(records.at(0)["folder"].toString(), workFolder());

    PendingDeletions next(restarted);
    EXPECT_TRUE(next.contains(work.id));
    next.forget(work.id);
    EXPECT_FALSE(next.contains(work.id));
    EXPECT_FALSE(UserDefaults(defaults.filePath()).contains(PendingDeletions::recordKey()));
}

// A settings file edited by hand, or copied over from another place, never makes a deletion remove
// anything but the profile's own folder: such a record is crossed out at once.
TEST_F(PendingDeletionsTest, ARecordThatDoesNotNameItsProfilesOwnFolderIsDroppedAndNothingIsRemoved)
{
    const QString base = ProfileSpace::baseFolder();
    const QString outside = folders.path("outside");
    QDir().mkpath(outside);
    QFile kept(outside + "/kept.txt");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    const QString other = *ProfileSpace(QUuid::createUuid()).folder();
    struct Case
    {
        const char *name;
        QString id;
        QString folder;
        bool linkAtFolder = false; // the profile's folder is a link to `outside`
        bool taken = false;
    };
    const Case cases[] = {
        {"its own folder", workID(), workFolder(), false, true},
        {"its own folder, written untidily", workID(), workFolder() + "/./", false, true},
        {"the user's folder", workID(), folders.root()},
        {"the data folder", workID(), base},
        {"the profiles' root", workID(), base + "/Profiles"},
        {"up from its folder", workID(), workFolder() + "/.."},
        {"another profile's folder", workID(), other},
        {"a relative path", workID(), "Profiles/" + ProfileSpace::lowerID(work.id)},
        {"no folder", workID(), QString()},
        {"the main profile", ProfileSpace::defaultID().toString(QUuid::WithoutBraces).toUpper(), base},
        {"no id", "not an id", workFolder()},
        {"its folder is a link elsewhere", workID(), workFolder(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(base).removeRecursively();
        if (c.linkAtFolder) {
            QDir().mkpath(base + "/Profiles");
            ASSERT_TRUE(QFile::link(outside, workFolder()));
        }
        writeRecord(c.id, c.folder);
        PendingDeletions pending(defaults);
        EXPECT_EQ(pending.contains(work.id), c.taken);
        EXPECT_EQ(defaults.contains(PendingDeletions::recordKey()), c.taken);
        EXPECT_EQ(pending.settle(*secrets).size(), c.taken ? 1u : 0u);
        EXPECT_TRUE(QFile::exists(outside + "/kept.txt"));
        defaults.remove(PendingDeletions::recordKey());
    }
}

// The keyring's answer about the profile's own item settles a waiting deletion: still there, it did
// not happen; gone, it finishes (and stays written down until its data is removed); no answer, it
// waits on.
TEST_F(PendingDeletionsTest, TheKeyringsAnswerSettlesAWaitingDeletion)
{
    PendingDeletions pending(defaults);
    pending.record(work, workFolderNow());
    pending.wait(work, workFolderNow(), nullptr);

    secrets->setLocked(true);
    EXPECT_TRUE(pending.settle(*secrets).empty());
    EXPECT_TRUE(pending.contains(work.id));
    secrets->setLocked(false);

    seedWork();
    std::vector<PendingDeletions::Settled> settled = pending.settle(*secrets);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_FALSE(settled.front().gone);
    EXPECT_FALSE(pending.contains(work.id));
    EXPECT_FALSE(defaults.contains(PendingDeletions::recordKey())) << "crossed out: nothing to finish";

    pending.record(work, workFolderNow());
    pending.wait(work, workFolderNow(), nullptr);
    secrets->erase(Keychain::dataProtection, ProfileStore::profilesService(), workID());
    settled = pending.settle(*secrets);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_TRUE(settled.front().gone);
    EXPECT_FALSE(settled.front().earlierRun);
    EXPECT_TRUE(defaults.contains(PendingDeletions::recordKey())) << "until its data is removed";
}

// A deletion an earlier run wrote down takes the profile's lock before anything: while another
// running Brevano holds the profile (it may be making that very deletion), it is left alone.
TEST_F(PendingDeletionsTest, ARecordedDeletionWaitsWhileAnotherHolderHasTheProfile)
{
    QDir().mkpath(workFolder());
    PendingDeletions(defaults).record(work, workFolderNow());
    ProfileLock::Attempt holder = ProfileLock::take(ProfileSpace(work.id));
    ASSERT_TRUE(holder.lock);

    PendingDeletions pending(defaults);
    ASSERT_TRUE(pending.contains(work.id));
    EXPECT_TRUE(pending.settle(*secrets).empty());
    EXPECT_TRUE(pending.contains(work.id));

    holder.lock.reset();
    std::vector<PendingDeletions::Settled> settled = pending.settle(*secrets);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_TRUE(settled.front().gone);
    EXPECT_TRUE(settled.front().earlierRun);
    EXPECT_TRUE(settled.front().lock) << "held while the rest is removed";
    EXPECT_EQ(settled.front().profile.name, "Work");
}

} // namespace
