/*
 * Erases the vault folder's copy of a deleted project, at once or at a later chance, and keeps the
 * erases still owed as a JSON array in the settings. erase() notes which copy stands there, writes
 * the entry down and tries it; finishWaiting() tries the listed entries again, and watchMounts()
 * starts that when the mounted drives change. Each try runs attempt() on VaultFolder's pool, where
 * check() has to recognise the drive, the folder's mark and the copy before anything is removed.
 */
#include "app/secrets/VaultErasures.h"

#include "app/core/Background.h"
#include "app/core/BrevanoError.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserDefaults.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/ProfileSpace.h"
#include "app/model/Project.h"
#include "app/secrets/ICloudVault.h"
#include "app/secrets/VaultFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSocketNotifier>

// Warnings and worse are logged by default; the qCInfo lines here stay silent until a logging rule
// turns them on.
Q_LOGGING_CATEGORY(lcVaultErasures, "brevano.vault.erase", QtWarningMsg)

namespace {

// Every change of the list is a read, a change and a write: they take turns.
QMutex listMutex;

UserDefaults &settingsOf(UserDefaults *defaults)
{
    // Null stands for the standard settings throughout this class.
    return defaults ? *defaults : UserDefaults::standard();
}

QString textOf(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

VaultErasures::LibraryCheck &libraryCheck()
{
    // One check for the whole process, empty until setLibraryCheck() or followLibrary() fills it.
    static VaultErasures::LibraryCheck check;
    return check;
}

// The names from the vault folder down to a project's copy, as `ProfileSpace::projectsFolder` lays
// them out.
QStringList copyNames(const VaultErasures::Entry &entry)
{
    // The default profile's copies sit in Projects/<project>, those of another profile in
    // Profiles/<profile>/Projects/<project>.
    QStringList names;
    if (entry.profile != ProfileSpace::defaultID())
        names << QStringLiteral("Profiles") << ProfileSpace::lowerID(entry.profile);
    names << QStringLiteral("Projects") << ProfileSpace::lowerID(entry.project);
    return names;
}

VaultErasures::Attempt dropped(const char *why)
{
    // Only logs and gives the verdict. The entry itself leaves the list when erase() or
    // finishWaiting() sees this outcome.
    qCWarning(lcVaultErasures) << "a recorded erase of a vault copy is dropped, nothing of it removed:" << why;
    return {VaultErasures::Outcome::dropped};
}

QList<VaultErasures::Entry> read(UserDefaults &defaults)
{
    QList<VaultErasures::Entry> entries;
    const std::optional<QJsonValue> stored = defaults.value(VaultErasures::settingKey());
    // A setting that is missing or not an array counts as an empty list.
    if (!stored || !stored->isArray())
        return entries;
    for (const QJsonValue &value : stored->toArray()) {
        const QJsonObject object = value.toObject();
        VaultErasures::Entry entry;
        // A missing or malformed id parses to a null QUuid, which the test below skips. A missing
        // mark or mount just reads as empty.
        entry.project = QUuid(object.value(QStringLiteral("project")).toString());
        entry.profile = QUuid(object.value(QStringLiteral("profile")).toString());
        entry.folder = object.value(QStringLiteral("folder")).toString();
        entry.mark = object.value(QStringLiteral("mark")).toString();
        entry.mount = object.value(QStringLiteral("mount")).toString();
        entry.copy = OwnFolder::identityFrom(object.value(QStringLiteral("copy")));
        // Only what names a copy in an absolute folder is an erase (a hand edit may leave less).
        if (entry.project.isNull() || entry.profile.isNull() || !QDir::isAbsolutePath(entry.folder))
            continue;
        entries.append(entry);
    }
    return entries;
}

QString descriptionOf(const std::exception &error)
{
    if (const auto *brevano = dynamic_cast<const BrevanoError *>(&error))
        return brevano->userMessage();
    return QString::fromUtf8(error.what());
}

} // namespace

VaultErasures::VaultErasures(QObject *parent)
    : QObject(parent)
{ }

VaultErasures::~VaultErasures() = default;

VaultErasures &VaultErasures::shared()
{
    // Made on first use and never destroyed, so the reference stays good until the process ends.
    static VaultErasures *erasures = new VaultErasures();
    return *erasures;
}

void VaultErasures::setDefaults(UserDefaults *defaults)
{
    m_defaults = defaults;
}

UserDefaults &VaultErasures::defaults() const
{
    return settingsOf(m_defaults);
}

QList<VaultErasures::Entry> VaultErasures::waiting(UserDefaults *defaults)
{
    return read(settingsOf(defaults));
}

QSet<QUuid> VaultErasures::heldFor(const QUuid &profile, UserDefaults *defaults)
{
    QSet<QUuid> held;
    for (const Entry &entry : waiting(defaults)) {
        if (entry.profile == profile)
            held.insert(entry.project);
    }
    return held;
}

void VaultErasures::store(UserDefaults &defaults, const QList<Entry> &entries)
{
    // An empty list is kept as no setting at all, and nothing is written when there was none.
    // Callers hold listMutex across their read and this write; without it two changes at once
    // could lose one.
    if (entries.isEmpty()) {
        if (defaults.contains(settingKey()))
            defaults.remove(settingKey());
        return;
    }
    QJsonArray stored;
    for (const Entry &entry : entries) {
        QJsonObject object {{QStringLiteral("project"), textOf(entry.project)},
            {QStringLiteral("profile"), textOf(entry.profile)}, {QStringLiteral("folder"), entry.folder}};
        // The optional parts are left out when unknown and read back as unknown, so an entry
        // survives the round trip.
        if (!entry.mark.isEmpty())
            object.insert(QStringLiteral("mark"), entry.mark);
        if (!entry.mount.isEmpty())
            object.insert(QStringLiteral("mount"), entry.mount);
        if (entry.copy)
            object.insert(QStringLiteral("copy"), OwnFolder::toJson(*entry.copy));
        stored.append(object);
    }
    defaults.setValue(settingKey(), stored);
}

void VaultErasures::add(const Entry &entry)
{
    QMutexLocker locker(&listMutex);
    QList<Entry> entries = read(defaults());
    // Erasing the same copy twice leaves one entry.
    if (!entries.contains(entry))
        entries.append(entry);
    store(defaults(), entries);
}

void VaultErasures::drop(const Entry &entry)
{
    QMutexLocker locker(&listMutex);
    QList<Entry> entries = read(defaults());
    if (entries.removeAll(entry) > 0)
        store(defaults(), entries);
}

void VaultErasures::supersede(const QUuid &profile, const QUuid &project, UserDefaults *defaults)
{
    QMutexLocker locker(&listMutex);
    UserDefaults &settings = settingsOf(defaults);
    QList<Entry> entries = read(settings);
    // Matches by profile and project alone, so entries for any folder, mark or copy go. A try
    // already under way asks heldFor() again just before it removes anything and then finds the
    // project gone from the list.
    const qsizetype removed
        = entries.removeIf([&](const Entry &entry) { return entry.profile == profile && entry.project == project; });
    if (removed > 0)
        store(settings, entries);
}

void VaultErasures::setLibraryCheck(LibraryCheck check)
{
    libraryCheck() = std::move(check);
}

void VaultErasures::followLibrary(ProfileStore &profiles)
{
    // The store is held weakly: once it is destroyed the check answers nullopt instead of reading
    // a dead object.
    setLibraryCheck([store = QPointer<ProfileStore>(&profiles)](
                        const QUuid &profile, const QUuid &project) -> std::optional<bool> {
        ModelContainer *container = store ? store->container() : nullptr;
        // Nullopt means "cannot tell": no library is open, or a different profile's is. That must
        // not read as "not in the library", since false is what lets a copy be erased.
        if (!container || profile != store->activeID())
            return std::nullopt;
        const std::shared_ptr<Project> found = container->mainContext()->find<Project>(project);
        return found && !found->isDeleted();
    });
}

std::optional<bool> VaultErasures::inLibrary(const Entry &entry)
{
    const LibraryCheck &check = libraryCheck();
    // Without an installed check the answer is "cannot tell" too, and entries wait.
    return check ? check(entry.profile, entry.project) : std::nullopt;
}

std::optional<VaultErasures::Attempt> VaultErasures::check(
    const Entry &entry, UserDefaults *defaults, const OwnFolder &copy, OwnFolder::Look &look)
{
    const QString root = entry.folder;
    // Brevano writes the vault folder as a clean absolute path: any other spelling ("..", a link
    // on the way) was never its own.
    if (QDir::cleanPath(root) != root)
        return dropped("the folder is not written as Brevano writes it");
    // While the folder is still the chosen one, its record is the latest word on its drive: a mark
    // placed or mended since (the folder chosen again) tells the vault from then on.
    const std::optional<VaultFolder::Record> recorded = VaultFolder::record(root, defaults);
    // A record with an empty mark falls back to the one the entry was written with.
    const QString mark = recorded && !recorded->mark.isEmpty() ? recorded->mark : entry.mark;
    if (mark.isEmpty()) {
        // Nothing proves the vault. The chosen folder gets its mark with its next copy (or when it
        // is chosen again); a folder that is not the chosen one never will.
        if (recorded)
            return Attempt {Outcome::notTheVault};
        return dropped("nothing tells the vault's folder");
    }
    // Chosen in the same way as the mark, the record first and then the entry.
    const QString mount = recorded && !recorded->mount.isEmpty() ? recorded->mount : entry.mount;
    // An absent folder is taken for a drive that is away, not for an erased copy, so the entry
    // keeps waiting.
    if (!QFileInfo(root).isDir() || !copy.hasRoot())
        return Attempt {Outcome::driveAway};
    try {
        VaultFolder::checkMounted(root, mount.isEmpty() ? std::nullopt : std::optional<QString>(mount));
    } catch (const VaultFolder::Error &) {
        // Not being mounted is a state to wait out, so the error becomes an outcome and goes no
        // further.
        return Attempt {Outcome::driveAway};
    }
    // The mark of the very folder that was opened: read by its path, with the same folder at the
    // path before and after.
    const std::optional<QString> found = copy.rootStillThere() ? VaultFolder::markIn(root) : std::nullopt;
    if (!copy.rootStillThere())
        return Attempt {Outcome::driveAway};
    // A mark that is there but differs tells of another drive, while no mark at all may be mended
    // by choosing the folder again. The flag keeps the two apart for waitingText().
    if (found != mark)
        return Attempt {Outcome::notTheVault, found.has_value()};
    // Filled in for the caller, who removes the folder by the identity found here.
    look = copy.look();
    switch (look.state) {
    case OwnFolder::State::absent:
        // A copy that is already gone is what the erase was after, so it counts as done. This is
        // reached after the mark matched, so an unmounted vault cannot pass for it.
        return Attempt {Outcome::erased};
    case OwnFolder::State::notOwn:
        return dropped("a link, a file or another user's folder stands at the copy's place or on the way to it");
    case OwnFolder::State::folder:
        break;
    }
    // An entry without a recorded identity, written while the copy could not be seen, skips this
    // test and takes the folder that stands there.
    if (entry.copy && look.identity != *entry.copy)
        return dropped("the folder at the copy's place is not the copy recorded");
    // Nothing settled: the folder is there, and attempt() may go on.
    return std::nullopt;
}

std::optional<OwnFolder::Identity> VaultErasures::copyIdentity(const Entry &entry, UserDefaults *defaults)
{
    const OwnFolder copy(entry.folder, copyNames(entry));
    OwnFolder::Look look;
    // Any settled outcome, even "erased", means there is no folder to identify. The verdict is
    // thrown away here; attempt() reaches its own later.
    if (check(entry, defaults, copy, look) || look.state != OwnFolder::State::folder)
        return std::nullopt;
    return look.identity;
}

VaultErasures::Attempt VaultErasures::attempt(const Entry &entry, UserDefaults *defaults, std::optional<bool> inLibrary)
{
    const OwnFolder copy(entry.folder, copyNames(entry));
    OwnFolder::Look look;
    if (std::optional<Attempt> settled = check(entry, defaults, copy, look))
        return *settled;
    // Asked after check(), so an absent drive or a finished erase is reported as such even while
    // the library is closed.
    if (!inLibrary)
        return {Outcome::libraryClosed};
    if (*inLibrary)
        return dropped("its project is in the library");
    // Carries the refusal out of the callback below, whose return value says nothing.
    bool refused = false;
    try {
        VaultFolder::coordinateWriting(copy.path(), VaultFolder::Intent::deleting, [&](const QString &) {
            // A copy made since the erase was given up (the project is in the library again) stays.
            if (!heldFor(entry.profile, defaults).contains(entry.project))
                return;
            // Passes the identity seen by check(), so a folder put there in between is refused and
            // not deleted.
            switch (copy.remove(look.identity)) {
            case OwnFolder::Outcome::removed:
                return;
            case OwnFolder::Outcome::refused:
                refused = true;
                return;
            case OwnFolder::Outcome::partly:
                break;
            }
            // A removal that stopped halfway is thrown so that it ends as "failed" below, which
            // keeps the entry for another try.
            throw VaultFolder::Error(
                QCoreApplication::translate("ICloudVault", "The copy in the vault folder could not be removed."),
                QStringLiteral("removal left the folder behind"));
        });
    } catch (const std::exception &error) {
        return {Outcome::failed, false, descriptionOf(error)};
    }
    if (refused)
        return dropped("the copy was put aside or replaced while it was looked at");
    return {Outcome::erased};
}

QString VaultErasures::waitingText(const Attempt &attempt, const QString &projectName)
{
    // A name of nothing but spaces counts as untitled; any other is shown with its spaces.
    const QString name = projectName.trimmed().isEmpty() ? tr("Untitled Project") : projectName;
    switch (attempt.outcome) {
    // Nothing to tell the user in these cases, so the text is empty.
    case Outcome::erased:
    case Outcome::libraryClosed:
    case Outcome::dropped:
        break;
    case Outcome::driveAway:
        return tr("\u201C%1\u201D is deleted. Its vault backup will be erased when the vault folder's drive is "
                  "connected again; until then Restore doesn't offer it.")
            .arg(name);
    case Outcome::notTheVault:
        if (attempt.anotherMark) {
            return tr("\u201C%1\u201D is deleted. The drive at the vault folder's place isn't the one you chose, so "
                      "its vault backup will be erased once the vault's drive is back; until then Restore doesn't "
                      "offer it.")
                .arg(name);
        }
        return tr("\u201C%1\u201D is deleted. The folder at the vault folder's place doesn't carry the vault's "
                  "mark, so its vault backup will be erased once the vault's drive is back, or once you choose the "
                  "vault folder again; until then Restore doesn't offer it.")
            .arg(name);
    case Outcome::failed:
        // Both texts go in with one arg() call, so a "%2" inside a project name is not taken for a
        // place to fill.
        return tr("\u201C%1\u201D is deleted, but its vault backup couldn't be erased yet. %2 Brevano erases it at "
                  "the next chance; until then Restore doesn't offer it.")
            .arg(name, attempt.reason);
    }
    return {};
}

QCoro::Task<std::optional<QString>> VaultErasures::erase(QUuid projectID, QString projectName)
{
    // The object may be destroyed during any co_await, so this is tested after each one before a
    // member is used.
    QPointer<VaultErasures> self(this);
    const ProfileSpace space = ProfileSpace::current();
    UserDefaults *settings = &defaults();
    auto resolving = ContainerResolver::shared().resolve(ICloudVault::containerIdentifier());
    const std::optional<QString> root = co_await std::move(resolving);
    if (!root || !self)
        co_return std::nullopt;
    const std::optional<VaultFolder::Record> recorded = VaultFolder::record(*root, settings);
    // With no record for the folder the mark and mount stay empty, and check() then has nothing to
    // prove the vault by unless a record turns up later.
    Entry entry {
        projectID, space.id, *root, recorded ? recorded->mark : QString(), recorded ? recorded->mount : QString()};
    // The copy as it stands now is the one to erase, and no other folder put at its place later.
    auto looking = runInBackground([entry, settings]() { return copyIdentity(entry, settings); }, VaultFolder::pool());
    // Stays empty when the copy cannot be seen now, for example with the drive away.
    entry.copy = co_await std::move(looking);
    if (!self)
        co_return std::nullopt;
    // Written down before it is tried: a quit or a crash during the try leaves it for the next start.
    add(entry);
    // Asked once the deletion has taken the project out of the library.
    const std::optional<bool> held = inLibrary(entry);
    // Has to follow add(): attempt() removes nothing for a project that the list doesn't hold. The
    // library's answer is passed in by value, so the pool's thread doesn't reach into the library.
    auto trying
        = runInBackground([entry, settings, held]() { return attempt(entry, settings, held); }, VaultFolder::pool());
    const Attempt tried = co_await std::move(trying);
    if (!self)
        co_return std::nullopt;
    if (tried.outcome == Outcome::erased || tried.outcome == Outcome::dropped) {
        drop(entry);
        co_return std::nullopt;
    }
    // The entry stays listed for finishWaiting(), but the user is told nothing.
    if (tried.outcome == Outcome::libraryClosed)
        co_return std::nullopt;
    qCInfo(lcVaultErasures) << "the erase of a vault copy waits:" << int(tried.outcome);
    co_return waitingText(tried, projectName);
}

QCoro::Task<void> VaultErasures::finishWaiting()
{
    // One run at a time. A call during a run asks for one more pass, so that a drive which came
    // back after its entry was tried isn't missed.
    if (m_running) {
        m_again = true;
        co_return;
    }
    QPointer<VaultErasures> self(this);
    m_running = true;
    do {
        m_again = false;
        UserDefaults *settings = &defaults();
        // A snapshot: entries added during the pass wait for a later one.
        const QList<Entry> entries = waiting(settings);
        for (const Entry &entry : entries) {
            // Starts as "failed", so a try that throws leaves its entry in the list and the loop
            // goes on with the next.
            Attempt tried {Outcome::failed};
            try {
                // Asked afresh for each entry, as the active profile or the library may have
                // changed while the last one was tried.
                const std::optional<bool> held = inLibrary(entry);
                auto trying = runInBackground(
                    [entry, settings, held]() { return attempt(entry, settings, held); }, VaultFolder::pool());
                tried = co_await std::move(trying);
            } catch (const std::exception &error) {
                qCWarning(lcVaultErasures) << "a waiting erase could not be tried:" << error.what();
            }
            if (!self)
                co_return;
            if (tried.outcome == Outcome::dropped)
                drop(entry);
            if (tried.outcome != Outcome::erased)
                continue;
            // Taken off the list before the signal, so whoever handles it and calls heldFor() no
            // longer finds this entry.
            drop(entry);
            qCInfo(lcVaultErasures) << "a vault copy that waited to be erased is erased";
            Q_EMIT erased(entry.project);
        }
    } while (m_again);
    m_running = false;
}

void VaultErasures::watchMounts()
{
    // Calling this again once the watch is set up does nothing. After a failed open there is no
    // notifier, so a later call tries anew.
    if (m_notifier)
        return;
    auto *mounts = new QFile(QStringLiteral("/proc/self/mountinfo"), this);
    if (!mounts->open(QIODevice::ReadOnly)) {
        qCWarning(lcVaultErasures) << "mounted drives cannot be followed:" << mounts->errorString();
        delete mounts;
        return;
    }
    // The file has to stay open as long as the notifier watches its handle; both are children of
    // this object.
    m_mounts = mounts;
    // The kernel tells a change of the table as an exceptional condition on the open file.
    m_notifier = new QSocketNotifier(mounts->handle(), QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // Any mount or unmount lands here, so the settings are read first and a run starts only if
        // something waits. The returned task isn't kept, since a QCoro task starts at once and
        // runs on without its handle.
        if (!waiting(m_defaults).isEmpty())
            finishWaiting();
    });
}
