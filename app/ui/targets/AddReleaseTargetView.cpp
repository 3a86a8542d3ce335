/*
 * Holds the state behind the form that turns a repository, a project inside it and a store
 * credential into release targets, at most one per platform in a single go. `appear` has to run
 * first: it picks account and platform, restores a draft or takes the project's defaults, and
 * starts loading repositories. After that, changes to the form are written to a draft kept per
 * project and platform, then announced through `changed`. `createTargets` makes the shown platform
 * from the fields and the other from its draft, saves them, removes the used drafts and sets the
 * route to the new targets.
 */
#include "app/ui/targets/AddReleaseTargetView.h"

#include "app/appstore/ASCAPI.h"
#include "app/core/Blanks.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/UserDefaults.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/ui/kit/KeyringDoubt.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>

namespace {

// `appear` compares account IDs as text, so the stored value and the one compared with it must
// both be written in this form.
QString upperID(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Text that is no UUID gives a null `QUuid`, which is treated here like a missing ID.
std::optional<QUuid> parseID(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QUuid id = QUuid::fromString(*text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

// Works on its own copy of the list. The stable sort keeps entries with equal creation times in
// the order they were fetched.
QList<std::shared_ptr<CredentialSet>> newestFirst(QList<std::shared_ptr<CredentialSet>> list)
{
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    return list;
}

} // namespace

// --- Draft ---------------------------------------------------------------------------------------

QByteArray AddReleaseTargetView::Draft::encode() const
{
    // Optional members without a value are left out of the object; `decode` reads a missing key as
    // empty.
    QJsonObject object;
    object.insert(QStringLiteral("platform"), platform);
    if (accountID)
        object.insert(QStringLiteral("accountID"), *accountID);
    if (repoFullName)
        object.insert(QStringLiteral("repoFullName"), *repoFullName);
    object.insert(QStringLiteral("subPath"), subPath);
    object.insert(QStringLiteral("identifier"), identifier);
    if (storeCredentialID)
        object.insert(QStringLiteral("storeCredentialID"), *storeCredentialID);
    object.insert(QStringLiteral("displayName"), displayName);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Accepts a draft whole or not at all. An object with only "platform" fails at "subPath" and gives
// nothing, and the caller then falls back to defaults. The platform text is not compared with
// anything, since the storage key already decides the platform.
std::optional<AddReleaseTargetView::Draft> AddReleaseTargetView::Draft::decode(const QByteArray &json)
{
    // Broken or empty JSON gives a null document, which fails the object test as well.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing key yields an undefined value, which is no string, so absence and a wrong type
    // both fail.
    auto required = [&](const char *key, QString &out) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    };
    // Absent and null both succeed and leave `out` empty; only a value of another type rejects the
    // draft.
    auto optional = [&](const char *key, std::optional<QString> &out) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return true;
        if (!value.isString())
            return false;
        out = value.toString();
        return true;
    };
    // The checks stop at the first failure, and the partly filled draft is then dropped.
    Draft draft;
    if (!required("platform", draft.platform) || !required("subPath", draft.subPath)
        || !required("identifier", draft.identifier) || !required("displayName", draft.displayName)
        || !optional("accountID", draft.accountID) || !optional("repoFullName", draft.repoFullName)
        || !optional("storeCredentialID", draft.storeCredentialID))
        return std::nullopt;
    return draft;
}

// --- Construction ---------------------------------------------------------------------------------

AddReleaseTargetView::AddReleaseTargetView(ModelContext &context, std::shared_ptr<Project> project,
    std::function<void(QUuid)> onCreated, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_project(std::move(project))
    , m_onCreated(std::move(onCreated))
    , m_services(std::move(services))
{
    // Services the caller left empty get their defaults here, so the other methods can call them
    // without testing.
    if (!m_services.defaults)
        m_services.defaults = &UserDefaults::standard();
    // A function and not a fixed string: the key is worked out at each use and follows the profile
    // that is current then.
    if (!m_services.selectedAccountKey)
        m_services.selectedAccountKey = [] { return ProfileSpace::currentScopedKey(QStringLiteral("github.selectedAccountID")); };
    if (!m_services.listApps)
        m_services.listApps = [](ASCUploader::Credentials credentials) -> QCoro::Task<QList<ASCUploader::AppSummary>> {
            // `api` is a local of the coroutine, so it lives on across the wait for the list.
            ASCAPI api(std::move(credentials));
            co_return co_await api.listApps();
        };
    // Accounts and credentials follow the store (an account connected in the sheet shows at once).
    connect(&m_context, &ModelContext::objectInserted, this, [this](PersistentObject *object) {
        // Other kinds of object are ignored, so inserting a release target does not emit from
        // here.
        if (object->entityKind() == EntityKind::credentialSet)
            Q_EMIT changed();
    });
    connect(&m_context, &ModelContext::objectRemoved, this, [this](PersistentObject *object) {
        // `m_accountID` is left as it is. `selectedAccount` looks the ID up in the store and gives
        // null once the account is no longer found.
        if (object->entityKind() == EntityKind::credentialSet)
            Q_EMIT changed();
    });
    if (!m_services.actOnKeyring)
        m_services.actOnKeyring = [](SecretStore::Status why) { return KeyringDoubt::act(why); };
    // The form names a missing keyring, and comes back once one is made.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::noKeyringChanged, this, &AddReleaseTargetView::changed);
}

// The keyring is asked about only when no GitHub account is there. One account is enough to show
// the form without a warning.
std::optional<SecretStore::Status> AddReleaseTargetView::keyringDoubt() const
{
    return githubAccounts().isEmpty() ? KeyringDoubt::ofNone() : std::nullopt;
}

// An empty text means there is no doubt to show; the same holds for the action's title.
QString AddReleaseTargetView::keyringMessage() const
{
    const auto why = keyringDoubt();
    return why ? KeyringDoubt::message(*why) : QString();
}

QString AddReleaseTargetView::keyringActionTitle() const
{
    const auto why = keyringDoubt();
    return why ? KeyringDoubt::actionTitle(*why) : QString();
}

void AddReleaseTargetView::actOnKeyring()
{
    const auto why = keyringDoubt();
    if (!why)
        return;
    // The pointer and the status are parameters and not captures. The lambda object is gone after
    // this statement, while the coroutine keeps its own copies of its parameters.
    [](QPointer<AddReleaseTargetView> self, SecretStore::Status why) -> QCoro::Task<void> {
        // Runs before the first wait, still inside the caller's call, so `self` needs no test yet.
        auto acting = self->m_services.actOnKeyring(why);
        co_await std::move(acting);
        // The view may have been destroyed during the wait, which leaves the pointer null.
        if (self)
            Q_EMIT self->changed();
    }(QPointer<AddReleaseTargetView>(this), *why);
}

AddReleaseTargetView::~AddReleaseTargetView() = default;

// Gives "releaseTargetDraft.", then the project's ID or "global", then a dot and the platform.
// Views without a project therefore share one draft per platform.
QString AddReleaseTargetView::draftKey(const Project *project, ReleasePlatform platform)
{
    const QString owner = project ? upperID(project->id()) : QStringLiteral("global");
    return QStringLiteral("releaseTargetDraft.") + owner + u'.' + rawValue(platform);
}

// Reads a draft without touching the form, so it also serves to look at the platform not shown. A
// stored value that can't be decoded counts as no draft.
std::optional<AddReleaseTargetView::Draft> AddReleaseTargetView::savedDraft(ReleasePlatform platform) const
{
    const std::optional<QString> stored = m_services.defaults->stringValue(draftKey(m_project.get(), platform));
    if (!stored)
        return std::nullopt;
    return Draft::decode(QByteArray::fromBase64(stored->toLatin1()));
}

// --- Derived --------------------------------------------------------------------------------------

QList<std::shared_ptr<CredentialSet>> AddReleaseTargetView::githubAccounts() const
{
    // Newest first, which `appear` relies on when it takes the first account as its default.
    QList<std::shared_ptr<CredentialSet>> accounts;
    for (const auto &credential : newestFirst(m_context.fetch<CredentialSet>()))
        if (credential->type() == CredentialType::github)
            accounts << credential;
    return accounts;
}

std::shared_ptr<CredentialSet> AddReleaseTargetView::selectedAccount() const
{
    // Looked up afresh at each call, so an ID whose account is no longer in the store gives null,
    // just as no ID does.
    if (!m_accountID)
        return nullptr;
    for (const auto &account : githubAccounts())
        if (account->id() == *m_accountID)
            return account;
    return nullptr;
}

QList<std::shared_ptr<CredentialSet>> AddReleaseTargetView::storeCredentials() const
{
    // Whatever is not iOS is treated as Google Play.
    const CredentialType type = m_platform == ReleasePlatform::ios ? CredentialType::appStoreConnect
                                                                   : CredentialType::googlePlay;
    QList<std::shared_ptr<CredentialSet>> list;
    for (const auto &credential : newestFirst(m_context.fetch<CredentialSet>()))
        if (credential->type() == type)
            list << credential;
    return list;
}

QString AddReleaseTargetView::effectiveSubPath() const
{
    // A chosen sub-project wins even when its path is empty, which means the repo root; the typed
    // path counts only without one.
    return trimBlanks(m_selectedSubProject ? m_selectedSubProject->subPath : m_manualSubPath);
}

bool AddReleaseTargetView::isFormComplete() const
{
    // The identifier and the store credential may stay empty; they are optional in the target too.
    return selectedAccount() && m_selectedRepo && !trimBlanks(m_displayName).isEmpty();
}

// An account is required in every case. Beyond that either the shown form is complete or a saved
// draft has a repository and a name, because `createTargets` can make a target from a draft alone.
bool AddReleaseTargetView::canContinue() const
{
    if (!selectedAccount())
        return false;
    if (isFormComplete())
        return true;
    for (ReleasePlatform platform : {ReleasePlatform::ios, ReleasePlatform::android}) {
        const auto draft = savedDraft(platform);
        if (draft && draft->repoFullName && !trimBlanks(draft->displayName).isEmpty())
            return true;
    }
    return false;
}

QString AddReleaseTargetView::accountLabel(const CredentialSet &account)
{
    return account.githubLogin() ? QStringLiteral("@") + *account.githubLogin() : account.name();
}

QString AddReleaseTargetView::subProjectLabel(const RepoProjectScanner::SubProject &project) const
{
    // "Runner" in repo "shop" becomes "Runner — shop/ios" for the path "ios", and "Runner — shop
    // (root)" for an empty one.
    QString label = project.displayName + QStringLiteral(" \u2014 ") + (m_selectedRepo ? m_selectedRepo->name : tr("repo"));
    if (project.subPath.isEmpty())
        label += tr(" (root)");
    else
        label += u'/' + project.subPath;
    return label;
}

QString AddReleaseTargetView::projectKind() const
{
    return m_platform == ReleasePlatform::ios ? tr("Xcode project") : tr("Gradle app module");
}

std::optional<QString> AddReleaseTargetView::scanNote() const
{
    // No note while a scan runs, even if an earlier result is still held.
    if (m_scanning || !m_scanResult)
        return std::nullopt;
    // Tested before the count, because the number of projects in a cut-off scan may be too low.
    if (m_scanResult->truncated)
        return (m_selectedRepo ? m_selectedRepo->fullName : tr("This repo"))
            + tr(" is large \u2014 the GitHub scan was truncated. Type the path inside the repo if your project is missing.");
    const QString repo = m_selectedRepo ? m_selectedRepo->fullName : tr("the repo");
    const qsizetype count = m_scanResult->subProjects.size();
    // The count fills %1; the three texts then go in with one call, so a percent sign in a repo
    // name is not taken for a placeholder. Two iOS projects read "Found 2 Xcode projects in …",
    // one drops the "s".
    if (count > 0)
        return tr("Found %1 %2%3 in %4 on GitHub. Pick the app you want to ship.")
            .arg(count)
            .arg(projectKind(), count == 1 ? QString() : QStringLiteral("s"), repo);
    return tr("No %1 found in %2 on GitHub. Leave blank for the repo root, or type the path inside the repo.")
        .arg(projectKind(), repo);
}

QString AddReleaseTargetView::scanningLine() const
{
    return tr("Scanning %1 on GitHub\u2026").arg(m_selectedRepo ? m_selectedRepo->fullName : tr("repository"));
}

QString AddReleaseTargetView::identifierHeader() const
{
    return m_platform == ReleasePlatform::ios ? tr("Bundle Identifier") : tr("Application ID");
}

QString AddReleaseTargetView::identifierPlaceholder() const
{
    return m_platform == ReleasePlatform::ios ? tr("Bundle ID") : tr("Package name");
}

QString AddReleaseTargetView::credentialHeader() const
{
    return m_platform == ReleasePlatform::ios ? tr("App Store Connect Credential") : tr("Google Play Credential");
}

QList<std::shared_ptr<ReleaseTarget>> AddReleaseTargetView::routeTargets() const
{
    // The route holds only IDs, so the targets are fetched each time and one that was deleted
    // since drops out.
    QList<std::shared_ptr<ReleaseTarget>> targets;
    if (!m_setupRoute)
        return targets;
    auto all = m_context.fetch<ReleaseTarget>();
    std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a->createdAt() > b->createdAt(); });
    for (const auto &target : all)
        if (!target->isDeleted() && m_setupRoute->targetIDs.contains(target->id()))
            targets << target;
    // Being stable, this second sort keeps newest first within each platform while moving iOS
    // ahead of Android.
    std::stable_sort(targets.begin(), targets.end(),
        [](const auto &a, const auto &b) { return !a->isAndroid() && b->isAndroid(); });
    return targets;
}

// --- Drafts ---------------------------------------------------------------------------------------

bool AddReleaseTargetView::loadDraft()
{
    const auto draft = savedDraft(m_platform);
    if (!draft)
        return false;
    // An ID that can't be read leaves the account `appear` has chosen. Whether the account still
    // exists is not tested here.
    if (auto id = parseID(draft->accountID))
        m_accountID = id;
    m_manualSubPath = draft->subPath;
    m_identifier = draft->identifier;
    if (auto id = parseID(draft->storeCredentialID))
        m_storeCredentialID = id;
    m_displayName = draft->displayName;
    // The draft has just the repo's name, while `m_selectedRepo` needs the full entry. Name and
    // path are therefore kept as pending, and `saveDraft` writes them back if it runs before a
    // choice is made.
    m_pendingRepoFullName = draft->repoFullName;
    m_pendingSubPath = draft->subPath.isEmpty() ? std::nullopt : std::optional(draft->subPath);
    return true;
}

void AddReleaseTargetView::saveDraft()
{
    // Until `appear` has read the draft the fields are not the user's, and saving them would
    // overwrite what is stored.
    if (!m_draftLoaded)
        return;
    // `setPlatform` names the platform being left here, so its fields go under its own key.
    const ReleasePlatform platform = m_draftPlatform.value_or(m_platform);
    Draft draft;
    draft.platform = rawValue(platform);
    if (m_accountID)
        draft.accountID = upperID(*m_accountID);
    // A real choice comes before a pending name, so saving early does not lose the repository of a
    // restored draft.
    if (m_selectedRepo)
        draft.repoFullName = m_selectedRepo->fullName;
    else
        draft.repoFullName = m_pendingRepoFullName;
    // The order is the chosen sub-project, then the pending path, then the typed one.
    if (m_selectedSubProject)
        draft.subPath = m_selectedSubProject->subPath;
    else if (m_pendingSubPath)
        draft.subPath = *m_pendingSubPath;
    else
        draft.subPath = m_manualSubPath;
    draft.identifier = m_identifier;
    if (m_storeCredentialID)
        draft.storeCredentialID = upperID(*m_storeCredentialID);
    draft.displayName = m_displayName;
    // Base64 keeps the stored value plain Latin-1 text whatever characters the names contain;
    // `savedDraft` undoes it.
    m_services.defaults->setValue(
        draftKey(m_project.get(), platform), QString::fromLatin1(draft.encode().toBase64()));
}

// Fills only what is still empty. It runs when no draft was found, so a field the user emptied in
// a draft is not filled again.
void AddReleaseTargetView::applyProjectDefaults()
{
    if (!m_project)
        return;
    if (m_displayName.isEmpty())
        m_displayName = m_project->name();
    if (m_platform == ReleasePlatform::android) {
        if (m_identifier.isEmpty() && m_project->packageName())
            m_identifier = *m_project->packageName();
        if (!m_storeCredentialID)
            m_storeCredentialID = m_project->playCredentialID();
    } else {
        if (m_identifier.isEmpty() && m_project->bundleID())
            m_identifier = *m_project->bundleID();
        if (!m_storeCredentialID)
            m_storeCredentialID = m_project->ascCredentialID();
    }
}

void AddReleaseTargetView::afterFormChange()
{
    // Saved before the signal, because a listener may ask `canContinue`, which reads the stored
    // drafts.
    saveDraft();
    Q_EMIT changed();
}

// --- Appearance and form changes -------------------------------------------------------------------

void AddReleaseTargetView::appear()
{
    // The set-up happens once; showing the form again keeps what was entered.
    if (m_draftLoaded)
        return;
    if (!m_accountID) {
        const auto accounts = githubAccounts();
        // The account chosen earlier is preferred, then the newest one. A draft read further down
        // can still replace either.
        const std::optional<QString> chosen = m_services.defaults->stringValue(m_services.selectedAccountKey());
        for (const auto &account : accounts)
            if (chosen && upperID(account->id()) == *chosen)
                m_accountID = account->id();
        if (!m_accountID && !accounts.isEmpty())
            m_accountID = accounts.first()->id();
    }
    if (m_project) {
        const bool apple = m_project->hasApplePlatforms();
        const bool google = m_project->hasGooglePlatforms();
        // The project decides the platform only when it has one family; this first switch resets nothing.
        if (apple && !google)
            m_platform = ReleasePlatform::ios;
        else if (google && !apple)
            m_platform = ReleasePlatform::android;
    }
    // Has to follow the choice of platform, since the draft's key contains it.
    if (!loadDraft())
        applyProjectDefaults();
    // From here on changes are saved. Setting it earlier would let a half-restored form reach the
    // settings.
    m_draftLoaded = true;
    Q_EMIT changed();
    // Comes last, when the account is settled and the draft's pending repository is in place.
    loadRepositories();
}

void AddReleaseTargetView::resetPlatformFields()
{
    // The account and the repository list are not cleared, as they do not depend on the platform.
    m_selectedRepo.reset();
    m_scanResult.reset();
    m_selectedSubProject.reset();
    m_storeCredentialID.reset();
    m_manualSubPath.clear();
    m_identifier.clear();
    m_displayName.clear();
    m_ascApps.clear();
    // A scan of the platform being left no longer belongs to the form.
    ++m_scanGeneration;
    // The running state ends at once and does not wait for the abandoned work to finish.
    m_scanning = false;
    m_detecting = false;
}

void AddReleaseTargetView::setPlatform(ReleasePlatform platform)
{
    if (platform == m_platform)
        return;
    // The old form must be saved while its fields are still filled; the switch and the reset come
    // after that.
    const ReleasePlatform leaving = m_platform;
    m_draftPlatform = leaving;
    saveDraft();
    m_draftPlatform.reset();
    m_platform = platform;
    resetPlatformFields();
    if (!loadDraft())
        applyProjectDefaults();
    // Stores the new platform's form right away, so coming back to it later finds a draft and does
    // not apply the defaults again.
    saveDraft();
    Q_EMIT changed();
    loadRepositories();
}

// Setting the same ID again does nothing, which avoids another load of the repositories.
void AddReleaseTargetView::setAccountID(std::optional<QUuid> id)
{
    if (id == m_accountID)
        return;
    m_accountID = id;
    loadRepositories();
    afterFormChange();
}

void AddReleaseTargetView::setSelectedRepo(std::optional<GitHubRepo> repo)
{
    if (repo == m_selectedRepo)
        return;
    m_selectedRepo = std::move(repo);
    saveDraft();
    // Good for one change: the repository is taken over and saved without a scan, and the next
    // change scans again.
    if (m_suppressRepoScan) {
        m_suppressRepoScan = false;
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    startTask(scanRepository(false));
}

void AddReleaseTargetView::chooseSubProject(const RepoProjectScanner::SubProject &project)
{
    // An empty choice is unequal to any project, so the first pick always goes through.
    if (m_selectedSubProject == project)
        return;
    m_selectedSubProject = project;
    afterFormChange();
    // Started after the new path is stored.
    startTask(detectIdentifier());
}

void AddReleaseTargetView::setManualSubPath(const QString &path)
{
    if (path == m_manualSubPath)
        return;
    m_manualSubPath = path;
    afterFormChange();
}

void AddReleaseTargetView::setIdentifier(const QString &identifier)
{
    if (identifier == m_identifier)
        return;
    m_identifier = identifier;
    afterFormChange();
}

void AddReleaseTargetView::setStoreCredentialID(std::optional<QUuid> id)
{
    if (id == m_storeCredentialID)
        return;
    m_storeCredentialID = id;
    afterFormChange();
}

// Preselects the newest credential for the platform, if there is one, and leaves an existing
// choice alone. Going through the setter also puts it into the draft.
void AddReleaseTargetView::credentialPickerAppeared()
{
    if (m_storeCredentialID)
        return;
    const auto list = storeCredentials();
    if (!list.isEmpty())
        setStoreCredentialID(list.first()->id());
}

void AddReleaseTargetView::setDisplayName(const QString &name)
{
    if (name == m_displayName)
        return;
    m_displayName = name;
    afterFormChange();
}

void AddReleaseTargetView::setShowingConnect(bool showing)
{
    if (showing == m_showingConnect)
        return;
    m_showingConnect = showing;
    // This flag is not part of the draft, so nothing is saved.
    Q_EMIT changed();
}

void AddReleaseTargetView::accountConnected(const std::shared_ptr<CredentialSet> &account)
{
    if (!account)
        return;
    // Remembers the account, so that a form opened later starts with it. The text form must match
    // the one `appear` compares.
    m_services.defaults->setValue(m_services.selectedAccountKey(), upperID(account->id()));
    setAccountID(account->id());
}

void AddReleaseTargetView::clearSetupRoute()
{
    m_setupRoute.reset();
    Q_EMIT changed();
}

// --- Continue ------------------------------------------------------------------------------------

std::shared_ptr<ReleaseTarget> AddReleaseTargetView::makeTarget(ReleasePlatform platform, const CredentialSet &account) const
{
    // These are filled from the live form or from a draft; the checks and the set-up below are
    // then the same for both.
    QString repoName;
    QString subPath;
    QString identifier;
    QString name;
    std::optional<QUuid> storeCredential;
    std::optional<QString> schemeGuess;
    std::optional<QString> modulePath;
    // The fields count only for the shown platform with a repository selected. Otherwise the draft
    // is used, also for the shown platform while its repository is still pending.
    if (platform == m_platform && m_selectedRepo) {
        repoName = m_selectedRepo->fullName;
        subPath = effectiveSubPath();
        identifier = m_identifier;
        name = m_displayName;
        storeCredential = m_storeCredentialID;
        // A draft does not hold these two, so a target made from one gets its scheme or module
        // from the path below.
        if (m_selectedSubProject) {
            schemeGuess = m_selectedSubProject->schemeGuess;
            modulePath = m_selectedSubProject->moduleGradlePath;
        }
    } else {
        const auto draft = savedDraft(platform);
        if (!draft || !draft->repoFullName)
            return nullptr;
        repoName = *draft->repoFullName;
        subPath = draft->subPath;
        identifier = draft->identifier;
        name = draft->displayName;
        storeCredential = parseID(draft->storeCredentialID);
    }
    // Owner, name and default branch come from the loaded list, so a repository that is not in it
    // makes no target.
    const auto entry = std::find_if(m_repos.begin(), m_repos.end(), [&](const GitHubRepo &r) { return r.fullName == repoName; });
    if (entry == m_repos.end())
        return nullptr;
    name = trimBlanks(name);
    if (name.isEmpty())
        return nullptr;
    // Empty parts are skipped: "/ios//App/" gives "ios" and "App".
    const QStringList parts = subPath.split(u'/', Qt::SkipEmptyParts);

    ReleaseTarget::Setup setup;
    setup.platform = platform;
    setup.displayName = name;
    if (m_project)
        setup.projectID = m_project->id();
    setup.githubAccountID = account.id();
    setup.repoFullName = entry->fullName;
    setup.repoOwner = entry->owner;
    setup.repoName = entry->name;
    setup.defaultBranch = entry->defaultBranch;
    // The repo root is expressed by leaving the path unset.
    if (!subPath.isEmpty())
        setup.subPath = subPath;
    if (platform == ReleasePlatform::ios) {
        // The scan's guess comes first, then the last folder, then the repo's name: "ios/Runner"
        // gives "Runner", the root of "shop" gives "shop".
        setup.scheme = schemeGuess ? *schemeGuess : (parts.isEmpty() ? entry->name : parts.last());
        if (!identifier.isEmpty())
            setup.bundleID = identifier;
    } else {
        // Without a path from the scan, the folders become a Gradle path: "android/app" gives
        // ":android:app", and the root gives ":app".
        setup.moduleGradlePath = modulePath ? *modulePath : (parts.isEmpty() ? QStringLiteral(":app") : QString(u':' + parts.join(u':')));
        if (!identifier.isEmpty())
            setup.packageName = identifier;
    }
    setup.storeCredentialID = storeCredential;
    return ReleaseTarget::make(setup);
}

void AddReleaseTargetView::createTargets()
{
    const std::shared_ptr<CredentialSet> account = selectedAccount();
    if (!account)
        return;
    // Brings the shown platform's draft up to date first, so the entries are kept if no target can
    // be made from them.
    if (m_selectedRepo)
        saveDraft();
    QList<std::shared_ptr<ReleaseTarget>> made;
    // iOS comes first, so when both are made its ID is the one passed to `m_onCreated`.
    for (ReleasePlatform platform : {ReleasePlatform::ios, ReleasePlatform::android}) {
        if (auto target = makeTarget(platform, *account)) {
            m_context.insert(target);
            made << target;
        }
    }
    // With nothing made, the drafts and the form stay as they are.
    if (made.isEmpty())
        return;
    try {
        m_context.save();
    } catch (const std::exception &) {
        // The targets stay in the context; the next save takes them.
    }
    // Only drafts that became targets are removed; one for a platform that yielded none remains.
    for (const auto &target : made)
        m_services.defaults->remove(
            draftKey(m_project.get(), target->isAndroid() ? ReleasePlatform::android : ReleasePlatform::ios));
    // The callback may destroy this view, so it is checked before any member is used again.
    QPointer self(this);
    if (m_onCreated)
        m_onCreated(made.first()->id());
    if (!self)
        return;
    // The route takes the IDs of both platforms, while the callback got just the first.
    SetupRoute route;
    for (const auto &target : made)
        route.targetIDs << target->id();
    m_setupRoute = route;
    Q_EMIT changed();
}
