#include "app/ai/AIClient.h"
#include "app/ai/AnthropicClient.h"
#include "app/ai/IncludedAIClient.h"
#include "app/core/NetworkError.h"
#include "tests/ai/AITestSupport.h"

#include <QJsonArray>

using aitest::errorOf;
using aitest::runTask;
using testsupport::FakeResponse;

namespace {

class Router : public aitest::AITest
{
protected:
    QString complete(std::optional<QByteArray> image = std::nullopt, std::optional<QString> system = std::nullopt)
    {
        return runTask(AIClient::complete(QStringLiteral("Hi"), image, 256, system, nullptr));
    }
};

TEST_F(Router, IncludedAIWinsWhenItsKeyIsSetEvenWithAStoredToken)
{
    setRemote({{"gemini_api_key", " key-1 \n"}, {"ai_model", "  \t"}});
    storeToken("sk-ant-api-123");
    includedAnswers(QStringLiteral(" answer \n"));

    EXPECT_EQ(complete(), QStringLiteral(" answer \n")); // not trimmed
    ASSERT_EQ(server.requests().size(), 1);
    const auto request = server.requests().first();
    EXPECT_EQ(request.path, QStringLiteral("/v1beta/models/gemini-3.1-flash-lite:generateContent"));
    EXPECT_EQ(request.header("x-goog-api-key"), QByteArray("key-1"));
    EXPECT_FALSE(request.hasHeader("X-Ios-Bundle-Identifier"));
    const QList<QVariantMap> seen = events("ai_generation");
    ASSERT_EQ(seen.size(), 1); // no usage metadata: only the router's event
    EXPECT_EQ(seen[0], (QVariantMap {{"source", "managed"}, {"outcome", "success"}}));
}

TEST_F(Router, BlankKeyFallsBackToTheStoredTokenAndItsModel)
{
    setRemote({{"gemini_api_key", "  \n"}});
    storeToken("sk-ant-api-123");
    AIClient::setAnthropicModel(QStringLiteral("  claude-x \n"));
    anthropicAnswers(QStringLiteral("hello"));

    EXPECT_EQ(complete(), QStringLiteral("hello"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(bodyOf(server.requests().first()).value("model").toString(), QStringLiteral("claude-x"));
    EXPECT_EQ(events("ai_generation"), (QList<QVariantMap> {{{"source", "claude"}, {"outcome", "success"}}}));
}

TEST_F(Router, NoProviderIsUnavailableWithoutAnErrorReport)
{
    storeToken(""); // an empty stored token is no token
    const auto error = errorOf<AIClientError>(AIClient::complete("Hi", std::nullopt, 256, std::nullopt, nullptr));
    EXPECT_EQ(error.kind(), AIClientError::Kind::managedUnavailable);
    EXPECT_EQ(error.userMessage(),
        QStringLiteral("The included AI isn't available right now. It comes back on its own — try again in a moment."));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(events("ai_generation"), (QList<QVariantMap> {{{"source", "claude"}, {"outcome", "failed"}}}));
    EXPECT_TRUE(telemetry.framework->reports.isEmpty());
}

// A saved token the keyring cannot show (locked, not answering) is not a missing one: the request
// says what the keyring needs instead of "unavailable", and nothing is sent.
TEST_F(Router, AKeyringThatCannotAnswerIsNamedNotTakenForNoToken)
{
    storeToken("sk-saved");
    for (bool locked : {true, false}) {
        secrets->setLocked(locked);
        secrets->setNotAnswering(!locked);
        const auto status = locked ? SecretStore::Status::locked : SecretStore::Status::notAnswering;
        const auto error = errorOf<SecretStoreError>(AIClient::complete("Hi", std::nullopt, 256, std::nullopt, nullptr));
        EXPECT_EQ(error.status(), status);
        EXPECT_EQ(error.userMessage(), SecretStore::describe(status));
        EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::cannotTell(status)) << "never taken for no token";
    }
    EXPECT_TRUE(server.requests().isEmpty());
    secrets->setNotAnswering(false);
    EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found(QStringLiteral("sk-saved")));
}

// Every reader of the token has three answers: ready, no token, or the keyring cannot tell. A
// keyring that cannot tell never reads as "no token", and each reader settles to the truth once
// the keyring answers again.
TEST_F(Router, ReadinessAndTheClientsOwnReadFollowTheKeyring)
{
    using Status = SecretStore::Status;
    const struct
    {
        const char *name;
        QByteArray token; // empty: none kept
        QJsonObject remote;
        bool locked;
        bool notAnswering;
        SecretPresence ready;
    } rows[] = {
        {"a kept token, keyring answering", "sk-saved", {}, false, false, SecretPresence::found({})},
        {"no token, keyring answering", "", {}, false, false, SecretPresence::none()},
        {"a kept token, keyring locked", "sk-saved", {}, true, false, SecretPresence::cannotTell(Status::locked)},
        {"no token, keyring locked", "", {}, true, false, SecretPresence::cannotTell(Status::locked)},
        {"a kept token, keyring silent", "sk-saved", {}, false, true, SecretPresence::cannotTell(Status::notAnswering)},
        // The included AI needs no token: the keyring is not even asked.
        {"included key, keyring locked", "", {{"gemini_api_key", "key-1"}}, true, false, SecretPresence::found({})},
    };
    anthropicAnswers(QStringLiteral("OK"));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Gone without the mark of a removal by the user, which would hide it from the keyring.
        KeychainStore::remove(KeychainStore::Account::anthropicOAuthAccessToken);
        KeychainStore::saveTombstones({});
        if (!row.token.isEmpty())
            storeToken(row.token);
        setRemote(row.remote);
        secrets->setLocked(row.locked);
        secrets->setNotAnswering(row.notAnswering);

        EXPECT_EQ(AIClient::isReady(), row.ready);
        if (row.remote.isEmpty()) {
            // The Anthropic client reading the kept token itself: the keyring is named, never "no token".
            try {
                const QString text
                    = runTask(AnthropicClient::send("Hi", std::nullopt, "m", 16, std::nullopt, std::nullopt, nullptr));
                EXPECT_EQ(text, QStringLiteral("OK"));
                EXPECT_TRUE(row.ready.isFound());
            } catch (const SecretStoreError &error) {
                EXPECT_TRUE(row.ready.cannotTell());
                EXPECT_EQ(error.status(), row.ready.status());
            } catch (const AnthropicClient::APIError &error) {
                EXPECT_TRUE(row.ready.isNone());
                EXPECT_EQ(error.kind(), AnthropicClient::APIError::Kind::noCredential);
            }
            if (!row.ready.isFound())
                EXPECT_TRUE(server.requests().isEmpty()) << "nothing is sent without a token";
        }

        // The keyring answers again: the truth, whatever it said before.
        secrets->setLocked(false);
        secrets->setNotAnswering(false);
        const bool ready = !row.token.isEmpty() || !row.remote.isEmpty();
        EXPECT_EQ(AIClient::isReady(), ready ? SecretPresence::found({}) : SecretPresence::none());
        server.clearRequests();
    }
}

