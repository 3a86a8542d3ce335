/*
 * Holds the state of an open project editor and the fixed facts about its tabs. The static
 * functions map a tab to its raw text, label, symbol and telemetry screen, while the object keeps
 * the chosen tab and the selected release. A change to either, or to the project's name, is
 * announced by the one changed() signal, which carries no detail, so a listener rereads what it
 * shows.
 */
#include "app/ui/projects/ProjectEditorView.h"

#include "app/model/Project.h"

// These texts are not translated, unlike label(): the releases tab is "releases" here and "What's
// New" on screen. The switch has no default, so a compiler can warn when a new tab is left out;
// the empty return covers values outside the enum.
QString ProjectEditorView::rawValue(EditorTab tab)
{
    switch (tab) {
    case EditorTab::listing:
        return QStringLiteral("listing");
    case EditorTab::screenshots:
        return QStringLiteral("screenshots");
    case EditorTab::releases:
        return QStringLiteral("releases");
    case EditorTab::upload:
        return QStringLiteral("upload");
    case EditorTab::automation:
        return QStringLiteral("automation");
    }
    return {};
}

// Inverts rawValue() by trying the tabs in turn, so the two can't drift apart. The match is exact:
// "upload" gives the upload tab although the editor doesn't show it, while "Upload" or an empty
// text gives nullopt.
std::optional<ProjectEditorView::EditorTab> ProjectEditorView::tabFromRaw(const QString &raw)
{
    for (EditorTab tab : allTabs()) {
        if (rawValue(tab) == raw)
            return tab;
    }
    return std::nullopt;
}

// A new tab has to be added here as well, or tabFromRaw() will not find it.
const QList<ProjectEditorView::EditorTab> &ProjectEditorView::allTabs()
{
    static const QList<EditorTab> tabs {
        EditorTab::listing, EditorTab::screenshots, EditorTab::releases, EditorTab::upload, EditorTab::automation};
    return tabs;
}

const QList<ProjectEditorView::EditorTab> &ProjectEditorView::shownTabs()
{
    static const QList<EditorTab> tabs {EditorTab::listing, EditorTab::screenshots, EditorTab::releases};
    return tabs;
}

QString ProjectEditorView::label(EditorTab tab)
{
    switch (tab) {
    case EditorTab::listing:
        return tr("Listing");
    case EditorTab::screenshots:
        return tr("Screenshots");
    case EditorTab::releases:
        return tr("What's New");
    case EditorTab::upload:
        return tr("Upload");
    case EditorTab::automation:
        return tr("Automation");
    }
    return {};
}

QString ProjectEditorView::symbol(EditorTab tab)
{
    switch (tab) {
    case EditorTab::listing:
        return QStringLiteral("doc.text");
    case EditorTab::screenshots:
        return QStringLiteral("photo.on.rectangle.angled");
    case EditorTab::releases:
        return QStringLiteral("sparkles");
    default:
        return {};
    }
}

TelemetryScreen ProjectEditorView::screen(EditorTab tab)
{
    switch (tab) {
    case EditorTab::listing:
        return TelemetryScreen::editorListing;
    case EditorTab::screenshots:
        return TelemetryScreen::editorScreenshots;
    case EditorTab::releases:
        return TelemetryScreen::editorWhatsNew;
    case EditorTab::upload:
        return TelemetryScreen::editorUpload;
    case EditorTab::automation:
        return TelemetryScreen::editorAutomation;
    }
    return TelemetryScreen::editorListing;
}

// The project must not be null: it is used here and in title() without a check. The connection
// uses m_project because the parameter has already been moved from.
ProjectEditorView::ProjectEditorView(std::shared_ptr<Project> project, EditorTab tab, QObject *parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_tab(tab)
{
    connect(m_project.get(), &PersistentObject::changed, this, [this](const QString &property) {
        if (property == QLatin1String("name"))
            Q_EMIT changed();
    });
}

QString ProjectEditorView::title() const
{
    return m_project->name();
}

void ProjectEditorView::setTab(EditorTab tab)
{
    // Repeating the current tab is silent, so a listener that sets the tab again from changed()
    // doesn't loop.
    if (!shownTabs().contains(tab) || tab == m_tab)
        return;
    // Stored before the signal, since listeners read tab() while it is being delivered.
    m_tab = tab;
    Q_EMIT changed();
}

// nullopt clears the selection. Going from nothing to release A signals once; setting A again, or
// clearing an empty selection, doesn't.
void ProjectEditorView::setSelectedReleaseID(std::optional<QUuid> id)
{
    if (id == m_selectedRelease)
        return;
    m_selectedRelease = std::move(id);
    Q_EMIT changed();
}
