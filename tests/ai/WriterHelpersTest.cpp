#include "app/ai/AIWriting.h"
#include "app/ai/Characters.h"
#include "app/ai/ModelAnswer.h"
#include "tests/ai/AITestSupport.h"

using aitest::errorOf;
using aitest::runTask;

namespace {

TEST(ModelAnswer, StripsCodeFences)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"  ```json\n {\"a\":1} \n```  ", "{\"a\":1}"},
        {"```{}```", "{}"},
        {"text\n```", "text"},
        {"a ``` b", "a ``` b"},
        {"\n plain \n", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ModelAnswer::stripCodeFences(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ModelAnswer, BraceSliceAndJsonObject)
{
    EXPECT_FALSE(ModelAnswer::braceSlice(QStringLiteral("}{")));
    EXPECT_FALSE(ModelAnswer::braceSlice(QStringLiteral("none")));
    EXPECT_EQ(ModelAnswer::braceSlice(QStringLiteral("a {x} b {y} c")), QStringLiteral("{x} b {y}"));

    EXPECT_EQ(ModelAnswer::jsonObject(QStringLiteral("```json\n{\"k\":1}\n```")), (QJsonObject {{"k", 1}}));
    EXPECT_EQ(ModelAnswer::jsonObject(QStringLiteral("Sure! {\"k\":\"v\"} Hope it helps.")), (QJsonObject {{"k", "v"}}));
    EXPECT_FALSE(ModelAnswer::jsonObject(QStringLiteral("[1,2]")));
    EXPECT_FALSE(ModelAnswer::jsonObject(QStringLiteral("{\"a\":1} and {\"b\":2}")));
}

TEST(ModelAnswer, FitCutsAtAWordBoundaryWithoutSplittingCharacters)
{
    const QString hello = QStringLiteral("Hello brave new world");
    EXPECT_EQ(ModelAnswer::fit(hello, 12), QStringLiteral("Hello brave"));
    EXPECT_EQ(ModelAnswer::fit(hello, 11), QStringLiteral("Hello"));
    EXPECT_EQ(ModelAnswer::fit(QStringLiteral("Supercalifragilistic"), 5), QStringLiteral("Super"));
    EXPECT_EQ(ModelAnswer::fit(hello, 0), hello);
    EXPECT_EQ(ModelAnswer::fit(hello, int(hello.size())), hello);
    const QString padded = QStringLiteral("  spaced  ");
    EXPECT_EQ(ModelAnswer::fit(padded, 20), padded); // fits: not even trimmed
    // An emoji (two UTF-16 units) or a letter with a combining mark at the cut goes whole.
    EXPECT_EQ(ModelAnswer::fit(QStringLiteral("abcd\U0001F600"), 5), QStringLiteral("abcd"));
    EXPECT_EQ(ModelAnswer::fit(QStringLiteral("abce\u0301f"), 4), QStringLiteral("abc"));
    // The cut keeps line breaks inside but trims spaces at its ends.
    EXPECT_EQ(ModelAnswer::fit(QStringLiteral("one\ntwo  three four"), 14), QStringLiteral("one\ntwo"));
}

TEST(Characters, CountsGraphemeClusters)
{
    EXPECT_EQ(Characters::count(QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467e\u0301")), 3);
    EXPECT_EQ(Characters::prefix(QStringLiteral("\U0001F600\U0001F600x"), 1), QStringLiteral("\U0001F600"));
    EXPECT_EQ(Characters::prefix(QStringLiteral("ab"), 5), QStringLiteral("ab"));
}

TEST(AIWriting, LanguageNames)
{
    EXPECT_EQ(AIWriting::languageName(QStringLiteral("en-US")), QStringLiteral("English (United States)"));
    EXPECT_EQ(AIWriting::languageName(QStringLiteral("de-DE")), QStringLiteral("German (Germany)"));
    EXPECT_EQ(AIWriting::languageName(QStringLiteral("ja")), QStringLiteral("Japanese"));
    EXPECT_EQ(AIWriting::languageName(QStringLiteral("qq-ZZ")), QStringLiteral("qq-ZZ"));
    EXPECT_EQ(AIWriting::nativeLanguageName(QStringLiteral("de")), QStringLiteral("Deutsch"));
}

class Retrying : public ::testing::Test
{
protected:
    QCoro::Task<int> loop(int attempts, std::shared_ptr<CancelToken> cancel = nullptr)
    {
        std::function<QCoro::Task<int>()> attempt = [this]() -> QCoro::Task<int> {
            return [](Retrying *self) -> QCoro::Task<int> {
                const int number = ++self->calls;
                if (number <= self->failures)
                    throw BrevanoError(QStringLiteral("fail %1").arg(number));
                co_return number;
            }(this);
        };
        return AIWriting::retrying<int>(attempts, attempt, clock, cancel);
    }

    std::shared_ptr<aitest::RecordingClock> clock = std::make_shared<aitest::RecordingClock>();
    int calls = 0;
    int failures = 0;
};

TEST_F(Retrying, TriesAtLeastOnceAndThrowsTheLastError)
{
    failures = 99;
    for (int attempts : {0, 1}) {
        calls = 0;
        EXPECT_EQ(errorOf<BrevanoError>(loop(attempts)).userMessage(), QStringLiteral("fail 1"));
        EXPECT_EQ(calls, 1);
    }
    calls = 0;
    EXPECT_EQ(errorOf<BrevanoError>(loop(3)).userMessage(), QStringLiteral("fail 3"));
    using std::chrono::milliseconds;
    EXPECT_EQ(clock->pauses, (std::vector<milliseconds> {milliseconds(600), milliseconds(1200)}));
}

TEST_F(Retrying, ReturnsTheFirstSuccess)
{
    failures = 1;
    EXPECT_EQ(runTask(loop(3)), 2);
    EXPECT_EQ(clock->pauses.size(), 1u);
}

TEST_F(Retrying, CancellingDuringAPauseEndsWithCancelled)
{
    failures = 99;
    auto cancel = CancelToken::make();
    clock->onSleep = [cancel] { cancel->cancel(); };
    errorOf<Cancelled>(loop(3, cancel));
    EXPECT_EQ(calls, 1);
}

} // namespace
