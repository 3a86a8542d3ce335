/*
 * Drives the GitHub connect sheet through pasted tokens, device sign-in, keyring trouble, failed
 * saves and the replacement of a damaged sign-in, against a fake GitHub, a clock moved by hand and
 * an in-memory secret store. The tests build their sheet with make(), whose services and callbacks
 * record into the fixture's fields, then run the sheet's coroutines and compare its state with
 * those fields, the credential rows and the stored secrets. The fake's answers have to be set
 * before the coroutine that will ask for them. Tests that loop over rows reuse one fixture, so
 * records, accounts and failure switches carry over until the loop clears them.
 */
#include "tests/ui/git/GitTestSupport.h"

#include "app/core/KeyringAnswers.h"
#include "app/github/GitHubError.h"
#include "app/ui/git/GitHubConnectSheet.h"
#include "app/ui/git/GitHubConnectSheetWidget.h"
#include "app/ui/git/ManageAccountsView.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/CredentialSync.h"
#include "app/ui/kit/BrandButton.h"
#include "tests/ui/core/BrandLook.h"
#include "tests/ui/core/WaitUntil.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>

using gittest::GitScreenTest;
using testsupport::runTask;
using Method = GitHubConnectSheet::Method;

namespace {

// Adds a sheet and its recorders to the fake GitHub, clock, secret store and model context that
// come from GitScreenTest. The service lambdas capture the fixture, so they read its switches when
// called, not when the sheet is built.
class ConnectSheetTest : public GitScreenTest
{
protected:
    // Replaces the current sheet but resets none of the recorders, so a test that calls it twice
    // must clear saved and dismissed itself. The default client ID lets the sheet offer device
    // sign-in; an empty QString leaves only the pasted token.
    void make(const QString &clientID = QStringLiteral("Iv1.0123456789abcdef"))
    {
        GitHubConnectSheet::Services services;
        services.clientID = [clientID] { return clientID; };
        services.clock = clock;
        services.copyText = [this](const QString &text) { copied << text; };
        services.openURL = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        // Throws before c.save() runs, so a failing save leaves the context's changes unsaved. The
        // switch is read at the moment of saving, so a test can set it after make().
        services.saveContext = [this](ModelContext &c) {
            if (failSave)
                throw std::runtime_error("disk full");
            c.save();
        };
        // The desktop's prompt to make the keyring: answered as the test says.
        services.actOnKeyring = [this](SecretStore::Status) -> QCoro::Task<SecretStore::Status> {
            ++keyringPrompts;
            if (keyringMade) {
                // The lack of a keyring is held both in the store and in the shared
                // KeyringAnswers. Both are cleared before success is returned, so work resumed on
                // that answer does not meet the old state.
                secrets->setNoKeyring(false);
                KeyringAnswers::shared().setNoKeyring(false);
            }
            co_return keyringMade ? SecretStore::Status::success : SecretStore::Status::noKeyring;
        };
        sheet = std::make_unique<GitHubConnectSheet>(
            context(), [this](std::shared_ptr<CredentialSet> c) { saved << c; }, [this] { ++dismissed; }, services);
    }

    // Leaves out other credential types and objects that report themselves deleted, so the count
    // stands for the GitHub accounts still in use.
    QList<std::shared_ptr<CredentialSet>> githubCredentials()
    {
        QList<std::shared_ptr<CredentialSet>> out;
        for (const auto &c : context().fetch<CredentialSet>())
            if (c->type() == CredentialType::github && !c->isDeleted())
                out << c;
        return out;
    }

    // Moves the clock a second at a time until the condition holds (at most `seconds`).
    bool advanceUntil(const std::function<bool()> &condition, int seconds = 1000)
    {
        // The condition is tested before the clock moves, so one that already holds costs no fake
        // time.
        for (int i = 0; i < seconds && !condition(); ++i) {
            clock->advance(std::chrono::seconds(1));
            // Waits in real time for the code under test to catch up with the step. While a
            // sleeper is still waiting this returns at once; after a step that wakes it, the
            // network answer must arrive and either meet the condition or start the next sleep.
            // Without this, the loop could use up its seconds before the first poll was answered.
            uitest::waitUntil([&] { return condition() || clock->sleeperCount() > 0; }, uitest::eventually);
        }
        return condition();
    }

