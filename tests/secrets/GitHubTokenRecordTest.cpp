/*
 * These tests save token records under a UUID in an in-memory secret store, then read them back or
 * inspect the raw items. Reading can yield a record, report damaged data, or first move an item
 * from the legacy keychain to the data protection one.
 */
#include "app/secrets/GitHubTokenRecord.h"

#include "app/model/ProfileSpace.h"
#include "tests/secrets/SecretsTestSupport.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using Keychain = SecretStore::Keychain;
const QString service = "com.vandrelstudio.vandrelstore.credentials";

class GitHubTokenBlobTest : public secretstest::InMemorySecretsTest
{
};

TEST_F(GitHubTokenBlobTest, RecordRoundTripsAndOptionalKeysStayOut)
{
    const QUuid id = QUuid::createUuid();
    const GitHubTokenBlob full {"gho_a", "ghr_b", QDateTime(QDate(2026, 5, 1), QTime(12, 0, 30), Qt::UTC)};
    full.save(id);
    EXPECT_EQ(GitHubTokenBlob::read(id).valueOrThrow(), full);
    // The date is written as seconds since 2001-01-01 UTC, not the Unix epoch: 9251 days × 86400 =
    // 799286400, plus 43230 for 12:00:30, gives 799329630.
    EXPECT_EQ(toJson(full).toObject().value("expiresAt").toDouble(), 799329630.0);

    const GitHubTokenBlob bare {"gho_c", std::nullopt, std::nullopt};
    // Unset optionals must leave their keys out entirely rather than write null.
    EXPECT_EQ(toJson(bare).toObject().keys(), QStringList {"accessToken"});
    bare.save(id);
    EXPECT_EQ(GitHubTokenBlob::read(id).valueOrThrow(), bare);
}

TEST_F(GitHubTokenBlobTest, PlainTokensAreNotRecords)
{
    const QUuid id = QUuid::createUuid();
    GitHubTokenBlob::savePlainToken("ghp_personal", id);
    EXPECT_EQ(secrets->allItems(Keychain::dataProtection).first().data, "ghp_personal");
    EXPECT_TRUE(GitHubTokenBlob::read(id).isDamaged()) << "a bare token is no record, and no missing one either";
    GitHubTokenBlob::savePlainToken("", id);
    EXPECT_EQ(secrets->allItems(Keychain::dataProtection).first().data, "");
}

TEST_F(GitHubTokenBlobTest, LegacyRecordIsMovedAcross)
{
    const QUuid id = QUuid::createUuid();
    // The seeded account is the UUID in upper case without braces, and the unknown "extra" key
    // must not stop decoding.
    secrets->seed(Keychain::legacy,
        {service, id.toString(QUuid::WithoutBraces).toUpper(), R"({"accessToken":"gho_x","extra":true})", false});
    const auto blob = GitHubTokenBlob::read(id).valueOrThrow();
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->accessToken, "gho_x");
    // The read itself performs the move, so afterwards the legacy item is gone and exactly one
    // item exists in the other keychain.
    EXPECT_TRUE(secrets->allItems(Keychain::legacy).isEmpty());
    EXPECT_EQ(secrets->allItems(Keychain::dataProtection).size(), 1);
}

} // namespace
