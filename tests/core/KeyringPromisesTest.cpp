#include "app/core/KeyringPromises.h"

#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/SecretRead.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

// A change the keyring did not confirm is settled by the keyring layer once the keyring answers,
// whoever made it: read back and told, a delete asked to be made again made again, and nothing
// made over a newer change.
namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;
using Operation = InMemorySecretStore::Operation;
using Outcome = KeyringPromises::Outcome;
using Unconfirmed = SecretStore::Unconfirmed;

const QString service = QStringLiteral("brevano.test");

class KeyringPromisesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::processEvents(); // what earlier tests noted is told before this one listens
        store->seed(Keychain::dataProtection, {service, "A", "old", true});
        QObject::connect(&KeyringPromises::shared(), &KeyringPromises::settled, &receiver,
            [this](const KeyringPromises::Settled &s) { told.append(s); });
    }
    void TearDown() override
    {
        store.reset();
        KeyringAnswers::shared().note(Status::success);
        KeyringPromises::shared().settle(); // promises of a store that is gone are dropped
        QCoreApplication::processEvents();
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
    }

    // The keyring answers again, as the window's quiet check or any read hears it.
    void answersAgain()
    {
        store->lookup(Keychain::dataProtection, service, "unrelated");
        QCoreApplication::processEvents();
    }

    QByteArray held(const QString &account) const
    {
        const auto read = store->lookup(Keychain::dataProtection, service, account);
        return read.isFound() ? read.value() : QByteArray();
    }

    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    QObject receiver;
    QList<KeyringPromises::Settled> told;
};

TEST_F(KeyringPromisesTest, AChangeNotConfirmedIsToldAsTheKeyringHoldsItOnceItAnswers)
{
    struct Case
    {
        const char *name;
        Operation operation;
        bool makeAgain;
        bool lands;
        Outcome outcome;
        QByteArray after; // item A's data afterwards; empty: gone
    };
    const Case cases[] = {
        {"write landed", Operation::write, false, true, Outcome::made, "new"},
        {"write lost: told, never made again", Operation::write, false, false, Outcome::notMade, "old"},
        {"delete landed", Operation::remove, false, true, Outcome::made, {}},
        {"delete lost, only looked at", Operation::remove, false, false, Outcome::notMade, "old"},
        {"delete lost, made again", Operation::remove, true, false, Outcome::made, {}},
        {"delete of all landed", Operation::removeAll, false, true, Outcome::made, {}},
        {"delete of all lost", Operation::removeAll, false, false, Outcome::notMade, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        store->seed(Keychain::dataProtection, {service, "A", "old", true});
        store->answerLate(c.operation, service);
        SecretWrite answer = SecretWrite::done();
        switch (c.operation) {
        case Operation::write:
            answer = store->store(Keychain::dataProtection, {service, "A", "new", true});
            break;
        case Operation::remove:
            answer = store->erase(
                Keychain::dataProtection, service, "A", c.makeAgain ? Unconfirmed::makeAgain : Unconfirmed::lookAgain);
            break;
        default:
            answer = store->eraseAll(Keychain::dataProtection, service);
            break;
        }
        ASSERT_TRUE(answer.notConfirmedYet());
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 1);

        // Still not answering: nothing is told, the promise stays.
        answersAgain();
        EXPECT_TRUE(told.isEmpty());
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 1);

        if (c.lands)
            store->landLate();
        else
            store->dropLate();
        answersAgain();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().outcome, c.outcome);
        EXPECT_EQ(told.first().change.account, c.operation == Operation::removeAll ? QString() : QStringLiteral("A"));
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
        EXPECT_EQ(held("A"), c.after);

        answersAgain();
        EXPECT_EQ(told.size(), 1) << "told once";
    }
}

