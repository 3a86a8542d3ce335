// The App Store Connect client: token, requests, answers and the error texts.
#include "app/secrets/JWTSigner.h"
#include "tests/appstore/ASCTestSupport.h"

using namespace asctest;
using namespace std::chrono_literals;
using ASCUploader::UploadError;
using testsupport::FakeResponse;

namespace {

QString descriptionOf(const UploadError &error)
{
    return error.errorDescription();
}

} // namespace

class ASCAPIClient : public ASCTest
{
};

TEST_F(ASCAPIClient, TokenIsReusedOnlyWhileMoreThanSixtySecondsRemain)
{
    clock->advance(500ms); // a fraction of a second: iat is truncated
    auto client = api();
    const QString first = client->token();
    const QJsonObject claims = claimsOf(first);
    EXPECT_EQ(claims.value("iat").toInteger(), 1'800'000'000);
    EXPECT_EQ(claims.value("exp").toInteger(), 1'800'001'200);
    EXPECT_EQ(claims.value("iss").toString(), testsupport::FakeAppStoreConnect::issuerID());
    EXPECT_EQ(claims.value("aud").toString(), "appstoreconnect-v1");

    clock->advance(1139s); // 61 seconds left
    EXPECT_EQ(client->token(), first);
    clock->advance(1s); // exactly 60 seconds left: stale
    const QString second = client->token();
    EXPECT_NE(second, first);
    EXPECT_EQ(claimsOf(second).value("iat").toInteger(), 1'800'001'140);
}

TEST_F(ASCAPIClient, TokenVerifiesWithTheDevelopersPublicKey)
{
    const QString token = api()->token();
    const QStringList parts = token.split(u'.');
    ASSERT_EQ(parts.size(), 3);
    const QJsonObject header = decodeTokenPart(parts[0].toLatin1());
    EXPECT_EQ(header.value("alg").toString(), "ES256");
    EXPECT_EQ(header.value("kid").toString(), testsupport::FakeAppStoreConnect::keyID());
    EXPECT_EQ(header.value("typ").toString(), "JWT");
    // The fake rejects a token whose signature does not verify; a GET through it proves it does.
    fake.addApp("com.example.app");
    EXPECT_NO_THROW(run(api()->listApps()));
    EXPECT_EQ(fake.tokens().size(), 1);
}

TEST_F(ASCAPIClient, MalformedKeyFailsBeforeAnythingIsSent)
{
    ASCAPI client({"KEY", "ISSUER", "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n"}, clock);
    EXPECT_THROW(run(client.get("/v1/apps?limit=1")), JWTSigner::SignError);
    EXPECT_TRUE(fake.server().requests().isEmpty());
}

TEST_F(ASCAPIClient, RequestsCarryTokenAndJsonOnlyWhenThereIsABody)
{
    fake.server().on("GET", "/v1/probe", FakeResponse::json(200, R"({"ok":true})"));
    fake.server().on("PATCH", "/v1/probe", FakeResponse::json(200, "{}"));
    fake.server().on("DELETE", "/v1/probe", FakeResponse::text(204, ""));
    auto client = api();
    EXPECT_EQ(run(client->get("/v1/probe?limit=1")), QByteArray(R"({"ok":true})"));
    EXPECT_NO_THROW(run(client->send("PATCH", "/v1/probe", QJsonObject {{"a", 1}})));
    EXPECT_EQ(run(client->send("DELETE", "/v1/probe")), QByteArray());

    const auto requests = fake.server().requests();
    ASSERT_EQ(requests.size(), 3);
    for (const auto &request : requests) {
        EXPECT_TRUE(request.header("Authorization").startsWith("Bearer ")) << request.method.toStdString();
        EXPECT_FALSE(request.hasHeader("Accept") && request.header("Accept") == "application/json");
    }
    EXPECT_EQ(requests[0].query.queryItemValue("limit"), "1");
    EXPECT_FALSE(requests[0].hasHeader("Content-Type"));
    EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].body, R"({"a":1})");
    EXPECT_TRUE(requests[2].body.isEmpty());
    // One client signs once for all its requests.
    EXPECT_EQ(requests[0].header("Authorization"), requests[2].header("Authorization"));
}

TEST_F(ASCAPIClient, AbsoluteLinksAreFollowedOnlyOnTheApiOrigin)
{
    fake.server().on("GET", "/v1/next", FakeResponse::json(200, "{}"));
    auto client = api();
    const QString sameOrigin = fake.baseUrl().toString() + "/v1/next?cursor=abc";
    EXPECT_NO_THROW(run(client->get(sameOrigin)));
    EXPECT_EQ(fake.server().requests().last().query.queryItemValue("cursor"), "abc");

    // Another port, another host, or https on the same host: refused before anything is sent
    // (a sent request would fail in transport instead).
    QUrl otherPort = fake.baseUrl();
    otherPort.setPort(fake.baseUrl().port() == 1 ? 2 : 1);
    for (const QString &foreign :
        {otherPort.toString() + "/v1/next", QStringLiteral("http://localhost.example/v1/next"),
            "https://127.0.0.1:" + QString::number(fake.baseUrl().port()) + "/v1/next"}) {
        const auto refused = uploadErrorOf(client->get(foreign));
        ASSERT_TRUE(refused) << foreign.toStdString();
        EXPECT_EQ(refused->kind(), UploadError::Kind::bodyShape);
    }

    const auto invalid = uploadErrorOf(client->get("http://[not a url"));
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->kind(), UploadError::Kind::bodyShape);
}

