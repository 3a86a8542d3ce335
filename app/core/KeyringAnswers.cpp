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

void KeyringAnswers::note(SecretStore::Status status)
{
    const SecretStore::Status now =
        status == SecretStore::Status::itemNotFound ? SecretStore::Status::success : status;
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
