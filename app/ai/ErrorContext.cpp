/*
 * Collects what is known about a failed action and renders it as labelled lines, leaving out
 * details without a value.
 */
#include "app/ai/ErrorContext.h"

#include <QStringList>

ErrorContext::ErrorContext(QString task, std::optional<QString> service, std::optional<QString> platform,
    const QList<std::pair<QString, QString>> &details)
    : task(std::move(task))
    , service(std::move(service))
    , platform(std::move(platform))
{
    for (const auto &[label, value] : details) {
        // `this->` is needed because the parameter hides the field of the same name.
        if (!value.trimmed().isEmpty())
            this->details.append({label, value});
    }
}

QString ErrorContext::summary() const
{
    QStringList lines {QStringLiteral("What the user was doing: ") + task};
    // Tested for being set, not for being blank: an empty service still gets its line.
    if (service)
        lines << QStringLiteral("Service that returned the error: ") + *service;
    if (platform)
        lines << QStringLiteral("Platform: ") + *platform;
    for (const Detail &detail : details)
        lines << detail.label + QStringLiteral(": ") + detail.value;
    return lines.join(u'\n');
}
