#include "app/ai/AIClient.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/LibsecretSecretStore.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/WaitingTokenSave.h"
#include "app/ui/core/KeyringNotice.h"
#include "app/ui/kit/KeyringDoubt.h"
#include "app/ui/settings/AISettingsTab.h"
#include "tests/support/KeyringDaemon.h"
#include "tests/support/ManualClock.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"
#include "tests/ui/core/WaitUntil.h"

#include <QCoreApplication>
#include <chrono>
#include <gtest/gtest.h>

// The AI page against a real Secret Service that has no keyring yet (a desktop that never made
// one): the save is refused and said so, and lands once Create Keyring has made the keyring. Runs
// only inside `tests/support/with-keyring.sh --no-keyring` (the ctest entries "keyring.system.none.ui"
// and "keyring.system.none.ui.closed", one daemon each).
namespace {

using namespace std::chrono_literals;
using Status = SecretStore::Status;

class AIPageSystemKeyringNone : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        if (qgetenv("BREVANO_KEYRING_MODE") != "none")
            GTEST_SKIP() << "runs against a keyring daemon without a keyring only under tests/support/with-keyring.sh "
                            "--no-keyring";
        previous = SecretStore::shared();
        SecretStore::setShared(keyring);
    }
    void TearDown() override
    {
        if (!previous)
            return;
        WaitingTokenSave::shared().discard();
        profiles.reset();
        SecretStore::setShared(previous);
        KeyringAnswers::shared().setNoKeyring(false);
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<LibsecretSecretStore> keyring = std::make_shared<LibsecretSecretStore>(10s);
    std::shared_ptr<SecretStore> previous;
    std::unique_ptr<ProfileStore> profiles;
};

} // namespace

TEST_F(AIPageSystemKeyringNone, ASaveRefusedForWantOfAKeyringLandsAfterCreateKeyring)
{
    // The program learns how the keyring stands as it does at start.
    profiles = std::make_unique<ProfileStore>(keyring, UserDefaults::standard(), std::make_shared<testsupport::ManualClock>());
    QCoreApplication::processEvents();
    ASSERT_TRUE(KeyringAnswers::shared().noKeyring());

    int prompts = 0;
    AISettingsTab::Services services;
    services.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
    // The desktop's prompt to create a keyring, answered by making one (this session has no display
    // for the real prompt); the page's own Create Keyring then goes the program's way.
    services.actOnKeyring = [this, &prompts](Status why) -> QCoro::Task<Status> {
        ++prompts;
        keyringdaemon::createDefaultKeyring();
        auto acting = KeyringDoubt::act(why, *profiles);
        co_return co_await std::move(acting);
    };
    AISettingsTab page(services);
    page.appeared();
    EXPECT_EQ(page.keyringDoubt(), Status::noKeyring);
    EXPECT_EQ(page.keyringActionTitle(), "Create Keyring");
    EXPECT_FALSE(page.canRemove());

    page.setFieldValue(QStringLiteral(" sk-ant-api03-real\n"));
    testsupport::runTask(page.testConnection());
    ASSERT_TRUE(page.canSave());
    page.save();
    EXPECT_TRUE(page.hasInterruptedSave());
    EXPECT_EQ(page.saveStatus(), AISettingsTab::interruptedSaveText(Status::noKeyring, false));
    EXPECT_TRUE(AIClient::claudeToken().isNone()) << "nothing was written";

    page.actOnKeyring();
    ASSERT_TRUE(uitest::waitUntil([&] { return !page.hasInterruptedSave(); }));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(page.saveStatus(), "Saved to the system keyring.");
    EXPECT_FALSE(page.keyringDoubt());
    EXPECT_TRUE(page.canRemove());
    EXPECT_EQ(keyring->state(), Status::success);
    EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found(QStringLiteral("sk-ant-api03-real")))
        << "in the keyring just made";
}

// The page closed with its save waiting for a keyring: the save waits on without it, and lands
// once the window's keyring notice has made the keyring (Create Keyring), which tells it.
TEST_F(AIPageSystemKeyringNone, AWaitingSaveLandsAfterThePageClosedAndTheNoticesCreateKeyring)
{
    profiles = std::make_unique<ProfileStore>(keyring, UserDefaults::standard(), std::make_shared<testsupport::ManualClock>());
    QCoreApplication::processEvents();
    ASSERT_TRUE(KeyringAnswers::shared().noKeyring());
    KeyringNotice notice(*profiles);
    ASSERT_TRUE(uitest::waitUntil([&] { return notice.shown(); }));
    EXPECT_EQ(notice.actionTitle(), "Create Keyring");
    {
        AISettingsTab::Services services;
        services.test = [](QString, QString) -> QCoro::Task<QString> { co_return QStringLiteral("OK"); };
        AISettingsTab page(services);
        page.appeared();
        page.setFieldValue(QStringLiteral("sk-ant-api03-closed"));
        testsupport::runTask(page.testConnection());
        page.save();
        ASSERT_TRUE(page.hasInterruptedSave());
    }
    // Closed: the save still waits, and the notice names it in the closing line's words.
    ASSERT_TRUE(WaitingTokenSave::shared().isWaiting());
    EXPECT_TRUE(notice.message().endsWith(WaitingTokenSave::closedLine())) << notice.message().toStdString();
    EXPECT_TRUE(AIClient::claudeToken().isNone());

    // The desktop's prompt is answered by making the keyring (no display here for the real one).
    keyringdaemon::createDefaultKeyring();
    notice.retry();
    ASSERT_TRUE(uitest::waitUntil([&] { return !WaitingTokenSave::shared().isWaiting(); }));
    EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found(QStringLiteral("sk-ant-api03-closed")));
    ASSERT_TRUE(uitest::waitUntil([&] { return notice.title() == "AI token saved"; })) << notice.title().toStdString();
    EXPECT_EQ(notice.message(), "The keyring is ready: Brevano saved the tested AI token in it.");
    EXPECT_TRUE(notice.isGoodNews());
    notice.retry();
    EXPECT_FALSE(notice.shown());
}
