#pragma once

#include "app/ui/screenshots/QuickDesignCard.h"

class ModelContext;
class QuickDesignCardWidget;
class ScreenshotsTab;

// The Quick Design card as the screenshots tab hosts it: the tab's device slots, language, first
// free screen, screen limit and refresh counter go in and follow the tab; the card's changes
// refresh the tab, a tile click selects the tab's screen, staged shots lock the tab's editor and
// the confirmed erase runs the tab's start over. For ScreenshotsTabWidget::Hosted:
//
//     hosted.quickDesignCard = [&context](ScreenshotsTab &tab) { return makeQuickDesignCard(tab, &context); };
QuickDesignCardWidget *makeQuickDesignCard(
    ScreenshotsTab &tab, ModelContext *context, QuickDesignCard::Services services = {});
