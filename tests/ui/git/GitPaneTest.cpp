/*
 * Exercises GitPane without showing it: make builds the pane over a fresh project and passes in
 * lambdas for the computer-login check, its adoption and the key the answer is stored under.
 * beginSetup either raises the login question or goes straight to a setup request;
 * answerComputerLogin resumes a set-up that stopped at the question. The remembered answer lives
 * in UserDefaults, so tests that want the question again remove it. Accounts, keys and targets are
 * put in the shared model context, and the pane is expected to pick them up from there.
 */
#include "tests/ui/git/GitTestSupport.h"

#include "app/core/UserDefaults.h"
#include "app/model/Project.h"
#include "app/ui/git/GitPane.h"
#include "tests/ui/core/OneShotRequest.h"
#include "tests/ui/core/WaitUntil.h"

#include <QSignalSpy>

using gittest::GitScreenTest;
using testsupport::runTask;

namespace {

class GitPaneTest : public GitScreenTest
{
protected:
    // computerLogin is captured by value and fixed for the pane's life, while adoptions is counted
    // through this, so the count can be read after the pane has run. Adoption inserts a GitHub
    // account into the context, which is why showsConnectCard turns false after a yes.
    void make(bool computerLogin)
    {
        project = Project::make(QStringLiteral("Shop"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), QString());
        context().insert(project);
        GitPane::Services services {};
        services.consentKey = [] { return QStringLiteral("github.useComputerLogin"); };
        services.hasComputerLogin = [computerLogin]() -> QCoro::Task<bool> { co_return computerLogin; };
        services.adoptComputerLogin = [this](ModelContext &c, QList<std::shared_ptr<CredentialSet>>) -> QCoro::Task<void> {
            ++adoptions;
            auto made = CredentialSet::make(QStringLiteral("GitHub on this computer"), CredentialType::github);
            made->setGithubAuthModeRaw(QStringLiteral("gitKeychain"));
            c.insert(made);
            co_return;
        };
        pane = std::make_unique<GitPane>(context(), project, nullptr, std::nullopt, services);
    }

    std::shared_ptr<Project> project;
    std::unique_ptr<GitPane> pane;
    int adoptions = 0;
};

} // namespace

TEST_F(GitPaneTest, TitlesFollowThePlatform)
{
    EXPECT_EQ(GitPane::setupTitle(ReleasePlatform::ios), QStringLiteral("Set up App Store releasing"));
    EXPECT_EQ(GitPane::setupTitle(ReleasePlatform::android), QStringLiteral("Set up Play Store releasing"));
    EXPECT_EQ(GitPane::setupTitle(std::nullopt), QStringLiteral("Set up releasing"));
}

TEST_F(GitPaneTest, WithoutAnyLoginTheSheetOpensOnTheConnectCardUntilAnAccountExists)
{
    make(false);
    auto store = CredentialSet::make(QStringLiteral("ASC"), CredentialType::appStoreConnect);
    context().insert(store);
    runTask(pane->beginSetup(ReleasePlatform::ios));
    ASSERT_TRUE(pane->setupRequest());
    EXPECT_EQ(pane->setupRequest()->platform, std::optional(ReleasePlatform::ios));
    EXPECT_FALSE(pane->askingComputerLogin());
    EXPECT_TRUE(pane->showsConnectCard());
    EXPECT_EQ(adoptions, 0);

    // Forces the connect card open by hand before an account appears: the account must win over
    // this flag, and closeSetup must clear it again.
    pane->setShowingConnect(true);
    auto work = account(QStringLiteral("Work"), QStringLiteral("work"));
    EXPECT_FALSE(pane->showsConnectCard());
    EXPECT_EQ(pane->githubAccounts(), QList {work});
    EXPECT_EQ(pane->allCredentials().size(), 2);
    ASSERT_TRUE(pane->setupRequest());

    // The id tells two requests apart, so a set-up opened after a close counts as new even if its
    // platform were the same.
    const QUuid first = pane->setupRequest()->id;
    pane->closeSetup();
    EXPECT_FALSE(pane->setupRequest());
    EXPECT_FALSE(pane->showingConnect());
    runTask(pane->beginSetup(std::nullopt));
    ASSERT_TRUE(pane->setupRequest());
    EXPECT_NE(pane->setupRequest()->id, first);
    EXPECT_FALSE(pane->setupRequest()->platform);
}

