// Service-account sign-in: the one token exchange and the differences of its three users.
#include "app/play/PlayAuth.h"

#include "app/core/NetworkError.h"
#include "app/core/UserDefaults.h"
#include "app/play/PlayAddress.h"
#include "app/play/PlayDownloader.h"
#include "app/play/PlayJSON.h"
#include "app/play/PlayUploader.h"
#include "tests/play/PlayTestSupport.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <functional>

using namespace playtest;
using testsupport::FakeResponse;

namespace {

class PlayAuthTest : public PlayTest
{
protected:
    QString scope = PlayAuth::androidPublisherScope();
};

TEST_F(PlayAuthTest, SignsAnAssertionAndReturnsTheToken)
{
    const QString token = wait(PlayAuth::accessToken(keyFile(), scope, context()));
    EXPECT_EQ(token, play.accessToken());

    const auto requests = play.server().requests(QStringLiteral("POST"), QStringLiteral("/token"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(requests.first().hasHeader("Authorization"));
    EXPECT_TRUE(requests.first().body.startsWith("grant_type=urn:ietf:params:oauth:grant-type:jwt-bearer&assertion="));

    ASSERT_EQ(play.assertions().size(), 1);
    EXPECT_TRUE(verifiesRS256(play.assertions().first()));
    const QJsonObject header = play.assertionHeaders().first();
    EXPECT_EQ(header, (QJsonObject {{"alg", "RS256"}, {"typ", "JWT"}}));
    const QJsonObject claims = play.assertionClaims().first();
    EXPECT_EQ(claims.value("iss").toString(), "publisher@brevano-test.iam.gserviceaccount.com");
    EXPECT_EQ(claims.value("scope").toString(), "https://www.googleapis.com/auth/androidpublisher");
    EXPECT_EQ(claims.value("aud").toString(), play.tokenUrl().toString());
    // The clock stands at …000.750: the fraction is dropped.
    EXPECT_EQ(claims.value("iat").toInteger(), 1'800'000'000);
    EXPECT_EQ(claims.value("exp").toInteger(), 1'800'003'600);
}

TEST_F(PlayAuthTest, KeyFileWithoutTokenURIUsesTheConfiguredEndpoint)
{
    wait(PlayAuth::accessToken(keyFile({{"token_uri", QJsonValue()}}), scope, context()));
    wait(PlayAuth::accessToken(keyFile({{"token_uri", 42}}), scope, context()));
    ASSERT_EQ(play.assertionClaims().size(), 2);
    for (const QJsonObject &claims : play.assertionClaims())
        EXPECT_EQ(claims.value("aud").toString(), play.tokenUrl().toString());
}

TEST_F(PlayAuthTest, DefaultTokenEndpointIsGoogles)
{
    UserDefaults::standard().remove(PlayAddress::tokenEndpointKey());
    EXPECT_EQ(PlayAddress::defaultTokenEndpoint(), QUrl("https://oauth2.googleapis.com/token"));
    UserDefaults::standard().remove(PlayAddress::publisherBaseKey());
    EXPECT_EQ(PlayAddress::publisherBase(), QUrl("https://androidpublisher.googleapis.com"));
}

// An edited settings file must not send tokens or assertions in the clear.
TEST_F(PlayAuthTest, AddressSettingsAreHttpsOrLoopback)
{
    struct Setting
    {
        QString key;
        std::function<QUrl()> read;
        QUrl fallback;
    };
    const QList<Setting> settings {
        {PlayAddress::tokenEndpointKey(), &PlayAddress::defaultTokenEndpoint,
            QUrl("https://oauth2.googleapis.com/token")},
        {PlayAddress::publisherBaseKey(), &PlayAddress::publisherBase, QUrl("https://androidpublisher.googleapis.com")},
        {PlayAddress::reportingBaseKey(), &PlayAddress::reportingBase,
            QUrl("https://playdeveloperreporting.googleapis.com")},
    };
    for (const Setting &setting : settings) {
        for (const char *refused :
            {"http://collector.example.com/token", "http://192.168.1.4/x", "ftp://example.com"}) {
            UserDefaults::standard().setValue(setting.key, QString::fromLatin1(refused));
            EXPECT_EQ(setting.read(), setting.fallback) << refused;
        }
        for (const char *accepted : {"https://play.example.com/a", "http://127.0.0.1:9000/b", "http://[::1]:9000"}) {
            UserDefaults::standard().setValue(setting.key, QString::fromLatin1(accepted));
            EXPECT_EQ(setting.read(), QUrl(QString::fromLatin1(accepted))) << accepted;
        }
        UserDefaults::standard().remove(setting.key);
    }
}

TEST_F(PlayAuthTest, KeyFileFailuresNameTheirMemberAndSendNothing)
{
    struct Case
    {
        QByteArray file;
        QString detail;
    };
    const QList<Case> cases {
        {"not json", "root is not an object"},
        {"[1, 2]", "root is not an object"},
        {"{}", "missing client_email"},
        {keyFile({{"client_email", ""}, {"private_key", QJsonValue()}}), "missing client_email"},
        {keyFile({{"private_key", QJsonValue()}}), "missing private_key"},
        {keyFile({{"private_key", 7}}), "missing private_key"},
        {keyFile({{"token_uri", ""}}), "invalid token_uri"},
    };
    for (const Case &c : cases) {
        const auto error = caught<PlayAuth::AuthError>(PlayAuth::accessToken(c.file, scope, context()));
        EXPECT_EQ(error.kind(), PlayAuth::AuthError::Kind::invalidServiceAccount) << c.detail.toStdString();
        EXPECT_EQ(error.userMessage(), "Play Store service account JSON is invalid: " + c.detail);
    }
    EXPECT_TRUE(play.server().requests().isEmpty());
}

// A key file must not be able to send the signed assertion anywhere but Google.
TEST_F(PlayAuthTest, TokenURIMustBeGooglesHttpsEndpoint)
{
    PlayContext production = context();
    production.allowLoopbackTokenEndpoint = false;
    for (const QString &uri :
        {QStringLiteral("https://collector.example.com/token"), QStringLiteral("http://oauth2.googleapis.com/token"),
            QStringLiteral("https://oauth2.googleapis.com.evil.io/token"),
            QStringLiteral("https://user@oauth2.googleapis.com/token"), play.tokenUrl().toString() + "?x=1"}) {
        const auto error
            = caught<PlayAuth::AuthError>(PlayAuth::accessToken(keyFile({{"token_uri", uri}}), scope, production));
        EXPECT_EQ(error.detailText(), "token_uri is not Google's token endpoint") << uri.toStdString();
    }
    // Loopback only with the test-only switch.
    UserDefaults::standard().remove(PlayAddress::tokenEndpointKey());
    const auto loopback = caught<PlayAuth::AuthError>(
        PlayAuth::accessToken(keyFile({{"token_uri", play.tokenUrl().toString()}}), scope, production));
    EXPECT_EQ(loopback.detailText(), "token_uri is not Google's token endpoint");
    EXPECT_TRUE(play.server().requests().isEmpty());

    EXPECT_TRUE(PlayAddress::isGoogleTokenEndpoint(QUrl("https://oauth2.googleapis.com/token")));
    EXPECT_TRUE(PlayAddress::isGoogleTokenEndpoint(QUrl("https://accounts.google.com/o/oauth2/token")));
    EXPECT_FALSE(PlayAddress::isGoogleTokenEndpoint(QUrl("https://oauth2.googleapis.com:8443/token")));
}

TEST_F(PlayAuthTest, TokenEndpointAnswers)
{
    struct Case
    {
        FakeResponse answer;
        std::optional<QString> token;
        QString detail;
    };
    const QString longBody(1000, QLatin1Char('x'));
    const QList<Case> cases {
        {FakeResponse::json(201, R"({"access_token":"abc"})"), {}, R"(HTTP 201: {"access_token":"abc"})"},
        {FakeResponse::json(200, R"({"access_token":""})"), QString(), {}},
        {FakeResponse::json(200, R"({"access_token":5})"), {}, "no access_token in response"},
        {FakeResponse::json(200, R"(["access_token"])"), {}, "no access_token in response"},
        {FakeResponse::text(400, longBody.toUtf8()), {}, "HTTP 400: " + longBody.left(200)},
        {FakeResponse::text(400, QByteArray("\xff\xfe bad")), {}, "HTTP 400: "},
    };
    for (const Case &c : cases) {
        play.server().enqueue(QStringLiteral("POST"), QStringLiteral("/token"), c.answer);
        if (c.token) {
            EXPECT_EQ(wait(PlayAuth::accessToken(keyFile(), scope, context())), *c.token);
            continue;
        }
        const auto error = caught<PlayAuth::AuthError>(PlayAuth::accessToken(keyFile(), scope, context()));
        EXPECT_EQ(error.kind(), PlayAuth::AuthError::Kind::oauthFailed);
        EXPECT_EQ(error.detailText(), c.detail);
        EXPECT_EQ(error.userMessage(), "Google rejected the credentials: " + c.detail);
    }
}

TEST_F(PlayAuthTest, TransportAndJSONFailuresPassThrough)
{
    play.server().enqueue(QStringLiteral("POST"), QStringLiteral("/token"), FakeResponse::text(200, "<html>"));
    caught<PlayJSONError>(PlayAuth::accessToken(keyFile(), scope, context()));

    // Every answer is cut after its headers: when the server's close reaches Qt before Qt has read
    // the answer, Qt sends the request again by itself, and that copy must meet the same cut
    // rather than the fake's good token.
    play.server().on(QStringLiteral("POST"), QStringLiteral("/token"), FakeResponse::dropped());
    caught<NetworkError>(PlayAuth::accessToken(keyFile(), scope, context()));
    // Nothing is retried: no pause before a second try (how often Qt's transport resent the copy
    // is Qt's own affair).
    EXPECT_TRUE(clock->sleeps().empty());
    EXPECT_GE(play.server().requests().size(), 2);
}

TEST_F(PlayAuthTest, SignerFailureAndStepOrderDifferByClient)
{
    const QByteArray badKey
        = keyFile({{"private_key", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"}});
    const auto auth = caught<PlayAuth::AuthError>(PlayAuth::accessToken(badKey, scope, context()));
    EXPECT_EQ(auth.kind(), PlayAuth::AuthError::Kind::signingFailed);
    EXPECT_TRUE(auth.userMessage().startsWith("Could not sign the token request: Could not parse PEM key"));

    const auto publisher = caught<PlayUploader::UploadError>(PlayUploader::accessToken({badKey}, context()));
    EXPECT_EQ(publisher.kind(), PlayUploader::UploadError::Kind::oauthFailed);
    EXPECT_TRUE(publisher.userMessage().startsWith("Google OAuth failed: JWT signing failed: Could not parse PEM key"));
    EXPECT_TRUE(play.server().requests().isEmpty());

    // A file that is wrong twice: the sign-in checks token_uri first, the copies sign first.
    QByteArray twiceWrong = keyFile({{"token_uri", ""}, {"private_key", "not a key"}});
    EXPECT_EQ(caught<PlayAuth::AuthError>(PlayAuth::accessToken(twiceWrong, scope, context())).detailText(),
        "invalid token_uri");
    EXPECT_TRUE(caught<PlayUploader::UploadError>(PlayUploader::accessToken({twiceWrong}, context()))
                    .text()
                    .startsWith("JWT signing failed: "));
    const auto reader = caught<PlayDownloader::FetchError>(
        PlayDownloader::fetch(twiceWrong, QStringLiteral("com.example.app"), {}, context()));
    EXPECT_EQ(reader.kind(), PlayDownloader::FetchError::Kind::oauthFailed);
    EXPECT_TRUE(reader.text().startsWith("JWT signing failed: "));
}

TEST_F(PlayAuthTest, PublisherCopyMakesAClientWithTheAccountEmail)
{
    const auto api = wait(PlayUploader::accessToken({keyFile()}, context()));
    EXPECT_EQ(api->clientEmail(), "publisher@brevano-test.iam.gserviceaccount.com");
    const auto invalid = caught<PlayUploader::UploadError>(PlayUploader::accessToken({"{}"}, context()));
    EXPECT_EQ(invalid.userMessage(), "Service-account JSON invalid: missing client_email");
    play.server().enqueue(
        QStringLiteral("POST"), QStringLiteral("/token"), FakeResponse::json(401, R"({"error":"x"})"));
    EXPECT_EQ(caught<PlayUploader::UploadError>(PlayUploader::accessToken({keyFile()}, context())).userMessage(),
        R"(Google OAuth failed: HTTP 401: {"error":"x"})");
}

} // namespace
