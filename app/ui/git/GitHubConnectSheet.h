#pragma once

#include "app/ai/ErrorContext.h"
#include "app/core/SecretRead.h"
#include "app/github/GitHubDeviceFlow.h"
#include "app/github/GitHubRepo.h"
#include "app/secrets/GitHubTokenRecord.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CancelToken;
class Clock;
class CredentialSet;
class ModelContext;

// Adds a GitHub account to the active profile, by device sign-in or a pasted fine-grained token.
// The token's owner (and whether it sees the account's private repositories) is learnt first;
// only then can the account be saved: a `github` CredentialSet with the token in the keyring
// under its id. Nothing is written before "Save Account". Main thread.
class GitHubConnectSheet : public QObject
{
    Q_OBJECT
public:
    enum class Method { oauth, pat };
    static QString rawValue(Method method); // "oauth", "pat"
    static QString label(Method method); // segment label

    struct Services
    {
        std::function<QString()> clientID; // GitHubAppConfig::clientID
        std::shared_ptr<Clock> clock; // device-flow waits
        std::function<void(const QString &)> copyText; // the clipboard
        std::function<bool(const QUrl &)> openURL; // the browser
        std::function<void(ModelContext &)> saveContext; // ModelContext::save
    };

    GitHubConnectSheet(ModelContext &context, std::function<void(std::shared_ptr<CredentialSet>)> onSaved,
        std::function<void()> dismiss, Services services = {}, QObject *parent = nullptr);
    // Closing cancels a running wait.
    ~GitHubConnectSheet() override;

    // Signs in again for an account whose kept sign-in cannot be read: saving then writes the new
    // sign-in under that account (the unreadable copy kept aside first) instead of adding one, and
    // only for the same GitHub user.
    void setReplacing(std::shared_ptr<CredentialSet> account);
    const std::shared_ptr<CredentialSet> &replacing() const { return m_replacing; }

    // --- State ---
    bool showsMethodPicker() const { return m_clientConfigured; }
    Method method() const { return m_method; }
    const QString &name() const { return m_name; }
    const QString &patText() const { return m_patText; }
    const std::optional<GitHubUser> &verifiedUser() const { return m_verifiedUser; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    bool isWorking() const { return m_working; }
    std::optional<bool> seesPrivateRepos() const { return m_seesPrivateRepos; }
    const std::optional<GitHubDeviceFlow::Start> &deviceStart() const { return m_deviceStart; }
    const std::optional<GitHubTokenBlob> &pendingOAuthBlob() const { return m_pendingBlob; }

    // --- Derived ---
    bool canSave() const { return m_verifiedUser.has_value(); }
    bool canVerify() const { return !m_working && !trimmedToken().isEmpty(); }
    bool canSignIn() const { return !m_working; }
    QString namePlaceholder() const;
    // The status area: "Connected as @login." once identified; else the last failure.
    std::optional<QString> connectedLine() const;
    bool showsPrivateRepoWarning() const { return m_verifiedUser && m_seesPrivateRepos == false; }
    std::optional<QString> shownFailure() const;
    static QString privateRepoWarning();
    static QString deviceIntro();
    static QString devicePageText(); // "github.com/login/device"
    static QUrl tokenPageURL();
    static ErrorContext errorContext(Method method);

    // --- Actions ---
    void setMethod(Method method);
    void setName(const QString &name);
    void setPatText(const QString &text);
    QCoro::Task<void> startDeviceFlow();
    QCoro::Task<void> verifyToken();
    void copyCode();
    void openVerificationPage();
    void saveAccount();
    void close();

Q_SIGNALS:
    void changed();

private:
    // Writes the sign-in under the account being replaced; false (and the reason shown) when not.
    bool replaceSignIn();
    QString trimmedToken() const;
    void resetVerification();
    // The bytes the account's token is kept as (the token, or the signed-in record).
    std::optional<QByteArray> secretBytes() const;
    // Whether the token of a save the keyring did not confirm is kept: found when it holds these
    // bytes, none when not (or no save waits), else cannot tell.
    SecretAnswer unconfirmedSecret() const;
    // Once the keyring answers: finishes a save whose token landed, or says it was not kept.
    void settleUnconfirmedSave();
    // A failed step of signing in: its message shown, the sheet free again.
    void stopWithError(const std::exception &error);
    QCoro::Task<void> waitForAuthorization(GitHubDeviceFlow::Start start, std::shared_ptr<CancelToken> cancel,
        quint64 attempt);

    ModelContext &m_context;
    std::function<void(std::shared_ptr<CredentialSet>)> m_onSaved;
    std::shared_ptr<CredentialSet> m_replacing;
    std::function<void()> m_dismiss;
    Services m_services;
    bool m_clientConfigured = false;
    Method m_method = Method::pat;
    QString m_name;
    QString m_patText;
    std::optional<GitHubUser> m_verifiedUser;
    std::optional<QString> m_statusMessage;
    bool m_working = false;
    std::optional<bool> m_seesPrivateRepos;
    std::optional<GitHubDeviceFlow::Start> m_deviceStart;
    std::optional<GitHubTokenBlob> m_pendingBlob;
    std::shared_ptr<CancelToken> m_pollCancel;
    // Bumped by every change of method or token text: an answer for an older one is dropped.
    quint64 m_attempt = 0;
    // The account id of a save whose token the keyring did not confirm.
    std::optional<QUuid> m_unconfirmedID;
};
