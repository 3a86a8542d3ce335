#include "app/core/SecretWrite.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/SecretRead.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// A write or delete has three answers: done, refused, or not confirmed (the keyring did not answer
// in time and the change may still land). None is ever taken for another.
namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;
using Answer = SecretWrite::Answer;
using Operation = InMemorySecretStore::Operation;

TEST(SecretWrite, EachKeyringAnswerIsOneOfThreeAndNotConfirmedIsNeverAFailure)
{
    struct Row
    {
        Status status;
        Answer write;
        Answer erase;
    };
    const Row rows[] = {
        {Status::success, Answer::done, Answer::done},
        {Status::itemNotFound, Answer::refused, Answer::done}, // a delete of nothing leaves nothing
        {Status::notAnswering, Answer::notConfirmed, Answer::notConfirmed},
        {Status::locked, Answer::refused, Answer::refused},
        {Status::noKeyring, Answer::refused, Answer::refused},
        {Status::unavailable, Answer::refused, Answer::refused},
        {Status::failed, Answer::refused, Answer::refused},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.status));
        for (const auto &[answer, expected] : {std::pair {SecretWrite::ofWrite(row.status), row.write},
                 std::pair {SecretWrite::ofDelete(row.status), row.erase}}) {
            EXPECT_EQ(answer.answer(), expected);
            const QString said = answer.match([] { return QStringLiteral("done"); },
                [](Status) { return QStringLiteral("refused"); }, [] { return QStringLiteral("not confirmed"); });
            EXPECT_EQ(said,
                expected == Answer::done          ? "done"
                    : expected == Answer::refused ? "refused"
                                                  : "not confirmed");
            switch (expected) {
            case Answer::done:
                EXPECT_NO_THROW(answer.throwUnlessDone());
                break;
            case Answer::refused:
                try {
                    answer.throwUnlessDone();
                    ADD_FAILURE() << "a refusal passed";
                } catch (const SecretWriteUnconfirmed &) {
                    ADD_FAILURE() << "a refusal told as not confirmed";
                } catch (const SecretStoreError &error) {
                    EXPECT_NE(error.status(), Status::notAnswering);
                }
                break;
            case Answer::notConfirmed:
                try {
                    answer.throwUnlessDone();
                    ADD_FAILURE() << "not confirmed passed as done";
                } catch (const SecretWriteUnconfirmed &error) {
                    EXPECT_EQ(error.status(), Status::notAnswering);
                    EXPECT_TRUE(error.userMessage().contains("couldn't confirm")) << error.userMessage().toStdString();
                    for (const char *word : {"failed", "didn't keep", "wasn't", "not saved"})
                        EXPECT_FALSE(error.userMessage().contains(word)) << word;
                }
                break;
            }
        }
    }
    // Answers cannot stand for a refusal.
    EXPECT_EQ(SecretWrite::refused(Status::notAnswering).status(), Status::failed);
    EXPECT_EQ(SecretWrite::refused(Status::success).status(), Status::failed);
}

// The in-memory keyring that hangs at a change: the call is answered "not answering" and held;
// the keyring answers nothing until the test says whether the held call lands.
TEST(SecretWrite, AChangeTheKeyringHoldsLandsOrNotWhenTheTestSays)
{
    struct Case
    {
        const char *name;
        Operation operation;
        bool lands;
        QByteArray after; // the item's data afterwards; empty: gone
    };
    const Case cases[] = {
        {"write lands", Operation::write, true, "new"},
        {"write dropped", Operation::write, false, "old"},
        {"remove lands", Operation::remove, true, {}},
        {"remove dropped", Operation::remove, false, "old"},
        {"removeAll lands", Operation::removeAll, true, {}},
        {"removeAll dropped", Operation::removeAll, false, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InMemorySecretStore store;
        store.seed(Keychain::dataProtection, {"brevano.test", "A", "old", true});
        store.seed(Keychain::dataProtection, {"brevano.other", "B", "other", true});
        store.answerLate(c.operation, "brevano.test");
        // A call of another service goes through: only the armed one hangs.
        EXPECT_EQ(store.write(Keychain::dataProtection, {"brevano.other", "B", "other 2", true}), Status::success);
        EXPECT_FALSE(store.holdsLateCall());

        SecretWrite answer = SecretWrite::done();
        switch (c.operation) {
        case Operation::write:
            answer = store.store(Keychain::dataProtection, {"brevano.test", "A", "new", true});
            break;
        case Operation::remove:
            answer = store.erase(Keychain::dataProtection, "brevano.test", "A");
            break;
        default:
            answer = store.eraseAll(Keychain::dataProtection, "brevano.test");
            break;
        }
        EXPECT_TRUE(answer.notConfirmedYet());
        EXPECT_TRUE(store.holdsLateCall());
        EXPECT_EQ(KeyringAnswers::shared().doubt(), Status::notAnswering) << "a write's doubt is heard like a read's";
        // Hung: every call answers "not answering", nothing of the held change shows.
        QByteArray data;
        EXPECT_EQ(store.find(Keychain::dataProtection, "brevano.test", "A", data), Status::notAnswering);
        EXPECT_EQ(store.state(), Status::notAnswering);
        EXPECT_EQ(store.write(Keychain::dataProtection, {"brevano.other", "B", "x", true}), Status::notAnswering);

        if (c.lands)
            store.landLate();
        else
            store.dropLate();
        EXPECT_FALSE(store.holdsLateCall());
        const auto read = store.lookup(Keychain::dataProtection, "brevano.test", "A");
        if (c.after.isEmpty())
            EXPECT_TRUE(read.isNone());
        else
            EXPECT_EQ(read, SecretRead<QByteArray>::found(c.after));
        EXPECT_EQ(
            store.lookup(Keychain::dataProtection, "brevano.other", "B"), SecretRead<QByteArray>::found("other 2"));
        EXPECT_FALSE(KeyringAnswers::shared().inDoubt());
    }
    QCoreApplication::processEvents();
}

// Refusals stay refusals and are heard too; a keyring with no default collection answered.
TEST(SecretWrite, TheStoresWritesAreNotedAsItsReadsAre)
{
    QCoreApplication::processEvents(); // what earlier tests noted is told before this one listens
    InMemorySecretStore store;
    auto &answers = KeyringAnswers::shared();
    int again = 0;
    QObject receiver;
    QObject::connect(&answers, &KeyringAnswers::answeredAgain, &receiver, [&] { ++again; });

    store.setLocked(true);
    EXPECT_EQ(
        store.store(Keychain::dataProtection, {"brevano.test", "A", "v", true}), SecretWrite::refused(Status::locked));
    EXPECT_EQ(answers.doubt(), Status::locked);
    store.setLocked(false);
    store.setNoKeyring(true);
    EXPECT_EQ(store.store(Keychain::dataProtection, {"brevano.test", "A", "v", true}),
        SecretWrite::refused(Status::noKeyring));
    EXPECT_FALSE(answers.inDoubt());
    store.setNoKeyring(false);
    store.setNotAnswering(true);
    EXPECT_TRUE(store.erase(Keychain::dataProtection, "brevano.test", "A").notConfirmedYet());
    EXPECT_EQ(answers.doubt(), Status::notAnswering);
    store.setNotAnswering(false);
    EXPECT_TRUE(store.erase(Keychain::dataProtection, "brevano.test", "A").isDone());
    QCoreApplication::processEvents();
    EXPECT_EQ(again, 2);
}

} // namespace
