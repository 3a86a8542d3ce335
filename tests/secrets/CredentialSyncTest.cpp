/*
 * Drives CredentialSync against an in-memory keyring, checking what it stores, finds, moves,
 * deletes, publishes and restores. Secrets lie under one service and the records describing
 * credentials under another, both keyed by the credential's id. Tests seed items directly or make
 * chosen keyring operations fail, call CredentialSync, then compare the items left in the current
 * and the legacy keychain. The current profile and its sync setting are shared state that decides
 * which service name is used and whether items are marked synchronisable.
 */
#include "app/secrets/CredentialSync.h"

#include "app/core/UserDefaults.h"
#include "app/model/CredentialSecretLookup.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "tests/secrets/SecretsTestSupport.h"
#include "tests/support/KeptSecret.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Keychain = SecretStore::Keychain;
using Status = SecretStore::Status;

// A fixed id, so that the profile's service name can be written out in full below. It is in upper
// case here and appears in lower case in that name.
const QUuid otherProfile("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const QString service = "com.vandrelstudio.vandrelstore.credentials";
const QString metaService = "com.vandrelstudio.vandrelstore.credentials.meta";

// The keyring account for an id: upper case without braces, whereas QUuid writes lower case.
// Seeded items must use this form or the lookups will not find them.
QString account(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

class CredentialSyncTest : public secretstest::StoreFilesTest
{
protected:
    void TearDown() override
    {
        StoreFilesTest::TearDown();
        // Some tests install a lookup that outlives the test object. Clearing it keeps a later
        // test from asking the keyring through a lookup it did not install.
        CredentialSecretLookup::install(nullptr);
    }

    std::unique_ptr<ModelContainer> openStore() { return StoreFilesTest::openStore("s.store"); }
    // Puts a record straight into the keyring without publishMeta, so neither the sync switch nor
    // the rule that skips GitHub credentials applies. That lets a test present records this
    // computer would not have published.
    void seedMeta(const CredentialSync::Meta &meta)
    {
        secrets->seed(Keychain::dataProtection,
            {metaService, account(meta.id), QJsonDocument(toJson(meta).toObject()).toJson(), true});
    }
};

TEST_F(CredentialSyncTest, SecretsAreScopedToTheProfile)
{
    const QUuid id = QUuid::createUuid();
    CredentialSync::writeSecret("p8 key", id);
    auto items = secrets->allItems(Keychain::dataProtection);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].service, service);
    EXPECT_EQ(items[0].account, account(id));
    EXPECT_EQ(items[0].data, "p8 key");
    EXPECT_TRUE(items[0].synchronizable) << "a missing sync setting counts as on";

    ProfileSpace::setCurrent(ProfileSpace(otherProfile));
    // The same id has no secret in the other profile, because the service name differs and not the
    // account.
    EXPECT_EQ(testsupport::keptSecret(id), std::nullopt);
    CredentialSync::writeSecret("other key", id);
    EXPECT_EQ(secrets->allItems(Keychain::dataProtection).last().service,
        service + ".profile.3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    // Going back to the default profile must show the first value: the write under the same id in
    // the other profile did not replace it.
    ProfileSpace::setCurrent(ProfileSpace());
    EXPECT_EQ(testsupport::keptSecret(id), QByteArray("p8 key"));
}

TEST_F(CredentialSyncTest, TheSyncSettingDecidesTheSynchronisableFlag)
{
    const QUuid id = QUuid::createUuid();
    // QVariant would turn the text "false" into a false Boolean, so this holds only if the
    // setting's stored type is checked before its value.
    UserDefaults::standard().setValue("credentialSyncEnabled", "false"); // text, not a Boolean: on
    EXPECT_TRUE(CredentialSync::isSyncEnabled());
    CredentialSync::writeSecret("v1", id);
    EXPECT_TRUE(secrets->allItems(Keychain::dataProtection).first().synchronizable);

    UserDefaults::standard().setValue("credentialSyncEnabled", false);
    EXPECT_FALSE(CredentialSync::isSyncEnabled());
    CredentialSync::writeSecret("v2", id);
    // The second write replaces the first item, flag included. A copy left beside it would still
    // be marked synchronisable and hold the old value.
    const auto items = secrets->allItems(Keychain::dataProtection);
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(items[0].synchronizable);
    EXPECT_EQ(items[0].data, "v2");

    // The setting is per profile.
    ProfileSpace::setCurrent(ProfileSpace(otherProfile));
    // The false stored above belongs to the default profile. The other one has no setting, and a
    // missing setting means on.
    EXPECT_TRUE(CredentialSync::isSyncEnabled());
}

TEST_F(CredentialSyncTest, LegacySecretsMoveAcrossOnFirstUse)
{
    const QUuid id = QUuid::createUuid();
    secrets->seed(Keychain::legacy, {service, account(id), "old token", false});
    // keptSecret looks in one keychain, the data protection one unless told otherwise, and moves
    // nothing. It can therefore show the state before and after lookupSecret, which does the move.
    EXPECT_EQ(testsupport::keptSecret(id), std::nullopt);
    EXPECT_EQ(CredentialSync::lookupSecret(id), SecretRead<QByteArray>::found("old token"));
    EXPECT_EQ(testsupport::keptSecret(id), QByteArray("old token"));
    EXPECT_TRUE(secrets->allItems(Keychain::legacy).isEmpty());
    EXPECT_EQ(CredentialSync::lookupSecret(QUuid::createUuid()), SecretRead<QByteArray>::none());

    // A failed move still reports the secret, and the legacy copy stays.
    const QUuid stuck = QUuid::createUuid();
    secrets->seed(Keychain::legacy, {service, account(stuck), "legacy", false});
    // Reads still work and just the write into the new keychain is refused. Deleting the legacy
    // copy before that write had succeeded would lose the secret.
    secrets->setFailure(InMemorySecretStore::Operation::write, Status::locked);
    EXPECT_EQ(CredentialSync::lookupSecret(stuck), SecretRead<QByteArray>::found("legacy"));
    EXPECT_EQ(testsupport::keptSecret(stuck, Keychain::legacy), QByteArray("legacy"));
}

// Once the lookup is installed, a credential's completeness depends on the keyring. Asking for it
// is also a real read: a secret found in the legacy keychain is moved across by the question
// alone.
TEST_F(CredentialSyncTest, CredentialCompletenessAsksTheKeyring)
{
    CredentialSync::installSecretLookup();
    auto play = CredentialSet::make("Play", CredentialType::googlePlay);
    EXPECT_EQ(play->completeness(), CredentialSet::Completeness::incomplete);
    secrets->seed(Keychain::legacy, {service, account(play->id()), "{json}", false});
    EXPECT_EQ(play->completeness(), CredentialSet::Completeness::complete);
    EXPECT_EQ(testsupport::keptSecret(play->id()), QByteArray("{json}"));
}

TEST_F(CredentialSyncTest, WriteAndDeleteReportKeyringFailures)
{
    const QUuid id = QUuid::createUuid();
    // Stored before the failure is set, so that the refused write has an older value it must leave
    // intact.
    CredentialSync::writeSecret("kept", id);
    secrets->setFailure(InMemorySecretStore::Operation::write, Status::unavailable);
    try {
        CredentialSync::writeSecret("new", id);
        ADD_FAILURE() << "a refused write must be reported";
    } catch (const SecretStoreError &error) {
        EXPECT_EQ(error.status(), Status::unavailable);
        // "new" is the secret being written; the message shown to the user must not repeat it.
        EXPECT_FALSE(error.userMessage().contains("new"));
    }
    EXPECT_EQ(testsupport::keptSecret(id), QByteArray("kept"));
    secrets->setFailure(InMemorySecretStore::Operation::write, Status::success);

    EXPECT_NO_THROW(CredentialSync::deleteSecret(QUuid::createUuid())) << "nothing to delete is fine";
    // The id still has a stored secret here, so a removal is really attempted and its failure has
    // to reach the caller.
    secrets->setFailure(InMemorySecretStore::Operation::remove, Status::failed);
    EXPECT_THROW(CredentialSync::deleteSecret(id), SecretStoreError);
    secrets->setFailure(InMemorySecretStore::Operation::remove, Status::success);
    // A copy in each keychain. If the delete left the legacy one, the next lookupSecret would find
    // it and move it back.
    secrets->seed(Keychain::legacy, {service, account(id), "legacy", false});
    CredentialSync::deleteSecret(id);
    EXPECT_EQ(testsupport::keptSecret(id), std::nullopt);
    EXPECT_EQ(testsupport::keptSecret(id, Keychain::legacy), std::nullopt);
}

// The ways a keyring can fail to answer, each put on the in-memory keyring. `readsOnly` fails the
// reads alone, so writes still go through: the case where taking a failed read for a missing
// secret would do harm.
struct Silence
{
    const char *name;
    Status status;
    // Called with true to bring the failure on and with false to lift it, so one keyring can go
    // through the whole list in turn.
    std::function<void(InMemorySecretStore &, bool)> apply;
};

// The list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid for every loop over it.
const std::vector<Silence> &silences()
{
    static const std::vector<Silence> all {
        {"locked", Status::locked, [](InMemorySecretStore &s, bool on) { s.setLocked(on); }},
        {"not answering", Status::notAnswering, [](InMemorySecretStore &s, bool on) { s.setNotAnswering(on); }},
        {"reads fail", Status::failed,
            [](InMemorySecretStore &s, bool on) {
                // Both kinds of read fail, looking up one item and listing them; setting success
                // lifts the failure again.
                for (auto op : {InMemorySecretStore::Operation::find, InMemorySecretStore::Operation::list})
                    s.setFailure(op, on ? Status::failed : Status::success);
            }},
        {"reads unavailable", Status::unavailable,
            [](InMemorySecretStore &s, bool on) {
                for (auto op : {InMemorySecretStore::Operation::find, InMemorySecretStore::Operation::list})
                    s.setFailure(op, on ? Status::unavailable : Status::success);
            }},
    };
    return all;
}

// Guards the difference between "there is no secret" and "the keyring did not answer". Taking the
// second for the first would report a kept key as missing, or let an old legacy copy replace the
// current one.
TEST_F(CredentialSyncTest, AKeyringThatCannotAnswerIsNeverAMissingSecret)
{
    CredentialSync::installSecretLookup();
    for (const Silence &silence : silences()) {
        SCOPED_TRACE(silence.name);
        const QUuid id = QUuid::createUuid();
        // The two keychains hold different values, so a wrong move would show: "outdated" would
        // stand where "current" was.
        secrets->seed(Keychain::dataProtection, {service, account(id), "current", true});
        secrets->seed(Keychain::legacy, {service, account(id), "outdated", false});
        silence.apply(*secrets, true);
        const auto read = CredentialSync::lookupSecret(id);
        EXPECT_TRUE(read.cannotTell());
        EXPECT_EQ(read.status(), silence.status);
        EXPECT_EQ(read.describe(), SecretStore::describe(silence.status));
        for (const auto keychain : {Keychain::dataProtection, Keychain::legacy})
            EXPECT_EQ(CredentialSync::lookupSecretIn(keychain, id), SecretRead<QByteArray>::cannotTell(silence.status));
        // Completeness asks the same read: a kept key is neither incomplete nor complete.
        const auto credential = CredentialSet::make("Play", CredentialType::googlePlay, QDateTime::currentDateTimeUtc(), id);
        EXPECT_EQ(CredentialSync::completeness(*credential), SecretPresence::cannotTell(silence.status));
        EXPECT_EQ(credential->completeness(), CredentialSet::Completeness::cannotTell);
        // The failure is lifted before the stored values are checked, as those checks need a
        // keyring that answers.
        silence.apply(*secrets, false);
        // The legacy copy was not moved over the secret the keyring could not show.
        EXPECT_EQ(testsupport::keptSecret(id), QByteArray("current"));
        EXPECT_EQ(testsupport::keptSecret(id, Keychain::legacy), QByteArray("outdated"));
        EXPECT_EQ(CredentialSync::lookupSecret(id), SecretRead<QByteArray>::found("current"));
    }
    EXPECT_EQ(CredentialSync::lookupSecret(QUuid::createUuid()), SecretRead<QByteArray>::none()) << "none is none";
}

// The setup leaves restoring work in both directions: a remote credential with a record and a
// secret but no row, and a local one with a row and a secret but no record. A run that went ahead
// despite the silence would therefore change something that can be seen.
TEST_F(CredentialSyncTest, RestoringWaitsForAKeyringThatCannotAnswer)
{
    auto container = openStore();
    ModelContext &context = *container->mainContext();
    auto localOnly = CredentialSet::make("Local", CredentialType::googlePlay);
    context.insert(localOnly);
    context.save();
    auto remote = CredentialSet::make("From another computer", CredentialType::appStoreConnect);
    seedMeta(CredentialSync::Meta::from(*remote));
    secrets->seed(Keychain::dataProtection, {service, account(remote->id()), "remote key", true});
    // Seeded as not synchronisable. Publishing this credential would rewrite its secret with the
    // flag on, which the comparison with the earlier items would catch.
    secrets->seed(Keychain::dataProtection, {service, account(localOnly->id()), "local key", false});
    const QList<SecretStore::Item> before = secrets->allItems(Keychain::dataProtection);

    for (const Silence &silence : silences()) {
        SCOPED_TRACE(silence.name);
        silence.apply(*secrets, true);
        EXPECT_EQ(CredentialSync::restoreMissingCredentials(context), silence.status);
        silence.apply(*secrets, false);
        EXPECT_EQ(context.fetch<CredentialSet>().size(), 1) << "no row is made";
        const QList<SecretStore::Item> after = secrets->allItems(Keychain::dataProtection);
        // Asserted, not just expected, because the loop below uses the same index in both lists.
        ASSERT_EQ(after.size(), before.size()) << "nothing is published";
        for (qsizetype i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].synchronizable, before[i].synchronizable) << "nothing is rewritten";
    }

    // Once the keyring answers, the same call does its work.
    EXPECT_EQ(CredentialSync::restoreMissingCredentials(context), Status::success);
    EXPECT_TRUE(context.find<CredentialSet>(remote->id()));
    QSet<QString> published;
    for (const auto &record : CredentialSync::readAllMeta())
        published.insert(record.name);
    EXPECT_TRUE(published.contains("Local"));
}

