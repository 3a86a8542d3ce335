/*
 * Runs the calls that put release secrets on GitHub against a fake GitHub and a fake App Store
 * Connect, and compares what arrives with what is stored locally. A test first saves keystores,
 * certificates or profiles under a target's ID or a fixed slot, then runs a ReleaseRunner task and
 * reads the progress lines, the opened secrets and the recorded requests. A blocked release
 * surfaces as a NeedsInput error whose list says what the user must supply.
 */
#include "tests/release/ReleaseRunnerTestSupport.h"

#include "app/appstore/ASCAPI.h"
#include "app/appstore/ASCSigningManager.h"
#include "app/model/ProfileSpace.h"
#include "app/core/UserDefaults.h"
#include "app/release/SetupCheck.h"
#include "app/secrets/SigningRecords.h"
#include "app/secrets/SigningSlots.h"
#include "tests/support/FakeAppStoreConnect.h"

using namespace releasetest;
using testsupport::FakeResponse;

namespace {

// Adds the Apple side to the shared release fixture, which brings the fake GitHub and the progress
// lines.
class ReleaseSecretsTest : public ReleaseTest
{
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        // The base URL is read from user defaults, so it is set before a test body runs; without
        // it Apple requests would not reach the fake.
        UserDefaults::standard().setValue(ASCAPI::baseURLKey(), apple.baseUrl().toString());
    }

    // An App Store Connect key the fake accepts.
    std::shared_ptr<CredentialSet> appleKey()
    {
        // storeKey gives a key its own IDs, seen as KEY123 and issuer-1 in the iOS expectations of
        // the first test, so both are replaced with the pair the fake knows.
        auto key = storeKey(CredentialType::appStoreConnect, apple.privateKeyPEM().toUtf8());
        key->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
        key->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
        return key;
    }

    testsupport::FakeAppStoreConnect apple;
};

} // namespace

// expectedSecrets returns the names a platform needs in a fixed order, with nullopt where no value
// is held locally. A missing value therefore still shows up by name.
TEST_F(ReleaseSecretsTest, ExpectedSecretsReadTheKeyringByPlatform)
{
    auto android = target(ReleasePlatform::android);
    auto play = storeKey(CredentialType::googlePlay, R"({"type":"service_account"})");
    EXPECT_EQ(SetupCheck::expectedSecrets(*android, {play}),
        (QList<SetupCheck::Secret> {{"ANDROID_KEYSTORE_BASE64", std::nullopt}, {"ANDROID_KEY_ALIAS", std::nullopt},
            {"ANDROID_STORE_PASSWORD", std::nullopt}, {"ANDROID_KEY_PASSWORD", std::nullopt},
            {"PLAY_SERVICE_ACCOUNT_JSON", R"({"type":"service_account"})"}}));
    // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it, so these bytes are not
    // text. The secret then has no value, rather than one with replacement characters.
    auto notText = storeKey(CredentialType::googlePlay, QByteArray("\xc3\x28", 2));
    keystore().save(android->id());
    android->setStoreCredentialID(notText->id());
    EXPECT_EQ(SetupCheck::expectedSecrets(*android, {notText}).last().second, std::nullopt);
    EXPECT_EQ(SetupCheck::expectedSecrets(*android, {notText}).first().second, keystore().jksBase64);

    auto ios = target(ReleasePlatform::ios);
    EXPECT_EQ(SetupCheck::expectedSecrets(*ios, {}),
        (QList<SetupCheck::Secret> {{"ASC_KEY_ID", std::nullopt}, {"ASC_ISSUER_ID", std::nullopt}, {"ASC_API_KEY_BASE64", std::nullopt}}));
    // The key file travels in base64, so the three bytes PEM become UEVN, while the two IDs go as
    // they are.
    EXPECT_EQ(SetupCheck::expectedSecrets(*ios, {storeKey(CredentialType::appStoreConnect, "PEM")}),
        (QList<SetupCheck::Secret> {{"ASC_KEY_ID", "KEY123"}, {"ASC_ISSUER_ID", "issuer-1"}, {"ASC_API_KEY_BASE64", "UEVN"}}));
}

