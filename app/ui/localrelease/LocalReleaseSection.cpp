/*
 * Holds the state of releasing a project from folders on this computer and announces changes
 * through changed(). Lookups fetch sources and targets anew from the model context, so they follow
 * the store without a cache. While on screen, store changes are gathered into one pass that builds
 * two text keys; a key that differs from the last one replaces the running refresh or watch with a
 * new one. confirmUpload() turns finished runs into a success message, tokenForFolder() chooses
 * the GitHub login, and the setters towards the end write state and signal it.
 */
#include "app/ui/localrelease/LocalReleaseSection.h"

#include "app/core/CancelToken.h"
#include "app/core/Clock.h"
#include "app/core/KeyringAnswers.h"
#include "app/model/RemoteFlags.h"
#include "app/core/UserDefaults.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/CredentialType.h"
#include "app/model/LocalReleaseSource.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/model/ReleaseTarget.h"
#include "app/model/TargetPlatform.h"
#include "app/model/ProfileSpace.h"
#include "app/release/LocalGit.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

// Sorts its own copy. The lookups below return the first match, so with duplicates the oldest
// object wins; objects created at the same moment keep the order they were fetched in.
template <typename T> QList<std::shared_ptr<T>> oldestFirst(QList<std::shared_ptr<T>> objects)
{
    std::stable_sort(objects.begin(), objects.end(),
        [](const auto &left, const auto &right) { return left->createdAt() < right->createdAt(); });
    return objects;
}

// Any value other than "android", an empty one included, counts as iOS. Sources and targets are
// both read through this rule, so the two always agree on a platform.
ReleasePlatform platformOfRaw(const QString &raw)
{
    return raw == QStringLiteral("android") ? ReleasePlatform::android : ReleasePlatform::ios;
}

PlatformFamily familyOf(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? PlatformFamily::google : PlatformFamily::apple;
}

} // namespace

LocalReleaseSection::LocalReleaseSection(ModelContext &context, std::shared_ptr<Project> project,
    std::shared_ptr<Release> release, QList<std::shared_ptr<CredentialSet>> credentials,
    std::function<void(ReleasePlatform)> onSetUpWithGitHub, std::function<void()> onConnectGitHub, Services services,
    QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_project(std::move(project))
    , m_release(std::move(release))
    , m_credentials(std::move(credentials))
    , m_onSetUpWithGitHub(std::move(onSetUpWithGitHub))
    , m_onConnectGitHub(std::move(onConnectGitHub))
    , m_services(std::move(services))
{
    // Services left empty get their real versions here, so the rest of the class calls them
    // without a check, and a caller can replace just the ones it needs to.
    if (!m_services.clock)
        m_services.clock = Clock::system();
    if (!m_services.defaults)
        m_services.defaults = &UserDefaults::standard();
    if (!m_services.googleEnabled)
        m_services.googleEnabled = [] { return RemoteFlags::enableGoogle(); };
    if (!m_services.fetchNotice)
        m_services.fetchNotice = [] { return GitHubStatus::fetchNotice(); };
    if (!m_services.storedGitHubToken)
        m_services.storedGitHubToken = [] { return LocalGit::storedGitHubToken(); };
    if (!m_services.keepsGitHubLogins)
        m_services.keepsGitHubLogins = [] { return LocalGit::keepsGitHubLogins(); };
    if (!m_services.consentKey)
        m_services.consentKey = [] { return ProfileSpace::currentScopedKey(QStringLiteral("github.useComputerLogin")); };

    // Inserted objects matter beyond the redraw: the pass that onStoreChanged() queues also calls
    // watchObjects(), which connects the new ones.
    connect(&m_context, &ModelContext::objectInserted, this, &LocalReleaseSection::onStoreChanged);
    connect(&m_context, &ModelContext::objectRemoved, this, &LocalReleaseSection::onStoreChanged);
    if (m_release)
        connect(m_release.get(), &PersistentObject::changed, this, &LocalReleaseSection::onStoreChanged);
    if (m_project)
        connect(m_project.get(), &PersistentObject::changed, this, &LocalReleaseSection::onStoreChanged);
    // A check that could not tell what is kept runs again once the keyring answers.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, [this] {
        // An answer from the keyring starts a refresh only when a check is waiting to have it
        // unlocked; otherwise the results at hand stand.
        const bool waited = std::any_of(m_checks.cbegin(), m_checks.cend(),
            [](const SetupCheck &check) { return check.action == SetupCheck::Action::unlockKeyring; });
        if (waited)
            QCoro::connect(refresh(), this, [] {});
    });
    watchObjects();
}