    // Answers the device code request with a five second poll interval. The from=fake query marks
    // the verification address, so a test can tell that the page opened is the one the server
    // named.
    void seedDeviceCode()
    {
        github.setDeviceCodeAnswer(200,
            QJsonObject {{"device_code", "dev-1"}, {"user_code", "WDJB-MJHT"},
                {"verification_uri", github.baseUrl().toString() + "/login/device?from=fake"}, {"interval", 5}});
    }

    std::unique_ptr<GitHubConnectSheet> sheet;
    QList<std::shared_ptr<CredentialSet>> saved;
    QStringList copied;
    QList<QUrl> opened;
    int dismissed = 0;
    bool failSave = false;
    int keyringPrompts = 0;
    // Chooses how the desktop prompt ends: true clears the missing keyring and answers success,
    // false changes nothing and answers noKeyring.
    bool keyringMade = true;
};

} // namespace

// A save refused for want of a keyring offers Create Keyring beside the failure; the signed-in
// identity stays, and the account is saved once the keyring is made.
TEST_F(ConnectSheetTest, ASaveWithNoKeyringYetMakesOneInPlace)
{
    // KeyringAnswers is shared beyond this fixture. Resetting it in a destructor also covers a
    // failed ASSERT, which returns from the test early and would otherwise leave later tests
    // without a keyring.
    struct TellsAKeyring
    {
        ~TellsAKeyring() { KeyringAnswers::shared().setNoKeyring(false); }
    } told;
    const QString none = SecretStore::describe(SecretStore::Status::noKeyring);
    // One outcome of the prompt. failureStarts is null in the made row because it is only read
    // when no keyring was made.
    struct Row
    {
        const char *name;
        bool made;
        int accounts;
        const char *failureStarts;
    };
    for (const Row &row : {Row {"made", true, 1, nullptr}, Row {"not made", false, 0, "No keyring was created."}}) {
        SCOPED_TRACE(row.name);
        saved.clear();
        dismissed = 0;
        keyringPrompts = 0;
        keyringMade = row.made;
        github.setUser(QStringLiteral("octocat"), 583231, 2, 2);
        make(QString());
        sheet->setPatText(testsupport::FakeGitHub::token());
        runTask(sheet->verifyToken());
        ASSERT_TRUE(sheet->verifiedUser());
        // Taken away only after the token is verified, so that the refusal comes from the save and
        // there is an identity to keep.
        secrets->setNoKeyring(true);
        sheet->saveAccount();
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_TRUE(githubCredentials().isEmpty()) << "no account without its token";
        ASSERT_EQ(sheet->saveKeyring(), SecretStore::Status::noKeyring);
        EXPECT_TRUE(sheet->shownFailure().value_or(QString()).contains(none));
        EXPECT_EQ(sheet->saveKeyringActionTitle(), "Create Keyring");
        EXPECT_TRUE(sheet->verifiedUser()) << "the sign-in is kept";

        sheet->actOnSaveKeyring();
        // actOnSaveKeyring() returns before the prompt's answer has been dealt with, so the
        // outcome can be checked only once the sheet stops acting.
        ASSERT_TRUE(uitest::waitUntil([&] { return !sheet->isActingOnKeyring(); }));
        EXPECT_EQ(keyringPrompts, 1);
        // saveAccount() is not called again here: in the made row the one account comes from the
        // sheet repeating the save itself.
        EXPECT_EQ(saved.size(), row.accounts);
        EXPECT_EQ(githubCredentials().size(), row.accounts);
        if (row.made) {
            EXPECT_EQ(dismissed, 1);
            EXPECT_EQ(secretOf(saved.first()->id()), testsupport::FakeGitHub::token().toUtf8());
        } else {
            EXPECT_TRUE(sheet->shownFailure().value_or(QString()).startsWith(row.failureStarts));
            EXPECT_EQ(sheet->saveKeyring(), SecretStore::Status::noKeyring) << "Create Keyring stays";
            // In the made row the prompt has already restored the keyring; here the test has to do
            // it.
            secrets->setNoKeyring(false);
        }
        for (const auto &account : githubCredentials())
            context().remove(account.get());
    }
}

