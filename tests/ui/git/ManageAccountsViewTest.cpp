/*
 * Checks the account list of the git settings and its way of disconnecting: ask, confirm, erase
 * the token, then remove the account. The view is watched through its getters and signals while
 * the test alters the context and scripts how the in-memory keyring answers a delete. The account
 * may only go once its token is gone, so a refused or unanswered delete has to leave it listed
 * with a failure to read. Release targets keep their link to a removed account.
 */
#include "tests/ui/git/GitTestSupport.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/SecretStore.h"
#include "app/ui/git/ManageAccountsView.h"
#include "tests/ui/core/OneShotRequest.h"

#include <QSignalSpy>

using gittest::GitScreenTest;

namespace {

class ManageAccountsTest : public GitScreenTest
{
protected:
    // Not part of SetUp, so each test chooses what is in the context before the view sees it. A
    // second call replaces the view, which the looped test uses to start each round afresh.
    void make() { view = std::make_unique<ManageAccountsView>(context()); }
    std::unique_ptr<ManageAccountsView> view;
};

} // namespace

TEST_F(ManageAccountsTest, ListsGitHubAccountsNewestFirstWithTheirTargets)
{
    // A credential of another type, there to show that the list takes in GitHub accounts only.
    auto store = CredentialSet::make(QStringLiteral("ASC"), CredentialType::appStoreConnect);
    context().insert(store);
    make();
    int changes = 0;
    QObject::connect(view.get(), &ManageAccountsView::changed, [&] { ++changes; });
    EXPECT_TRUE(view->githubAccounts().isEmpty());

    // Inserted after the view was made, so the view has to follow the context. The older one goes
    // in first, which tells newest-first apart from the order of insertion.
    auto older = account(QStringLiteral("Work GitHub"), std::nullopt, 10);
    auto newer = account(QStringLiteral("@octocat"), QStringLiteral("octocat"));
    EXPECT_GT(changes, 0);
    ASSERT_EQ(view->githubAccounts(), (QList {newer, older}));
    // Two different projects: the count for an account spans projects, giving "2 targets".
    target(QStringLiteral("iOS"), newer->id(), QUuid::createUuid());
    target(QStringLiteral("Other project"), newer->id(), QUuid::createUuid());
    target(QStringLiteral("Android"), older->id());

    struct Row
    {
        const char *name;
        std::shared_ptr<CredentialSet> account;
        QString title;
        QString line;
        QString alertTitle;
        QString message;
    };
    const QString erased = QStringLiteral("The keyring token is erased and the account is removed.");
    auto lonely = account(QStringLiteral("Spare"), QStringLiteral("spare"), 20);
    // Covers the counts 2, 1 and 0 and a missing login. Without a login the row falls back to the
    // account's name, while the question says just "account"; with no targets the message is the
    // closing sentence alone.
    for (const Row &row : {
             Row {"two targets", newer, "@octocat", "2 targets", "Disconnect @octocat?",
                 "2 release targets use this account and will stop running until reassigned. " + erased},
             Row {"no login", older, "Work GitHub", "1 target", "Disconnect account?",
                 "1 release target use this account and will stop running until reassigned. " + erased},
             Row {"unused", lonely, "@spare", "No targets", "Disconnect @spare?", erased},
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ManageAccountsView::title(*row.account), row.title);
        EXPECT_EQ(view->targetsLine(*row.account), row.line);
        view->requestDisconnect(row.account);
        EXPECT_EQ(view->disconnectTitle(), row.alertTitle);
        EXPECT_EQ(view->disconnectMessage(row.account.get()), row.message);
        view->cancelDisconnect();
        EXPECT_FALSE(view->pendingDisconnect());
    }
    EXPECT_EQ(view->disconnectMessage(nullptr), erased);
}

TEST_F(ManageAccountsTest, DisconnectErasesTheTokenAndKeepsTheTargetsLink)
{
    auto gone = account(QStringLiteral("Work"), QStringLiteral("work"));
    auto kept = account(QStringLiteral("Home"), QStringLiteral("home"));
    CredentialSync::writeSecret("ghp_work", gone->id());
    CredentialSync::writeSecret("ghp_home", kept->id());
    auto used = target(QStringLiteral("iOS"), gone->id());
    // Leaves nothing unsaved beforehand, so hasChanges() being false at the end shows that
    // disconnect() saved its own work.
    context().save();
    make();
    view->requestDisconnect(gone);
    view->disconnect();
    EXPECT_FALSE(view->pendingDisconnect());
    EXPECT_EQ(view->githubAccounts(), QList {kept});
    EXPECT_FALSE(secretOf(gone->id()));
    EXPECT_EQ(secretOf(kept->id()), std::optional(QByteArray("ghp_home")));
    EXPECT_EQ(used->githubAccountID(), gone->id());
    EXPECT_FALSE(context().hasChanges());
}

