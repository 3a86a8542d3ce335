#include "app/ui/core/RootViewScreens.h"

#include "app/model/LocaleCode.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/Release.h"
#include "app/ui/core/ProjectBrowserStandIn.h"
#include "app/ui/core/RootView.h"
#include "app/ui/settings/SettingsView.h"
#include "app/ui/import/ImportFromStoreSheet.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandFieldLabel.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    return KitLabels::make(text, TextStyle::title2, BrandPalette::textPrimary, QFont::Bold, parent);
}

QLabel *note(const QString &text, QWidget *parent)
{
    return KitLabels::wrapping(text, TextStyle::callout, BrandPalette::textSecondary, std::nullopt, parent);
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    return new BrandFieldLabel(text, parent);
}

// The confirming button of a page is the primary one (and Return's); the others are secondary.
QPushButton *button(const QString &name, const QString &title, QWidget *parent, bool primary = false)
{
    QPushButton *b = primary ? static_cast<QPushButton *>(new BrandButton(title, BrandButtonStyle {}, parent))
                             : new BrandSecondaryButton(title, false, parent);
    b->setObjectName(name);
    b->setDefault(primary);
    return b;
}

// A column with a header row (title and trailing buttons) and a body.
struct Page
{
    QWidget *widget;
    QVBoxLayout *body;
    QHBoxLayout *footer;
};

Page page(const QString &name, const QString &title)
{
    auto *widget = new AppBackground();
    widget->setObjectName(name);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);
    column->addWidget(heading(title, widget));
    auto *body = new QVBoxLayout();
    body->setSpacing(12);
    column->addLayout(body);
    column->addStretch();
    auto *footer = new QHBoxLayout();
    footer->addStretch();
    column->addLayout(footer);
    return {widget, body, footer};
}

QWidget *editorStandIn(const RootViewScreens::Context &context, std::shared_ptr<Project> project)
{
    Page p = page(QStringLiteral("projectEditor"), project->name());
    p.body->addWidget(note(QObject::tr("The project editor opens here."), p.widget));
    QPushButton *back = button(QStringLiteral("back"), QObject::tr("Back to Projects"), p.widget);
    p.footer->insertWidget(0, back);
    RootView *root = &context.root;
    QObject::connect(back, &QPushButton::clicked, root, &RootView::goBack);
    return p.widget;
}

QWidget *settingsTabStandIn(const RootViewScreens::Context &, std::shared_ptr<Project> project, std::function<void()>)
{
    auto *widget = new QWidget();
    widget->setObjectName(QStringLiteral("projectSettingsTab"));
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(16, 8, 16, 8);
    column->addWidget(fieldLabel(QObject::tr("Name"), widget));
    auto *name = new QLineEdit(project->name(), widget);
    name->setObjectName(QStringLiteral("projectName"));
    column->addWidget(name);
    column->addStretch();
    std::weak_ptr<Project> weak = project;
    QObject::connect(name, &QLineEdit::textEdited, widget, [weak](const QString &text) {
        if (auto p = weak.lock(); p && !text.trimmed().isEmpty()) {
            p->setName(text);
            p->setUpdatedAt(QDateTime::currentDateTimeUtc());
        }
    });
    return widget;
}

QWidget *wizardStandIn(const RootViewScreens::Context &context, std::function<void(std::shared_ptr<Project>)> onCreate)
{
    Page p = page(QStringLiteral("newProjectWizard"), QObject::tr("New Project"));
    p.body->addWidget(fieldLabel(QObject::tr("App name"), p.widget));
    auto *name = new QLineEdit(p.widget);
    name->setObjectName(QStringLiteral("appName"));
    p.body->addWidget(name);
    QPushButton *cancel = button(QStringLiteral("cancel"), QObject::tr("Cancel"), p.widget);
    QPushButton *create = button(QStringLiteral("create"), QObject::tr("Create"), p.widget, true);
    create->setEnabled(false);
    p.footer->addWidget(cancel);
    p.footer->addWidget(create);
    QObject::connect(name, &QLineEdit::textChanged, create,
        [create](const QString &text) { create->setEnabled(!text.trimmed().isEmpty()); });
    QObject::connect(cancel, &QPushButton::clicked, p.widget, context.dismiss);
    QObject::connect(create, &QPushButton::clicked, p.widget, [name, onCreate, dismiss = context.dismiss] {
        const LocaleCode english(QStringLiteral("en-US"));
        onCreate(Project::make(name->text().trimmed(), {TargetPlatform::ios}, {english}, english, QString()));
        dismiss();
    });
    return p.widget;
}