TEST_F(GitPaneTest, TheComputersLoginIsAdoptedOnlyWithConsentAskedOnce)
{
    make(true);
    // With a login present the set-up halts at the question; no request exists until the answer,
    // and the platform asked for has to survive that pause.
    runTask(pane->beginSetup(ReleasePlatform::android));
    EXPECT_TRUE(pane->askingComputerLogin());
    EXPECT_FALSE(pane->setupRequest());
    runTask(pane->answerComputerLogin(false));
    EXPECT_EQ(adoptions, 0);
    ASSERT_TRUE(pane->setupRequest());
    EXPECT_EQ(pane->setupRequest()->platform, std::optional(ReleasePlatform::android));
    EXPECT_TRUE(pane->showsConnectCard());

    // Remembered: no second question, no adoption.
    pane->closeSetup();
    runTask(pane->beginSetup(ReleasePlatform::ios));
    EXPECT_FALSE(pane->askingComputerLogin());
    EXPECT_TRUE(pane->setupRequest());
    EXPECT_EQ(adoptions, 0);

    // Forgetting the stored no puts the question back, so the yes branch can be tried on the same
    // pane.
    UserDefaults::standard().remove(QStringLiteral("github.useComputerLogin"));
    pane->closeSetup();
    runTask(pane->beginSetup(ReleasePlatform::ios));
    ASSERT_TRUE(pane->askingComputerLogin());
    runTask(pane->answerComputerLogin(true));
    EXPECT_EQ(adoptions, 1);
    EXPECT_FALSE(pane->showsConnectCard());
    EXPECT_EQ(UserDefaults::standard().boolValue(QStringLiteral("github.useComputerLogin")), std::optional(true));
}

TEST_F(GitPaneTest, TheComputerLoginQuestionIsRaisedOncePerRequest)
{
    make(true);
    QSignalSpy questions(pane.get(), &GitPane::computerLoginQuestionRequested);
    QSignalSpy changes(pane.get(), &GitPane::changed);
    int accounts = 0;
    // The callbacks go in order: raise the question, make an unrelated change to the accounts, end
    // the request, then read how often the question and the change signal fired. An inserted
    // account must not raise the question a second time.
    uitest::expectRaisedOncePerRequest({"computer login", [&] { runTask(pane->beginSetup(ReleasePlatform::ios)); },
        [&] { account(QStringLiteral("Account %1").arg(++accounts), std::nullopt); },
        [&] {
            runTask(pane->answerComputerLogin(false));
            // Forget the answer so the next set-up asks again.
            UserDefaults::standard().remove(QStringLiteral("github.useComputerLogin"));
            pane->closeSetup();
        },
        [&] { return int(questions.count()); }, [&] { return int(changes.count()); }});
    EXPECT_EQ(adoptions, 0);
}

TEST_F(GitPaneTest, ExistingTargetsAreTheProjectsNewestFirst)
{
    make(false);
    auto mine = target(QStringLiteral("Mine"), QUuid(), project->id());
    target(QStringLiteral("Theirs"), QUuid(), QUuid::createUuid());
    target(QStringLiteral("Nobody's"), QUuid());
    auto later = target(QStringLiteral("Later"), QUuid(), project->id());
    // Pins the order by giving this target a time five seconds after the other's, rather than
    // relying on how quickly the two were made.
    later->setCreatedAt(mine->createdAt().addSecs(5));
    EXPECT_EQ(pane->existingTargets(), (QList {later, mine}));
}

TEST_F(GitPaneTest, TheHostedPartsGetWhatTheyNeed)
{
    make(false);
    auto store = CredentialSet::make(QStringLiteral("Play"), CredentialType::googlePlay);
    context().insert(store);
    auto work = account(QStringLiteral("Work"), QStringLiteral("work"), 5);
    auto mine = target(QStringLiteral("Mine"), work->id(), project->id());
    auto local = pane->localReleaseArgs();
    EXPECT_EQ(local.project, project);
    EXPECT_EQ(local.credentials.size(), 2);
    local.onConnectGitHub();
    EXPECT_TRUE(pane->connectingFromRelease());
    local.onSetUpWithGitHub(ReleasePlatform::android);
    // The callback hands back no task to run, so the request is polled for.
    ASSERT_TRUE(uitest::waitUntil([&] { return pane->setupRequest().has_value(); }));

    auto card = pane->setupCardArgs();
    EXPECT_EQ(card.accounts, QList {work});
    EXPECT_EQ(card.existingTargets, QList {mine});
    EXPECT_EQ(card.onlyPlatform, std::optional(ReleasePlatform::android));
    EXPECT_FALSE(card.onCancel);
    card.onFinished();
    EXPECT_FALSE(pane->setupRequest());
}
