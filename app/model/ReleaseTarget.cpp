#include "app/model/ReleaseTarget.h"

#include <QJsonArray>
#include <QJsonDocument>

ReleaseTarget::ReleaseTarget(QUuid id)
    : PersistentObject(id)
{ }

std::shared_ptr<ReleaseTarget> ReleaseTarget::make(const Setup &setup)
{
    std::shared_ptr<ReleaseTarget> target(new ReleaseTarget(setup.id));
    target->m_platformRaw = rawValue(setup.platform);
    target->m_displayName = setup.displayName;
    target->m_projectID = setup.projectID;
    target->m_githubAccountID = setup.githubAccountID;
    target->m_repoFullName = setup.repoFullName;
    target->m_repoOwner = setup.repoOwner;
    target->m_repoName = setup.repoName;
    target->m_defaultBranch = setup.defaultBranch;
    target->m_subPath = setup.subPath;
    target->m_scheme = setup.scheme;
    target->m_bundleID = setup.bundleID;
    target->m_teamID = setup.teamID;
    target->m_xcodeVersion = setup.xcodeVersion;
    target->m_exportMethod = setup.exportMethod;
    target->m_moduleGradlePath = setup.moduleGradlePath;
    target->m_packageName = setup.packageName;
    target->m_javaVersion = setup.javaVersion;
    target->m_playTrack = setup.playTrack;
    target->m_androidKeyAlias = setup.androidKeyAlias;
    target->m_storeCredentialID = setup.storeCredentialID;
    target->m_createdAt = setup.createdAt;
    return target;
}

std::shared_ptr<ReleaseTarget> ReleaseTarget::makeForLoading(const QUuid &id)
{
    return std::shared_ptr<ReleaseTarget>(new ReleaseTarget(id));
}

std::optional<ReleaseTrigger> ReleaseTarget::releaseTrigger() const
{
    return m_releaseTriggerRaw ? fromRaw<ReleaseTrigger>(*m_releaseTriggerRaw) : std::nullopt;
}

std::optional<ReleaseSubmission> ReleaseTarget::releaseSubmission() const
{
    return m_releaseSubmissionRaw ? fromRaw<ReleaseSubmission>(*m_releaseSubmissionRaw) : std::nullopt;
}

AppStoreReleaseMode ReleaseTarget::appStoreRelease() const
{
    if (!m_appStoreReleaseRaw)
        return AppStoreReleaseMode::manual;
    return fromRaw<AppStoreReleaseMode>(*m_appStoreReleaseRaw).value_or(AppStoreReleaseMode::manual);
}

QString ReleaseTarget::effectiveBranch() const
{
    if (!m_releaseBranch)
        return m_defaultBranch;
    // Blanks are spaces, tabs and other space separators; line breaks are not trimmed.
    auto isBlank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = m_releaseBranch->size();
    while (begin < end && isBlank(m_releaseBranch->at(begin)))
        ++begin;
    while (end > begin && isBlank(m_releaseBranch->at(end - 1)))
        --end;
    if (begin == end)
        return m_defaultBranch;
    return m_releaseBranch->mid(begin, end - begin);
}

bool ReleaseTarget::lastRunSucceeded() const
{
    return m_lastRunStatus == QStringLiteral("completed") && m_lastRunConclusion == QStringLiteral("success");
}

QList<LocalPackageLink> ReleaseTarget::localPackages() const
{
    if (!m_localPackagesJSON)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(m_localPackagesJSON->toUtf8());
    if (!document.isArray())
        return {};
    try {
        return fromJson<QList<LocalPackageLink>>(document.array());
    } catch (const JsonDecodeError &) {
        return {};
    }
}

