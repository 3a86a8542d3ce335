#include "app/publish/AtomicFile.h"

#include "app/model/SaveFile.h"

#include "app/core/BoundedFile.h"
#include "app/core/DiskTrouble.h"
#include "app/publish/ProjectMediaError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace AtomicFile {

namespace {

[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason)
{
    throw ProjectMediaError(QStringLiteral("Couldn't %1 “%2”.").arg(what, QFileInfo(path).fileName()),
        QStringLiteral("%1: %2").arg(path, reason));
}

// A failed write says what a person can act on when the disk is full or the folder refuses.
[[noreturn]] void failWriting(const QString &path, const QString &reason, qint64 neededBytes = 0)
{
    QString message = QStringLiteral("Couldn't write “%1”.").arg(QFileInfo(path).fileName());
    if (const QString cause = DiskTrouble::explain(path, neededBytes); !cause.isEmpty())
        message += QLatin1Char(' ') + cause;
    throw ProjectMediaError(message, QStringLiteral("%1: %2").arg(path, reason));
}

} // namespace

void write(const QByteArray &bytes, const QString &target)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        failWriting(target, file.errorString(), bytes.size());
    if (file.write(bytes) != bytes.size() || !commitWhole(file))
        failWriting(target, file.errorString(), bytes.size());
}

void copy(const QString &source, const QString &target)
{
    // Checked first: a named pipe or a device would block the copy or never end it.
    std::unique_ptr<QFile> checked;
    try {
        checked = BoundedFile::open(source, BoundedFile::maxMovieBytes);
    } catch (const BoundedFile::ReadError &error) {
        fail(QStringLiteral("read"), source, error.detail());
    }
    QFile &in = *checked;
    QSaveFile out(target);
    const qint64 needed = in.size();
    if (!out.open(QIODevice::WriteOnly))
        failWriting(target, out.errorString(), needed);
    // Videos can be large: copied in pieces rather than read whole.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0)
            fail(QStringLiteral("read"), source, in.errorString());
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read)
            failWriting(target, out.errorString(), needed);
    }
    if (!commitWhole(out))
        failWriting(target, out.errorString(), needed);
}

void move(const QString &source, const QString &target)
{
    if (!QFileInfo::exists(source))
        fail(QStringLiteral("find"), source, QStringLiteral("no such file"));
    // rename(2) replaces the target in one step on the same file system.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return;
    if (errno != EXDEV)
        fail(QStringLiteral("move"), source, QString::fromLocal8Bit(std::strerror(errno)));
    copy(source, target);
    QFile::remove(source);
}

} // namespace AtomicFile
