/*
 * Keeps one unsaved token in `m_waiting` and funnels the keyring's signals, and the closing of the
 * page, into `tryNow`. That method reads what the keyring holds before writing, and then either
 * goes on waiting or ends the wait. Changes to `m_waiting` are followed by `changed()`, and an
 * attempt that ends the wait also emits `ended` with its outcome.
 */
#include "app/secrets/WaitingTokenSave.h"

#include "app/core/KeyringAnswers.h"
#include "app/core/SecretRead.h"
#include "app/model/ProfileSpace.h"
#include "app/secrets/KeychainStore.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcKeyring)

using Status = SecretStore::Status;

WaitingTokenSave::WaitingTokenSave(QObject *parent)
    : QObject(parent)
{
    // Whatever readied the keyring, its first answer after a doubt is heard here.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::answeredAgain, this, &WaitingTokenSave::tryNow);
    // The slot gets no direction from the signal, so it asks again and starts an attempt only when
    // there is a keyring now.
    connect(&KeyringAnswers::shared(), &KeyringAnswers::noKeyringChanged, this, [this] {
        if (!KeyringAnswers::shared().noKeyring())
            tryNow();
    });
}

WaitingTokenSave &WaitingTokenSave::shared()
{
    // Lives as long as the process, on the main thread.
    static WaitingTokenSave *save = [] {
        qRegisterMetaType<WaitingTokenSave::Outcome>();
        auto *made = new WaitingTokenSave;
        // The first call may come from another thread; moving the object makes its timers and
        // queued slots run on the application's thread. Without an application object it stays
        // where it was made.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *save;
}

QString WaitingTokenSave::closedLine()
{
    return tr("The token will be saved once the keyring is ready.");
}

bool WaitingTokenSave::isWaiting() const
{
    // A token kept under one profile does not count while another is open, because the scoped keys
    // differ. `m_waiting` itself is untouched, so it counts again once its own profile is back.
    return m_waiting && m_waiting->service == ProfileSpace::currentScopedKey(KeychainStore::service());
}

QList<KeyringPromises::Change> WaitingTokenSave::changesAtQuit() const
{
    // Tests `m_waiting` rather than `isWaiting()`, so a save belonging to a profile that is not
    // open is listed too.
    if (!m_waiting)
        return {};
    KeyringPromises::Change change;
    change.kind = KeyringPromises::Kind::write;
    change.service = m_waiting->service;
    change.account = KeychainStore::rawValue(KeychainStore::Account::anthropicOAuthAccessToken);
    return {change};
}

void WaitingTokenSave::wait(const QString &token, Status why)
{
    m_waiting = Waiting {token, ProfileSpace::currentScopedKey(KeychainStore::service()), why};
    Q_EMIT changed();
}

void WaitingTokenSave::setWhy(Status why)
{
    if (!m_waiting || m_waiting->why == why)
        return;
    m_waiting->why = why;
    Q_EMIT changed();
}

void WaitingTokenSave::end()
{
    if (!m_waiting)
        return;
    m_waiting.reset();
    Q_EMIT changed();
}

void WaitingTokenSave::discard()
{
    if (m_waiting)
        qCInfo(lcKeyring) << "a token save that waited for the keyring was discarded";
    end();
}

void WaitingTokenSave::setPage(QObject *page)
{
    m_page = page;
    Q_EMIT changed();
    // A keyring readied while the page was open, and the page closed before it made the save.
    if (!page && m_waiting)
        QTimer::singleShot(0, this, &WaitingTokenSave::tryNow);
}

void WaitingTokenSave::tryNow()
{
    // `m_trying` turns away a nested call, should a keyring call below signal back into this
    // method during an attempt.
    if (!isWaiting() || m_page || m_trying)
        return;
    m_trying = true;
    const auto done = [this] { m_trying = false; };
    const SecretRead<QByteArray> kept = KeychainStore::read(KeychainStore::Account::anthropicOAuthAccessToken);
    // A read that cannot tell is no proof that the item is missing, so nothing is written and only
    // the reason is updated.
    if (kept.cannotTell() || KeyringAnswers::shared().noKeyring()) {
        setWhy(kept.cannotTell() ? kept.status() : Status::noKeyring);
        done();
        return;
    }
    const QString token = m_waiting->token;
    // The kept value is trimmed before comparing: a kept "abc\n" matches a waiting "abc" and the
    // write goes ahead, while a kept "abd" ends the wait unsaved. A missing item goes straight to
    // the write.
    if (kept.isFound() && QString::fromUtf8(kept.value()).trimmed() != token) {
        // Replacing a kept token takes the user's word, which only the page can ask for.
        m_waiting.reset();
        done();
        Q_EMIT changed();
        Q_EMIT ended(Outcome::anotherKept, Status::success);
        return;
    }
    try {
        KeychainStore::set(token.toUtf8(), KeychainStore::Account::anthropicOAuthAccessToken);
    } catch (const SecretStoreError &error) {
        const Status status = error.status();
        // These two states can pass, so the token stays. `m_trying` is still set during `note`, so
        // a signal raised directly from it cannot start a second attempt.
        if (status == Status::noKeyring || status == Status::locked) {
            KeyringAnswers::shared().note(status);
            setWhy(status);
            done();
            return;
        }
        // Cleared before the signals go out: a slot that calls `wait` with a new token would
        // otherwise have it wiped by a later reset.
        m_waiting.reset();
        done();
        Q_EMIT changed();
        Q_EMIT ended(status == Status::notAnswering ? Outcome::unconfirmed : Outcome::refused, status);
        return;
    } catch (const std::exception &) {
        m_waiting.reset();
        done();
        Q_EMIT changed();
        Q_EMIT ended(Outcome::refused, Status::failed);
        return;
    }
    qCInfo(lcKeyring) << "a token save that waited for the keyring is made";
    m_waiting.reset();
    done();
    Q_EMIT changed();
    Q_EMIT ended(Outcome::saved, Status::success);
}