void ReleaseTarget::setLocalPackages(const QList<LocalPackageLink> &links)
{
    if (links.isEmpty()) {
        setLocalPackagesJSON(std::nullopt);
        return;
    }
    const QJsonArray array = toJson(links).toArray();
    setLocalPackagesJSON(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void ReleaseTarget::encodeProperties(QJsonObject &row) const
{
    row.insert(QStringLiteral("platformRaw"), QJsonValue(m_platformRaw));
    row.insert(QStringLiteral("displayName"), QJsonValue(m_displayName));
    PersistentCoding::put(
        row, QStringLiteral("projectID"), m_projectID, [](const auto &v) { return PersistentCoding::uuid(v); });
    row.insert(QStringLiteral("githubAccountID"), PersistentCoding::uuid(m_githubAccountID));
    row.insert(QStringLiteral("repoFullName"), QJsonValue(m_repoFullName));
    row.insert(QStringLiteral("repoOwner"), QJsonValue(m_repoOwner));
    row.insert(QStringLiteral("repoName"), QJsonValue(m_repoName));
    row.insert(QStringLiteral("defaultBranch"), QJsonValue(m_defaultBranch));
    PersistentCoding::put(
        row, QStringLiteral("releaseBranch"), m_releaseBranch, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("subPath"), m_subPath, [](const auto &v) { return QJsonValue(v); });
    row.insert(QStringLiteral("usesXcodeGen"), QJsonValue(m_usesXcodeGen));
    PersistentCoding::put(row, QStringLiteral("gradleRoot"), m_gradleRoot, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("localFolderBookmark"), m_localFolderBookmark,
        [](const auto &v) { return PersistentCoding::bytes(v); });
    PersistentCoding::put(
        row, QStringLiteral("localFolderPath"), m_localFolderPath, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("scheme"), m_scheme, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("bundleID"), m_bundleID, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("teamID"), m_teamID, [](const auto &v) { return QJsonValue(v); });
    row.insert(QStringLiteral("xcodeVersion"), QJsonValue(m_xcodeVersion));
    row.insert(QStringLiteral("exportMethod"), QJsonValue(m_exportMethod));
    PersistentCoding::put(row, QStringLiteral("signingRaw"), m_signingRaw, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("moduleGradlePath"), m_moduleGradlePath, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("packageName"), m_packageName, [](const auto &v) { return QJsonValue(v); });
    row.insert(QStringLiteral("javaVersion"), QJsonValue(m_javaVersion));
    row.insert(QStringLiteral("playTrack"), QJsonValue(m_playTrack));
    PersistentCoding::put(
        row, QStringLiteral("androidKeyAlias"), m_androidKeyAlias, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("storeCredentialID"), m_storeCredentialID,
        [](const auto &v) { return PersistentCoding::uuid(v); });
    PersistentCoding::put(
        row, QStringLiteral("lastSetupAt"), m_lastSetupAt, [](const auto &v) { return PersistentCoding::date(v); });
    PersistentCoding::put(row, QStringLiteral("lastBuildNumber"), m_lastBuildNumber,
        [](const auto &v) { return PersistentCoding::integer(v); });
    PersistentCoding::put(row, QStringLiteral("playPermissionConfirmedFor"), m_playPermissionConfirmedFor,
        [](const auto &v) { return PersistentCoding::uuid(v); });
    PersistentCoding::put(
        row, QStringLiteral("releaseTriggerRaw"), m_releaseTriggerRaw, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("releaseSubmissionRaw"), m_releaseSubmissionRaw,
        [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("appStoreReleaseRaw"), m_appStoreReleaseRaw, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("appStoreReleaseDate"), m_appStoreReleaseDate,
        [](const auto &v) { return PersistentCoding::date(v); });
    row.insert(QStringLiteral("appStorePhasedRelease"), QJsonValue(m_appStorePhasedRelease));
    PersistentCoding::put(row, QStringLiteral("lastRunURL"), m_lastRunURL, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("lastRunStatus"), m_lastRunStatus, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(
        row, QStringLiteral("lastRunID"), m_lastRunID, [](const auto &v) { return PersistentCoding::integer(v); });
    PersistentCoding::put(
        row, QStringLiteral("lastRunConclusion"), m_lastRunConclusion, [](const auto &v) { return QJsonValue(v); });
    PersistentCoding::put(row, QStringLiteral("lastRunRequestedAt"), m_lastRunRequestedAt,
        [](const auto &v) { return PersistentCoding::date(v); });
    PersistentCoding::put(
        row, QStringLiteral("localPackagesJSON"), m_localPackagesJSON, [](const auto &v) { return QJsonValue(v); });
    row.insert(QStringLiteral("createdAt"), PersistentCoding::date(m_createdAt));
}

void ReleaseTarget::decodeProperties(const QJsonObject &row)
{
    decodeProperty(row, QStringLiteral("platformRaw"),
        [this](const QJsonValue &json) { m_platformRaw = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("displayName"),
        [this](const QJsonValue &json) { m_displayName = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("projectID"),
        [this](const QJsonValue &json) { m_projectID = PersistentCoding::uuidFrom(json); });
    decodeProperty(row, QStringLiteral("githubAccountID"),
        [this](const QJsonValue &json) { m_githubAccountID = PersistentCoding::uuidFrom(json); });
    decodeProperty(row, QStringLiteral("repoFullName"),
        [this](const QJsonValue &json) { m_repoFullName = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("repoOwner"), [this](const QJsonValue &json) { m_repoOwner = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("repoName"), [this](const QJsonValue &json) { m_repoName = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("defaultBranch"),
        [this](const QJsonValue &json) { m_defaultBranch = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("releaseBranch"),
        [this](const QJsonValue &json) { m_releaseBranch = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("subPath"), [this](const QJsonValue &json) { m_subPath = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("usesXcodeGen"), [this](const QJsonValue &json) { m_usesXcodeGen = fromJson<bool>(json); });
    decodeProperty(
        row, QStringLiteral("gradleRoot"), [this](const QJsonValue &json) { m_gradleRoot = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("localFolderBookmark"),
        [this](const QJsonValue &json) { m_localFolderBookmark = PersistentCoding::bytesFrom(json); });
    decodeProperty(row, QStringLiteral("localFolderPath"),
        [this](const QJsonValue &json) { m_localFolderPath = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("scheme"), [this](const QJsonValue &json) { m_scheme = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("bundleID"), [this](const QJsonValue &json) { m_bundleID = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("teamID"), [this](const QJsonValue &json) { m_teamID = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("xcodeVersion"),
        [this](const QJsonValue &json) { m_xcodeVersion = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("exportMethod"),
        [this](const QJsonValue &json) { m_exportMethod = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("signingRaw"), [this](const QJsonValue &json) { m_signingRaw = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("moduleGradlePath"),
        [this](const QJsonValue &json) { m_moduleGradlePath = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("packageName"),
        [this](const QJsonValue &json) { m_packageName = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("javaVersion"),
        [this](const QJsonValue &json) { m_javaVersion = fromJson<QString>(json); });
    decodeProperty(
        row, QStringLiteral("playTrack"), [this](const QJsonValue &json) { m_playTrack = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("androidKeyAlias"),
        [this](const QJsonValue &json) { m_androidKeyAlias = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("storeCredentialID"),
        [this](const QJsonValue &json) { m_storeCredentialID = PersistentCoding::uuidFrom(json); });
    decodeProperty(row, QStringLiteral("lastSetupAt"),
        [this](const QJsonValue &json) { m_lastSetupAt = PersistentCoding::dateFrom(json); });
    decodeProperty(row, QStringLiteral("lastBuildNumber"),
        [this](const QJsonValue &json) { m_lastBuildNumber = PersistentCoding::integerFrom(json); });
    decodeProperty(row, QStringLiteral("playPermissionConfirmedFor"),
        [this](const QJsonValue &json) { m_playPermissionConfirmedFor = PersistentCoding::uuidFrom(json); });
    decodeProperty(row, QStringLiteral("releaseTriggerRaw"),
        [this](const QJsonValue &json) { m_releaseTriggerRaw = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("releaseSubmissionRaw"),
        [this](const QJsonValue &json) { m_releaseSubmissionRaw = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("appStoreReleaseRaw"),
        [this](const QJsonValue &json) { m_appStoreReleaseRaw = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("appStoreReleaseDate"),
        [this](const QJsonValue &json) { m_appStoreReleaseDate = PersistentCoding::dateFrom(json); });
    decodeProperty(row, QStringLiteral("appStorePhasedRelease"),
        [this](const QJsonValue &json) { m_appStorePhasedRelease = fromJson<bool>(json); });
    decodeProperty(
        row, QStringLiteral("lastRunURL"), [this](const QJsonValue &json) { m_lastRunURL = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("lastRunStatus"),
        [this](const QJsonValue &json) { m_lastRunStatus = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("lastRunID"),
        [this](const QJsonValue &json) { m_lastRunID = PersistentCoding::integerFrom(json); });
    decodeProperty(row, QStringLiteral("lastRunConclusion"),
        [this](const QJsonValue &json) { m_lastRunConclusion = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("lastRunRequestedAt"),
        [this](const QJsonValue &json) { m_lastRunRequestedAt = PersistentCoding::dateFrom(json); });
    decodeProperty(row, QStringLiteral("localPackagesJSON"),
        [this](const QJsonValue &json) { m_localPackagesJSON = fromJson<QString>(json); });
    decodeProperty(row, QStringLiteral("createdAt"),
        [this](const QJsonValue &json) { m_createdAt = PersistentCoding::dateFrom(json); });
}

PersistentObject::RowKeys ReleaseTarget::rowKeys() const
{
    return {m_projectID, m_createdAt.toMSecsSinceEpoch(), std::nullopt};
}
