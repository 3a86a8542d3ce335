/*
 * Builds the project browser's fixed layout once, in the constructor, and afterwards only brings
 * its changing parts in line with the model. Most commands leave through the callbacks the model
 * carries; local import goes through the parts, and deletion goes to the model first, which asks
 * for confirmation. The model's changed() signal leads to syncSheet(), which shows or dismisses
 * the deletion sheet. It does not reload the projects: the list is read again only by sync(),
 * which picks the empty state or the rows and rebuilds the rows when the project ids differ from
 * those shown.
 */
#include "app/ui/projects/ProjectBrowserViewWidget.h"

#include "app/core/ProfileStore.h"
#include "app/core/TelemetryScreen.h"
#include "app/model/Project.h"
#include "app/ui/profiles/ProfileSheets.h"
#include "app/ui/profiles/ProfileSwitcher.h"
#include "app/ui/profiles/ProfileSwitcherWidget.h"
#include "app/ui/kit/TopBar.h"
#include "app/ui/kit/TelemetryScreenBinding.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandEmptyState.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/SheetHost.h"
#include "app/ui/projects/DeleteProjectSheet.h"
#include "app/ui/projects/ProjectBrowserView.h"
#include "app/ui/projects/ProjectRow.h"
#include "app/ui/projects/ProjectWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>


// The model becomes a child of this widget and is deleted with it. The profile store is kept by
// reference, so it must outlive the widget, while the window is held through a QPointer that turns
// null if the window goes first.
ProjectBrowserViewWidget::ProjectBrowserViewWidget(
    ProjectBrowserView *model, ProfileStore &profiles, ProjectAreaParts parts, QWidget *window, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_profiles(profiles)
    , m_parts(std::move(parts))
    , m_window(window)
{
    setObjectName(QStringLiteral("projectBrowser"));
    m_model->setParent(this);
    // Capturing this reference by value copies the callbacks it refers to, so each lambda below
    // that lists it owns a full set and doesn't rely on the reference after the constructor
    // returns.
    const RootViewScreens::BrowserCallbacks &calls = m_model->callbacks();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title bar: the program's name, the Add menu and Settings.
    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    TopBar::mark(titleBar);
    auto *bar = new QHBoxLayout(titleBar);
    bar->setContentsMargins(24, 16, 24, 8);
    bar->setSpacing(8);
    QLabel *title = KitLabels::make(ProjectBrowserView::title(), TextStyle::largeTitle, BrandPalette::textPrimary,
        QFont::Bold, this);
    title->setObjectName(QStringLiteral("title"));
    bar->addWidget(title);
    bar->addStretch();
    auto *add = new BrandSecondaryButton(tr("Add"), false, this);
    add->setObjectName(QStringLiteral("add"));
    add->setSymbol(QStringLiteral("plus"));
    add->setToolTip(tr("New project, import an existing app's listing, or restore from a backup"));
    m_addMenu = new QMenu(add);
    m_addMenu->setObjectName(QStringLiteral("addMenu"));
    connect(m_addMenu->addAction(tr("New Project")), &QAction::triggered, this, [calls] { calls.onNewProject(); });
    connect(m_addMenu->addAction(tr("Import Existing App")), &QAction::triggered, this,
        [calls] { calls.onImportProject(); });
    connect(m_addMenu->addAction(tr("Restore from Vault Backup")), &QAction::triggered, this,
        [calls] { calls.onRestoreICloud(); });
    QAction *localBackup = m_addMenu->addAction(tr("Import from Local Backup"));
    // Without a handler the entry stays in the menu but can't be chosen; the empty state below is
    // handed a blank action in the same case.
    localBackup->setEnabled(bool(m_parts.importLocalBackup));
    connect(localBackup, &QAction::triggered, this, &ProjectBrowserViewWidget::importLocalBackup);
    // Opens at the button's lower left corner: for a button 32 high, the local point (0, 32)
    // mapped to the screen. popup() returns at once, so the click handler doesn't wait for a
    // choice.
    connect(add, &QPushButton::clicked, this,
        [this, add] { m_addMenu->popup(add->mapToGlobal(QPoint(0, add->height()))); });
    bar->addWidget(add);
    auto *settings = new BrandSecondaryButton(tr("Settings"), false, this);
    settings->setObjectName(QStringLiteral("settings"));
    settings->setSymbol(QStringLiteral("gearshape"));
    settings->setToolTip(tr("Settings"));
    connect(settings, &QPushButton::clicked, this, [calls] { calls.onSettings(); });
    bar->addWidget(settings);
    column->addWidget(titleBar);

    const QString scrollName = QStringLiteral("projectScroll");
    auto *content = new QWidget();
    // Left unfilled so that it doesn't cover the background with a colour of its own.
    content->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 8, 0, 16);
    list->setSpacing(0);

    // "Projects" with the profile switcher.
    auto *header = new QWidget();
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(
        KitLabels::make(tr("Projects"), TextStyle::subheadline, BrandPalette::textSecondary, QFont::Bold, header));
    headerRow->addSpacing(8);
    headerRow->addStretch();
    // The switcher's callbacks check this pointer before presenting, so a click after the window
    // is gone does nothing. The store is captured as a plain pointer and has no such check.
    QPointer<QWidget> sheetsOver(window);
    ProfileStore *store = &m_profiles;
    auto *switcher = new ProfileSwitcher(
        m_profiles,
        [sheetsOver, store] {
            if (sheetsOver)
                ProfileSheets::presentEditor(sheetsOver, *store, std::nullopt);
        },
        [sheetsOver, store] {
            if (sheetsOver)
                ProfileSheets::presentManage(sheetsOver, *store);
        },
        header);
    headerRow->addWidget(new ProfileSwitcherWidget(switcher, header));
    list->addWidget(ProjectWidgets::centred(header, 760, 16));

    BrandEmptyState::Action localImport;
    if (m_parts.importLocalBackup)
        localImport = {tr("Import from Local Backup"), [this] { importLocalBackup(); }};
    // The recovery state is read once, here; sync() later shows or hides this widget but doesn't
    // change its message.
    m_empty = new BrandEmptyState(QString(), tr("No projects yet"),
        ProjectBrowserView::emptyMessage(m_profiles.lastRecovery().has_value()),
        {tr("Create Your First Project"), [calls] { calls.onNewProject(); }},
        {tr("Import Existing App"), [calls] { calls.onImportProject(); }}, localImport, content);
    m_empty->setObjectName(QStringLiteral("emptyProjects"));
    m_empty->setMinimumHeight(420);
    list->addWidget(m_empty);

    m_rowsBox = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    list->addWidget(m_rowsBox);
    list->addStretch();
    QScrollArea *scroll = ProjectWidgets::scrollArea(content, this);
    scroll->setObjectName(scrollName);
    column->addWidget(scroll, 1);

    TelemetryScreenBinding::attach(this, TelemetryScreen::projectBrowser);
    connect(m_model, &ProjectBrowserView::changed, this, &ProjectBrowserViewWidget::syncSheet);
    // Comes last because it uses m_empty, m_rowsBox and m_rowsLayout, which have no value until
    // the lines above have run.
    sync();
}

