#include "app/core/PngDecoding.h"

#include "app/core/PaethPrediction.h"

#include <QColorSpace>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

struct DecompressorDeleter
{
    void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor *threadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// The largest ICC profile read; real ones are a few kilobytes.
constexpr size_t maxProfileBytes = 16 << 20;

struct Chunk
{
    const uchar *type = nullptr;
    const uchar *data = nullptr;
    quint32 length = 0;

    bool is(const char (&name)[5]) const { return std::memcmp(type, name, 4) == 0; }
    bool critical() const { return (type[0] & 0x20) == 0; }
};

// Walks the chunks after the signature; false at the end of the file, when a chunk runs past it
// or when its checksum does not match.
class ChunkReader
{
public:
    explicit ChunkReader(const QByteArray &file)
        : m_at(reinterpret_cast<const uchar *>(file.constData()) + 8)
        , m_end(reinterpret_cast<const uchar *>(file.constData()) + file.size())
    { }

    bool next(Chunk &chunk, bool &damaged)
    {
        damaged = false;
        if (m_end - m_at < 12)
            return false;
        const quint32 length = qFromBigEndian<quint32>(m_at);
        if (length > 0x7fffffffu || quint64(m_end - m_at) < quint64(length) + 12) {
            damaged = true;
            return false;
        }
        chunk.type = m_at + 4;
        chunk.data = m_at + 8;
        chunk.length = length;
        const quint32 crc = qFromBigEndian<quint32>(chunk.data + length);
        if (libdeflate_crc32(0, chunk.type, size_t(length) + 4) != crc) {
            damaged = true;
            return false;
        }
        m_at += size_t(length) + 12;
        return true;
    }

private:
    const uchar *m_at;
    const uchar *m_end;
};

// Byte-wise arithmetic on a whole pixel: the four channels never carry into each other, so a
// filter applied to the file's R G B (A) bytes can be undone on the pixel's 32-bit value.
inline quint32 addBytes(quint32 x, quint32 y)
{
    return ((x & 0x7f7f7f7fu) + (y & 0x7f7f7f7fu)) ^ ((x ^ y) & 0x80808080u);
}

inline quint32 averageBytes(quint32 a, quint32 b)
{
    return (a & b) + (((a ^ b) & 0xfefefefeu) >> 1);
}

inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

[[maybe_unused]] inline quint32 paethBytes(quint32 a, quint32 b, quint32 c)
{
    quint32 out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= quint32(paeth(int((a >> shift) & 0xff), int((b >> shift) & 0xff), int((c >> shift) & 0xff))) << shift;
    return out;
}

// The file's R G B (A) bytes at `p` as 0xAARRGGBB; the alpha byte is 0 for three-byte pixels.
// Reads four bytes either way: the buffer holds one spare byte after the last line.
inline quint32 loadPixel(const uchar *p, bool alpha)
{
    quint32 bytes;
    std::memcpy(&bytes, p, 4);
    const quint32 big = qFromBigEndian(bytes); // R G B A from the high byte down
    return alpha ? (big >> 8) | (big << 24) : big >> 8;
}

// One line of filtered bytes (after its filter byte) undone into 32-bit pixels. `prior` is the
// line above as pixels (zeros for the first line); `opaque` is or-ed into every pixel of a file
// without alpha, whose alpha lane carries nothing of the other channels.
template <bool alpha>
bool unfilterLine(int type, const uchar *in, QRgb *out, const QRgb *prior, int width, quint32 opaque)
{
    constexpr int bpp = alpha ? 4 : 3;
    switch (type) {
    case 0:
        for (int x = 0; x < width; ++x)
            out[x] = loadPixel(in + x * bpp, alpha) | opaque;
        return true;
    case 1: {
        quint32 left = 0;
        for (int x = 0; x < width; ++x)
            out[x] = left = addBytes(loadPixel(in + x * bpp, alpha), left) | opaque;
        return true;
    }
    case 2:
        for (int x = 0; x < width; ++x)
            out[x] = addBytes(loadPixel(in + x * bpp, alpha), prior[x]) | opaque;
        return true;
    case 3: {
        quint32 left = 0;
        for (int x = 0; x < width; ++x)
            out[x] = left = addBytes(loadPixel(in + x * bpp, alpha), averageBytes(left, prior[x])) | opaque;
        return true;
    }
    case 4: {
#if defined(__SSE2__)
        // One pixel at a time (each needs the one before), its four channels in 16-bit lanes.
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_set1_epi16(0xff);
        const __m128i fill = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(opaque)), zero);
        __m128i a = zero, c = zero;
        for (int x = 0; x < width; ++x) {
            const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(prior[x])), zero);
            const __m128i filtered = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(loadPixel(in + x * bpp, alpha))), zero);
            const __m128i predicted = paethPredict(a, b, c);
            a = _mm_or_si128(_mm_and_si128(_mm_add_epi16(filtered, predicted), low), fill);
            c = b;
            out[x] = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(a, a)));
        }
