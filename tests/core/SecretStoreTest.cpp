#include "app/core/InMemorySecretStore.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/LibsecretSecretStore.h"
#include "app/core/SecretRead.h"

#include <QCoreApplication>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

// One contract for every SecretStore backend. The system keyring runs it only inside
// tests/support/with-keyring.sh (a private D-Bus session with a real gnome-keyring-daemon); the
// ctest entry "keyring.system" does that on every run.
namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

struct Backend
{
    const char *name;
    std::function<std::shared_ptr<SecretStore>()> make;
    bool needsDaemon;

    friend void PrintTo(const Backend &backend, std::ostream *os) { *os << backend.name; }
};

class SecretStoreContract : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam().needsDaemon && !qEnvironmentVariableIsSet("BREVANO_SYSTEM_KEYRING_TEST"))
            GTEST_SKIP() << "runs against a real keyring daemon only under tests/support/with-keyring.sh";
        store = GetParam().make();
        // Unique names: the daemon's keyring is shared by every test of the run.
        service = QStringLiteral("brevano.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        other = service + QStringLiteral(".other");
    }
    void TearDown() override
    {
        if (!store)
            return;
        for (Keychain k : {Keychain::dataProtection, Keychain::legacy}) {
            store->removeAll(k, service);
            store->removeAll(k, other);
        }
    }

    std::shared_ptr<SecretStore> store;
    QString service;
    QString other;
};

TEST_P(SecretStoreContract, WriteReadsBackExactBytesAndUpdatesInPlace)
{
    // An embedded NUL and a byte that is no UTF-8; the literal's own terminator is left out.
    static const char raw[] = "-----BEGIN PRIVATE KEY-----\n\0\xff\x01 tail";
    const QByteArray secret(raw, sizeof(raw) - 1);
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "A", secret, false}), Status::success);
    EXPECT_EQ(store->lookup(Keychain::dataProtection, service, "A"), SecretRead<QByteArray>::found(secret));

    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "A", "second", true}), Status::success);
    QList<SecretStore::Item> items;
    ASSERT_EQ(store->list(Keychain::dataProtection, service, items), Status::success);
    ASSERT_EQ(items.size(), 1) << "changing the synchronisable flag must not leave a second item";
    EXPECT_EQ(items[0].data, "second");
    EXPECT_TRUE(items[0].synchronizable);
    EXPECT_EQ(items[0].account, "A");

    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "A", "third", false}), Status::success);
    ASSERT_EQ(store->list(Keychain::dataProtection, service, items), Status::success);
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0].synchronizable);
    EXPECT_EQ(items[0].data, "third");
}

TEST_P(SecretStoreContract, ServicesAccountsAndKeychainsAreSeparate)
{
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "A", "a", true}), Status::success);
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "B", "b", false}), Status::success);
    ASSERT_EQ(store->write(Keychain::dataProtection, {other, "A", "other", false}), Status::success);
    ASSERT_EQ(store->write(Keychain::legacy, {service, "A", "old", false}), Status::success);

    EXPECT_EQ(store->lookup(Keychain::legacy, service, "A"), SecretRead<QByteArray>::found(QByteArray("old")));
    EXPECT_EQ(store->lookup(Keychain::dataProtection, other, "A"), SecretRead<QByteArray>::found(QByteArray("other")));
    QByteArray data;
    EXPECT_EQ(store->find(Keychain::legacy, service, "B", data), Status::itemNotFound);

    QList<SecretStore::Item> items;
    ASSERT_EQ(store->list(Keychain::dataProtection, service, items), Status::success);
    QStringList accounts;
    for (const auto &item : items)
        accounts << item.account;
    accounts.sort();
    EXPECT_EQ(accounts, QStringList({"A", "B"}));

    ASSERT_EQ(store->removeAll(Keychain::dataProtection, service), Status::success);
    ASSERT_EQ(store->list(Keychain::dataProtection, service, items), Status::success);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(store->lookup(Keychain::legacy, service, "A"), SecretRead<QByteArray>::found(QByteArray("old")));
    EXPECT_EQ(store->lookup(Keychain::dataProtection, other, "A"), SecretRead<QByteArray>::found(QByteArray("other")));
}

TEST_P(SecretStoreContract, RemoveReportsWhetherAnItemWasThere)
{
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, "A", "a", true}), Status::success);
    EXPECT_EQ(store->remove(Keychain::dataProtection, service, "A"), Status::success);
    EXPECT_EQ(store->remove(Keychain::dataProtection, service, "A"), Status::itemNotFound);
    QByteArray data;
    EXPECT_EQ(store->find(Keychain::dataProtection, service, "A", data), Status::itemNotFound);
    QList<SecretStore::Item> items;
    EXPECT_EQ(store->list(Keychain::dataProtection, service, items), Status::success);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_EQ(store->removeAll(Keychain::dataProtection, service), Status::success);
}

