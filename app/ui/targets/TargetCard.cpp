/*
 * Holds the state behind one release target's card and starts its release workflow on request. The
 * summary getters compute their answers afresh from the target and the stored credentials, so the
 * view only has to read them again after changed(). triggerRelease() is a coroutine: it posts the
 * dispatch, polls for the run that came of it, writes the result to the target and saves. Since
 * the card can go away during any wait, the coroutine works from its own copies and checks that
 * the card is still there before it touches a member.
 */
#include "app/ui/targets/TargetCard.h"

#include "app/core/Clock.h"
#include "app/core/UserFacing.h"
#include "app/github/GitHubClient.h"
#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/ReleaseTarget.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimeZone>

namespace {

// The run a dispatch started: the target's own workflow, created at or after the dispatch.
// GitHub gives creation times in whole seconds.
bool startedBy(const WorkflowRunInfo &run, const QString &workflowFile, const QDateTime &dispatchedAt)
{
    // The slash in the suffix keeps the match to whole file names: "x/release-ios.yml" fits
    // "release-ios.yml", while "x/my-release-ios.yml" does not.
    const bool sameWorkflow = run.workflowPath == QStringLiteral(".github/workflows/") + workflowFile
        || run.workflowPath.endsWith(u'/' + workflowFile);
    // Both sides are whole seconds, so a dispatch at 12:00:05.700, cut to 12:00:05, still matches
    // a run stamped 12:00:05. A run without a creation time never matches.
    return sameWorkflow && run.createdAt && *run.createdAt >= dispatchedAt;
}

} // namespace

TargetCard::TargetCard(ModelContext &context, std::shared_ptr<ReleaseTarget> target, std::function<void()> onDelete,
    Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_target(std::move(target))
    , m_onDelete(std::move(onDelete))
    , m_services(std::move(services))
{
    // Filled in once here, so that triggerRelease() can use the clock without a null check.
    if (!m_services.clock)
        m_services.clock = Clock::system();
    connect(m_target.get(), &PersistentObject::changed, this, &TargetCard::changed);
    // The Account and store rows are looked up among the stored credentials, so one being added or
    // removed can alter them although the target itself did not change.
    connect(&m_context, &ModelContext::objectInserted, this, [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::credentialSet)
            Q_EMIT changed();
    });
    connect(&m_context, &ModelContext::objectRemoved, this, [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::credentialSet)
            Q_EMIT changed();
    });
}

TargetCard::~TargetCard() = default;

// Searches the stored credentials on each call instead of keeping a pointer, so a removed account
// gives null from then on. Callers must handle null.
std::shared_ptr<CredentialSet> TargetCard::account() const
{
    for (const auto &credential : m_context.fetch<CredentialSet>()) {
        if (credential->id() == m_target->githubAccountID())
            return credential;
    }
    return nullptr;
}

std::shared_ptr<CredentialSet> TargetCard::storeCredential() const
{
    // A target without a store credential is answered here, before any fetch and before the
    // optional is dereferenced below.
    if (!m_target->storeCredentialID())
        return nullptr;
    for (const auto &credential : m_context.fetch<CredentialSet>()) {
        if (credential->id() == *m_target->storeCredentialID())
            return credential;
    }
    return nullptr;
}

QString TargetCard::headerIcon() const
{
    return m_target->isAndroid() ? QStringLiteral("smartphone") : QStringLiteral("apple.logo");
}

QList<TargetCard::Row> TargetCard::rows() const
{
    const QString none = QStringLiteral("—");
    QList<Row> rows {{QStringLiteral("Repository"), m_target->repoFullName()}};
    if (const auto subPath = m_target->subPath(); subPath && !subPath->isEmpty())
        rows.append({QStringLiteral("Sub-project"), *subPath});
    const auto github = account();
    // A missing account and an account without a login both show as the dash, so the row itself is
    // always present.
    rows.append({QStringLiteral("Account"),
        github && github->githubLogin() ? QStringLiteral("@") + *github->githubLogin() : none});
    const auto store = storeCredential();
    rows.append({m_target->isAndroid() ? QStringLiteral("Google Play") : QStringLiteral("App Store Connect"),
        store ? store->name() : none});
    // A present bundle ID decides, even when empty.
    const QString identifier = m_target->bundleID() ? *m_target->bundleID() : m_target->packageName().value_or(QString());
    // With a bundle ID of "" and a package name of "com.example.app" the identifier is empty and
    // the row is left out.
    if (!identifier.isEmpty())
        rows.append({QStringLiteral("Identifier"), identifier});
    return rows;
}

std::optional<QString> TargetCard::lastRunStatus() const
{
    return m_target->lastRunStatus();
}

bool TargetCard::lastRunIsCompleted() const
{
    // An unset status compares unequal to any string, so a target that has never run gives false.
    return m_target->lastRunStatus() == QStringLiteral("completed");
}

