/*
 * Holds the state behind the release and GitHub set-up cards: which accounts and targets exist,
 * whether a set-up is open, and whether the user still has to be asked about the computer's own
 * GitHub login. A set-up starts in beginSetup(), may stop at that question until
 * answerComputerLogin() is called, and ends up in openSetup(), which stores the request. Views get
 * their data and callbacks from the args methods and read again on changed(). Several steps are
 * coroutines, so the pane may be gone when they resume.
 */
#include "app/ui/git/GitPane.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/UserDefaults.h"
#include "app/github/GitHubClient.h"
#include "app/release/LocalGit.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/ui/kit/KeyringDoubt.h"

#include <QPointer>
#include <algorithm>

namespace {

// The comparison is strict, as std::stable_sort requires, and items created at the same moment
// keep their fetched order: times 3, 5, 5 become 5, 5, 3 with the two fives unswapped.
template <typename T> void newestFirst(QList<std::shared_ptr<T>> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
}

bool usesComputerLogin(const CredentialSet &credential)
{
    return credential.type() == CredentialType::github && credential.githubAuthModeRaw() == QStringLiteral("gitKeychain");
}

} // namespace

GitPane::GitPane(ModelContext &context, std::shared_ptr<Project> project, std::shared_ptr<Release> release,
    std::optional<SetupRequest> setupRequest, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_project(std::move(project))
    , m_release(std::move(release))
    , m_services(std::move(services))
    , m_setupRequest(std::move(setupRequest))
{
    // Services left empty are filled in here, so the methods below call them without checking.
    if (!m_services.defaults)
        m_services.defaults = &UserDefaults::standard();
    // A function and not a stored string, so the key is worked out at each use and follows the
    // profile current at that time.
    if (!m_services.consentKey)
        m_services.consentKey = [] { return ProfileSpace::currentScopedKey(QStringLiteral("github.useComputerLogin")); };
    if (!m_services.hasComputerLogin)
        m_services.hasComputerLogin = [] { return LocalGit::keepsGitHubLogins(); };
    if (!m_services.adoptComputerLogin)
        m_services.adoptComputerLogin = [](ModelContext &c, QList<std::shared_ptr<CredentialSet>> known) -> QCoro::Task<void> {
            co_await GitHubClient::connectMacLogin(c, std::move(known));
        };
    // The sheet turns from the connect card to the setup card as soon as an account exists.
    auto relevant = [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::credentialSet || object->entityKind() == EntityKind::releaseTarget)
            Q_EMIT changed();
    };
    connect(&m_context, &ModelContext::objectInserted, this, relevant);
    connect(&m_context, &ModelContext::objectRemoved, this, relevant);
    if (!m_services.actOnKeyring)
        m_services.actOnKeyring = [](SecretStore::Status why) { return KeyringDoubt::act(why); };
    // The connect card names a missing keyring, and comes back once one is made.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::noKeyringChanged, this, &GitPane::changed);
}

std::optional<SecretStore::Status> GitPane::keyringDoubt() const
{
    // The message, the title and the action below all start from this answer, so they are empty or
    // do nothing while the connect card is hidden.
    return showsConnectCard() ? KeyringDoubt::ofNone() : std::nullopt;
}

QString GitPane::keyringMessage() const
{
    const auto why = keyringDoubt();
    return why ? KeyringDoubt::message(*why) : QString();
}

QString GitPane::keyringActionTitle() const
{
    const auto why = keyringDoubt();
    return why ? KeyringDoubt::actionTitle(*why) : QString();
}

void GitPane::actOnKeyring()
{
    const auto why = keyringDoubt();
    if (!why)
        return;
    // The pane and the reason are parameters, not captures: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension. The pane may be destroyed during the wait, hence the check before emitting.
    [](QPointer<GitPane> self, SecretStore::Status why) -> QCoro::Task<void> {
        auto acting = self->m_services.actOnKeyring(why);
        co_await std::move(acting);
        if (self)
            Q_EMIT self->changed();
    }(QPointer<GitPane>(this), *why);
}

QList<std::shared_ptr<CredentialSet>> GitPane::allCredentials() const
{
    auto list = m_context.fetch<CredentialSet>();
    newestFirst(list);
    return list;
}

QList<std::shared_ptr<CredentialSet>> GitPane::githubAccounts() const
{
    QList<std::shared_ptr<CredentialSet>> accounts;
    for (const auto &credential : allCredentials())
        if (credential->type() == CredentialType::github)
            accounts << credential;
    return accounts;
}

QList<std::shared_ptr<ReleaseTarget>> GitPane::existingTargets() const
{
    QList<std::shared_ptr<ReleaseTarget>> targets;
    if (!m_project)
        return targets;
    auto all = m_context.fetch<ReleaseTarget>();
    newestFirst(all);
    for (const auto &target : all)
        if (target->projectID() == m_project->id())
            targets << target;
    return targets;
}

