/*
 * Puts the in-memory keyring into one state after another and checks the status each call answers,
 * the number of prompts and that the items survive. Two tests run the whole table from `itemCalls`
 * against a store that must refuse every entry; the others follow `unlock`, whose task is awaited
 * through `runTask`, from its request to the user's answer.
 */
#include "app/core/InMemorySecretStore.h"
#include "app/core/SecretRead.h"
#include "tests/support/RunTask.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The states a keyring can be in besides open, as the in-memory keyring plays them for the tests
// of every caller: locked, asked to unlock (and how the user answers), and not answering.
namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;
using Answer = InMemorySecretStore::UnlockAnswer;
using testsupport::runTask;

// Every item operation, reduced to its status.
struct ItemCall
{
    const char *name;
    std::function<Status(SecretStore &)> call;
};

// Built once and shared by the tests. The last three entries would change the store, so the item
// counts taken after a run show whether a refused call took effect all the same.
const std::vector<ItemCall> &itemCalls()
{
    static const std::vector<ItemCall> calls {
        {"find",
            [](SecretStore &s) {
                QByteArray data;
                return s.find(Keychain::dataProtection, "svc", "A", data);
            }},
        {"find legacy",
            [](SecretStore &s) {
                QByteArray data;
                return s.find(Keychain::legacy, "svc", "A", data);
            }},
        {"list",
            [](SecretStore &s) {
                QList<SecretStore::Item> items;
                const Status status = s.list(Keychain::dataProtection, "svc", items);
                // A refused listing must hand out no items; an empty list is fine with any status.
                EXPECT_TRUE(items.isEmpty() || status == Status::success);
                return status;
            }},
        {"write", [](SecretStore &s) { return s.write(Keychain::dataProtection, {"svc", "B", "new", true}); }},
        {"remove", [](SecretStore &s) { return s.remove(Keychain::dataProtection, "svc", "A"); }},
        {"removeAll", [](SecretStore &s) { return s.removeAll(Keychain::dataProtection, "svc"); }},
    };
    return calls;
}

class InMemoryKeyringStates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both keychains hold the same service and account with different data, so reading "kept"
        // proves which one answered.
        store.seed(Keychain::dataProtection, {"svc", "A", "kept", true});
        store.seed(Keychain::legacy, {"svc", "A", "old", false});
    }
    // One item in each keychain, as seeded: a write that got through alone would make it two, a
    // removal none. It is called while the store is locked or not answering, so `allItems` has to
    // see past both states.
    void expectItemsKept()
    {
        EXPECT_EQ(store.allItems(Keychain::dataProtection).size(), 1);
        EXPECT_EQ(store.allItems(Keychain::legacy).size(), 1);
    }

    InMemorySecretStore store;
};

TEST_F(InMemoryKeyringStates, LockedAnswersLockedToEveryCallAndKeepsTheItems)
{
    store.setLocked(true);
    for (const ItemCall &c : itemCalls())
        EXPECT_EQ(c.call(store), Status::locked) << c.name;
    EXPECT_EQ(store.state(), Status::locked);
    expectItemsKept();
    EXPECT_EQ(store.unlockPrompts(), 0) << "reading never prompts";

    store.setLocked(false);
    EXPECT_EQ(store.state(), Status::success);
    EXPECT_EQ(store.lookup(Keychain::dataProtection, "svc", "A"), SecretRead<QByteArray>::found("kept"));
}

TEST_F(InMemoryKeyringStates, NotAnsweringAnswersSoToEveryCallBeforeTheLockAndFailures)
{
    // All three conditions are set at once, so the single status that comes back shows which one
    // goes first.
    store.setLocked(true);
    store.setFailure(InMemorySecretStore::Operation::find, Status::failed);
    store.setNotAnswering(true);
    for (const ItemCall &c : itemCalls())
        EXPECT_EQ(c.call(store), Status::notAnswering) << c.name;
    EXPECT_EQ(store.state(), Status::notAnswering);
    // Unlocking gives up as well, and without a prompt being counted.
    EXPECT_EQ(runTask(store.unlock()), Status::notAnswering);
    EXPECT_EQ(store.unlockPrompts(), 0);
    expectItemsKept();

    store.setNotAnswering(false);
    // The lock set earlier was only hidden and shows again once the keyring answers.
    EXPECT_EQ(store.state(), Status::locked);
}

