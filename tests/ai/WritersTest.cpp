#include "app/ai/AIClient.h"
#include "app/ai/AnthropicClient.h"
#include "app/ai/ModelAnswer.h"
#include "app/ai/HeadlineGenerator.h"
#include "app/ai/ListingGenerator.h"
#include "app/ai/PromoTextGenerator.h"
#include "app/ai/TVPrivacyPolicyWriter.h"
#include "app/ai/Translator.h"
#include "app/ai/PrivacyPolicyText.h"
#include "tests/ai/AITestSupport.h"

#include <QJsonArray>

using aitest::errorOf;
using aitest::runTask;
using testsupport::FakeResponse;

namespace {

// Writers talk to Anthropic through the router with a stored key; answers are scripted in turn.
class Writers : public aitest::AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        storeToken("sk-ant-api-test");
    }
    std::shared_ptr<aitest::RecordingClock> clock = std::make_shared<aitest::RecordingClock>();
};

// ---- Listing generator ----

QCoro::Task<ListingGenerator::Generated> listing(const std::shared_ptr<Clock> &clock, QString brief = QStringLiteral("A calm habit tracker."))
{
    return ListingGenerator::generate(QString(), brief, QStringLiteral("de-DE"), 3, nullptr, clock);
}

TEST_F(Writers, ListingNeedsABriefBeforeAnyRequest)
{
    const auto error = errorOf<ListingGenerator::GenError>(listing(clock, QStringLiteral(" \n\t")));
    EXPECT_EQ(error.kind(), ListingGenerator::GenError::Kind::missingBrief);
    EXPECT_EQ(error.userMessage(), QStringLiteral("Add a project brief first — the generator uses it to write your listing."));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Writers, ListingReadsAFencedAnswerAndFitsEveryField)
{
    const QString name31 = QStringLiteral("Habit Garden Daily Tracker Plus"); // 31
    const QString keywords = QStringLiteral("alpha, beta, gamma,");
    const QString answer = QStringLiteral("Here you go:\n```json\n{\"name\":\"%1\",\"subtitle\":3,\"fullDescription\":\" Full \","
                                          "\"keywords\":\"%2\",\"promotionalText\":\"Try it\"}\n```")
                               .arg(name31, keywords);
    anthropicAnswersInTurn({answer});
    const auto result = runTask(listing(clock));
    EXPECT_EQ(result.name, QStringLiteral("Habit Garden Daily Tracker")); // back to the last space before 30
    EXPECT_EQ(result.subtitle, QString()); // a number reads as empty
    EXPECT_EQ(result.fullDescription, QStringLiteral("Full"));
    EXPECT_EQ(result.keywords, QStringLiteral("alpha,beta,gamma"));
    EXPECT_EQ(result.promotionalText, QStringLiteral("Try it"));
    const auto prompts = sentPrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].first.startsWith(QStringLiteral("App name: (unspecified)\nTarget language: German (Germany)\n")));
    EXPECT_TRUE(prompts[0].second.contains(QStringLiteral("≤ 4000 chars.")));
    EXPECT_EQ(bodyOf(server.requests()[0]).value("max_tokens").toInt(), 4096);
}

TEST_F(Writers, ListingRetriesUnusableAnswersThenGivesTheLastError)
{
    anthropicAnswersInTurn({QStringLiteral("no json here"), QStringLiteral("{\"name\":\"\",\"keywords\":\"a\"}"),
        QStringLiteral("{\"subtitle\":\"only\"}")});
    const auto error = errorOf<ListingGenerator::GenError>(listing(clock));
    EXPECT_EQ(error.userMessage(), QStringLiteral("Listing AI: couldn't parse the model response — response had no usable fields"));
    EXPECT_EQ(server.requests().size(), 3);
    EXPECT_EQ(clock->pauses.size(), 2u);

    try {
        ListingGenerator::parse(QStringLiteral("plain words"));
        ADD_FAILURE();
    } catch (const ListingGenerator::GenError &e) {
        EXPECT_EQ(e.shapeDetail(), QStringLiteral("no JSON object in response: plain words"));
    }
    // A name alone is usable.
    EXPECT_EQ(ListingGenerator::parse(QStringLiteral("{\"name\":\"N\"}")).name, QStringLiteral("N"));
}