// A promise is looked at only while the keyring can tell; a newer answered change of the item (or
// of its service, for a delete of all) takes its place, so a late look never undoes it.
TEST_F(KeyringPromisesTest, APromiseWaitsWhileTheKeyringCannotTellAndYieldsToANewerChange)
{
    store->answerLate(Operation::remove, service);
    ASSERT_TRUE(store->erase(Keychain::dataProtection, service, "A", Unconfirmed::makeAgain).notConfirmedYet());
    store->dropLate();
    store->setLocked(true);
    KeyringAnswers::shared().note(Status::success); // an answer heard while the item is locked
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(KeyringPromises::shared().isPending(Keychain::dataProtection, service, "A"));
    store->setLocked(false);
    answersAgain();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().outcome, Outcome::made);
    EXPECT_EQ(held("A"), QByteArray());

    // Newer changes answered meanwhile.
    struct Case
    {
        const char *name;
        Operation late;
        std::function<void()> newer;
        QByteArray after;
    };
    const Case cases[] = {
        {"a save after a delete", Operation::remove,
            [this] { ASSERT_TRUE(store->store(Keychain::dataProtection, {service, "A", "newer", true}).isDone()); },
            "newer"},
        {"a delete after a save", Operation::write,
            [this] { ASSERT_TRUE(store->erase(Keychain::dataProtection, service, "A").isDone()); }, {}},
        {"a save in the service after a delete of all", Operation::removeAll,
            [this] { ASSERT_TRUE(store->store(Keychain::dataProtection, {service, "B", "newer", true}).isDone()); },
            "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        store->seed(Keychain::dataProtection, {service, "A", "old", true});
        store->answerLate(c.late, service);
        if (c.late == Operation::remove)
            store->erase(Keychain::dataProtection, service, "A", Unconfirmed::makeAgain);
        else if (c.late == Operation::write)
            store->store(Keychain::dataProtection, {service, "A", "lost", true});
        else
            store->eraseAll(Keychain::dataProtection, service);
        store->dropLate();
        c.newer();
        EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
        answersAgain();
        EXPECT_TRUE(told.isEmpty());
        EXPECT_EQ(held("A"), c.after);
    }
}

} // namespace

namespace {

// The user's changes of one item, in every order, each answered as a keyring that hangs may answer.
enum class Step { save, deleteMakeAgain, deleteLookAgain, copyAside };
enum class Fate {
    confirmed, // answered at once
    late, // held by the keyring, made later
    lost, // held by the keyring, never made
    unsent, // answered "not answering" at once while another call is held: never made
};

const char *stepName(Step step)
{
    switch (step) {
    case Step::save:
        return "save";
    case Step::deleteMakeAgain:
        return "delete (make again)";
    case Step::deleteLookAgain:
        return "delete (look again)";
    case Step::copyAside:
        return "copy aside";
    }
    return "";
}

const char *fateName(Fate fate)
{
    switch (fate) {
    case Fate::confirmed:
        return "confirmed";
    case Fate::late:
        return "landed late";
    case Fate::lost:
        return "lost";
    case Fate::unsent:
        return "unconfirmed";
    }
    return "";
}

bool isWrite(Step step)
{
    return step == Step::save || step == Step::copyAside;
}

} // namespace

