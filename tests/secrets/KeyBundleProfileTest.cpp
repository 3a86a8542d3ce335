#include "app/secrets/KeyBundleProfile.h"
#include "tests/support/KeptSecret.h"

#include "app/model/CredentialSet.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/CredentialSync.h"
#include "app/secrets/SigningSlots.h"
#include "tests/secrets/SecretsTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Keychain = SecretStore::Keychain;

const QString service = QStringLiteral("com.vandrelstudio.vandrelstore.credentials");
const QUuid receivingProfile(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));

QString account(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

class KeyBundleProfileTest : public secretstest::StoreFilesTest
{
};

} // namespace

TEST_F(KeyBundleProfileTest, ExportFromOneProfileRestoresIntoAnother)
{
    QByteArray file;
    const auto credential = CredentialSet::make(QStringLiteral("Team key"), CredentialType::appStoreConnect,
        QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC));
    credential->setAscKeyID(QStringLiteral("2X9R4HXF34"));
    credential->setLastVerifiedAt(QDateTime::currentDateTimeUtc());
    ReleaseTarget::Setup setup;
    setup.displayName = QStringLiteral("Mac app");
    const auto target = ReleaseTarget::make(setup);
    const QUuid macProfile = SigningSlots::provisioningProfile(target->id(), AppleProfileKind::mac);
    {
        auto store = openStore(QStringLiteral("a.store"));
        ModelContext &context = *store->mainContext();
        context.insert(credential);
        context.insert(target);
        context.save();
        CredentialSync::writeSecret("p8 key", credential->id());
        // Left by an older version in the legacy keychain: carried and moved on the way.
        secrets->seed(Keychain::legacy, {service, account(macProfile), "mac profile", false});
        CredentialSync::writeSecret("installer", SigningSlots::macInstallerCertificate());

        KeyBundleProfile profile(context, {[] { return SecretRead<QByteArray>::found("token"); }, nullptr});
        const KeyBundle::Payload payload = KeyBundle::gather(profile);
        EXPECT_EQ(payload.credentials.size(), 1);
        EXPECT_EQ(payload.secrets.size(), 3);
        EXPECT_EQ(testsupport::keptSecret(macProfile), QByteArray("mac profile"));
        EXPECT_EQ(testsupport::keptSecret(macProfile, SecretStore::Keychain::legacy), std::nullopt);
        file = KeyBundle::seal(payload, QStringLiteral("pw"));
    }

    ProfileSpace::setCurrent(ProfileSpace(receivingProfile));
    std::optional<QByteArray> restoredToken;
    {
        auto store = openStore(QStringLiteral("b.store"));
        KeyBundleProfile profile(*store->mainContext(),
            {[&] { return restoredToken ? SecretRead<QByteArray>::found(*restoredToken) : SecretRead<QByteArray>::none(); },
                [&](const QByteArray &token) { restoredToken = token; }});
        const auto result = KeyBundle::apply(KeyBundle::open(file, QStringLiteral("pw")), profile);
        EXPECT_EQ(result, (KeyBundle::ApplyResult {1, 3, true}));
        EXPECT_EQ(restoredToken, QByteArray("token"));
    }
    auto reopened = openStore(QStringLiteral("b.store"));
    const auto rows = reopened->mainContext()->fetch<CredentialSet>();
    ASSERT_EQ(rows.size(), 1) << "the new row was saved";
    EXPECT_EQ(rows[0]->id(), credential->id());
    EXPECT_EQ(rows[0]->ascKeyID(), QStringLiteral("2X9R4HXF34"));
    EXPECT_FALSE(rows[0]->lastVerifiedAt()) << "credentials come back unverified";
    EXPECT_EQ(testsupport::keptSecret(credential->id()), QByteArray("p8 key"));
    EXPECT_EQ(testsupport::keptSecret(macProfile), QByteArray("mac profile"));
}

TEST_F(KeyBundleProfileTest, WithoutATokenStoreNoTokenIsCarriedOrRestored)
{
    auto store = openStore(QStringLiteral("c.store"));
    KeyBundleProfile profile(*store->mainContext());
    EXPECT_TRUE(KeyBundle::gather(profile).isEmpty());
    KeyBundle::Payload payload;
    payload.claudeToken = QByteArray("token");
    // Not restored, and said so.
    EXPECT_EQ(KeyBundle::apply(payload, profile), (KeyBundle::ApplyResult {0, 0, false, 0, 0, true}));
}
