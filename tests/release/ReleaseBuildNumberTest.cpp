/*
 * Checks which build number ReleaseRunner::nextBuildNumber chooses from a requested number, the
 * target's last one and the builds Apple lists. A fake App Store Connect answers on a local
 * address, which the fixture writes into the app's settings before a test asks for a number. The
 * first test runs a table of cases and compares the number, the progress lines and whether Apple
 * was asked. The second makes the keyring unreadable and expects an error in place of a number,
 * then a correct number once the keyring answers again.
 */
#include "tests/release/ReleaseRunnerTestSupport.h"

#include "app/appstore/ASCAPI.h"
#include "app/core/UserDefaults.h"
#include "tests/support/FakeAppStoreConnect.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace releasetest;
using testsupport::FakeResponse;

namespace {

class ReleaseBuildNumberTest : public ReleaseTest
{
protected:
    void SetUp() override
    {
        ReleaseTest::SetUp();
        // The client takes its address from this setting, so it has to be in place before the
        // first query; otherwise the query wouldn't reach the fake server.
        UserDefaults::standard().setValue(ASCAPI::baseURLKey(), apple.baseUrl().toString());
        apple.addApp(QStringLiteral("com.example.demo"));
    }

    // App Store Connect lists these builds of the app.
    void appleHas(const QStringList &versions)
    {
        QJsonArray data;
        for (const QString &version : versions)
            data.append(QJsonObject {{"type", "builds"}, {"id", version}, {"attributes", QJsonObject {{"version", version}}}});
        // The empty links object names no further page, so this one answer is the complete list of
        // builds.
        apple.server().on("GET", "/v1/builds",
            FakeResponse::json(200, QJsonDocument(QJsonObject {{"data", data}, {"links", QJsonObject()}}).toJson()));
    }

    testsupport::FakeAppStoreConnect apple;
};

} // namespace

TEST_F(ReleaseBuildNumberTest, TheRequestedNumberElseOneAboveTheHighestAppleOrTheTargetKnows)
{
    // notText stores a key whose two bytes aren't valid UTF-8, so there is a key but no text to
    // sign a request with.
    enum class Key { none, apple, notText };
    struct Row
    {
        const char *name;
        ReleasePlatform platform;
        QString requested;
        std::optional<qint64> last;
        Key key;
        std::optional<QStringList> appleBuilds; // nothing: App Store Connect answers with an error
        QString expected;
        bool asksApple;
    };
    // Own build 15 against Apple's 9 and 12 gives 16. Against 20.1 and 3 it gives 21, since 20.1
    // counts as 20. With no number from either side, or a negative one, counting starts at 1. In
    // the last row Apple's 50 has no effect: the key can't be used, so Apple isn't asked and 3
    // becomes 4.
    const Row rows[] = {
        {"requested number, trimmed", ReleasePlatform::ios, QStringLiteral(" 42 "), 15, Key::apple, QStringList {"99"}, "42", false},
        {"Android counts on from its own last build", ReleasePlatform::android, QString(), 7, Key::none, std::nullopt, "8", false},
        {"blanks are no request", ReleasePlatform::android, QStringLiteral(" \t"), 7, Key::none, std::nullopt, "8", false},
        {"own last build above Apple's", ReleasePlatform::ios, QString(), 15, Key::apple, QStringList {"9", "12"}, "16", true},
        {"Apple's highest build above the own", ReleasePlatform::ios, QString(), 15, Key::apple, QStringList {"20.1", "3"}, "21", true},
        {"Apple unreachable and no own number", ReleasePlatform::ios, QString(), std::nullopt, Key::apple, std::nullopt, "1", true},
        {"negative own number and no key", ReleasePlatform::ios, QString(), -5, Key::none, std::nullopt, "1", false},
        {"a key that is not text", ReleasePlatform::ios, QString(), 3, Key::notText, QStringList {"50"}, "4", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so progress lines and requests left by the previous row
        // would be counted towards this one.
        lines.clear();
        apple.server().clearRequests();
        if (row.appleBuilds)
            appleHas(*row.appleBuilds);
        else
            apple.server().on("GET", "/v1/builds", FakeResponse::text(401, "no"));
        auto t = target(row.platform);
        t->setLastBuildNumber(row.last);
        ReleaseRunner::Credentials credentials;
        if (row.key != Key::none) {
            auto key = storeKey(CredentialType::appStoreConnect,
                row.key == Key::apple ? apple.privateKeyPEM().toUtf8() : QByteArray("\xff\xfe", 2));
            key->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
            key->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
            credentials << key;
        }

        const QString number = runTask(ReleaseRunner::nextBuildNumber(t, row.requested, credentials, progress()));
        EXPECT_EQ(number, row.expected);
        // The whole list is compared, so order and extra lines matter too. A requested number
        // leaves it empty: Apple isn't asked, and the chosen number isn't announced.
        QStringList expectedLines;
        if (row.asksApple)
            expectedLines << QStringLiteral("Checking the last build number Apple has");
        if (row.requested.trimmed().isEmpty())
            expectedLines << QStringLiteral("Building as build ") + row.expected;
        EXPECT_EQ(lines, expectedLines);
        EXPECT_EQ(apple.server().requests("GET", "/v1/builds").isEmpty(), !row.asksApple);
        EXPECT_EQ(t->lastBuildNumber(), row.last) << "the number is recorded by the dispatch, not here";
    }
}

// Behind a keyring that cannot tell whether the App Store key is kept, the number is not guessed
// from the target's own: Apple may hold higher ones, and a number it already has is refused.
TEST_F(ReleaseBuildNumberTest, AKeyringThatCannotTellIsNamedInsteadOfGuessing)
{
    appleHas({QStringLiteral("20")});
    auto t = target(ReleasePlatform::ios);
    t->setLastBuildNumber(3);
    // Stored while the keyring still works, because the loop below makes it unreadable.
    auto key = storeKey(CredentialType::appStoreConnect, apple.privateKeyPEM().toUtf8());
    key->setAscKeyID(testsupport::FakeAppStoreConnect::keyID());
    key->setAscIssuerID(testsupport::FakeAppStoreConnect::issuerID());
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "not answering");
        // Exactly one of the two faults is on in each pass, so the status in the error must tell
        // them apart.
        secrets->setLocked(locked);
        secrets->setNotAnswering(!locked);
        try {
            runTask(ReleaseRunner::nextBuildNumber(t, QString(), {key}, progress()));
            ADD_FAILURE() << "a number was given";
        } catch (const SecretStoreError &error) {
            EXPECT_EQ(error.status(), locked ? SecretStore::Status::locked : SecretStore::Status::notAnswering);
        }
    }
    // The last pass already unlocked the keyring, so only this fault is left to clear. The same
    // key then works: Apple's 20 beats the target's 3 and gives 21, where a guess from the target
    // alone would have been 4.
    secrets->setNotAnswering(false);
    EXPECT_EQ(runTask(ReleaseRunner::nextBuildNumber(t, QString(), {key}, progress())), QStringLiteral("21"));
}