// The remote settings that carry the included AI's key could not be fetched for lack of a
// connection: a request says the computer seems offline (after trying the fetch again), and once
// the connection is back the next request fetches the key and reaches the included AI.
TEST_F(Router, AfterAFetchWithNoConnectionTheUserIsToldAndTheAIComesBackWithTheConnection)
{
    const auto pointConfigAt = [](const QString &url) { UserDefaults::standard().setValue(RemoteConfig::urlKey(), url); };
    // Nothing listens on port 1 of the loopback: the connection is refused, as with no network.
    pointConfigAt(QStringLiteral("http://127.0.0.1:1/config.json"));
    EXPECT_THROW(runTask(RemoteConfig::shared().fetchAndActivate()), NetworkError);
    ASSERT_TRUE(RemoteConfig::shared().lastFetchFoundNoConnection());

    const auto offline = errorOf<AIClientError>(AIClient::complete("Hi", std::nullopt, 256, std::nullopt, nullptr));
    EXPECT_EQ(offline.kind(), AIClientError::Kind::managedUnavailable);
    EXPECT_EQ(offline.userMessage(), QStringLiteral("You appear to be offline. Check your connection and try again."));
    EXPECT_EQ(events("ai_generation"), (QList<QVariantMap> {{{"source", "claude"}, {"outcome", "failed"}}}));

    pointConfigAt(server.baseUrl().toString() + QStringLiteral("/config.json"));
    server.on("GET", "/config.json", FakeResponse::json(200, R"({"gemini_api_key":"key-1"})"));
    includedAnswers(QStringLiteral("back"));
    EXPECT_EQ(complete(), QStringLiteral("back"));
    EXPECT_FALSE(RemoteConfig::shared().lastFetchFoundNoConnection());

    // Fetched values outlive the test in this process: an empty document puts the defaults back.
    server.on("GET", "/config.json", FakeResponse::json(200, "{}"));
    runTask(RemoteConfig::shared().fetchAndActivate());
}

