/*
 * Builds the library's exceptions through one constructor, which each factory calls with its kind,
 * optional status and finished text. The text is kept twice, as QString and as UTF-8 bytes for
 * what().
 */
#include "VandrelAnalytics/VandrelAnalyticsError.h"

VandrelAnalyticsError::VandrelAnalyticsError(Kind kind, std::optional<int> status, QString description)
    : m_kind(kind)
    , m_status(status)
    , m_description(std::move(description))
    , m_what(m_description.toUtf8())
{ }

VandrelAnalyticsError VandrelAnalyticsError::network(const std::optional<QString> &message)
{
    return {Kind::network, std::nullopt,
        QStringLiteral("Network error: %1.").arg(message.value_or(QStringLiteral("unknown")))};
}

VandrelAnalyticsError VandrelAnalyticsError::server(int httpStatus, const std::optional<QString> &body)
{
    // The body is inserted last, so a "%1" inside it stays as it is. Status 503 without a body
    // gives "Server error (503): no body."
    return {Kind::server, httpStatus,
        QStringLiteral("Server error (%1): %2.").arg(httpStatus).arg(body.value_or(QStringLiteral("no body")))};
}

VandrelAnalyticsError VandrelAnalyticsError::notConfigured()
{
    return {
        Kind::notConfigured, std::nullopt, QStringLiteral("VandrelAnalytics not configured. Call configure() first.")};
}

QString VandrelAnalyticsError::description() const
{
    return m_description;
}

// The bytes were made in the constructor, so nothing is converted here; the pointer is valid while
// this error exists.
const char *VandrelAnalyticsError::what() const noexcept
{
    return m_what.constData();
}
