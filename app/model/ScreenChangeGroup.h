#pragma once

#include "app/model/LiveScreenshot.h"
#include "app/model/LocaleCode.h"
#include "app/model/ScreenAction.h"
#include "app/model/ScreenChange.h"
#include "app/model/TargetPlatform.h"

#include <QList>
#include <QString>
#include <QUrl>

// The reviewed plan for one slot of one platform and locale, carried from the screen review to
// the store uploaders. `files`, `changes` and `actions` are indexed by screen position.
struct ScreenChangeGroup
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    // The store's name of the slot (an App Store display type or a Google Play image type).
    QString slot;
    // The local screenshot files (file URLs), in screen order.
    QList<QUrl> files;
    QList<ScreenChange> changes;
    QList<ScreenAction> actions;
    // The slot's live screenshots, in store order.
    QList<LiveScreenshot> live;
};