// Cancels the refresh and the watch that may still be running.
LocalReleaseSection::~LocalReleaseSection()
{
    disappear();
}

// Starts no task. The credentials are read at each gitHubToken() call, so the new ones count from
// the next call on.
void LocalReleaseSection::setCredentials(QList<std::shared_ptr<CredentialSet>> credentials)
{
    m_credentials = std::move(credentials);
    Q_EMIT changed();
}

QList<std::shared_ptr<LocalReleaseSource>> LocalReleaseSection::allSources() const
{
    return oldestFirst(m_context.fetch<LocalReleaseSource>());
}

QList<std::shared_ptr<ReleaseTarget>> LocalReleaseSection::allTargets() const
{
    return oldestFirst(m_context.fetch<ReleaseTarget>());
}

// --- Lookups ---------------------------------------------------------------------------------------

QList<ReleasePlatform> LocalReleaseSection::platforms() const
{
    QList<ReleasePlatform> result;
    // With Google switched off, a project on both stores has only iOS here, and its Android source
    // drops out of sources(), the keys and the problems. The order, iOS before Android, carries
    // over to those lists and to the names in the success message.
    const bool google = m_services.googleEnabled();
    if (!m_project)
        return result;
    if (m_project->hasApplePlatforms())
        result.append(ReleasePlatform::ios);
    if (google && m_project->hasGooglePlatforms())
        result.append(ReleasePlatform::android);
    return result;
}

ReleasePlatform LocalReleaseSection::platformOf(const LocalReleaseSource &source)
{
    return platformOfRaw(source.platformRaw());
}

// Looks at the project and platform only, not at whether platforms() offers the platform;
// sources() adds that condition. Null means that no folder is chosen.
std::shared_ptr<LocalReleaseSource> LocalReleaseSection::source(ReleasePlatform platform) const
{
    if (!m_project)
        return nullptr;
    for (const auto &candidate : allSources()) {
        if (candidate->projectID() == m_project->id() && platformOf(*candidate) == platform)
            return candidate;
    }
    return nullptr;
}

QList<std::shared_ptr<LocalReleaseSource>> LocalReleaseSection::sources() const
{
    QList<std::shared_ptr<LocalReleaseSource>> result;
    for (const ReleasePlatform platform : platforms()) {
        if (auto found = source(platform))
            result.append(found);
    }
    return result;
}

std::shared_ptr<ReleaseTarget> LocalReleaseSection::readyTarget(ReleasePlatform platform) const
{
    if (!m_project)
        return nullptr;
    for (const auto &target : allTargets()) {
        // A target that isn't set up is passed over, so an older unfinished one doesn't hide a
        // newer ready one.
        if (target->projectID() == m_project->id() && platformOfRaw(target->platformRaw()) == platform
            && target->isSetUp())
            return target;
    }
    return nullptr;
}

QSet<ReleasePlatform> LocalReleaseSection::platformsWithFolder() const
{
    QSet<ReleasePlatform> result;
    for (const auto &found : sources())
        result.insert(platformOf(*found));
    return result;
}

QList<std::shared_ptr<LocalReleaseSource>> LocalReleaseSection::releasingSources() const
{
    QList<std::shared_ptr<LocalReleaseSource>> result;
    for (const auto &found : sources()) {
        if (m_releasing.contains(platformOf(*found)))
            result.append(found);
    }
    return result;
}

