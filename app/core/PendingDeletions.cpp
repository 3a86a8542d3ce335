/*
 * Keeps profile deletions in two places: a JSON array in the settings, which outlives the process,
 * and a list of entries in memory, which holds the locks. A deletion goes through record, which
 * writes only the settings, then wait, which adds only the entry; settle asks the keyring and
 * hands entries back, and forget clears both places. The constructor rebuilds the entries from the
 * settings, without locks, and settle takes those later. A deletion settled as gone keeps its
 * record until forget is called, so a quit in between leaves it to be found at the next start.
 */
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
    // This spelling is both the record's id and the account settle looks up in the keyring;
    // changing it would make the lookup miss the item, which reads as a finished delete.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QUuid idOf(const QJsonValue &record)
{
    return QUuid::fromString(record.toObject().value(QStringLiteral("id")).toString());
}

// The folder as written: its identity, null for no folder, absent in the records of older
// versions.
QJsonValue folderValue(const PendingDeletions::Folder &folder)
{
    if (folder.kind != PendingDeletions::Folder::Kind::recorded)
        return QJsonValue::Null;
    return OwnFolder::toJson(folder.identity);
}

PendingDeletions::Folder folderFrom(const QJsonObject &record)
{
    using Kind = PendingDeletions::Folder::Kind;
    // A missing key reads as undefined, not null, so it passes this test and ends as unknown; only
    // an explicit null means there was no folder.
    const QJsonValue value = record.value(QStringLiteral("identity"));
    if (value.isNull())
        return {Kind::none, {}};
    const std::optional<OwnFolder::Identity> identity = OwnFolder::identityFrom(value);
    return identity ? PendingDeletions::Folder {Kind::recorded, *identity} : PendingDeletions::Folder {Kind::unknown, {}};
}

// The folder the profile's lock lies in is the one recorded: a lock is never taken (nor its file
// made) through a link put in the folder's place.
bool standsAsRecorded(const QUuid &id, const PendingDeletions::Folder &folder)
{
    if (folder.kind != PendingDeletions::Folder::Kind::recorded)
        return false;
    const OwnFolder::Look look = PendingDeletions::openFolder(id).look();
    return look.state == OwnFolder::State::folder && look.identity == folder.identity;
}

} // namespace

QString PendingDeletions::recordKey()
{
    return QStringLiteral("profile.pendingDeletions");
}

PendingDeletions::PendingDeletions(UserDefaults &defaults)
    : m_defaults(defaults)
{
    // The first record of an id wins, since contains sees the entries added so far. With three
    // records, two of them for one id, kept ends with two and the settings are rewritten; when
    // nothing is dropped they are left alone.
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
        m_entries.push_back({std::move(profile), nullptr, true, folderFrom(record)});
        kept.append(record);
    }
    if (kept.size() != written.size())
        writeRecords(kept);
}

QJsonArray PendingDeletions::records() const
{
    // A missing key or a value that is not an array reads as an empty list.
    return m_defaults.value(recordKey()).value_or(QJsonValue()).toArray();
}

void PendingDeletions::writeRecords(const QJsonArray &records)
{
    if (records.isEmpty())
        m_defaults.remove(recordKey());
    else
        m_defaults.setValue(recordKey(), records);
}

std::optional<PendingDeletions::Folder> PendingDeletions::folderOf(const QUuid &id)
{
    const OwnFolder::Look look = openFolder(id).look();
    switch (look.state) {
    case OwnFolder::State::folder:
        return Folder {Folder::Kind::recorded, look.identity};
    case OwnFolder::State::absent:
        return Folder {Folder::Kind::none, {}};
    case OwnFolder::State::notOwn:
        break;
    }
    // Differs from Kind::none: something does stand there, but it cannot be recorded as the
    // profile's folder.
    return std::nullopt;
}

OwnFolder PendingDeletions::openFolder(const QUuid &id)
{
    return OwnFolder(ProfileSpace::baseFolder(), {QStringLiteral("Profiles"), ProfileSpace::lowerID(id)});
}

