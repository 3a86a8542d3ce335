#pragma once

#include "app/core/SecretStore.h"
#include "app/model/ReleasePlatform.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class CredentialSet;
class ModelContext;
class Project;
class Release;
class ReleaseTarget;
class UserDefaults;

// The releasing pane of one release: it hosts the local release section and owns the flows that
// section asks for, the "Set up releasing" sheet (a connect card until a GitHub account exists,
// then the repository setup card) and the GitHub connect sheet. Before the set-up sheet opens,
// this computer's own git login for GitHub may be adopted as an account, but only once the user
// has agreed to it. Main thread.
class GitPane : public QObject
{
    Q_OBJECT
public:
    struct SetupRequest
    {
        QUuid id;
        std::optional<ReleasePlatform> platform;
        friend bool operator==(const SetupRequest &, const SetupRequest &) = default;
    };

    // What the local release section is made with.
    struct LocalReleaseArgs
    {
        std::shared_ptr<Project> project;
        std::shared_ptr<Release> release;
        QList<std::shared_ptr<CredentialSet>> credentials; // every type, newest first
        std::function<void(std::optional<ReleasePlatform>)> onSetUpWithGitHub;
        std::function<void()> onConnectGitHub;
    };
    // What the repository setup card is made with.
    struct SetupCardArgs
    {
        std::shared_ptr<Project> project;
        QList<std::shared_ptr<CredentialSet>> accounts; // GitHub accounts only
        QList<std::shared_ptr<ReleaseTarget>> existingTargets;
        std::function<void()> onFinished;
        std::function<void()> onCancel; // empty: the card offers no cancel of its own
        std::optional<ReleasePlatform> onlyPlatform;
    };

    struct Services
    {
        UserDefaults *defaults; // UserDefaults::standard when null (a value-initialised Services{} holds null)
        // The profile-scoped key of the remembered answer about the computer's git login.
        std::function<QString()> consentKey;
        // Whether this computer's git keeps GitHub logins (LocalGit::keepsGitHubLogins); reads no login.
        std::function<QCoro::Task<bool>()> hasComputerLogin;
        // GitHubClient::connectMacLogin.
        std::function<QCoro::Task<void>(ModelContext &, QList<std::shared_ptr<CredentialSet>>)> adoptComputerLogin;
        // Create Keyring when there is none yet (KeyringDoubt::act by default).
        std::function<QCoro::Task<SecretStore::Status>(SecretStore::Status)> actOnKeyring;
    };

    GitPane(ModelContext &context, std::shared_ptr<Project> project, std::shared_ptr<Release> release,
        std::optional<SetupRequest> setupRequest = std::nullopt, Services services = {}, QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    const std::shared_ptr<Release> &release() const { return m_release; }
    // Every credential, newest first (the local release section gets them all).
    QList<std::shared_ptr<CredentialSet>> allCredentials() const;
    QList<std::shared_ptr<CredentialSet>> githubAccounts() const;
    // The project's targets, newest first.
    QList<std::shared_ptr<ReleaseTarget>> existingTargets() const;

    LocalReleaseArgs localReleaseArgs();
    // For the request on screen.
    SetupCardArgs setupCardArgs();

    const std::optional<SetupRequest> &setupRequest() const { return m_setupRequest; }
    static QString setupTitle(std::optional<ReleasePlatform> platform);
    bool showsConnectCard() const { return githubAccounts().isEmpty(); }
    // `noKeyring` while the connect card shows and the desktop has no keyring yet to keep a
    // GitHub token in: the card names it and offers Create Keyring before Connect GitHub.
    std::optional<SecretStore::Status> keyringDoubt() const;
    QString keyringMessage() const;
    QString keyringActionTitle() const;
    void actOnKeyring();
    bool showingConnect() const { return m_showingConnect; }
    bool connectingFromRelease() const { return m_connectingFromRelease; }
    // Set while the user is asked whether to use the computer's git login.
    bool askingComputerLogin() const { return m_consentPlatform.has_value(); }
    static QString computerLoginTitle();
    static QString computerLoginMessage();

    // The local release section asks to set up releasing through GitHub.
    QCoro::Task<void> beginSetup(std::optional<ReleasePlatform> platform);
    // The answer to the computer-login question; remembered for the profile.
    QCoro::Task<void> answerComputerLogin(bool use);
    void closeSetup();
    void setShowingConnect(bool showing);
    void setConnectingFromRelease(bool showing);

Q_SIGNALS:
    void changed();
    // Once when the computer-login question starts waiting for its answer.
    void computerLoginQuestionRequested();

private:
    QCoro::Task<void> openSetup(std::optional<ReleasePlatform> platform, bool adopt);

    ModelContext &m_context;
    std::shared_ptr<Project> m_project;
    std::shared_ptr<Release> m_release;
    Services m_services;
    std::optional<SetupRequest> m_setupRequest;
    bool m_showingConnect = false;
    bool m_connectingFromRelease = false;
    std::optional<std::optional<ReleasePlatform>> m_consentPlatform;
};