TEST(ListingKeywords, FitDropsWholeTrailingKeywords)
{
    QStringList words;
    for (int i = 0; i < 12; ++i)
        words << QStringLiteral("keyword%1").arg(i, 2, 10, QChar(u'0')); // 9 units each
    const QString keywords = words.join(u','); // 119 units
    const QString fitted = ListingGenerator::fitKeywords(keywords, 100);
    EXPECT_EQ(fitted, words.mid(0, 10).join(u',')); // 99 units
    EXPECT_EQ(ListingGenerator::fitKeywords(QString(101, u'k'), 100), QString());
    EXPECT_EQ(ListingGenerator::fitKeywords(QStringLiteral("a,,b"), 100), QStringLiteral("a,,b"));
    const QString full(4000, u'x');
    EXPECT_EQ(ModelAnswer::fit(full, 4000), full); // a full description of exactly the limit stays
}

// ---- Translator ----

TEST(TranslatorCaps, FactorByLanguagePart)
{
    const struct
    {
        const char *locale;
        int max; // for a cap of 30
    } cases[] = {{"de-DE", 28}, {"th", 16}, {"ja", 25}, {"zh-Hans", 25}, {"-ko", 25}, {"AR", 28}};
    for (const auto &c : cases)
        EXPECT_EQ(int(std::floor(30 * Translator::capFactor(QString::fromUtf8(c.locale)))), c.max) << c.locale;
}

TEST_F(Writers, TranslatorSkipsRequestsItDoesNotNeed)
{
    const QStringList texts {QStringLiteral("Hi"), QString()};
    EXPECT_EQ(runTask(Translator::translate(texts, "en-US", "en-US", {}, 3, nullptr, clock)), texts);
    EXPECT_EQ(runTask(Translator::translate({QString(), QString()}, "en-US", "de-DE", {}, 3, nullptr, clock)),
        (QStringList {QString(), QString()}));
    EXPECT_EQ(runTask(Translator::translate({}, "en-US", "de-DE", {}, 3, nullptr, clock)), QStringList());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Writers, TranslatorSendsPendingItemsWithScaledCapsAndFitsTheAnswers)
{
    anthropicAnswersInTurn({QStringLiteral("```json\n{\"items\":[\"Eins zwei drei vier fünf sechs sieben\",\"Zwei\",\"Drei\"]}\n```")});
    const QStringList texts {QStringLiteral("One"), QString(), QStringLiteral("Two"), QStringLiteral("Three")};
    const QList<std::optional<int>> caps {30, 99, std::nullopt};
    const QStringList out = runTask(Translator::translate(texts, "en-US", "de-DE", caps, 3, nullptr, clock));
    EXPECT_EQ(out, (QStringList {QStringLiteral("Eins zwei drei vier fünf"), QString(), QStringLiteral("Zwei"), QStringLiteral("Drei")}));

    const auto prompts = sentPrompts();
    ASSERT_EQ(prompts.size(), 1);
    const QString prompt = prompts[0].first;
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Source language: English (United States)\nTarget language: German (Germany)\n\n")));
    const QJsonArray items = QJsonDocument::fromJson(prompt.mid(prompt.indexOf(u'[')).toUtf8()).array();
    EXPECT_EQ(items, (QJsonArray {QJsonObject {{"text", "One"}, {"max", 28}}, QJsonObject {{"text", "Two"}},
                         QJsonObject {{"text", "Three"}}}));
    EXPECT_EQ(prompts[0].second.toUtf8().size(), 842);
}

TEST_F(Writers, TranslatorNamesEachBadAnswerAndRetries)
{
    const struct
    {
        const char *answer;
        const char *detail;
    } cases[] = {
        {"[\"a\",\"b\"]", "no JSON object in response. Raw: [\"a\",\"b\"]"},
        {"{\"items\":[\"a\",2]}", "missing 'items' string array. Raw: {\"items\":[\"a\",2]}"},
        {"{\"items\":[\"a\",\"b\"]}", "got 2 items, expected 3"},
    };
    for (const auto &c : cases) {
        try {
            Translator::parseItems(QString::fromUtf8(c.answer), 3);
            ADD_FAILURE() << c.answer;
        } catch (const Translator::TranslateError &e) {
            EXPECT_EQ(e.shapeDetail(), QString::fromUtf8(c.detail));
        }
    }
    anthropicAnswersInTurn({QStringLiteral("{\"items\":[\"a\"]}"), QStringLiteral("{\"items\":[\"a\",\"b\"]}")});
    const auto out = runTask(Translator::translate({"x", "y"}, "en-US", "fr-FR", {}, 3, nullptr, clock));
    EXPECT_EQ(out, (QStringList {"a", "b"}));
    EXPECT_EQ(server.requests().size(), 2);
}

