#pragma once

#include "Defaults.h"
#include "Internal.h"

#include <QString>
#include <functional>
#include <optional>
#include <variant>

namespace vandrel {

enum class ICloudIdentityError { notEntitled, noAccount, unavailable };

// Asks the cloud account service for the current user's record name in a container.
class VANDREL_INTERNAL ICloudUserRecordFetching
{
public:
    using Result = std::variant<QString, ICloudIdentityError>;
    virtual ~ICloudUserRecordFetching();
    // `done` runs later on the calling thread's event loop.
    virtual void fetchUserRecordName(const QString &container, std::function<void(Result)> done) = 0;
};

// No cloud account service exists on this platform and no process holds the iCloud entitlements,
// so every lookup takes the not-entitled path: no identity, and the stale cache is cleared.
class VANDREL_INTERNAL CloudKitUserRecordFetcher final : public ICloudUserRecordFetching
{
public:
    void fetchUserRecordName(const QString &container, std::function<void(Result)> done) override;
};

VANDREL_INTERNAL bool isCloudKitContainerEntitled(const QString &container);
// SHA-256 of the UTF-8 bytes, as 64 lower-case hexadecimal digits.
VANDREL_INTERNAL QString sha256Hex(const QString &text);
// The cached digest when it belongs to `container`.
VANDREL_INTERNAL std::optional<QString> cachedICloudId(const QString &container, const Defaults &defaults);

} // namespace vandrel
