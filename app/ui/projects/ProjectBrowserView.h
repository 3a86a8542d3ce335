#pragma once

#include "app/ui/core/RootViewScreens.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class Project;

// The first screen of the main window: the active profile's projects (in the order the root view
// gives them) with the commands that create, import, restore, back up, open, edit and delete them.
// It only presents: the root view does the work behind each callback. Of its own it keeps the
// project whose deletion is being confirmed. Main thread.
class ProjectBrowserView : public QObject
{
    Q_OBJECT
public:
    using Projects = std::function<QList<std::shared_ptr<Project>>()>;

    ProjectBrowserView(Projects projects, RootViewScreens::BrowserCallbacks callbacks, QObject *parent = nullptr);

    QList<std::shared_ptr<Project>> projects() const { return m_projects(); }
    bool isEmpty() const { return m_projects().isEmpty(); }
    const RootViewScreens::BrowserCallbacks &callbacks() const { return m_callbacks; }

    // The project whose deletion sheet is shown; the sheet is shown exactly while it is set.
    const std::shared_ptr<Project> &pendingDelete() const { return m_pendingDelete; }
    void requestDelete(const std::shared_ptr<Project> &project);
    void cancelDelete();
    // Closes the sheet, then asks the root view to delete (with the vault copy when asked).
    void confirmDelete(bool alsoVault);

    // The window's title: the display name when it is text, else the name when it is text, else
    // "Brevano" (an empty text counts as given).
    static QString appDisplayName(const QVariant &displayName, const QVariant &name);
    // The title for this program.
    static QString title();
    // The empty list's message; after the profile's store was found damaged and set aside, it
    // points to where backed-up projects come back from.
    static QString emptyMessage(bool storeSetAside);

Q_SIGNALS:
    void changed();

private:
    Projects m_projects;
    RootViewScreens::BrowserCallbacks m_callbacks;
    std::shared_ptr<Project> m_pendingDelete;
};
