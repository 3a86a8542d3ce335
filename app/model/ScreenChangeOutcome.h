#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/PublishedScreens.h"
#include "app/model/ScreenSync.h"
#include "app/model/TargetPlatform.h"

#include <QList>
#include <QString>

// What one store slot holds after an upload; the publish run rewrites the slot's
// published-screens record from it. `shots` and `order` run in parallel: element i of both
// describes the i-th screenshot of the slot.
struct ScreenChangeOutcome
{
    TargetPlatform platform = TargetPlatform::ios;
    LocaleCode locale;
    QString slot;
    QList<PublishedScreens::Shot> shots;
    QList<ScreenSync::Slot> order;
};