// ---- Headline generator ----

TEST_F(Writers, HeadlineSendsTheScreenshotAndReadsThroughTheBraceSlice)
{
    anthropicAnswersInTurn({QStringLiteral("Here is the copy:\n{\"headline\": \" Plan less \", \"subtitle\": \"\"}")});
    const auto out = runTask(HeadlineGenerator::generate("PNGDATA", QString(), QString(), "fr-FR", 3, nullptr, clock));
    EXPECT_EQ(out, (HeadlineGenerator::Output {QStringLiteral(" Plan less "), QString()}));
    const QJsonArray blocks = bodyOf(server.requests()[0]).value("messages").toArray()[0].toObject().value("content").toArray();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].toObject().value("source").toObject().value("data").toString(), QString::fromLatin1(QByteArray("PNGDATA").toBase64()));
    EXPECT_TRUE(sentPrompts()[0].first.endsWith(QStringLiteral("Target language: French (France).")));
}

TEST(HeadlineParse, Details)
{
    const QString prose = QStringLiteral("I cannot see the picture.");
    const struct
    {
        QString answer;
        QString detail;
    } cases[] = {
        {QStringLiteral("{\"title\":\"x\"}"), QStringLiteral("missing headline + subtitle")},
        {QStringLiteral("{\"headline\":\"\",\"subtitle\":\"\"}"), QStringLiteral("missing headline + subtitle")},
        {QStringLiteral("[\"a\",\"b\"]"), QStringLiteral("no JSON object in response: [\"a\",\"b\"]")},
        {prose, QStringLiteral("no JSON object in response: ") + prose},
        {QStringLiteral("{oops} {"), QStringLiteral("not a JSON object")},
    };
    for (const auto &c : cases) {
        try {
            HeadlineGenerator::parse(c.answer);
            ADD_FAILURE() << c.answer.toStdString();
        } catch (const HeadlineGenerator::GenError &e) {
            EXPECT_EQ(e.shapeDetail(), c.detail);
        }
    }
    EXPECT_EQ(HeadlineGenerator::parse(QStringLiteral("[{\"headline\":\"H\"}]")).headline, QStringLiteral("H"));
}

// ---- Promotional text ----

TEST_F(Writers, PromoAsksOnceMoreWhenTooLongAndCutsTheSecondAnswer)
{
    const QString first = QStringLiteral("\"") + QString(171, u'a') + QStringLiteral("\"");
    const QString second = QString(160, u'b') + QStringLiteral(" cccccccccc dddddddddddddddddddddddddd");
    anthropicAnswersInTurn({first, second});
    const QString text = runTask(PromoTextGenerator::generate("App", "", QString(2000, u'x'), "", "2.0", "en-US", nullptr));
    EXPECT_EQ(text, QString(160, u'b')); // cut before the last space within the first 170
    const auto prompts = sentPrompts();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts[0].first.contains(QStringLiteral("Store description: ") + QString(1500, u'x') + QStringLiteral("\nVersion: 2.0")));
    EXPECT_TRUE(prompts[0].first.endsWith(QStringLiteral("What's new in this version: (nothing listed)")));
    EXPECT_EQ(prompts[1].first, prompts[0].first + QStringLiteral("\n\nYour last answer was 171 characters. Stay under 170."));
    EXPECT_EQ(bodyOf(server.requests()[0]).value("max_tokens").toInt(), 300);
}

