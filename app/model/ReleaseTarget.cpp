/*
 * Builds release targets, turns their stored texts into usable values and maps their members to
 * stored rows. A target comes either from `make`, filled from a set-up, or from `makeForLoading`,
 * which leaves it blank until `decodeProperties` fills it from a row. Choices such as trigger and
 * submission stay in the object as raw text and are converted at each read. Encoding and decoding
 * share the one column list in `eachColumn`.
 */
#include "app/model/ReleaseTarget.h"

#include <QJsonArray>
#include <QJsonDocument>

ReleaseTarget::ReleaseTarget(QUuid id)
    : PersistentObject(id)
{ }

std::shared_ptr<ReleaseTarget> ReleaseTarget::make(const Setup &setup)
{
    // The constructor is private, so `std::make_shared` could not call it; the `new` has to happen
    // inside the class.
    std::shared_ptr<ReleaseTarget> target(new ReleaseTarget(setup.id));
    // Kept as text, the form `isAndroid` compares and the row stores.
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

// The id is the only real content at this point: texts are empty, optionals absent and the
// creation time invalid until the row is decoded.
std::shared_ptr<ReleaseTarget> ReleaseTarget::makeForLoading(const QUuid &id)
{
    return std::shared_ptr<ReleaseTarget>(new ReleaseTarget(id));
}

std::optional<ReleaseTrigger> ReleaseTarget::releaseTrigger() const
{
    // Absent text gives no trigger, which leaves the caller to tell "not chosen" from a real
    // choice.
    return rawEnum<ReleaseTrigger>(m_releaseTriggerRaw);
}

std::optional<ReleaseSubmission> ReleaseTarget::releaseSubmission() const
{
    return rawEnum<ReleaseSubmission>(m_releaseSubmissionRaw);
}

AppStoreReleaseMode ReleaseTarget::appStoreRelease() const
{
    // Unlike the two getters above, this one has a fallback, so callers always receive a usable
    // mode.
    return rawEnum(m_appStoreReleaseRaw, AppStoreReleaseMode::manual);
}

// Trims by index and copies once at the end. For two spaces, "main" and a tab (7 characters),
// `begin` stops at 2 and `end` at 6, so `mid(2, 4)` gives "main".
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
    // Testing `end > begin` first keeps the index in range when the first loop has already
    // consumed an all-blank text.
    while (end > begin && isBlank(m_releaseBranch->at(end - 1)))
        --end;
    // An empty or all-blank branch counts as not set: three spaces leave both indexes at 3.
    if (begin == end)
        return m_defaultBranch;
    return m_releaseBranch->mid(begin, end - begin);
}

bool ReleaseTarget::lastRunSucceeded() const
{
    // An absent status or conclusion compares unequal to any text, so a target that has never run
    // gives false. Both tests are exact and case-sensitive.
    return m_lastRunStatus == QStringLiteral("completed") && m_lastRunConclusion == QStringLiteral("success");
}

QList<LocalPackageLink> ReleaseTarget::localPackages() const
{
    if (!m_localPackagesJSON)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(m_localPackagesJSON->toUtf8());
    // Also covers text that failed to parse, since that yields a null document, which is not an
    // array.
    if (!document.isArray())
        return {};
    try {
        return fromJson<QList<LocalPackageLink>>(document.array());
    } catch (const JsonDecodeError &) {
        // One entry that cannot be decoded empties the whole result; no partial list is returned.
        return {};
    }
}

