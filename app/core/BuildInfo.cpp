/*
 * Turns macros set by the build into typed values, and stops compilation if one of them is not
 * defined.
 */
#include "app/core/BuildInfo.h"

#if !defined(BREVANO_VERSION) || !defined(BREVANO_BUILD_NUMBER) || !defined(BREVANO_ANALYTICS_PROJECT_KEY)             \
    || !defined(BREVANO_APP_STORE_ID) || !defined(BREVANO_APP_ID) || !defined(BREVANO_ENABLE_GOOGLE)                   \
    || !defined(BREVANO_RELEASE_AUTOMATION)
#error "the build settings come from app/CMakeLists.txt"
#endif

namespace BuildInfo {

QString version()
{
    // QStringLiteral needs a literal, so the macro must expand to quoted text, as the other text
    // settings must.
    return QStringLiteral(BREVANO_VERSION);
}

QString build()
{
    return QStringLiteral(BREVANO_BUILD_NUMBER);
}

QString analyticsProjectKey()
{
    return QStringLiteral(BREVANO_ANALYTICS_PROJECT_KEY);
}

QString appStoreIdentifier()
{
    return QStringLiteral(BREVANO_APP_STORE_ID);
}

QString applicationId()
{
    return QStringLiteral(BREVANO_APP_ID);
}

bool enableGoogleDefault()
{
    // The macro must expand to a number: 0 gives false, anything else true.
    return BREVANO_ENABLE_GOOGLE != 0;
}

bool releaseAutomationDefault()
{
    return BREVANO_RELEASE_AUTOMATION != 0;
}

} // namespace BuildInfo
