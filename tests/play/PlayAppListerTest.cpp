// The store import's Play app list and the edit-access probe.
#include "app/play/PlayAppLister.h"

#include "app/play/PlayAuth.h"
#include "tests/play/PlayTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace playtest;
using PlayAppLister::AppSummary;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

class PlayAppListerTest : public PlayTest
{
protected:
    QList<AppSummary> list() { return wait(PlayAppLister::listApps(keyFile(), context())); }
    std::optional<QString> probe(const QString &identifier)
    {
        return wait(PlayAppLister::probeEditAccess(identifier, keyFile(), context()));
    }
};

TEST_F(PlayAppListerTest, EmptyAccountGivesAnEmptyList)
{
    EXPECT_TRUE(list().isEmpty());
    const auto searches = play.server().requests("GET", "/v1beta1/apps:search");
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches.first().query.queryItemValue("pageSize"), "200");
    EXPECT_FALSE(searches.first().query.hasQueryItem("pageToken"));
    EXPECT_EQ(searches.first().header("Authorization"), "Bearer " + play.accessToken().toUtf8());
    EXPECT_EQ(play.assertionClaims().first().value("scope").toString(),
        "https://www.googleapis.com/auth/playdeveloperreporting");
}

TEST_F(PlayAppListerTest, ReadsAppsAcrossPagesAndSortsThemByName)
{
    play.server().enqueue("GET", "/v1beta1/apps:search",
        FakeResponse::json(200, R"({"apps":[{"packageName":"com.example.zeta","displayName":"Zeta"},
            {"name":"apps/com.example.alpha","displayName":"alpha"},
            {"packageName":"","name":"apps/com.example.skipped"},
            "not an object",
            {"packageName":"com.example.game"}],"nextPageToken":"page/2+"})"));
    play.server().enqueue("GET", "/v1beta1/apps:search",
        FakeResponse::json(200, R"({"apps":[{"packageName":"com.example.beta","displayName":"Beta"},
            {"packageName":"com.example.alpha2","displayName":"ALPHA"}],"nextPageToken":""})"));

    const auto apps = list();
    EXPECT_EQ(apps,
        (QList<AppSummary> {{"com.example.alpha", "alpha"}, {"com.example.alpha2", "ALPHA"},
            {"com.example.beta", "Beta"}, {"com.example.game", "com.example.game"}, {"com.example.zeta", "Zeta"}}));
    const auto searches = play.server().requests("GET", "/v1beta1/apps:search");
    ASSERT_EQ(searches.size(), 2);
    EXPECT_EQ(searches.at(1).query.queryItemValue("pageToken", QUrl::FullyDecoded), "page/2+");
}

TEST_F(PlayAppListerTest, StopsAfterTwentyPages)
{
    play.server().on("GET", "/v1beta1/apps:search", [](const RecordedRequest &request) {
        const int page = request.query.queryItemValue("pageToken").toInt();
        const QJsonObject answer {
            {"apps", QJsonArray {QJsonObject {{"packageName", QStringLiteral("com.example.p%1").arg(page)}}}},
            {"nextPageToken", QString::number(page + 1)}};
        return FakeResponse::json(200, QJsonDocument(answer).toJson());
    });
    EXPECT_EQ(list().size(), 20);
    EXPECT_EQ(play.server().requests("GET", "/v1beta1/apps:search").size(), 20);
}

TEST_F(PlayAppListerTest, AFailedPageFailsTheWholeList)
{
    play.server().enqueue("GET", "/v1beta1/apps:search",
        FakeResponse::json(200, R"({"apps":[{"packageName":"a.b"}],"nextPageToken":"2"})"));
    play.server().enqueue("GET", "/v1beta1/apps:search", FakeResponse::text(403, "no reporting access"));
    const auto error = caught<PlayAppLister::ListError>(PlayAppLister::listApps(keyFile(), context()));
    EXPECT_EQ(error.kind(), PlayAppLister::ListError::Kind::http);
    EXPECT_EQ(error.status(), 403);
    EXPECT_EQ(error.text(), "no reporting access");

    play.server().enqueue("GET", "/v1beta1/apps:search", FakeResponse::json(200, "[]"));
    EXPECT_EQ(caught<PlayAppLister::ListError>(PlayAppLister::listApps(keyFile(), context())).text(),
        "response is not a JSON object");
    caught<PlayAuth::AuthError>(PlayAppLister::listApps("{}", context()));
}

TEST_F(PlayAppListerTest, PackageCandidates)
{
    EXPECT_EQ(PlayAppLister::packageCandidates("com.example.ios"),
        (QStringList {"com.example.ios", "com.example.android", "com.example.ios.android", "com.example.ios.app"}));
    EXPECT_EQ(PlayAppLister::packageCandidates("  com.example\n"),
        (QStringList {"com.example", "com.example.android", "com.example.app"}));
    EXPECT_EQ(PlayAppLister::packageCandidates("com.example.app"),
        (QStringList {"com.example.app", "com.example.app.android"}));
    EXPECT_TRUE(PlayAppLister::packageCandidates("example").isEmpty());
    EXPECT_TRUE(PlayAppLister::packageCandidates(" ").isEmpty());
}

TEST_F(PlayAppListerTest, ProbeReturnsTheFirstEditableCandidateAndClosesItsEdit)
{
    play.addApp("com.example.android");
    EXPECT_EQ(probe("com.example.ios"), "com.example.android");
    EXPECT_EQ(requestLines(play.server()),
        (QStringList {"POST /token", "POST /androidpublisher/v3/applications/com.example.ios/edits",
            "POST /androidpublisher/v3/applications/com.example.android/edits",
            "DELETE /androidpublisher/v3/applications/com.example.android/edits/1"}));
    EXPECT_TRUE(play.openEdits("com.example.android").isEmpty());
    EXPECT_EQ(
        play.assertionClaims().first().value("scope").toString(), "https://www.googleapis.com/auth/androidpublisher");
}

TEST_F(PlayAppListerTest, ProbeAnswersNothingWithoutAnEditableCandidate)
{
    EXPECT_EQ(probe("example"), std::nullopt);
    EXPECT_EQ(probe(""), std::nullopt);
    EXPECT_TRUE(play.server().requests().isEmpty());

    play.addApp("com.example.app");
    play.server().enqueue("POST", ".*/com.example.app/edits", FakeResponse::json(200, R"({"expiry":"1"})"));
    EXPECT_EQ(probe("com.example.app"), std::nullopt);
    EXPECT_EQ(wait(PlayAppLister::probeEditAccess("com.example.app", "{}", context())), std::nullopt);
    // Text that cannot be a package name is never put into an address.
    play.server().clearRequests();
    EXPECT_EQ(probe("com.example/../x.y"), std::nullopt);
    EXPECT_EQ(requestLines(play.server()), QStringList {"POST /token"});
}

} // namespace
