#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace mediatree {

// Writes a small file (parents created); its contents name it, so moves can be followed.
inline void touch(const QString &root, const QString &relative, const QByteArray &contents = {})
{
    const QString path = QDir(root).filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents.isEmpty() ? relative.toUtf8() : contents);
}

// Every file below `root` (relative path -> contents), the publish manifest left out.
inline QMap<QString, QByteArray> files(const QString &root)
{
    QMap<QString, QByteArray> result;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative == QLatin1String("publish-manifest.json"))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        result.insert(relative, file.readAll());
    }
    return result;
}

} // namespace mediatree