TEST_F(Router, IncludedFailureIsReportedAndPassedOnUnchanged)
{
    setRemote({{"gemini_api_key", "key-1"}});
    server.on("POST", "/v1beta/models/.*", FakeResponse::json(503, R"({"error":{"status":"UNAVAILABLE"}})"));
    const auto error = errorOf<AIClientError>(AIClient::complete("Hi", std::nullopt, 256, std::nullopt, nullptr));
    EXPECT_EQ(error.kind(), AIClientError::Kind::managedHTTP);
    EXPECT_EQ(error.status(), 503);
    // The client's own event, then the router's.
    EXPECT_EQ(events("ai_generation").size(), 2);
    EXPECT_EQ(events("ai_generation").last(), (QVariantMap {{"source", "managed"}, {"outcome", "failed"}}));
    ASSERT_EQ(telemetry.framework->reports.size(), 1);
    EXPECT_EQ(telemetry.framework->reports.first().properties.value("context").toString(), QStringLiteral("ai.managed"));
}

TEST(AIClientSettings, ModelNameAndTokenReading)
{
    testsupport::TempUserFolders folders;
    EXPECT_EQ(AIClient::anthropicModel(), QStringLiteral("claude-haiku-4-5"));
    UserDefaults::standard().setValue(AIClient::anthropicModelKey(), QString());
    EXPECT_EQ(AIClient::anthropicModel(), QStringLiteral("claude-haiku-4-5"));
    AIClient::setAnthropicModel(QStringLiteral("   "));
    EXPECT_EQ(UserDefaults::standard().stringValue("ai.model.anthropic"), QStringLiteral("claude-haiku-4-5"));
    AIClient::setAnthropicModel(QStringLiteral(" claude-sonnet\n"));
    EXPECT_EQ(AIClient::anthropicModel(), QStringLiteral("claude-sonnet"));
    // Read as stored, without trimming.
    UserDefaults::standard().setValue(AIClient::anthropicModelKey(), QStringLiteral(" m "));
    EXPECT_EQ(AIClient::anthropicModel(), QStringLiteral(" m "));
}

TEST_F(Router, ClaudeTokenIsNoneWhenMissingEmptyOrNotUtf8)
{
    EXPECT_TRUE(AIClient::claudeToken().isNone());
    storeToken("\xff\xfe");
    EXPECT_TRUE(AIClient::claudeToken().isNone());
    storeToken(" tok ");
    EXPECT_EQ(AIClient::claudeToken(), SecretRead<QString>::found(QStringLiteral(" tok ")));
}

