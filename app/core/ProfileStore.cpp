#include "app/core/ProfileStore.h"

#include "app/core/SecretRead.h"

#include "app/core/BoundedFile.h"
#include "app/core/Clock.h"
#include "app/core/DiskTrouble.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/PrivateFolder.h"
#include "app/core/OwnedThread.h"
#include "app/core/ProfileLock.h"
#include "app/core/RuntimeFolder.h"
#include "app/core/SecretStore.h"
#include "app/core/SecretWrite.h"
#include "app/core/UserDefaults.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/PersistenceError.h"
#include "app/model/Project.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <thread>
#include <cerrno>

Q_LOGGING_CATEGORY(lcProfiles, "brevano.profiles")

namespace {

using Keychain = SecretStore::Keychain;

// Keyring accounts carry the canonical upper-case text of an id.
QString accountOf(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

const QStringList &scopedServices()
{
    static const QStringList services {
        QStringLiteral("com.vandrelstudio.vandrelstore.credentials"),
        QStringLiteral("com.vandrelstudio.vandrelstore.credentials.meta"),
        QStringLiteral("com.vandrelstudio.vandrelstore"),
    };
    return services;
}

const QStringList &scopedSettings()
{
    static const QStringList settings {
        QStringLiteral("iCloudBackupEnabled"),
        QStringLiteral("credentialSyncEnabled"),
        QStringLiteral("keychain.tombstoned"),
        QStringLiteral("iCloudRestoreOffered"),
        QStringLiteral("github.selectedAccountID"),
        // The vault's lists of copies still to write and of copies that failed: they name the
        // deleted profile's projects only.
        QStringLiteral("vaultCopiesLeft"),
        QStringLiteral("vaultCopiesFailed"),
    };
    return settings;
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

qsizetype indexOf(const QList<Profile> &profiles, const QUuid &id)
{
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        if (profiles.at(i).id == id)
            return i;
    }
    return -1;
}

// Why `path` cannot be written, when its disk or folder tells; `saidFull` when the failed call
// itself reported a full disk.
QString diskSentence(const QString &path, bool saidFull)
{
    DiskTrouble::Diagnosis diagnosis = DiskTrouble::diagnose(path);
    if (saidFull && diagnosis.finding != DiskTrouble::Finding::diskFull)
        diagnosis = {DiskTrouble::Finding::diskFull, QFileInfo(path).absolutePath()};
    return DiskTrouble::sentence(diagnosis);
}

// Why the keyring refused, as a clause.
QString keyringReason(SecretStore::Status status)
{
    switch (status) {
    case SecretStore::Status::locked:
        return QCoreApplication::translate("ProfileStore", "the keyring was locked");
    case SecretStore::Status::notAnswering:
        return QCoreApplication::translate("ProfileStore", "the keyring did not answer");
    case SecretStore::Status::unavailable:
        return QCoreApplication::translate("ProfileStore", "no keyring was running");
    case SecretStore::Status::noSessionBus:
        return QCoreApplication::translate("ProfileStore", "there was no desktop session bus to reach a keyring over");
    default:
        return QCoreApplication::translate("ProfileStore", "keyring error %1").arg(static_cast<int>(status));
    }
}

QStringList visibleEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

QString ProfileStore::profilesService()
{
    return QStringLiteral("com.vandrelstudio.vandrelstore.profiles");
}

QString ProfileStore::activeIDKey()
{
    return QStringLiteral("profile.activeID");
}

ProfileStore::ProfileStore(std::shared_ptr<SecretStore> secrets, UserDefaults &defaults, QObject *parent)
    : ProfileStore(std::move(secrets), defaults, Clock::system(), parent)
{ }

ProfileStore::ProfileStore(
    std::shared_ptr<SecretStore> secrets, UserDefaults &defaults, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_secrets(std::move(secrets))
    , m_defaults(defaults)
    , m_clock(std::move(clock))
    , m_deletions(defaults)
{
    open(readProfiles(*m_secrets), std::nullopt);
}

ProfileStore::ProfileStore(std::shared_ptr<SecretStore> secrets, UserDefaults &defaults, std::shared_ptr<Clock> clock,
    QFuture<FirstListing> firstListing, QObject *parent)
    : QObject(parent)
    , m_secrets(std::move(secrets))
    , m_defaults(defaults)
    , m_clock(std::move(clock))
    , m_deletions(defaults)
{
    if (firstListing.isFinished()) {
        const FirstListing first = firstListing.result();
        open(first.listing, first.state);
        return;
    }
    qCInfo(lcProfiles) << "the keyring has not given the profile list yet; the window opens without waiting for it";
    open(std::nullopt, std::nullopt);
    // Heard on the main thread, from the event loop.
    auto *watcher = new QFutureWatcher<FirstListing>(this);
    connect(watcher, &QFutureWatcher<FirstListing>::finished, this, [this, watcher] {
        const FirstListing first = watcher->result();
        watcher->deleteLater();
        m_keyring->takeFirstListing(first.listing.status, first.listing.profiles, first.state);
        if (first.listing.status == SecretStore::Status::success)
            settleUnconfirmedDeletionsLater();
        Q_EMIT firstListingHeard();
    });
    watcher->setFuture(firstListing);
}

QFuture<ProfileStore::FirstListing> ProfileStore::readFirstListing(std::shared_ptr<SecretStore> secrets)
{
    auto promise = std::make_shared<QPromise<FirstListing>>();
    promise->start();
    QFuture<FirstListing> future = promise->future();
    // Not waited for here: the process's end waits for it (its keyring calls end with the store's
    // bound, or at once once the keyring's thread is stopped).
    OwnedThread([promise, secrets = std::move(secrets)] {
        FirstListing first;
        first.listing = readProfiles(*secrets);
        if (first.listing.profiles)
            first.state = secrets->state();
        promise->addResult(first);
        promise->finish();
    }).release();
    return future;
}

namespace {

std::optional<QFuture<ProfileStore::FirstListing>> &startListing()
{
    static std::optional<QFuture<ProfileStore::FirstListing>> listing;
    return listing;
}

} // namespace

void ProfileStore::beginStartListing()
{
    if (!startListing())
        startListing() = readFirstListing(SecretStore::shared());
}

void ProfileStore::open(std::optional<Listing> read, std::optional<SecretStore::Status> state)
{
    m_switches = new ProfileSwitchQueue([this] { return runSwitch(); }, this);
    connect(m_switches, &ProfileSwitchQueue::switchingChanged, this, &ProfileStore::switchingChanged);
    std::optional<QUuid> saved;
    if (const auto text = m_defaults.stringValue(activeIDKey())) {
        const QUuid id = QUuid::fromString(*text);
        if (!id.isNull())
            saved = id;
    }
    const bool pending = !read;
    // Not heard yet: only the main profile is known, and nothing is told until the keyring answers.
    const Listing listing = read.value_or(Listing {SecretStore::Status::success, std::nullopt});
    std::optional<WaitingProfile> waiting;
    QList<Profile> loaded = listing.profiles.value_or(QList<Profile> {Profile::personal()});
    QUuid chosen = ProfileSpace::defaultID();
    if (saved && indexOf(loaded, *saved) >= 0) {
        chosen = *saved;
    } else if (saved && *saved != ProfileSpace::defaultID() && !listing.profiles) {
        // A keyring that cannot give the list (or has not yet) is no sign the profile is gone: it
        // waits for the keyring, and the main profile opens meanwhile so the user can work.
        const SecretStore::Status why = pending ? SecretStore::Status::notAnswering : listing.status;
        qCInfo(lcProfiles) << "the keyring could not give the profile list; the profile in use waits for it, status"
                           << static_cast<int>(why);
        waiting = WaitingProfile {*saved, std::nullopt, why, std::nullopt};
    }

    const qsizetype chosenIndex = indexOf(loaded, chosen);
    m_lock = takeLock(ProfileSpace(chosen), chosenIndex >= 0 ? loaded.at(chosenIndex).name : QString());
    ProfileSpace::setCurrent(ProfileSpace(chosen));
    m_activeID = chosen;
    m_profiles = std::move(loaded);
    OpenedStore opened = makeContainer(ProfileSpace(chosen));
    m_container = std::move(opened.container);
    m_lastRecovery = opened.recovery;
    m_keyring = std::make_unique<KeyringWait>(
        *this, m_secrets, m_clock, listing.status, std::move(waiting), KeyringWait::Start {pending, state});
    connect(m_keyring.get(), &KeyringWait::changed, this, &ProfileStore::keyringChanged);
    // A profile chosen by a switch is the profile in use from then on, whatever waited.
    connect(this, &ProfileStore::activeIDChanged, this, [this] { m_keyring->endWaiting(); });
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, &ProfileStore::settleUnconfirmedDeletions);
    // Deletions an earlier run left are looked at once the keyring has given the list; one that
    // cannot tell yet keeps them for its answer.
    if (!pending && listing.status == SecretStore::Status::success)
        settleUnconfirmedDeletionsLater();
}

ProfileStore::~ProfileStore() = default;

ProfileStore &ProfileStore::shared()
{
    static ProfileStore *store = startListing()
        ? new ProfileStore(SecretStore::shared(), UserDefaults::standard(), Clock::system(), *startListing())
        : new ProfileStore(SecretStore::shared(), UserDefaults::standard());
    return *store;
}

void ProfileStore::setProfiles(QList<Profile> profiles)
{
    if (profiles == m_profiles)
        return;
    m_profiles = std::move(profiles);
    Q_EMIT profilesChanged();
}

std::unique_ptr<ProfileLock> ProfileStore::takeLock(const ProfileSpace &space, const QString &profileName)
{
    ProfileLock::Attempt attempt = ProfileLock::take(space);
    if (!attempt.lock) {
        if (attempt.refusal != ProfileLock::Refusal::held)
            throw lockRefusal(attempt, space);
        const QString message = m_lock
            ? QCoreApplication::translate("ProfileStore",
                  "Brevano is already running with the profile \u201C%1\u201D. Quit that Brevano first, then "
                  "switch.")
                  .arg(profileName)
            : QCoreApplication::translate("ProfileStore", "Brevano is already running with this profile.");
        throw ProfileInUseError(message, space);
    }
    if (m_quitting)
        attempt.lock->answerQuitting();
    if (m_answering)
        attempt.lock->listenForSecondStarts();
    connect(attempt.lock.get(), &ProfileLock::comeForwardRequested, this, &ProfileStore::comeForwardRequested);
    return std::move(attempt.lock);
}

ProfileStoreError ProfileStore::lockRefusal(const ProfileLock::Attempt &attempt, const ProfileSpace &space)
{
    const QString path = ProfileLock::lockPath(space);
    QString cause;
    if (attempt.refusal == ProfileLock::Refusal::notAFile) {
        cause = QCoreApplication::translate("ProfileStore",
            "\u201C%1\u201D should be Brevano's lock file, but it is a link, a folder or a special file: remove "
            "it and try again.")
                    .arg(QDir::toNativeSeparators(path));
    } else {
        cause = diskSentence(path, attempt.error == ENOSPC || attempt.error == EDQUOT);
        if (cause.isEmpty())
            cause = QCoreApplication::translate("ProfileStore", "The file \u201C%1\u201D could not be locked: %2.")
                        .arg(QDir::toNativeSeparators(path), qt_error_string(attempt.error));
    }
    return ProfileStoreError(QCoreApplication::translate("ProfileStore", "Brevano could not open this profile's data.")
            + QLatin1Char(' ') + cause + QLatin1Char(' ')
            + QCoreApplication::translate("ProfileStore", "Nothing was moved or deleted."),
        QStringLiteral("profile lock not taken: %1").arg(qt_error_string(attempt.error)));
}

QString ProfileStore::unansweredHolderMessage(const ProfileSpace &space)
{
    return QCoreApplication::translate("ProfileStore",
        "Brevano is already running with this profile but does not answer. Quit it (or end it if it hangs), then "
        "start Brevano again. It holds the lock on \u201C%1\u201D.")
        .arg(QDir::toNativeSeparators(ProfileLock::lockPath(space)));
}

QString ProfileStore::quittingHolderMessage(const ProfileSpace &space)
{
    return QCoreApplication::translate("ProfileStore",
        "Brevano is still quitting with this profile. Start Brevano again once it has quit. It holds the lock on "
        "\u201C%1\u201D.")
        .arg(QDir::toNativeSeparators(ProfileLock::lockPath(space)));
}

QString ProfileStore::unreachableHolderMessage(const ProfileSpace &space)
{
    const QString runtime = RuntimeFolder::current();
    const QString lock = QDir::toNativeSeparators(ProfileLock::lockPath(space));
    if (runtime.isEmpty())
        return QCoreApplication::translate("ProfileStore",
            "Another Brevano holds this profile but could not be reached from here: this session has no runtime "
            "folder Brevano can use (%1). Use that Brevano, or quit it, then start Brevano again. It holds the lock "
            "on \u201C%2\u201D.")
            .arg(RuntimeFolder::whyNone().join(QStringLiteral("; ")), lock);
    return QCoreApplication::translate("ProfileStore",
        "Another Brevano holds this profile but could not be reached from here. It may run in another session "
        "(another login, or one started with su or over ssh), or this session's runtime folder \u201C%1\u201D "
        "can't be used. Use that Brevano, or quit it there, then start Brevano again. It holds the lock on "
        "\u201C%2\u201D.")
        .arg(QDir::toNativeSeparators(runtime), lock);
}

QString ProfileStore::waitingForStartingHolderMessage()
{
    return QCoreApplication::translate("ProfileStore",
        "Brevano is already starting with this profile. This start waits for it and brings its window forward "
        "once it is ready.");
}

QString ProfileStore::waitingForQuittingHolderMessage()
{
    return QCoreApplication::translate("ProfileStore",
        "Brevano is still quitting with this profile. This start waits for it and goes on once it has quit.");
}

void ProfileStore::answerSecondStarts()
{
    m_answering = true;
    if (m_lock)
        m_lock->listenForSecondStarts();
}

void ProfileStore::answerQuitting()
{
    m_quitting = true;
    if (m_lock)
        m_lock->answerQuitting();
}

void ProfileStore::setBeforeSwitch(std::function<QCoro::Task<void>()> flush)
{
    m_beforeSwitch = std::move(flush);
}

void ProfileStore::setRemoveVaultFolder(std::function<QCoro::Task<void>(ProfileSpace)> remove)
{
    m_removeVaultFolder = std::move(remove);
}

QCoro::Task<void> ProfileStore::switchTo(QUuid id, UnsavedChanges unsaved)
{
    return switchTo(id, unsaved, Origin::user);
}

QCoro::Task<void> ProfileStore::switchTo(QUuid id, UnsavedChanges unsaved, Origin origin, std::function<bool()> goesOn)
{
    if (origin == Origin::user)
        m_keyring->userChose(id);
    return m_switches->request({id, unsaved, origin, std::move(goesOn)});
}

bool ProfileStore::refuses(const ProfileSwitchQueue::Request &request) const
{
    if (request.target == m_activeID || m_busyCount > 0)
        return true;
    if (request.target != ProfileSpace::defaultID() && indexOf(m_profiles, request.target) < 0)
        return true;
    // A profile on its way out, its lock held here by the deletion that waits for the keyring.
    if (deletionUnconfirmed(request.target))
        return true;
    return request.goesOn && !request.goesOn();
}

QCoro::Task<void> ProfileStore::runSwitch()
{
    QPointer<ProfileStore> self(this);
    if (refuses(m_switches->current()))
        co_return;

    // The old store's last save happens when it closes, where a failure could only be logged: the
    // changes are saved here, and a switch that would lose them is refused for the caller to ask.
    // They are saved before the old profile's work is finished, so their vault copies are part of
    // it.
    const auto saveOpenChanges = [this] {
        ModelContext *context = m_container ? m_container->mainContext() : nullptr;
        if (!context || !context->hasChanges() || m_switches->current().unsaved != UnsavedChanges::keep)
            return;
        try {
            context->save();
        } catch (const PersistenceError &error) {
            qCWarning(lcProfiles) << "not switching: the changes could not be saved:" << error.message();
            throw UnsavedChangesError(UserFacing::message(error, UserFacing::Activity::saving), error.message());
        }
    };
    // The new profile's lock first: a profile another Brevano has open is not opened here too.
    std::unique_ptr<ProfileLock> lock;
    OpenedStore opened;
    const auto openNew = [this, &lock, &opened](const QUuid &id) {
        const qsizetype index = indexOf(m_profiles, id);
        lock = takeLock(ProfileSpace(id), index >= 0 ? m_profiles.at(index).name : QString());
        opened = makeContainer(ProfileSpace(id));
    };
    saveOpenChanges();
    if (m_beforeSwitch) {
        co_await m_beforeSwitch();
        if (!self)
            co_return;
        // From here a switch that does not go on leaves the old profile active, and the work set
        // aside for the switch takes up again.
        try {
            // Asked for again meanwhile (perhaps back to the profile in use), a run started while
            // the old profile's work was finishing, or the user turned to something a switch
            // nobody asked for would tear away.
            if (refuses(m_switches->current())) {
                m_switches->settle();
                Q_EMIT switchAbandoned();
                co_return;
            }
            // Changes made meanwhile; their copies wait for the old profile's next opening.
            saveOpenChanges();
            openNew(m_switches->current().target);
        } catch (...) {
            m_switches->settle();
            Q_EMIT switchAbandoned();
            throw;
        }
    } else {
        openNew(m_switches->current().target);
    }

    const QUuid id = m_switches->current().target;
    // Settled: what the new content asks for while it is built is a switch of its own.
    m_switches->settle();
    ProfileSpace::setCurrent(ProfileSpace(id));
    // The new container goes in before the id changes, so views keyed on the id rebuild on it; the
    // old one is closed (its pending changes saved) afterwards.
    std::unique_ptr<ModelContainer> old = std::exchange(m_container, std::move(opened.container));
    // Set before the views rebuild, so the new ones know their store was set aside.
    m_lastRecovery = opened.recovery;
    Q_EMIT containerChanged();
    m_activeID = id;
    Q_EMIT activeIDChanged();
    old.reset();
    // The old profile's lock goes only once its store is closed.
    m_lock = std::move(lock);
    m_defaults.setValue(activeIDKey(), accountOf(id));
    qCInfo(lcProfiles) << "switched profile";
    if (m_lastRecovery)
        Q_EMIT storeRecovered(*m_lastRecovery);
}

Profile ProfileStore::createProfile(const QString &name, std::optional<QByteArray> imageData, QUuid id)
{
    Profile profile {id.isNull() ? QUuid::createUuid() : id, displayName(name), std::move(imageData),
        QDateTime::currentDateTimeUtc()};
    saveProfile(*m_secrets, profile);
    QList<Profile> profiles = m_profiles;
    profiles.removeIf([&](const Profile &p) { return p.id == profile.id; });
    profiles.append(profile);
    setProfiles(std::move(profiles));
    return profile;
}

void ProfileStore::updateProfile(const QUuid &id, const QString &name, std::optional<QByteArray> imageData)
{
    const qsizetype index = indexOf(m_profiles, id);
    if (index < 0)
        return;
    Profile updated = m_profiles.at(index);
    updated.name = displayName(name);
    updated.imageData = std::move(imageData);
    saveProfile(*m_secrets, updated);
    QList<Profile> profiles = m_profiles;
    profiles[index] = updated;
    setProfiles(std::move(profiles));
}

QCoro::Task<void> ProfileStore::deleteProfile(Profile profile)
{
    if (profile.id == ProfileSpace::defaultID())
        co_return;
    // Nothing is erased while the keyring cannot take the profile's items with it: the profile
    // would come back with the keyring, its projects gone.
    if (const SecretStore::Status keyring = m_secrets->state(); keyring != SecretStore::Status::success)
        throw SecretStoreError(keyring);
    QPointer<ProfileStore> self(this);
    // A profile whose folder cannot be told for its own is refused before anything changes.
    if (!m_deletions.contains(profile.id) && !PendingDeletions::folderOf(profile.id))
        throw notOwnFolderRefusal(profile);
    if (profile.id == m_activeID) {
        // Its changes go with it.
        co_await switchTo(ProfileSpace::defaultID(), UnsavedChanges::discard);
        if (!self || profile.id == m_activeID)
            co_return;
    }
    const ProfileSpace space(profile.id);
    // Another running Brevano may have the profile open: its store is not erased from under it.
    // A deletion of it that waited for the keyring already holds its lock.
    std::unique_ptr<ProfileLock> erasing;
    std::optional<PendingDeletions::Folder> folder;
    if (std::optional<PendingDeletions::Retry> retry = m_deletions.takeForRetry(profile.id)) {
        erasing = std::move(retry->lock);
        folder = retry->folder;
        Q_EMIT profilesChanged();
    }
    // What is removed is the folder as it stands now (or as the deletion that waited recorded it),
    // never what a link at its place leads to.
    if (!folder)
        folder = PendingDeletions::folderOf(profile.id);
    if (!folder)
        throw notOwnFolderRefusal(profile);
    if (!erasing && folder->kind == PendingDeletions::Folder::Kind::recorded) {
        ProfileLock::Attempt attempt = ProfileLock::take(space);
        if (!attempt.lock && attempt.refusal == ProfileLock::Refusal::held)
            throw ProfileInUseError(QCoreApplication::translate("ProfileStore",
                                        "Brevano is already running with the profile \u201C%1\u201D. Quit "
                                        "that Brevano first, then delete the profile.")
                                        .arg(profile.name),
                space);
        if (!attempt.lock)
            throw lockRefusal(attempt, space);
        erasing = std::move(attempt.lock);
    }
    // Written down before the keyring is asked: a delete it makes after Brevano has quit is
    // finished at the next start.
    m_deletions.record(profile, *folder);
    // The profile's own item first: while it stays, nothing else is touched (the keyring may have
    // locked since the check); once it is gone the profile does not come back, whatever of its
    // data could not be removed after it.
    const SecretWrite own = m_secrets->erase(Keychain::dataProtection, profilesService(), accountOf(profile.id));
    if (own.notConfirmedYet()) {
        // The delete may still land: the profile stays listed, with everything it holds, until the
        // keyring tells whether its item went.
        qCWarning(lcProfiles) << "the keyring did not confirm a profile's deletion; looked at again once it answers";
        m_deletions.wait(profile, *folder, std::move(erasing));
        Q_EMIT profilesChanged();
        throw ProfileDeletionUnconfirmedError(
            QCoreApplication::translate("ProfileStore",
                "Brevano couldn't confirm that \u201C%1\u201D was deleted: the system keyring didn't answer in "
                "time. Nothing else of it was removed. Once the keyring answers, Brevano finishes the deletion, or "
                "keeps the profile as it is if the keyring still has it.")
                .arg(profile.name),
            QStringLiteral("profile item delete not confirmed"));
    }
    if (own.isRefused()) {
        m_deletions.forget(profile.id);
        throw SecretStoreError(own.status());
    }
    co_await finishDeletion(std::move(profile), std::move(erasing), *folder);
}

ProfileStoreError ProfileStore::notOwnFolderRefusal(const Profile &profile)
{
    qCWarning(lcProfiles) << "a profile's folder is not a folder of its own; the deletion is refused";
    return ProfileStoreError(QCoreApplication::translate("ProfileStore",
                                 "\u201C%1\u201D wasn't deleted: what stands at its folder \u201C%2\u201D is a link, "
                                 "a file or a folder of another user, not the folder Brevano made for the profile. "
                                 "Nothing was removed. Move that item away, then delete the profile again.")
                                 .arg(profile.name,
                                     QDir::toNativeSeparators(ProfileSpace(profile.id).folder().value_or(QString()))),
        QStringLiteral("the profile's folder is not its own"));
}

QCoro::Task<void> ProfileStore::finishDeletion(
    Profile profile, std::unique_ptr<ProfileLock> erasing, PendingDeletions::Folder folder)
{
    QPointer<ProfileStore> self(this);
    const ProfileSpace space(profile.id);
    QList<Profile> profiles = m_profiles;
    profiles.removeIf([&](const Profile &p) { return p.id == profile.id; });
    setProfiles(std::move(profiles));
    const QStringList left = eraseProfileData(*m_secrets, m_defaults, space, folder);
    erasing.reset();
    if (m_removeVaultFolder) {
        try {
            co_await m_removeVaultFolder(space);
        } catch (const std::exception &error) {
            // Also the answer when there is no vault at all, so it is not told as data left.
            qCWarning(lcProfiles) << "removing the profile's vault folder failed:" << error.what();
        }
        if (!self)
            co_return;
    }
    // Ended: what it left is told below, and a start never looks at it again.
    m_deletions.forget(profile.id);
    if (!left.isEmpty()) {
        qCWarning(lcProfiles) << "the deleted profile left data behind:" << left.size() << "kinds";
        throw ProfileLeftoversError(QCoreApplication::translate("ProfileStore",
                                        "\u201C%1\u201D was deleted, but Brevano could not remove all of its data. "
                                        "Left behind: %2.")
                                        .arg(profile.name, left.join(QStringLiteral("; "))),
            QStringLiteral("deleted profile left %1 kinds of data").arg(left.size()));
    }
}

bool ProfileStore::deletionUnconfirmed(const QUuid &id) const
{
    return m_deletions.contains(id);
}

QString ProfileStore::deletionWaitsMessage(const QString &profileName)
{
    return QCoreApplication::translate("ProfileStore",
        "\u201C%1\u201D can't be opened: Brevano is deleting it and waits for the system keyring to confirm "
        "that. Once the keyring answers, the deletion finishes, or the profile stays and can be opened again.")
        .arg(profileName);
}

QString ProfileStore::deletionFinishedMessage(const QString &profileName, bool afterQuit)
{
    if (afterQuit)
        return QCoreApplication::translate("ProfileStore",
            "\u201C%1\u201D was deleted: the system keyring made the deletion after Brevano last quit, so Brevano "
            "has now removed the rest of it (its projects, settings and keys on this computer).")
            .arg(profileName);
    return QCoreApplication::translate("ProfileStore", "\u201C%1\u201D was deleted once the system keyring answered.")
        .arg(profileName);
}

QString ProfileStore::deletionNotMadeMessage(const QString &profileName)
{
    return QCoreApplication::translate("ProfileStore",
        "The system keyring still has \u201C%1\u201D, so it was not deleted. Nothing of it was removed; you can "
        "delete it again.")
        .arg(profileName);
}

void ProfileStore::settleUnconfirmedDeletions()
{
    if (m_deletions.isEmpty())
        return;
    for (PendingDeletions::Settled &settled : m_deletions.settle(*m_secrets))
        settleDeletion(std::move(settled));
}

void ProfileStore::settleUnconfirmedDeletionsLater()
{
    if (!m_deletions.isEmpty())
        QTimer::singleShot(0, this, &ProfileStore::settleUnconfirmedDeletions);
}

QCoro::Task<void> ProfileStore::settleDeletion(PendingDeletions::Settled settled)
{
    QPointer<ProfileStore> self(this);
    Profile profile = std::move(settled.profile);
    if (!settled.gone) {
        qCInfo(lcProfiles) << "a profile deletion the keyring did not confirm did not happen";
        // One an earlier run left is listed again, as the keyring holds it.
        if (indexOf(m_profiles, profile.id) < 0)
            m_keyring->readList();
        if (const qsizetype listed = indexOf(m_profiles, profile.id); listed >= 0)
            profile = m_profiles.at(listed);
        addDeletionNews(deletionNotMadeMessage(profile.name));
        Q_EMIT profilesChanged();
        Q_EMIT deletionSettled(profile, false);
        co_return;
    }
    qCInfo(lcProfiles) << "a profile deletion the keyring did not confirm went through; finishing it";
    QString news = deletionFinishedMessage(profile.name, settled.earlierRun);
    try {
        auto finishing = finishDeletion(profile, std::move(settled.lock), settled.folder);
        co_await std::move(finishing);
    } catch (const ProfileLeftoversError &error) {
        news = error.userMessage();
    }
    if (!self)
        co_return;
    addDeletionNews(news);
    Q_EMIT deletionSettled(profile, true);
}

void ProfileStore::addDeletionNews(const QString &news)
{
    m_deletionNews = m_deletionNews ? *m_deletionNews + QLatin1Char('\n') + news : news;
}

void ProfileStore::clearDeletionNews()
{
    m_deletionNews.reset();
}

void ProfileStore::refresh()
{
    // The first reading brings the list by itself; reading it here too would wait on the keyring.
    if (m_keyring->isListPending())
        return;
    if (!m_keyring->readList())
        return;
    if (m_keyring->waitingProfile()) {
        // The main profile is open only while the other waits: no fallback, the waiting one opens.
        m_keyring->startOpeningWaitingProfile();
        return;
    }
    if (indexOf(m_profiles, m_activeID) >= 0)
        return;
    if (m_busyCount > 0)
        return;
    // The task runs on by itself; a failure to open the default store is only logged here.
    [](QPointer<ProfileStore> store) -> QCoro::Task<void> {
        try {
            if (store)
                co_await store->switchTo(ProfileSpace::defaultID(), UnsavedChanges::keep, Origin::byItself);
        } catch (const std::exception &error) {
            qCWarning(lcProfiles) << "falling back to the default profile failed:" << error.what();
        }
    }(QPointer<ProfileStore>(this));
}

QCoro::Task<SecretStore::Status> ProfileStore::unlockKeyring()
{
    return m_keyring->unlock();
}

QCoro::Task<SecretStore::Status> ProfileStore::openKeyring()
{
    return m_keyring->open();
}

void ProfileStore::setOpensWaitingProfileNow(std::function<bool()> now)
{
    m_keyring->setOpensNow(std::move(now));
}

QCoro::Task<void> ProfileStore::retryKeyring()
{
    return m_keyring->retry();
}

void ProfileStore::beginBusy()
{
    ++m_busyCount;
    Q_EMIT busyCountChanged();
}

void ProfileStore::endBusy()
{
    if (m_busyCount == 0)
        return;
    --m_busyCount;
    Q_EMIT busyCountChanged();
}

void ProfileStore::close()
{
    if (m_container) {
        m_container.reset();
        Q_EMIT containerChanged();
    }
    // The lock only once the store is closed.
    m_lock.reset();
}

std::optional<QList<Profile>> ProfileStore::loadProfiles(SecretStore &secrets)
{
    return readProfiles(secrets).profiles;
}

ProfileStore::Listing ProfileStore::readProfiles(SecretStore &secrets)
{
    QList<SecretStore::Item> items;
    const SecretStore::Status status = secrets.list(Keychain::dataProtection, profilesService(), items);
    if (status == SecretStore::Status::itemNotFound)
        items.clear();
    else if (status != SecretStore::Status::success)
        return {status, std::nullopt};

    std::optional<Profile> head;
    QList<Profile> others;
    for (const auto &item : items) {
        Profile profile;
        try {
            fromJson(QJsonDocument::fromJson(item.data).object(), profile);
        } catch (const JsonDecodeError &) {
            continue; // left in the keyring, left out of the list
        }
        if (profile.id == ProfileSpace::defaultID()) {
            if (!head)
                head = profile;
        } else {
            others.append(profile);
        }
    }
    std::stable_sort(
        others.begin(), others.end(), [](const Profile &a, const Profile &b) { return a.createdAt < b.createdAt; });
    QList<Profile> result {head.value_or(Profile::personal())};
    result.append(others);
    return {SecretStore::Status::success, std::move(result)};
}

void ProfileStore::saveProfile(SecretStore &secrets, const Profile &profile)
{
    const QByteArray json = QJsonDocument(toJson(profile).toObject()).toJson(QJsonDocument::Compact);
    secrets.store(Keychain::dataProtection, {profilesService(), accountOf(profile.id), json, true}).throwUnlessDone();
}

QStringList ProfileStore::moveStoreFilesAside(const QString &storePath)
{
    const QFileInfo store(storePath);
    const QDir folder = store.absoluteDir();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString base = store.fileName() + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; exists(folder.filePath(base)); ++n)
        base = store.fileName() + QStringLiteral(".unreadable-") + stamp + QStringLiteral("-%1").arg(n);

    // SQLite finds a store's companions by appending to its name, so they keep their suffixes.
    QStringList moved;
    for (const QString &suffix :
        {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QString from = folder.filePath(store.fileName() + suffix);
        if (!exists(from))
            continue;
        const QString to = folder.filePath(base + suffix);
        if (QFile::rename(from, to))
            moved << to;
        else
            qCWarning(lcProfiles) << "could not move" << from << "aside";
    }
    return moved;
}

QString ProfileStore::openFailureMessage(const PersistenceError &error, const QString &storePath)
{
    QString cause;
    if (error.cause() == PersistenceError::Cause::inUse) {
        cause = QCoreApplication::translate(
            "ProfileStore", "Another program is using this profile's data. Close it and try again.");
    } else if (error.cause() == PersistenceError::Cause::newerVersion) {
        cause = QCoreApplication::translate("ProfileStore",
            "The file \u201C%1\u201D was written by a newer version of Brevano: update Brevano to open it.")
                    .arg(QDir::toNativeSeparators(storePath));
    } else {
        // SQLite reports a full disk as an I/O error when it cannot even make its shared-memory
        // file, so the disk and the folder are looked at whatever the code says.
        cause = diskSentence(storePath, error.cause() == PersistenceError::Cause::diskFull);
        if (cause.isEmpty())
            cause = QCoreApplication::translate("ProfileStore",
                "The file \u201C%1\u201D could not be read.")
                        .arg(QDir::toNativeSeparators(storePath));
    }
    return QCoreApplication::translate("ProfileStore", "Brevano could not open this profile's data.")
        + QLatin1Char(' ') + cause + QLatin1Char(' ')
        + QCoreApplication::translate("ProfileStore", "Nothing was moved or deleted.");
}

ProfileStore::OpenedStore ProfileStore::makeContainer(const ProfileSpace &space)
{
    const QString path = space.storePath();
    // The store describes the user's apps and credentials: only the user may read it. SQLite
    // gives its journal files the store's own mode.
    PrivateFolder::makeOwnerOnly(ProfileSpace::baseFolder());
    PrivateFolder::makeOwnerOnly(QFileInfo(path).absolutePath());
    PrivateFolder::restrictFile(path);
    try {
        return {ModelContainer::open(path), std::nullopt};
    } catch (const PersistenceError &first) {
        // Only a file shown to be damaged goes aside. A full disk, a lock or a refused write passes:
        // the file stays, and no empty store is made that a later start would open in its place.
        if (first.cause() != PersistenceError::Cause::damaged) {
            qCWarning(lcProfiles).noquote() << "The store could not be opened; it stays where it is. Reason:"
                                            << first.message();
            throw ProfileStoreError(openFailureMessage(first, path), first.message());
        }
        qCWarning(lcProfiles).noquote() << "The store is damaged; moving it aside and starting a new one."
                                        << "Reason:" << first.message();
        StoreRecovery recovery {first.message(), moveStoreFilesAside(path)};
        if (exists(path)) {
            // Not moved: opening afresh would only meet the damaged file again.
            throw ProfileStoreError(QCoreApplication::translate("ProfileStore",
                                        "Brevano could not open this profile's data because the file is "
                                        "damaged, and could not move it aside. %1")
                    .arg(DiskTrouble::explain(path))
                    .trimmed(),
                QStringLiteral("damaged store not moved: %1").arg(first.message()));
        }
        PrivateFolder::restrictFile(path);
        try {
            return {ModelContainer::open(path), recovery};
        } catch (const PersistenceError &second) {
            QString message = QCoreApplication::translate("ProfileStore",
                "Brevano could not open this profile's data. The previous files were kept beside it.");
            if (const QString cause = DiskTrouble::explain(path); !cause.isEmpty())
                message += QLatin1Char(' ') + cause;
            throw ProfileStoreError(message, QStringLiteral("fresh store also failed: %1").arg(second.message()));
        }
    }
}

QStringList ProfileStore::eraseProfileData(SecretStore &secrets, UserDefaults &defaults, const ProfileSpace &space,
    const PendingDeletions::Folder &folder)
{
    using Kind = PendingDeletions::Folder::Kind;
    QStringList left;
    if (space.isDefault())
        return left;
    const OwnFolder own = PendingDeletions::openFolder(space.id);
    const QString shown = QDir::toNativeSeparators(space.folder().value_or(QString()));
    OwnFolder::Outcome removal = OwnFolder::Outcome::refused;
    if (folder.kind == Kind::recorded)
        removal = own.remove(folder.identity);
    else if (own.look().state == OwnFolder::State::absent)
        removal = OwnFolder::Outcome::removed;
    switch (removal) {
    case OwnFolder::Outcome::removed:
        break;
    case OwnFolder::Outcome::partly:
        left << QCoreApplication::translate("ProfileStore", "files in its folder \u201C%1\u201D, which you can delete yourself")
                    .arg(shown);
        break;
    case OwnFolder::Outcome::refused:
        qCWarning(lcProfiles) << "what stands at a deleted profile's folder is not the folder recorded; nothing of it "
                                 "is removed";
        left << QCoreApplication::translate("ProfileStore",
            "what stands at its folder \u201C%1\u201D, which Brevano kept: it isn't the folder Brevano recorded for "
            "the profile, so look at what it holds before you remove it")
                    .arg(shown);
        break;
    }
    std::optional<SecretStore::Status> refused;
    for (const QString &service : scopedServices()) {
        const QString scoped = space.scopedKey(service);
        for (const Keychain keychain : {Keychain::legacy, Keychain::dataProtection}) {
            const SecretWrite answer = secrets.eraseAll(keychain, scoped);
            if (!answer.isDone() && !refused)
                refused = answer.status();
        }
    }
    if (refused)
        left << QCoreApplication::translate("ProfileStore", "its store keys, tokens and certificates in the system "
                                                            "keyring (%1)")
                    .arg(keyringReason(*refused));
    for (const QString &key : scopedSettings())
        defaults.remove(space.scopedKey(key));
    return left;
}

QString ProfileStore::displayName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QCoreApplication::translate("ProfileStore", "Untitled profile");
    return trimmed;
}

std::optional<QByteArray> ProfileStore::pictureData(const QString &imagePath)
{
    // A picked file: a named pipe or a device must not block the reader.
    const auto file = BoundedFile::tryOpen(imagePath, BoundedFile::maxPictureBytes);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > 256 || image.height() > 256)
        image = image.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32)))
        return std::nullopt;
    return bytes;
}

