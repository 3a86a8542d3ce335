/*
 * Drives the error hint and its widget with fake advice services and a clock that moves when a
 * test advances it. A request notes its question, copies the answer to give, then sleeps 1000 ms
 * on that clock, so the thinking phase can be checked before the clock moves and the outcome
 * after. The services point back to the fake, so a test sets up the fake first, then the hint,
 * then the widget.
 */
#include "app/ui/kit/UrlOpener.h"
#include "app/ui/kit/AIErrorHint.h"
#include "app/ui/kit/AnimationPolicy.h"
#include "tests/support/ManualClock.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <functional>
#include <QLabel>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Phase = AIErrorHint::Phase;

namespace {

// Advice services whose answers arrive when the test advances the clock.
struct FakeAdvice
{
    std::shared_ptr<testsupport::ManualClock> clock = std::make_shared<testsupport::ManualClock>();
    bool available = true;
    std::optional<ErrorAdvice> answer;
    QList<std::pair<QString, bool>> asked; // text explained, fresh
    QStringList forgotten;
    std::optional<QString> recordedDetail;

    // The functions capture this, so the fake must outlive the hint that calls them; declaring it
    // first in a test ensures that, as locals are destroyed in reverse order.
    AIErrorHint::Services services()
    {
        return {[this](QString message, ErrorContext, bool fresh) -> QCoro::Task<std::optional<ErrorAdvice>> {
                    asked.append({message, fresh});
                    // Taken before the sleep: changing answer affects requests started later, not
                    // one already waiting.
                    const std::optional<ErrorAdvice> result = answer;
                    auto wait = clock->sleep(1000ms);
                    co_await std::move(wait);
                    co_return result;
                },
            [this](const QString &message, const ErrorContext &) { forgotten << message; },
            [this] { return available; }, [this](const QString &) { return recordedDetail; }};
    }
};

// The first step has a detail, the second has none, and helpURL stays unset, so both kinds of step
// and a card without a link can be checked.
ErrorAdvice sampleAdvice()
{
    ErrorAdvice advice;
    advice.cause = QStringLiteral("The key has no access to this app.");
    advice.steps = {{QStringLiteral("Open Users and Access"), QStringLiteral("In App Store Connect.")},
        {QStringLiteral("Give the key the App Manager role"), std::nullopt}};
    return advice;
}

} // namespace

