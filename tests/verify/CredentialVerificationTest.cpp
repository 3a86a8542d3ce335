/*
 * These tests run credential verification against fake App Store Connect and GitHub servers and
 * compare the verdict's kind, and often its exact text. One route passes the key material straight
 * in; the other takes a saved credential, whose secret is looked up in the shared secret store
 * under the credential's id. The fixture replaces process-wide state before each test, and runTask
 * drives each coroutine to its result. Several tests also inspect the requests the fakes received,
 * to show that some verdicts are reached without a call.
 */
#include "app/verify/CredentialVerification.h"

#include "app/appstore/ASCAPI.h"
#include "app/core/InMemorySecretStore.h"
#include "app/core/UserDefaults.h"
#include "app/github/GitHubGitLogin.h"
#include "app/model/CredentialSet.h"
#include "app/secrets/CredentialSync.h"
#include "tests/support/FakeAppStoreConnect.h"
#include "tests/support/FakeGitHub.h"
#include "tests/support/RunTask.h"
#include "tests/support/TempProfile.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::runTask;

namespace {

// Swaps the shared secret store, the App Store Connect address and the GitHub access for fakes, so
// a test must not verify anything before SetUp has run.
class CredentialVerificationTest : public testsupport::TempProfileTest
{
protected:
    void SetUp() override
    {
        // Must be read before the next line replaces it, or TearDown would have nothing to put
        // back.
        previous = SecretStore::shared();
        SecretStore::setShared(secrets);
        UserDefaults::standard().setValue(ASCAPI::baseURLKey(), asc.baseUrl().toString());
        github.install();
    }
    void TearDown() override
    {
        SecretStore::setShared(previous);
        // The source is global, so a login set by one test would otherwise still answer in the
        // next.
        GitHubGitLogin::setSource(nullptr);
    }

    // The credential carries only its ids. Until a test writes a secret under its id, verifying it
    // fails.
    std::shared_ptr<CredentialSet> ascCredential(const QString &keyID)
    {
        auto credential = CredentialSet::make("Key", CredentialType::appStoreConnect);
        credential->setAscKeyID(keyID);
        credential->setAscIssuerID(asc.issuerID());
        return credential;
    }

    // Issuer and private key always match the fake, so the key ID alone decides whether the key is
    // accepted.
    VerifyStatus verifyAsc(const QString &keyID)
    {
        return runTask(CredentialVerification::verify(
            CredentialType::appStoreConnect, keyID, asc.issuerID(), asc.privateKeyPEM().toUtf8(), PlayContext()));
    }

    testsupport::FakeAppStoreConnect asc;
    testsupport::FakeGitHub github;
    std::shared_ptr<SecretStore> previous;
    // Held by its concrete type so that tests can switch its locked and not-answering states.
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
};

} // namespace

TEST_F(CredentialVerificationTest, AppStoreKeyVerdicts)
{
    // The fake has no apps yet, so the verdict has neither a count nor a name; adding one app
    // below changes it to "1 app(s) (incl. One)".
    const VerifyStatus none = verifyAsc(asc.keyID());
    EXPECT_EQ(none, VerifyStatus::verified("Verified — Apple accepted the JWT."));

    asc.addApp("com.example.one", QString("One"));
    EXPECT_EQ(verifyAsc(asc.keyID()), VerifyStatus::verified("Verified — access to 1 app(s) (incl. One)."));

    // Refusing the certificate request alone gives the limited verdict, which still counts as
    // success.
    asc.server().enqueue("POST", "/v1/certificates", FakeResponse::json(403, R"({"errors":[{"status":"403"}]})"));
    const VerifyStatus limited = verifyAsc(asc.keyID());
    EXPECT_EQ(limited.kind(), VerifyStatus::Kind::limited);
    EXPECT_TRUE(limited.text().startsWith("Apple accepted this key, so uploading your text and pictures works."));
    EXPECT_TRUE(limited.isSuccess());

    // The limited check above sent a certificate request, which must be forgotten before the
    // emptiness check below can mean anything.
    asc.server().clearRequests();
    const VerifyStatus rejected = verifyAsc("UNKNOWNKEY");
    EXPECT_EQ(rejected.kind(), VerifyStatus::Kind::failed);
    EXPECT_FALSE(rejected.text().isEmpty());
    EXPECT_TRUE(asc.server().requests("POST", "/v1/certificates").isEmpty()) << "a rejected key is never probed";
}