QList<SetupCheck> LocalReleaseSection::problems() const
{
    // Checks can outlast the folder they were made for; those of a platform without a folder no
    // longer count as problems.
    const QSet<ReleasePlatform> withFolder = platformsWithFolder();
    QList<SetupCheck> result;
    for (const SetupCheck &check : m_checks) {
        if (check.state == SetupCheck::State::problem && withFolder.contains(check.platform))
            result.append(check);
    }
    return result;
}

QList<SetupCheck> LocalReleaseSection::problems(ReleasePlatform platform) const
{
    QList<SetupCheck> result;
    for (const SetupCheck &check : problems()) {
        if (check.platform == platform)
            result.append(check);
    }
    return result;
}

// Says no until a check has finished at least once and none is running, so a release can't start
// on unknown results. A run in progress, here or on the source, and an open problem of this
// platform also block it; problems of the other platform don't.
bool LocalReleaseSection::canRelease(ReleasePlatform platform) const
{
    const auto found = source(platform);
    if (!found || m_running || found->isRunInProgress() || m_checking || !m_checkedOnce
        || !problems(platform).isEmpty())
        return false;
    if (platform == ReleasePlatform::android)
        return true;
    // With the release switch or a ready target, iOS also needs at least one Apple platform
    // picked. Without either of them the picks aren't asked for.
    if (platformsWithFolder().contains(ReleasePlatform::ios)
        && (usesReleaseSwitch(ReleasePlatform::ios) || readyTarget(ReleasePlatform::ios)))
        return !applePicks().isEmpty();
    return true;
}

QString LocalReleaseSection::storeName(ReleasePlatform platform)
{
    return platform == ReleasePlatform::android ? tr("Play Store") : tr("App Store");
}

// Joins what the checks depend on: folders, last setup times, versions and build numbers. A lone
// Android source in /app without a ready target, at version 1.2 and build 7 for both stores, gives
// "android:/app#-#1.2/1.2#7/7". A change in one of these parts makes syncTasks() refresh again.
QString LocalReleaseSection::refreshKey() const
{
    QStringList folders;
    for (const auto &found : sources())
        folders.append(found->platformRaw() + QLatin1Char(':') + found->folderPath());
    QStringList setups;
    for (const ReleasePlatform platform : platforms()) {
        const auto target = readyTarget(platform);
        setups.append(target && target->lastSetupAt() ? target->lastSetupAt()->toString(Qt::ISODateWithMs)
                                                      : QStringLiteral("-"));
    }
    QString numbers;
    if (m_release) {
        numbers = m_release->storeVersion(PlatformFamily::apple) + QLatin1Char('/')
            + m_release->storeVersion(PlatformFamily::google) + QLatin1Char('#')
            + m_release->storeBuildNumber(PlatformFamily::apple) + QLatin1Char('/')
            + m_release->storeBuildNumber(PlatformFamily::google);
    }
    return folders.join(QLatin1Char('|')) + QLatin1Char('#') + setups.join(QLatin1Char('|')) + QLatin1Char('#')
        + numbers;
}

// Built from the sources' own keys, so a new version number, which changes refreshKey(), doesn't
// by itself restart the watch.
QString LocalReleaseSection::watchKey() const
{
    QStringList parts;
    for (const auto &found : sources())
        parts.append(watchKey(*found));
    return parts.join(QLatin1Char('|'));
}

QString LocalReleaseSection::confirmationTitle() const
{
    if (!m_confirming)
        return {};
    return tr("Release to %1?").arg(storeName(*m_confirming));
}

bool LocalReleaseSection::usesReleaseSwitch(ReleasePlatform platform) const
{
    // A platform whose switch state isn't known yet counts as not using it.
    const auto state = m_switches.constFind(platform);
    if (state == m_switches.constEnd())
        return false;
    return *state == ReleaseSwitch::State::installed || *state == ReleaseSwitch::State::canInstall;
}

