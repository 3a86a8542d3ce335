#pragma once

#include "Internal.h"

#include <QString>
#include <array>
#include <optional>

namespace vandrel {

// The four streams of the back end; the raw value is the wire name sent as p_stream.
enum class IngestStream { events, revenue, crashes, networkRequests };

inline constexpr std::array<IngestStream, 4> allIngestStreams {
    IngestStream::events, IngestStream::revenue, IngestStream::crashes, IngestStream::networkRequests};

VANDREL_INTERNAL QString rawValue(IngestStream stream);
VANDREL_INTERNAL std::optional<IngestStream> ingestStreamFromRaw(const QString &raw);

} // namespace vandrel
