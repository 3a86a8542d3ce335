#pragma once

#include "app/model/LocaleCode.h"
#include "app/model/ReleaseStatus.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class Release;

// One release as `project.json` carries it, nested in its project's `releases`.
struct ReleaseBackup
{
    QUuid id;
    QString version;
    std::optional<QString> buildNumber;
    std::optional<QString> appStoreVersion;
    std::optional<QString> appStoreBuildNumber;
    std::optional<QString> playStoreVersion;
    std::optional<QString> playStoreBuildNumber;
    QMap<LocaleCode, QString> whatsNew;
    bool whatsNewSeparated = false;
    QMap<LocaleCode, QString> whatsNewPlay;
    QMap<LocaleCode, QString> promoText;
    std::optional<QUuid> templateID;
    ReleaseStatus status = ReleaseStatus::draft;
    QDateTime createdAt;
    QDateTime updatedAt;
    // Written only when present; files without it read as "none". Carried so a backup keeps the
    // per-device versions and texts of a release; other readers ignore the key.
    std::optional<QByteArray> appleDevicePlansData; // the release's own encoded device plans

    static ReleaseBackup capture(const Release &release);
    // A new release (fresh id) with the carried values; not inserted and not linked to a project.
    std::shared_ptr<Release> makeRelease() const;

    QJsonObject encode() const;
    // Throws JsonDecodeError.
    static ReleaseBackup decode(const QJsonValue &value);
};