// Two and three changes of one item in every order and with every answer: the keyring ends
// holding the user's last change (or, where that change never landed, is told so and nothing
// the user deleted comes back), and one thing is told, of the last change.
TEST_F(KeyringPromisesTest, TheKeyringEndsWithTheUsersLastChangeWhateverTheOrderAndTheAnswers)
{
    const Step steps[] = {Step::save, Step::deleteMakeAgain, Step::deleteLookAgain, Step::copyAside};
    const Fate fates[] = {Fate::confirmed, Fate::late, Fate::lost, Fate::unsent};
    int rows = 0;
    for (int length = 2; length <= 3; ++length) {
        int combos = 1;
        for (int i = 0; i < 2 * length; ++i)
            combos *= 4;
        for (int combo = 0; combo < combos; ++combo) {
            QList<Step> order;
            QList<Fate> answers;
            int rest = combo;
            for (int i = 0; i < length; ++i) {
                order.append(steps[rest % 4]);
                rest /= 4;
            }
            for (int i = 0; i < length; ++i) {
                answers.append(fates[rest % 4]);
                rest /= 4;
            }
            // Unsent only while an earlier call is still held.
            bool possible = true;
            for (int i = 0; i < length; ++i) {
                if (answers[i] == Fate::unsent
                    && (i == 0 || (answers[i - 1] != Fate::late && answers[i - 1] != Fate::lost
                                      && answers[i - 1] != Fate::unsent)))
                    possible = false;
            }
            if (!possible)
                continue;
            QString name;
            for (int i = 0; i < length; ++i)
                name += QStringLiteral("%1%2 %3").arg(i ? QStringLiteral(", then ") : QString(),
                    QString::fromLatin1(stepName(order[i])), QString::fromLatin1(fateName(answers[i])));
            SCOPED_TRACE(name.toStdString());
            ++rows;

            told.clear();
            store->seed(Keychain::dataProtection, {service, "A", "old", true});
            // What the keyring holds as the calls land (nothing: gone), and the held call's effect.
            std::optional<QByteArray> model = QByteArray("old");
            std::function<void()> heldEffect;
            bool holding = false;
            const auto endHeld = [&](bool lands) {
                if (!holding)
                    return;
                if (lands) {
                    store->landLate();
                    heldEffect();
                } else {
                    store->dropLate();
                }
                holding = false;
            };
            Fate heldFate = Fate::confirmed;
            QList<QByteArray> written;
            for (int i = 0; i < length; ++i) {
                const Step step = order[i];
                const Fate fate = answers[i];
                const QByteArray bytes = QByteArray("v") + QByteArray::number(i);
                written.append(isWrite(step) ? bytes : QByteArray());
                if (fate != Fate::unsent)
                    endHeld(heldFate == Fate::late);
                if (fate == Fate::late || fate == Fate::lost) {
                    store->answerLate(isWrite(step) ? Operation::write : Operation::remove, service);
                    holding = true;
                    heldFate = fate;
                    heldEffect = [&model, step, bytes] {
                        model = isWrite(step) ? std::optional(bytes) : std::nullopt;
                    };
                }
                SecretWrite answer = SecretWrite::done();
                switch (step) {
                case Step::save:
                    answer = store->store(Keychain::dataProtection, {service, "A", bytes, true});
                    break;
                case Step::copyAside:
                    answer = store->store(Keychain::dataProtection, {service, "A", bytes, false});
                    break;
                case Step::deleteMakeAgain:
                    answer = store->erase(Keychain::dataProtection, service, "A", Unconfirmed::makeAgain);
                    break;
                case Step::deleteLookAgain:
                    answer = store->erase(Keychain::dataProtection, service, "A", Unconfirmed::lookAgain);
                    break;
                }
                if (fate == Fate::confirmed) {
                    ASSERT_TRUE(answer.isDone());
                    model = isWrite(step) ? std::optional(bytes) : std::nullopt;
                } else {
                    ASSERT_TRUE(answer.notConfirmedYet());
                }
            }
            endHeld(heldFate == Fate::late);

            // What the user's last change should leave, and what should be told of it.
            const Step last = order.last();
            const Fate lastFate = answers.last();
            std::optional<QByteArray> expected = model;
            std::optional<Outcome> outcome;
            if (lastFate != Fate::confirmed) {
                const bool landed = lastFate == Fate::late;
                if (isWrite(last)) {
                    outcome = landed ? Outcome::made : Outcome::notMade;
                    if (!landed) {
                        // The unconfirmed changes before it, back to the last one answered: where the
                        // latest delete among them was to be made again, the bytes from before it stay away.
                        int first = length - 1;
                        while (first > 0 && answers[first - 1] != Fate::confirmed)
                            --first;
                        int del = -1;
                        for (int i = first; i < length - 1; ++i)
                            if (!isWrite(order[i]))
                                del = order[i] == Step::deleteMakeAgain ? i : -1;
                        if (del >= 0 && model) {
                            bool newer = false;
                            for (int i = del + 1; i < length - 1; ++i)
                                newer = newer || (isWrite(order[i]) && written[i] == *model);
                            if (!newer)
                                expected.reset();
                        }
                    }
                } else if (last == Step::deleteMakeAgain) {
                    outcome = Outcome::made;
                    expected.reset();
                } else {
                    outcome = model ? Outcome::notMade : Outcome::made;
                }
            }

            answersAgain();
            answersAgain(); // a delete made again is looked at in turn
            const auto end = store->lookup(Keychain::dataProtection, service, "A");
            ASSERT_FALSE(end.cannotTell());
            EXPECT_EQ(end.isFound() ? std::optional(end.value()) : std::nullopt, expected);
            EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
            if (!outcome) {
                EXPECT_TRUE(told.isEmpty()) << "a confirmed last change leaves nothing to tell";
            } else {
                ASSERT_EQ(told.size(), 1) << "one thing told, of the last change";
                EXPECT_EQ(told.first().outcome, *outcome);
                EXPECT_EQ(told.first().change.kind == KeyringPromises::Kind::write, isWrite(last));
            }
        }
    }
    EXPECT_GT(rows, 1000);
}