TEST(AIErrorHint, ShowsOnlyForATextAndAnAvailableModel)
{
    struct Row
    {
        const char *name;
        QString message;
        bool available;
        bool shown;
    };
    const Row rows[] = {
        {"message and model", QStringLiteral("Upload failed"), true, true},
        {"blanks and line breaks only", QStringLiteral("  \n\t "), true, false},
        {"model not available", QStringLiteral("Upload failed"), false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeAdvice fake;
        fake.available = row.available;
        AIErrorHint hint(fake.services());
        hint.setMessage(row.message);
        EXPECT_EQ(hint.isShown(), row.shown);
        AIErrorHintWidget widget(&hint);
        // With a null ancestor isVisibleTo equals isVisible. The widget has no parent and show()
        // is not called here, so the row checks the visibility the widget gives itself from the
        // hint.
        EXPECT_EQ(widget.isVisibleTo(nullptr) || !widget.isHidden(), row.shown);
    }
    // On this platform there is no on-device model: the real services never show the hint.
    AIErrorHint real;
    real.setMessage(QStringLiteral("Upload failed"));
    EXPECT_FALSE(real.isShown());
}

// Takes one hint through four requests: a first answer, a fresh repeat, one overtaken by a new
// message, and one without advice. Each builds on the state left by the one before, so asked holds
// four entries at the end.
TEST(AIErrorHint, ExplainsTheRecordedDetailAndDropsAnswersForAnEarlierMessage)
{
    FakeAdvice fake;
    fake.answer = sampleAdvice();
    // Where a recorded detail exists, it is the text explained and forgotten, in place of the
    // message.
    fake.recordedDetail = QStringLiteral("ASCError 403 FORBIDDEN");
    AIErrorHint hint(fake.services());
    hint.setMessage(QStringLiteral("Brevano couldn't reach the App Store."));
    // The task runs as far as the sleep within this call, so the hint is already thinking on the
    // next line. The callback is empty because the test reads the result from the hint.
    QCoro::connect(hint.explain(false), &hint, [] {});
    EXPECT_EQ(hint.phase(), Phase::thinking);
    fake.clock->advance(1000ms);
    EXPECT_EQ(hint.phase(), Phase::ready);
    EXPECT_EQ(hint.advice(), sampleAdvice());
    ASSERT_EQ(fake.asked.size(), 1);
    EXPECT_EQ(fake.asked[0], std::make_pair(QStringLiteral("ASCError 403 FORBIDDEN"), false));

    // "Explain again" forgets the remembered advice first and asks fresh.
    QCoro::connect(hint.explain(true), &hint, [] {});
    EXPECT_EQ(fake.forgotten, QStringList {QStringLiteral("ASCError 403 FORBIDDEN")});
    fake.clock->advance(1000ms);
    EXPECT_TRUE(fake.asked[1].second);

    // The message changes while a request runs: back to idle at once, and the late answer is dropped.
    fake.recordedDetail.reset();
    QCoro::connect(hint.explain(false), &hint, [] {});
    hint.setMessage(QStringLiteral("Another error"));
    EXPECT_EQ(hint.phase(), Phase::idle);
    fake.clock->advance(1000ms);
    EXPECT_EQ(hint.phase(), Phase::idle);
    EXPECT_FALSE(hint.advice().has_value());

    // No advice: failed, and "Try again" asks again.
    fake.answer.reset();
    QCoro::connect(hint.explain(false), &hint, [] {});
    fake.clock->advance(1000ms);
    EXPECT_EQ(hint.phase(), Phase::failed);
    // Without a recorded detail the message itself is explained. The dropped request left an entry
    // too, hence last().
    EXPECT_EQ(fake.asked.last().first, QStringLiteral("Another error"));
}

TEST(AIErrorHintWidget, ShowsOneRowPerPhaseAndTheAdviceCard)
{
    FakeAdvice fake;
    ErrorAdvice advice = sampleAdvice();
    advice.helpURL = QUrl(QStringLiteral("https://developer.example.com/keys"));
    fake.answer = advice;
    AIErrorHint hint(fake.services());
    hint.setMessage(QStringLiteral("Upload failed"));
    AIErrorHintWidget widget(&hint);
    widget.show();
    EXPECT_TRUE(widget.idleRow()->isVisible());
    EXPECT_FALSE(widget.card()->isVisible());

    widget.findChild<QAbstractButton *>(QStringLiteral("aiErrorHintAsk"))->click();
    EXPECT_TRUE(widget.thinkingRow()->isVisible());
    EXPECT_FALSE(widget.idleRow()->isVisible());
    fake.clock->advance(1000ms);
    ASSERT_TRUE(widget.card()->isVisible());
    EXPECT_EQ(widget.findChild<QLabel *>(QStringLiteral("aiErrorHintCause"))->text(), advice.cause);
    EXPECT_EQ(widget.findChild<QLabel *>(QStringLiteral("aiErrorHintCause"))->textFormat(), Qt::PlainText);
    const auto label = [&](const QString &name) { return widget.findChild<QLabel *>(name); };
    ASSERT_TRUE(label(QStringLiteral("aiErrorHintStepNumber2")));
    EXPECT_EQ(label(QStringLiteral("aiErrorHintStepNumber1"))->text(), QStringLiteral("1."));
    EXPECT_EQ(label(QStringLiteral("aiErrorHintStepNumber2"))->text(), QStringLiteral("2."));
    EXPECT_EQ(label(QStringLiteral("aiErrorHintStepAction1"))->text(), advice.steps[0].action);
    EXPECT_TRUE(label(QStringLiteral("aiErrorHintStepDetail1")));
    EXPECT_FALSE(label(QStringLiteral("aiErrorHintStepDetail2"))); // a step without detail: its action alone

    // A link without a title reads "Open documentation" and opens in the browser.
    auto *help = widget.findChild<QAbstractButton *>(QStringLiteral("aiErrorHintHelp"));
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->text(), QStringLiteral("Open documentation"));
    QList<QUrl> opened;
    // The handler captures a local by reference and outlives this scope unless replaced, so the
    // previous one goes back right after the click.
    const auto previous = UrlOpener::setHandler([&](const QUrl &url) {
        opened << url;
        return true;
    });
    help->click();
    UrlOpener::setHandler(previous);
    EXPECT_EQ(opened, QList<QUrl> {*advice.helpURL});

    // Without a link only "Explain again" stays, on the trailing side.
    fake.answer = sampleAdvice();
    // The new answer is set before the click because a request copies it at its start. The help
    // pointer found earlier is read again afterwards, so the button has to be hidden, not deleted,
    // when the link goes away.
    widget.findChild<QAbstractButton *>(QStringLiteral("aiErrorHintExplainAgain"))->click();
    fake.clock->advance(1000ms);
    EXPECT_FALSE(help->isVisible());

    hint.setMessage(QStringLiteral("Something else"));
    EXPECT_TRUE(widget.idleRow()->isVisible());
    EXPECT_FALSE(widget.card()->isVisible());
}

