#include "app/core/KeyringUnlock.h"

#include "app/core/OwnedThread.h"

#include <QLoggingCategory>
#include <QPromise>
#include <mutex>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcKeyring)

struct KeyringUnlock::State
{
    std::mutex mutex;
    std::shared_ptr<QPromise<Status>> pending;

    // The prompt answered. Not told when an unlock seen elsewhere answered its askers already: a
    // prompt opened since is another's.
    void answered(const std::shared_ptr<QPromise<Status>> &promise, Status status)
    {
        {
            std::lock_guard lock(mutex);
            if (pending != promise)
                return;
            pending.reset();
        }
        promise->addResult(status);
        promise->finish();
    }
};

KeyringUnlock::KeyringUnlock()
    : m_state(std::make_shared<State>())
{ }

QFuture<SecretStore::Status> KeyringUnlock::ask(Prompt prompt, std::function<void()> stop)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->pending) {
        auto promise = std::make_shared<QPromise<Status>>();
        promise->start();
        m_state->pending = promise;
        // Not waited for here; the process's end asks it to stop and waits for it.
        OwnedThread([state = m_state, promise, prompt = std::move(prompt)] { state->answered(promise, prompt()); },
            std::move(stop))
            .release();
    }
    return m_state->pending->future();
}

void KeyringUnlock::seenOpen()
{
    std::shared_ptr<QPromise<Status>> done;
    {
        std::lock_guard lock(m_state->mutex);
        done = std::exchange(m_state->pending, nullptr);
    }
    if (!done)
        return;
    qCInfo(lcKeyring) << "the keyring was unlocked elsewhere; the open unlock prompt is left to the desktop";
    done->addResult(Status::success);
    done->finish();
}