TEST(AIClientErrorText, ManagedHttpTextByStatus)
{
    const struct
    {
        int status;
        const char *text;
    } cases[] = {
        {401, "The included AI isn't set up correctly on our side. Try again later."},
        {403, "The included AI isn't set up correctly on our side. Try again later."},
        {429, "The included AI is busy right now. Try again in a moment."},
        {499, "The included AI couldn't finish that request. Try again."},
        {500, "The included AI had a temporary problem. Try again."},
        {599, "The included AI had a temporary problem. Try again."},
        {600, "The included AI couldn't finish that request. Try again."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AIClientError::managedHTTP(c.status, QStringLiteral("d")).userMessage(), QString::fromUtf8(c.text)) << c.status;
    EXPECT_EQ(AIClientError::managedFailed("why").userMessage(), QStringLiteral("The included AI couldn't finish: why"));
}

// ---- Anthropic client ----

class Anthropic : public aitest::AITest
{
protected:
    QCoro::Task<QString> send(std::optional<QString> token, std::optional<QByteArray> image = std::nullopt,
        std::optional<QString> system = std::nullopt)
    {
        return AnthropicClient::send(QStringLiteral("Write"), image, QStringLiteral("m-1"), 300, system, token, nullptr);
    }
};

TEST_F(Anthropic, KeyAndSubscriptionTokensUseTheirOwnHeaders)
{
    anthropicAnswers("ok");
    runTask(send(QStringLiteral("sk-ant-api03-abc")));
    runTask(send(QStringLiteral("sk-ant-oat01-xyz")));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto &r : requests) {
        EXPECT_EQ(r.path, QStringLiteral("/v1/messages"));
        EXPECT_EQ(r.header("content-type"), QByteArray("application/json"));
        EXPECT_EQ(r.header("anthropic-version"), QByteArray("2023-06-01"));
    }
    EXPECT_EQ(requests[0].header("x-api-key"), QByteArray("sk-ant-api03-abc"));
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_FALSE(requests[0].hasHeader("anthropic-beta"));
    EXPECT_EQ(requests[1].header("Authorization"), QByteArray("Bearer sk-ant-oat01-xyz"));
    EXPECT_EQ(requests[1].header("anthropic-beta"), QByteArray("oauth-2025-04-20"));
    EXPECT_FALSE(requests[1].hasHeader("x-api-key"));
}

TEST_F(Anthropic, BodyHoldsAPlainStringOrImageThenText)
{
    anthropicAnswers("ok");
    runTask(send(QStringLiteral("k")));
    runTask(send(QStringLiteral("k"), QByteArray("\x89PNG"), QStringLiteral("sys")));
    const QJsonObject plain = bodyOf(server.requests()[0]);
    EXPECT_EQ(plain.value("model").toString(), QStringLiteral("m-1"));
    EXPECT_EQ(plain.value("max_tokens").toInt(), 300);
    EXPECT_FALSE(plain.contains("system"));
    const QJsonObject message = plain.value("messages").toArray().first().toObject();
    EXPECT_EQ(message.value("role").toString(), QStringLiteral("user"));
    EXPECT_EQ(message.value("content"), QJsonValue(QStringLiteral("Write")));

    const QJsonObject withImage = bodyOf(server.requests()[1]);
    EXPECT_EQ(withImage.value("system").toString(), QStringLiteral("sys"));
    const QJsonArray blocks = withImage.value("messages").toArray().first().toObject().value("content").toArray();
    ASSERT_EQ(blocks.size(), 2);
    const QJsonObject source = blocks[0].toObject().value("source").toObject();
    EXPECT_EQ(blocks[0].toObject().value("type").toString(), QStringLiteral("image"));
    EXPECT_EQ(source.value("type").toString(), QStringLiteral("base64"));
    EXPECT_EQ(source.value("media_type").toString(), QStringLiteral("image/png"));
    EXPECT_EQ(source.value("data").toString(), QString::fromLatin1(QByteArray("\x89PNG").toBase64()));
    EXPECT_EQ(blocks[1].toObject(), (QJsonObject {{"type", "text"}, {"text", "Write"}}));
}

TEST_F(Anthropic, ReadsTheFirstTextBlockAndNamesEveryBadShape)
{
    const struct
    {
        const char *body;
        const char *result; // or the decode reason
        bool ok;
    } cases[] = {
        {R"({"content":[{"type":"tool_use","id":"x"},{"type":"text"},{"type":"text","text":"B"},{"type":"text","text":"C"}]})", "B", true},
        {R"({"content":[]})", "no text block in content", false},
        {R"({"id":"m"})", "missing content array", false},
        {R"({"content":"text"})", "missing content array", false},
        {R"([1])", "missing content array", false},
    };
    for (const auto &c : cases) {
        server.on("POST", "/v1/messages", FakeResponse::json(200, c.body));
        if (c.ok) {
            EXPECT_EQ(runTask(send(QStringLiteral("k"))), QString::fromUtf8(c.result));
        } else {
            const auto error = errorOf<AnthropicClient::APIError>(send(QStringLiteral("k")));
            EXPECT_EQ(error.kind(), AnthropicClient::APIError::Kind::decode) << c.body;
            EXPECT_EQ(error.userMessage(), QStringLiteral("Couldn't parse Anthropic response: ") + c.result);
        }
    }
    server.on("POST", "/v1/messages", FakeResponse::json(200, "not json"));
    errorOf<AIAnswerJsonError>(send(QStringLiteral("k")));
}

