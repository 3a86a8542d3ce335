/*
 * Holds the icon state that a view displays and turns user actions into calls on the media layer.
 * Hovering, imports, removals and outside edits of the icon path all end in one `changed` signal,
 * after which a view reads the getters again.
 */
#include "app/ui/projects/IconWell.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"
#include "app/model/Project.h"
#include "app/publish/ScreenshotImport.h"

IconWell::IconWell(std::shared_ptr<Project> project, std::function<QString(const Project &)> projectFolder, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_folder(std::move(projectFolder))
{
    // An empty function would throw when called, so the profile's own folder lookup stands in for
    // it.
    if (!m_folder)
        m_folder = [](const Project &p) { return ProfileStore::projectFolder(p); };
    connect(m_project.get(), &PersistentObject::changed, this, [this](const QString &property) {
        if (property == QLatin1String("iconRelativePath"))
            Q_EMIT changed();
    });
}

std::optional<QString> IconWell::iconPath() const
{
    return ScreenshotImport::projectIconURL(*m_project, m_folder(*m_project));
}

QString IconWell::tooltip() const
{
    if (!hasIcon())
        return tr("Click or drop an image to set the app icon.");
    return m_project->iconRelativePath().value_or(QString());
}

void IconWell::setHovered(bool hovered)
{
    // Repeated enter events with the same value emit nothing, which spares the view a refresh.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    Q_EMIT changed();
}

void IconWell::importIcon(const QString &picture)
{
    try {
        ScreenshotImport::setProjectIcon(picture, *m_project, m_folder(*m_project));
        // Reached only when the import did not throw, so an earlier error text survives further
        // failures.
        m_importError.reset();
    } catch (const std::exception &error) {
        m_importError = UserFacing::report(error, UserFacing::Activity::file);
    }
    // The file may be rewritten under the same name: the view reloads it on every change.
    Q_EMIT changed();
}

void IconWell::importDropped(const QStringList &files)
{
    if (!files.isEmpty())
        importIcon(files.first());
}

void IconWell::removeIcon()
{
    ScreenshotImport::removeProjectIcon(*m_project, m_folder(*m_project));
    Q_EMIT changed();
}
