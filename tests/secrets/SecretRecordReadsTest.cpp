#include "app/core/KeyringAnswers.h"
#include "app/core/KeyringPromises.h"
#include "app/core/SecretWrite.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/GitHubTokenRecord.h"
#include "app/secrets/KeychainStore.h"
#include "app/secrets/SecretRecordCoding.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "tests/secrets/SecretsTestSupport.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

// What one reader answered: the keyring's three answers, or a record that is kept but cannot be
// read, and the keyring's status with it.
enum class Kind { found, none, damaged, cannotTell };
struct Answer
{
    Kind answer;
    Status status;
    friend bool operator==(const Answer &, const Answer &) = default;
};

template <typename T> Answer answerOf(const SecretRead<T> &read)
{
    const Kind kind = read.isFound() ? Kind::found : read.isNone() ? Kind::none : Kind::cannotTell;
    return {kind, read.status()};
}

template <typename T> Answer answerOf(const RecordRead<T> &read)
{
    const Kind kind = read.isFound() ? Kind::found
        : read.isNone()              ? Kind::none
        : read.isDamaged()           ? Kind::damaged
                                     : Kind::cannotTell;
    return {kind, read.status()};
}

// A reader of something kept in the keyring: how to keep a good value, where its item lives
// (to put damaged bytes there), and the read itself.
struct Reader
{
    const char *name;
    std::function<void()> keep;
    QString service;
    QUuid slot;
    std::function<Answer()> read;
};

const QUuid target = QUuid::fromString(QLatin1String("0f0e0d0c-0b0a-4908-8706-050403020100"));
const QUuid account = QUuid::fromString(QLatin1String("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"));

QList<Reader> readers()
{
    const QString credentials = CredentialSync::secretService();
    SigningCertificate certificate;
    certificate.p12Base64 = QStringLiteral("cDEy");
    certificate.p12Password = QStringLiteral("pw");
    certificate.importedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return {
        {"upload keystore", [] { ReleaseKeystore {"amtz", "s", "k", "upload"}.save(target); }, credentials, target,
            [] { return answerOf(ReleaseKeystore::read(target)); }},
        {"distribution certificate", [certificate] { certificate.save(SigningSlots::distributionCertificate()); },
            credentials, SigningSlots::distributionCertificate(),
            [] { return answerOf(SigningCertificate::readDistribution()); }},
        {"Mac installer certificate", [certificate] { certificate.save(SigningSlots::macInstallerCertificate()); },
            credentials, SigningSlots::macInstallerCertificate(),
            [] { return answerOf(SigningCertificate::readMacInstaller()); }},
        {"provisioning profile",
            [] { IOSProvisioningProfile {"cHJv", "Store", std::nullopt}.save(target, AppleProfileKind::tv); },
            credentials, SigningSlots::provisioningProfile(target, AppleProfileKind::tv),
            [] { return answerOf(IOSProvisioningProfile::read(SigningSlots::provisioningProfile(target, AppleProfileKind::tv))); }},
        {"GitHub token record", [] { GitHubTokenBlob {"gho_a", std::nullopt, std::nullopt}.save(account); }, credentials,
            account, [] { return answerOf(GitHubTokenBlob::read(account)); }},
        {"slot bytes", [] { SecretRecordCoding::save(QJsonObject {{"any", 1}}, target); }, QString(), target,
            [] { return answerOf(SecretRecordCoding::secret(target)); }},
        {"AI subscription token",
            [] { KeychainStore::set("sk-token", KeychainStore::Account::anthropicOAuthAccessToken); }, QString(), {},
            [] { return answerOf(KeychainStore::read(KeychainStore::Account::anthropicOAuthAccessToken)); }},
    };
}

class SecretRecordReadsTest : public secretstest::InMemorySecretsTest
{
protected:
    void TearDown() override
    {
        // The shared hub hears the keyring answer again, for the tests after this one.
        KeyringAnswers::shared().note(Status::success);
        InMemorySecretsTest::TearDown();
    }
};

} // namespace

