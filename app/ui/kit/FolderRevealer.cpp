/*
 * Tries three ways in order: a handler that was set, then the session bus's file manager, then the
 * desktop's opener for the folder's URL. The first that takes the request ends the search.
 */
#include "app/ui/kit/FolderRevealer.h"

#include "app/ui/kit/Seam.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace {
using RevealerSeam = Seam<FolderRevealer::Handler>;
}

namespace FolderRevealer {

bool reveal(const QString &path)
{
    if (RevealerSeam::current())
        return RevealerSeam::current()(path);
    const QUrl url = QUrl::fromLocalFile(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList {url.toString()} << QString();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A service that can be activated counts too: the bus starts it when the call arrives.
    const bool present = bus.isConnected() && bus.interface()
        && (bus.interface()->isServiceRegistered(service).value()
            || bus.interface()->activatableServiceNames().value().contains(service));
    // Not awaited: a file manager that answers late still shows the folder, and none blocks us.
    if (present && bus.send(call))
        return true;
    return QDesktopServices::openUrl(url);
}

Handler setHandler(Handler handler)
{
    return RevealerSeam::replace(std::move(handler));
}

} // namespace FolderRevealer