// A configured client ID selects device sign-in and shows the picker. For example, "Iv1.x" gives
// oauth with a picker, while an empty ID gives pat without one, as there is nothing to choose
// between.
TEST_F(ConnectSheetTest, TheMethodFollowsTheConfiguredClient)
{
    struct Row
    {
        const char *name;
        QString clientID;
        Method method;
        bool picker;
    };
    for (const Row &row : {Row {"configured", QStringLiteral("Iv1.x"), Method::oauth, true},
             Row {"blank", QString(), Method::pat, false}}) {
        SCOPED_TRACE(row.name);
        make(row.clientID);
        EXPECT_EQ(sheet->method(), row.method);
        EXPECT_EQ(sheet->showsMethodPicker(), row.picker);
        EXPECT_FALSE(sheet->canSave());
        EXPECT_EQ(sheet->namePlaceholder(), QStringLiteral("e.g. Work GitHub"));
    }
    // These raw values are also what a saved account carries in githubAuthModeRaw, so changing
    // them would affect accounts already stored.
    EXPECT_EQ(GitHubConnectSheet::rawValue(Method::oauth), QStringLiteral("oauth"));
    EXPECT_EQ(GitHubConnectSheet::label(Method::pat), QStringLiteral("Access Token"));
    EXPECT_EQ(GitHubConnectSheet::tokenPageURL().query(), QStringLiteral("type=beta"));
    EXPECT_TRUE(GitHubConnectSheet::tokenPageURL().path().endsWith(QStringLiteral("/settings/tokens")));
}

// Follows a token from the text field to the keyring. The text ends in a space and a newline, yet
// both the Authorization header and the stored secret must hold the bare token.
TEST_F(ConnectSheetTest, APastedTokenIsTrimmedVerifiedAndStored)
{
    github.setUser(QStringLiteral("octocat"), 583231, 2, 2);
    make(QString());
    sheet->setPatText(testsupport::FakeGitHub::token() + QStringLiteral(" \n"));
    ASSERT_TRUE(sheet->canVerify());
    runTask(sheet->verifyToken());
    ASSERT_TRUE(sheet->verifiedUser()) << sheet->statusMessage().value_or(QString()).toStdString();
    const auto user = github.server().requests(QStringLiteral("GET"), QStringLiteral("/user")).first();
    EXPECT_EQ(user.header("Authorization"), "Bearer " + testsupport::FakeGitHub::token().toUtf8());
    EXPECT_EQ(sheet->connectedLine(), std::optional(QStringLiteral("Connected as @octocat.")));
    EXPECT_EQ(sheet->namePlaceholder(), QStringLiteral("@octocat"));
    // The account has private repositories that the token lists none of.
    EXPECT_EQ(sheet->seesPrivateRepos(), std::optional(false));
    EXPECT_TRUE(sheet->showsPrivateRepoWarning());
    EXPECT_FALSE(sheet->isWorking());

    // The name does not undo the verification; the token does.
    sheet->setName(QStringLiteral(" \tWork GitHub\t "));
    EXPECT_TRUE(sheet->canSave());
    sheet->saveAccount();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(dismissed, 1);
    const auto credential = saved.first();
    // Outer spaces and tabs are cut from the typed name, and the inner space stays. A typed name
    // takes the place of the @octocat placeholder.
    EXPECT_EQ(credential->name(), QStringLiteral("Work GitHub"));
    EXPECT_EQ(credential->type(), CredentialType::github);
    EXPECT_EQ(credential->githubLogin(), std::optional(QStringLiteral("octocat")));
    EXPECT_EQ(credential->githubUserID(), std::optional<qint64>(583231));
    EXPECT_EQ(credential->githubAuthModeRaw(), std::optional(QStringLiteral("pat")));
    EXPECT_FALSE(credential->githubTokenExpiresAt());
    EXPECT_TRUE(credential->isVerified());
    EXPECT_EQ(secretOf(credential->id()), std::optional(testsupport::FakeGitHub::token().toUtf8()));
    // The sheet has to save the context itself; the test does not do it.
    EXPECT_FALSE(context().hasChanges());
}

