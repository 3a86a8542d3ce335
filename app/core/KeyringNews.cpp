/*
 * Passes a changed keyring's status to `KeyringAnswers` first and then, only when it is `success`,
 * ends a pending unlock request through the `KeyringUnlock` it holds.
 */
#include "app/core/KeyringNews.h"

#include "app/core/KeyringAnswers.h"

#include <QLoggingCategory>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcKeyring)

KeyringNews::KeyringNews(KeyringUnlock unlock)
    : m_unlock(std::move(unlock))
{ }

void KeyringNews::serviceChanged(SecretStore::Status now)
{
    qCInfo(lcKeyring) << "the Secret Service changed; it answers" << static_cast<int>(now);
    KeyringAnswers::shared().serviceChanged(now);
    if (now == SecretStore::Status::success)
        seenOpen();
}

void KeyringNews::seenOpen()
{
    m_unlock.seenOpen();
}
