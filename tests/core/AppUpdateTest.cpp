/*
 * Checks how the app chooses between required, available and up to date from two JSON documents,
 * one with the minimum version and one with the store's. The fixture points both addresses in the
 * user defaults at its local server; a test then sets the two answers and runs a check to its end
 * before reading the state. A dismissed reminder is kept in those defaults too, so it carries over
 * from one AppUpdate object to the next.
 */
#include "app/core/AppUpdate.h"

#include "app/core/UserDefaults.h"
#include "tests/core/RunTask.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TempProfile.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::FakeServer;

namespace {

class AppUpdateTest : public testsupport::TempProfileTest
{
protected:
    FakeServer server;

    void SetUp() override
    {
        UserDefaults::standard().setValue(
            AppUpdate::minimumVersionUrlKey(), server.baseUrl().toString() + QStringLiteral("/app-version.json"));
        UserDefaults::standard().setValue(
            AppUpdate::lookupUrlKey(), server.baseUrl().toString() + QStringLiteral("/lookup"));
    }

    void serve(const FakeResponse &minimum, const FakeResponse &lookup)
    {
        server.on("GET", "/app-version.json", minimum);
        server.on("GET", "/lookup", lookup);
    }

    static FakeResponse minimum(const char *version)
    {
        return FakeResponse::json(200, QStringLiteral(R"({"minimumVersion":"%1","note":"x"})").arg(version).toUtf8());
    }
    static FakeResponse store(const char *version)
    {
        return FakeResponse::json(
            200, QStringLiteral(R"({"resultCount":1,"results":[{"version":"%1"}]})").arg(version).toUtf8());
    }

    // Makes a new AppUpdate for every call, because one object fetches only once; a test can thus
    // try several installed versions against the same answers.
    AppUpdate::State checkAs(const QString &installed)
    {
        AppUpdate update(installed);
        coretest::runTask(update.check());
        return update.state();
    }
};

} // namespace

TEST_F(AppUpdateTest, MinimumVersionWinsOverTheStoreReminder)
{
    serve(minimum("1.3"), store("1.5"));
    // 1.2 is below the minimum of 1.3, so it is required although the store offers 1.5; 1.3 meets
    // the minimum exactly and gets only the reminder; 2.0 is past both.
    EXPECT_EQ(checkAs(QStringLiteral("1.2")), AppUpdate::State::required());
    EXPECT_EQ(checkAs(QStringLiteral("1.3")), AppUpdate::State::available(QStringLiteral("1.5")));
    EXPECT_EQ(checkAs(QStringLiteral("2.0")), AppUpdate::State::upToDate());
    const auto lookups = server.requests("GET", "/lookup");
    ASSERT_FALSE(lookups.isEmpty());
    EXPECT_FALSE(lookups.first().query.queryItemValue(QStringLiteral("id")).isEmpty());
}

TEST_F(AppUpdateTest, DismissedVersionIsComparedAsText)
{
    serve(minimum("1.2"), store("1.3"));
    {
        AppUpdate update(QStringLiteral("1.2"));
        coretest::runTask(update.check());
        ASSERT_EQ(update.state(), AppUpdate::State::available(QStringLiteral("1.3")));
        update.dismissReminder();
        EXPECT_EQ(update.state(), AppUpdate::State::upToDate());
        EXPECT_EQ(UserDefaults::standard().stringValue(AppUpdate::dismissedVersionKey()), QStringLiteral("1.3"));
        // Dismissing again while up to date stores nothing new.
        update.dismissReminder();
        EXPECT_EQ(UserDefaults::standard().stringValue(AppUpdate::dismissedVersionKey()), QStringLiteral("1.3"));
    }
    EXPECT_EQ(checkAs(QStringLiteral("1.2")), AppUpdate::State::upToDate());
    // 1.3.0 equals 1.3 piece by piece but not as text, so this dismissal doesn't cover the store's
    // 1.3 and the reminder returns.
    UserDefaults::standard().setValue(AppUpdate::dismissedVersionKey(), QStringLiteral("1.3.0"));
    EXPECT_EQ(checkAs(QStringLiteral("1.2")), AppUpdate::State::available(QStringLiteral("1.3")));
}

