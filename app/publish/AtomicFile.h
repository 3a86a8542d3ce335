#pragma once

#include <QByteArray>
#include <QString>

// Puts a file in place whole or not at all: the new content is written beside the target and
// renamed over it, so a failure keeps whatever file was there before. Each throws
// ProjectMediaError; the target's folder must exist.
namespace AtomicFile {

void write(const QByteArray &bytes, const QString &target);
// Copies the source byte for byte.
void copy(const QString &source, const QString &target);
// Renames the source over the target, or copies it across and then removes the source when the
// two are on different file systems.
void move(const QString &source, const QString &target);

} // namespace AtomicFile
