// The service-account key check and the promo-video link check.
#include "app/play/PlayVerifier.h"

#include "app/core/UserDefaults.h"
#include "app/play/PlayAddress.h"
#include "tests/play/PlayTestSupport.h"

using namespace playtest;
using PlayVerifier::VerifyError;
using PlayVerifier::VideoLinkCheck;
using testsupport::FakeResponse;

namespace {

// Tests queue answers on the fake server held in play, then run the task with wait() for a result
// or caught<VerifyError>() for the expected refusal.
class PlayVerifierTest : public PlayTest
{
protected:
    // This wrapper isn't a coroutine; it only passes on the task. The reference to file lasts as
    // long as the caller's argument, so a temporary key file has to be waited on within the same
    // expression, as the tests here do.
    QCoro::Task<PlayVerifier::Verified> verify(const QByteArray &file) { return PlayVerifier::verify(file, context()); }
};

TEST_F(PlayVerifierTest, ReturnsWhoTheKeyBelongsTo)
{
    const auto verified = wait(verify(keyFile()));
    EXPECT_EQ(verified, (PlayVerifier::Verified {"publisher@brevano-test.iam.gserviceaccount.com", "brevano-test"}));
    // Stops the test unless exactly one assertion was sent, since the checks below take first()
    // from the list and an empty list has none.
    ASSERT_EQ(play.assertionClaims().size(), 1);
    EXPECT_TRUE(verifiesRS256(play.assertions().first()));
    EXPECT_EQ(
        play.assertionClaims().first().value("scope").toString(), "https://www.googleapis.com/auth/androidpublisher");
    // Compares the distance between the two claims rather than their values, so the test doesn't
    // depend on the clock. An assertion issued at 1000 must expire at 4600, one hour later.
    EXPECT_EQ(play.assertionClaims().first().value("exp").toInteger()
            - play.assertionClaims().first().value("iat").toInteger(),
        3600);
    // Both fields are optional: with null in their place the check still succeeds, and the project
    // ID comes back empty.
    EXPECT_EQ(wait(verify(keyFile({{"project_id", QJsonValue()}, {"token_uri", QJsonValue()}}))).projectID, "");
}

TEST_F(PlayVerifierTest, KeyFileProblems)
{
    struct Case
    {
        QByteArray file;
        VerifyError::Kind kind;
        QString message;
    };
    // Each row changes one thing in an otherwise good key file, so the message has a single cause.
    // "[]" parses as JSON but has no object at its root. An empty client_email counts as missing,
    // just like a null private_key. A well-formed token_uri on another host is still refused, so
    // the key file can't choose where the signed assertion goes.
    const QList<Case> cases {
        {"[]", VerifyError::Kind::invalidJSON, "Service-account JSON is invalid: root is not an object"},
        {keyFile({{"type", "authorized_user"}}), VerifyError::Kind::invalidJSON,
            R"(Service-account JSON is invalid: "type" is not "service_account")"},
        {keyFile({{"client_email", ""}}), VerifyError::Kind::missingField,
            R"(Service-account JSON is missing "client_email".)"},
        {keyFile({{"private_key", QJsonValue()}}), VerifyError::Kind::missingField,
            R"(Service-account JSON is missing "private_key".)"},
        {keyFile({{"token_uri", "not a url"}}), VerifyError::Kind::invalidJSON,
            "Service-account JSON is invalid: token_uri is not a valid URL"},
        {keyFile({{"token_uri", "https://tokens.example.com/token"}}), VerifyError::Kind::invalidJSON,
            "Service-account JSON is invalid: token_uri is not Google's token endpoint"},
    };
    for (const Case &c : cases) {
        const auto error = caught<VerifyError>(verify(c.file));
        EXPECT_EQ(error.kind(), c.kind) << c.message.toStdString();
        EXPECT_EQ(error.userMessage(), c.message);
    }
    // Truncated JSON is held to its kind alone; the wording isn't fixed here.
    EXPECT_EQ(caught<VerifyError>(verify("{")).kind(), VerifyError::Kind::invalidJSON);
    // The key is signed before token_uri is looked at.
    EXPECT_EQ(caught<VerifyError>(verify(keyFile({{"token_uri", ""}, {"private_key", "junk"}}))).kind(),
        VerifyError::Kind::signingFailed);
    // Checked after all the refusals above, this shows that each was made locally, before anything
    // went over the network.
    EXPECT_TRUE(play.server().requests().isEmpty());
}

TEST_F(PlayVerifierTest, TokenEndpointRefusals)
{
    struct Case
    {
        FakeResponse answer;
        QString message;
    };
    const QString longBody(1000, QLatin1Char('z'));
    // The message prefers error_description, then falls back to the error code, then to the raw
    // body cut to 200 characters, so 1000 z's shrink to 200. A status of 200 isn't enough for
    // success: a missing token, an empty one and a body that isn't JSON all give the same message.
    const QList<Case> cases {
        {FakeResponse::json(400, R"({"error":"invalid_grant","error_description":"Invalid JWT Signature."})"),
            "Google rejected the credentials: HTTP 400 — Invalid JWT Signature."},
        {FakeResponse::json(400, R"({"error":"invalid_grant"})"),
            "Google rejected the credentials: HTTP 400 — invalid_grant"},
        {FakeResponse::text(500, longBody.toUtf8()),
            "Google rejected the credentials: HTTP 500 — " + longBody.left(200)},
        {FakeResponse::json(200, R"({"token_type":"Bearer"})"), "Google returned no access token."},
        {FakeResponse::json(200, R"({"access_token":""})"), "Google returned no access token."},
        {FakeResponse::text(200, "ok"), "Google returned no access token."},
    };
    for (const Case &c : cases) {
        // Queued before verify runs, so the token request of this round meets this row's answer.
        play.server().enqueue("POST", "/token", c.answer);
        EXPECT_EQ(caught<VerifyError>(verify(keyFile())).userMessage(), c.message);
    }
    // The connection ends without an HTTP answer, so there is no status to report and the kind is
    // network instead of a refusal by Google.
    play.server().enqueue("POST", "/token", FakeResponse::dropped());
    EXPECT_EQ(caught<VerifyError>(verify(keyFile())).kind(), VerifyError::Kind::network);
}

TEST(PlayVideoLink, AcceptsOneYouTubeVideoInAnyForm)
{
    const QString canonical = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    // All forms reduce to the canonical watch link. In the second input the surrounding blanks,
    // the missing scheme and the extra list and t parameters make no difference. The host is
    // matched without regard to case.
    for (const QString &input : {QString("https://www.youtube.com/watch?v=dQw4w9WgXcQ"),
             QString("  youtube.com/watch?v=dQw4w9WgXcQ&list=PL123&t=42 \n"),
             QString("https://youtu.be/dQw4w9WgXcQ?t=3"), QString("https://m.youtube.com/shorts/dQw4w9WgXcQ"),
             QString("https://WWW.YouTube.com/embed/dQw4w9WgXcQ"), QString("https://www.youtube.com/live/dQw4w9WgXcQ"),
             QString("https://www.youtube.com/v/dQw4w9WgXcQ")}) {
        EXPECT_EQ(PlayVerifier::checkVideoLink(input), VideoLinkCheck::valid(canonical)) << input.toStdString();
    }
    // Blank input is a state of its own, not an invalid link, so it carries no reason.
    EXPECT_EQ(PlayVerifier::checkVideoLink(" \n "), VideoLinkCheck::empty());
}

TEST(PlayVideoLink, RefusesEverythingElseWithItsReason)
{
    const QString notOne = "Use the link of one YouTube video, not a playlist or a channel.";
    // notyoutube.com ends in "youtube.com", so a bare suffix test on the host would let it
    // through. Video IDs have 11 characters: the youtu.be rows try 10, 12, and one ending in é
    // that has 10 characters but 11 UTF-8 bytes, which a count of bytes would accept. Unlike the
    // host, the path is case-sensitive, hence the refusal of /Watch.
    const QList<std::pair<QString, QString>> cases {
        {"not a link at all", "That isn't a link."},
        {"https://vimeo.com/12345", "The Play Store only takes YouTube links."},
        {"https://notyoutube.com/watch?v=dQw4w9WgXcQ", "The Play Store only takes YouTube links."},
        {"https://www.youtube.com/playlist?list=PL123", notOne},
        {"https://www.youtube.com/@channel", notOne},
        {"https://youtu.be/dQw4w9WgXc", notOne},
        {"https://youtu.be/dQw4w9WgXcQQ", notOne},
        {"https://youtu.be/dQw4w9WgXé", notOne},
        {"https://www.youtube.com/Watch?v=dQw4w9WgXcQ", notOne},
        {"https://www.youtube.com/shorts/", notOne},
        {"https://www.youtube.com/watch?v", notOne},
    };
    for (const auto &[input, message] : cases)
        EXPECT_EQ(PlayVerifier::checkVideoLink(input), VideoLinkCheck::invalid(message)) << input.toStdString();
}

} // namespace
