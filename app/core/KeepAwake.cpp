#include "app/core/KeepAwake.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QLoggingCategory>
#include <optional>

Q_LOGGING_CATEGORY(lcKeepAwake, "brevano.keepawake", QtInfoMsg)

namespace {

class DesktopInhibitor final : public KeepAwake::Inhibitor
{
public:
    quint32 inhibit(const QString &reason) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return 0;
        QDBusInterface screensaver(QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), bus);
        if (!screensaver.isValid())
            return 0;
        const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Brevano")
                                                                          : QCoreApplication::applicationName();
        const QDBusReply<quint32> reply = screensaver.call(QStringLiteral("Inhibit"), app, reason);
        if (!reply.isValid()) {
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
        QDBusInterface screensaver(QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"), bus);
        if (screensaver.isValid())
            screensaver.call(QStringLiteral("UnInhibit"), cookie);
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
