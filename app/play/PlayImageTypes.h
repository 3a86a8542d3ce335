#pragma once

#include "app/model/TargetPlatform.h"

#include <QStringList>

// The Google Play image types a platform's screenshots go to, in order; none for Apple platforms.
QStringList playImageTypes(TargetPlatform platform);