// A pasted token GitHub refuses is mended in this sheet: the answer says what to check and paste
// again, never to reconnect in the Git tab the user is connecting from; nothing is verified.
TEST_F(ConnectSheetTest, ARefusedTokenIsToldAsTheOnePasted)
{
    make(QString());
    // Differs from the fake's own token, so GitHub's answer is a refusal: the verification
    // finishes, but without a user.
    sheet->setPatText(QStringLiteral("ghp_not_a_real_token"));
    runTask(sheet->verifyToken());
    EXPECT_FALSE(sheet->verifiedUser());
    EXPECT_FALSE(sheet->canSave());
    ASSERT_TRUE(sheet->statusMessage());
    EXPECT_TRUE(sheet->statusMessage()->startsWith(QStringLiteral("GitHub rejected this token."))) << sheet->statusMessage()->toStdString();
    EXPECT_FALSE(sheet->statusMessage()->contains(QStringLiteral("Git tab"))) << sheet->statusMessage()->toStdString();
    EXPECT_FALSE(sheet->isWorking());
}

// A save whose token write the keyring hangs at: said as not confirmed (not failed), and once the
// keyring answers the account is saved if the token landed, or the sheet says it was not kept and
// a second save makes one account, not two.
TEST_F(ConnectSheetTest, ASaveTheKeyringDidNotConfirmIsFinishedOrToldOnceItAnswers)
{
    github.setUser(QStringLiteral("octocat"), 583231, 2, 2);
    for (const bool lands : {true, false}) {
        SCOPED_TRACE(lands ? "lands" : "never lands");
        saved.clear();
        dismissed = 0;
        make(QString());
        sheet->setPatText(testsupport::FakeGitHub::token());
        runTask(sheet->verifyToken());
        ASSERT_TRUE(sheet->canSave());
        // Set after verification, so the write that goes unanswered is the one saveAccount()
        // makes. It stays open until landLate() or dropLate() settles it.
        secrets->answerLate(InMemorySecretStore::Operation::write);
        sheet->saveAccount();
        ASSERT_TRUE(sheet->statusMessage());
        EXPECT_TRUE(sheet->statusMessage()->startsWith("Couldn't confirm the save"))
            << sheet->statusMessage()->toStdString();
        EXPECT_TRUE(githubCredentials().isEmpty()) << "no account before the keyring tells";
        EXPECT_EQ(dismissed, 0);

        if (lands)
            secrets->landLate();
        else
            secrets->dropLate();
        // Passes the store's present state to the shared KeyringAnswers, which is how the sheet
        // hears that the keyring is answering again. The events are then run so that queued work
        // is done before the checks.
        KeyringAnswers::shared().note(SecretStore::shared()->state());
        QCoreApplication::processEvents();
        if (lands) {
            ASSERT_EQ(saved.size(), 1) << "told as saved";
            EXPECT_EQ(dismissed, 1);
        } else {
            EXPECT_TRUE(saved.isEmpty());
            EXPECT_TRUE(sheet->statusMessage()->contains("didn't keep")) << sheet->statusMessage()->toStdString();
            // The verified identity outlives the lost write, so the user can save again without
            // verifying the token a second time.
            sheet->saveAccount();
            ASSERT_EQ(saved.size(), 1);
        }
        ASSERT_EQ(githubCredentials().size(), 1);
        EXPECT_EQ(
            secretOf(githubCredentials().first()->id()), std::optional(testsupport::FakeGitHub::token().toUtf8()));
        for (const auto &c : githubCredentials())
            context().remove(c.get());
        // The removal is saved as well, so the next row starts with no GitHub account and its
        // count of one is its own.
        context().save();
    }
}

