#pragma once

#include <QString>

// Values fixed when the program is built (see app/CMakeLists.txt).
namespace BuildInfo {

// The program's version, "major.minor.patch" from the CMake project version.
QString version();
// The build number.
QString build();
// The analytics project key: a six-character prefix and 32 lower-case hexadecimal digits.
QString analyticsProjectKey();
// The decimal identifier of the application in the App Store.
QString appStoreIdentifier();
// The application's reverse-DNS id: the name of its desktop entry and of its icon.
QString applicationId();
// Defaults of the remote switches "enable_google" and "release_automation_enabled".
bool enableGoogleDefault();
bool releaseAutomationDefault();

} // namespace BuildInfo