QStringList LocalReleaseSection::tagPatterns(ReleasePlatform platform, const QString &folder) const
{
    // A ready target makes the tag patterns unnecessary, so the folder isn't read.
    if (readyTarget(platform))
        return {};
    QStringList patterns;
    for (const LocalRelease::TagWorkflow &workflow : LocalRelease::tagWorkflows(folder))
        patterns.append(workflow.patterns);
    // The prefix is chosen from the patterns of all the workflows together, then only patterns
    // that start with it are kept. If it is "android-", then "android-*" stays and "v*" goes. No
    // prefix gives an empty list.
    const std::optional<QString> prefix = LocalRelease::tagPrefix(platform, patterns);
    if (!prefix)
        return {};
    QStringList result;
    for (const QString &pattern : patterns) {
        if (pattern.startsWith(*prefix))
            result.append(pattern);
    }
    return result;
}

// Offers the build number of a failed or cancelled run together with the next one. The last tag
// must equal the next tag worked out for this platform, which shows that the same release is being
// tried again and not a new one.
std::optional<LocalReleaseSection::BuildNumbers> LocalReleaseSection::retryBuildNumbers(ReleasePlatform platform) const
{
    const auto found = source(platform);
    if (!found || !m_release)
        return std::nullopt;
    // A cancelled run is tested for by its status and conclusion, beside what didFail() reports.
    const bool failed = found->didFail()
        || (found->lastRunStatus() == QStringLiteral("completed")
            && found->lastRunConclusion() == QStringLiteral("cancelled"));
    if (!failed)
        return std::nullopt;
    const auto tag = m_nextTags.constFind(platform);
    if (tag == m_nextTags.constEnd() || found->lastTag() != *tag)
        return std::nullopt;
    bool whole = false;
    // "41" gives 41 and 42. An empty text or "1.2" isn't a whole number and gives nothing, and the
    // largest 64-bit value is refused because adding one would overflow.
    const qint64 build = m_release->storeBuildNumber(familyOf(platform)).trimmed().toLongLong(&whole);
    // A number with no next one is no build number to go on from.
    if (!whole || build == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return BuildNumbers {build, build + 1};
}

// --- Tasks -------------------------------------------------------------------------------------------

void LocalReleaseSection::appear()
{
    // Forgetting both keys makes syncTasks() start both tasks, even when nothing has changed since
    // the section was last shown.
    m_onScreen = true;
    m_refreshKey.reset();
    m_watchKey.reset();
    syncTasks();
}

// Clearing m_onScreen keeps a pass that is already queued from starting the tasks again. The
// destructor calls this too, so it has to work when nothing is running.
void LocalReleaseSection::disappear()
{
    m_onScreen = false;
    if (m_refreshCancel)
        m_refreshCancel->cancel();
    if (m_watchCancel)
        m_watchCancel->cancel();
    m_refreshKey.reset();
    m_watchKey.reset();
}

void LocalReleaseSection::onStoreChanged()
{
    // Several fields change in one step (a poll writes four): compare the keys once they settle.
    if (m_syncQueued)
        return;
    // Further changes before the timer fires join this pass, so a poll's four writes lead to one
    // comparison and one changed().
    m_syncQueued = true;
    QPointer self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before the work, so a change made during the pass queues another one and isn't
        // lost.
        self->m_syncQueued = false;
        self->watchObjects();
        self->syncTasks();
        Q_EMIT self->changed();
    });
}

// Runs again on every pass and covers all objects, old and new. Qt::UniqueConnection skips those
// already connected; without it each pass would add one more call per change. It works only with a
// member function as the slot, not with a lambda.
void LocalReleaseSection::watchObjects()
{
    for (const auto &found : m_context.fetch<LocalReleaseSource>())
        connect(found.get(), &PersistentObject::changed, this, &LocalReleaseSection::onStoreChanged,
            Qt::UniqueConnection);
    for (const auto &target : m_context.fetch<ReleaseTarget>())
        connect(target.get(), &PersistentObject::changed, this, &LocalReleaseSection::onStoreChanged,
            Qt::UniqueConnection);
}

