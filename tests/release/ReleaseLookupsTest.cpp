/*
 * Covers the questions asked before a release: which targets belong to a project, which store key
 * applies, and what is still missing. A target's needs are worked out from its own fields, the
 * credentials passed in, and secrets kept in the keyring. Three outcomes are kept apart
 * throughout: found, none, and cannot tell because the keyring is locked or silent. Only a
 * definite none may be listed as missing or clear a remembered choice. The tests change the fake
 * secret store to bring about each outcome.
 */
#include "tests/release/ReleaseRunnerTestSupport.h"

#include "app/model/ProfileSpace.h"
#include "tests/support/KeptSecret.h"

#include "app/model/Project.h"

using namespace releasetest;

namespace {

// Uses the base fixture as it is; the secret store it provides is what several tests lock, silence
// or seed.
class ReleaseLookupsTest : public ReleaseTest
{
};

using Store = SecretRead<std::shared_ptr<CredentialSet>>;

} // namespace

TEST_F(ReleaseLookupsTest, NeedsDecodeFromTheirNamesInTableOrder)
{
    // The order matters as much as the spelling, because the loop compares by position. A need
    // that is added, renamed or moved has to be changed here too.
    const QStringList names {"appStoreConnectKey", "playServiceAccount", "distributionCertificate", "provisioningProfile",
        "appleTeamID", "androidKeystore"};
    // Stops the test on a size mismatch, since the loop indexes both lists by the same number.
    ASSERT_EQ(allCases<ReleaseNeed>().size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rawValue(allCases<ReleaseNeed>()[i]), names[i]);
        EXPECT_EQ(fromRaw<ReleaseNeed>(names[i]), allCases<ReleaseNeed>()[i]);
    }
    // Decoding is case-sensitive; a capital first letter is enough to make the name unknown.
    EXPECT_EQ(fromRaw<ReleaseNeed>(u"AppStoreConnectKey"), std::nullopt);
    EXPECT_EQ(ReleaseNeeds::credentialType(ReleaseNeed::playServiceAccount), CredentialType::googlePlay);
    // A team ID is a field of the target, not a credential, so no credential type belongs to it.
    EXPECT_EQ(ReleaseNeeds::credentialType(ReleaseNeed::appleTeamID), std::nullopt);
    EXPECT_EQ(ReleaseNeeds::helpLink(ReleaseNeed::provisioningProfile)->url.path(), "/account/resources/profiles/list");
    EXPECT_EQ(ReleaseNeeds::helpLink(ReleaseNeed::androidKeystore), std::nullopt);
}