QCoro::Task<void> restoreSelected(QPointer<QWidget> widget, RootView *root, QList<QUuid> ids,
    std::function<void(bool)> onFinish, QLabel *status, QPushButton *restore)
{
    int restored = 0;
    for (const QUuid &id : ids) {
        try {
            auto restoring = ICloudVault::restore(id, root->context());
            co_await std::move(restoring);
            ++restored;
        } catch (const std::exception &) {
            // Counted below; the sheet stays open when nothing came back.
        }
        if (!widget)
            co_return;
    }
    if (restored > 0) {
        onFinish(true);
        co_return;
    }
    status->setText(QObject::tr("Nothing could be restored. Check the vault folder and try again."));
    restore->setEnabled(true);
}

QWidget *restoreStandIn(const RootViewScreens::Context &context, QList<ICloudVault::VaultedProject> vaulted,
    QString cancelTitle, std::function<void(bool)> onFinish, QSet<QUuid> selection)
{
    Page p = page(QStringLiteral("restoreFromICloud"), QObject::tr("Restore Projects"));
    QList<QPair<QUuid, QCheckBox *>> boxes;
    for (const auto &backup : vaulted) {
        auto *box = new QCheckBox(backup.name, p.widget);
        box->setChecked(selection.contains(backup.id));
        p.body->addWidget(box);
        boxes.append({backup.id, box});
    }
    QLabel *status = note(QString(), p.widget);
    status->setObjectName(QStringLiteral("status"));
    p.body->addWidget(status);
    QPushButton *cancel = button(QStringLiteral("cancel"), cancelTitle, p.widget);
    QPushButton *restore = button(QStringLiteral("restore"), QObject::tr("Restore"), p.widget, true);
    p.footer->addWidget(cancel);
    p.footer->addWidget(restore);
    QObject::connect(cancel, &QPushButton::clicked, p.widget, [onFinish] { onFinish(false); });
    RootView *root = &context.root;
    QWidget *widget = p.widget;
    QObject::connect(restore, &QPushButton::clicked, widget, [=] {
        QList<QUuid> ids;
        for (const auto &[id, box] : boxes) {
            if (box->isChecked())
                ids << id;
        }
        if (ids.isEmpty())
            return;
        restore->setEnabled(false);
        status->setText(QObject::tr("Restoring\u2026"));
        restoreSelected(widget, root, ids, onFinish, status, restore);
    });
    return p.widget;
}

} // namespace

RootViewScreens RootViewScreens::standIns()
{
    RootViewScreens screens;
    screens.projectBrowser = makeProjectBrowserStandIn;
    screens.projectEditor = editorStandIn;
    screens.projectSettings = settingsTabStandIn;
    screens.newProjectWizard = wizardStandIn;
    screens.importFromStore = makeImportFromStoreSheet;
    screens.restoreFromICloud = restoreStandIn;
    screens.settings = makeSettingsWindowChrome;
    return screens;
}

RootViewScreens RootViewScreens::completed() const
{
    const RootViewScreens fallback = standIns();
    RootViewScreens screens = *this;
    auto fill = [](auto &factory, const auto &standIn) {
        if (!factory)
            factory = standIn;
    };
    fill(screens.projectBrowser, fallback.projectBrowser);
    fill(screens.projectEditor, fallback.projectEditor);
    fill(screens.projectSettings, fallback.projectSettings);
    fill(screens.newProjectWizard, fallback.newProjectWizard);
    fill(screens.importFromStore, fallback.importFromStore);
    fill(screens.restoreFromICloud, fallback.restoreFromICloud);
    fill(screens.settings, fallback.settings);
    return screens;
}