// The twelve are id, name, type and creation time, three App Store Connect values, four GitHub
// values and the time of the last check. All are filled in so that one dropped on the way through
// JSON or through a credential breaks an equality below.
TEST_F(CredentialSyncTest, MetaRecordsCarryAllTwelveValues)
{
    auto credential = CredentialSet::make(
        "ASC", CredentialType::appStoreConnect, QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 250), Qt::UTC));
    credential->setAscKeyID(QString("KEY"));
    credential->setAscIssuerID(QString("ISSUER"));
    credential->setAscTeamName(QString("Team"));
    credential->setGithubLogin(QString("octo"));
    credential->setGithubUserID(583231);
    credential->setGithubAuthModeRaw(QString("oauth"));
    credential->setGithubTokenExpiresAt(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    credential->setLastVerifiedAt(QDateTime(QDate(2024, 6, 1), QTime(8, 30), Qt::UTC));
    const auto meta = CredentialSync::Meta::from(*credential);
    const QJsonObject json = toJson(meta).toObject();
    EXPECT_EQ(json["id"], QJsonValue(account(credential->id())));
    EXPECT_EQ(json["type"], QJsonValue("appStoreConnect"));
    EXPECT_EQ(fromJson<CredentialSync::Meta>(json), meta);
    // The other way round: a credential made from the record must yield the same record, so
    // makeCredential has to carry over each value.
    EXPECT_EQ(CredentialSync::Meta::from(*meta.makeCredential()), meta);

    const auto bare = CredentialSync::Meta::from(*CredentialSet::make("Play", CredentialType::googlePlay));
    // Values that are not set are left out instead of being written as null. QJsonObject returns
    // its keys sorted, hence the alphabetical list.
    EXPECT_EQ(toJson(bare).toObject().keys(), QStringList({"createdAt", "id", "name", "type"}));
    QJsonObject broken = json;
    // createdAt is one of the four keys that even a bare record has, and decoding without it must
    // fail, not fill in a time.
    broken.remove("createdAt");
    EXPECT_THROW(fromJson<CredentialSync::Meta>(broken), JsonDecodeError);
    broken = json;
    // The type must match a known spelling exactly; an unknown one is an error and not a default.
    broken["type"] = "GitHub";
    EXPECT_THROW(fromJson<CredentialSync::Meta>(broken), JsonDecodeError);
}

