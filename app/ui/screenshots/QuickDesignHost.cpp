/*
 * Builds the card's model from the tab's present values and wires the two together in both
 * directions. The model's callbacks call into the tab, and the tab's changed signal pushes fresh
 * values into the model.
 */
#include "app/ui/screenshots/QuickDesignHost.h"

#include "app/ui/screenshots/QuickDesignCardWidget.h"
#include "app/ui/screenshots/ScreenshotsTab.h"

#include <QPointer>

QuickDesignCardWidget *makeQuickDesignCard(ScreenshotsTab &tab, ModelContext *context, QuickDesignCard::Services services)
{
    // The callbacks live in the model, which may outlast the tab. The pointer turns null when the
    // tab is destroyed, and each callback then does nothing.
    QPointer<ScreenshotsTab> owner(&tab);
    QuickDesignCard::Inputs inputs;
    inputs.slots = tab.deviceSlots();
    inputs.locale = tab.locale();
    inputs.firstFreeScreen = tab.firstFreeScreen();
    inputs.maxScreens = tab.maxScreens();
    inputs.refreshToken = tab.refreshToken();
    inputs.onChange = [owner] {
        if (owner)
            owner->refresh();
    };
    inputs.onSelectScreen = [owner](int screen) {
        if (owner)
            owner->selectScreen(screen);
    };
    inputs.onPendingChanged = [owner](bool pending) {
        if (owner)
            owner->setQuickDesignPending(pending);
    };
    inputs.onStartOver = [owner] {
        if (owner)
            owner->startOver();
    };
    auto *model = new QuickDesignCard(tab.project(), context, std::move(inputs), std::move(services));
    auto *widget = new QuickDesignCardWidget(model);
    // With the model as context, the connection ends when the model is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(&tab, &ScreenshotsTab::changed, model, [owner, model] {
        if (!owner)
            return;
        model->setSlots(owner->deviceSlots(), owner->maxScreens());
        model->setLocale(owner->locale());
        model->setFirstFreeScreen(owner->firstFreeScreen());
        model->setRefreshToken(owner->refreshToken());
    });
    return widget;
}