QString ProfileStore::libraryFolder()
{
    return ProfileSpace::current().rootFolder() + QStringLiteral("/Library");
}

QString ProfileStore::projectFolder(const Project &project)
{
    return projectFolder(project.id());
}

QString ProfileStore::projectFolder(const QUuid &projectID)
{
    return libraryFolder() + QLatin1Char('/') + ProfileSpace::lowerID(projectID);
}

const QMap<QString, QString> &ProfileStore::deviceFolderMap()
{
    static const QMap<QString, QString> map {
        {QStringLiteral("iphone-6.9"), QStringLiteral("iphone")},
        {QStringLiteral("iphone-6.7"), QStringLiteral("iphone")},
        {QStringLiteral("iphone-6.5"), QStringLiteral("iphone")},
        {QStringLiteral("ipad-13"), QStringLiteral("ipad")},
        {QStringLiteral("ipad-12.9"), QStringLiteral("ipad")},
        {QStringLiteral("mac-2880"), QStringLiteral("mac")},
        {QStringLiteral("watch-ultra"), QStringLiteral("watch")},
        {QStringLiteral("watch-ultra3"), QStringLiteral("watch")},
        {QStringLiteral("tv-4k"), QStringLiteral("tv")},
        {QStringLiteral("android-tablet-10"), QStringLiteral("android-tablet")},
    };
    return map;
}

