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
    return why == SecretStore::Status::locked ? QStringLiteral("Unlock") : QStringLiteral("Try Again");
}

QCoro::Task<SecretStore::Status> act(SecretStore::Status why)
{
    SecretStore::Status answer;
    if (why == SecretStore::Status::locked) {
        auto unlocking = ProfileStore::shared().unlockKeyring();
        answer = co_await std::move(unlocking);
    } else {
        answer = SecretStore::shared()->state();
    }
    KeyringAnswers::shared().note(answer);
    co_return answer;
}

void actFor(QObject *owner, SecretStore::Status why, std::function<void()> then)
{
    [](QPointer<QObject> owner, SecretStore::Status why, std::function<void()> then) -> QCoro::Task<void> {
        auto acting = act(why);
        co_await std::move(acting);
        if (owner && then)
            then();
    }(QPointer<QObject>(owner), why, std::move(then));
}

} // namespace KeyringDoubt