// Reached from both the Add menu and the empty state. The handler is tested again, since calling
// an empty std::function throws, and the window may have been destroyed since construction.
void ProjectBrowserViewWidget::importLocalBackup()
{
    if (m_parts.importLocalBackup && m_window)
        m_parts.importLocalBackup(m_window);
}

void ProjectBrowserViewWidget::sync()
{
    const bool empty = m_model->isEmpty();
    m_empty->setVisible(empty);
    m_rowsBox->setVisible(!empty);
    syncRows();
}

void ProjectBrowserViewWidget::syncRows()
{
    const QList<std::shared_ptr<Project>> projects = m_model->projects();
    QList<QUuid> ids;
    for (const auto &project : projects)
        ids << project->id();
    // Order counts: going from A, B to B, A rebuilds the rows, while renaming A leaves the ids
    // equal and the row updates its own label. An empty list at the first call equals the initial
    // empty m_shownIDs, so nothing is built.
    if (ids == m_shownIDs)
        return;
    m_shownIDs = ids;
    // A row's own button or menu may be what led here: old rows go once the event is over.
    m_rows.clear();
    // takeAt() hands over the layout item, and deleting that item doesn't delete the widget in it,
    // so the two are disposed of separately.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // deleteLater() waits for the event loop; until then the old row is still a child of
            // m_rowsBox and would stay visible beside the new ones.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const RootViewScreens::BrowserCallbacks &calls = m_model->callbacks();
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const std::shared_ptr<Project> &project = projects.at(i);
        std::weak_ptr<Project> weak = project;
        // Turns a function taking a project into the argument-free action a row expects. The
        // action holds the project weakly and does nothing once it is gone; while the call runs,
        // the locked pointer keeps the project alive even if the call drops it from the list.
        auto with = [weak](auto call) {
            return [weak, call] {
                if (auto p = weak.lock())
                    call(p);
            };
        };
        ProjectRow::Actions actions;
        actions.open = with([calls](auto p) { calls.onOpen(p); });
        actions.edit = with([calls](auto p) { calls.onEdit(p); });
        actions.backUp = with([calls](auto p) { calls.onBackupProject(p); });
        // Only marks the project as pending; the model's changed() signal then brings up the sheet
        // through syncSheet().
        actions.remove = with([this](auto p) { m_model->requestDelete(p); });
        auto *row = new ProjectRow(project, ProfileStore::projectFolder(*project), actions);
        m_rows << row;
        QWidget *holder = ProjectWidgets::centred(row, 760, 16);
        // The first row stands 12 below the header, the others 4 below the row before.
        holder->layout()->setContentsMargins(16, i == 0 ? 12 : 4, 16, 4);
        m_rowsLayout->addWidget(holder);
    }
}

// Acts only when the model and the screen disagree: a pending project without a sheet presents
// one, a sheet without a pending project is dismissed. Further signals in a settled state
// therefore don't stack a second sheet.
void ProjectBrowserViewWidget::syncSheet()
{
    const std::shared_ptr<Project> &pending = m_model->pendingDelete();
    if (pending && !m_sheet) {
        // The sheet is created without a parent here, so its callbacks guard against a model that
        // has already been deleted.
        QPointer<ProjectBrowserView> model(m_model);
        m_sheet = new DeleteProjectSheet(
            pending->name(),
            [model](bool alsoVault) {
                if (model)
                    model->confirmDelete(alsoVault);
            },
            [model] {
                if (model)
                    model->cancelDelete();
            });
        SheetHost::of(m_window ? m_window.data() : this)->present(m_sheet, {QSize(460, 0), QSize(460, 0)}, this);
    } else if (!pending && m_sheet) {
        SheetHost::of(m_sheet)->dismiss(m_sheet);
        // Cleared at once rather than when the sheet is destroyed, so the next deletion request
        // gets a new sheet even if the dismissed one still exists.
        m_sheet = nullptr;
    }
}

void ProjectBrowserViewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}
