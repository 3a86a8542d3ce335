#pragma once

#include "app/core/TelemetryScreen.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class Project;

// The screen on which one project is edited: Listing, Screenshots and What's New, each the tab of
// another area. The shell edits nothing itself; it keeps the chosen tab and the release selected
// in What's New for as long as the editor is open, and titles the screen with the project's name.
class ProjectEditorView : public QObject
{
    Q_OBJECT
public:
    enum class EditorTab { listing, screenshots, releases, upload, automation };

    static QString rawValue(EditorTab tab);
    static std::optional<EditorTab> tabFromRaw(const QString &raw);
    static const QList<EditorTab> &allTabs();
    // The tabs the editor shows, in order (upload and automation have none).
    static const QList<EditorTab> &shownTabs();
    static QString label(EditorTab tab);
    static QString symbol(EditorTab tab);
    static TelemetryScreen screen(EditorTab tab);

    explicit ProjectEditorView(std::shared_ptr<Project> project, EditorTab tab = EditorTab::listing,
        QObject *parent = nullptr);

    const std::shared_ptr<Project> &project() const { return m_project; }
    // The project's name as it is (no fallback for an empty one).
    QString title() const;
    EditorTab tab() const { return m_tab; }
    // Only the shown tabs can be chosen.
    void setTab(EditorTab tab);
    const std::optional<QUuid> &selectedReleaseID() const { return m_selectedRelease; }
    void setSelectedReleaseID(std::optional<QUuid> id);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Project> m_project;
    EditorTab m_tab;
    std::optional<QUuid> m_selectedRelease;
};
