/*
 * Converts tracked screens to their raw text and back. The switch in rawValue is the only table of
 * names: fromRaw walks allCases and compares each entry's rawValue with the text. A new enumerator
 * therefore needs both a case in the switch and an entry in the list, or the two directions stop
 * agreeing.
 */
#include "app/core/TelemetryScreen.h"

QString rawValue(TelemetryScreen screen)
{
    switch (screen) {
    case TelemetryScreen::tutorial:
        return QStringLiteral("tutorial");
    case TelemetryScreen::projectBrowser:
        return QStringLiteral("project_browser");
    case TelemetryScreen::newProject:
        return QStringLiteral("new_project");
    case TelemetryScreen::importProject:
        return QStringLiteral("import_project");
    case TelemetryScreen::editProject:
        return QStringLiteral("edit_project");
    case TelemetryScreen::icloudRestore:
        return QStringLiteral("icloud_restore");
    case TelemetryScreen::editorListing:
        return QStringLiteral("editor_listing");
    case TelemetryScreen::editorScreenshots:
        return QStringLiteral("editor_screenshots");
    case TelemetryScreen::editorWhatsNew:
        return QStringLiteral("editor_whats_new");
    case TelemetryScreen::editorUpload:
        return QStringLiteral("editor_upload");
    case TelemetryScreen::editorAutomation:
        return QStringLiteral("editor_automation");
    case TelemetryScreen::publish:
        return QStringLiteral("publish");
    case TelemetryScreen::settings:
        return QStringLiteral("settings");
    case TelemetryScreen::credentialWizard:
        return QStringLiteral("credential_wizard");
    case TelemetryScreen::githubConnect:
        return QStringLiteral("github_connect");
    case TelemetryScreen::githubAccounts:
        return QStringLiteral("github_accounts");
    case TelemetryScreen::releaseTargetSetup:
        return QStringLiteral("release_target_setup");
    case TelemetryScreen::releaseNeeds:
        return QStringLiteral("release_needs");
    }
    // Reached only by a value with no case above, such as an out-of-range integer cast to the
    // enum; the result is a null string.
    return {};
}

template <> const QList<TelemetryScreen> &allCases<TelemetryScreen>()
{
    // Built on the first call and kept for later ones, so the returned reference stays usable. A
    // screen left out here still has a raw value, but fromRaw can't find it.
    static const QList<TelemetryScreen> cases = {
        TelemetryScreen::tutorial,
        TelemetryScreen::projectBrowser,
        TelemetryScreen::newProject,
        TelemetryScreen::importProject,
        TelemetryScreen::editProject,
        TelemetryScreen::icloudRestore,
        TelemetryScreen::editorListing,
        TelemetryScreen::editorScreenshots,
        TelemetryScreen::editorWhatsNew,
        TelemetryScreen::editorUpload,
        TelemetryScreen::editorAutomation,
        TelemetryScreen::publish,
        TelemetryScreen::settings,
        TelemetryScreen::credentialWizard,
        TelemetryScreen::githubConnect,
        TelemetryScreen::githubAccounts,
        TelemetryScreen::releaseTargetSetup,
        TelemetryScreen::releaseNeeds,
    };
    return cases;
}

template <> std::optional<TelemetryScreen> fromRaw<TelemetryScreen>(QStringView text)
{
    // The match is exact and case-sensitive: "editor_upload" gives editorUpload, while
    // "Editor_Upload" runs through the whole list and gives nullopt. Empty text also gives
    // nullopt, because every listed screen has a non-empty name.
    for (TelemetryScreen screen : allCases<TelemetryScreen>()) {
        if (rawValue(screen) == text)
            return screen;
    }
    return std::nullopt;
}
