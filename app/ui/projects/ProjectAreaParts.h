#pragma once

#include "app/model/CredentialType.h"

#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Project;
class QWidget;
class ReleaseTarget;

// The screens of other areas that the project screens place: the editor's tabs, the credential
// wizard, the local-backup import and the release-automation pieces.
// Each is a factory; one that is not given leaves its place as a quiet placeholder.
struct ProjectAreaParts
{
    // The Listing and Screenshots tabs of a project.
    std::function<QWidget *(std::shared_ptr<Project>, QWidget *window)> listingTab;
    std::function<QWidget *(std::shared_ptr<Project>, QWidget *window)> screenshotsTab;
    // The What's New tab, with the release it shows as selected (kept by the editor).
    std::function<QWidget *(std::shared_ptr<Project>, std::function<std::optional<QUuid>()> selectedRelease,
        std::function<void(std::optional<QUuid>)> setSelectedRelease, QWidget *window)>
        releasesTab;
    // The credential wizard sheet for a store and a project, finishing with "Save"; `close` is
    // called when it is to close (saved or not).
    std::function<QWidget *(CredentialType store, std::shared_ptr<Project> project, std::function<void()> close)>
        credentialWizard;
    // Asks for a backup folder over `window` and imports it, reporting the outcome itself.
    std::function<void(QWidget *window)> importLocalBackup;
    // Release automation: the form that adds targets, a target's card, the GitHub account list.
    std::function<QWidget *(std::shared_ptr<Project>, std::function<void()> close)> addReleaseTarget;
    std::function<QWidget *(std::shared_ptr<ReleaseTarget>, std::function<void()> onDelete)> targetCard;
    std::function<QWidget *(std::function<void()> close)> manageAccounts;
};
