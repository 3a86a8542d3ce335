/*
 * Builds the list and detail columns and keeps them in step with the model. Buttons, rows and
 * menus call the model, whose changed() signal leads back to sync(), so the views are updated in
 * one place. sync() rebuilds the rows only when the ids, their order or the selection differ from
 * the last build, and otherwise refreshes them in place. The open editor likewise stays while its
 * release remains selected. Replaced rows and editors are deleted through the event loop, since
 * the call may have started in one of them.
 */
#include "app/ui/releases/ReleasesTabWidget.h"

#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandEmptyState.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/MediaParts.h"
#include "app/ui/kit/SymbolIcon.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/releases/ReleaseEditorWidget.h"
#include "app/ui/releases/ReleaseRow.h"
#include "app/ui/releases/ReleasesTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

ReleasesTabWidget::ReleasesTabWidget(ReleasesTab *model, ReleaseEditor::Services editorServices, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_editorServices(std::move(editorServices))
{
    setObjectName(QStringLiteral("releasesTab"));
    // Ownership passes to this widget, so the model is deleted with it. Callbacks that might run
    // later than that hold the model through a QPointer.
    m_model->setParent(this);
    auto *split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);

    auto *list = new QWidget(this);
    list->setObjectName(QStringLiteral("releasesList"));
    list->setFixedWidth(240);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 12, 12);
    header->addWidget(KitLabels::make(tr("Releases"), TextStyle::headline, BrandPalette::textPrimary, std::nullopt, list));
    header->addStretch(1);
    auto *add = new BrandSecondaryButton(tr("New"), false, list);
    add->setObjectName(QStringLiteral("newRelease"));
    add->setSymbol(QStringLiteral("plus"));
    add->setToolTip(tr("New Release"));
    connect(add, &QAbstractButton::clicked, this, [this] { m_model->addRelease(); });
    header->addWidget(add);
    listColumn->addLayout(header);
    listColumn->addWidget(MediaParts::divider(list));

    // sync() switches these pages by number: the rows must be added first (0) and the note for an
    // empty list second (1).
    m_listStack = new QStackedWidget(list);
    auto *scroll = new QScrollArea(m_listStack);
    scroll->setObjectName(QStringLiteral("releaseRows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_rows = new QWidget(scroll);
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(8, 2, 8, 2);
    m_rowsLayout->setSpacing(4);
    scroll->setWidget(m_rows);
    m_listStack->addWidget(scroll);

    auto *empty = new QWidget(m_listStack);
    empty->setObjectName(QStringLiteral("noReleases"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto *box = new SymbolIcon(QStringLiteral("shippingbox"), BrandPalette::textTertiary, 22, empty);
    emptyColumn->addWidget(box, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(
        KitLabels::make(tr("No releases yet"), TextStyle::callout, BrandPalette::textSecondary, std::nullopt, empty), 0,
        Qt::AlignHCenter);
    auto *first = new BrandButton(tr("Create First Release"), BrandButtonStyle {.compact = true}, empty);
    first->setObjectName(QStringLiteral("createFirstRelease"));
    connect(first, &QAbstractButton::clicked, this, [this] { m_model->addRelease(); });
    emptyColumn->addWidget(first, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_listStack->addWidget(empty);
    listColumn->addWidget(m_listStack, 1);
    split->addWidget(list);

    split->addWidget(MediaParts::divider(this, Qt::Vertical));

    m_detail = new QStackedWidget(this);
    // This page stays in the stack for good, while sync() adds and drops the editor beside it.
    m_pick = new BrandEmptyState(QStringLiteral("shippingbox"), tr("Pick a release"),
        tr("Each release owns its own What's New text and (Apple-only) Promotional Text per locale."), {}, {}, {},
        m_detail);
    m_pick->setObjectName(QStringLiteral("pickRelease"));
    m_detail->addWidget(m_pick);
    split->addWidget(m_detail, 1);

    connect(m_model, &ReleasesTab::changed, this, &ReleasesTabWidget::sync);
    // The model may already hold releases, and no signal will come for those, so the first fill is
    // done by hand.
    sync();
}

void ReleasesTabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // May select the newest release, which comes back through changed() and opens its editor.
    // Later show events leave an existing selection alone.
    m_model->listShown();
}

QMenu *ReleasesTabWidget::rowMenu(const std::shared_ptr<Release> &release, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (const ReleaseStatus status : ReleasesTab::offeredStatuses()) {
        QAction *mark = menu->addAction(ReleasesTab::markTitle(status));
        // The status the release already has is shown but cannot be picked again.
        mark->setEnabled(release->status() != status);
        // The action keeps its own shared pointer, so the release outlives a row that is replaced
        // while the menu is open.
        connect(mark, &QAction::triggered, this, [this, release, status] { m_model->markStatus(*release, status); });
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(tr("Delete Release"));
    remove->setObjectName(QStringLiteral("deleteRelease"));
    connect(remove, &QAction::triggered, this, [this, release] { confirmDelete(release); });
    return menu;
}

void ReleasesTabWidget::confirmDelete(const std::shared_ptr<Release> &release)
{
    // The answer may come after the tab is gone, so the model is checked before use. The captured
    // shared pointer keeps the release alive until then.
    QPointer<ReleasesTab> model(m_model);
    AlertPresenter::present(this, m_model->deleteQuestion(*release), [model, release](int button) {
        if (model && button == 0)
            model->deleteRelease(release);
    });
}

void ReleasesTabWidget::rebuildRows()
{
    // A row's own click or menu may have caused this: the old rows leave now and are deleted once
    // control is back in the event loop.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        // The closing stretch is an item without a widget. takeAt() hands over the item, which
        // must be deleted apart from the widget it held.
        if (QWidget *widget = item->widget()) {
            // Out of the layout, the row is still a child of m_rows and would show among the new
            // rows until it is deleted.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto selected = m_model->selectedReleaseID();
    for (const auto &release : m_model->sortedReleases()) {
        // Comparing an empty optional with an id gives false, so without a selection no row is
        // highlighted.
        auto *row = new ReleaseRow(release, selected == release->id(), m_rows);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QAbstractButton::clicked, this, [this, release] { m_model->selectRelease(*release); });
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, release](const QPoint &at) {
            // The menu is a child of its row and goes with it if a rebuild replaces the row;
            // otherwise it deletes itself on closing.
            QMenu *menu = rowMenu(release, row);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(row->mapToGlobal(at));
        });
        m_rowsLayout->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    m_rowsLayout->addStretch(1);
}

void ReleasesTabWidget::sync()
{
    const auto releases = m_model->sortedReleases();
    // The ids are kept in list order, so a mere change of order also counts as a difference.
    QList<QUuid> ids;
    for (const auto &release : releases)
        ids.append(release->id());
    const auto selection = m_model->selectedReleaseID();
    // A change of selection needs a rebuild too, because a ReleaseRow takes its highlight in the
    // constructor and has no way to change it. On the first call with no releases and no selection
    // nothing differs, and the empty layout is already right.
    if (ids != m_rowIDs || selection != m_rowSelection) {
        m_rowIDs = ids;
        m_rowSelection = selection;
        rebuildRows();
    } else {
        // Status, version or build may have changed; refreshing in place keeps the rows and their
        // keyboard focus.
        for (ReleaseRow *row : m_rows->findChildren<ReleaseRow *>())
            row->sync();
    }
    m_listStack->setCurrentIndex(releases.isEmpty() ? 1 : 0);

    const auto release = m_model->selectedRelease();
    // Reached without a selection and also when the selected id is no longer in the project.
    if (!release) {
        if (m_editor) {
            m_editor->deleteLater();
            // The QPointer clears itself only once the widget is really deleted, so it is reset
            // here to keep editor() from returning the outgoing one.
            m_editor = nullptr;
        }
        m_detail->setCurrentWidget(m_pick);
        return;
    }
    // Changes to the open release lead here as well; a new editor each time would lose the focus
    // and the cursor position.
    if (m_editor && m_editor->model()->release()->id() == release->id())
        return;
    if (m_editor)
        m_editor->deleteLater();
    // When the tab is destroyed its children go in order, the model before the editor, so the
    // callback has to check that the model still exists.
    QPointer<ReleasesTab> model(m_model);
    auto *editor = new ReleaseEditor(release, m_model->project(),
        [model] {
            if (model)
                model->clearSelection();
        },
        m_editorServices);
    m_editor = new ReleaseEditorWidget(editor, m_detail);
    m_detail->addWidget(m_editor);
    m_detail->setCurrentWidget(m_editor);
}