TEST_F(ASCAPIClient, RefusalsBecomeHttpErrorsWithTheirTexts)
{
    const QByteArray longBody(1000, 'x');
    struct Case
    {
        int status;
        QByteArray body;
        QString expected;
    };
    const QList<Case> cases {
        {500, longBody, "ASC API HTTP 500: " + QString(300, u'x')},
        {409, "conflict without a lock", "ASC API HTTP 409: conflict without a lock"},
        {409, R"({"errors":[{"detail":"Cannot edit while In Review"}]})", ASCUploader::reviewLockMessage(std::nullopt)},
        {400, QByteArray("\xff\xfe bad"), "ASC API HTTP 400: "},
    };
    for (const Case &c : cases) {
        fake.server().enqueue("GET", "/v1/refused", FakeResponse::text(c.status, c.body));
        const auto error = uploadErrorOf(api()->get("/v1/refused"));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), UploadError::Kind::httpError);
        EXPECT_EQ(error->status(), c.status);
        EXPECT_EQ(descriptionOf(*error), c.expected) << c.status;
    }
    EXPECT_TRUE(ASCUploader::reviewLockMessage(std::nullopt)
                    .startsWith("Your App Store version has been submitted for review, so Apple has locked its "
                                "screenshots and text. To "
                                "update them now"));
}

TEST_F(ASCAPIClient, ErrorDescriptions)
{
    EXPECT_EQ(UploadError::unsupportedPlatform(TargetPlatform::androidTablet).errorDescription(),
        "ASC upload doesn't support Android Tablet yet.");
    EXPECT_EQ(UploadError::appNotFound("com.a&b").errorDescription(),
        "No app found in App Store Connect with bundle ID 'com.a&b'.");
    EXPECT_EQ(UploadError::bodyShape("apps lookup: missing data array").errorDescription(),
        "ASC API response shape: apps lookup: missing data array");
    EXPECT_EQ(UploadError::readFailed(QUrl::fromLocalFile("/home/someone/Secret Project/shot 1.png"), "gone")
                  .errorDescription(),
        "Couldn't read shot 1.png: gone");
    EXPECT_EQ(UploadError::creativeProcessingFailed("FAILED").errorDescription(),
        "Apple couldn't process this header or search image. Try a PNG at exactly the size shown on its card.");
    EXPECT_TRUE(UploadError::noEditableVersion().errorDescription().startsWith("No editable App Store Version found."));

    const QList<std::pair<QString, QString>> phrases {{"WAITING_FOR_REVIEW", "is waiting for review"},
        {"IN_REVIEW", "is in review"}, {"PENDING_DEVELOPER_RELEASE", "is approved and waiting to be released"},
        {"PENDING_APPLE_RELEASE", "is approved and waiting to be released"},
        {"PROCESSING_FOR_APP_STORE", "is being processed for the App Store"},
        {"READY_FOR_SALE", "has been submitted for review"}};
    for (const auto &[state, phrase] : phrases) {
        EXPECT_TRUE(UploadError::versionInReview(state).errorDescription().startsWith(
            "Your App Store version " + phrase + ", so Apple has locked"))
            << state.toStdString();
    }
}

TEST_F(ASCAPIClient, AppleMessageTakesDetailsElseTitlesWithoutRepeats)
{
    const QByteArray body = R"({"errors":[{"title":"T1","detail":"D1"},{"title":"T2"},{"detail":"D1"},{"code":"X"}]})";
    EXPECT_EQ(UploadError::appleMessage(UploadError::httpError(422, QString::fromUtf8(body))), "D1 T2");
    EXPECT_EQ(UploadError::appleMessage(UploadError::httpError(500, QString::fromUtf8(body))), std::nullopt);
    EXPECT_EQ(UploadError::appleMessage(UploadError::httpError(409, "not json")), std::nullopt);
    EXPECT_EQ(UploadError::appleMessage(UploadError::bodyShape(QString::fromUtf8(body))), std::nullopt);
}

TEST_F(ASCAPIClient, AnswersThatAreNotJsonFailWithTheReadersError)
{
    fake.server().on("GET", "/v1/apps", FakeResponse::text(200, "<html>"));
    EXPECT_THROW(run(api()->listApps()), ASCAPI::InvalidJSON);
}

TEST_F(ASCAPIClient, BaseUrlSettingFallsBackToApple)
{
    // The bearer token would travel in the clear to any of these.
    for (const char *refused :
        {"ftp://example.com", "http://api.example.com", "http://10.0.0.8:8080", "https://user:pw@api.example.com"}) {
        UserDefaults::standard().setValue(ASCAPI::baseURLKey(), QString::fromLatin1(refused));
        EXPECT_EQ(ASCAPI::configuredBaseURL(), QUrl("https://api.appstoreconnect.apple.com")) << refused;
    }
    UserDefaults::standard().setValue(ASCAPI::baseURLKey(), QStringLiteral("https://asc.example.com/ignored?x=1"));
    EXPECT_EQ(ASCAPI::configuredBaseURL(), QUrl("https://asc.example.com"));
    UserDefaults::standard().setValue(ASCAPI::baseURLKey(), QStringLiteral("http://localhost:8123"));
    EXPECT_EQ(ASCAPI::configuredBaseURL(), QUrl("http://localhost:8123"));
    UserDefaults::standard().remove(ASCAPI::baseURLKey());
    EXPECT_EQ(ASCAPI::configuredBaseURL(), QUrl("https://api.appstoreconnect.apple.com"));
}