// An identity belongs to the exact text that was verified. Both an edit after the answer and an
// edit before it must leave nothing that could be saved.
TEST_F(ConnectSheetTest, EditingTheTokenUndoesTheIdentityAndDropsALateAnswer)
{
    github.setUser(QStringLiteral("octocat"), 1);
    make(QString());
    sheet->setPatText(testsupport::FakeGitHub::token());
    runTask(sheet->verifyToken());
    ASSERT_TRUE(sheet->canSave());
    sheet->setPatText(testsupport::FakeGitHub::token() + QStringLiteral("x"));
    EXPECT_FALSE(sheet->canSave());
    // EXPECT_FALSE on an optional asks whether it is empty. This means that nothing is known about
    // private repositories, which differs from the std::optional(false) of a token that was
    // checked and sees none.
    EXPECT_FALSE(sheet->seesPrivateRepos());

    // The text changes while its verification is on the way: the answer is for the old text.
    sheet->setPatText(testsupport::FakeGitHub::token());
    // A QCoro task starts running when it is called, so the request is under way with the old text
    // before the next statement changes it.
    auto late = sheet->verifyToken();
    sheet->setPatText(QStringLiteral("ghp_other"));
    runTask(std::move(late));
    // The old text was the fake's valid token, so a user here would mean that the late answer had
    // been applied to the new text.
    EXPECT_FALSE(sheet->verifiedUser());
    EXPECT_FALSE(sheet->isWorking());
    EXPECT_FALSE(sheet->statusMessage());

    // A refused token shows GitHub's refusal and keeps the text.
    runTask(sheet->verifyToken());
    EXPECT_FALSE(sheet->canSave());
    ASSERT_TRUE(sheet->shownFailure());
    EXPECT_EQ(sheet->patText(), QStringLiteral("ghp_other"));
    // With no verified user, saving does nothing, even when it is called directly and not through
    // a disabled button.
    sheet->saveAccount();
    EXPECT_TRUE(saved.isEmpty());
}

// Two token answers are queued: the first keeps the sheet waiting, the second carries the token.
// That is why exactly two polls are counted further down.
TEST_F(ConnectSheetTest, DeviceSignInWaitsOnTheClockAndSavesTheBlob)
{
    seedDeviceCode();
    github.queueTokenAnswer(QJsonObject {{"error", "authorization_pending"}});
    github.queueTokenAnswer(QJsonObject {{"access_token", testsupport::FakeGitHub::token()}});
    github.setUser(QStringLiteral("hubber"), 7);
    make();
    // The task ends once the code can be shown. Polling goes on after it, which is why the sheet
    // still counts as working.
    runTask(sheet->startDeviceFlow());
    ASSERT_TRUE(sheet->deviceStart()) << sheet->statusMessage().value_or(QString()).toStdString();
    EXPECT_EQ(sheet->deviceStart()->userCode, QStringLiteral("WDJB-MJHT"));
    EXPECT_TRUE(sheet->isWorking());
    const auto start = github.server().requests(QStringLiteral("POST"), QStringLiteral("/login/device/code")).first();
    EXPECT_TRUE(start.body.contains("scope=repo%20workflow"));

    sheet->copyCode();
    EXPECT_EQ(copied, QStringList {QStringLiteral("WDJB-MJHT")});
    sheet->openVerificationPage();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().query(), QStringLiteral("from=fake"));

    ASSERT_TRUE(advanceUntil([&] { return !sheet->isWorking(); }));
    EXPECT_EQ(github.server().requests(QStringLiteral("POST"), QStringLiteral("/login/oauth/access_token")).size(), 2);
    ASSERT_TRUE(sheet->verifiedUser());
    EXPECT_EQ(sheet->verifiedUser()->login, QStringLiteral("hubber"));
    ASSERT_TRUE(sheet->pendingOAuthBlob());

    sheet->saveAccount();
    ASSERT_EQ(saved.size(), 1);
    // No name was entered, so the account takes the login with an @ in front.
    EXPECT_EQ(saved.first()->name(), QStringLiteral("@hubber"));
    EXPECT_EQ(saved.first()->githubAuthModeRaw(), std::optional(QStringLiteral("oauth")));
    EXPECT_FALSE(saved.first()->githubTokenExpiresAt());
    const auto json = QJsonDocument::fromJson(secretOf(saved.first()->id()).value_or(QByteArray())).object();
    // The token answer held neither a refresh token nor an expiry, so the blob has the one key and
    // the account has no expiry date.
    EXPECT_EQ(json.keys(), QStringList {QStringLiteral("accessToken")});
}

