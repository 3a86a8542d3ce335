#pragma once

#include "Internal.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace vandrel {

// Code-signing entitlements exist only on the maker's original platform. Here no process holds
// any, so every lookup answers "absent" and the callers take their "not entitled" paths; the
// checks themselves are kept so their rules stay in one place.
inline constexpr const char *kDebugEntitlement = "com.apple.security.get-task-allow";
inline constexpr const char *kICloudContainersEntitlement = "com.apple.developer.icloud-container-identifiers";
inline constexpr const char *kICloudServicesEntitlement = "com.apple.developer.icloud-services";

// The running process's value for an entitlement; an invalid QVariant when it has none.
VANDREL_INTERNAL QVariant entitlementValue(const char *key);

// A Boolean true, or a number whose Boolean value is true.
VANDREL_INTERNAL bool entitlementIsTrue(const QVariant &value);

// Whether the two iCloud entitlement values allow CloudKit for `container`.
VANDREL_INTERNAL bool isCloudKitContainerEntitled(
    const QString &container, const QVariant &containerIdentifiers, const QVariant &services);

} // namespace vandrel
