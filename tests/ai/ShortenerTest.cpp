#include "app/ai/Shortener.h"
#include "app/ai/Translator.h"
#include "tests/ai/AITestSupport.h"

#include <QJsonArray>

using aitest::runTask;

namespace {

class ShortenerTest : public aitest::AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        storeToken("sk-ant-api-test");
    }
    std::shared_ptr<aitest::RecordingClock> clock = std::make_shared<aitest::RecordingClock>();
};

} // namespace

TEST_F(ShortenerTest, AsksForEachOverLongTextAtItsCapInItsOwnLanguage)
{
    const QString subtitle = QStringLiteral("Plan your week, track habits and reach every goal");
    anthropicAnswersInTurn({QStringLiteral("{\"items\":[\"Plan weeks, reach goals\"]}")});
    const QStringList out = runTask(Shortener::shorten(
        {subtitle, QStringLiteral("Fits"), QString()}, QStringLiteral("en-US"), {30, 30, 30}, 3, nullptr, clock));
    EXPECT_EQ(out, (QStringList {QStringLiteral("Plan weeks, reach goals"), QStringLiteral("Fits"), QString()}));

    const auto prompts = sentPrompts();
    ASSERT_EQ(prompts.size(), 1);
    const QString prompt = prompts[0].first;
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("Language: English (United States)\n\nShorten")));
    const QJsonArray items = QJsonDocument::fromJson(prompt.mid(prompt.indexOf(u'[')).toUtf8()).array();
    EXPECT_EQ(items, (QJsonArray {QJsonObject {{"text", subtitle}, {"max", 30}}}));
    EXPECT_TRUE(prompts[0].second.contains(QStringLiteral("Shorten each string so it fits its \"max\" cap")));
}

TEST_F(ShortenerTest, AnAnswerOverTheCapIsCutAtAWordAndAnEmptyOneIsAskedAgain)
{
    anthropicAnswersInTurn({QStringLiteral("{\"items\":[\"  \"]}"),
        QStringLiteral("{\"items\":[\"Plan your week and track every habit\"]}")});
    const QStringList out = runTask(Shortener::shorten({QStringLiteral("Plan your week, track habits and reach every goal")},
        QStringLiteral("en-US"), {30}, 3, nullptr, clock));
    EXPECT_EQ(out, QStringList {QStringLiteral("Plan your week and track")});
    EXPECT_EQ(server.requests().size(), 2);

    // Texts that fit, or have no cap, are not sent at all.
    EXPECT_EQ(runTask(Shortener::shorten({QStringLiteral("Short"), QStringLiteral("No cap here")}, QStringLiteral("en-US"),
                  {30}, 3, nullptr, clock)),
        (QStringList {QStringLiteral("Short"), QStringLiteral("No cap here")}));
    EXPECT_EQ(server.requests().size(), 2);
}
