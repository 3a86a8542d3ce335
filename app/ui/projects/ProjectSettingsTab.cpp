/*
 * Stands between the settings form and the project: reads and writes go straight to the project,
 * and no copy of its values is kept here. The project's own change signal is passed on as
 * changed(), so an edit made here or on another screen reaches the form the same way. The one
 * piece of state held here, the store whose credential wizard is open, announces its changes
 * itself.
 */
#include "app/ui/projects/ProjectSettingsTab.h"

#include "app/model/Project.h"
#include "app/model/RemoteFlags.h"

ProjectSettingsTab::ProjectSettingsTab(
    std::shared_ptr<Project> project, std::optional<CredentialType> creatingWithWizard, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_creatingWithWizard(creatingWithWizard)
{
    // Whatever changes the project elsewhere shows at once.
    connect(m_project.get(), &PersistentObject::changed, this, &ProjectSettingsTab::changed);
}

QString ProjectSettingsTab::name() const
{
    return m_project->name();
}

void ProjectSettingsTab::setName(const QString &name)
{
    // An unchanged name returns early, so it does not move the update time.
    if (name == m_project->name())
        return;
    m_project->setName(name);
    m_project->setUpdatedAt(QDateTime::currentDateTimeUtc());
}

QString ProjectSettingsTab::identifier(Identifier which) const
{
    switch (which) {
    case Identifier::bundleID:
        return m_project->bundleID().value_or(QString());
    case Identifier::packageName:
        return m_project->packageName().value_or(QString());
    case Identifier::ascAppID:
        return m_project->ascAppID().value_or(QString());
    }
    return {};
}

void ProjectSettingsTab::setIdentifier(Identifier which, const QString &text)
{
    // For the first two identifiers " com.app\n" is stored as "com.app", and a text of blanks
    // alone becomes empty and so clears the value.
    const QString value = which == Identifier::ascAppID ? text : text.trimmed();
    const std::optional<QString> stored = value.isEmpty() ? std::nullopt : std::optional(value);
    switch (which) {
    case Identifier::bundleID:
        m_project->setBundleID(stored);
        break;
    case Identifier::packageName:
        m_project->setPackageName(stored);
        break;
    case Identifier::ascAppID:
        m_project->setAscAppID(stored);
        break;
    }
}

bool ProjectSettingsTab::showsBundleID() const
{
    return m_project->hasApplePlatforms();
}

bool ProjectSettingsTab::showsPackageName() const
{
    return RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms();
}

bool ProjectSettingsTab::showsPlayCredentials() const
{
    return RemoteFlags::enableGoogle() && m_project->hasGooglePlatforms();
}

void ProjectSettingsTab::openWizard(CredentialType store)
{
    m_creatingWithWizard = store;
    Q_EMIT changed();
}

void ProjectSettingsTab::closeWizard()
{
    // Closing twice is harmless: the second call returns without a signal, which also ends any
    // loop of close, signal and close again.
    if (!m_creatingWithWizard)
        return;
    m_creatingWithWizard.reset();
    Q_EMIT changed();
}

bool ProjectSettingsTab::wizardAsksForApp() const
{
    return m_project->packageName().value_or(QString()).isEmpty();
}
