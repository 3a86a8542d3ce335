/*
 * Maps each ingest stream to its wire name and back, with the reverse lookup going through the
 * forward one so the two cannot disagree.
 */
#include "IngestStream.h"

namespace vandrel {

QString rawValue(IngestStream stream)
{
    switch (stream) {
    case IngestStream::events:
        return QStringLiteral("events");
    case IngestStream::revenue:
        return QStringLiteral("revenue");
    case IngestStream::crashes:
        return QStringLiteral("crashes");
    case IngestStream::networkRequests:
        return QStringLiteral("network_requests");
    }
    return {};
}

std::optional<IngestStream> ingestStreamFromRaw(const QString &raw)
{
    // Matching is exact and case-sensitive: "revenue" is found, "Revenue" gives nothing.
    for (const IngestStream stream : allIngestStreams) {
        if (rawValue(stream) == raw)
            return stream;
    }
    return std::nullopt;
}

} // namespace vandrel