// Five names are expected. The alias is already on GitHub and the key password has no local value,
// so 5 - 2 = 3 are sent, and the password is left out without an error.
TEST_F(ReleaseSecretsTest, MissingSecretsAreSentSealedAndPresentOnesNot)
{
    auto android = target(ReleasePlatform::android);
    auto play = storeKey(CredentialType::googlePlay, R"({"client_email":"a@b"})");
    ReleaseKeystore noKeyPassword = keystore();
    noKeyPassword.keyPassword.clear();
    noKeyPassword.save(android->id());
    // Only the name is registered: GitHub lists secret names but does not give values back, so
    // presence alone decides what is skipped.
    github.addSecretName("ANDROID_KEY_ALIAS");

    runTask(ReleaseRunner::pushMissingSecrets(token(), android, {play}, progress()));
    EXPECT_EQ(lines, (QStringList {"Sending 3 missing secrets to GitHub, encrypted"}));
    EXPECT_EQ(github.secrets().keys(), (QStringList {"ANDROID_KEYSTORE_BASE64", "ANDROID_KEY_ALIAS", "ANDROID_STORE_PASSWORD",
                                          "PLAY_SERVICE_ACCOUNT_JSON"}));
    EXPECT_EQ(opened("ANDROID_KEYSTORE_BASE64"), keystore().jksBase64);
    EXPECT_EQ(opened("ANDROID_STORE_PASSWORD"), "store-pass");
    EXPECT_EQ(opened("PLAY_SERVICE_ACCOUNT_JSON"), R"({"client_email":"a@b"})");

    // All there: nothing more is sent and the public key is not fetched.
    lines.clear();
    github.addSecretName("ANDROID_KEY_PASSWORD");
    // Drops the requests of the first run, so that the single one counted below is the listing of
    // names.
    github.server().clearRequests();
    runTask(ReleaseRunner::pushMissingSecrets(token(), android, {play}, progress()));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(github.server().requests().size(), 1);
}

TEST_F(ReleaseSecretsTest, StoredSigningMaterialGoesUpWithoutAskingApple)
{
    auto ios = target(ReleasePlatform::ios);
    SigningCertificate certificate;
    certificate.p12Base64 = "cDEy";
    certificate.p12Password = "pw";
    // The certificate goes into a fixed slot that takes no target, whereas a profile is kept under
    // the target's own ID and a profile kind.
    certificate.save(SigningSlots::distributionCertificate());
    IOSProvisioningProfile {"cHJvZg==", "Demo Profile", std::nullopt}.save(ios->id(), AppleProfileKind::ios);

    runTask(ReleaseRunner::pushSigningSecretsIfMissing(token(), ios, {}, {}, progress()));
    EXPECT_EQ(lines, (QStringList {"Sending your signing certificate to GitHub, encrypted"}));
    EXPECT_EQ(ReleaseRunner::iosSigningSecretNames(), QStringList(github.secrets().keys()));
    EXPECT_EQ(opened("IOS_PROVISIONING_PROFILE_NAME"), "Demo Profile");
    EXPECT_TRUE(apple.server().requests().isEmpty());

    // Already on GitHub and only iOS devices: nothing beyond the listing.
    lines.clear();
    github.server().clearRequests();
    runTask(ReleaseRunner::pushSigningSecretsIfMissing(
        token(), ios, {}, {ReleaseWorkflowTemplate::Device::visionos}, progress()));
    EXPECT_EQ(github.server().requests().size(), 1);
    EXPECT_TRUE(lines.isEmpty());

    // Android returns at once.
    github.server().clearRequests();
    runTask(ReleaseRunner::pushSigningSecretsIfMissing(token(), target(ReleasePlatform::android), {}, {}, progress()));
    EXPECT_TRUE(github.server().requests().isEmpty());
}

