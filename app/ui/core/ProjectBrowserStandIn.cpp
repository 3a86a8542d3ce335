/*
 * Shows the projects in a list, with general actions above it and actions for the selected project
 * below. It changes no project itself: buttons call the callbacks it was given. sync runs when
 * RootView reports a change or the current row moves, and brings the list, the empty text and the
 * lower buttons in line. Rows hold just a project's name and id, and selected turns the id back
 * into the project through the root view.
 */
#include "app/ui/core/ProjectBrowserStandIn.h"

#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/ui/core/ProfileSheets.h"
#include "app/ui/core/ProfileSwitcher.h"
#include "app/ui/core/ProfileSwitcherWidget.h"
#include "app/ui/core/RootView.h"
#include "app/ui/kit/AlertPresenter.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Asks before a deletion and runs onConfirm only for the destructive button. The alert reports a
// button by its place in the list, so Cancel is 0 and the action is 1; changing their order means
// changing the test below.
void confirmDeletion(QWidget *parent, const QString &title, const QString &message, const QString &action,
    std::function<void()> onConfirm)
{
    Alert alert;
    alert.title = title;
    alert.message = message;
    alert.buttons = {{QObject::tr("Cancel"), Alert::Button::Role::cancel}, {action, Alert::Button::Role::destructive}};
    // onConfirm may use the parent, so nothing runs if the parent was destroyed while the alert
    // was open.
    QPointer<QWidget> guard(parent);
    AlertPresenter::present(parent, alert, [guard, onConfirm](int button) {
        if (guard && button == 1)
            onConfirm();
    });
}

