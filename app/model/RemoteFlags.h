#pragma once

#include <QString>
#include <functional>
#include <optional>

// The remote-configuration switches the data model reads (for example "enable_google"). The
// model cannot reach the remote-configuration client, which lives above it, so the client
// installs a reader at start-up; until then, and for a key the reader does not know, every
// switch reads as off (the registered default).
class RemoteFlags
{
public:
    using Reader = std::function<std::optional<bool>(const QString &key)>;

    static void install(Reader reader);
    // Read at every call, never cached.
    static bool boolValue(const QString &key);
    static bool enableGoogle() { return boolValue(QStringLiteral("enable_google")); }
};
