/*
 * Checks the project browser and the project editor with projects that are built in memory and
 * belong to no store. The browser tests cover how the title is chosen and in which order a
 * confirmed delete closes the question and calls back. The editor test puts a model behind a real
 * widget with a tab factory that records its calls, so a click can be followed to the model's tab,
 * the chosen release and the telemetry screen.
 */
#include "app/model/Project.h"
#include "app/ui/projects/ProjectAreaParts.h"
#include "app/ui/projects/ProjectBrowserView.h"
#include "app/ui/projects/ProjectEditorView.h"
#include "app/ui/projects/ProjectEditorViewWidget.h"
#include "app/ui/kit/TelemetryScreenBinding.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<Project> project(const QString &name)
{
    return Project::make(name, {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
        LocaleCode(QStringLiteral("en-US")), QString());
}

} // namespace

TEST(ProjectBrowser, TheTitleIsTheDisplayNameElseTheNameElseBrevano)
{
    struct Row
    {
        const char *name;
        QVariant display;
        QVariant bundleName;
        QString title;
    };
    // An entry counts if it holds text. The number 3 is therefore passed over, while an empty
    // string is text and wins with an empty title.
    const QList<Row> rows {
        {"display name", QStringLiteral("Shown"), QStringLiteral("Name"), QStringLiteral("Shown")},
        {"name only", QVariant(), QStringLiteral("Name"), QStringLiteral("Name")},
        {"not text counts as missing", QVariant(3), QStringLiteral("Name"), QStringLiteral("Name")},
        {"neither", QVariant(), QVariant(), QStringLiteral("Brevano")},
        {"empty display name", QString(), QStringLiteral("Name"), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProjectBrowserView::appDisplayName(row.display, row.bundleName), row.title);
    }
}

TEST(ProjectBrowser, DeleteClosesTheSheetFirstAndCallsOnce)
{
    auto alpha = project(QStringLiteral("Alpha"));
    QList<std::pair<QString, bool>> deleted;
    bool sheetOpenWhenCalled = true;
    RootViewScreens::BrowserCallbacks calls;
    // The callback needs the browser, but the browser takes the callbacks in its constructor. The
    // pointer is therefore filled right after construction, before the first request.
    ProjectBrowserView *view = nullptr;
    calls.onDelete = [&](std::shared_ptr<Project> p, bool alsoVault) {
        sheetOpenWhenCalled = view->pendingDelete() != nullptr;
        deleted.append({p->name(), alsoVault});
    };
    ProjectBrowserView browser([alpha] { return QList<std::shared_ptr<Project>> {alpha}; }, calls);
    view = &browser;
    // The cancelled request must not call back, so the single entry checked below can only come
    // from the confirmation.
    browser.requestDelete(alpha);
    browser.cancelDelete();
    EXPECT_FALSE(browser.pendingDelete());
    EXPECT_TRUE(deleted.isEmpty());
    browser.requestDelete(alpha);
    browser.confirmDelete(true);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first(), std::make_pair(QStringLiteral("Alpha"), true));
    EXPECT_FALSE(sheetOpenWhenCalled);
}

TEST(ProjectEditor, TabsKeepTheSelectedReleaseAndReportTheirScreen)
{
    auto alpha = project(QString());
    auto *model = new ProjectEditorView(alpha);
    QList<std::optional<QUuid>> seen;
    ProjectAreaParts parts;
    parts.releasesTab = [&seen](std::shared_ptr<Project>, std::function<std::optional<QUuid>()> selected,
                            std::function<void(std::optional<QUuid>)> select, QWidget *) {
        // Each run of the factory adds one entry, so the size of seen tells how often the tab was
        // built.
        seen << selected();
        select(QUuid::createUuid());
        return new QWidget();
    };
    ProjectEditorViewWidget widget(model, parts, {}, nullptr);
    EXPECT_EQ(model->tab(), ProjectEditorView::EditorTab::listing);
    EXPECT_EQ(widget.titleLabel()->text(), QString()) << "an empty name gives an empty title";
    EXPECT_EQ(widget.telemetry()->screen(), TelemetryScreen::editorListing);
    EXPECT_EQ(widget.tabPage(ProjectEditorView::EditorTab::listing)->objectName(), QStringLiteral("page.listing"));
    // These tabs exist in the enum but get no button in this widget.
    EXPECT_FALSE(widget.tabButton(ProjectEditorView::EditorTab::upload));
    EXPECT_FALSE(widget.tabButton(ProjectEditorView::EditorTab::automation));

    widget.tabButton(ProjectEditorView::EditorTab::releases)->click();
    EXPECT_EQ(widget.telemetry()->screen(), TelemetryScreen::editorWhatsNew);
    const std::optional<QUuid> chosen = model->selectedReleaseID();
    ASSERT_TRUE(chosen);
    widget.tabButton(ProjectEditorView::EditorTab::screenshots)->click();
    EXPECT_EQ(widget.telemetry()->screen(), TelemetryScreen::editorScreenshots);
    widget.tabButton(ProjectEditorView::EditorTab::releases)->click();
    // The factory selects a new random id whenever it runs, so an unchanged id also shows that the
    // page was kept.
    EXPECT_EQ(model->selectedReleaseID(), chosen);
    EXPECT_EQ(seen.size(), 1) << "a tab is made once";

    model->setTab(ProjectEditorView::EditorTab::automation);
    EXPECT_EQ(model->tab(), ProjectEditorView::EditorTab::releases) << "no tab for automation";
    alpha->setName(QStringLiteral("Renamed"));
    // The title follows a rename made on the project itself, without a refresh call.
    EXPECT_EQ(widget.titleLabel()->text(), QStringLiteral("Renamed"));
    // The raw name is understood although the tab has no button.
    EXPECT_EQ(ProjectEditorView::tabFromRaw(QStringLiteral("upload")), ProjectEditorView::EditorTab::upload);
}