TEST_F(Anthropic, FailedStatusCarriesTheWholeBody)
{
    const QByteArray body = R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})";
    server.on("POST", "/v1/messages", FakeResponse::json(529, body));
    const auto error = errorOf<AnthropicClient::APIError>(send(QStringLiteral("k")));
    EXPECT_EQ(error.kind(), AnthropicClient::APIError::Kind::http);
    EXPECT_EQ(error.status(), 529);
    EXPECT_EQ(error.userMessage(), QStringLiteral("Anthropic API returned HTTP 529: ") + QString::fromUtf8(body));
    EXPECT_FALSE(error.userMessage().contains(QStringLiteral("sk-")));

    server.on("POST", "/v1/messages", FakeResponse::text(400, "\xff\xfe"));
    EXPECT_EQ(errorOf<AnthropicClient::APIError>(send(QStringLiteral("k"))).body(), QString());
}

TEST_F(Anthropic, CredentialComesFromTheStoreWhenNoneIsGiven)
{
    const auto error = errorOf<AnthropicClient::APIError>(send(std::nullopt));
    EXPECT_EQ(error.kind(), AnthropicClient::APIError::Kind::noCredential);
    EXPECT_EQ(error.userMessage(), QStringLiteral("No Claude token. Add one in Settings → AI."));
    EXPECT_TRUE(server.requests().isEmpty());

    storeToken("stored-key");
    anthropicAnswers("ok");
    runTask(send(std::nullopt));
    // A given token wins, even an empty one.
    runTask(send(QString()));
    EXPECT_EQ(server.requests()[0].header("x-api-key"), QByteArray("stored-key"));
    EXPECT_EQ(server.requests()[1].header("x-api-key"), QByteArray());
    EXPECT_FALSE(server.requests()[1].hasHeader("Authorization"));
}

TEST_F(Anthropic, SlowAnswerTimesOut)
{
    AIEndpoints::setRequestTimeout(std::chrono::milliseconds(200));
    server.on("POST", "/v1/messages", FakeResponse::json(200, R"({"content":[]})").withDelay(2000));
    const auto error = errorOf<NetworkError>(send(QStringLiteral("k")));
    EXPECT_EQ(error.kind(), NetworkError::Kind::timedOut);
}

// ---- Included-AI client ----

class Included : public aitest::AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        setRemote({{"gemini_api_key", "key-1"}});
    }
    QCoro::Task<QString> generate(QString model = QStringLiteral("gem-1"), std::optional<QByteArray> image = std::nullopt,
        std::optional<QString> system = std::nullopt)
    {
        return IncludedAIClient::generate(QStringLiteral("Write"), image, model, 400, system, nullptr);
    }
};

TEST_F(Included, BodyCarriesPromptImageLimitAndSystem)
{
    includedAnswers("ok");
    runTask(generate());
    runTask(generate(QStringLiteral("gem-1"), QByteArray("PNG"), QStringLiteral("sys")));
    const QJsonObject plain = bodyOf(server.requests()[0]);
    EXPECT_EQ(plain.value("generationConfig").toObject(), (QJsonObject {{"maxOutputTokens", 400}}));
    EXPECT_FALSE(plain.contains("systemInstruction"));
    const QJsonObject content = plain.value("contents").toArray().first().toObject();
    EXPECT_EQ(content.value("role").toString(), QStringLiteral("user"));
    EXPECT_EQ(content.value("parts").toArray(), (QJsonArray {QJsonObject {{"text", "Write"}}}));

    const QJsonObject full = bodyOf(server.requests()[1]);
    const QJsonArray parts = full.value("contents").toArray().first().toObject().value("parts").toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[1].toObject(),
        (QJsonObject {{"inline_data", QJsonObject {{"mime_type", "image/png"}, {"data", QString::fromLatin1(QByteArray("PNG").toBase64())}}}}));
    EXPECT_EQ(full.value("systemInstruction").toObject(),
        (QJsonObject {{"parts", QJsonArray {QJsonObject {{"text", "sys"}}}}}));
    EXPECT_EQ(server.requests()[0].header("Content-Type"), QByteArray("application/json"));
}

