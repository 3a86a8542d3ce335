/*
 * Hands the path to the replacement handler when one is set; otherwise asks the file manager over
 * D-Bus and returns before it answers, with the parent folder as the fallback.
 */
#include "app/ui/kit/FileRevealer.h"

#include "app/ui/kit/Seam.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileRevealer {

namespace {

void revealOnDesktop(const QString &path)
{
    const QUrl item = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList {item.toString()} << QString();
    // Asked without waiting: a file manager that does not answer leaves the parent folder opened.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 3000));
    const QString parent = QFileInfo(path).absolutePath();
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [parent](QDBusPendingCallWatcher *finished) {
        if (finished->isError())
            QDesktopServices::openUrl(QUrl::fromLocalFile(parent));
        // The watcher has no parent, so it has to delete itself, and only after its own signal has
        // returned.
        finished->deleteLater();
    });
}

} // namespace

void reveal(const QString &path)
{
    if (const auto &handler = Seam<Handler>::current())
        handler(path);
    else
        revealOnDesktop(path);
}

Handler setHandler(Handler handler)
{
    return Seam<Handler>::replace(std::move(handler));
}

} // namespace FileRevealer