// A disconnect whose token delete the keyring hangs at (it lands later, or never): said as not
// confirmed, the account kept meanwhile, and once the keyring answers it goes, or stays with a
// word that it was not disconnected.
TEST_F(ManageAccountsTest, ADisconnectTheKeyringDidNotConfirmFinishesOrStaysOnceItAnswers)
{
    for (const bool lands : {true, false}) {
        SCOPED_TRACE(lands ? "lands" : "never lands");
        auto work = account(QStringLiteral("Work"), QStringLiteral("work"));
        CredentialSync::writeSecret("ghp_work", work->id());
        context().save();
        make();
        // From here a token delete gets no answer until landLate() or dropLate() settles it, so
        // disconnect() returns with the outcome open.
        secrets->answerLate(InMemorySecretStore::Operation::remove);
        view->requestDisconnect(work);
        view->disconnect();
        ASSERT_TRUE(view->failure());
        EXPECT_TRUE(view->failure()->contains("couldn't confirm")) << view->failure()->toStdString();
        EXPECT_FALSE(view->failure()->contains("failed"));
        EXPECT_EQ(view->githubAccounts(), QList {work});

        if (lands)
            secrets->landLate();
        else
            secrets->dropLate();
        // Tells the listeners that the keyring is answering; the view then settles the open
        // disconnect. The event loop is turned in case that work was queued.
        KeyringAnswers::shared().note(SecretStore::shared()->state());
        QCoreApplication::processEvents();
        if (lands) {
            EXPECT_TRUE(work->isDeleted());
            EXPECT_TRUE(view->githubAccounts().isEmpty());
            EXPECT_FALSE(view->failure());
        } else {
            EXPECT_FALSE(work->isDeleted());
            ASSERT_TRUE(view->failure());
            EXPECT_TRUE(view->failure()->contains("still has")) << view->failure()->toStdString();
            EXPECT_EQ(secretOf(work->id()), std::optional(QByteArray("ghp_work")));
            // A dropped delete leaves the account usable: the same request can be made again and
            // now goes through.
            view->requestDisconnect(work);
            view->disconnect();
            EXPECT_TRUE(work->isDeleted()) << "disconnected at the next try";
        }
        // Both branches end with the token and the account gone. The next round relies on it, as
        // it expects its own new account to be the only one listed.
        EXPECT_EQ(secretOf(work->id()), std::nullopt);
    }
}

TEST_F(ManageAccountsTest, AKeyringThatRefusesKeepsTheAccountAndSaysSo)
{
    auto work = account(QStringLiteral("Work"), QStringLiteral("work"));
    CredentialSync::writeSecret("ghp_work", work->id());
    make();
    // An outright refusal, unlike the late answer above: nothing stays open, and the failure
    // remains until it is dismissed.
    secrets->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::unavailable);
    view->requestDisconnect(work);
    view->disconnect();
    EXPECT_EQ(view->githubAccounts(), QList {work});
    EXPECT_FALSE(work->isDeleted());
    ASSERT_TRUE(view->failure());
    EXPECT_FALSE(view->failure()->isEmpty());
    view->dismissFailure();
    EXPECT_FALSE(view->failure());

    // Setting success for the operation lifts the refusal, so the same account can be disconnected
    // at the second try.
    secrets->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::success);
    view->requestDisconnect(work);
    view->disconnect();
    EXPECT_TRUE(view->githubAccounts().isEmpty());
}

TEST_F(ManageAccountsTest, TheQuestionAndTheFailureAreRaisedOncePerRequest)
{
    auto work = account(QStringLiteral("Work"), QStringLiteral("work"));
    CredentialSync::writeSecret("ghp_work", work->id());
    make();
    QSignalSpy questions(view.get(), &ManageAccountsView::disconnectQuestionRequested);
    QSignalSpy failures(view.get(), &ManageAccountsView::failureRaised);
    QSignalSpy changes(view.get(), &ManageAccountsView::changed);
    // Targets saved elsewhere change the list while the alert is up.
    auto stir = [&] { target(QStringLiteral("iOS"), work->id()); };
    auto changed = [&] { return int(changes.count()); };

    // The helper gets, in order: how to raise the question, how to stir the list, how to dismiss,
    // and the counts of raised alerts and of changes. A redraw of the list must not raise the
    // alert again.
    uitest::expectRaisedOncePerRequest({"disconnect question", [&] { view->requestDisconnect(work); }, stir,
        [&] { view->cancelDisconnect(); }, [&] { return int(questions.count()); }, changed});

    secrets->setFailure(InMemorySecretStore::Operation::remove, SecretStore::Status::unavailable);
    // The failure only comes from a confirmed disconnect, so raising it takes both calls.
    uitest::expectRaisedOncePerRequest({"keyring failure",
        [&] {
            view->requestDisconnect(work);
            view->disconnect();
        },
        stir, [&] { view->dismissFailure(); }, [&] { return int(failures.count()); }, changed});
    // The refusals kept the account, which is why the request could be repeated on it.
    EXPECT_FALSE(work->isDeleted());
}