// Leaving the device step must end the polling, whether by a change of method or by closing the
// sheet.
TEST_F(ConnectSheetTest, SwitchingToATokenOrClosingStopsTheWait)
{
    seedDeviceCode();
    github.queueTokenAnswer(QJsonObject {{"error", "authorization_pending"}});
    make();
    runTask(sheet->startDeviceFlow());
    ASSERT_TRUE(sheet->deviceStart());
    sheet->setMethod(Method::pat);
    EXPECT_FALSE(sheet->deviceStart());
    EXPECT_FALSE(sheet->isWorking());
    // Six seconds is past the five second interval, so a wait that was still alive would have
    // polled by now.
    clock->advance(std::chrono::seconds(6));
    QCoreApplication::processEvents();
    EXPECT_TRUE(github.server().requests(QStringLiteral("POST"), QStringLiteral("/login/oauth/access_token")).isEmpty());
    EXPECT_FALSE(sheet->statusMessage());
    // Going back to device sign-in does not bring the old code back; the user starts again from
    // the button.
    sheet->setMethod(Method::oauth);
    EXPECT_FALSE(sheet->deviceStart());
    EXPECT_TRUE(sheet->canSignIn());

    runTask(sheet->startDeviceFlow());
    ASSERT_TRUE(sheet->deviceStart());
    sheet->close();
    EXPECT_EQ(dismissed, 1);
    // close() only reports the dismissal, and the owner destroys the sheet. The clock moves on
    // afterwards to show that the abandoned wait neither polls nor needs the sheet.
    sheet.reset();
    clock->advance(std::chrono::seconds(6));
    QCoreApplication::processEvents();
    EXPECT_TRUE(github.server().requests(QStringLiteral("POST"), QStringLiteral("/login/oauth/access_token")).isEmpty());
}

// Covers a failure before there is a code and one while waiting for approval. The same sheet is
// used for both, so the second half also shows that a failed start can be tried again.
TEST_F(ConnectSheetTest, AFailedStartOrWaitReturnsToTheSignInButton)
{
    github.setDeviceCodeAnswer(500, QJsonObject {});
    make();
    runTask(sheet->startDeviceFlow());
    EXPECT_FALSE(sheet->deviceStart());
    EXPECT_FALSE(sheet->isWorking());
    ASSERT_TRUE(sheet->shownFailure());
    EXPECT_TRUE(sheet->shownFailure()->contains(QStringLiteral("couldn't start device flow")));

    seedDeviceCode();
    github.queueTokenAnswer(QJsonObject {{"error", "access_denied"}});
    runTask(sheet->startDeviceFlow());
    ASSERT_TRUE(advanceUntil([&] { return !sheet->isWorking(); }));
    EXPECT_FALSE(sheet->deviceStart());
    ASSERT_TRUE(sheet->shownFailure());
    EXPECT_TRUE(sheet->shownFailure()->contains(QStringLiteral("Authorization was cancelled.")));
}

