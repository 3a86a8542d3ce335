#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <optional>

// A short notice when GitHub's build service (the "Actions" component) is in trouble, read from
// GitHub's public status summary. Never fails: any problem means no notice.
namespace GitHubStatus {

struct Notice
{
    QString title;
    std::optional<QString> detail;

    friend bool operator==(const Notice &, const Notice &) = default;
};

QUrl statusPageURL();
QCoro::Task<std::optional<Notice>> fetchNotice();
std::optional<Notice> noticeFromSummary(const QJsonObject &summary);
bool incidentAffectsActions(const QJsonObject &incident);

} // namespace GitHubStatus
