#include "app/ui/core/RootViewScreens.h"

#include "app/model/Project.h"
#include "app/ui/core/RootView.h"
#include "app/ui/import/ImportFromStoreSheet.h"
#include "app/ui/projects/ProjectScreens.h"
#include "app/ui/kit/AppBackground.h"
#include "app/ui/kit/BrandButton.h"
#include "app/ui/kit/BrandPalette.h"
#include "app/ui/kit/KitLabels.h"

#include <QHBoxLayout>
#include <QLabel>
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

// The widget is made without a parent, so whoever receives it has to place it or delete it. The
// stretch after the body keeps the content at the top and the footer at the bottom; the one inside
// the footer pushes its buttons to the trailing side.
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

QWidget *settingsStandIn(const RootViewScreens::Context &, std::function<void()> onDone)
{
    Page p = page(QStringLiteral("settingsChrome"), QObject::tr("Settings"));
    p.body->addWidget(note(QObject::tr("Store keys, GitHub accounts and preferences are set here."), p.widget));
    QPushButton *done = button(QStringLiteral("done"), QObject::tr("Done"), p.widget, true);
    p.footer->addWidget(done);
    // The page is the connection's context, so the connection ends with the page. `onDone` is
    // called as it is and must hold a callable: an empty `std::function` throws when called.
    QObject::connect(done, &QPushButton::clicked, p.widget, onDone);
    return p.widget;
}

} // namespace

RootViewScreens RootViewScreens::standIns()
{
    // The project screens are real; the parts of other areas they place start empty.
    RootViewScreens screens = ProjectScreens::install({});
    screens.importFromStore = makeImportFromStoreSheet;
    screens.settings = settingsStandIn;
    return screens;
}

RootViewScreens RootViewScreens::completed() const
{
    const RootViewScreens fallback = standIns();
    RootViewScreens screens = *this;
    // Generic, because the factories differ in signature. A set with just `settings` filled keeps
    // that one and takes the others from the fallback; a factory empty in both stays empty.
    auto fill = [](auto &factory, const auto &standIn) {
        if (!factory)
            factory = standIn;
    };
    // A factory added to the struct needs its own line here, or `completed()` leaves it as the
    // caller had it.
    fill(screens.projectBrowser, fallback.projectBrowser);
    fill(screens.projectEditor, fallback.projectEditor);
    fill(screens.projectSettings, fallback.projectSettings);
    fill(screens.newProjectWizard, fallback.newProjectWizard);
    fill(screens.importFromStore, fallback.importFromStore);
    fill(screens.restoreFromICloud, fallback.restoreFromICloud);
    fill(screens.settings, fallback.settings);
    return screens;
}