// A save has two parts, the token in the keyring and the account in the store. In the first row
// the token write is refused; in the second the token is accepted but the context save throws, so
// a token already written must be taken out again.
TEST_F(ConnectSheetTest, AFailedSaveLeavesNeitherAccountNorToken)
{
    struct Row
    {
        const char *name;
        bool keyringRefuses;
        bool storeRefuses;
    };
    for (const Row &row : {Row {"keyring", true, false}, Row {"store", false, true}}) {
        SCOPED_TRACE(row.name);
        github.setUser(QStringLiteral("octocat"), 1);
        make(QString());
        sheet->setPatText(testsupport::FakeGitHub::token());
        runTask(sheet->verifyToken());
        ASSERT_TRUE(sheet->canSave());
        // Setting success as the failure status means that writes work, so the store row runs with
        // a willing keyring.
        secrets->setFailure(InMemorySecretStore::Operation::write,
            row.keyringRefuses ? SecretStore::Status::unavailable : SecretStore::Status::success);
        failSave = row.storeRefuses;
        sheet->saveAccount();
        EXPECT_TRUE(saved.isEmpty());
        EXPECT_EQ(dismissed, 0);
        EXPECT_TRUE(githubCredentials().isEmpty());
        EXPECT_TRUE(secrets->allItems(SecretStore::Keychain::dataProtection).isEmpty());
        // The failure shows beside the identity, which stays so the user can save again.
        ASSERT_TRUE(sheet->shownFailure());
        EXPECT_TRUE(sheet->canSave());
        secrets->setFailure(InMemorySecretStore::Operation::write, SecretStore::Status::success);
        failSave = false;
    }
}

// The primary buttons of the sign-in steps stand with their capsule on the column's text edge,
// and the widget that holds each one has room for its glow all round.
TEST_F(ConnectSheetTest, TheSignInButtonsLineUpWithTheTextAndKeepTheirGlow)
{
    const uitest::BrandLook look;
    seedDeviceCode();
    make();
    // release() empties the fixture's pointer as the model goes to the widget, so from here on the
    // test reaches the model through this raw pointer.
    GitHubConnectSheet *model = sheet.release();
    GitHubConnectSheetWidget widget(model);
    widget.resize(GitHubConnectSheetWidget::idealSize());
    widget.show();
    const auto expectLinedUp = [&](const char *buttonName, const char *textName) {
        SCOPED_TRACE(buttonName);
        // Delivers the pending layout requests now; otherwise the geometry read below could still
        // be that of the previous step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *button = widget.findChild<BrandButton *>(QLatin1String(buttonName));
        auto *text = widget.findChild<QWidget *>(QLatin1String(textName));
        // An ASSERT inside a lambda returns from the lambda only, so the test carries on. It still
        // protects the lines below from a null pointer.
        ASSERT_TRUE(button && text);
        ASSERT_TRUE(button->isVisible() && text->isVisible());
        // The button's geometry includes the margins kept for its glow, so they are taken off to
        // find the visible capsule. For example, a button at x = 8 with a left margin of 12 has
        // its capsule at x = 20.
        const QRect capsule = button->geometry().marginsRemoved(button->buttonStyle().margins());
        // Both points are mapped to the top widget, because positions relative to different
        // parents cannot be compared.
        EXPECT_EQ(button->parentWidget()->mapTo(&widget, capsule.topLeft()).x(), text->mapTo(&widget, QPoint()).x());
        // Qt clips a child to its parent's rectangle, so a button reaching outside it would lose
        // part of its glow.
        EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
    };
    expectLinedUp("signIn", "deviceIntro");
    runTask(model->startDeviceFlow());
    ASSERT_TRUE(model->deviceStart());
    expectLinedUp("openDevicePage", "codeTitle");
}