// Each task has its own key, so a change that touches one key leaves the other task running. The
// new key is stored before the task starts, and an equal key starts nothing.
void LocalReleaseSection::syncTasks()
{
    if (!m_onScreen)
        return;
    const QString refresh = refreshKey();
    if (m_refreshKey != refresh) {
        m_refreshKey = refresh;
        startRefresh();
    }
    const QString watch = watchKey();
    if (m_watchKey != watch) {
        m_watchKey = watch;
        startWatch();
    }
}

void LocalReleaseSection::startRefresh()
{
    if (m_refreshCancel)
        m_refreshCancel->cancel();
    // Each run gets a token of its own, so cancelling the old run can't stop the new one.
    m_refreshCancel = CancelToken::make();
    runRefresh(m_refreshCancel);
}

void LocalReleaseSection::startWatch()
{
    if (m_watchCancel)
        m_watchCancel->cancel();
    m_watchCancel = CancelToken::make();
    runWatch(m_watchCancel);
}

// Unlike syncTasks(), it runs whatever the key says and leaves m_refreshKey as it is, so the next
// pass doesn't start a second refresh for the same state.
QCoro::Task<void> LocalReleaseSection::refresh()
{
    // An on-demand refresh replaces the one running: only the newest writes its results.
    if (m_refreshCancel)
        m_refreshCancel->cancel();
    m_refreshCancel = CancelToken::make();
    co_await runRefresh(m_refreshCancel);
}

QCoro::Task<void> LocalReleaseSection::watchRuns()
{
    // Shares the token of the watch already started, if there is one, so disappear() stops both.
    // It cancels nothing, unlike refresh().
    auto cancel = m_watchCancel ? m_watchCancel : CancelToken::make();
    co_await runWatch(std::move(cancel));
}

void LocalReleaseSection::saveContext()
{
    try {
        m_context.save();
    } catch (const std::exception &) {
        // The store saves on its own again after the next change.
    }
}

// --- Upload confirmation and the needs sheet ---------------------------------------------------

void LocalReleaseSection::confirmUpload()
{
    // Waits until all awaited sources have settled, then decides once. It can be called after each
    // poll, since it does nothing while nothing is awaited.
    if (m_awaiting.isEmpty())
        return;
    QList<std::shared_ptr<LocalReleaseSource>> watched;
    for (const auto &found : sources()) {
        if (m_awaiting.contains(found->id()))
            watched.append(found);
    }
    // The awaited sources are gone, for instance because their folders were removed, so the wait
    // ends without a message.
    if (watched.isEmpty()) {
        m_awaiting.clear();
        Q_EMIT changed();
        return;
    }
    for (const auto &found : watched) {
        const auto status = found->lastRunStatus();
        // A tagged run in another state, such as "queued", keeps the whole set waiting: with one
        // run completed and one queued, nothing is decided yet. "pushed" counts as settled.
        if (found->lastTag() && status && *status != QStringLiteral("completed") && *status != QStringLiteral("pushed"))
            return;
    }
    m_awaiting.clear();
    // Settled isn't the same as successful: one failed, cancelled or merely pushed run ends the
    // wait without the success message.
    const bool allSucceeded = std::all_of(watched.cbegin(), watched.cend(), [](const auto &found) {
        return found->lastRunStatus() == QStringLiteral("completed")
            && found->lastRunConclusion() == QStringLiteral("success");
    });
    if (allSucceeded) {
        QStringList names;
        for (const auto &found : watched)
            names.append(storeName(platformOf(*found)));
        // The texts are English where no language is set.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English);
        // Joins the names by the language's own rules; in English two of them become "App Store
        // and Play Store".
        const QString list = locale.createSeparatedList(names);
        m_celebration = tr("%1 is uploaded. It was built and sent from GitHub.").arg(list);
    }
    Q_EMIT changed();
}

