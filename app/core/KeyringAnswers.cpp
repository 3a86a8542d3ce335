#include "app/core/KeyringAnswers.h"

#include <QCoreApplication>
#include <QMetaObject>

KeyringAnswers::KeyringAnswers(QObject *parent)
    : QObject(parent)
{ }

KeyringAnswers &KeyringAnswers::shared()
{
    // Lives as long as the process; moved to the main thread so its signals arrive there.
    static KeyringAnswers *answers = [] {
        auto *made = new KeyringAnswers;
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *answers;
}

void KeyringAnswers::setNoKeyring(bool none)
{
    if (m_noKeyring.exchange(none) == none)
        return;
    // A keyring made since: what was told as kept nowhere is read again.
    QMetaObject::invokeMethod(
        this,
        [this, none] {
            Q_EMIT noKeyringChanged();
            Q_EMIT doubtChanged();
            if (!none)
                Q_EMIT answeredAgain();
        },
        Qt::QueuedConnection);
}

void KeyringAnswers::serviceChanged(SecretStore::Status state)
{
    if (state == SecretStore::Status::success || state == SecretStore::Status::locked)
        setNoKeyring(false);
    note(state);
}

void KeyringAnswers::note(SecretStore::Status status)
{
    if (status == SecretStore::Status::noKeyring)
        setNoKeyring(true);
    const SecretStore::Status now = status == SecretStore::Status::itemNotFound
            || status == SecretStore::Status::noKeyring
        ? SecretStore::Status::success
        : status;
    const SecretStore::Status before = m_doubt.exchange(now);
    if (before == now)
        return;
    const bool answered = now == SecretStore::Status::success;
    // Queued even on the object's own thread: a screen that reads again on `answeredAgain` must
    // never do so from inside the read that noticed the answer.
    QMetaObject::invokeMethod(
        this,
        [this, answered] {
            Q_EMIT doubtChanged();
            if (answered)
                Q_EMIT answeredAgain();
        },
        Qt::QueuedConnection);
}
