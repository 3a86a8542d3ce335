#include "app/ui/kit/FileReveal.h"

#include "app/ui/kit/Seam.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
using RevealerSeam = Seam<FileReveal::Handler>;
}

namespace FileReveal {

bool reveal(const QString &path)
{
    if (RevealerSeam::current())
        return RevealerSeam::current()(path);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool present = bus.isConnected() && bus.interface()
        && (bus.interface()->isServiceRegistered(service).value()
            || bus.interface()->activatableServiceNames().value().contains(service));
    // Not awaited: a file manager that answers late still shows the item, and none blocks us.
    if (present && bus.send(call))
        return true;
    // Opening a file would start its application: a file's folder is opened instead.
    const QFileInfo info(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.isDir() ? info.absoluteFilePath() : info.absolutePath()));
}

Handler setHandler(Handler handler)
{
    return RevealerSeam::replace(std::move(handler));
}

} // namespace FileReveal