std::shared_ptr<ReleaseTarget> LocalReleaseSection::needsTarget() const
{
    if (!m_collecting)
        return nullptr;
    // Looked up by id each time, so a target deleted in the meantime gives null.
    for (const auto &target : allTargets()) {
        if (target->id() == m_collecting->id)
            return target;
    }
    return nullptr;
}

// Closes the sheet and checks again. The refresh waits for the next turn of the event loop, after
// this call and the listeners of changed() are done.
void LocalReleaseSection::needsSatisfied()
{
    m_collecting.reset();
    Q_EMIT changed();
    QPointer self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->refresh();
    });
}

// --- Git's own GitHub login --------------------------------------------------------------------

std::optional<bool> LocalReleaseSection::gitLoginConsent() const
{
    // Three answers: yes, no, and empty for never asked. The key is asked for at each call,
    // because the default one belongs to the current profile.
    return m_services.defaults->boolValue(m_services.consentKey());
}

QString LocalReleaseSection::gitLoginQuestionTitle()
{
    return tr("Use this computer's GitHub login?");
}

QString LocalReleaseSection::gitLoginQuestionMessage()
{
    return tr("Git on this computer keeps GitHub logins. Brevano can use that login to follow your builds "
              "and read why one failed. It can reach every repository that login can.");
}

void LocalReleaseSection::answerGitLogin(bool use)
{
    // A no is stored as well, so tokenForFolder() doesn't ask again.
    m_services.defaults->setValue(m_services.consentKey(), use);
    m_askingGitLogin = false;
    Q_EMIT changed();
    if (use && m_onScreen) {
        // Builds that were settled for want of a token can be followed now.
        m_watchKey.reset();
        syncTasks();
    }
}

