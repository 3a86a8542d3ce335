#include "VandrelAnalytics/VandrelAnalytics.h"

namespace VandrelAnalytics {

QString frameworkVersion()
{
    return QStringLiteral("1.0.0");
}

} // namespace VandrelAnalytics