// A quit with a change still held by the keyring records the item and the kind of change, never
// the bytes; the next start keeps it again and tells what the keyring holds once it answers.
TEST_F(KeyringPromisesTest, AChangeNotConfirmedAtQuitIsNamedAndLookedAtByTheNextStart)
{
    store->answerLate(Operation::write, service);
    ASSERT_TRUE(store->store(Keychain::dataProtection, {service, "A", "secret-bytes", true}).notConfirmedYet());
    KeyringPromises::shared().recordAtQuit();
    const auto record = UserDefaults::standard().value(KeyringPromises::recordKey());
    ASSERT_TRUE(record && record->isArray());
    const QByteArray text = QJsonDocument(record->toArray()).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(text.contains("secret-bytes"));
    EXPECT_FALSE(text.contains(KeyringPromises::digestOf("secret-bytes").toHex()));
    EXPECT_FALSE(text.contains(KeyringPromises::digestOf("secret-bytes").toBase64()));
    EXPECT_TRUE(text.contains("\"write\""));

    // The process ends: its store goes, with the promise. The next start's keyring made the write.
    store->landLate();
    store = std::make_shared<InMemorySecretStore>();
    KeyringPromises::shared().settle();
    ASSERT_EQ(KeyringPromises::shared().pendingCount(), 0);
    told.clear();
    store->seed(Keychain::dataProtection, {service, "A", "secret-bytes", true});
    KeyringPromises::shared().takeRecordedAtQuit(store);
    EXPECT_FALSE(UserDefaults::standard().contains(KeyringPromises::recordKey()));
    EXPECT_TRUE(KeyringPromises::shared().isPending(Keychain::dataProtection, service, "A"));
    KeyringPromises::shared().settle();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().change.atLastQuit);
    EXPECT_EQ(told.first().outcome, Outcome::made);
    EXPECT_EQ(held("A"), "secret-bytes");

    // A delete recorded and not made is only told, never made on the word of the record.
    store->answerLate(Operation::remove, service);
    ASSERT_TRUE(store->erase(Keychain::dataProtection, service, "A", Unconfirmed::makeAgain).notConfirmedYet());
    KeyringPromises::shared().recordAtQuit();
    store->dropLate();
    store = std::make_shared<InMemorySecretStore>();
    KeyringPromises::shared().settle();
    told.clear();
    store->seed(Keychain::dataProtection, {service, "A", "kept", true});
    KeyringPromises::shared().takeRecordedAtQuit(store);
    KeyringPromises::shared().settle();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().outcome, Outcome::notMade);
    EXPECT_EQ(held("A"), "kept");

    // A record that is not Brevano's own shape is dropped.
    UserDefaults::standard().setValue(KeyringPromises::recordKey(), QJsonArray {QJsonObject {{"kind", "format"}}});
    KeyringPromises::shared().takeRecordedAtQuit(store);
    EXPECT_EQ(KeyringPromises::shared().pendingCount(), 0);
}
