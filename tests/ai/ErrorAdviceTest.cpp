#include "app/ai/ErrorAdvice.h"
#include "app/ai/ErrorContext.h"
#include "app/ai/KnownIssue.h"
#include "app/ai/OnDeviceModel.h"
#include "app/ai/Prompts.h"
#include "tests/ai/AITestSupport.h"

#include <QJsonArray>

using aitest::runTask;

namespace {

TEST(ErrorContext, SummaryLinesAndBlankDetails)
{
    const ErrorContext full(QStringLiteral("Publishing"), QStringLiteral("App Store Connect"), QStringLiteral("iOS"),
        {{QStringLiteral("Locale"), QStringLiteral("de-DE")}, {QStringLiteral("Empty"), QStringLiteral("  \n")},
            {QStringLiteral(" Build "), QStringLiteral(" 42 ")}});
    EXPECT_EQ(full.details.size(), 2);
    EXPECT_EQ(full.summary(),
        QStringLiteral("What the user was doing: Publishing\nService that returned the error: App Store Connect\n"
                       "Platform: iOS\nLocale: de-DE\n Build :  42 "));
    EXPECT_EQ(ErrorContext(QStringLiteral("Saving")).summary(), QStringLiteral("What the user was doing: Saving"));
}

TEST(KnownIssue, MatchingFollowsTheTableOrder)
{
    const struct
    {
        const char *message;
        const char *issue; // none: ""
    } cases[] = {
        {"Play API HTTP 403: too many requests", "Play — service account has no access to the app"},
        {"PERMISSION_DENIED", "Play — service account has no access to the app"},
        {"The caller does not have permission", "Play — service account has no access to the app"},
        {"The request timed out.", "Offline / network unreachable"},
        {"ASC API HTTP 429: slow down", "Rate limited"},
        {"ASC API HTTP 401 then 429", "ASC — key rejected"},
        {"iCloud", ""},
        {"iCloud is unavailable", "iCloud Drive unavailable"},
        {"Something else", ""},
    };
    for (const auto &c : cases) {
        const auto issue = KnownIssue::matching(QString::fromUtf8(c.message));
        const QString expected = QString::fromUtf8(c.issue);
        if (expected.isEmpty()) {
            EXPECT_FALSE(issue) << c.message;
        } else {
            ASSERT_TRUE(issue) << c.message;
            EXPECT_TRUE(issue->name.startsWith(expected.left(10))) << c.message;
        }
    }
    EXPECT_EQ(KnownIssue::matching(QStringLiteral("play api 403"))->name, QStringLiteral("Play — service account has no access to the app"));
    EXPECT_EQ(KnownIssue::all().size(), 11);
    EXPECT_TRUE(KnownIssue::all().first().facts.contains(QStringLiteral("ends in iam.gserviceaccount.com.")));
}

// A model whose every session answers with the next scripted object (or fails when none is left).
class ScriptedModel : public OnDeviceModel
{
public:
    struct Call
    {
        QString instructions;
        QString prompt;
        QJsonObject schema;
        std::optional<double> temperature;
    };
    class ScriptedSession : public Session
    {
    public:
        ScriptedSession(ScriptedModel *model, QString instructions)
            : m_model(model)
            , m_instructions(std::move(instructions))
        { }
        QCoro::Task<QString> respond(QString, Options) override { co_return QString(); }
        QCoro::Task<QJsonObject> respond(QString prompt, QJsonObject schema, Options options) override
        {
            m_model->calls.append({m_instructions, prompt, schema, options.temperature});
            if (m_model->answers.isEmpty())
                throw std::runtime_error("generation failed");
            co_return m_model->answers.takeFirst();
        }

    private:
        ScriptedModel *m_model;
        QString m_instructions;
    };

    bool isAvailable() const override { return available; }
    std::unique_ptr<Session> openSession(const QString &instructions) override
    {
        ++sessions;
        return std::make_unique<ScriptedSession>(this, instructions);
    }

    bool available = true;
    int sessions = 0;
    QList<QJsonObject> answers;
    QList<Call> calls;
};

QJsonObject generated(const QString &cause, const QList<std::pair<QString, QString>> &steps)
{
    QJsonArray array;
    for (const auto &[action, detail] : steps)
        array.append(QJsonObject {{"action", action}, {"detail", detail}});
    return {{"cause", cause}, {"steps", array}};
}

class Advice : public ::testing::Test
{
protected:
    void SetUp() override { OnDeviceModel::setShared(model); }
    void TearDown() override { OnDeviceModel::setShared(nullptr); }

    std::optional<ErrorAdvice> ask(const QString &message, const ErrorContext &context, bool retry = false)
    {
        return runTask(ErrorAdvice::generate(message, context, retry));
    }

    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    // Each test asks under its own task, so the run-wide cache never answers across tests.
    ErrorContext context {QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())};
};

TEST_F(Advice, NothingWithoutAModelOrAMessage)
{
    EXPECT_FALSE(ask(QStringLiteral("  \n"), context));
    model->available = false;
    EXPECT_FALSE(ask(QStringLiteral("ASC API HTTP 401"), context));
    EXPECT_EQ(model->sessions, 0);

    // The platform's own model: none on this system.
    OnDeviceModel::setShared(nullptr);
    EXPECT_FALSE(OnDeviceModel::shared()->isAvailable());
    EXPECT_FALSE(ask(QStringLiteral("ASC API HTTP 401"), context));
}

