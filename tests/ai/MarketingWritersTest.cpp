#include "app/ai/MarketingCopyGenerator.h"
#include "app/ai/MarketingDirector.h"
#include "app/ai/OnDeviceModel.h"
#include "tests/ai/AITestSupport.h"

#include <QJsonArray>

using aitest::errorOf;
using aitest::runTask;

namespace {

// An on-device model that answers every prompt with one scripted text (or fails).
class ScriptedOnDevice : public OnDeviceModel
{
public:
    std::optional<QString> answer;
    int sessions = 0;

    bool isAvailable() const override { return true; }
    std::unique_ptr<Session> openSession(const QString &) override
    {
        ++sessions;
        struct S : Session
        {
            std::optional<QString> answer;
            QCoro::Task<QString> respond(QString, Options) override
            {
                if (!answer)
                    throw std::runtime_error("generation failed");
                co_return *answer;
            }
            QCoro::Task<QJsonObject> respond(QString, QJsonObject, Options) override { co_return QJsonObject(); }
        };
        auto s = std::make_unique<S>();
        s->answer = answer;
        return s;
    }
};

class MarketingWriters : public aitest::AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        storeToken("sk-ant-api-test");
    }
    void TearDown() override
    {
        OnDeviceModel::setShared(nullptr);
        AITest::TearDown();
    }
    std::shared_ptr<aitest::RecordingClock> clock = std::make_shared<aitest::RecordingClock>();
};

QList<MarketingDirector::Choice> looks()
{
    return {{"bold", "loud"}, {"editorial", "elegant"}, {"clean", "modern"}, {"friendly", "warm"}, {"luxe", "calm"},
        {"punchy", "energetic"}};
}

QList<MarketingDirector::Choice> palettes()
{
    return {{"screens-native", "native"}, {"screens-deep", "deep"}, {"logo-deep", "deep"}, {"logo-vivid", "vivid"}};
}

TEST_F(MarketingWriters, CopyGoesToTheRouterWhenTheOnDeviceAnswerIsUnusable)
{
    auto model = std::make_shared<ScriptedOnDevice>();
    model->answer = "{\"subtitle\":\"no headline here\"}";
    OnDeviceModel::setShared(model);
    anthropicAnswersInTurn({"```json\n{\"headline\":\"Ride the city\",\"accent_word\":\"ride\",\"rating\":7,"
                            "\"award\":\"\",\"shows_award\":true,\"shows_stats\":true,\"stats\":[{\"value\":\"  \"},"
                            "{\"value\":\" 1M+ \",\"label\":\" riders \"},{\"value\":\"4.9\"},{\"value\":\"50\"},"
                            "{\"value\":\"9\"}]}\n```"});
    const auto out = runTask(MarketingCopyGenerator::generate("Ride", "", "", {}, "en-US", 3, nullptr, clock));
    EXPECT_EQ(model->sessions, 1);
    EXPECT_EQ(out.accentWord, "Ride");
    EXPECT_EQ(out.rating, 5);
    EXPECT_FALSE(out.showsAward); // no award text
    ASSERT_EQ(out.stats.size(), 3);
    EXPECT_EQ(out.stats[0], (MarketingCopyGenerator::Stat {"1M+", " riders "}));
    EXPECT_TRUE(out.showsStats);
    EXPECT_TRUE(out.showsLogo);
    const auto prompts = sentPrompts();
    ASSERT_EQ(prompts.size(), 1); // the on-device attempt used none of the three
    EXPECT_TRUE(prompts[0].first.contains("\nNumbers the developer already entered: (none yet — suggest three that suit this app)\n"));
    EXPECT_TRUE(prompts[0].second.endsWith("\"stats\":[{\"value\":\"...\",\"label\":\"...\"}]}"));
}

TEST_F(MarketingWriters, AUsableOnDeviceAnswerSavesTheRequest)
{
    auto model = std::make_shared<ScriptedOnDevice>();
    model->answer = "  {\"headline\":\"Café mornings\",\"accent_word\":\"cafe\",\"award\":\"Best of 2026\"}  ";
    OnDeviceModel::setShared(model);
    const auto out = runTask(MarketingCopyGenerator::generate("", "", "", {}, "en-US", 3, nullptr, clock));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(out.accentWord, "mornings"); // diacritics are not folded
    EXPECT_TRUE(out.showsAward);
    EXPECT_DOUBLE_EQ(out.rating, 4.8);
}

TEST_F(MarketingWriters, UnreadableCopyFailsAfterEveryAttempt)
{
    anthropicAnswersInTurn({"nothing", "{bad json}", "just prose"});
    const auto error = errorOf<MarketingCopyGenerator::GenError>(
        MarketingCopyGenerator::generate("A", "", "", {}, "en-US", 3, nullptr, clock));
    EXPECT_EQ(error.userMessage(), "Couldn't read what the model sent back: no JSON object in response: just prose");
    EXPECT_EQ(clock->pauses.size(), 2u);
    EXPECT_THROW(MarketingCopyGenerator::read("{bad json}"), MarketingCopyGenerator::GenError);
}

