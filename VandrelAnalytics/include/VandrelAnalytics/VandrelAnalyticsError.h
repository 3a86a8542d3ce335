#pragma once

#include "VandrelAnalytics/Export.h"

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

// An error type offered to callers of the framework; no operation of the framework raises it.
class VANDREL_EXPORT VandrelAnalyticsError : public std::exception
{
public:
    enum class Kind { network, server, notConfigured };

    static VandrelAnalyticsError network(const std::optional<QString> &message = std::nullopt);
    static VandrelAnalyticsError server(int httpStatus, const std::optional<QString> &body = std::nullopt);
    static VandrelAnalyticsError notConfigured();

    Kind kind() const noexcept { return m_kind; }
    std::optional<int> httpStatus() const noexcept { return m_status; }
    // The text shown, for example "Server error (503): no body."
    QString description() const;
    const char *what() const noexcept override;

private:
    VandrelAnalyticsError(Kind kind, std::optional<int> status, QString description);

    Kind m_kind;
    std::optional<int> m_status;
    QString m_description;
    QByteArray m_what;
};