// A device sign-in that cannot be read is named on the accounts list; signing in again asks
// first, keeps the unreadable bytes aside and writes the new sign-in under the same account,
// only for the same GitHub user.
TEST_F(ConnectSheetTest, ADamagedSignInIsNamedAndReplacedUnderTheSameAccount)
{
    // JSON cut off in the middle of a key, so it cannot be parsed although the start of a token is
    // visible in it.
    const QByteArray damaged = R"({"accessToken":"gho_old","refre)";
    auto account = CredentialSet::make(QStringLiteral("Work"), CredentialType::github);
    account->setGithubLogin(QStringLiteral("octocat"));
    account->setGithubAuthModeRaw(QStringLiteral("oauth"));
    context().insert(account);
    CredentialSync::writeSecret(damaged, account->id());
    // A pasted token is stored as plain text, not JSON. This account shows that such a secret is
    // not taken for a damaged sign-in.
    auto personal = CredentialSet::make(QStringLiteral("Side"), CredentialType::github);
    personal->setGithubAuthModeRaw(QStringLiteral("pat"));
    context().insert(personal);
    CredentialSync::writeSecret("ghp_personal", personal->id());

    ManageAccountsView view(context());
    ASSERT_TRUE(view.damagedLine(*account));
    EXPECT_EQ(*view.damagedLine(*account),
        "The kept GitHub sign-in for @octocat can't be read. Sign in again to replace it; the unreadable copy is kept "
        "aside in the keyring.");
    EXPECT_EQ(view.damagedLine(*personal), std::nullopt);
    view.requestReplace(account);
    EXPECT_TRUE(view.replaceQuestion().contains("@octocat"));
    EXPECT_FALSE(view.showingConnect()) << "asked first";
    view.confirmReplace();
    EXPECT_TRUE(view.showingConnect());
    ASSERT_EQ(view.replacing(), account);

    // Signed in as someone else: refused, nothing written.
    github.setUser(QStringLiteral("someone"), 1, 0, 0);
    make(QString());
    sheet->setReplacing(view.replacing());
    sheet->setPatText(testsupport::FakeGitHub::token());
    runTask(sheet->verifyToken());
    // The sheet accepts any verified user up to this point; the comparison with the account being
    // replaced is made in saveAccount().
    ASSERT_TRUE(sheet->canSave());
    sheet->saveAccount();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(sheet->statusMessage().value_or(QString()).contains("Sign in as @octocat"));
    EXPECT_EQ(secretOf(account->id()), std::optional(damaged));

    github.setUser(QStringLiteral("octocat"), 583231, 0, 0);
    // The added space makes the text differ from what the field holds, and editing the token drops
    // the identity of the other user. It is trimmed again before the token is stored.
    sheet->setPatText(testsupport::FakeGitHub::token() + QStringLiteral(" "));
    runTask(sheet->verifyToken());
    sheet->saveAccount();
    // Compares shared pointers, so the sheet must hand back the very same account object and not a
    // copy with equal fields.
    ASSERT_EQ(saved, QList<std::shared_ptr<CredentialSet>> {account});
    EXPECT_EQ(dismissed, 1);
    // The two are the replaced account and the personal one beside it.
    EXPECT_EQ(githubCredentials().size(), 2) << "no account is added";
    EXPECT_EQ(secretOf(account->id()), std::optional(testsupport::FakeGitHub::token().toUtf8()));
    // The mode follows the new sign-in: the account was oauth, but its replacement was a pasted
    // token.
    EXPECT_EQ(account->githubAuthModeRaw(), std::optional(QStringLiteral("pat")));
    EXPECT_EQ(account->githubUserID(), std::optional<qint64>(583231));
    QByteArray aside;
    // The old bytes lie under the same profile-scoped service, with the account's ID in upper case
    // and without braces, followed by ".damaged". The ID's form has to match exactly for the
    // lookup to succeed.
    EXPECT_EQ(secrets->find(SecretStore::Keychain::dataProtection,
                  ProfileSpace::currentScopedKey(CredentialSync::secretService()),
                  account->id().toString(QUuid::WithoutBraces).toUpper() + ".damaged", aside),
        SecretStore::Status::success);
    EXPECT_EQ(aside, damaged);
    EXPECT_EQ(view.damagedLine(*account), std::nullopt);
}