std::optional<QUrl> TargetCard::lastRunLink() const
{
    if (!m_target->lastRunURL())
        return std::nullopt;
    const QUrl url(*m_target->lastRunURL(), QUrl::StrictMode);
    // Only a web page opens in the browser.
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool TargetCard::canRun() const
{
    return !m_running && m_target->isSetUp();
}

QString TargetCard::runHelp() const
{
    return m_target->isSetUp() ? tr("Trigger the release workflow") : tr("Set up the target first");
}

QString TargetCard::workflowFile() const
{
    // The same name goes into the dispatch path and into the search for the resulting run, so the
    // two cannot drift apart.
    return m_target->isAndroid() ? QStringLiteral("release-android.yml") : QStringLiteral("release-ios.yml");
}

QCoro::Task<void> TargetCard::triggerRelease()
{
    const std::shared_ptr<CredentialSet> github = account();
    if (!github) {
        m_runMessage = QStringLiteral("GitHub account for this deployment is missing.");
        Q_EMIT changed();
        co_return;
    }
    if (m_running)
        co_return;
    // The card may be destroyed while the coroutine is suspended. The locals below keep the target
    // and the clock alive by shared ownership, and self tells after each wait whether the members
    // may still be used.
    QPointer self(this);
    const std::shared_ptr<ReleaseTarget> target = m_target;
    const std::shared_ptr<Clock> clock = m_services.clock;
    const QString file = workflowFile();
    // Set before the first co_await, so a second press during the request finds it true and
    // returns at the check above.
    m_running = true;
    m_runMessage.reset();
    Q_EMIT changed();

    QString token;
    QDateTime dispatchedAt;
    try {
        token = co_await GitHubClient::accessToken(github);
        const QString path = GitHubClient::repoPath(target->repoOwner(), target->repoName(),
            QStringLiteral("/actions/workflows/") + GitHubClient::segment(file) + QStringLiteral("/dispatches"));
        // Taken before the request goes out, since a run created while the answer is on its way
        // must still count as new. Cutting to whole seconds matches the precision of GitHub's
        // times.
        dispatchedAt = QDateTime::fromSecsSinceEpoch(clock->now().toSecsSinceEpoch(), Qt::UTC);
        co_await GitHubClient::request(QStringLiteral("POST"), path, token, {},
            QJsonValue(QJsonObject {{QStringLiteral("ref"), target->defaultBranch()}}));
    } catch (const std::exception &error) {
        // This must come before any member is touched, because the exception may arrive after the
        // card is gone.
        if (!self)
            co_return;
        m_runMessage = UserFacing::report(error, UserFacing::Activity::network, QStringLiteral(__FILE__), __LINE__);
        m_running = false;
        Q_EMIT changed();
        co_return;
    }

    // GitHub lists the new run a moment after accepting the dispatch.
    std::optional<WorkflowRunInfo> found;
    for (int attempt = 0; attempt < runLookups && !found; ++attempt) {
        // The first lookup goes out at once and only the later ones wait: with 4 lookups spaced
        // 2000 ms apart, the waits add up to 6 seconds besides the requests themselves.
        if (attempt > 0)
            co_await clock->sleep(std::chrono::milliseconds(runLookupSpacingMs));
        // Checked after the sleep and before the next request, so a closed card or a deleted
        // target ends the polling early.
        if (!self || target->isDeleted())
            co_return;
        try {
            const QList<WorkflowRunInfo> runs
                = co_await GitHubClient::workflowRuns(token, target->repoOwner(), target->repoName(), 10);
            for (const WorkflowRunInfo &run : runs) {
                if (startedBy(run, file, dispatchedAt)) {
                    found = run;
                    break;
                }
            }
        } catch (const std::exception &) {
            // Asked again; in the end the run shows as queued.
        }
    }
    // The last request was another suspension, so the card is checked once more before its members
    // are used.
    if (!self)
        co_return;
    // The target can have been deleted during that request too; then nothing is written to it, but
    // the card still leaves its running state below.
    if (!target->isDeleted()) {
        if (found) {
            target->setLastRunURL(found->htmlURL);
            target->setLastRunStatus(found->status);
        } else {
            // An older run's link would point at the wrong run.
            target->setLastRunStatus(QStringLiteral("queued"));
            target->setLastRunURL(std::nullopt);
        }
        try {
            // A failed save does not turn the outcome into an error, since the dispatch was
            // already accepted. The new values stay on the target in memory.
            m_context.save();
        } catch (const std::exception &) {
        }
    }
    m_runMessage = tr("Triggered a release run.");
    m_running = false;
    Q_EMIT changed();
}

void TargetCard::remove()
{
    if (m_onDelete)
        m_onDelete();
}

ReleaseTargetsReviewView::ReleaseTargetsReviewView(QList<std::shared_ptr<ReleaseTarget>> targets, QObject *parent)
    : QObject(parent)
    , m_targets(std::move(targets))
{ }

QString ReleaseTargetsReviewView::headerSentence() const
{
    return tr("You configured %1 platforms. Open each and press Deploy on the last step — they build and ship "
              "independently.")
        .arg(m_targets.size());
}