#else
        quint32 left = 0, aboveLeft = 0;
        for (int x = 0; x < width; ++x) {
            out[x] = left = addBytes(loadPixel(in + x * bpp, alpha), paethBytes(left, prior[x], aboveLeft)) | opaque;
            aboveLeft = prior[x];
        }
#endif
        return true;
    }
    default:
        return false;
    }
}

std::optional<QByteArray> inflateProfile(const uchar *data, size_t size)
{
    libdeflate_decompressor *decompressor = threadDecompressor();
    if (!decompressor)
        return std::nullopt;
    for (size_t capacity = 64 << 10; capacity <= maxProfileBytes; capacity *= 4) {
        QByteArray profile(qsizetype(capacity), Qt::Uninitialized);
        size_t actual = 0;
        const libdeflate_result result
            = libdeflate_zlib_decompress(decompressor, data, size, profile.data(), capacity, &actual);
        if (result == LIBDEFLATE_SUCCESS) {
            profile.truncate(qsizetype(actual));
            return profile;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE)
            return std::nullopt;
    }
    return std::nullopt;
}

// The colour space an iCCP chunk names: a keyword of 1 to 79 bytes, a zero byte, the method
// (0, zlib) and the compressed profile.
std::optional<QColorSpace> profileSpace(const Chunk &chunk)
{
    const uchar *end = chunk.data + chunk.length;
    const uchar *nul = static_cast<const uchar *>(std::memchr(chunk.data, 0, std::min<size_t>(chunk.length, 80)));
    if (!nul || nul == chunk.data || end - nul < 3 || nul[1] != 0)
        return std::nullopt;
    const auto profile = inflateProfile(nul + 2, size_t(end - (nul + 2)));
    if (!profile)
        return std::nullopt;
    QColorSpace space = QColorSpace::fromIccProfile(*profile);
    if (!space.isValid())
        return std::nullopt;
    return space;
}

} // namespace

// A fresh block is faulted in as it is first written: one fault per 4 KiB page cost a 4000 × 3000
// picture about a quarter of its decode in the kernel.
uchar *allocatePicture(size_t size)
{
#if defined(MADV_HUGEPAGE)
    constexpr size_t hugePage = size_t(2) << 20;
    if (size >= 4 * hugePage) {
        const size_t rounded = (size + hugePage - 1) / hugePage * hugePage;
        if (void *block = std::aligned_alloc(hugePage, rounded)) {
            ::madvise(block, rounded, MADV_HUGEPAGE); // advice only: 4 KiB pages serve as well
            return static_cast<uchar *>(block);
        }
    }
#endif
    return static_cast<uchar *>(std::malloc(size));
}

bool hasPngSignature(const QByteArray &start)
{
    return start.startsWith("\x89PNG\r\n\x1a\n");
}

