#include "app/ui/core/SaveNotice.h"

#include "app/core/ProfileStore.h"
#include "app/core/UserFacing.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"

#include <QPointer>

SaveNotice::SaveNotice(ProfileStore &profiles, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
{
    connect(&m_profiles, &ProfileStore::containerChanged, this, &SaveNotice::bind);
    bind();
}

QString SaveNotice::title()
{
    return tr("Changes not saved");
}

bool SaveNotice::shown() const
{
    return !m_message.isEmpty();
}

void SaveNotice::bind()
{
    if (m_context)
        disconnect(m_context.data(), nullptr, this, nullptr);
    ModelContainer *container = m_profiles.container();
    m_context = container ? container->mainContext() : nullptr;
    if (m_context) {
        connect(m_context, &ModelContext::saveFailureChanged, this, &SaveNotice::sync);
        connect(m_context, &ModelContext::changesDropped, this, [this](const PersistenceError &error) {
            Q_EMIT changesDropped(UserFacing::report(error, UserFacing::Activity::saving));
        });
    }
    sync();
}

void SaveNotice::sync()
{
    QString message;
    const std::optional<PersistenceError> failure = m_context ? m_context->saveFailure() : std::nullopt;
    if (failure && m_context->hasChanges())
        message = UserFacing::message(*failure, UserFacing::Activity::saving);
    if (message == m_message)
        return;
    // A new cause is reported once; the retries that meet it again are not.
    if (failure && !message.isEmpty())
        UserFacing::report(*failure, UserFacing::Activity::saving);
    m_message = message;
    Q_EMIT changed();
}

void SaveNotice::retry()
{
    if (!m_context)
        return;
    // A save that works again can end a quit that was waiting for it, which takes this notice away.
    const QPointer<SaveNotice> self(this);
    try {
        m_context->save();
    } catch (const PersistenceError &) {
        // The failure stays; its cause may have changed, which sync shows.
    }
    if (self)
        sync();
}
