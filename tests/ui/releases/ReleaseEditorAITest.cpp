#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/ui/releases/ReleaseEditor.h"
#include "tests/ai/AITestSupport.h"

#include <QJsonArray>

namespace {

LocaleCode code(const char *text)
{
    return LocaleCode(QString::fromLatin1(text));
}

// "Fill with AI" through the real writer, the AI router and a loopback Anthropic.
class ReleaseEditorAITest : public aitest::AITest
{
protected:
    void SetUp() override
    {
        AITest::SetUp();
        storeToken("sk-ant-api-test");
        container = ModelContainer::open(folders.path(QStringLiteral("store/Test.store")));
        project = Project::make(QStringLiteral("Alpha"), {TargetPlatform::ios}, {code("en-US"), code("de-DE")},
            code("en-US"), QStringLiteral("A habit tracker"));
        container->mainContext()->insert(project);
        release = Release::make(QStringLiteral("1.4.0"));
        container->mainContext()->insert(release);
        release->setProject(project);
        release->setWhatsNew({{code("en-US"), QStringLiteral("Dark mode")}});
    }
    void TearDown() override
    {
        container.reset();
        AITest::TearDown();
    }

    std::unique_ptr<ReleaseEditor> editor()
    {
        ReleaseEditor::Services services;
        services.credentials = [] { return ReleaseRunner::Credentials {}; };
        return std::make_unique<ReleaseEditor>(release, project, [] {}, services);
    }

    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    std::shared_ptr<Release> release;
};

} // namespace

TEST_F(ReleaseEditorAITest, FillWithAIWritesTheAnswerForTheShownLanguage)
{
    anthropicAnswersInTurn({QStringLiteral("\"Track every habit, now in dark mode.\"")});
    auto screen = editor();
    screen->setLocale(code("de-DE"));
    aitest::runTask(screen->fillPromoText());
    EXPECT_FALSE(screen->promoGenerating());
    EXPECT_EQ(screen->promoError(), std::nullopt);
    EXPECT_EQ(release->promoText().value(code("de-DE")), QStringLiteral("Track every habit, now in dark mode."));
    EXPECT_FALSE(release->promoText().contains(code("en-US")));
    const auto prompts = sentPrompts();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].first.contains(QStringLiteral("Dark mode"))) << "the default language's What's New is sent";
    EXPECT_TRUE(prompts[0].first.contains(QStringLiteral("1.4.0")));
}

TEST_F(ReleaseEditorAITest, AFailedFillKeepsTheTextAndSaysWhy)
{
    release->setPromoText({{code("en-US"), QStringLiteral("Keep me")}});
    const QList<testsupport::FakeResponse> answers {
        testsupport::FakeResponse::json(200, R"({"content":[{"type":"text","text":"  \n "}]})"),
        testsupport::FakeResponse::json(400, R"({"type":"error","error":{"type":"invalid_request_error","message":"Bad request"}})"),
    };
    for (const auto &answer : answers) {
        server.on("POST", "/v1/messages", answer);
        auto screen = editor();
        aitest::runTask(screen->fillPromoText());
        EXPECT_FALSE(screen->promoGenerating());
        ASSERT_TRUE(screen->promoError());
        EXPECT_FALSE(screen->promoError()->isEmpty());
        EXPECT_EQ(release->promoText().value(code("en-US")), QStringLiteral("Keep me"));
    }
}