TEST_F(Writers, PromoEdgeCases)
{
    // Exactly 170 emoji characters: one request, counted as characters.
    QString emoji;
    for (int i = 0; i < 170; ++i)
        emoji += QStringLiteral("\U0001F600");
    anthropicAnswersInTurn({emoji});
    EXPECT_EQ(runTask(PromoTextGenerator::generate("", "", "", "", "", "en-US", nullptr)), emoji);
    EXPECT_EQ(server.requests().size(), 1);

    // A second answer without spaces is cut to exactly 170.
    anthropicAnswersInTurn({QString(200, u'a'), QString(200, u'z')});
    EXPECT_EQ(runTask(PromoTextGenerator::generate("", "", "", "", "", "en-US", nullptr)), QString(170, u'z'));

    anthropicAnswersInTurn({QStringLiteral(" \n ")});
    EXPECT_EQ(errorOf<PromoTextGenerator::GenError>(PromoTextGenerator::generate("", "", "", "", "", "en-US", nullptr)).userMessage(),
        QStringLiteral("The AI didn't return any text. Try again."));
}

TEST(PromoClean, QuotationMarks)
{
    EXPECT_EQ(PromoTextGenerator::clean(QStringLiteral(" \u201CTry it\u201D ")), QStringLiteral("Try it"));
    EXPECT_EQ(PromoTextGenerator::clean(QStringLiteral("\"Try it\"")), QStringLiteral("Try it"));
    EXPECT_EQ(PromoTextGenerator::clean(QStringLiteral("'Try it'")), QStringLiteral("Try it"));
    EXPECT_EQ(PromoTextGenerator::clean(QStringLiteral("\"")), QStringLiteral("\""));
}

// ---- Apple TV privacy text ----

class TVPrivacy : public Writers
{
protected:
    QCoro::Task<QString> write(QString description, QString url, QString draft)
    {
        return TVPrivacyPolicyWriter::write(QString(), description, url, draft, "en-US", nullptr);
    }
};

TEST_F(TVPrivacy, NeedsASourceAndAFailedPageIsNoSource)
{
    server.on("GET", "/privacy", FakeResponse::text(404, "gone"));
    const QString url = server.baseUrl().toString() + QStringLiteral("/privacy");
    const auto error = errorOf<TVPrivacyPolicyWriter::WriteError>(write(QStringLiteral("  "), url, QString()));
    EXPECT_EQ(error.userMessage(),
        QStringLiteral("Add your Privacy Policy URL or describe your app first, so AI knows what your policy says."));
    EXPECT_EQ(server.requests("GET", "/privacy").size(), 1);
    EXPECT_TRUE(server.requests("POST", "/v1/messages").isEmpty());
}

TEST_F(TVPrivacy, PromptHoldsTheFetchedPageAndTheAnswerLosesItsFence)
{
    server.on("GET", "/privacy",
        FakeResponse::text(200, "<html><body><p>We collect nothing at all.</p></body></html>").withHeader("Content-Type", "text/html"));
    anthropicAnswersInTurn({QStringLiteral("```text\n1. Data\nNone.\n```")});
    const QString url = server.baseUrl().toString() + QStringLiteral("/privacy");
    EXPECT_EQ(runTask(write(QString(), url, QString())), QStringLiteral("1. Data\nNone."));
    const QString prompt = sentPrompts()[0].first;
    EXPECT_TRUE(prompt.contains(QStringLiteral("\nPrivacy Policy URL: ") + url + QStringLiteral("\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("from that page:\nWe collect nothing at all.")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("What the app does")));
}

TEST_F(TVPrivacy, AnswerCleaning)
{
    EXPECT_EQ(TVPrivacyPolicyWriter::clean(QStringLiteral("Policy\n```")), QStringLiteral("Policy\n```"));
    EXPECT_EQ(TVPrivacyPolicyWriter::clean(QStringLiteral("```policy```")), QString());
    anthropicAnswersInTurn({QStringLiteral("```only a fence line")});
    const auto error = errorOf<TVPrivacyPolicyWriter::WriteError>(write(QString(), QString(), QStringLiteral("draft")));
    EXPECT_EQ(error.userMessage(), QStringLiteral("AI didn't write anything. Try again."));
}

TEST_F(Writers, RouterErrorsPassThroughAfterTheLastAttempt)
{
    server.on("POST", "/v1/messages", FakeResponse::json(500, "{}"));
    const auto error = errorOf<AnthropicClient::APIError>(
        HeadlineGenerator::generate("P", "", "", "en-US", 3, nullptr, clock));
    EXPECT_EQ(error.status(), 500);
    EXPECT_EQ(server.requests().size(), 3);
}

} // namespace
