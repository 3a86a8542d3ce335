#include "app/core/PendingDeletions.h"

#include "app/core/ProfileStore.h"
#include "app/core/SecretRead.h"
#include "app/core/SecretStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ProfileSpace.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPendingDeletions, "brevano.profiles.deletions")

namespace {

QString accountOf(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QUuid idOf(const QJsonValue &record)
{
    return QUuid::fromString(record.toObject().value(QStringLiteral("id")).toString());
}

} // namespace

QString PendingDeletions::recordKey()
{
    return QStringLiteral("profile.pendingDeletions");
}

PendingDeletions::PendingDeletions(UserDefaults &defaults)
    : m_defaults(defaults)
{
    const QJsonArray written = records();
    QJsonArray kept;
    for (const QJsonValue &value : written) {
        const QJsonObject record = value.toObject();
        const QUuid id = idOf(value);
        const QString folder = record.value(QStringLiteral("folder")).toString();
        if (id.isNull() || !isProfileFolder(id, folder)) {
            qCWarning(lcPendingDeletions) << "a recorded profile deletion does not name its profile's own folder; "
                                             "it is dropped and nothing of it is removed";
            continue;
        }
        if (contains(id))
            continue;
        Profile profile {id, record.value(QStringLiteral("name")).toString(), std::nullopt, QDateTime()};
        m_entries.push_back({std::move(profile), nullptr, true});
        kept.append(record);
    }
    if (kept.size() != written.size())
        writeRecords(kept);
}

QJsonArray PendingDeletions::records() const
{
    return m_defaults.value(recordKey()).value_or(QJsonValue()).toArray();
}

void PendingDeletions::writeRecords(const QJsonArray &records)
{
    if (records.isEmpty())
        m_defaults.remove(recordKey());
    else
        m_defaults.setValue(recordKey(), records);
}

void PendingDeletions::record(const Profile &profile)
{
    const auto folder = ProfileSpace(profile.id).folder();
    if (!folder)
        return;
    // Read afresh: another running Brevano may have written its own since.
    QJsonArray written = records();
    for (qsizetype i = written.size() - 1; i >= 0; --i) {
        if (idOf(written.at(i)) == profile.id)
            written.removeAt(i);
    }
    written.append(QJsonObject {
        {QStringLiteral("id"), accountOf(profile.id)},
        {QStringLiteral("name"), profile.name},
        {QStringLiteral("folder"), *folder},
    });
    writeRecords(written);
}

void PendingDeletions::forget(const QUuid &id)
{
    m_entries.erase(
        std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.profile.id == id; }),
        m_entries.end());
    dropRecord(id);
}

void PendingDeletions::dropRecord(const QUuid &id)
{
    QJsonArray written = records();
    const qsizetype before = written.size();
    for (qsizetype i = written.size() - 1; i >= 0; --i) {
        if (idOf(written.at(i)) == id)
            written.removeAt(i);
    }
    if (written.size() != before)
        writeRecords(written);
}

void PendingDeletions::wait(const Profile &profile, std::unique_ptr<ProfileLock> lock)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [&](const Entry &entry) { return entry.profile.id == profile.id; }),
        m_entries.end());
    m_entries.push_back({profile, std::move(lock), false});
}

bool PendingDeletions::contains(const QUuid &id) const
{
    return std::any_of(
        m_entries.cbegin(), m_entries.cend(), [&](const Entry &entry) { return entry.profile.id == id; });
}

std::unique_ptr<ProfileLock> PendingDeletions::takeForRetry(const QUuid &id)
{
    const auto found
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.profile.id == id; });
    if (found == m_entries.end())
        return nullptr;
    std::unique_ptr<ProfileLock> lock = std::move(found->lock);
    m_entries.erase(found);
    return lock;
}

std::vector<PendingDeletions::Settled> PendingDeletions::settle(SecretStore &secrets)
{
    std::vector<Settled> settled;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const ProfileSpace space(it->profile.id);
        if (!it->lock) {
            // Another running Brevano holding the profile may be making this very deletion: it is
            // left to that one.
            if (const auto folder = space.folder(); folder && QFileInfo(*folder).isDir()) {
                ProfileLock::Attempt attempt = ProfileLock::take(space);
                if (!attempt.lock) {
                    qCInfo(lcPendingDeletions) << "a recorded profile deletion waits: its lock is not free";
                    ++it;
                    continue;
                }
                it->lock = std::move(attempt.lock);
            }
        }
        const SecretRead<QByteArray> kept = secrets.lookup(
            SecretStore::Keychain::dataProtection, ProfileStore::profilesService(), accountOf(it->profile.id));
        if (kept.cannotTell()) {
            ++it;
            continue;
        }
        Entry entry = std::move(*it);
        it = m_entries.erase(it);
        if (kept.isFound()) {
            // Not made: nothing of the profile is touched, and nothing is left to finish.
            entry.lock.reset();
            dropRecord(entry.profile.id);
        }
        settled.push_back({std::move(entry.profile), std::move(entry.lock), kept.isNone(), entry.earlierRun});
    }
    return settled;
}

bool PendingDeletions::isProfileFolder(const QUuid &id, const QString &folder)
{
    const auto own = ProfileSpace(id).folder();
    if (!own || folder.isEmpty() || QDir::cleanPath(folder) != *own)
        return false;
    // Where the folder is there, it is a folder of its own, not a link to somewhere else.
    const QFileInfo info(*own);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return false;
    const QString root = QFileInfo(ProfileSpace::baseFolder() + QStringLiteral("/Profiles")).canonicalFilePath();
    return !root.isEmpty() && info.canonicalFilePath() == root + QLatin1Char('/') + ProfileSpace::lowerID(id);
}