// The same call runs with no key, with a key Apple turns down and with one it accepts. Nothing is
// saved beforehand, so no run can fall back on stored files.
TEST_F(ReleaseSecretsTest, SigningFromAppleAndItsRefusals)
{
    auto ios = target(ReleasePlatform::ios);
    auto key = appleKey();
    // No key at all: blocked on the key.
    const auto noKey = errorOf<ReleaseRunner::NeedsInput>(ReleaseRunner::pushSigningSecrets(token(), ios, {}, progress()));
    EXPECT_EQ(noKey.needs(), (QList<ReleaseNeed> {ReleaseNeed::appStoreConnectKey}));

    // A key without the role: the user supplies both files.
    apple.server().enqueue("GET", "/v1/certificates", FakeResponse::json(403, R"({"errors":[{"detail":"No role."}]})"));
    const auto refused = errorOf<ReleaseRunner::NeedsInput>(ReleaseRunner::pushSigningSecrets(token(), ios, {key}, progress()));
    EXPECT_EQ(refused.needs(), (QList<ReleaseNeed> {ReleaseNeed::distributionCertificate, ReleaseNeed::provisioningProfile}));

    // Allowed: certificate, bundle ID and profile come from Apple; the profile is kept here.
    lines.clear();
    // The queued 403 was used up by the call before, so the same key now gets the fake's normal
    // answers.
    runTask(ReleaseRunner::pushSigningSecrets(token(), ios, {key}, progress()));
    EXPECT_EQ(lines.first(), "Getting your signing certificate from Apple");
    EXPECT_TRUE(lines.contains("Checking the app is registered"));
    EXPECT_TRUE(lines.contains("Finding a provisioning profile"));
    EXPECT_EQ(lines.last(), "Sending your signing certificate to GitHub, encrypted");
    // Read back under the target's ID to prove that the profile saved is the profile sent. The
    // assert guards the dereferences after it.
    const auto kept = IOSProvisioningProfile::read(ios->id()).valueOrThrow();
    ASSERT_TRUE(kept && kept->isComplete());
    EXPECT_EQ(opened("IOS_PROVISIONING_PROFILE_BASE64"), kept->profileBase64);
    EXPECT_EQ(opened("IOS_DIST_P12_BASE64"), SigningCertificate::readDistribution().valueOrThrow()->p12Base64);
}

// A damaged certificate or profile record blocks the release on that need (the needs sheet names
// it and asks before replacing it), never on a keyring error, and Apple is not asked for one.
TEST_F(ReleaseSecretsTest, DamagedSigningRecordsAreNeedsAndAppleIsNotAsked)
{
    auto ios = target(ReleasePlatform::ios);
    auto key = appleKey();
    // The rows overwrite records beneath the classes that write them, so service and account must
    // be spelled as those classes do: a service scoped to the current profile space, and the
    // slot's UUID in upper case without braces. With another spelling the seed would make a second
    // record and the good one would still be read.
    const QString service = ProfileSpace::currentScopedKey(CredentialSync::secretService());
    const auto accountOf = [](const QUuid &slot) { return slot.toString(QUuid::WithoutBraces).toUpper(); };
    SigningCertificate certificate;
    certificate.p12Base64 = "cDEy";
    certificate.p12Password = "pw";
    certificate.save(SigningSlots::distributionCertificate());
    IOSProvisioningProfile {"cHJvZg==", "Demo Profile", std::nullopt}.save(ios->id(), AppleProfileKind::ios);
    struct Row
    {
        const char *name;
        QUuid slot;
        QByteArray bytes;
        ReleaseNeed need;
    };
    // The first row is valid JSON that lacks the password; the other two stop inside a string and
    // do not parse.
    const Row rows[] = {
        {"half a certificate", SigningSlots::distributionCertificate(), R"({"p12Base64":"cDEy"})",
            ReleaseNeed::distributionCertificate},
        {"a certificate cut short", SigningSlots::distributionCertificate(), R"({"p12Base64":"cD)",
            ReleaseNeed::distributionCertificate},
        {"a profile cut short", ios->id(), R"({"profileBase64":"cHJv)", ReleaseNeed::provisioningProfile},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Keeps the intact bytes so the end of the loop can put them back. Otherwise the
        // certificate damaged in the first row would still be a need in the profile row.
        QByteArray good;
        secrets->find(SecretStore::Keychain::dataProtection, service, accountOf(row.slot), good);
        secrets->seed(SecretStore::Keychain::dataProtection, {service, accountOf(row.slot), row.bytes, true});
        EXPECT_EQ(ReleaseRunner::signingNeeds(*ios), QList<ReleaseNeed> {row.need});
        const auto blocked
            = errorOf<ReleaseRunner::NeedsInput>(ReleaseRunner::pushSigningSecrets(token(), ios, {key}, progress()));
        EXPECT_EQ(blocked.needs(), QList<ReleaseNeed> {row.need});
        // A working key was passed, so asking Apple was possible. The block has to come before
        // that and before any secret is sent.
        EXPECT_TRUE(apple.server().requests().isEmpty());
        EXPECT_TRUE(github.secrets().isEmpty());
        secrets->seed(SecretStore::Keychain::dataProtection, {service, accountOf(row.slot), good, true});
    }
}

