#pragma once

#include "app/secrets/ICloudVault.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class ProfileStore;
class Project;
class QWidget;
class Release;
class RootView;

// The screens the root view hosts, one factory each, with exactly the callbacks those screens
// take. The composition root fills every factory with its area's screen (`appScreens()`), so the
// root view includes none of the areas it hosts.
struct RootViewScreens
{
    // What every hosted screen may use: the root view (its project list and `changed`), the
    // profile store, and for a sheet the way to close itself ("dismisses itself").
    struct Context
    {
        RootView &root;
        ProfileStore &profiles;
        QWidget *window = nullptr; // where the screen's own sheets and alerts go
        std::function<void()> dismiss;
    };

    // The project browser's callbacks, in its order.
    struct BrowserCallbacks
    {
        std::function<void(std::shared_ptr<Project>)> onOpen;
        std::function<void(std::shared_ptr<Project>)> onEdit;
        std::function<void()> onNewProject;
        std::function<void()> onImportProject;
        std::function<void()> onRestoreICloud;
        std::function<void(std::shared_ptr<Project>)> onBackupProject;
        std::function<void()> onSettings;
        std::function<void(std::shared_ptr<Project>, bool alsoICloud)> onDelete;
    };

    std::function<QWidget *(const Context &, BrowserCallbacks)> projectBrowser;
    // The editor of one project, on its listing tab with no release selected.
    std::function<QWidget *(const Context &, std::shared_ptr<Project>)> projectEditor;
    // The project settings form (the body of the project settings sheet).
    std::function<QWidget *(const Context &, std::shared_ptr<Project>, std::function<void()> onOpenAppSettings)>
        projectSettings;
    std::function<QWidget *(const Context &, std::function<void(std::shared_ptr<Project>)> onCreate)>
        newProjectWizard;
    std::function<QWidget *(const Context &,
        std::function<void(std::shared_ptr<Project>, std::shared_ptr<Release>)> onImport,
        std::function<void(std::shared_ptr<Project>)> onRestored)>
        importFromStore;
    // The restore sheet: the backups read and those that could not be, and how to read again.
    struct RestoreInputs
    {
        QList<ICloudVault::VaultedProject> vaulted;
        QList<ICloudVault::UnreadableBackup> unreadable;
        QString cancelTitle;
        std::function<void(bool restored)> onFinish;
        QSet<QUuid> selection;
        std::function<QCoro::Task<ICloudVault::VaultListing>()> readAgain;
    };
    std::function<QWidget *(const Context &, RestoreInputs)> restoreFromICloud;
    // The settings content of the settings sheet ("Settings" header, settings, "Done").
    std::function<QWidget *(const Context &, std::function<void()> onDone)> settings;
};
