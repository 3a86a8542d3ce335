#pragma once

#include "app/model/CredentialType.h"
#include "app/model/LocaleCode.h"

#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class Project;
class QWidget;
class ReleaseTarget;

// The screens of other areas that the project screens place: the editor's tabs, the language
// picker, the credential wizard, the local-backup import and the release-automation pieces.
// Each is a factory; one that is not given leaves its place as a quiet placeholder.
struct ProjectAreaParts
{
    // What the language picker reads and writes.
    struct LocaleBinding
    {
        std::function<QSet<LocaleCode>()> selection;
        std::function<void(const QSet<LocaleCode> &)> setSelection;
        std::function<LocaleCode()> defaultLocale;
        std::function<void(const LocaleCode &)> setDefaultLocale;
    };

    // The Listing and Screenshots tabs of a project.
    std::function<QWidget *(std::shared_ptr<Project>, QWidget *window)> listingTab;
    std::function<QWidget *(std::shared_ptr<Project>, QWidget *window)> screenshotsTab;
    // The What's New tab, with the release it shows as selected (kept by the editor).
    std::function<QWidget *(std::shared_ptr<Project>, std::function<std::optional<QUuid>()> selectedRelease,
        std::function<void(std::optional<QUuid>)> setSelectedRelease, QWidget *window)>
        releasesTab;
    // The language list with its add sheet; it changes nothing but the binding.
    std::function<QWidget *(LocaleBinding)> localePicker;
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
