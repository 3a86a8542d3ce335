#include "app/core/KeyringWait.h"

#include "app/core/Clock.h"
#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcProfiles)

using Status = SecretStore::Status;

namespace {

bool listed(const QList<Profile> &profiles, const QUuid &id)
{
    return std::any_of(profiles.cbegin(), profiles.cend(), [&](const Profile &p) { return p.id == id; });
}

} // namespace

KeyringWait::KeyringWait(ProfileStore &profiles, std::shared_ptr<SecretStore> secrets, std::shared_ptr<Clock> clock,
    Status listStatus, std::optional<WaitingProfile> waiting, Start start)
    : m_profiles(profiles)
    , m_secrets(std::move(secrets))
    , m_clock(std::move(clock))
    , m_waiting(std::move(waiting))
    , m_listStatus(listStatus)
    , m_listPending(start.pending)
{
    KeyringAnswers &answers = KeyringAnswers::shared();
    if (!m_listPending) {
        answers.note(listStatus);
        // A Secret Service that gave the list may still have no keyring to keep secrets in:
        // nothing is kept until the user creates one.
        answers.setNoKeyring(
            listStatus == Status::success && (start.state ? *start.state : m_secrets->state()) == Status::noKeyring);
    }
    connect(&answers, &KeyringAnswers::doubtChanged, this, [this] {
        Q_EMIT changed();
        watch();
    });
    watch();
}

KeyringWait::~KeyringWait() = default;

bool KeyringWait::hasNoKeyring() const
{
    return KeyringAnswers::shared().noKeyring();
}

void KeyringWait::takeFirstListing(Status listStatus, std::optional<QList<Profile>> profiles, Status state)
{
    if (!m_listPending)
        return;
    m_listPending = false;
    qCInfo(lcProfiles) << "the keyring answered the first reading of the profile list, status"
                       << static_cast<int>(listStatus);
    if (profiles)
        KeyringAnswers::shared().setNoKeyring(state == Status::noKeyring);
    takeList(listStatus, std::move(profiles));
    // Nothing was told while the answer was awaited: what there is to tell is told now.
    Q_EMIT changed();
    watch();
    startOpeningWaitingProfile();
}

bool KeyringWait::readList()
{
    ProfileStore::Listing listing = ProfileStore::readProfiles(*m_secrets);
    return takeList(listing.status, std::move(listing.profiles));
}

bool KeyringWait::takeList(Status status, std::optional<QList<Profile>> read)
{
    ProfileStore::Listing listing {status, std::move(read)};
    KeyringAnswers::shared().note(listing.status);
    if (!listing.profiles) {
        // The list stays as it is: a keyring that cannot answer tells nothing about the profiles.
        if (m_waiting && (m_waiting->reason != listing.status || m_waiting->failure)) {
            WaitingProfile waiting = *m_waiting;
            waiting.reason = listing.status;
            waiting.failure.reset();
            setWaiting(waiting);
        }
        setListStatus(listing.status);
        return false;
    }
    m_profiles.setProfiles(std::move(*listing.profiles));
    if (m_waiting) {
        const QList<Profile> &profiles = m_profiles.profiles();
        const auto it = std::find_if(
            profiles.cbegin(), profiles.cend(), [&](const Profile &p) { return p.id == m_waiting->id; });
        if (it == profiles.cend()) {
            // The keyring answered without it: it was deleted on another computer.
            qCInfo(lcProfiles) << "the profile that waited for the keyring is no longer listed";
            setWaiting(std::nullopt);
        } else if (m_waiting->name != it->name || m_waiting->reason != Status::success) {
            WaitingProfile waiting = *m_waiting;
            waiting.name = it->name;
            waiting.reason = Status::success;
            setWaiting(waiting);
        }
    }
    setListStatus(Status::success);
    return true;
}

void KeyringWait::endWaiting()
{
    setWaiting(std::nullopt);
}

void KeyringWait::userChose(const QUuid &id)
{
    if (!m_waiting || m_waiting->id == id || m_userChose)
        return;
    qCInfo(lcProfiles) << "the user chose another profile; the waiting one opens when the user asks for it";
    m_userChose = true;
    Q_EMIT changed();
}

void KeyringWait::setListStatus(Status status)
{
    if (status == m_listStatus)
        return;
    m_listStatus = status;
    Q_EMIT changed();
    watch();
}

void KeyringWait::setWaiting(std::optional<WaitingProfile> waiting)
{
    if (waiting == m_waiting)
        return;
    m_waiting = std::move(waiting);
    if (!m_waiting)
        m_userChose = false;
    Q_EMIT changed();
    watch();
}

void KeyringWait::startOpeningWaitingProfile()
{
    if (!m_waiting || m_openingWaiting > 0 || m_userChose || !listed(m_profiles.profiles(), m_waiting->id)
        || !opensNow())
        return;
    openListedWaitingProfile(Opening::byItself);
}

