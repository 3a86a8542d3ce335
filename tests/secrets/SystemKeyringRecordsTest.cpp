// Kept records against a real Secret Service (run by tests/support/with-keyring.sh): a record
// that cannot be read, as the daemon hands it back, reads as damaged, and is copied aside before
// it is replaced.

#include "app/core/LibsecretSecretStore.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SecretRecordCoding.h"
#include "tests/support/TempProfile.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

// Reads and writes go to the daemon, whose items can outlast the process, so each test uses an
// account of its own and removes what it may have left.
class SystemKeyringRecords : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp before the store is made, so the test body does not run and the
        // member stays null.
        if (!qEnvironmentVariableIsSet("BREVANO_SYSTEM_KEYRING_TEST"))
            GTEST_SKIP() << "runs against a real keyring daemon only under tests/support/with-keyring.sh";
        previous = SecretStore::shared();
        store = std::make_shared<LibsecretSecretStore>();
        SecretStore::setShared(store);
        // Scoped to the current profile, so that the items this test writes directly are the ones
        // the records look up.
        service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    }
    void TearDown() override
    {
        // TearDown runs even after a skip. A null store then means nothing was written or
        // replaced.
        if (!store)
            return;
        // Covers each name the test can create, so a test that stops halfway leaves nothing in the
        // keyring.
        for (const QString &suffix : {QString(), QStringLiteral(".damaged"), QStringLiteral(".damaged-2")})
            store->remove(Keychain::dataProtection, service, account + suffix);
        SecretStore::setShared(previous);
    }

    std::shared_ptr<SecretStore> previous;
    std::shared_ptr<SecretStore> store;
    QString service;
    // Declared before the account, which is built from it; members are initialised in the order
    // they are declared.
    const QUuid target = QUuid::createUuid();
    // Upper case without braces is the form the records are kept under, so a lower case name would
    // miss them.
    const QString account = target.toString(QUuid::WithoutBraces).toUpper();
};

} // namespace

TEST_F(SystemKeyringRecords, ADamagedRecordReadsDamagedAndIsKeptAsideBeforeItIsReplaced)
{
    // Valid JSON with three of the four fields; the missing alias is what makes it unreadable as a
    // record.
    const QByteArray olderShape = R"({"jksBase64":"a2V5","storePassword":"s","keyPassword":"k"})";
    // Written straight to the store, since saving a record would produce a complete one.
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, account, olderShape, false}), Status::success);
    const auto read = ReleaseKeystore::read(target);
    EXPECT_TRUE(read.isDamaged());
    EXPECT_EQ(read.damagedText(), "The kept upload keystore can't be read, so it needs replacing.");

    // Has to come before the save, which replaces the item under the plain account name. It
    // returns the name the copy was given.
    EXPECT_EQ(SecretRecordCoding::keepAside(target), account + ".damaged");
    const ReleaseKeystore replacement {"bmV3", "s2", "k2", "upload"};
    replacement.save(target);
    EXPECT_EQ(ReleaseKeystore::read(target).valueOrThrow(), replacement);
    QByteArray aside;
    ASSERT_EQ(store->find(Keychain::dataProtection, service, account + ".damaged", aside), Status::success);
    // The copy holds the exact bytes, not a re-encoded record, so nothing in the unreadable
    // original is lost.
    EXPECT_EQ(aside, olderShape);

    // A second copy goes beside the first, never over it.
    ASSERT_EQ(store->write(Keychain::dataProtection, {service, account, "cut", false}), Status::success);
    // The first name is taken, so the copy of "cut" gets the next suffix.
    EXPECT_EQ(SecretRecordCoding::keepAside(target), account + ".damaged-2");
    ASSERT_EQ(store->find(Keychain::dataProtection, service, account + ".damaged", aside), Status::success);
    EXPECT_EQ(aside, olderShape);

    // Deleting the slot takes both copies with it.
    CredentialSync::deleteSecret(target);
    // The plain name is checked along with the copies, so a deletion that cleared just one kind
    // would fail.
    for (const QString &name : {account, account + ".damaged", account + ".damaged-2"})
        EXPECT_EQ(store->find(Keychain::dataProtection, service, name, aside), Status::itemNotFound) << name.toStdString();
}
