/*
 * Holds the project browser's delete question and works out its title and empty-list text. A
 * delete request is kept until it is cancelled or confirmed, and the actual deletion is left to
 * the onDelete callback.
 */
#include "app/ui/projects/ProjectBrowserView.h"

#include "app/model/Project.h"

#include <QCoreApplication>
#include <QGuiApplication>

ProjectBrowserView::ProjectBrowserView(Projects projects, RootViewScreens::BrowserCallbacks callbacks, QObject *parent)
    : QObject(parent)
    , m_projects(std::move(projects))
    , m_callbacks(std::move(callbacks))
{ }

void ProjectBrowserView::requestDelete(const std::shared_ptr<Project> &project)
{
    m_pendingDelete = project;
    Q_EMIT changed();
}

void ProjectBrowserView::cancelDelete()
{
    m_pendingDelete.reset();
    Q_EMIT changed();
}

void ProjectBrowserView::confirmDelete(bool alsoVault)
{
    // Taking the project out first closes the question before the callback runs and makes a second
    // confirmation do nothing. The local shared pointer keeps the project alive meanwhile.
    std::shared_ptr<Project> project = std::exchange(m_pendingDelete, nullptr);
    Q_EMIT changed();
    if (project && m_callbacks.onDelete)
        m_callbacks.onDelete(project, alsoVault);
}

QString ProjectBrowserView::appDisplayName(const QVariant &displayName, const QVariant &name)
{
    // The type is tested, not the content: an invalid QVariant falls through to the next choice,
    // while an empty string would be returned as it is.
    if (displayName.typeId() == QMetaType::QString)
        return displayName.toString();
    if (name.typeId() == QMetaType::QString)
        return name.toString();
    return QStringLiteral("Brevano");
}

QString ProjectBrowserView::title()
{
    // The desktop's display name is set only when the program names one.
    const QString display = QGuiApplication::applicationDisplayName();
    const QString name = QCoreApplication::applicationName();
    // Qt returns the application name when no display name is set, so equal values count as unset.
    return appDisplayName(display.isEmpty() || display == name ? QVariant() : QVariant(display),
        name.isEmpty() ? QVariant() : QVariant(name));
}

QString ProjectBrowserView::emptyMessage(bool storeSetAside)
{
    if (storeSetAside)
        return tr("This profile's data was damaged and set aside, so the list starts empty. To bring back the "
                  "projects backed up to the vault, choose Add \u2192 Restore from Vault Backup.");
    return tr("Create your first project to design store screenshots and listings.");
}
