#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>

// A still of a movie for lists: the key frame at or just before one second in (the first frame of
// a shorter clip), turned upright and scaled to fit `maxSide` pixels on its longer side. Opens
// files like the preview reader (QuickTime / MP4 family, plain files only).
namespace VideoThumbnail {

inline constexpr int defaultMaxSide = 200;

// Blocking, for a worker thread; throws AppPreviewCheck::ReadError when the file has no readable
// picture.
QImage readBlocking(const QString &path, int maxSide = defaultMaxSide);

// The same on the thread pool.
QCoro::Task<QImage> read(QString path, int maxSide = defaultMaxSide);

} // namespace VideoThumbnail
