/*
 * Shows one of two stacked pages, the version picker above a Git pane or an empty state, depending
 * on whether the model has a target release. The constructor lays out both pages once; after that
 * the model's changed signal drives one slot, which picks the page, refills the picker's menu and
 * replaces the pane when the target's id is no longer the one it was made for. A menu choice goes
 * to the model and shows here once the model emits changed.
 */
#include "app/ui/releases/UploadTabWidget.h"

#include "app/model/Release.h"
#include "app/ui/kit/BrandEmptyState.h"
#include "app/ui/kit/BrandMenuField.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"
#include "app/ui/kit/TextStyle.h"
#include "app/ui/releases/UploadTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

UploadTabWidget::UploadTabWidget(UploadTab *model, GitPaneFactory gitPane, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_gitPaneFactory(std::move(gitPane))
{
    setObjectName(QStringLiteral("uploadTab"));
    m_model->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 20, 20, 20);
    // The stretches 1, 100 and 1 give the column nearly all the width until it reaches its maximum
    // of 820; the rest is then split evenly. With 1000 pixels between the margins, about 90 stay
    // free on each side.
    centre->addStretch(1);
    m_page = new QWidget(page);
    m_page->setMaximumWidth(820);
    m_page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(m_page);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The titles wrap when narrow; the picker keeps its natural size.
    titles->addWidget(KitLabels::wrapping(
        tr("Upload a new version"), TextStyle::title3, BrandPalette::textPrimary, QFont::DemiBold, m_page));
    titles->addWidget(KitLabels::wrapping(tr("The version and build number come from What's New."), TextStyle::caption,
        BrandPalette::textSecondary, std::nullopt, m_page));
    header->addLayout(titles, 1);
    m_picker = new BrandMenuField(tr("Version"), m_page);
    m_picker->setObjectName(QStringLiteral("versionPicker"));
    m_picker->setCompact(true); // as tall as the pane's buttons, not a form's field
    m_picker->setSizePolicy(QSizePolicy::Fixed, m_picker->sizePolicy().verticalPolicy());
    header->addWidget(m_picker);
    m_column->addLayout(header);
    // Holds the header at the top while there is no pane; sync inserts the pane at index 1,
    // between the header and this stretch.
    m_column->addStretch(1);
    centre->addWidget(m_page, 100);
    centre->addStretch(1);
    scroll->setWidget(page);
    m_stack->addWidget(scroll);

    QPointer<UploadTab> owner(m_model);
    auto *empty = new BrandEmptyState(QStringLiteral("paperplane"), tr("Nothing to upload yet"),
        tr("Add a version in What's New first. Its version and build number are what gets uploaded."),
        {tr("Open What's New"),
            [owner] {
                if (owner)
                    owner->openWhatsNew();
            }},
        {}, {}, m_stack);
    empty->setObjectName(QStringLiteral("nothingToUpload"));
    m_stack->addWidget(empty);

    connect(m_model, &UploadTab::changed, this, &UploadTabWidget::sync);
    sync();
}

void UploadTabWidget::sync()
{
    const auto target = m_model->targetRelease();
    if (!target) {
        // The pane and its release id are left as they are, so the same pane is back if that
        // release becomes the target again.
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(0);
    m_picker->setValue(m_model->versionTitle(*target));
    QMenu *menu = m_picker->menu();
    menu->clear();
    for (const auto &release : m_model->sortedReleases()) {
        QAction *action = menu->addAction(m_model->versionTitle(*release));
        action->setCheckable(true);
        action->setChecked(release == target);
        connect(action, &QAction::triggered, m_model, [model = m_model, release] { model->choose(*release); });
    }
    if (m_pane && m_paneRelease == target->id())
        return;
    // A fresh pane for every target release: its state belongs to that release.
    if (m_pane) {
        // Deletion waits for the event loop, since sync may be running inside a call from the old
        // pane; hiding it and taking it out of the layout keeps it off the screen until then.
        m_pane->hide();
        m_column->removeWidget(m_pane);
        m_pane->deleteLater();
    }
    // The id is stored even when the factory gives no pane; m_pane is then null too, so the next
    // changed signal asks the factory again.
    m_paneRelease = target->id();
    m_pane = m_gitPaneFactory ? m_gitPaneFactory(m_model->project(), target) : nullptr;
    if (m_pane) {
        m_pane->setParent(m_page);
        m_column->insertWidget(1, m_pane);
    }
}