TEST_F(InMemoryKeyringStates, UnlockAnswersAsTheUserDid)
{
    struct Case
    {
        Answer answer;
        Status expected;
        bool lockedAfter;
    };
    for (const Case &c : {Case {Answer::unlocks, Status::success, false}, Case {Answer::cancels, Status::locked, true}}) {
        // A new keyring for each case, so its prompt count starts at zero; a cancelled prompt
        // counts as one too.
        InMemorySecretStore keyring;
        keyring.setLocked(true);
        keyring.setUnlockAnswer(c.answer);
        EXPECT_EQ(runTask(keyring.unlock()), c.expected);
        EXPECT_EQ(keyring.isLocked(), c.lockedAfter);
        EXPECT_EQ(keyring.unlockPrompts(), 1);
    }
}

TEST_F(InMemoryKeyringStates, UnlockOfAnOpenKeyringSucceedsWithoutAPrompt)
{
    // The store starts out open, so no `setLocked(false)` is needed here.
    EXPECT_EQ(runTask(store.unlock()), Status::success);
    EXPECT_EQ(store.unlockPrompts(), 0);
}

TEST_F(InMemoryKeyringStates, AnOpenPromptIsSharedAndKeepsReadsAnsweringLocked)
{
    store.setLocked(true);
    store.setUnlockAnswer(Answer::waits);
    // The prompt opens with the call itself, not when the task is awaited: the checks below find
    // it pending before anything has waited on either task.
    auto first = store.unlock();
    auto second = store.unlock();
    EXPECT_TRUE(store.unlockPending());
    EXPECT_EQ(store.unlockPrompts(), 1) << "a second request joins the open prompt";
    // Gives the tasks a chance to finish too early, which the next line would then catch.
    QCoreApplication::processEvents();
    EXPECT_FALSE(first.isReady());
    EXPECT_EQ(store.state(), Status::locked);
    QByteArray data;
    EXPECT_EQ(store.find(Keychain::dataProtection, "svc", "A", data), Status::locked);

    store.answerUnlock(Answer::unlocks);
    // One answer completes both requests. The tasks are moved because a QCoro task cannot be
    // copied.
    EXPECT_EQ(runTask(std::move(first)), Status::success);
    EXPECT_EQ(runTask(std::move(second)), Status::success);
    EXPECT_FALSE(store.unlockPending());
    EXPECT_EQ(store.find(Keychain::dataProtection, "svc", "A", data), Status::success);
    EXPECT_EQ(data, "kept");
}

TEST_F(InMemoryKeyringStates, ACancelledOpenPromptLeavesTheKeyringLocked)
{
    store.setLocked(true);
    store.setUnlockAnswer(Answer::waits);
    auto waiting = store.unlock();
    // The answer comes before anyone awaits the task, so the task has to keep its result until
    // then.
    store.answerUnlock(Answer::cancels);
    EXPECT_EQ(runTask(std::move(waiting)), Status::locked);
    EXPECT_TRUE(store.isLocked());
    expectItemsKept();
}

TEST(SecretStoreStatus, NotAnsweringHasItsOwnCodeAndSentence)
{
    const Status others[] = {Status::success, Status::itemNotFound, Status::unavailable, Status::locked, Status::failed};
    // Compares the numeric codes, so two names sharing one value would fail. A status added later
    // is covered only once it is in the list above.
    for (Status other : others)
        EXPECT_NE(static_cast<int>(Status::notAnswering), static_cast<int>(other));
    const QString text = SecretStore::describe(Status::notAnswering);
    EXPECT_TRUE(text.contains("keyring did not answer")) << text.toStdString();
    EXPECT_NE(text, SecretStore::describe(Status::unavailable));
    EXPECT_NE(text, SecretStore::describe(Status::locked));
}

} // namespace
