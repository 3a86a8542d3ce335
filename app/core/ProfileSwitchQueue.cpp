#include "app/core/ProfileSwitchQueue.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <chrono>

// The one switch under way; each of its callers waits for its end.
struct ProfileSwitchQueue::Run
{
    Request request;
    // Counts the requests that took the run's place: a caller whose request was replaced hears
    // nothing of how the run ended.
    quint64 replaced = 0;
    std::exception_ptr failure;
    QPromise<void> ended;
};

ProfileSwitchQueue::ProfileSwitchQueue(std::function<QCoro::Task<void>()> runner, QObject *parent)
    : QObject(parent)
    , m_runner(std::move(runner))
{ }

ProfileSwitchQueue::~ProfileSwitchQueue() = default;

const ProfileSwitchQueue::Request &ProfileSwitchQueue::current() const
{
    Q_ASSERT(m_run);
    return m_run->request;
}

void ProfileSwitchQueue::settle()
{
    if (!m_run)
        return;
    m_run.reset();
    Q_EMIT switchingChanged();
}

QCoro::Task<void> ProfileSwitchQueue::request(Request asked)
{
    QPointer<ProfileSwitchQueue> self(this);
    std::shared_ptr<Run> run = m_run;
    if (run) {
        Request &under = run->request;
        // The user's choice stands against anything the store would do by itself.
        if (asked.origin == Origin::byItself && under.origin == Origin::user)
            co_return;
        if (asked.target == under.target) {
            // The same profile: one switch, and the user's request makes it the user's.
            if (asked.origin == Origin::user) {
                under.origin = Origin::user;
                under.goesOn = {};
                under.unsaved = asked.unsaved;
            }
        } else {
            if (asked.origin == Origin::byItself)
                co_return;
            // The latest choice wins; the switch under way goes there instead.
            under = std::move(asked);
            ++run->replaced;
        }
    } else {
        run = std::make_shared<Run>();
        run->request = std::move(asked);
        run->ended.start();
        m_run = run;
        Q_EMIT switchingChanged();
        start(run);
    }
    const quint64 mine = run->replaced;
    co_await run->ended.future();
    if (!self)
        co_return;
    if (run->replaced == mine && run->failure)
        std::rethrow_exception(run->failure);
}

QCoro::Task<void> ProfileSwitchQueue::start(std::shared_ptr<Run> run)
{
    QPointer<ProfileSwitchQueue> self(this);
    // However it ends, its callers hear of it.
    const auto ending = qScopeGuard([self, run] {
        if (self && self->m_run == run)
            self->settle();
        run->ended.finish();
    });
    // A switch closes the old store and with it everything built over it, the window's content
    // included, and it is asked for from inside that content: a profile menu delivering the chosen
    // entry, a button, a view being shown. Those go on using themselves once the call returns (the
    // menu writes to itself after its action has run), so nothing is torn down before the caller
    // has returned: the switch begins from the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    try {
        co_await m_runner();
    } catch (...) {
        run->failure = std::current_exception();
    }
}