// Every reader against a keyring that answers, is locked or does not answer: a keyring that
// cannot tell is never taken for "nothing kept", and the doubt reaches the shared hub.
TEST_F(SecretRecordReadsTest, EveryReaderTellsAKeyringThatCannotAnswerFromNothingKept)
{
    struct State
    {
        const char *name;
        std::function<void(InMemorySecretStore &, bool)> set;
        Status status;
    };
    const QList<State> doubts {
        {"locked", [](InMemorySecretStore &s, bool on) { s.setLocked(on); }, Status::locked},
        {"silent", [](InMemorySecretStore &s, bool on) { s.setNotAnswering(on); }, Status::notAnswering},
        {"unavailable",
            [](InMemorySecretStore &s, bool on) {
                s.setFailure(InMemorySecretStore::Operation::find, on ? Status::unavailable : Status::success);
            },
            Status::unavailable},
    };
    for (const Reader &reader : readers()) {
        SCOPED_TRACE(reader.name);
        secrets = std::make_shared<InMemorySecretStore>();
        SecretStore::setShared(secrets);
        EXPECT_EQ(reader.read(), (Answer {Kind::none, Status::itemNotFound}));
        reader.keep();
        EXPECT_EQ(reader.read(), (Answer {Kind::found, Status::success}));
        for (const State &doubt : doubts) {
            SCOPED_TRACE(doubt.name);
            doubt.set(*secrets, true);
            EXPECT_EQ(reader.read(), (Answer {Kind::cannotTell, doubt.status}));
            EXPECT_EQ(KeyringAnswers::shared().doubt(), doubt.status);
            doubt.set(*secrets, false);
            EXPECT_EQ(reader.read(), (Answer {Kind::found, Status::success}));
            EXPECT_FALSE(KeyringAnswers::shared().inDoubt());
        }
    }
}

// Bytes kept in a record's slot that are not that record (not JSON, cut short, another shape) are
// something kept that cannot be read: never none, and never the keyring's doubt.
TEST_F(SecretRecordReadsTest, ADamagedRecordIsKeptNotMissing)
{
    for (const Reader &reader : readers()) {
        if (reader.service.isEmpty())
            continue; // readers of bare bytes take any bytes
        SCOPED_TRACE(reader.name);
        const QString item = reader.slot.toString(QUuid::WithoutBraces).toUpper();
        reader.keep();
        QByteArray good;
        ASSERT_EQ(secrets->find(Keychain::dataProtection, ProfileSpace::currentScopedKey(reader.service), item, good),
            Status::success);
        const QByteArray cut = good.left(good.size() / 2);
        for (const QByteArray &bytes : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(R"({"other":true})"), cut}) {
            SCOPED_TRACE(bytes.toStdString());
            secrets->seed(Keychain::dataProtection, {reader.service, item, bytes, true});
            EXPECT_EQ(reader.read(), (Answer {Kind::damaged, Status::success}));
            EXPECT_FALSE(KeyringAnswers::shared().inDoubt()) << "the keyring itself answered";
        }
    }
}