void PendingDeletions::record(const Profile &profile, const Folder &recorded)
{
    const auto folder = ProfileSpace(profile.id).folder();
    if (!folder)
        return;
    // Read afresh: another running Brevano may have written its own since.
    QJsonArray written = records();
    // Replaces an earlier record of the same profile. Going from the end keeps the indices still
    // to be visited valid after a removal.
    for (qsizetype i = written.size() - 1; i >= 0; --i) {
        if (idOf(written.at(i)) == profile.id)
            written.removeAt(i);
    }
    QJsonObject record {
        {QStringLiteral("id"), accountOf(profile.id)},
        {QStringLiteral("name"), profile.name},
        {QStringLiteral("folder"), *folder},
    };
    // A folder an older version's record left unknown stays unknown.
    if (recorded.kind != Folder::Kind::unknown)
        record.insert(QStringLiteral("identity"), folderValue(recorded));
    written.append(record);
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
    // Works on the settings as they are now, not on m_entries, so records this object never loaded
    // are kept.
    QJsonArray written = records();
    const qsizetype before = written.size();
    for (qsizetype i = written.size() - 1; i >= 0; --i) {
        if (idOf(written.at(i)) == id)
            written.removeAt(i);
    }
    if (written.size() != before)
        writeRecords(written);
}

void PendingDeletions::wait(const Profile &profile, const Folder &folder, std::unique_ptr<ProfileLock> lock)
{
    // At most one entry per profile: an older one goes, together with any lock it held. The
    // settings are not touched here, so record must have been called before.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [&](const Entry &entry) { return entry.profile.id == profile.id; }),
        m_entries.end());
    m_entries.push_back({profile, std::move(lock), false, folder});
}

bool PendingDeletions::contains(const QUuid &id) const
{
    return std::any_of(
        m_entries.cbegin(), m_entries.cend(), [&](const Entry &entry) { return entry.profile.id == id; });
}

std::optional<PendingDeletions::Retry> PendingDeletions::takeForRetry(const QUuid &id)
{
    const auto found
        = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.profile.id == id; });
    if (found == m_entries.end())
        return std::nullopt;
    // The lock is moved out before the entry is erased, which would otherwise destroy it. Until
    // wait is called again, contains no longer reports this profile.
    Retry retry {std::move(found->lock), found->folder};
    m_entries.erase(found);
    return retry;
}

std::vector<PendingDeletions::Settled> PendingDeletions::settle(SecretStore &secrets)
{
    std::vector<Settled> settled;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const ProfileSpace space(it->profile.id);
        // When the folder is not the recorded one, the entry goes on without a lock and the
        // keyring is still asked.
        if (!it->lock) {
            // Another running Brevano holding the profile may be making this very deletion: it is
            // left to that one.
            if (standsAsRecorded(it->profile.id, it->folder)) {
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
        // The entry stays as it is, with any lock just taken, so the next call does not have to
        // take it again.
        if (kept.cannotTell()) {
            ++it;
            continue;
        }
        // Moved out first, because erase destroys the element; the iterator it returns is already
        // the next entry, so this path has no increment.
        Entry entry = std::move(*it);
        it = m_entries.erase(it);
        if (kept.isFound()) {
            // Not made: nothing of the profile is touched, and nothing is left to finish.
            entry.lock.reset();
            dropRecord(entry.profile.id);
        }
        // An unclear answer has already been passed over, so isNone is false here only for an item
        // that was found.
        settled.push_back(
            {std::move(entry.profile), std::move(entry.lock), entry.folder, kept.isNone(), entry.earlierRun});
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
    // exists follows links, so a dangling link counts as not existing; the second test keeps it
    // from passing as an absent folder.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return false;
    // Both sides are resolved, so a link higher up the path does not matter as long as the folder
    // lies directly under the resolved root.
    const QString root = QFileInfo(ProfileSpace::baseFolder() + QStringLiteral("/Profiles")).canonicalFilePath();
    return !root.isEmpty() && info.canonicalFilePath() == root + QLatin1Char('/') + ProfileSpace::lowerID(id);
}