TEST_F(ReleaseLookupsTest, ProjectTargetsKeepOrderAndReadyOnesAreSetUp)
{
    auto project = Project::make(QStringLiteral("Demo"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
    auto mine = target(ReleasePlatform::ios);
    mine->setProjectID(project->id());
    // In the right project but never set up: it has to be listed among the targets and left out of
    // the ready ones.
    auto unready = target(ReleasePlatform::android);
    unready->setProjectID(project->id());
    unready->setLastSetupAt(std::nullopt);
    auto other = target(ReleasePlatform::ios);
    other->setProjectID(QUuid::createUuid());
    auto loose = target(ReleasePlatform::ios);
    // The foreign target stands first and the loose one between the two matches, so the result
    // also shows that filtering keeps the given order.
    const ReleaseRunner::Targets all {other, mine, loose, unready};
    EXPECT_EQ(ReleaseRunner::targets(*project, all), (ReleaseRunner::Targets {mine, unready}));
    EXPECT_EQ(ReleaseRunner::readyTargets(*project, all), (ReleaseRunner::Targets {mine}));
}

TEST_F(ReleaseLookupsTest, StoreCredentialFallsBackToTheOnlyUsableOne)
{
    auto apple = target(ReleasePlatform::ios);
    auto play = storeKey(CredentialType::googlePlay, "{}");
    auto first = storeKey(CredentialType::appStoreConnect);
    auto incomplete = storeKey(CredentialType::appStoreConnect);
    // Without an issuer ID this key can't be used, which leaves first as the only candidate.
    incomplete->setAscIssuerID(std::nullopt);

    // The stored choice points at a Play key, which can't serve an iOS target.
    apple->setStoreCredentialID(play->id());
    EXPECT_EQ(ReleaseRunner::storeCredential(*apple, {play, first, incomplete}), Store::found(first)) << "wrong type falls back";

    // With two usable keys nothing is guessed: the result is none, and the key is listed as a need
    // until one is chosen.
    auto second = storeKey(CredentialType::appStoreConnect);
    EXPECT_EQ(ReleaseRunner::storeCredential(*apple, {play, first, second}), Store::none()) << "two to choose from";
    EXPECT_EQ(ReleaseRunner::needs(*apple, {play, first, second}).missing.first(), ReleaseNeed::appStoreConnectKey);

    apple->setStoreCredentialID(second->id());
    EXPECT_EQ(ReleaseRunner::storeCredential(*apple, {play, first, second}), Store::found(second)) << "the stored choice";

    // A chosen key whose secret is gone: the lookup falls back, the API access keeps the choice.
    CredentialSync::deleteSecret(second->id());
    EXPECT_EQ(ReleaseRunner::storeCredential(*apple, {first, second}), Store::found(first));
    EXPECT_TRUE(ReleaseRunner::ascAccess(nullptr, apple.get(), {first, second}).isNone());
}

TEST_F(ReleaseLookupsTest, NeedsOfAppleAndAndroidTargets)
{
    auto apple = target(ReleasePlatform::ios);
    auto key = storeKey(CredentialType::appStoreConnect);
    struct Row
    {
        const char *name;
        std::optional<QString> teamID;
        std::optional<QString> teamName;
        bool withKey;
        QList<ReleaseNeed> needs;
    };
    // The key's team name stands in for a missing team ID, so either one is enough. Spaces and
    // tabs alone count as empty in both. Without a key there's no team name to fall back on, so
    // both needs are reported, the key first.
    const QList<Row> rows {
        {"nothing", std::nullopt, std::nullopt, false, {ReleaseNeed::appStoreConnectKey, ReleaseNeed::appleTeamID}},
        {"blank team, blank team name", QStringLiteral("   "), QStringLiteral(" \t "), true, {ReleaseNeed::appleTeamID}},
        {"team name alone", std::nullopt, QStringLiteral("TEAM"), true, {}},
        {"team alone", QStringLiteral("ABCDEF1234"), std::nullopt, true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both fields are set anew in each row, because the target and the key are shared by all
        // of them.
        apple->setTeamID(row.teamID);
        key->setAscTeamName(row.teamName);
        EXPECT_EQ(ReleaseRunner::needs(*apple, row.withKey ? ReleaseRunner::Credentials {key} : ReleaseRunner::Credentials {}),
            (ReleaseRunner::Needs {row.needs, std::nullopt}));
    }

    auto android = target(ReleasePlatform::android);
    auto play = storeKey(CredentialType::googlePlay, "{}");
    EXPECT_EQ(ReleaseRunner::needs(*android, {play}).missing, (QList<ReleaseNeed> {ReleaseNeed::androidKeystore}));
    // A keystore that is stored but has no key password counts as missing, just like none at all.
    ReleaseKeystore lacking = keystore();
    lacking.keyPassword.clear();
    lacking.save(android->id());
    EXPECT_EQ(ReleaseRunner::needs(*android, {play}).missing, (QList<ReleaseNeed> {ReleaseNeed::androidKeystore}));
    keystore().save(android->id());
    EXPECT_TRUE(ReleaseRunner::needs(*android, {play}).isReady());
    // The keystore is complete by now, so only the Play key is left to ask for.
    EXPECT_EQ(ReleaseRunner::needs(*android, {}).missing, (QList<ReleaseNeed> {ReleaseNeed::playServiceAccount}));
}

TEST_F(ReleaseLookupsTest, NeedsTheKeyringCannotTellAreNeverListedAsMissing)
{
    auto android = target(ReleasePlatform::android);
    auto play = storeKey(CredentialType::googlePlay, "{}");
    // Everything is complete before the store is disturbed. The needs can therefore only be held
    // up by the keyring, not by a real gap.
    keystore().save(android->id());
    auto apple = target(ReleasePlatform::ios);
    auto key = storeKey(CredentialType::appStoreConnect); // its team name is the only team ID
    using Status = SecretStore::Status;
    struct Row
    {
        const char *name;
        Status status;
        // Switches the fault on and off, so one loop body can test both kinds.
        std::function<void(bool)> set;
    };
    const QList<Row> rows {
        {"locked", Status::locked, [this](bool on) { secrets->setLocked(on); }},
        {"silent", Status::notAnswering, [this](bool on) { secrets->setNotAnswering(on); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        row.set(true);
        // The list of missing needs is empty and only the status is set, so the user isn't asked
        // for something that may well be there.
        const ReleaseRunner::Needs waiting {{}, row.status};
        EXPECT_EQ(ReleaseRunner::needs(*android, {play}), waiting) << "neither the key nor the keystore is missing";
        EXPECT_EQ(ReleaseRunner::needs(*apple, {key}), waiting) << "the key's team name cannot be told either";
        EXPECT_EQ(ReleaseRunner::storeCredential(*android, {play}), Store::cannotTell(row.status));
        EXPECT_EQ(ReleaseRunner::ascAccess(nullptr, apple.get(), {key}).status(), row.status);
        // Sets the confirmation by hand, so the next call has something it could wrongly clear.
        android->setPlayPermissionConfirmedFor(play->id());
        ReleaseRunner::rememberStoreCredential(*android, {play}, nullptr);
        EXPECT_EQ(android->playPermissionConfirmedFor(), play->id()) << "a confirmation is not dropped on a doubt";
        // Ends the fault before the last two checks, which show that nothing was lost. It also
        // gives the next row a working store.
        row.set(false);
        EXPECT_TRUE(ReleaseRunner::needs(*android, {play}).isReady());
        EXPECT_TRUE(ReleaseRunner::needs(*apple, {key}).isReady());
    }
}

// A kept keystore that cannot be read is asked for, so the needs sheet can name it and replace it:
// the release is not held on the keyring, which did answer.
TEST_F(ReleaseLookupsTest, ADamagedKeystoreIsANeedNotAKeyringDoubt)
{
    auto android = target(ReleasePlatform::android);
    auto play = storeKey(CredentialType::googlePlay, "{}");
    // Secrets are filed under the target's id, without braces and in upper case. With another
    // spelling the seeded bytes wouldn't be found, and the keystore would count as missing for the
    // wrong reason.
    const QString account = android->id().toString(QUuid::WithoutBraces).toUpper();
    // The first value is valid JSON that still doesn't make a usable keystore; the second breaks
    // off in the middle of a name.
    for (const QByteArray &bytes : {QByteArray(R"({"jksBase64":"a","storePassword":"b","keyPassword":"c"})"),
             QByteArray(R"({"jksBase64":"a","storePass)")}) {
        SCOPED_TRACE(bytes.toStdString());
        // Seeds the bytes directly, because saving a ReleaseKeystore couldn't produce the cut-off
        // text.
        secrets->seed(SecretStore::Keychain::dataProtection,
            {ProfileSpace::currentScopedKey(CredentialSync::secretService()), account, bytes, true});
        // The empty status is the point here: the keyring did answer, so this is a need and not a
        // doubt.
        EXPECT_EQ(ReleaseRunner::needs(*android, {play}),
            (ReleaseRunner::Needs {{ReleaseNeed::androidKeystore}, std::nullopt}));
    }
}

TEST_F(ReleaseLookupsTest, RememberingThePlayPermissionFollowsTheStoreCredential)
{
    auto android = target(ReleasePlatform::android);
    auto play = storeKey(CredentialType::googlePlay, "{}");
    // With a single usable Play key, remembering it also confirms the permission for that key.
    ReleaseRunner::rememberStoreCredential(*android, {play}, nullptr);
    EXPECT_EQ(android->playPermissionConfirmedFor(), play->id());
    // Here there's surely no key, so the confirmation is dropped. When the keyring can't tell,
    // it's kept, as the test with the locked store shows.
    ReleaseRunner::rememberStoreCredential(*android, {}, nullptr);
    EXPECT_EQ(android->playPermissionConfirmedFor(), std::nullopt);
}

TEST_F(ReleaseLookupsTest, AppStoreAccessForAProjectOrItsTarget)
{
    auto project = Project::make(QStringLiteral("Demo"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), {});
    project->setBundleID(QStringLiteral("com.example.project"));
    auto key = storeKey(CredentialType::appStoreConnect, "PEM TEXT");
    auto apple = target(ReleasePlatform::ios);

    // Both the project and the target have a bundle ID, and the target's is used. Without a
    // target, the project's takes its place.
    const auto forTarget = ReleaseRunner::ascAccess(project.get(), apple.get(), {key});
    ASSERT_TRUE(forTarget.isFound());
    EXPECT_EQ(forTarget.value(), (ReleaseRunner::ASCAccess {"KEY123", "issuer-1", "PEM TEXT", "com.example.demo"}));
    EXPECT_EQ(ReleaseRunner::ascAccess(project.get(), nullptr, {key}).value().bundleID, "com.example.project");

    // An empty ID on the target isn't replaced by the project's, so no access results, even with a
    // usable key.
    apple->setBundleID(QString());
    EXPECT_TRUE(ReleaseRunner::ascAccess(project.get(), apple.get(), {key}).isNone()) << "an empty bundle ID stays";

    // A secret left only in the legacy keychain is moved across on the way.
    auto legacy = CredentialSet::make(QStringLiteral("Old key"), CredentialType::appStoreConnect);
    legacy->setAscKeyID(QStringLiteral("OLD"));
    legacy->setAscIssuerID(QStringLiteral("issuer"));
    // The legacy entry uses the plain service name, while the current store adds the profile's
    // scope to it.
    secrets->seed(SecretStore::Keychain::legacy, {CredentialSync::secretService(), legacy->id().toString(QUuid::WithoutBraces).toUpper(), "OLD PEM", false});
    // The project's own choice decides, although the other key in the list is usable too.
    project->setAscCredentialID(legacy->id());
    const auto moved = ReleaseRunner::ascAccess(project.get(), nullptr, {key, legacy});
    ASSERT_TRUE(moved.isFound());
    EXPECT_EQ(moved.value().privateKey, "OLD PEM");
    // Reads the secret back after the lookup, which proves that it was stored anew and not just
    // passed through.
    EXPECT_EQ(testsupport::keptSecret(legacy->id()), QByteArray("OLD PEM"));
}
