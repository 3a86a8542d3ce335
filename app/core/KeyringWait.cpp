#include "app/core/KeyringWait.h"

#include "app/core/Clock.h"
#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"

#include <QCoroFuture>
#include <QFuture>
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
    Status listStatus, std::optional<WaitingProfile> waiting)
    : m_profiles(profiles)
    , m_secrets(std::move(secrets))
    , m_clock(std::move(clock))
    , m_waiting(std::move(waiting))
    , m_listStatus(listStatus)
{
    watch();
}

KeyringWait::~KeyringWait() = default;

bool KeyringWait::readList()
{
    ProfileStore::Listing listing = ProfileStore::readProfiles(*m_secrets);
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
    const auto same = [](const std::optional<WaitingProfile> &a, const std::optional<WaitingProfile> &b) {
        if (!a || !b)
            return !a && !b;
        return a->id == b->id && a->name == b->name && a->reason == b->reason && a->failure == b->failure;
    };
    if (same(waiting, m_waiting))
        return;
    m_waiting = std::move(waiting);
    Q_EMIT changed();
    watch();
}

void KeyringWait::startOpeningWaitingProfile()
{
    if (!m_waiting || m_openingWaiting || !listed(m_profiles.profiles(), m_waiting->id) || !opensNow())
        return;
    openListedWaitingProfile(true);
}

QCoro::Task<void> KeyringWait::openListedWaitingProfile(bool byItself)
{
    if (!m_waiting || m_openingWaiting || !listed(m_profiles.profiles(), m_waiting->id))
        co_return;
    m_openingWaiting = true;
    QPointer<KeyringWait> self(this);
    const QUuid id = m_waiting->id;
    std::optional<QString> failure;
    try {
        std::function<bool()> goesOn;
        if (byItself)
            goesOn = [self] { return !self || self->opensNow(); };
        auto switching = m_profiles.switchTo(id, ProfileStore::UnsavedChanges::keep, std::move(goesOn));
        co_await std::move(switching);
    } catch (const std::exception &error) {
        failure = UserFacing::report(error, UserFacing::Activity::saving);
    }
    if (!self)
        co_return;
    m_openingWaiting = false;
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
    if (m_unlockAnswer) {
        // The prompt is open already: its answer is this caller's too.
        const QFuture<Status> answer = m_unlockAnswer->future();
        co_await answer;
        co_return answer.result();
    }
    auto promise = std::make_shared<QPromise<Status>>();
    promise->start();
    m_unlockAnswer = promise;
    m_unlocking = true;
    Q_EMIT changed();
    std::shared_ptr<SecretStore> secrets = m_secrets;
    auto unlocking = secrets->unlock();
    const Status answer = co_await std::move(unlocking);
    if (self) {
        qCInfo(lcProfiles) << "the keyring's unlock prompt answered" << static_cast<int>(answer);
        m_unlockAnswer.reset();
        m_unlocking = false;
        Q_EMIT changed();
        // Unlocked: the list is read again, so the menus are whole. A cancel leaves the list as it
        // is (read again only if the keyring had not given it).
        if (answer == Status::success || m_listStatus != Status::success)
            readList();
    }
    promise->addResult(answer);
    promise->finish();
    co_return answer;
}

QCoro::Task<Status> KeyringWait::open()
{
    const Status state = m_secrets->state();
    if (state != Status::locked)
        co_return state;
    co_return co_await unlock();
}

QCoro::Task<void> KeyringWait::retry()
{
    QPointer<KeyringWait> self(this);
    bool prompted = false;
    if (!readList() && m_listStatus == Status::locked) {
        auto unlocking = unlock();
        co_await std::move(unlocking);
        if (!self)
            co_return;
        prompted = true;
    }
    // (A switch a check began already goes on by itself.) The prompt's answer comes at a moment
    // of its own, perhaps while the user is busy with something else again.
    if (m_waiting && m_listStatus == Status::success && (!prompted || opensNow()))
        co_await openListedWaitingProfile(prompted);
}

bool KeyringWait::needsWatching() const
{
    return m_waiting.has_value() || m_listStatus != Status::success;
}

void KeyringWait::watch()
{
    if (m_watching || !needsWatching())
        return;
    m_watching = true;
    // A keyring unlocked outside Brevano, or one that answers again, is noticed by a quiet check
    // now and then (it never prompts), for as long as the list is not whole or a profile waits.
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
    if (m_unlocking || m_openingWaiting || !needsWatching())
        return;
    // A switch that failed is tried again by the user (Try Again, coming back to the window), not
    // every few seconds.
    if (m_waiting && m_waiting->failure)
        return;
    // The cheap state first: the list is read again only once the keyring can give it.
    if (m_listStatus != Status::success) {
        const Status state = m_secrets->state();
        if (state != Status::success) {
            if (m_waiting && m_waiting->reason != state && !m_waiting->failure) {
                WaitingProfile waiting = *m_waiting;
                waiting.reason = state;
                setWaiting(waiting);
            }
            setListStatus(state);
            return;
        }
    }
    m_profiles.refresh();
}
