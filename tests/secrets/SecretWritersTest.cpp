/*
 * Crosses a table of secret writers with five keyring behaviours. Each table row supplies a setup,
 * a change and a check of what is kept. For each pairing the test installs a fresh in-memory
 * store, runs the setup while that store still answers, switches the behaviour on, makes the
 * change and notes which exception came out. It then lets the keyring answer again and asks the
 * row's check what is kept. The shared store and the shared KeyringAnswers outlive a pass, so both
 * are set again for the next one.
 */
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/SecretWrite.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/GitHubTokenRecord.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "tests/secrets/SecretsTestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>

// Every writer and deleter of a kept secret, against a keyring that answers, is locked, does not
// answer, or answers late (the bound gave up on the call; it lands afterwards or never). A refusal
// is a SecretStoreError; a call that was not confirmed is a SecretWriteUnconfirmed, whose words
// never say it failed; and once the keyring answers, what is kept is what really happened.
namespace {

using Operation = InMemorySecretStore::Operation;
using Status = SecretStore::Status;

class SecretWritersTest : public secretstest::InMemorySecretsTest
{
protected:
    void TearDown() override
    {
        // Doubt is held by a shared object that outlives the fixture, so a success is noted here
        // even when a test stopped halfway. Without it the next test could start in doubt.
        KeyringAnswers::shared().note(Status::success);
        QCoreApplication::processEvents();
        // The base teardown comes last because it puts the previous shared store back.
        InMemorySecretsTest::TearDown();
    }
};

struct Writer
{
    const char *name;
    // The kind of call that the late behaviours delay. The deletion row names remove; delaying
    // writes there would let its change go straight through.
    Operation operation;
    // Puts what was there before the change.
    std::function<void()> before;
    // Throws when the keyring refuses or does not confirm; returning normally counts as done.
    std::function<void()> change;
    // Whether the keyring holds the change.
    std::function<bool()> made;
};

QList<Writer> writers()
{
    // Static, so the captureless lambdas below can use both ids and every setup, change and check
    // addresses the same item.
    static const QUuid id = QUuid::createUuid();
    static const QUuid target = QUuid::createUuid();
    const auto secretIs = [](const QByteArray &bytes) {
        // Reads the item back from the keychain directly, so one check serves both the credential
        // row and the GitHub token row. The value is looked at only once the read is known to have
        // found something.
        const auto kept = CredentialSync::lookupSecretIn(SecretStore::Keychain::dataProtection, id);
        return kept.isFound() && kept.value() == bytes;
    };
    // Shares its id with the credential rows, which cannot collide because each pass starts with a
    // new store.
    const Profile work {id, QStringLiteral("Work"), std::nullopt, QDateTime::currentDateTimeUtc()};
    return {
        {"credential secret", Operation::write, [] { CredentialSync::writeSecret("old", id); },
            [] { CredentialSync::writeSecret("new", id); }, [secretIs] { return secretIs("new"); }},
        {"credential secret deletion", Operation::remove, [] { CredentialSync::writeSecret("old", id); },
            [] { CredentialSync::deleteSecret(id); }, [] { return CredentialSync::secretKept(id).isNone(); }},
        {"GitHub token", Operation::write, [] { GitHubTokenBlob::savePlainToken(QStringLiteral("old"), id); },
            [] { GitHubTokenBlob::savePlainToken(QStringLiteral("ghp_new"), id); },
            [secretIs] { return secretIs("ghp_new"); }},
        {"upload keystore", Operation::write,
            [] {
                // The alias here differs from the one in the change, and the check tells the old
                // record from the new by that field alone.
                ReleaseKeystore {"b2xk", "old", "old", "old"}.save(target);
            },
            [] {
                ReleaseKeystore {"bmV3", "new", "new", "upload"}.save(target);
            },
            [] {
                const auto kept = ReleaseKeystore::read(target);
                return kept.isFound() && kept.value().keyAlias == "upload";
            }},
        {"distribution certificate", Operation::write,
            [] {
                // Saved to the same slot as the change below. The password marks which of the two
                // is kept, since the import times are taken from the clock and cannot be compared
                // with a fixed value.
                SigningCertificate {"b2xk", "old", std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt}.save(
                    SigningSlots::distributionCertificate());
            },
            [] {
                SigningCertificate {"bmV3", "new", std::nullopt, QDateTime::currentDateTimeUtc(), std::nullopt}.save(
                    SigningSlots::distributionCertificate());
            },
            [] {
                const auto kept = SigningCertificate::readDistribution();
                return kept.isFound() && kept.value().p12Password == "new";
            }},
        {"AI token", Operation::write,
            [] { KeychainStore::set("old", KeychainStore::Account::anthropicOAuthAccessToken); },
            [] { KeychainStore::set("new", KeychainStore::Account::anthropicOAuthAccessToken); },
            [] {
                const auto kept = KeychainStore::readItem(KeychainStore::Account::anthropicOAuthAccessToken);
                return kept.isFound() && kept.value() == "new";
            }},
        {"profile item", Operation::write, [work] { ProfileStore::saveProfile(*SecretStore::shared(), work); },
            [work] {
                // A copy with the same id, so saving it must replace the kept profile and not add
                // another.
                Profile renamed = work;
                renamed.name = QStringLiteral("Renamed");
                ProfileStore::saveProfile(*SecretStore::shared(), renamed);
            },
            [] {
                const auto listing = ProfileStore::readProfiles(*SecretStore::shared());
                // The two entries are the saved profile, expected last, and one other. Had the
                // rename added an entry there would be three, and had it not landed the last name
                // would still be "Work".
                return listing.profiles && listing.profiles->size() == 2 && listing.profiles->last().name == "Renamed";
            }},
    };
}

TEST_F(SecretWritersTest, EachWriterTellsRefusedFromNotConfirmedAndTheKeyringThenHoldsTheTruth)
{
    // The order matters for reading a failure, because the trace prints the number: "GitHub token
    // / keyring 3" is the lateLands pass.
    enum class Keyring { answers, locked, notAnswering, lateLands, lateDropped };
    for (const Writer &writer : writers()) {
        for (const Keyring keyring :
            {Keyring::answers, Keyring::locked, Keyring::notAnswering, Keyring::lateLands, Keyring::lateDropped}) {
            SCOPED_TRACE(std::string(writer.name) + " / keyring " + std::to_string(static_cast<int>(keyring)));
            // Kept in the fixture's member as well as installed as shared, so the switches below
            // act on the very store the writers use. It must be in place before the setup runs.
            secrets = std::make_shared<InMemorySecretStore>();
            SecretStore::setShared(secrets);
            // Runs before any behaviour is switched on; a locked store would refuse the old value
            // and leave nothing for the change to replace or delete.
            writer.before();
            switch (keyring) {
            case Keyring::answers:
                break;
            case Keyring::locked:
                secrets->setLocked(true);
                break;
            case Keyring::notAnswering:
                secrets->setNotAnswering(true);
                break;
            case Keyring::lateLands:
            case Keyring::lateDropped:
                // Both late cases begin alike, since the writer cannot tell them apart. They part
                // only after the change, when the held call is landed or dropped.
                secrets->answerLate(writer.operation);
                break;
            }
            // Stays done unless a handler below changes it. An exception of any other type is not
            // caught here and fails the test.
            enum class Told { done, refused, notConfirmed } told = Told::done;
            try {
                writer.change();
            } catch (const SecretWriteUnconfirmed &error) {
                told = Told::notConfirmed;
                EXPECT_TRUE(error.userMessage().contains("couldn't confirm")) << error.userMessage().toStdString();
                EXPECT_FALSE(error.userMessage().contains("failed"));
            } catch (const SecretStoreError &error) {
                told = Told::refused;
                // Locked is the one refusal these passes set up, so another status here means the
                // wrong error was passed on.
                EXPECT_EQ(error.status(), Status::locked);
            }
            EXPECT_EQ(told,
                keyring == Keyring::answers      ? Told::done
                    : keyring == Keyring::locked ? Told::refused
                                                 : Told::notConfirmed);
            // A refusal by a locked keyring is expected to raise doubt too, not just the
            // unanswered calls.
            if (keyring != Keyring::answers)
                EXPECT_TRUE(KeyringAnswers::shared().inDoubt()) << "heard by the window, as reads are";

            // The keyring must answer again before the check, which reads through the same store
            // and would otherwise be refused as well.
            secrets->setLocked(false);
            secrets->setNotAnswering(false);
            if (keyring == Keyring::lateLands)
                secrets->landLate();
            else if (keyring == Keyring::lateDropped)
                secrets->dropLate();
            // Worked through for the GitHub token: lateLands and lateDropped both report
            // notConfirmed, yet the first ends with "ghp_new" kept and the second with "old". A
            // locked or unanswering keyring also leaves "old".
            EXPECT_EQ(writer.made(), keyring == Keyring::answers || keyring == Keyring::lateLands);
            // Clears the doubt so that the next pass proves its own call raised it.
            KeyringAnswers::shared().note(Status::success);
        }
    }
}

} // namespace
