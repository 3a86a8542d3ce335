#pragma once

#include "VandrelAnalytics/Export.h"

#include <QtCore/QString>

namespace VandrelAnalytics {

// The framework's own version text, sent with every batch.
VANDREL_EXPORT QString frameworkVersion();

} // namespace VandrelAnalytics