TEST_F(AppUpdateTest, UnusableDocumentsCountAsAbsent)
{
    struct Case
    {
        const char *name;
        FakeResponse minimumAnswer;
        FakeResponse lookupAnswer;
        AppUpdate::State expected;
    };
    // With 1.2 installed, a 9 or 9.0 taken from a malformed minimum would give required, so the
    // expected reminder shows that it was ignored. A lookup answered with 500 still counts if its
    // body carries a version.
    const Case cases[] = {
        {"minimum 404", FakeResponse::json(404, "{}"), store("1.5"), AppUpdate::State::available("1.5")},
        {"minimum 200 without the key", FakeResponse::json(200, R"({"min":"9.0"})"), store("1.5"),
            AppUpdate::State::available("1.5")},
        {"minimum bad JSON", FakeResponse::json(200, "{minimumVersion"), store("1.5"),
            AppUpdate::State::available("1.5")},
        {"minimum not a string", FakeResponse::json(200, R"({"minimumVersion":9})"), store("1.5"),
            AppUpdate::State::available("1.5")},
        {"lookup empty results", minimum("1.0"), FakeResponse::json(200, R"({"results":[]})"),
            AppUpdate::State::upToDate()},
        {"lookup bad JSON", minimum("1.0"), FakeResponse::json(200, "<html>"), AppUpdate::State::upToDate()},
        {"lookup 500 with a version still counts", minimum("1.0"),
            FakeResponse::json(500, R"({"results":[{"version":"1.4"}]})"), AppUpdate::State::available("1.4")},
        {"both fail", FakeResponse::dropped(), FakeResponse::dropped(), AppUpdate::State::upToDate()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A server for each row keeps the answers of earlier rows out. It isn't the fixture's
        // server, so both addresses must be written again before the check.
        FakeServer local;
        UserDefaults::standard().setValue(
            AppUpdate::minimumVersionUrlKey(), local.baseUrl().toString() + QStringLiteral("/app-version.json"));
        UserDefaults::standard().setValue(
            AppUpdate::lookupUrlKey(), local.baseUrl().toString() + QStringLiteral("/lookup"));
        local.on("GET", "/app-version.json", c.minimumAnswer);
        local.on("GET", "/lookup", c.lookupAnswer);
        EXPECT_EQ(checkAs(QStringLiteral("1.2")), c.expected);
    }
}

TEST_F(AppUpdateTest, ASlowDocumentTimesOutAndCountsAsAbsent)
{
    // The timeout is static and outlives this test, so it is put back below; a failed EXPECT
    // doesn't return, so that line is still reached.
    const auto previous = AppUpdate::documentTimeout();
    // Wide enough that the prompt answer arrives on a loaded machine; the slow one never does.
    AppUpdate::setDocumentTimeout(1000ms);
    // Had the check waited out the 4000 ms, 9.0 would make 1.2 required; giving up after 1000 ms
    // leaves the store's prompt answer to decide.
    serve(minimum("9.0").withDelay(4000), store("1.5"));
    EXPECT_EQ(checkAs(QStringLiteral("1.2")), AppUpdate::State::available(QStringLiteral("1.5")));
    AppUpdate::setDocumentTimeout(previous);
}

TEST_F(AppUpdateTest, AnUnreadableInstalledVersionIsNeverLockedOut)
{
    // No store version comes back here, so the states below rest on the minimum alone. isOlder
    // ranks a dash below 0.0.1, so comparing without a readability test would make it required.
    serve(minimum("1.0"), FakeResponse::json(404, "{}"));
    EXPECT_EQ(checkAs(QStringLiteral("\u2014")), AppUpdate::State::upToDate());
    EXPECT_EQ(checkAs(QStringLiteral("")), AppUpdate::State::upToDate());
    EXPECT_EQ(checkAs(QStringLiteral("0.9")), AppUpdate::State::required());
}

TEST_F(AppUpdateTest, ChecksOnlyOnce)
{
    serve(minimum("1.0"), store("1.5"));
    AppUpdate update(QStringLiteral("1.2"));
    coretest::runTask(update.check());
    EXPECT_TRUE(update.checked());
    // Counted after the first check, so an equal total later shows that the second one sent no
    // request.
    const auto count = server.requests().size();
    coretest::runTask(update.check());
    EXPECT_EQ(server.requests().size(), count);
}

TEST(AppUpdateVersions, ComparesPieceByPiece)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool older;
    };
    // Pieces compare as numbers, so 9 is below 10. Missing pieces count as zero and empty ones are
    // skipped, which makes 1..2 and 1.2. both 1.2. Signs are read, so -1 is below 0. The 20-digit
    // piece doesn't fit in 64 bits and ranks below 1.
    const Case cases[] = {
        {"1.9", "1.10", true},
        {"1.10", "1.9", false},
        {"1", "1.0.0", false},
        {"1.0.0", "1", false},
        {"1..2", "1.2.", false},
        {"2.0b", "2.0", false},
        {"2.0b", "2.0.1", true},
        {"a.5", "0.5", false},
        {"\u2014", "0.0.1", true},
        {"1.2", "1.2.1", true},
        {"-1", "0", true},
        {"+2", "2", false},
        {"99999999999999999999", "1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(AppUpdate::isOlder(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.older);
    }
    EXPECT_TRUE(AppUpdate::isReadableVersion(QStringLiteral("1.2.3")));
    EXPECT_FALSE(AppUpdate::isReadableVersion(QStringLiteral("\u2014")));
    EXPECT_FALSE(AppUpdate::isReadableVersion(QStringLiteral("1.x")));
    EXPECT_FALSE(appVersionString().isEmpty());
    // An unreadable installed version is never made to update, so the app's own must be readable
    // for the minimum to have any effect.
    EXPECT_TRUE(AppUpdate::isReadableVersion(appVersionString()));
    ASSERT_TRUE(appStoreReviewURL().has_value());
    EXPECT_TRUE(appStoreReviewURL()->toString().endsWith(QStringLiteral("?action=write-review")));
}
