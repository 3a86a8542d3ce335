/*
 * Answers what a project's automation page shows and carries out the deletion of a release target.
 * Queries fetch from the ModelContext on every call and keep no result, so changed() is the cue
 * for a view to ask again. The one piece of state between calls is the pending target:
 * requestDelete() stores it, pendingHasKeystore(), pendingExportFileName() and
 * exportPendingKeystore() read it while the question is open, and cancelDelete() or
 * confirmDelete() clears it. Keystore records are looked up by the target's id.
 */
#include "app/ui/projects/AutomationTab.h"

#include "app/model/CredentialSet.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ReleaseTarget.h"
#include "app/secrets/AndroidKeystoreRecord.h"
#include "app/github/KeystoreFileDocument.h"
#include "app/core/UserFacing.h"
#include "app/secrets/CredentialSync.h"

#include <algorithm>

AutomationTab::AutomationTab(ModelContext &context, std::shared_ptr<Project> project, Services services, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_project(std::move(project))
    , m_services(std::move(services))
{
    // Both services are filled in when the caller left them empty, so the methods below call them
    // without a check.
    if (!m_services.deleteSecret)
        m_services.deleteSecret = [](const QUuid &id) { CredentialSync::deleteSecret(id); };
    // Only a definite "none" counts as no keystore. A record that cannot be read counts as
    // present, so the delete question still warns about it.
    if (!m_services.hasKeystore)
        m_services.hasKeystore = [](const QUuid &id) { return !ReleaseKeystore::read(id).isNone(); };
    // UniqueConnection keeps an object that is reported as inserted again from emitting changed()
    // twice per edit. It works only with pointers to member functions, so the receiver here can't
    // become a lambda.
    auto relevant = [this](PersistentObject *object) {
        if (object->entityKind() == EntityKind::releaseTarget || object->entityKind() == EntityKind::credentialSet) {
            connect(object, &PersistentObject::changed, this, &AutomationTab::changed, Qt::UniqueConnection);
            Q_EMIT changed();
        }
    };
    connect(&m_context, &ModelContext::objectInserted, this, relevant);
    // Removal is not filtered by kind: whatever object goes, changed() is emitted.
    connect(&m_context, &ModelContext::objectRemoved, this, [this](PersistentObject *) { Q_EMIT changed(); });
    // Targets that were in the context before this object existed are not announced through
    // objectInserted, so they are connected here.
    for (const auto &target : m_context.fetch<ReleaseTarget>())
        connect(target.get(), &PersistentObject::changed, this, &AutomationTab::changed);
    // The name is the one project property that the texts built here contain, in pitch() and
    // completeLine(); edits to other properties are ignored.
    connect(m_project.get(), &PersistentObject::changed, this, [this](const QString &property) {
        if (property == QLatin1String("name"))
            Q_EMIT changed();
    });
}

QList<std::shared_ptr<ReleaseTarget>> AutomationTab::projectTargets() const
{
    QList<std::shared_ptr<ReleaseTarget>> targets;
    for (const auto &target : m_context.fetch<ReleaseTarget>()) {
        if (target->projectID() == std::optional(m_project->id()))
            targets << target;
    }
    return targets;
}

QList<std::shared_ptr<ReleaseTarget>> AutomationTab::configuredTargets() const
{
    QList<std::shared_ptr<ReleaseTarget>> targets = projectTargets();
    // A target counts as configured once it has a last setup time, whatever that time is. The
    // filter runs on the list projectTargets() just built, so the context is not affected.
    targets.removeIf([](const auto &target) { return !target->lastSetupAt().has_value(); });
    return targets;
}

bool AutomationTab::hasGitHubAccount() const
{
    // The fetched list is kept in a variable because both iterators below must come from the same
    // list.
    const auto credentials = m_context.fetch<CredentialSet>();
    return std::any_of(credentials.cbegin(), credentials.cend(),
        [](const auto &credential) { return credential->type() == CredentialType::github; });
}

QString AutomationTab::pitch() const
{
    return tr("Connect %1's GitHub repo once, and every release builds, signs, and uploads to the App Store and Google "
              "Play by itself \u2014 no Xcode archive, no certificates to wrangle, no fastlane to babysit. Press Run "
              "(or push a tag) and it's on the way to your users.")
        .arg(m_project->name());
}

QString AutomationTab::completeLine() const
{
    return tr("%1 ships itself \u2014 builds, signs, and uploads on every release.").arg(m_project->name());
}

QString AutomationTab::addTitle() const
{
    return projectTargets().isEmpty() ? tr("Set up automation") : tr("Add automation");
}

QString AutomationTab::accountsTitle() const
{
    return hasGitHubAccount() ? tr("GitHub accounts") : tr("Connect GitHub");
}

// The submission part is optional: a tag target named "App" gives "App · Push a tag" without one
// and "App · Push a tag · Upload only" with a manual one.
std::optional<QString> AutomationTab::summaryLine(const ReleaseTarget &target)
{
    const std::optional<ReleaseTrigger> trigger = target.releaseTrigger();
    if (!trigger)
        return std::nullopt;
    QString line = target.displayName() + QStringLiteral(" \u00b7 ")
        + (*trigger == ReleaseTrigger::mainPush ? tr("Push to main") : tr("Push a tag"));
    if (const std::optional<ReleaseSubmission> submission = target.releaseSubmission()) {
        line += QStringLiteral(" \u00b7 ");
        switch (*submission) {
        case ReleaseSubmission::automatic:
            line += tr("Send to the store");
            break;
        case ReleaseSubmission::testFlight:
            line += tr("TestFlight");
            break;
        case ReleaseSubmission::manual:
            line += tr("Upload only");
            break;
        }
    }
    return line;
}

// Returns nothing in the same case as summaryLine(), a target without a trigger. A push to a
// default branch "main" gives "git push origin main"; otherwise the text is a sample tag and its
// push.
std::optional<QString> AutomationTab::command(const ReleaseTarget &target)
{
    const std::optional<ReleaseTrigger> trigger = target.releaseTrigger();
    if (!trigger)
        return std::nullopt;
    if (*trigger == ReleaseTrigger::mainPush)
        return QStringLiteral("git push origin ") + target.defaultBranch();
    return QStringLiteral("git tag v1.0.0 && git push origin v1.0.0");
}

void AutomationTab::requestDelete(const std::shared_ptr<ReleaseTarget> &target)
{
    // Read before the assignment below, which would otherwise make every request look like a
    // repeated one.
    const bool asking = m_pendingDelete != nullptr;
    m_pendingDelete = target;
    Q_EMIT changed();
    // The pending target is tested again because a slot connected to changed() may have called
    // cancelDelete() in the meantime.
    if (!asking && m_pendingDelete)
        Q_EMIT deleteQuestionRequested();
}

void AutomationTab::cancelDelete()
{
    m_pendingDelete.reset();
    Q_EMIT changed();
}

bool AutomationTab::pendingHasKeystore() const
{
    return m_pendingDelete && m_services.hasKeystore(m_pendingDelete->id());
}

void AutomationTab::confirmDelete(bool eraseKeystore)
{
    // The member is emptied before anything is removed, so slots that run during the removal
    // already see no pending delete, while the local pointer keeps the target alive to the end.
    // Without a pending target, or with one deleted meanwhile, only changed() is emitted.
    std::shared_ptr<ReleaseTarget> target = std::exchange(m_pendingDelete, nullptr);
    if (target && !target->isDeleted()) {
        if (eraseKeystore) {
            try {
                m_services.deleteSecret(target->id());
            } catch (const std::exception &) {
                // The target goes regardless; nothing on GitHub is touched.
            }
        }
        m_context.remove(target.get());
        try {
            m_context.save();
        } catch (const std::exception &) {
        }
    }
    Q_EMIT changed();
}

std::optional<QString> AutomationTab::exportPendingKeystore(const QString &path) const
{
    // With nothing pending the read is "none" and ends in the not-found text below. An unreadable
    // record is tested first, since it has its own description to report.
    const auto read = m_pendingDelete ? ReleaseKeystore::read(m_pendingDelete->id()) : RecordRead<ReleaseKeystore>::none();
    if (read.cannotTell())
        return read.describe();
    if (!read.isFound())
        return tr("The upload keystore could not be read from the keyring.");
    const std::optional<ReleaseKeystore> record = read.value();
    try {
        // The record holds the keystore as Base64 text; the file gets the decoded bytes.
        KeystoreFileDocument {QByteArray::fromBase64(record->jksBase64.toLatin1())}.write(path);
    } catch (const std::exception &error) {
        return UserFacing::report(error, UserFacing::Activity::file, QStringLiteral(__FILE__), __LINE__);
    }
    // An empty result means the file was written; any text is an error to show.
    return std::nullopt;
}

QString AutomationTab::pendingExportFileName() const
{
    // A target whose repository is "shop" suggests "shop.jks"; with no target or no repository
    // name it is "upload.jks".
    const QString name = m_pendingDelete ? m_pendingDelete->repoName() : QString();
    return (name.isEmpty() ? QStringLiteral("upload") : name) + QStringLiteral(".jks");
}

QString AutomationTab::deleteTitle(const QString &name)
{
    return tr("Delete \"%1\"?").arg(name);
}

QString AutomationTab::deleteMessage(bool hasKeystore)
{
    if (!hasKeystore)
        return tr("This removes the deployment from Brevano. Nothing on GitHub changes.");
    return tr("This removes the deployment from Brevano. Its Android upload keystore stays in the keyring unless you "
              "erase it too: it may be the only copy of your Play upload key, and without it Google Play refuses "
              "updates signed with a new key. It can't be brought back. Export it first to keep a copy. Nothing on GitHub "
              "changes.");
}
