/*
 * Decides whether animations run, from three inputs: a forced value, the platform name and the
 * desktop's switch. The switch arrives later over D-Bus, so until then enabled() assumes it is on;
 * changed() tells of its arrival only if it turns animations off.
 */
#include "app/ui/kit/AnimationPolicy.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

AnimationPolicy &AnimationPolicy::instance()
{
    // Created at first use and never destroyed. That first use must follow the creation of the
    // QGuiApplication, which supplies the platform name.
    static AnimationPolicy *policy = new AnimationPolicy;
    return *policy;
}

AnimationPolicy::AnimationPolicy()
{
    m_offscreen = QGuiApplication::platformName() == QLatin1String("offscreen")
        || QGuiApplication::platformName() == QLatin1String("minimal");
    if (!m_offscreen)
        readDesktopSwitch();
}

bool AnimationPolicy::enabled()
{
    const AnimationPolicy &policy = instance();
    // A forced value wins even on the offscreen platform.
    if (policy.m_override)
        return *policy.m_override;
    return !policy.m_offscreen && policy.m_desktopAllows;
}

void AnimationPolicy::setOverride(std::optional<bool> enabled)
{
    instance().m_override = enabled;
    Q_EMIT instance().changed();
}

void AnimationPolicy::readDesktopSwitch()
{
    // The desktop portal exposes the desktop's "enable animations" switch; where there is no
    // portal or no such key, animations stay on.
    QDBusMessage read = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    read << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Asynchronous with a limit of 2000 ms, so a slow portal does not hold up the start.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *call;
        if (reply.isError())
            return;
        QVariant value = reply.value().variant();
        // The portal wraps the value in one more variant.
        if (value.canConvert<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // A value of another type is ignored and leaves the setting as it was.
        if (value.typeId() == QMetaType::Bool && m_desktopAllows != value.toBool()) {
            m_desktopAllows = value.toBool();
            Q_EMIT changed();
        }
    });
}