GitPane::LocalReleaseArgs GitPane::localReleaseArgs()
{
    // The callbacks go out to a view that may outlive the pane, so each checks the guarded pointer
    // first.
    QPointer self(this);
    LocalReleaseArgs args;
    args.project = m_project;
    args.release = m_release;
    args.credentials = allCredentials();
    args.onSetUpWithGitHub = [self](std::optional<ReleasePlatform> platform) {
        if (self)
            self->beginSetup(platform);
    };
    args.onConnectGitHub = [self] {
        if (self)
            self->setConnectingFromRelease(true);
    };
    return args;
}

GitPane::SetupCardArgs GitPane::setupCardArgs()
{
    QPointer self(this);
    SetupCardArgs args;
    args.project = m_project;
    args.accounts = githubAccounts();
    args.existingTargets = existingTargets();
    args.onFinished = [self] {
        if (self)
            self->closeSetup();
    };
    if (m_setupRequest)
        args.onlyPlatform = m_setupRequest->platform;
    return args;
}

QString GitPane::setupTitle(std::optional<ReleasePlatform> platform)
{
    if (!platform)
        return tr("Set up releasing");
    return *platform == ReleasePlatform::ios ? tr("Set up App Store releasing") : tr("Set up Play Store releasing");
}

QString GitPane::computerLoginTitle()
{
    return tr("Use this computer's GitHub login?");
}

QString GitPane::computerLoginMessage()
{
    return tr("Git on this computer keeps GitHub logins. Brevano can use its login as the account "
              "\"GitHub on this computer\" to commit the release workflow and manage Actions secrets. "
              "Or connect an account of your own.");
}

QCoro::Task<void> GitPane::beginSetup(std::optional<ReleasePlatform> platform)
{
    if (m_consentPlatform)
        co_return;
    QPointer self(this);
    const auto credentials = allCredentials();
    const bool adopted = std::any_of(credentials.begin(), credentials.end(), [](const auto &c) { return usesComputerLogin(*c); });
    // Three states: yes, no, or not asked yet. If the login is already adopted but no answer is
    // stored, value_or(false) opens the set-up without adopting it again.
    const std::optional<bool> answer = m_services.defaults->boolValue(m_services.consentKey());
    if (adopted || answer) {
        co_await openSetup(platform, answer.value_or(false));
        co_return;
    }
    // Nothing to ask about when git keeps no logins; none is read before the answer.
    const bool hasLogin = co_await m_services.hasComputerLogin();
    if (!self)
        co_return;
    if (!hasLogin) {
        co_await openSetup(platform, false);
        co_return;
    }
    // A second set-up begun while the first awaited git joins the question already asked.
    const bool asking = m_consentPlatform.has_value();
    // The outer optional says a question is open, the inner one which platform it is for.
    // emplace() fills the outer even when platform is empty, so a set-up for no particular
    // platform still counts as waiting. If an iOS set-up is already waiting, the later call's
    // platform replaces it.
    m_consentPlatform.emplace(platform);
    Q_EMIT changed();
    if (!asking)
        Q_EMIT computerLoginQuestionRequested();
}

QCoro::Task<void> GitPane::answerComputerLogin(bool use)
{
    if (!m_consentPlatform)
        co_return;
    // Taken out and cleared in one step, before anything can suspend or emit, so a second answer
    // finds no question and returns.
    const std::optional<ReleasePlatform> platform = *std::exchange(m_consentPlatform, std::nullopt);
    // A no is stored as well as a yes; either one keeps beginSetup() from asking again under this
    // key.
    m_services.defaults->setValue(m_services.consentKey(), use);
    Q_EMIT changed();
    co_await openSetup(platform, use);
}

QCoro::Task<void> GitPane::openSetup(std::optional<ReleasePlatform> platform, bool adopt)
{
    QPointer self(this);
    if (adopt)
        co_await m_services.adoptComputerLogin(m_context, allCredentials());
    if (!self)
        co_return;
    // The fresh id sets this request apart from an earlier one for the same platform.
    m_setupRequest = SetupRequest {QUuid::createUuid(), platform};
    Q_EMIT changed();
}

void GitPane::closeSetup()
{
    // Ends the set-up and the connect view together; m_connectingFromRelease is separate and stays
    // as it is.
    m_setupRequest.reset();
    m_showingConnect = false;
    Q_EMIT changed();
}

void GitPane::setShowingConnect(bool showing)
{
    if (showing == m_showingConnect)
        return;
    m_showingConnect = showing;
    Q_EMIT changed();
}

void GitPane::setConnectingFromRelease(bool showing)
{
    if (showing == m_connectingFromRelease)
        return;
    m_connectingFromRelease = showing;
    Q_EMIT changed();
}
