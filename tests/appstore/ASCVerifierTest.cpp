// App Store Connect key verification.
#include "app/appstore/ASCVerifier.h"

#include "tests/appstore/ASCTestSupport.h"

#include <QJsonDocument>

using namespace asctest;
using ASCVerifier::VerifyError;
using testsupport::FakeResponse;

namespace {

// Fixes the error type for the tests below. Another exception, or a success, is recorded as a test
// failure and gives an empty optional.
std::optional<VerifyError> verifyErrorOf(QCoro::Task<ASCVerifier::Result> task)
{
    return errorOf<VerifyError>(std::move(task));
}

} // namespace

// Adds nothing to the fixture; GoogleTest takes the suite name from the class.
class ASCVerifierTest : public ASCTest
{
};

TEST_F(ASCVerifierTest, MissingFieldsFailBeforeSigning)
{
    const QString pem = fake.privateKeyPEM();
    // Fields of only white space count as missing, here two spaces and then a line break.
    EXPECT_EQ(verifyErrorOf(ASCVerifier::verify("  ", "issuer", pem, clock))->errorDescription(), "Missing Key ID.");
    EXPECT_EQ(verifyErrorOf(ASCVerifier::verify("key", "\n", pem, clock))->errorDescription(), "Missing Issuer ID.");
    EXPECT_EQ(verifyErrorOf(ASCVerifier::verify("key", "issuer", "", clock))->errorDescription(), "Missing .p8 key.");
    // A key that is present but unreadable passes the check for missing fields and fails at
    // signing, with a different text.
    EXPECT_TRUE(verifyErrorOf(ASCVerifier::verify("key", "issuer", "garbage", clock))
                    ->errorDescription()
                    .startsWith("Could not sign request: "));
    // All four calls ended before any request was sent.
    EXPECT_TRUE(fake.server().requests().isEmpty());
}

TEST_F(ASCVerifierTest, AcceptedKeyCountsApps)
{
    fake.addApp("com.one", QString("First"));
    fake.addApp("com.two");
    // The added space and line break must be trimmed before signing, as the fake refuses a key ID
    // it does not know.
    const auto result
        = run(ASCVerifier::verify(" " + fake.keyID() + " ", fake.issuerID() + "\n", fake.privateKeyPEM(), clock));
    // The request asks for a single app, so a count of 2 can only come from the total, not from
    // the length of the list.
    EXPECT_EQ(result.appCount, 2); // meta.paging.total
    EXPECT_EQ(result.firstAppName, "First");
    const auto request = fake.server().requests().first();
    EXPECT_EQ(request.path, "/v1/apps");
    EXPECT_EQ(request.query.queryItemValue("limit"), "1");

    // Without a total, the entries in the answer are counted instead.
    fake.server().enqueue("GET", "/v1/apps", FakeResponse::json(200, R"({"data":[{"attributes":{"name":"Only"}}]})"));
    const auto withoutMeta = run(ASCVerifier::verify(fake.keyID(), fake.issuerID(), fake.privateKeyPEM(), clock));
    EXPECT_EQ(withoutMeta.appCount, 1);
    EXPECT_EQ(withoutMeta.firstAppName, "Only");
    // A 200 accepts the key even when the body cannot be parsed; the count is then 0.
    fake.server().enqueue("GET", "/v1/apps", FakeResponse::text(200, "not json"));
    EXPECT_EQ(run(ASCVerifier::verify(fake.keyID(), fake.issuerID(), fake.privateKeyPEM(), clock)).appCount, 0);
}

TEST_F(ASCVerifierTest, RefusalsHaveTheirOwnTexts)
{
    // A key the fake does not know is refused with 401.
    EXPECT_EQ(verifyErrorOf(ASCVerifier::verify("OTHER", fake.issuerID(), fake.privateKeyPEM(), clock))->kind(),
        VerifyError::Kind::unauthorized);
    struct Case
    {
        int status;
        QByteArray body;
        QString text;
    };
    // Texts for 401 and 403 ignore the body. Other statuses quote at most 200 characters of it, so
    // 1000 become 200. Even 204 is a refusal, and its empty body leaves the text ending in a
    // space.
    const QList<Case> cases {
        {403, "{}", "The key is valid but lacks permission (403). Verify the key role is at least App Manager."},
        {401, "{}", "Apple rejected the JWT (401). Double-check the Key ID, Issuer ID, and the .p8 file."},
        {500, QByteArray(1000, 'e'), "Apple returned HTTP 500. " + QString(200, u'e')},
        {204, "", "Apple returned HTTP 204. "},
    };
    for (const Case &c : cases) {
        // The credentials are good in every case, so the queued status alone decides the outcome.
        fake.server().enqueue("GET", "/v1/apps", FakeResponse::text(c.status, c.body));
        EXPECT_EQ(verifyErrorOf(ASCVerifier::verify(fake.keyID(), fake.issuerID(), fake.privateKeyPEM(), clock))
                      ->errorDescription(),
            c.text);
    }
}

TEST_F(ASCVerifierTest, TransportFailureIsANetworkError)
{
    // The connection ends without an HTTP status, so this must not be reported as a refusal by the
    // server.
    fake.server().enqueue("GET", "/v1/apps", FakeResponse::dropped());
    const auto error = verifyErrorOf(ASCVerifier::verify(fake.keyID(), fake.issuerID(), fake.privateKeyPEM(), clock));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), VerifyError::Kind::network);
    // Only the start is compared, which leaves the rest of the message free to vary.
    EXPECT_TRUE(error->errorDescription().startsWith("Network error: "));
}
