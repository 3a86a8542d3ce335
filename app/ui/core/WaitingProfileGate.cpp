#include "app/ui/core/WaitingProfileGate.h"

#include "app/ai/AIClient.h"
#include "app/core/KeepAwake.h"
#include "app/core/ProfileStore.h"
#include "app/ui/kit/SheetHost.h"

#include <QCoroTask>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

bool isEditing(const QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    return false;
}

} // namespace

WaitingProfileGate::WaitingProfileGate(ProfileStore &profiles, Services services, QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_installedOn(&profiles)
    , m_services(std::move(services))
{
    if (!m_services.userIsMidway)
        m_services.userIsMidway = [&profiles](Edits edits) { return userIsMidway(profiles, edits); };
    QPointer<WaitingProfileGate> self(this);
    m_profiles.setOpensWaitingProfileNow([self] { return !self || self->opensNow(); });
    connect(&m_profiles, &ProfileStore::keyringChanged, this, &WaitingProfileGate::followStore);
}

WaitingProfileGate::~WaitingProfileGate()
{
    if (m_installedOn)
        m_installedOn->setOpensWaitingProfileNow({});
}

bool WaitingProfileGate::userIsMidway(const ProfileStore &profiles, Edits edits)
{
    if (profiles.busyCount() > 0 || KeepAwake::count() > 0 || AIClient::requestsInFlight() > 0)
        return true;
    if (QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return true;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        // A window of its own that is no main window: an alert with nothing to lie over, a panel.
        if (window->windowType() == Qt::Dialog)
            return true;
        const auto *host = window->findChild<SheetHost *>(QString(), Qt::FindDirectChildrenOnly);
        if (host && host->count() > 0)
            return true;
        // The window's own focus, also while another program is in front: typing goes on there
        // when the user comes back.
        if (edits == Edits::count && isEditing(window->focusWidget()))
            return true;
    }
    return false;
}

bool WaitingProfileGate::holds() const
{
    if (m_held)
        return true;
    const auto &waiting = m_profiles.waitingProfile();
    return waiting && m_profiles.keyring().heldForUser() && !waiting->failure
        && waiting->reason == SecretStore::Status::success;
}

bool WaitingProfileGate::opensNow()
{
    if (m_held)
        return false;
    // After the user's Open, the field the focus was left in is no sign of being busy: the user
    // has chosen. Anything opened meanwhile still is.
    if (!m_services.userIsMidway(m_choosing > 0 ? Edits::ignored : Edits::count))
        return true;
    const auto &waiting = m_profiles.waitingProfile();
    if (!waiting)
        return false;
    m_held = waiting->id;
    Q_EMIT changed();
    return false;
}

void WaitingProfileGate::followStore()
{
    // Held for as long as that profile waits, listed; another wait, a failure or none ends it.
    const auto &waiting = m_profiles.waitingProfile();
    if (!m_held
        || (waiting && waiting->id == *m_held && !waiting->failure && waiting->reason == SecretStore::Status::success))
        return;
    m_held.reset();
    Q_EMIT changed();
}

void WaitingProfileGate::open()
{
    // The user has chosen: should the keyring ask for its password first, its answer opens the
    // profile unless the user has turned to something else meanwhile.
    if (m_held) {
        m_held.reset();
        Q_EMIT changed();
    }
    ++m_choosing;
    [](QPointer<WaitingProfileGate> self, QCoro::Task<void> retrying) -> QCoro::Task<void> {
        co_await std::move(retrying);
        if (self)
            --self->m_choosing;
    }(QPointer<WaitingProfileGate>(this), m_profiles.retryKeyring());
}