// Covers the cases side by side: a row with a record already, a local row without one, and remote
// records with a secret, without a secret, and for GitHub. Just the remote credential that is not
// GitHub's and has its secret gains a row.
TEST_F(CredentialSyncTest, RestoringMakesMissingCredentialsAndPublishesLocalOnes)
{
    auto container = openStore();
    ModelContext &context = *container->mainContext();
    auto existing = CredentialSet::make("Existing", CredentialType::appStoreConnect);
    auto localOnly = CredentialSet::make("Local", CredentialType::googlePlay);
    auto github = CredentialSet::make("GitHub", CredentialType::github);
    context.insert(existing);
    context.insert(localOnly);
    context.insert(github);
    context.save();

    auto remote = CredentialSet::make("From another computer", CredentialType::appStoreConnect);
    remote->setAscKeyID(QString("K"));
    auto remoteWithoutSecret = CredentialSet::make("No secret yet", CredentialType::googlePlay);
    auto remoteGitHub = CredentialSet::make("Remote GitHub", CredentialType::github);
    for (const auto &credential : {existing, remote, remoteWithoutSecret, remoteGitHub})
        seedMeta(CredentialSync::Meta::from(*credential));
    // A record that cannot be decoded, with a number for its id and the other fields absent. It
    // must be passed over without stopping the restore of the rest.
    secrets->seed(Keychain::dataProtection, {metaService, "BROKEN", "{\"id\":1}", true});
    // This secret lies in the legacy keychain alone, and it must still count as present when
    // deciding whether to restore the credential.
    secrets->seed(Keychain::legacy, {service, account(remote->id()), "remote key", false});
    secrets->seed(Keychain::dataProtection, {service, account(remoteGitHub->id()), "token", true});
    secrets->seed(Keychain::dataProtection, {service, account(localOnly->id()), "local key", false});

    CredentialSync::restoreMissingCredentials(context);

    QStringList names;
    for (const auto &credential : context.fetch<CredentialSet>())
        names << credential->name();
    names.sort();
    // "Existing" has both a row and a record, so a restore that did not match them by id would
    // list it twice. "No secret yet" and "Remote GitHub" must be absent.
    EXPECT_EQ(names, QStringList({"Existing", "From another computer", "GitHub", "Local"}));
    EXPECT_EQ(context.find<CredentialSet>(remote->id())->ascKeyID(), QString("K"));
    EXPECT_FALSE(context.hasChanges()) << "restored rows are saved";

    // The local Play credential is published and its secret rewritten as synchronisable; the
    // GitHub one is not published.
    QSet<QString> published;
    for (const auto &record : CredentialSync::readAllMeta())
        published.insert(record.name);
    EXPECT_TRUE(published.contains("Local"));
    EXPECT_FALSE(published.contains("GitHub"));
    for (const auto &item : secrets->allItems(Keychain::dataProtection)) {
        if (item.service == service && item.account == account(localOnly->id())) {
            EXPECT_TRUE(item.synchronizable);
        }
    }

    // Nothing happens at all while sync is off.
    UserDefaults::standard().setValue("credentialSyncEnabled", false);
    // The row goes, but its record and secret stay in the keyring. With sync on the next call
    // would make the row again, so its absence afterwards is due to the switch.
    context.remove(context.find<CredentialSet>(remote->id()).get());
    context.save();
    CredentialSync::restoreMissingCredentials(context);
    EXPECT_FALSE(context.find<CredentialSet>(remote->id()));
}

} // namespace

TEST_F(CredentialSyncTest, PublishingSkipsGitHubAndRespectsTheSwitch)
{
    const auto github = CredentialSet::make("gh", CredentialType::github);
    const auto play = CredentialSet::make("play", CredentialType::googlePlay);
    // No sync setting is stored yet, which counts as on, so it is the credential's type that keeps
    // this one out.
    CredentialSync::publishMeta(*github);
    EXPECT_TRUE(CredentialSync::readAllMeta().isEmpty());

    UserDefaults::standard().setValue("credentialSyncEnabled", false);
    CredentialSync::publishMeta(*play);
    EXPECT_TRUE(CredentialSync::readAllMeta().isEmpty());

    UserDefaults::standard().setValue("credentialSyncEnabled", true);
    CredentialSync::publishMeta(*play);
    const auto records = CredentialSync::readAllMeta();
    // Exactly one record: the call made while sync was off left nothing behind to be published
    // later.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0], CredentialSync::Meta::from(*play));
}