// A damaged record is copied aside before it is replaced: beside its slot, under the first free
// numbered name, never over an earlier copy, and not at all while the keyring cannot tell.
TEST_F(SecretRecordReadsTest, KeepingADamagedRecordAsideNeverOverwritesACopy)
{
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const QString item = target.toString(QUuid::WithoutBraces).toUpper();
    const auto copy = [&](const QString &account) {
        QByteArray data;
        return secrets->find(Keychain::dataProtection, service, account, data) == Status::success ? data : QByteArray();
    };
    EXPECT_EQ(SecretRecordCoding::keepAside(target), QString()) << "nothing kept, nothing copied";

    secrets->seed(Keychain::dataProtection, {service, item, R"({"jksBase64":"a","stor)", true});
    EXPECT_EQ(SecretRecordCoding::keepAside(target), item + ".damaged");
    secrets->seed(Keychain::dataProtection, {service, item, "second", true});
    EXPECT_EQ(SecretRecordCoding::keepAside(target), item + ".damaged-2");
    EXPECT_EQ(copy(item + ".damaged"), R"({"jksBase64":"a","stor)");
    EXPECT_EQ(copy(item + ".damaged-2"), "second");
    EXPECT_TRUE(ReleaseKeystore::read(target).isDamaged()) << "the slot itself is left as it is";

    secrets->setLocked(true);
    try {
        SecretRecordCoding::keepAside(target);
        ADD_FAILURE() << "a locked keyring copies nothing";
    } catch (const SecretStoreError &error) {
        EXPECT_EQ(error.status(), Status::locked);
    }
    secrets->setLocked(false);
    EXPECT_EQ(copy(item + ".damaged-3"), QByteArray());
}

// A copy aside the keyring did not confirm is looked at again once it answers, and a second try
// keeps no second copy of the same bytes: one whose copy landed finds it, one whose copy was lost
// makes it.
TEST_F(SecretRecordReadsTest, ACopyAsideNotConfirmedIsLookedAtAgainAndNeverKeptTwice)
{
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const QString item = target.toString(QUuid::WithoutBraces).toUpper();
    QList<KeyringPromises::Settled> told;
    QObject receiver;
    QObject::connect(&KeyringPromises::shared(), &KeyringPromises::settled, &receiver,
        [&](const KeyringPromises::Settled &s) { told.append(s); });
    for (const bool lands : {true, false}) {
        SCOPED_TRACE(lands ? "the copy landed" : "the copy was lost");
        told.clear();
        secrets = std::make_shared<InMemorySecretStore>();
        SecretStore::setShared(secrets);
        secrets->seed(Keychain::dataProtection, {service, item, "cut", true});
        secrets->answerLate(InMemorySecretStore::Operation::write, service);
        EXPECT_THROW(SecretRecordCoding::keepAside(target), SecretWriteUnconfirmed);
        if (lands)
            secrets->landLate();
        else
            secrets->dropLate();
        KeyringAnswers::shared().note(secrets->state()); // the window's quiet check
        QCoreApplication::processEvents();
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told.first().change.account, item + ".damaged");
        EXPECT_EQ(told.first().outcome, lands ? KeyringPromises::Outcome::made : KeyringPromises::Outcome::notMade);

        EXPECT_EQ(SecretRecordCoding::keepAside(target), item + ".damaged");
        QList<SecretStore::Item> items;
        ASSERT_EQ(secrets->list(Keychain::dataProtection, service, items), Status::success);
        EXPECT_EQ(items.size(), 2) << "the record and one copy";
    }
}

namespace {

// Copies kept aside go with their slot when it is deleted (they may hold its token), and only
// its own copies go.
TEST_F(SecretRecordReadsTest, CopiesKeptAsideGoWithTheirSlot)
{
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const QString item = target.toString(QUuid::WithoutBraces).toUpper();
    const QString other = account.toString(QUuid::WithoutBraces).toUpper();
    const auto accounts = [&] {
        QStringList names;
        for (const auto &kept : secrets->allItems(Keychain::dataProtection)) {
            if (kept.service == service)
                names.append(kept.account);
        }
        names.sort();
        return names.join(u' ').toStdString();
    };
    for (const QUuid &slot : {target, target, account}) {
        CredentialSync::writeSecret("token", slot);
        SecretRecordCoding::keepAside(slot);
    }
    // Names of the same shape that keepAside never writes are not its copies.
    for (const QString &name : {item + ".damaged-02", item + ".damaged-1", item + ".damaged.bak", item + ".damagedx"})
        secrets->seed(Keychain::dataProtection, {service, name, "not ours", false});
    EXPECT_TRUE(SecretRecordCoding::isKeptAsideOf(item + ".damaged-2", target));
    EXPECT_FALSE(SecretRecordCoding::isKeptAsideOf(other + ".damaged", target));

    // A keyring that cannot list them: the delete says so, and the next one finds them.
    secrets->setFailure(InMemorySecretStore::Operation::list, Status::failed);
    EXPECT_THROW(CredentialSync::deleteSecret(target), SecretStoreError);
    secrets->setFailure(InMemorySecretStore::Operation::list, Status::success);
    EXPECT_NE(accounts().find((item + ".damaged ").toStdString()), std::string::npos);

    CredentialSync::deleteSecret(target);
    QStringList left {other, other + ".damaged", item + ".damaged-02", item + ".damaged-1", item + ".damaged.bak",
        item + ".damagedx"};
    left.sort();
    EXPECT_EQ(accounts(), left.join(u' ').toStdString());
}

} // namespace
