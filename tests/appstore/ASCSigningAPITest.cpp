/*
 * Drives ASCSigningAPI::send against the fake App Store Connect server held by the fixture and
 * checks both ends of the exchange: the JSON object or Failure the caller gets, and the requests
 * the server recorded. Successful sends go through run(), refused ones through failureOfSend,
 * which turns the thrown Failure into an optional. An answer queued with enqueue replaces the
 * fake's own for one matching request, so it has to be queued before the send. The request counts
 * are totals for the test, which works because gtest builds a new fixture for each one.
 */
#include "app/appstore/ASCSigningAPI.h"

#include "tests/appstore/ASCTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using asctest::run;
using testsupport::FakeResponse;

namespace {

class ASCSigningAPITest : public asctest::ASCTest
{
protected:
    // Callers assert the optional before they read kind() or the text, since it holds nothing when
    // no Failure came out.
    std::optional<ASCSigningAPI::Failure> failureOfSend(
        const QString &method, const QString &path, std::optional<QJsonObject> body = std::nullopt)
    {
        return asctest::errorOf<ASCSigningAPI::Failure>(ASCSigningAPI::send(method, path, credentials(), body));
    }
};

// Puts the entries under the "errors" key: errorsBody({neither}) below gives
// {"errors":[{"code":"X"}]}.
QByteArray errorsBody(const QJsonArray &errors)
{
    return QJsonDocument(QJsonObject {{"errors", errors}}).toJson(QJsonDocument::Compact);
}

TEST_F(ASCSigningAPITest, SuccessReturnsTheObjectAndOnlyBodiesCarryJSON)
{
    const QString bundleID = fake.addBundleID("com.example.shop", "Shop");
    const QJsonObject listed = run(ASCSigningAPI::send("GET", "/v1/bundleIds?limit=200", credentials()));
    EXPECT_EQ(listed.value("data").toArray().first().toObject().value("id").toString(), bundleID);

    const QJsonObject attributes {{"identifier", "com.example.other"}, {"name", "Other"}, {"platform", "IOS"}};
    const QJsonObject body {{"data", QJsonObject {{"type", "bundleIds"}, {"attributes", attributes}}}};
    const QJsonObject created = run(ASCSigningAPI::send("POST", "/v1/bundleIds", credentials(), body));
    EXPECT_EQ(created.value("data").toObject().value("attributes").toObject().value("identifier"), "com.example.other");

    // A deletion's empty 204 is an empty object.
    const QString certificate = fake.addCertificate("DISTRIBUTION", {{"serialNumber", "AB"}});
    EXPECT_TRUE(run(ASCSigningAPI::send("DELETE", "/v1/certificates/" + certificate, credentials())).isEmpty());

    const auto requests = fake.server().requests();
    ASSERT_EQ(requests.size(), 3);
    // Of the GET, the POST and the DELETE, the POST alone has a body, so the other two must lack
    // both the content type and the bytes.
    for (const auto &request : requests) {
        const bool hasBody = request.method == "POST";
        EXPECT_EQ(request.hasHeader("Content-Type"), hasBody) << request.method.toStdString();
        EXPECT_EQ(!request.body.isEmpty(), hasBody) << request.method.toStdString();
    }
    // Requests are kept in order of arrival, so index 1 is the POST. Comparing parsed objects
    // leaves key order and spacing out of it.
    EXPECT_EQ(QJsonDocument::fromJson(requests.at(1).body).object(), body);
}

TEST_F(ASCSigningAPITest, EveryRequestCarriesItsOwnTenMinuteToken)
{
    run(ASCSigningAPI::send("GET", "/v1/certificates?limit=200", credentials()));
    run(ASCSigningAPI::send("GET", "/v1/profiles?limit=200", credentials()));
    const auto requests = fake.server().requests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto &request : requests) {
        // mid(7) drops the seven characters of "Bearer ", leaving the JWT's header, claims and
        // signature separated by dots.
        const QList<QByteArray> parts = request.header("Authorization").mid(7).split('.');
        ASSERT_EQ(parts.size(), 3);
        const QJsonObject header = asctest::decodeTokenPart(parts.at(0));
        const QJsonObject claims = asctest::decodeTokenPart(parts.at(1));
        EXPECT_EQ(header.value("alg"), "ES256");
        EXPECT_EQ(header.value("kid"), fake.keyID());
        EXPECT_EQ(header.value("typ"), "JWT");
        EXPECT_EQ(claims.value("iss"), fake.issuerID());
        EXPECT_EQ(claims.value("aud"), "appstoreconnect-v1");
        // Both times come from the same token, so their difference is exact. The issue time is
        // compared with the clock at a later moment and gets five seconds of leeway.
        EXPECT_EQ(claims.value("exp").toInteger() - claims.value("iat").toInteger(), 600);
        EXPECT_NEAR(double(claims.value("iat").toInteger()), double(QDateTime::currentSecsSinceEpoch()), 5.0);
    }
    // The fake verified both signatures; a request is never answered from a cached token.
    EXPECT_EQ(fake.tokens().size(), 2);
}