void ReleaseTarget::setLocalPackages(const QList<LocalPackageLink> &links)
{
    if (links.isEmpty()) {
        // `localPackages` reads the absent value back as an empty list, so the round trip holds.
        setLocalPackagesJSON(std::nullopt);
        return;
    }
    const QJsonArray array = toJson(links).toArray();
    setLocalPackagesJSON(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// `Self` is deduced, so the same list serves a const target when writing and a mutable one when
// reading, and the keys cannot drift apart. A new persisted member needs a line here, or it is
// neither saved nor restored. The keys are the names used in stored rows: after a rename, values
// saved under the old key are no longer found.
template <typename Self, typename Visit> void ReleaseTarget::eachColumn(Self &self, Visit visit)
{
    visit(QStringLiteral("platformRaw"), self.m_platformRaw);
    visit(QStringLiteral("displayName"), self.m_displayName);
    visit(QStringLiteral("projectID"), self.m_projectID);
    visit(QStringLiteral("githubAccountID"), self.m_githubAccountID);
    visit(QStringLiteral("repoFullName"), self.m_repoFullName);
    visit(QStringLiteral("repoOwner"), self.m_repoOwner);
    visit(QStringLiteral("repoName"), self.m_repoName);
    visit(QStringLiteral("defaultBranch"), self.m_defaultBranch);
    visit(QStringLiteral("releaseBranch"), self.m_releaseBranch);
    visit(QStringLiteral("subPath"), self.m_subPath);
    visit(QStringLiteral("usesXcodeGen"), self.m_usesXcodeGen);
    visit(QStringLiteral("gradleRoot"), self.m_gradleRoot);
    visit(QStringLiteral("localFolderBookmark"), self.m_localFolderBookmark);
    visit(QStringLiteral("localFolderPath"), self.m_localFolderPath);
    visit(QStringLiteral("scheme"), self.m_scheme);
    visit(QStringLiteral("bundleID"), self.m_bundleID);
    visit(QStringLiteral("teamID"), self.m_teamID);
    visit(QStringLiteral("xcodeVersion"), self.m_xcodeVersion);
    visit(QStringLiteral("exportMethod"), self.m_exportMethod);
    visit(QStringLiteral("signingRaw"), self.m_signingRaw);
    visit(QStringLiteral("moduleGradlePath"), self.m_moduleGradlePath);
    visit(QStringLiteral("packageName"), self.m_packageName);
    visit(QStringLiteral("javaVersion"), self.m_javaVersion);
    visit(QStringLiteral("playTrack"), self.m_playTrack);
    visit(QStringLiteral("androidKeyAlias"), self.m_androidKeyAlias);
    visit(QStringLiteral("storeCredentialID"), self.m_storeCredentialID);
    visit(QStringLiteral("lastSetupAt"), self.m_lastSetupAt);
    visit(QStringLiteral("lastBuildNumber"), self.m_lastBuildNumber);
    visit(QStringLiteral("playPermissionConfirmedFor"), self.m_playPermissionConfirmedFor);
    visit(QStringLiteral("releaseTriggerRaw"), self.m_releaseTriggerRaw);
    visit(QStringLiteral("releaseSubmissionRaw"), self.m_releaseSubmissionRaw);
    visit(QStringLiteral("appStoreReleaseRaw"), self.m_appStoreReleaseRaw);
    visit(QStringLiteral("appStoreReleaseDate"), self.m_appStoreReleaseDate);
    visit(QStringLiteral("appStorePhasedRelease"), self.m_appStorePhasedRelease);
    visit(QStringLiteral("lastRunURL"), self.m_lastRunURL);
    visit(QStringLiteral("lastRunStatus"), self.m_lastRunStatus);
    visit(QStringLiteral("lastRunID"), self.m_lastRunID);
    visit(QStringLiteral("lastRunConclusion"), self.m_lastRunConclusion);
    visit(QStringLiteral("lastRunRequestedAt"), self.m_lastRunRequestedAt);
    visit(QStringLiteral("localPackagesJSON"), self.m_localPackagesJSON);
    visit(QStringLiteral("createdAt"), self.m_createdAt);
}

void ReleaseTarget::encodeProperties(QJsonObject &row) const
{
    writeColumns(*this, row);
}

void ReleaseTarget::decodeProperties(const QJsonObject &row)
{
    readColumns(*this, row);
}

PersistentObject::RowKeys ReleaseTarget::rowKeys() const
{
    // Repeats the project link and creation time, in milliseconds since 1970 UTC, beside the
    // encoded properties; a target has no third key.
    return {m_projectID, m_createdAt.toMSecsSinceEpoch(), std::nullopt};
}