INSTANTIATE_TEST_SUITE_P(InMemory, SecretStoreContract,
    ::testing::Values(Backend {"memory", [] { return std::make_shared<InMemorySecretStore>(); }, false}),
    [](const auto &info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(SystemKeyring, SecretStoreContract,
    ::testing::Values(Backend {"libsecret", [] { return std::make_shared<LibsecretSecretStore>(); }, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SecretStoreStatus, UnreachableKeyringIsReportedInWords)
{
    if (qEnvironmentVariableIsSet("BREVANO_SYSTEM_KEYRING_TEST"))
        GTEST_SKIP() << "needs a process without a session bus";
    // A bus address that leads nowhere: the backend must say so, not pretend the item is missing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brevano-test-bus");
    LibsecretSecretStore store;
    QByteArray data;
    const Status status = store.find(Keychain::dataProtection, "brevano.test", "A", data);
    EXPECT_EQ(status, Status::noSessionBus);
    EXPECT_EQ(store.write(Keychain::dataProtection, {"brevano.test", "A", "secret", false}), Status::noSessionBus);
    EXPECT_EQ(store.state(), Status::noSessionBus);
    const SecretStoreError error(status);
    EXPECT_TRUE(error.userMessage().contains("there is no desktop session bus"));
    EXPECT_FALSE(error.userMessage().contains("secret\""));
}

TEST(SecretRead, EachKeyringAnswerIsOneOfThreeAndOnlyAFoundReadHasAValue)
{
    struct Row
    {
        Status status;
        SecretRead<QByteArray>::Answer answer;
        Status kept;
    };
    const Row rows[] = {
        {Status::success, SecretRead<QByteArray>::Answer::found, Status::success},
        {Status::itemNotFound, SecretRead<QByteArray>::Answer::none, Status::itemNotFound},
        {Status::locked, SecretRead<QByteArray>::Answer::cannotTell, Status::locked},
        {Status::notAnswering, SecretRead<QByteArray>::Answer::cannotTell, Status::notAnswering},
        {Status::unavailable, SecretRead<QByteArray>::Answer::cannotTell, Status::unavailable},
        {Status::failed, SecretRead<QByteArray>::Answer::cannotTell, Status::failed},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.status));
        const auto read = SecretRead<QByteArray>::from(row.status, "bytes");
        EXPECT_EQ(read.answer(), row.answer);
        EXPECT_EQ(read.status(), row.kept);
        const QString said = read.match([](const QByteArray &value) { return QString::fromUtf8(value); },
            [] { return QStringLiteral("none"); }, [](Status) { return QStringLiteral("cannot tell"); });
        EXPECT_EQ(said, read.isFound() ? "bytes" : read.isNone() ? "none" : "cannot tell");
        const auto length = read.map([](const QByteArray &value) { return value.size(); });
        EXPECT_EQ(length.answer(), row.answer);
        EXPECT_EQ(length.status(), row.kept);
        if (read.cannotTell())
            EXPECT_THROW(read.valueOrThrow(), SecretStoreError);
        else
            EXPECT_EQ(read.valueOrThrow().has_value(), read.isFound());
    }
    // A status that is an answer cannot stand for a doubt.
    EXPECT_EQ(SecretRead<QByteArray>::cannotTell(Status::itemNotFound).status(), Status::failed);
}

TEST(SecretRead, ALockedKeyringIsNeverReadAsNone)
{
    InMemorySecretStore store;
    ASSERT_EQ(store.write(Keychain::dataProtection, {"brevano.test", "A", "kept", false}), Status::success);
    store.setLocked(true);
    const auto read = store.lookup(Keychain::dataProtection, "brevano.test", "A");
    EXPECT_TRUE(read.cannotTell());
    EXPECT_EQ(read.status(), Status::locked);
    EXPECT_EQ(store.lookup(Keychain::dataProtection, "brevano.test", "B").status(), Status::locked);
    store.setLocked(false);
    EXPECT_EQ(store.lookup(Keychain::dataProtection, "brevano.test", "A"), SecretRead<QByteArray>::found("kept"));
    EXPECT_TRUE(store.lookup(Keychain::dataProtection, "brevano.test", "B").isNone());
}

TEST(KeyringAnswers, ADoubtIsToldOnceAndItsEndAsksForAnotherRead)
{
    InMemorySecretStore store;
    auto &answers = KeyringAnswers::shared();
    int changed = 0;
    int again = 0;
    QObject receiver;
    QObject::connect(&answers, &KeyringAnswers::doubtChanged, &receiver, [&] { ++changed; });
    QObject::connect(&answers, &KeyringAnswers::answeredAgain, &receiver, [&] { ++again; });
    store.setLocked(true);
    (void)store.lookup(Keychain::dataProtection, "brevano.test", "A");
    (void)store.lookup(Keychain::dataProtection, "brevano.test", "A");
    EXPECT_EQ(answers.doubt(), Status::locked);
    // Never from inside the read that noticed it.
    EXPECT_EQ(changed, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(again, 0);

    store.setLocked(false);
    (void)store.lookup(Keychain::dataProtection, "brevano.test", "A"); // none: an answer all the same
    EXPECT_FALSE(answers.inDoubt());
    QCoreApplication::processEvents();
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(again, 1);
    (void)store.lookup(Keychain::dataProtection, "brevano.test", "A");
    QCoreApplication::processEvents();
    EXPECT_EQ(again, 1);
}

} // namespace
