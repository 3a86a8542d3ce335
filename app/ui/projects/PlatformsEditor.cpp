/*
 * Applies platform taps to a project and holds back a removal that would delete saved work. Such a
 * removal waits in m_pending until confirmRemoval or cancelRemoval settles it, and changed tells
 * views to read the state again.
 */
#include "app/ui/projects/PlatformsEditor.h"

#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/model/ProjectPlatforms.h"

PlatformsEditor::PlatformsEditor(
    std::shared_ptr<Project> project, std::function<QString(const Project &)> projectFolder, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_folder(std::move(projectFolder))
{
    if (!m_folder)
        m_folder = [](const Project &p) { return ProfileStore::projectFolder(p); };
}

QSet<TargetPlatform> PlatformsEditor::selection() const
{
    const QList<TargetPlatform> &platforms = m_project->platforms();
    return QSet<TargetPlatform>(platforms.cbegin(), platforms.cend());
}

void PlatformsEditor::toggle(TargetPlatform platform)
{
    // Noted before m_pending can change, so the question is requested when waiting begins. A
    // second such tap while waiting just replaces the platform in question.
    const bool asking = m_pending.has_value();
    const QList<TargetPlatform> &platforms = m_project->platforms();
    if (!platforms.contains(platform)) {
        // With one platform left, tapping it returns early and emits nothing.
        ProjectPlatforms::addPlatform(*m_project, platform);
    } else if (platforms.size() < 2) {
        return;
    } else if (ProjectPlatforms::platformHasContent(*m_project, m_folder(*m_project), platform)) {
        m_pending = platform;
    } else {
        ProjectPlatforms::removePlatform(*m_project, m_folder(*m_project), platform);
    }
    // Views hear of the new state before the question is requested.
    Q_EMIT changed();
    if (!asking && m_pending)
        Q_EMIT removalQuestionRequested();
}

void PlatformsEditor::confirmRemoval()
{
    // The exchange empties m_pending before removing, so a repeated confirmation removes nothing.
    if (const std::optional<TargetPlatform> platform = std::exchange(m_pending, std::nullopt))
        ProjectPlatforms::removePlatform(*m_project, m_folder(*m_project), *platform);
    Q_EMIT changed();
}

void PlatformsEditor::cancelRemoval()
{
    m_pending.reset();
    Q_EMIT changed();
}

QString PlatformsEditor::removalTitle(std::optional<TargetPlatform> platform)
{
    return tr("Remove %1?").arg(platform ? displayName(*platform) : QString());
}

QString PlatformsEditor::removalMessage(std::optional<TargetPlatform> platform)
{
    return tr("This permanently deletes all screenshots, app previews, and styling saved for %1 in this project. This "
              "can't be undone.")
        .arg(platform ? displayName(*platform) : tr("this device"));
}
