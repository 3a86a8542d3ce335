#include "app/core/KeepAwake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>
#include <optional>

Q_LOGGING_CATEGORY(lcKeepAwake, "brevano.keepawake", QtInfoMsg)

namespace {

// Plain method calls, not QDBusInterface: that one introspects the service with a blocking round
// trip of its own every time it is made, and these run on the main thread.
QDBusMessage screensaverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

class DesktopInhibitor final : public KeepAwake::Inhibitor
{
public:
    quint32 inhibit(const QString &reason) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return 0;
        const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Brevano")
                                                                          : QCoreApplication::applicationName();
        QDBusMessage call = screensaverCall(QStringLiteral("Inhibit"));
        call << app << reason;
        const QDBusReply<quint32> reply = bus.call(call);
        if (!reply.isValid()) {
            // No screensaver service on this desktop: nothing to hold, nothing to say.
            if (reply.error().type() != QDBusError::ServiceUnknown)
                qCInfo(lcKeepAwake) << "the screensaver refused to stay off:" << reply.error().message();
            return 0;
        }
        return reply.value();
    }

    void uninhibit(quint32 cookie) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // Nothing depends on the answer, so the main thread does not wait for it.
        QDBusMessage call = screensaverCall(QStringLiteral("UnInhibit"));
        call << cookie;
        bus.send(call);
    }
};

struct State
{
    int count = 0;
    std::optional<quint32> cookie;
    std::shared_ptr<KeepAwake::Inhibitor> inhibitor = KeepAwake::desktopInhibitor();
};

State &state()
{
    static State s;
    return s;
}

} // namespace

std::shared_ptr<KeepAwake::Inhibitor> KeepAwake::desktopInhibitor()
{
    return std::make_shared<DesktopInhibitor>();
}

std::shared_ptr<KeepAwake::Inhibitor> KeepAwake::setInhibitor(std::shared_ptr<Inhibitor> inhibitor)
{
    auto previous = std::move(state().inhibitor);
    state().inhibitor = std::move(inhibitor);
    return previous;
}

void KeepAwake::begin(const QString &reason)
{
    State &s = state();
    ++s.count;
    if (s.count == 1) {
        const quint32 cookie = s.inhibitor->inhibit(reason);
        s.cookie = cookie != 0 ? std::optional(cookie) : std::nullopt;
    }
}

void KeepAwake::end()
{
    State &s = state();
    // An unbalanced end must not drive the count negative, or later holds would never inhibit.
    if (s.count <= 0) {
        qCWarning(lcKeepAwake) << "keep-awake ended more often than it began";
        s.count = 0;
        return;
    }
    --s.count;
    if (s.count == 0 && s.cookie) {
        s.inhibitor->uninhibit(*s.cookie);
        s.cookie.reset();
    }
}

int KeepAwake::count()
{
    return state().count;
}