TEST_F(CredentialVerificationTest, PlayAndGitHubWithoutCalls)
{
    const VerifyStatus play
        = runTask(CredentialVerification::verify(CredentialType::googlePlay, std::nullopt, std::nullopt, "{not json", PlayContext()));
    EXPECT_EQ(play.kind(), VerifyStatus::Kind::failed);

    // A token passed in directly is not tried: the verdict only points to the tab, and the fake
    // server sees no request.
    const VerifyStatus gitHub
        = runTask(CredentialVerification::verify(CredentialType::github, std::nullopt, std::nullopt, "ghp_x", PlayContext()));
    EXPECT_EQ(gitHub, VerifyStatus::failed("Connect GitHub from the GitHub Action tab."));
    EXPECT_TRUE(github.server().requests().isEmpty());
}

TEST_F(CredentialVerificationTest, SavedCredentials)
{
    // No secret was written for this credential, so the verdict comes before any request is sent.
    EXPECT_EQ(runTask(CredentialVerification::verifySaved(ascCredential(asc.keyID()), PlayContext())),
        VerifyStatus::failed("No secret stored for this credential."));
    EXPECT_TRUE(asc.server().requests().isEmpty());

    auto saved = ascCredential(asc.keyID());
    // Written under the credential's own id, which is how the saved route finds it.
    CredentialSync::writeSecret(asc.privateKeyPEM().toUtf8(), saved->id());
    EXPECT_EQ(runTask(CredentialVerification::verifySaved(saved, PlayContext())).kind(), VerifyStatus::Kind::verified);

    auto token = CredentialSet::make("GitHub", CredentialType::github);
    token->setGithubAuthModeRaw(QString("pat"));
    CredentialSync::writeSecret(testsupport::FakeGitHub::token().toUtf8(), token->id());
    github.setUser("mona", 9);
    EXPECT_EQ(runTask(CredentialVerification::verifySaved(token, PlayContext())), VerifyStatus::verified("Connected as @mona."));

    // The computer's git login keeps no secret of ours and still verifies.
    auto computer = CredentialSet::make("GitHub on this computer", CredentialType::github);
    computer->setGithubAuthModeRaw(QString("gitKeychain"));
    // The lambda captures nothing, so the coroutine does not depend on a closure that may be gone
    // when it resumes.
    GitHubGitLogin::setSource([](QString) -> QCoro::Task<std::optional<QString>> { co_return testsupport::FakeGitHub::token(); });
    EXPECT_EQ(runTask(CredentialVerification::verifySaved(computer, PlayContext())), VerifyStatus::verified("Connected as @mona."));

    // The same credential that verified a moment ago now fails, so an earlier success is not
    // reused.
    GitHubGitLogin::setSource(nullptr);
    const VerifyStatus gone = runTask(CredentialVerification::verifySaved(computer, PlayContext()));
    EXPECT_EQ(gone.kind(), VerifyStatus::Kind::failed);
    EXPECT_FALSE(gone.text().isEmpty());
}

TEST_F(CredentialVerificationTest, ReVerifyingAKeyTheKeyringCannotShowNamesTheKeyring)
{
    auto saved = ascCredential(asc.keyID());
    // The secret really is stored, so a failure below can only come from the state of the store.
    CredentialSync::writeSecret(asc.privateKeyPEM().toUtf8(), saved->id());
    struct Case
    {
        const char *name;
        SecretStore::Status status;
        std::function<void(bool)> apply;
    };
    const Case cases[] = {
        {"locked", SecretStore::Status::locked, [this](bool on) { secrets->setLocked(on); }},
        {"not answering", SecretStore::Status::notAnswering, [this](bool on) { secrets->setNotAnswering(on); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(true);
        // A failed expectation does not leave the loop body, so the state is still switched off
        // and cannot leak into the next case.
        EXPECT_EQ(runTask(CredentialVerification::verifySaved(saved, PlayContext())),
            VerifyStatus::failed(SecretStore::describe(c.status)))
            << "never \"No secret stored\"";
        c.apply(false);
    }
    EXPECT_TRUE(asc.server().requests().isEmpty()) << "the store is not asked without the key";
}