// Only the first GitHub credential counts: if its token can't be had, the result is empty and
// later credentials aren't tried.
QCoro::Task<std::optional<QString>> LocalReleaseSection::gitHubToken()
{
    for (const auto &credential : m_credentials) {
        if (credential->type() != CredentialType::github)
            continue;
        try {
            co_return co_await GitHubClient::accessToken(credential);
        } catch (const std::exception &) {
            co_return std::nullopt;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LocalReleaseSection::tokenForFolder(QString folder)
{
    // Git's login is read outside any repository, so the folder's own settings never answer.
    Q_UNUSED(folder);
    QPointer self(this);
    const std::optional<bool> consent = gitLoginConsent();
    // With consent, git's stored login comes first and the connected account steps in when git has
    // none. After a no, neither branch runs and only the connected account is used.
    if (consent.value_or(false)) {
        if (auto stored = co_await m_services.storedGitHubToken())
            co_return stored;
    } else if (!consent && !m_askingGitLogin) {
        // Never asked: ask once when git keeps GitHub logins, and meanwhile use the connected
        // account only. Nothing is read from git's logins before the answer.
        const bool keeps = co_await m_services.keepsGitHubLogins();
        if (!self)
            co_return std::nullopt;
        // Asked again after the wait, because a second call may have raised the question or the
        // user may have answered it meanwhile.
        if (keeps && !m_askingGitLogin && !gitLoginConsent()) {
            m_askingGitLogin = true;
            Q_EMIT changed();
        }
    }
    // The stored login may have been awaited above, so the object has to be checked before its
    // credentials are read.
    if (!self)
        co_return std::nullopt;
    co_return co_await gitHubToken();
}

// --- Writers for the release pieces ------------------------------------------------------------

void LocalReleaseSection::setCollecting(std::optional<ReleaseRunner::Blocked> blocked)
{
    // Like the setters below, it takes the value over and signals without comparing, so setting an
    // equal value signals too. None of them starts a task.
    m_collecting = std::move(blocked);
    Q_EMIT changed();
}

void LocalReleaseSection::setReleasing(QSet<ReleasePlatform> platforms)
{
    m_releasing = std::move(platforms);
    Q_EMIT changed();
}

void LocalReleaseSection::setRunning(bool running)
{
    m_running = running;
    Q_EMIT changed();
}

void LocalReleaseSection::setReport(const QUuid &source, Report report)
{
    // A source has one report; a later one takes the place of the former.
    m_reports.insert(source, std::move(report));
    Q_EMIT changed();
}

void LocalReleaseSection::note(const QString &line)
{
    prependKept(m_log, line);
    Q_EMIT changed();
}

// Puts the newest line first and keeps the log within two limits, the length of a line and the
// number of lines.
void LocalReleaseSection::prependKept(QStringList &log, const QString &line)
{
    // An overlong line keeps its start and its end. With a limit of 10, a line of 25 characters
    // keeps the first 5 and the last 5, and the note between them says 15 were left out. The note
    // comes on top of the limit.
    if (line.size() <= keptLogCharacters) {
        log.prepend(line);
    } else {
        // Cut between characters: a surrogate pair stays whole on both sides.
        qsizetype headEnd = keptLogCharacters / 2;
        // If the head would end in the first half of a pair, it gives that half up; the tail below
        // likewise skips a second half. Both move into the part left out and are counted there.
        if (line[headEnd - 1].isHighSurrogate())
            --headEnd;
        qsizetype tailStart = line.size() - keptLogCharacters / 2;
        if (line[tailStart].isLowSurrogate())
            ++tailStart;
        log.prepend(line.left(headEnd) + tr("\n[%1 characters left out here]\n").arg(tailStart - headEnd) + line.mid(tailStart));
    }
    // The oldest lines are at the end, so they go first.
    while (log.size() > keptLogLines)
        log.removeLast();
}

void LocalReleaseSection::setFailure(std::optional<LocalRelease::Problem> problem)
{
    m_failure = std::move(problem);
    Q_EMIT changed();
}

void LocalReleaseSection::setCancelling(QSet<ReleasePlatform> platforms)
{
    m_cancelling = std::move(platforms);
    Q_EMIT changed();
}

void LocalReleaseSection::setAwaiting(QSet<QUuid> ids)
{
    // Replaces the set that confirmUpload() settles; ids from an earlier release aren't kept.
    m_awaiting = std::move(ids);
    Q_EMIT changed();
}

void LocalReleaseSection::setCelebration(std::optional<QString> message)
{
    m_celebration = std::move(message);
    Q_EMIT changed();
}

void LocalReleaseSection::setChooseProblem(std::optional<QString> problem)
{
    m_chooseProblem = std::move(problem);
    Q_EMIT changed();
}

void LocalReleaseSection::setPendingPublish(std::optional<PendingPublish> pending)
{
    m_pendingPublish = std::move(pending);
    Q_EMIT changed();
}

void LocalReleaseSection::setPublishing(bool publishing)
{
    m_publishing = publishing;
    Q_EMIT changed();
}

void LocalReleaseSection::raiseChoiceVersion()
{
    // A number that only grows, so each raise can be told from the one before, where a flag would
    // have to be reset.
    ++m_choiceVersion;
    Q_EMIT changed();
}

void LocalReleaseSection::dismissCelebration()
{
    setCelebration(std::nullopt);
}

void LocalReleaseSection::dismissNeeds()
{
    // Closes the sheet without the new check that needsSatisfied() starts.
    setCollecting(std::nullopt);
}

void LocalReleaseSection::dismissConfirmation()
{
    // Only withdraws the question, after which confirmationTitle() is empty; no release starts or
    // stops here.
    m_confirming.reset();
    Q_EMIT changed();
}

void LocalReleaseSection::dismissChooseProblem()
{
    setChooseProblem(std::nullopt);
}

void LocalReleaseSection::clearFailure()
{
    setFailure(std::nullopt);
}
