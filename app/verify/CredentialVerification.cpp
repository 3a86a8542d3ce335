/*
 * Tries a credential against its own service and turns the outcome into a VerifyStatus.
 * verifySaved sends GitHub accounts to verifyGitHub; for store credentials it looks up the stored
 * secret and goes on through verify, the same path that unsaved input takes. verify picks the App
 * Store or Play check by type. Those checks catch what their verifier throws and word it through
 * failure.
 */
#include "app/verify/CredentialVerification.h"

#include "app/appstore/ASCSigningCheck.h"
#include "app/appstore/ASCVerifier.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/play/PlayVerifier.h"
#include "app/secrets/CredentialSync.h"

#include <QStringDecoder>

namespace CredentialVerification {

namespace {

VerifyStatus failure(const std::exception &error)
{
    return VerifyStatus::failed(UserFacing::report(error, UserFacing::Activity::credentials));
}

// The strings are taken by value so that they live in the coroutine's frame and stay valid while
// it is suspended.
QCoro::Task<VerifyStatus> verifyAppStore(QString keyID, QString issuerID, QString keyText)
{
    ASCVerifier::Result result;
    try {
        auto check = ASCVerifier::verify(keyID, issuerID, keyText, Clock::system(), nullptr);
        result = co_await std::move(check);
    } catch (const std::exception &error) {
        co_return failure(error);
    }
    ASCUploader::Credentials credentials {keyID.trimmed(), issuerID.trimmed(), keyText};
    auto probe = ASCSigningCheck::canManageCertificates(credentials);
    const std::optional<bool> permitted = co_await std::move(probe);
    // The probe has three answers. Only an optional that holds false gives `limited`; an empty
    // one, where the probe could not say, goes on to `verified` just like true.
    if (permitted == false) {
        co_return VerifyStatus::limited(QStringLiteral(
            "Apple accepted this key, so uploading your text and pictures works. But it isn't allowed to make "
            "Apple's permission files, which sending a new version of your app needs. On Apple's website, make a new "
            "key and choose Admin as its access level, then add that one here instead."));
    }
    // With 3 apps, the first called Notes, the sentence reads "access to 3 app(s) (incl. Notes)".
    // Without a first name the general sentence below is used.
    if (result.firstAppName) {
        co_return VerifyStatus::verified(QStringLiteral("Verified — access to %1 app(s) (incl. %2).")
                                             .arg(result.appCount)
                                             .arg(*result.firstAppName));
    }
    co_return VerifyStatus::verified(QStringLiteral("Verified — Apple accepted the JWT."));
}

QCoro::Task<VerifyStatus> verifyPlay(QByteArray keyFile, PlayContext play)
{
    PlayVerifier::Verified verified;
    try {
        auto check = PlayVerifier::verify(keyFile, play);
        verified = co_await std::move(check);
    } catch (const std::exception &error) {
        co_return failure(error);
    }
    QString text = QStringLiteral("Verified — Google issued an access token for ") + verified.clientEmail;
    // The project is optional: for "demo" the text ends in " (project demo).", otherwise the full
    // stop follows the address directly.
    if (!verified.projectID.isEmpty())
        text += QStringLiteral(" (project ") + verified.projectID + u')';
    co_return VerifyStatus::verified(text + u'.');
}

QCoro::Task<VerifyStatus> verifyGitHub(std::shared_ptr<CredentialSet> credential)
{
    // Covers both steps, so a token that can't be obtained and a token GitHub refuses both end as
    // `failed`.
    try {
        auto resolve = GitHubClient::accessToken(credential);
        const QString token = co_await std::move(resolve);
        auto ask = GitHubClient::currentUser(token);
        const GitHubUser user = co_await std::move(ask);
        co_return VerifyStatus::verified(QStringLiteral("Connected as @") + user.login + u'.');
    } catch (const std::exception &error) {
        co_return failure(error);
    }
}

} // namespace

QCoro::Task<VerifyStatus> verify(
    CredentialType type, std::optional<QString> keyID, std::optional<QString> issuerID, QByteArray secret, PlayContext play)
{
    switch (type) {
    case CredentialType::appStoreConnect: {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString keyText = decoder(secret);
        // The error flag is only meaningful after the conversion to QString above, which does the
        // decoding. Being stateless, the decoder also counts a character cut off at the end as an
        // error. Bytes that aren't UTF-8 reach the verifier as an empty key, not as text with
        // replacement characters.
        if (decoder.hasError())
            keyText.clear();
        auto task = verifyAppStore(keyID.value_or(QString()), issuerID.value_or(QString()), keyText);
        const VerifyStatus status = co_await std::move(task);
        co_return status;
    }
    case CredentialType::googlePlay: {
        auto task = verifyPlay(secret, play);
        const VerifyStatus status = co_await std::move(task);
        co_return status;
    }
    case CredentialType::github:
        break;
    }
    co_return VerifyStatus::failed(QStringLiteral("Connect GitHub from the GitHub Action tab."));
}

QCoro::Task<VerifyStatus> verifySaved(std::shared_ptr<CredentialSet> credential, PlayContext play)
{
    // GitHub accounts are checked by their token, wherever the auth mode keeps it: an account on
    // this computer's git login has no secret of ours, and must not fail for that.
    if (credential->type() == CredentialType::github) {
        auto task = verifyGitHub(credential);
        const VerifyStatus status = co_await std::move(task);
        co_return status;
    }
    const auto secret = CredentialSync::lookupSecret(credential->id());
    // Nothing stored and a store that can't answer are told apart, so the user isn't told a secret
    // is missing when it just couldn't be read. Both must be ruled out before secret.value() is
    // used.
    if (secret.isNone())
        co_return VerifyStatus::failed(QStringLiteral("No secret stored for this credential."));
    if (secret.cannotTell())
        co_return VerifyStatus::failed(secret.describe());
    auto task = verify(credential->type(), credential->ascKeyID(), credential->ascIssuerID(), secret.value(), play);
    const VerifyStatus status = co_await std::move(task);
    co_return status;
}

} // namespace CredentialVerification