TEST_F(Advice, KnownIssueGivesFactsAndItsHelpLink)
{
    model->answers = {generated(QStringLiteral(" The key was rejected. "), {{QStringLiteral("Check the Key ID."), QStringLiteral("Compare it with the row.")}})};
    const auto advice = ask(QStringLiteral("  ASC API HTTP 401: NOT_AUTHORIZED \n"), context);
    ASSERT_TRUE(advice);
    EXPECT_EQ(advice->cause, QStringLiteral("The key was rejected."));
    EXPECT_EQ(advice->helpTitle, QStringLiteral("App Store Connect API keys"));
    EXPECT_EQ(advice->helpURL->path(), QStringLiteral("/documentation/appstoreconnectapi/creating-api-keys-for-app-store-connect-api"));
    ASSERT_EQ(model->calls.size(), 1);
    const auto &call = model->calls.first();
    EXPECT_EQ(call.instructions, Prompts::adviceInstructions());
    EXPECT_EQ(call.temperature, 0.2);
    EXPECT_EQ(call.prompt,
        QStringLiteral("An error appeared in Brevano.\n\n") + context.summary()
            + QStringLiteral("\n\nError shown to the user:\nASC API HTTP 401: NOT_AUTHORIZED\n\n") + Prompts::adviceFactsHeading()
            + KnownIssue::all()[3].facts + QStringLiteral("\n\n") + Prompts::adviceClosing());
    EXPECT_EQ(call.schema.value("properties").toObject().value("cause").toObject().value("description").toString(),
        Prompts::adviceCauseGuide());
}

TEST_F(Advice, UnmatchedMessageHasNoLinkAndAShortenedMessage)
{
    model->answers = {generated(QStringLiteral("Cause."), {{QStringLiteral("Do it."), QString()}})};
    const QString longMessage = QStringLiteral("Strange failure ") + QString(700, u'z');
    const auto advice = ask(longMessage, context);
    ASSERT_TRUE(advice);
    EXPECT_FALSE(advice->helpTitle);
    EXPECT_FALSE(advice->helpURL);
    const QString prompt = model->calls.first().prompt;
    EXPECT_TRUE(prompt.contains(QStringLiteral("Error shown to the user:\n") + longMessage.left(600) + QStringLiteral("\n\n")));
    EXPECT_TRUE(prompt.contains(Prompts::adviceNoFacts()));
}

TEST_F(Advice, CachedPerMessageAndContextUntilForgotten)
{
    for (int i = 0; i < 4; ++i)
        model->answers << generated(QStringLiteral("Cause %1.").arg(i), {{QStringLiteral("Step."), QString()}});
    const QString message = QStringLiteral("Offline");
    EXPECT_EQ(ask(message, context)->cause, QStringLiteral("Cause 0."));
    EXPECT_EQ(ask(QStringLiteral(" Offline\n"), context, true)->cause, QStringLiteral("Cause 0.")); // cached, even on retry
    EXPECT_EQ(model->sessions, 1);

    const ErrorContext other(context.task, QStringLiteral("GitHub"));
    EXPECT_EQ(ask(message, other)->cause, QStringLiteral("Cause 1."));
    EXPECT_EQ(model->sessions, 2);

    ErrorAdvice::forget(message, context);
    EXPECT_EQ(ask(message, context, true)->cause, QStringLiteral("Cause 2."));
    EXPECT_EQ(model->sessions, 3);
    EXPECT_EQ(model->calls.last().temperature, 0.8);
}

TEST_F(Advice, FailedOrUnusableAnswersGiveNothingAndAreNotCached)
{
    EXPECT_FALSE(ask(QStringLiteral("Boom"), context)); // generation fails
    model->answers = {generated(QStringLiteral("   "), {{QStringLiteral("Step."), QString()}}),
        generated(QStringLiteral("Cause."), {{QStringLiteral("  "), QStringLiteral("x")}})};
    EXPECT_FALSE(ask(QStringLiteral("Boom"), context));
    EXPECT_FALSE(ask(QStringLiteral("Boom"), context));
    EXPECT_EQ(model->sessions, 3);
}

TEST(AdviceConversion, StepsAreDedupedCappedAndDetailsNormalised)
{
    const auto advice = ErrorAdvice::fromGenerated(generated(QStringLiteral("Cause."),
                                                       {{QStringLiteral("Open Settings."), QStringLiteral("None.")},
                                                           {QStringLiteral("open settings."), QStringLiteral("dup")},
                                                           {QStringLiteral("Check the key"), QStringLiteral("N/A")},
                                                           {QStringLiteral("Save it"), QStringLiteral("save it.")},
                                                           {QStringLiteral("Retry"), QStringLiteral(" Wait a minute! ")},
                                                           {QStringLiteral("Step 5"), QString()},
                                                           {QStringLiteral("Step 6"), QString()},
                                                           {QStringLiteral("Step 7"), QString()},
                                                           {QStringLiteral("Step 8"), QString()}}),
        std::nullopt);
    ASSERT_TRUE(advice);
    ASSERT_EQ(advice->steps.size(), 6);
    EXPECT_EQ(advice->steps[0], (ErrorAdvice::Step {QStringLiteral("Open Settings."), std::nullopt}));
    EXPECT_EQ(advice->steps[1], (ErrorAdvice::Step {QStringLiteral("Check the key"), std::nullopt}));
    EXPECT_EQ(advice->steps[2], (ErrorAdvice::Step {QStringLiteral("Save it"), std::nullopt}));
    EXPECT_EQ(advice->steps[3], (ErrorAdvice::Step {QStringLiteral("Retry"), QStringLiteral("Wait a minute!")}));
    EXPECT_EQ(advice->steps[5].action, QStringLiteral("Step 6"));
}

} // namespace
