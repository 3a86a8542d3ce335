#include "app/ui/kit/HomePath.h"

#include <QDir>
#include <QStringList>

QString abbreviateHomePath(const QString &path)
{
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() >= 3 && pieces.first() == QStringLiteral("Users"))
        return QStringLiteral("~/") + pieces.mid(2).join(QLatin1Char('/'));
    // This computer's home folder is not under /Users: shorten it the same way.
    const QStringList home = QDir::homePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!home.isEmpty() && pieces.size() > home.size() && pieces.mid(0, home.size()) == home)
        return QStringLiteral("~/") + pieces.mid(home.size()).join(QLatin1Char('/'));
    return path;
}