std::optional<QImage> decodeCommonPng(const QByteArray &file)
{
    if (!hasPngSignature(file))
        return std::nullopt;
    ChunkReader chunks(file);
    Chunk chunk;
    bool damaged = false;
    if (!chunks.next(chunk, damaged) || !chunk.is("IHDR") || chunk.length != 13)
        return std::nullopt;
    const quint32 width = qFromBigEndian<quint32>(chunk.data), height = qFromBigEndian<quint32>(chunk.data + 4);
    const int depth = chunk.data[8], colourType = chunk.data[9];
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu || depth != 8
        || (colourType != 2 && colourType != 6) || chunk.data[10] != 0 || chunk.data[11] != 0 || chunk.data[12] != 0)
        return std::nullopt;
    const bool alpha = colourType == 6;
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    // Qt's reader refuses an image over its allocation limit; so does this one, and leaves it to Qt.
    const quint64 imageBytes = quint64(width) * height * 4;
    const int limit = QImageReader::allocationLimit();
    if (imageBytes > (limit > 0 ? quint64(limit) << 20 : quint64(1) << 40))
        return std::nullopt;

    std::vector<std::pair<const uchar *, quint32>> streams;
    bool idatEnded = false, ended = false, srgb = false;
    std::optional<Chunk> iccp;
    while (chunks.next(chunk, damaged)) {
        if (chunk.is("IEND")) {
            ended = true;
            break;
        }
        if (chunk.is("IDAT")) {
            if (idatEnded)
                return std::nullopt;
            streams.emplace_back(chunk.data, chunk.length);
            continue;
        }
        if (!streams.empty())
            idatEnded = true;
        if (chunk.is("sRGB"))
            srgb = true;
        else if (chunk.is("iCCP"))
            iccp = chunk;
        // Anything else that would change what Qt's reader gives goes to Qt's reader.
        else if (chunk.critical() || chunk.is("tRNS") || chunk.is("gAMA") || chunk.is("cHRM") || chunk.is("sBIT"))
            return std::nullopt;
    }
    if (damaged || !ended || streams.empty() || (srgb && iccp))
        return std::nullopt;

    QColorSpace space;
    if (srgb)
        space = QColorSpace::SRgb;
    else if (iccp) {
        const auto named = profileSpace(*iccp);
        if (!named)
            return std::nullopt;
        space = *named;
    }

    libdeflate_decompressor *decompressor = threadDecompressor();
    if (!decompressor)
        return std::nullopt;
    const int bpp = alpha ? 4 : 3;
    const size_t lineBytes = size_t(width) * size_t(bpp) + 1;
    const size_t rawSize = lineBytes * height;
    // One block holds the image and, at its end, the inflated lines: pixel lines are written from
    // the start while the filtered ones are read further on, and never overtake what is still to
    // be read (a pixel takes four bytes, its filtered form three or four and its line one more),
    // so no second buffer of the picture's size is faulted in. One spare byte lets the last
    // three-byte pixel be read as four.
    const size_t blockSize = std::max(size_t(imageBytes), rawSize) + 1;
    std::unique_ptr<uchar, decltype(&std::free)> block(allocatePicture(blockSize), &std::free);
    if (!block)
        return std::nullopt;
    uchar *raw = block.get() + (blockSize - 1 - rawSize);
    block.get()[blockSize - 1] = 0;
    try {
        std::vector<uchar> joined;
        const uchar *compressed = streams.front().first;
        size_t compressedSize = streams.front().second;
        if (streams.size() > 1) {
            size_t total = 0;
            for (const auto &stream : streams)
                total += stream.second;
            joined.reserve(total);
            for (const auto &stream : streams)
                joined.insert(joined.end(), stream.first, stream.first + stream.second);
            compressed = joined.data();
            compressedSize = joined.size();
        }
        // A stream of any other length than the lines fails.
        if (libdeflate_zlib_decompress(decompressor, compressed, compressedSize, raw, rawSize, nullptr)
            != LIBDEFLATE_SUCCESS)
            return std::nullopt;
        joined = {};

        const std::vector<QRgb> zeros(width, 0);
        const quint32 opaque = alpha ? 0 : 0xff000000u;
        for (quint32 y = 0; y < height; ++y) {
            const uchar *line = raw + lineBytes * y;
            QRgb *out = reinterpret_cast<QRgb *>(block.get()) + size_t(width) * y;
            const QRgb *prior = y > 0 ? out - width : zeros.data();
            const bool ok = alpha ? unfilterLine<true>(line[0], line + 1, out, prior, int(width), opaque)
                                  : unfilterLine<false>(line[0], line + 1, out, prior, int(width), opaque);
            if (!ok)
                return std::nullopt;
        }
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    QImage image(block.get(), int(width), int(height), qsizetype(width) * 4, format, std::free, block.get());
    if (image.isNull())
        return std::nullopt;
    block.release(); // the image frees it
    if (space.isValid())
        image.setColorSpace(space);
    return image;
}