TEST_F(MarketingWriters, DesignRepairsVersionsAndKeepsTheDevelopersAward)
{
    MarketingDirector::Context context;
    context.appName = "Trips";
    context.languageName = "English (United States)";
    context.award = "Best of 2025";
    const QString answer = QString(
        "{\"versions\":["
        "{\"look\":\"bold\",\"palette\":\"screens-deep\",\"headline\":\"Plan trips — fast.\",\"accent_word\":\"TRIPS\"},"
        "{\"look\":\"bold\",\"palette\":\"screens-deep\",\"headline\":\"Go further\",\"accent_word\":\"nope\","
        "\"award\":\"Editors\",\"rating\":3.2},"
        "{\"look\":\"clean\",\"palette\":\"logo-deep\",\"headline\":\"%1\"},"
        "{\"look\":\"nope\",\"palette\":\"x\",\"headline\":\"Pack light travel far\",\"stats\":[{\"value\":\"123456789\","
        "\"label\":\"trips\"},{\"value\":\"\"},{\"value\":\"4.8\"},{\"value\":\"9\"}]}]}")
                               .arg(QString(41, 'x'));
    anthropicAnswers(answer);
    const auto versions = runTask(MarketingDirector::design(context, palettes(), {"screens", "logo"}, {}, looks()));
    ASSERT_EQ(versions.size(), 3); // the 41-character headline is dropped
    EXPECT_EQ(versions[0].headline, "Plan trips, fast");
    EXPECT_EQ(versions[0].accentWord, "trips,");
    EXPECT_EQ(versions[0].shapeID, "proof");
    EXPECT_EQ(versions[1].shapeID, "acclaim");
    EXPECT_EQ(versions[1].award, "Best of 2025");
    EXPECT_FALSE(versions[1].rating);
    EXPECT_FALSE(versions[1].figuresSuggested);
    EXPECT_EQ(versions[1].lookID, "bold"); // its own look first, with a free palette of its source
    EXPECT_EQ(versions[1].paletteID, "logo-deep");
    EXPECT_EQ(versions[1].accentWord, "further");
    // Slot 4 (launch, logo) kept a free pair of its source; it shows no figures.
    EXPECT_EQ(versions[2].shapeID, "launch");
    EXPECT_TRUE(versions[2].paletteID.startsWith("logo-"));
    EXPECT_TRUE(versions[2].stats.isEmpty());

    const auto prompts = sentPrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].first.contains("Version 1: shape proof ("));
    EXPECT_TRUE(prompts[0].first.contains(". Palette from: screens-native, screens-deep\nVersion 2:"));
    EXPECT_TRUE(prompts[0].second.contains("use exactly \"Best of 2025\".\n- rating (acclaim only): omit."));
}

TEST_F(MarketingWriters, DesignWithoutUsableVersionsFails)
{
    anthropicAnswers("I'd suggest a bold look.");
    MarketingDirector::Context context;
    errorOf<MarketingDirector::DesignError>(MarketingDirector::design(context, palettes(), {}, {}, looks()));
    const auto slots = MarketingDirector::slotPlan({});
    ASSERT_EQ(slots.size(), 10);
    EXPECT_TRUE(std::all_of(slots.begin(), slots.end(), [](const auto &s) { return s.source == "logo"; }));
    const auto order = MarketingDirector::lookOrder(looks(), {"bold", "clean"});
    EXPECT_EQ(order.first().id, "editorial");
    EXPECT_EQ(order.last().id, "clean");
}

TEST_F(MarketingWriters, PickStyleOffersOnlyLooksNotAvoidedAndAdjustTakesTheNote)
{
    anthropicAnswersInTurn({"{\"look\":\"bold\",\"palette\":\"logo-deep\"}", "{\"look\":\"clean\",\"palette\":\"LOGO-DEEP\"}",
        "{\"glow\": 0.9, \"note\": \"More glow.\"}", "{\"glow\": 0.2, \"note\": 3}", "Sure thing."});
    const auto avoided = runTask(MarketingDirector::pickStyle(std::nullopt, "", "", looks(), palettes(), {"bold"}));
    EXPECT_NE(avoided.first, "bold");
    EXPECT_EQ(avoided.second, "logo-deep");
    const auto random = runTask(MarketingDirector::pickStyle(std::nullopt, "", "", looks(), palettes(), {}));
    EXPECT_EQ(random.first, "clean");
    EXPECT_TRUE(palettes().end() != std::find_if(palettes().begin(), palettes().end(),
        [&](const auto &p) { return p.id == random.second; }));
    EXPECT_TRUE(sentPrompts()[0].first.startsWith("App name: (unspecified)\nApp description: (unspecified)\n\nLooks:\n- editorial"));

    auto [changes, note] = runTask(MarketingDirector::adjustStyle("more glow", "clean", std::nullopt, looks(), palettes()));
    EXPECT_EQ(changes, (QJsonObject {{"glow", 0.9}}));
    EXPECT_EQ(note, "More glow.");
    auto numberNote = runTask(MarketingDirector::adjustStyle("x", "y", std::nullopt, looks(), palettes()));
    EXPECT_TRUE(numberNote.second.isEmpty());
    EXPECT_EQ(numberNote.first.size(), 1);
    auto prose = runTask(MarketingDirector::adjustStyle("x", "y", std::nullopt, looks(), palettes()));
    EXPECT_TRUE(prose.first.isEmpty());
    EXPECT_TRUE(prose.second.isEmpty());
}

} // namespace
