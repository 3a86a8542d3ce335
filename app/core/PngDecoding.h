#pragma once

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <optional>

// A fast reader for the PNG files screenshots come as: 8 bits a channel, RGB or RGBA, not
// interlaced, no transparency chunk, and no colour information beyond an sRGB chunk or an ICC
// profile. The compressed stream is inflated with libdeflate in one call and unfiltered straight
// into the image's lines. The pixels, format and colour space are those Qt's reader gives for
// the same file; text chunks and the physical size are not read, so it serves callers that only
// draw the pixels. Nothing for any other kind of file and for any damage (a bad checksum, a
// short or overlong stream, a size over Qt's allocation limit): read those with Qt's reader,
// which then decides as before. Safe on any thread.
std::optional<QImage> decodeCommonPng(const QByteArray &file);

// Whether `start` (a file's first bytes, at least eight of them) opens with the PNG signature.
bool hasPngSignature(const QByteArray &start);

// Memory for a whole picture of `size` bytes, freed with std::free; null when none is left. A
// large block is asked for in huge pages where the system grants them on request, so writing a
// fresh picture takes a few page faults rather than one per 4 KiB.
uchar *allocatePicture(size_t size);