TEST_F(ASCSigningAPITest, RefusalsCarryTheStoresTextOrTheStatus)
{
    using Kind = ASCSigningAPI::Failure::Kind;
    const QJsonObject both {{"detail", "The detail."}, {"title", "The title."}};
    const QJsonObject titleOnly {{"title", "Only a title."}};
    const QJsonObject neither {{"code", "X"}};
    struct Case
    {
        FakeResponse answer;
        Kind kind;
        QString text;
    };
    // Kind follows the status: 401 and 403 give notPermitted, 409 and 500 give rejected. Within an
    // entry the detail wins over the title, and texts of several entries are joined by a space, so
    // {both, neither, titleOnly} reads "The detail. Only a title.". Where no text can be found, as
    // in a plain text body or a JSON array, the status takes its place.
    const Case cases[] = {
        {FakeResponse::json(401, errorsBody({both})), Kind::notPermitted, "The detail."},
        {FakeResponse::json(403, errorsBody({titleOnly})), Kind::notPermitted, "Only a title."},
        {FakeResponse::json(409, errorsBody({both, neither, titleOnly})), Kind::rejected, "The detail. Only a title."},
        {FakeResponse::json(409, errorsBody({neither})), Kind::rejected, "HTTP 409"},
        {FakeResponse::text(500, "Internal error"), Kind::rejected, "HTTP 500"},
        {FakeResponse::json(403, "[]"), Kind::notPermitted, "HTTP 403"},
    };
    for (const Case &c : cases) {
        fake.server().enqueue("GET", "/v1/certificates", c.answer);
        const auto failure = failureOfSend("GET", "/v1/certificates?limit=200");
        ASSERT_TRUE(failure) << c.text.toStdString();
        EXPECT_EQ(failure->kind(), c.kind) << c.text.toStdString();
        EXPECT_EQ(failure->errorDescription(), c.text);
    }
}

TEST_F(ASCSigningAPITest, APathThatFormsNoAPIAddressIsRefusedUnsent)
{
    // Joined directly to a scheme and host, these paths would alter the host: ".evil.example"
    // would extend its name, and "@evil.example" would turn the intended host into user info in
    // front of another one.
    for (const QString &path : {QStringLiteral("v1/certificates"), QStringLiteral(".evil.example/v1/certificates"),
             QStringLiteral("@evil.example/v1/certificates")}) {
        const auto failure = failureOfSend("GET", path);
        ASSERT_TRUE(failure) << path.toStdString();
        EXPECT_EQ(failure->kind(), ASCSigningAPI::Failure::Kind::badResponse);
        EXPECT_EQ(failure->errorDescription(), "Bad App Store Connect URL.");
    }
    // The refusal has to come before sending, because a request carries the bearer token to
    // whichever host the address names.
    EXPECT_TRUE(fake.server().requests().isEmpty());
}

} // namespace
