/*
 * Downloads GitHub's status summary and reduces it to at most one notice about Actions.
 * `fetchNotice` requests and parses the JSON, then hands the object to `noticeFromSummary`, which
 * prefers an unresolved incident and falls back to the state of the component. A failed request or
 * unreadable answer ends as no notice.
 */
#include "app/github/GitHubStatus.h"

#include "app/core/Telemetry.h"
#include "app/github/GitHubAppConfig.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace GitHubStatus {

namespace {

// A missing key or another type gives an empty array, so loops over it simply do not run.
QJsonArray arrayOf(const QJsonObject &object, QStringView key)
{
    return object.value(key).toArray();
}

QString title(const char *english)
{
    return QCoreApplication::translate("GitHubStatus", english);
}

} // namespace

QUrl statusPageURL()
{
    return GitHubAppConfig::statusPageURL();
}

QCoro::Task<std::optional<Notice>> fetchNotice()
{
    QUrl url = statusPageURL();
    // Replaces the whole path of the page's address and keeps its scheme and host.
    url.setPath(QStringLiteral("/api/v2/summary.json"));
    if (!url.isValid())
        co_return std::nullopt;
    HttpRequest request(url, "GET");
    request.timeout = std::chrono::seconds(60);
    std::optional<HttpResponse> response;
    try {
        auto task = Telemetry::data(request, nullptr);
        response = co_await std::move(task);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response->body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        co_return std::nullopt;
    co_return noticeFromSummary(document.object());
}

bool incidentAffectsActions(const QJsonObject &incident)
{
    // An incident without a readable status counts as still open.
    if (incident.value(u"status").isString() && incident.value(u"status").toString() == u"resolved")
        return false;
    // A listed component must be named exactly "Actions"; a single match is enough.
    for (const QJsonValue &component : arrayOf(incident, u"components")) {
        const QJsonValue name = component.toObject().value(u"name");
        if (name.isString() && name.toString() == u"Actions")
            return true;
    }
    // Without such a component the incident's title decides, with case respected: "Delays in
    // Actions" matches, "Delayed actions" does not.
    return incident.value(u"name").toString().contains(QLatin1String("Actions"), Qt::CaseSensitive);
}

std::optional<Notice> noticeFromSummary(const QJsonObject &summary)
{
    for (const QJsonValue &value : arrayOf(summary, u"incidents")) {
        const QJsonObject incident = value.toObject();
        if (!value.isObject() || !incidentAffectsActions(incident))
            continue;
        const QJsonValue name = incident.value(u"name");
        if (name.isString()) {
            Notice notice {name.toString(), std::nullopt};
            const QJsonArray updates = arrayOf(incident, u"incident_updates");
            // The emptiness check must come first, because `first()` needs an element. Without a
            // text body the notice has a title only.
            if (!updates.isEmpty() && updates.first().toObject().value(u"body").isString())
                notice.detail = updates.first().toObject().value(u"body").toString();
            return notice;
        }
        // A matching incident without a text name ends the search: later incidents are not tried,
        // and the component's state decides.
        break;
    }
    for (const QJsonValue &value : arrayOf(summary, u"components")) {
        const QJsonObject component = value.toObject();
        const QJsonValue name = component.value(u"name");
        if (!name.isString() || name.toString() != u"Actions")
            continue;
        const QJsonValue status = component.value(u"status");
        // An unreadable state is treated like a working service.
        if (!status.isString() || status.toString() == u"operational")
            return std::nullopt;
        const QString state = status.toString();
        if (state == u"degraded_performance")
            return Notice {title("GitHub says its build service is running slowly"), std::nullopt};
        if (state == u"partial_outage")
            return Notice {title("GitHub says its build service is partly down"), std::nullopt};
        if (state == u"major_outage")
            return Notice {title("GitHub says its build service is down"), std::nullopt};
        if (state == u"under_maintenance")
            return Notice {title("GitHub says its build service is under maintenance"), std::nullopt};
        // Any state not named above still gives a notice, in general words.
        return Notice {title("GitHub says its build service isn't working normally"), std::nullopt};
    }
    // Reached when the summary lists no component named "Actions".
    return std::nullopt;
}

} // namespace GitHubStatus