QPushButton *button(const QString &name, const QString &title, QWidget *parent, bool primary = false)
{
    // The two button classes are different pointer types, so one side is cast to the shared base
    // to give the conditional a single type.
    QPushButton *b = primary ? static_cast<QPushButton *>(new BrandButton(title, BrandButtonStyle {true, false}, parent))
                             : new BrandSecondaryButton(title, false, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// The widget is created without a parent, so the caller has to give it one or delete it.
QWidget *makeProjectBrowserStandIn(const RootViewScreens::Context &context, RootViewScreens::BrowserCallbacks callbacks)
{
    return new ProjectBrowserStandIn(context, std::move(callbacks));
}

ProjectBrowserStandIn::ProjectBrowserStandIn(
    const RootViewScreens::Context &context, RootViewScreens::BrowserCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_root(context.root)
    , m_profiles(context.profiles)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("projectBrowser"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto *header = new QHBoxLayout();
    header->setSpacing(12);
    QLabel *title = KitLabels::make(tr("Projects"), TextStyle::largeTitle, BrandPalette::textPrimary, QFont::Bold, this);
    header->addWidget(title);
    // The sheets open over the window, so the switcher's callbacks hold the window and the store
    // and not this widget.
    QWidget *window = context.window;
    ProfileStore *profiles = &m_profiles;
    auto *switcher = new ProfileSwitcher(
        m_profiles, [window, profiles] { ProfileSheets::presentEditor(window, *profiles, std::nullopt); },
        [window, profiles] { ProfileSheets::presentManage(window, *profiles); }, this);
    m_switcher = new ProfileSwitcherWidget(switcher, this);
    header->addWidget(m_switcher, 0, Qt::AlignVCenter);
    header->addStretch();
    QPushButton *newProject = button(QStringLiteral("newProject"), tr("New Project"), this, true);
    QPushButton *import = button(QStringLiteral("importProject"), tr("Import"), this);
    QPushButton *restore = button(QStringLiteral("restoreICloud"), tr("Restore"), this);
    QPushButton *settings = button(QStringLiteral("settings"), tr("Settings"), this);
    for (QPushButton *b : {newProject, import, restore, settings})
        header->addWidget(b);
    column->addLayout(header);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("projectList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFont(TextStyles::font(TextStyle::body));
    // The list's transparent background lets the one drawn in paintEvent show through.
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget { background: transparent; outline: none; }"
        "QListWidget::item { padding: 10px 12px; border-radius: 10px; color: white; }"
        "QListWidget::item:selected { background: rgba(139, 92, 246, 0.35); }"));
    column->addWidget(m_list, 1);
    m_empty = KitLabels::wrapping(tr("No projects yet. Start one with New Project, or import an app you already publish."),
        TextStyle::body, BrandPalette::textSecondary, std::nullopt, this);
    m_empty->setObjectName(QStringLiteral("emptyProjects"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The same stretch as the list. sync shows exactly one of the two, and that one fills the
    // middle.
    column->addWidget(m_empty, 1);

    auto *actions = new QHBoxLayout();
    actions->setSpacing(8);
    m_open = button(QStringLiteral("open"), tr("Open"), this);
    m_edit = button(QStringLiteral("edit"), tr("Project Settings"), this);
    m_backup = button(QStringLiteral("backup"), tr("Local Backup\u2026"), this);
    m_delete = button(QStringLiteral("delete"), tr("Delete\u2026"), this);
    m_alsoICloud = new QCheckBox(tr("Also delete the iCloud backup"), this);
    m_alsoICloud->setObjectName(QStringLiteral("alsoICloud"));
    for (QPushButton *b : {m_open, m_edit, m_backup, m_delete})
        actions->addWidget(b);
    actions->addWidget(m_alsoICloud);
    actions->addStretch();
    column->addLayout(actions);

    connect(newProject, &QPushButton::clicked, this, [this] { m_callbacks.onNewProject(); });
    connect(import, &QPushButton::clicked, this, [this] { m_callbacks.onImportProject(); });
    connect(restore, &QPushButton::clicked, this, [this] { m_callbacks.onRestoreICloud(); });
    connect(settings, &QPushButton::clicked, this, [this] { m_callbacks.onSettings(); });
    // Wraps a call so that it gets the project selected at the moment of the click, not the one
    // selected when the connection was made. With nothing selected the click does nothing.
    auto withSelected = [this](auto call) {
        return [this, call] {
            if (auto project = selected())
                call(project);
        };
    };
    connect(m_open, &QPushButton::clicked, this, withSelected([this](auto p) { m_callbacks.onOpen(p); }));
    // The signal's item is ignored: activating a row makes it current, so selected finds the same
    // project.
    connect(m_list, &QListWidget::itemActivated, this, withSelected([this](auto p) { m_callbacks.onOpen(p); }));
    connect(m_edit, &QPushButton::clicked, this, withSelected([this](auto p) { m_callbacks.onEdit(p); }));
    connect(m_backup, &QPushButton::clicked, this, withSelected([this](auto p) { m_callbacks.onBackupProject(p); }));
    connect(m_delete, &QPushButton::clicked, this, &ProjectBrowserStandIn::confirmDelete);
    // A new current row does not alter the list, so sync then only refreshes what is visible.
    connect(m_list, &QListWidget::currentRowChanged, this, &ProjectBrowserStandIn::sync);
    connect(&m_root, &RootView::changed, this, &ProjectBrowserStandIn::sync);
    sync();
}

// Null when there is no current row, so callers test the result before using it.
std::shared_ptr<Project> ProjectBrowserStandIn::selected() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? m_root.project(item->data(Qt::UserRole).toUuid()) : nullptr;
}

// Compares the rows with the projects by count, id, name and order, and refills the list only when
// something differs; an unchanged list keeps its rows. Visibility is set on every run.
void ProjectBrowserStandIn::sync()
{
    const auto &projects = m_root.projects();
    // With 2 rows and 3 projects this is already false and the loop is skipped, so item(i) is
    // never asked for a row that is not there.
    bool same = m_list->count() == projects.size();
    for (int i = 0; same && i < projects.size(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        same = item->data(Qt::UserRole).toUuid() == projects.at(i)->id() && item->text() == projects.at(i)->name();
    }
    if (!same) {
        // Clearing and refilling would emit currentRowChanged, which runs sync again on a half
        // filled list. The block lasts to the end of this branch.
        const QSignalBlocker block(m_list);
        // Read before clear, which deletes the items. It is a null id when no row was current.
        const QUuid current = m_list->currentItem() ? m_list->currentItem()->data(Qt::UserRole).toUuid() : QUuid();
        m_list->clear();
        for (const auto &project : projects) {
            // Passing the list as parent also appends the item, so rows follow the order of the
            // projects.
            auto *item = new QListWidgetItem(project->name(), m_list);
            item->setData(Qt::UserRole, project->id());
            if (project->id() == current)
                m_list->setCurrentItem(item);
        }
        // The project that was selected is gone, or none was selected before. With A, B and C in
        // the list and B deleted, the selection goes to A.
        if (!m_list->currentItem() && m_list->count() > 0)
            m_list->setCurrentRow(0);
    }
    const bool any = !projects.isEmpty();
    m_list->setVisible(any);
    m_empty->setVisible(!any);
    // Asked only after the refill, so it reflects the new selection and not the old one.
    const bool chosen = selected() != nullptr;
    // The list in braces needs a single element type, hence the casts to QWidget.
    for (QWidget *w : {static_cast<QWidget *>(m_open), static_cast<QWidget *>(m_edit),
             static_cast<QWidget *>(m_backup), static_cast<QWidget *>(m_delete),
             static_cast<QWidget *>(m_alsoICloud)})
        w->setVisible(chosen);
}

void ProjectBrowserStandIn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    AppBackground::paint(painter, rect());
}

// Settles what will be deleted before asking. The lambda holds the project through a shared
// pointer, so the answer applies to this project even if the selection moves or the list is
// refilled while the alert is open.
void ProjectBrowserStandIn::confirmDelete()
{
    auto project = selected();
    if (!project)
        return;
    // Read now, so the answer carries the choice as it stood when Delete was pressed.
    const bool alsoICloud = m_alsoICloud->isChecked();
    confirmDeletion(this,
        tr("Delete \"%1\"?").arg(project->name()),
        tr("Removes this project and all its files from this device: every screenshot and preview, every release, "
           "per-screen templates and headlines, and the icon."),
        tr("Delete"), [this, project, alsoICloud] { m_callbacks.onDelete(project, alsoICloud); });
}
