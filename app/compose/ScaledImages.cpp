/*
 * Answers repeated smooth scales from a three-entry list per thread, kept most recent first, so no
 * lock is needed; a miss scales the image and pushes out the entry used longest ago.
 */
#include "app/compose/ScaledImages.h"

#include <algorithm>
#include <array>

namespace ScaledImages {

namespace {

struct Entry
{
    qint64 key = 0;
    QSize target;
    QImage scaled;
};

// A handful is enough: the screen, its reflection, and a second screen on the canvas.
using Recent = std::array<Entry, 3>;

Recent &recent()
{
    thread_local Recent entries;
    return entries;
}

} // namespace

QImage smooth(const QImage &image, QSize target)
{
    if (image.isNull() || target.isEmpty())
        return image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Recent &entries = recent();
    // The key changes when an image's pixels are modified, so an edited image misses.
    const qint64 key = image.cacheKey();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].key == key && entries[i].target == target && !entries[i].scaled.isNull()) {
            // Most recent first.
            std::rotate(entries.begin(), entries.begin() + qsizetype(i), entries.begin() + qsizetype(i) + 1);
            return entries.front().scaled;
        }
    }
    QImage scaled = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The last entry, the oldest, comes round to the front and is overwritten.
    std::rotate(entries.begin(), entries.end() - 1, entries.end());
    entries.front() = Entry {key, target, scaled};
    return scaled;
}

void forgetOnThisThread()
{
    recent().fill(Entry {});
}

} // namespace ScaledImages
