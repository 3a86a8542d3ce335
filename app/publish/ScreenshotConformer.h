#pragma once

#include "app/core/BrevanoError.h"

#include <QString>

// Makes a stored source screenshot a PNG of exactly the slot's pixel size: a PNG of that size is
// copied byte for byte, anything else the reader can decode (HEIC included) is scaled to fill
// the size, centred, with the overhang cut off equally on both sides.
namespace ScreenshotConformer {

class ConformError : public BrevanoError
{
public:
    enum class Kind { unreadable, contextFailed, writeFailed };

    // `path` is the picture (unreadable) or the destination (writeFailed), kept in the detail.
    ConformError(Kind kind, const QString &path = {});
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Writes the destination (whose folder must exist) whole or not at all: on any failure the file
// that was there stays as it was. Throws ConformError, or ProjectMediaError on the copy path.
void conform(const QString &source, int width, int height, const QString &destination);

} // namespace ScreenshotConformer