// The certificate the user chose as a .p12 file (kept without Apple's serial) is the one the
// release signs with while Apple lists it: a missing profile is made for it, and no new
// certificate is issued.
TEST_F(ReleaseSecretsTest, ACertificateChosenAsAFileIsNotReplacedByTheRelease)
{
    auto ios = target(ReleasePlatform::ios);
    auto key = appleKey();
    const ASCUploader::Credentials credentials {testsupport::FakeAppStoreConnect::keyID(),
        testsupport::FakeAppStoreConnect::issuerID(), apple.privateKeyPEM()};
    // Gets a certificate the fake really lists, then strips its serial and adds a file name so
    // that it looks like one picked from disk. The release can then no longer match it to Apple's
    // list by the stored serial.
    SigningCertificate chosen = runTask(ASCSigningManager::ensureDistributionCertificate(credentials, "Lumen", {})).stored;
    ASSERT_EQ(apple.issuedCertificates().size(), 1);
    chosen.ascSerialNumber.reset();
    chosen.fileName = "dist.p12";
    chosen.save(SigningSlots::distributionCertificate());

    runTask(ReleaseRunner::pushSigningSecrets(token(), ios, {key}, progress()));
    EXPECT_EQ(apple.issuedCertificates().size(), 1);
    EXPECT_EQ(apple.resourceIDs("certificates").size(), 1);
    EXPECT_TRUE(lines.contains("Reusing the certificate you already have"));
    EXPECT_EQ(SigningCertificate::readDistribution().valueOrThrow(), chosen);
    EXPECT_EQ(opened("IOS_DIST_P12_BASE64"), chosen.p12Base64);
}

// Only the installer password is missing, yet the .p12 goes again with it, because the two must
// come from one certificate. A password sent alone might not open the file already on GitHub,
// which cannot be read back to check. The two profile secrets are present and are not repeated.
TEST_F(ReleaseSecretsTest, MacInstallerGoesAgainWhenHalfOfItIsMissing)
{
    auto ios = target(ReleasePlatform::ios);
    auto key = appleKey();
    const QSet<QString> existing {"MAC_PROVISIONING_PROFILE_BASE64", "MAC_PROVISIONING_PROFILE_NAME", "MAC_INSTALLER_P12_BASE64"};
    runTask(ReleaseRunner::pushMacAndTVSigningSecrets(
        token(), ios, {key}, {ReleaseWorkflowTemplate::Device::macos}, existing, progress()));
    EXPECT_EQ(QStringList(github.secrets().keys()), (QStringList {"MAC_INSTALLER_P12_BASE64", "MAC_INSTALLER_P12_PASSWORD"}));
    EXPECT_EQ(opened("MAC_INSTALLER_P12_PASSWORD"), SigningCertificate::readMacInstaller().valueOrThrow()->p12Password);
    EXPECT_EQ(lines.last(), "Sending the Mac and Apple TV signing files to GitHub, encrypted");

    // Something of its own missing and no usable key: blocked on the key, even with the profile
    // stored here.
    IOSProvisioningProfile {"dHY=", "TV", std::nullopt}.save(ios->id(), AppleProfileKind::tv);
    const auto blocked = errorOf<ReleaseRunner::NeedsInput>(ReleaseRunner::pushMacAndTVSigningSecrets(
        token(), ios, {}, {ReleaseWorkflowTemplate::Device::tvos}, {}, progress()));
    EXPECT_EQ(blocked.needs(), (QList<ReleaseNeed> {ReleaseNeed::appStoreConnectKey}));
}

// Secrets are sent one by one in name order, and a failure ends the run without undoing anything.
// Here the third of four fails, so the first two stay and the fourth is never stored.
TEST_F(ReleaseSecretsTest, AFailedPutKeepsTheSecretsBeforeIt)
{
    auto ios = target(ReleasePlatform::ios);
    SigningCertificate certificate;
    certificate.p12Base64 = "cDEy";
    certificate.p12Password = "pw";
    certificate.save(SigningSlots::distributionCertificate());
    IOSProvisioningProfile {"cHJvZg==", "Demo Profile", std::nullopt}.save(ios->id(), AppleProfileKind::ios);
    github.server().enqueue("PUT", ".*/IOS_PROVISIONING_PROFILE_BASE64", FakeResponse::json(500, R"({"message":"down"})"));
    const auto error = errorOf<GitHubError>(ReleaseRunner::pushSigningSecrets(token(), ios, {}, progress()));
    EXPECT_EQ(error.status(), 500);
    EXPECT_EQ(QStringList(github.secrets().keys()), (QStringList {"IOS_DIST_P12_BASE64", "IOS_DIST_P12_PASSWORD"}));
}
