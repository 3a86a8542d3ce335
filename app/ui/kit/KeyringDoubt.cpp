/*
 * Turns a keyring status into the words a screen shows and into the action behind its button. Both
 * forms of `act()` lead to one coroutine, which either prompts through a profile store or
 * reconnects, then records the answer in the shared KeyringAnswers. `actFor()` wraps that for
 * callers that are not coroutines and want a callback.
 */
#include "app/ui/kit/KeyringDoubt.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/ProfileStore.h"

#include <QPointer>

namespace KeyringDoubt {

QString badge(SecretStore::Status why)
{
    switch (why) {
    case SecretStore::Status::locked:
        return QStringLiteral("Keyring locked");
    case SecretStore::Status::notAnswering:
        return QStringLiteral("Keyring not answering");
    case SecretStore::Status::unavailable:
        return QStringLiteral("No keyring available");
    case SecretStore::Status::noSessionBus:
        return QStringLiteral("No session bus");
    case SecretStore::Status::noKeyring:
        return QStringLiteral("No keyring yet");
    // Statuses without words of their own, `success` among them, fall through to the general text.
    default:
        break;
    }
    return QStringLiteral("Keyring error");
}

QString message(SecretStore::Status why)
{
    return SecretStore::describe(why);
}

QString actionTitle(SecretStore::Status why)
{
    switch (why) {
    case SecretStore::Status::locked:
        return QStringLiteral("Unlock");
    case SecretStore::Status::noKeyring:
        return QStringLiteral("Create Keyring");
    default:
        break;
    }
    return QStringLiteral("Try Again");
}

std::optional<SecretStore::Status> ofNone()
{
    if (KeyringAnswers::shared().noKeyring())
        return SecretStore::Status::noKeyring;
    return std::nullopt;
}

namespace {

// `profiles` is reached only for a prompt; ProfileStore::shared() when none is given.
QCoro::Task<SecretStore::Status> acting(SecretStore::Status why, ProfileStore *profiles)
{
    SecretStore::Status answer;
    // The desktop's unlock prompt is also its prompt to create a keyring.
    if (why == SecretStore::Status::locked || why == SecretStore::Status::noKeyring) {
        // The shared store is looked up here, on the prompt path alone; Try Again never reaches
        // for it.
        auto unlocking = (profiles ? *profiles : ProfileStore::shared()).unlockKeyring();
        answer = co_await std::move(unlocking);
    } else {
        // Try Again: a fresh connection to the keyring service, asked now.
        const auto secrets = SecretStore::shared();
        secrets->reconnect();
        answer = secrets->state();
    }
    // Both paths meet here, so the answer is noted whichever way it came.
    KeyringAnswers::shared().note(answer);
    // The keyring's own state: one that is open or locked is there.
    if (answer == SecretStore::Status::success || answer == SecretStore::Status::locked)
        KeyringAnswers::shared().setNoKeyring(false);
    co_return answer;
}

} // namespace

QCoro::Task<SecretStore::Status> act(SecretStore::Status why)
{
    return acting(why, nullptr);
}

QCoro::Task<SecretStore::Status> act(SecretStore::Status why, ProfileStore &profiles)
{
    return acting(why, &profiles);
}

void actFor(QObject *owner, SecretStore::Status why, std::function<void()> then)
{
    // The lambda captures nothing and takes all as parameters, which are copied into the
    // coroutine's frame; captures would die with the lambda at the first suspension. The task is
    // dropped, and the coroutine runs on without it.
    [](QPointer<QObject> owner, SecretStore::Status why, std::function<void()> then) -> QCoro::Task<void> {
        auto acting = act(why);
        co_await std::move(acting);
        // The owner may be destroyed during the wait, so it is looked at after it.
        if (owner && then)
            then();
    }(QPointer<QObject>(owner), why, std::move(then));
}

} // namespace KeyringDoubt