QCoro::Task<void> KeyringWait::openListedWaitingProfile(Opening how)
{
    const bool byItself = how == Opening::byItself;
    // The user's request also while one made by itself runs: it joins that switch and makes it the
    // user's, so nothing the window does afterwards holds it back.
    if (!m_waiting || (byItself && m_openingWaiting > 0) || !listed(m_profiles.profiles(), m_waiting->id))
        co_return;
    ++m_openingWaiting;
    QPointer<KeyringWait> self(this);
    const QUuid id = m_waiting->id;
    std::optional<QString> failure;
    try {
        std::function<bool()> goesOn;
        if (byItself)
            goesOn = [self] { return !self || (!self->m_userChose && self->opensNow()); };
        else if (how == Opening::afterPrompt)
            goesOn = [self] { return !self || self->opensNow(); };
        auto switching = m_profiles.switchTo(id, ProfileStore::UnsavedChanges::keep,
            byItself ? ProfileStore::Origin::byItself : ProfileStore::Origin::user, std::move(goesOn));
        co_await std::move(switching);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::saving);
    }
    if (!self)
        co_return;
    --m_openingWaiting;
    // Opened, the wait is over (the switch ended it). A refused switch (a run is busy) is tried
    // again by the next check; a failed one says why until then.
    if (m_waiting && m_waiting->id == id && failure) {
        WaitingProfile waiting = *m_waiting;
        waiting.failure = failure;
        setWaiting(waiting);
    }
}

QCoro::Task<Status> KeyringWait::unlock()
{
    QPointer<KeyringWait> self(this);
    if (m_unlockers++ == 0)
        Q_EMIT changed();
    // The store joins every asker to the one prompt it has open.
    std::shared_ptr<SecretStore> secrets = m_secrets;
    auto unlocking = secrets->unlock();
    const Status answer = co_await std::move(unlocking);
    if (!self) {
        KeyringAnswers::shared().note(answer == Status::noKeyring ? Status::success : answer);
        co_return answer;
    }
    heard(answer);
    if (--m_unlockers == 0) {
        qCInfo(lcProfiles) << "the keyring's unlock prompt answered" << static_cast<int>(answer);
        m_creationDeclined = answer == Status::noKeyring;
        Q_EMIT changed();
    }
    // Unlocked: the list is read again (by each asker, which then goes on with a whole list), so
    // the menus are whole. A cancel leaves the list as it is (read again only if the keyring had
    // not given it).
    if (answer == Status::success || m_listStatus != Status::success)
        readList();
    co_return answer;
}

QCoro::Task<Status> KeyringWait::open()
{
    const Status state = m_secrets->state();
    if (!asksUser(state))
        co_return state;
    co_return co_await unlock();
}

void KeyringWait::heard(Status status)
{
    // With no keyring yet reads answer that nothing is kept, which is true: no doubt to note.
    KeyringAnswers::shared().note(status == Status::noKeyring ? Status::success : status);
    const bool none = status == Status::noKeyring;
    if (none == hasNoKeyring() || status == Status::notAnswering || status == Status::unavailable
        || status == Status::noSessionBus)
        return;
    KeyringAnswers::shared().setNoKeyring(none);
    Q_EMIT changed();
    watch();
}

bool KeyringWait::asksUser(Status status)
{
    return status == Status::locked || status == Status::noKeyring;
}

QCoro::Task<void> KeyringWait::retry()
{
    QPointer<KeyringWait> self(this);
    bool prompted = false;
    // The user's own try: a fresh connection to the keyring service, asked now.
    m_secrets->reconnect();
    Status now = readList() ? Status::success : m_listStatus;
    // The list came, but a read elsewhere could not tell, or there is no keyring yet: the
    // keyring's own state says why.
    if (now == Status::success && (KeyringAnswers::shared().inDoubt() || hasNoKeyring())) {
        now = m_secrets->state();
        heard(now);
    }
    if (asksUser(now)) {
        auto unlocking = unlock();
        co_await std::move(unlocking);
        if (!self)
            co_return;
        prompted = true;
    }
    // (A switch a check began is joined, and is the user's from then on.) The prompt's answer
    // comes at a moment of its own, perhaps while the user is busy with something else again.
    if (m_waiting && m_listStatus == Status::success && (!prompted || opensNow()))
        co_await openListedWaitingProfile(prompted ? Opening::afterPrompt : Opening::chosen);
}

bool KeyringWait::needsWatching() const
{
    // The first reading answers by itself; a check meanwhile would only queue behind it.
    if (m_listPending)
        return false;
    return m_waiting.has_value() || m_listStatus != Status::success || hasNoKeyring()
        || KeyringAnswers::shared().inDoubt();
}

void KeyringWait::watch()
{
    if (m_watching || !needsWatching())
        return;
    m_watching = true;
    // A keyring unlocked outside Brevano, or one that answers again, is noticed by a quiet check
    // now and then (it never prompts), for as long as the list is not whole, a profile waits or a
    // read could not tell.
    [](QPointer<KeyringWait> self, std::shared_ptr<Clock> clock) -> QCoro::Task<void> {
        while (self && self->needsWatching()) {
            auto sleeping = clock->sleep(recheckInterval);
            co_await std::move(sleeping);
            if (!self)
                co_return;
            self->recheck();
        }
        if (self)
            self->m_watching = false;
    }(QPointer<KeyringWait>(this), m_clock);
}

void KeyringWait::recheck()
{
    // Also while Brevano's own prompt is open: the keyring may be unlocked elsewhere meanwhile, and
    // the store then ends the prompt's wait.
    if (m_openingWaiting > 0 || !needsWatching())
        return;
    // The cheap state first: the list is read again only once the keyring can give it.
    const Status state = m_secrets->state();
    heard(state);
    if (state != Status::success) {
        if (m_listStatus != Status::success) {
            if (m_waiting && m_waiting->reason != state && !m_waiting->failure) {
                WaitingProfile waiting = *m_waiting;
                waiting.reason = state;
                setWaiting(waiting);
            }
            setListStatus(state);
        }
        return;
    }
    // A switch that failed is tried again by the user (Try Again, coming back to the window), not
    // every few seconds.
    if (m_waiting && m_waiting->failure)
        return;
    m_profiles.refresh();
}
