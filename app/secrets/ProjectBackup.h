#pragma once

#include "app/model/Listing.h"
#include "app/model/LocaleCode.h"
#include "app/model/Orientation.h"
#include "app/model/TargetPlatform.h"
#include "app/model/TemplateOverrides.h"
#include "app/secrets/ReleaseBackup.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class Project;

// The record of `project.json`: a whole project with its release history, outside the store.
// It holds no file content and no secret; linked credentials appear by id only. Readers ignore
// keys they do not know and read any `formatVersion` as this format.
struct ProjectBackup
{
    qint64 formatVersion = 1;
    QUuid id;
    QString name;
    std::optional<QString> iconRelativePath;
    // Read leniently: unknown platform names are skipped, duplicates kept.
    QList<TargetPlatform> platforms;
    std::optional<QString> bundleID;
    std::optional<QString> packageName;
    std::optional<QString> ascAppID;
    std::optional<QUuid> ascCredentialID;
    std::optional<QUuid> playCredentialID;
    QList<LocaleCode> locales;
    LocaleCode defaultLocale;
    std::optional<QUuid> templateID;
    std::optional<QMap<QString, QUuid>> templateIDByScreen;
    std::optional<QMap<QString, QString>> screenNames;
    std::optional<TemplateOverrides> templateOverrides;
    std::optional<QMap<QString, TemplateOverrides>> templateOverridesByDeviceScreen;
    std::optional<QMap<QString, QString>> headlineByScreenLocale;
    std::optional<QMap<QString, QString>> subtitleByScreenLocale;
    std::optional<QMap<QString, QString>> creativeLineByPlacementLocale;
    QString brief;
    // Read leniently: unknown pairs are skipped, a later pair for a platform wins. Always written
    // (null when absent).
    std::optional<QMap<TargetPlatform, Orientation>> platformOrientations;
    Listing listing;
    QDateTime createdAt;
    QDateTime updatedAt;
    QList<ReleaseBackup> releases;
    // Written only when present; files without it read as "none".
    std::optional<QMap<QString, QString>> marketingTextByScreenLocale;

    static ProjectBackup capture(const Project &project);
    // A new project with the carried values and no releases, not inserted: the stored id when
    // `keepStoredID`, else a fresh one; each platform once; `updatedAt` = `now`.
    std::shared_ptr<Project> makeProject(
        bool keepStoredID, const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    QJsonObject encode() const;
    // Throws JsonDecodeError.
    static ProjectBackup decode(const QJsonObject &object);
};