TEST(AIErrorHintWidget, PhasesComeInOnTheirCurvesAndANewMessageResetsAtOnce)
{
    AnimationPolicy::setOverride(true);
    FakeAdvice fake;
    fake.answer = std::nullopt; // the model gives nothing: the failed row
    AIErrorHint hint(fake.services());
    hint.setMessage(QStringLiteral("Upload failed"));
    AIErrorHintWidget widget(&hint);
    widget.show();
    // Null means no phase change is being animated. It is looked up anew after each step, as a
    // pointer from an earlier fade may no longer be valid.
    const auto running = [&] { return widget.findChild<QVariantAnimation *>(QStringLiteral("transition:phase")); };
    // A part with no effect, or with its effect turned off, is drawn at full strength and counts
    // as 1.0, so a finished fade may drop its effect or keep it.
    const auto opacity = [](QWidget *part) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(part->graphicsEffect());
        return effect && effect->isEnabled() ? effect->opacity() : 1.0;
    };
    EXPECT_EQ(running(), nullptr);

    struct Step
    {
        const char *name;
        std::function<void()> act;
        QWidget *part;
        int milliseconds;
    };
    // The order matters: the click starts the request that the clock then ends without advice,
    // which brings the failed row.
    const Step steps[] = {
        {"thinking", [&] { widget.findChild<QAbstractButton *>(QStringLiteral("aiErrorHintAsk"))->click(); },
            widget.thinkingRow(), 150},
        {"failed", [&] { fake.clock->advance(1000ms); }, widget.failedRow(), 200},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QVariantAnimation *fade = running();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->duration(), step.milliseconds);
        EXPECT_TRUE(step.part->isVisible());
        EXPECT_EQ(opacity(step.part), 0.0);
        // Setting the time by hand moves the fade without waiting: 75 of 150 ms for thinking, 100
        // of 200 ms for failed.
        fade->setCurrentTime(step.milliseconds / 2);
        EXPECT_GT(opacity(step.part), 0.5); // ease-out: past half way at half time
        fade->setCurrentTime(step.milliseconds);
        EXPECT_EQ(opacity(step.part), 1.0);
    }

    hint.setMessage(QStringLiteral("Something else"));
    EXPECT_EQ(running(), nullptr);
    EXPECT_TRUE(widget.idleRow()->isVisible());
    EXPECT_EQ(opacity(widget.idleRow()), 1.0);
    AnimationPolicy::setOverride(std::nullopt);
}