TEST_F(Included, AnswerShapes)
{
    const struct
    {
        const char *body;
        const char *expected; // the text, or the managedFailed reason
        bool ok;
    } cases[] = {
        {R"({"candidates":[{"content":{"parts":[{"text":"A "},{"inline_data":{}},{"text":"B"}]}}]})", "A B", true},
        {R"({"candidates":[]})", "the response didn't contain a result", false},
        {R"({"candidates":[{"finishReason":"SAFETY"}]})", "the response didn't contain a result", false},
        {R"({"candidates":[{"content":{"parts":"x"}}]})", "the response didn't contain a result", false},
        {R"({"candidates":[{"content":{"parts":[{"inline_data":{}}]}}]})", "the model returned an empty response", false},
    };
    for (const auto &c : cases) {
        server.on("POST", "/v1beta/models/.*", FakeResponse::json(200, c.body));
        if (c.ok) {
            EXPECT_EQ(runTask(generate()), QString::fromUtf8(c.expected));
        } else {
            const auto error = errorOf<AIClientError>(generate());
            EXPECT_EQ(error.kind(), AIClientError::Kind::managedFailed) << c.body;
            EXPECT_EQ(error.reason(), QString::fromUtf8(c.expected)) << c.body;
        }
    }
    server.on("POST", "/v1beta/models/.*", FakeResponse::json(200, "{"));
    errorOf<AIAnswerJsonError>(generate());
}

TEST_F(Included, UsageMetadataIsReportedWithTheModel)
{
    server.on("POST", "/v1beta/models/.*",
        FakeResponse::json(200,
            R"({"candidates":[{"content":{"parts":[]}}],"usageMetadata":{"promptTokenCount":12,"candidatesTokenCount":"x"}})"));
    // The event goes out before the empty answer fails.
    errorOf<AIClientError>(generate());
    EXPECT_EQ(events("ai_generation"),
        (QList<QVariantMap> {{{"source", "managed"}, {"outcome", "success"}, {"model", "gem-1"}, {"input_tokens", 12},
            {"output_tokens", 0}}}));
}

TEST_F(Included, FailedStatusDetailFromTheBody)
{
    const QString longText(700, u'x');
    const struct
    {
        QByteArray body;
        std::optional<QString> detail;
    } cases[] = {
        {R"({"error":{"code":429,"status":"RESOURCE_EXHAUSTED","message":"Quota"}})", QStringLiteral("RESOURCE_EXHAUSTED: Quota")},
        {R"({"error":{"message":"Only message"}})", QStringLiteral("Only message")},
        {longText.toUtf8(), longText.left(500)},
        {" \n ", std::nullopt},
    };
    for (const auto &c : cases) {
        server.on("POST", "/v1beta/models/.*", FakeResponse::text(429, c.body));
        const auto error = errorOf<AIClientError>(generate());
        EXPECT_EQ(error.kind(), AIClientError::Kind::managedHTTP);
        EXPECT_EQ(error.userMessage(), QStringLiteral("The included AI is busy right now. Try again in a moment."));
        EXPECT_EQ(error.httpDetail(), c.detail);
    }
    EXPECT_EQ(events("ai_generation").first(), (QVariantMap {{"source", "managed"}, {"outcome", "failed"}}));
}

TEST_F(Included, UnusableModelNameOrNoKeyFailsWithoutTraffic)
{
    for (const char *model : {"gem 1", "../admin", "gem?x=1"}) {
        const auto error = errorOf<AIClientError>(generate(QString::fromUtf8(model)));
        EXPECT_EQ(error.reason(), QStringLiteral("the configured model name isn't usable in a URL")) << model;
    }
    setRemote({});
    EXPECT_EQ(errorOf<AIClientError>(generate()).reason(), QStringLiteral("no key is configured for the included AI"));
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
