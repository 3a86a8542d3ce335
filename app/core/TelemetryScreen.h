#pragma once

#include "app/model/RawValue.h"

#include <QString>

// The screens that report themselves to usage analytics; the raw value is the reported name.
// The five editor tabs follow the editor's tab order.
enum class TelemetryScreen {
    tutorial,
    projectBrowser,
    newProject,
    importProject,
    editProject,
    icloudRestore,
    editorListing,
    editorScreenshots,
    editorWhatsNew,
    editorUpload,
    editorAutomation,
    publish,
    settings,
    credentialWizard,
    githubConnect,
    githubAccounts,
    releaseTargetSetup,
    releaseNeeds,
};

QString rawValue(TelemetryScreen screen);
template <> std::optional<TelemetryScreen> fromRaw<TelemetryScreen>(QStringView text);
template <> const QList<TelemetryScreen> &allCases<TelemetryScreen>();