void ProfileStore::migrateDeviceFolders(const Project &project)
{
    migrateDeviceFolders(projectFolder(project));
}

void ProfileStore::migrateDeviceFolders(const QString &projectFolder)
{
    static const QStringList roots {
        QStringLiteral("screenshots/source"), QStringLiteral("screenshots/rendered"), QStringLiteral("videos")};
    for (const QString &root : roots) {
        const QDir rootDir(QDir(projectFolder).filePath(root));
        const auto &map = deviceFolderMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString oldFolder = rootDir.filePath(it.key());
            const QFileInfo oldInfo(oldFolder);
            if (!oldInfo.exists())
                continue;
            // A link is left alone: following it could move or delete files outside the project.
            if (oldInfo.isSymLink() || !oldInfo.isDir())
                continue;
            const QString familyFolder = rootDir.filePath(it.value());
            if (exists(familyFolder)) {
                if (!QFileInfo(familyFolder).isDir() || QFileInfo(familyFolder).isSymLink())
                    continue;
                mergeFolder(oldFolder, familyFolder);
                QDir(oldFolder).removeRecursively();
            } else {
                QDir().rename(oldFolder, familyFolder);
            }
        }
    }
}

void ProfileStore::mergeFolder(const QString &oldFolder, const QString &familyFolder)
{
    const QDir oldDir(oldFolder);
    const QDir familyDir(familyFolder);
    if (!oldDir.exists())
        return;
    for (const QString &entry : visibleEntries(oldFolder)) {
        const QString source = oldDir.filePath(entry);
        const QFileInfo info(source);
        if (!info.isDir() || info.isSymLink()) {
            // Not a locale folder: moved over unchanged when the name is free, so nothing is lost.
            if (!exists(familyDir.filePath(entry)))
                QDir().rename(source, familyDir.filePath(entry));
            continue;
        }
        const QString target = familyDir.filePath(entry);
        QDir().mkpath(target);
        for (const QString &item : visibleEntries(source)) {
            const QString to = QDir(target).filePath(item);
            if (!exists(to))
                QDir().rename(QDir(source).filePath(item), to);
        }
    }
}
