#pragma once

#include <QByteArray>
#include <zlib.h>

namespace coretest {

enum class Wrapping { gzip, zlib, raw };

// Packs `data` the way a server would: one gzip member, a zlib stream or a bare deflate stream.
inline QByteArray pack(const QByteArray &data, Wrapping wrapping = Wrapping::gzip)
{
    const int windowBits = wrapping == Wrapping::gzip ? 15 + 16 : wrapping == Wrapping::zlib ? 15 : -15;
    z_stream z {};
    if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}

} // namespace coretest
