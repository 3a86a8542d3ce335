/*
 * Reads the stated size or the pixels of a HEIF file's primary picture through libheif. The
 * overloads taking a path load the bytes with a size bound and hand them to the overloads taking
 * bytes, which open the picture with `openPrimary`. Before decoding, `read` also parses the
 * container itself for the coded picture sizes, and holds both these and the stated size against
 * Qt's allocation limit. Failures come back as nothing or a null image, with no reason given.
 */
#include "app/core/HeicImage.h"

#include "app/core/BoundedFile.h"

#include <QImageReader>
#include <libheif/heif.h>
#include <memory>

namespace HeicImage {

namespace {

// These deleters pair each libheif object with its own release call, so the early returns below
// need no cleanup.
struct ContextDeleter
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
struct OptionsDeleter
{
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};

using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

// The library's plugins are loaded once for the process.
void initialise()
{
    // A function-level static runs its initialiser once, even when several threads get here first
    // together; its value means nothing.
    static const bool done = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)done;
}

// Member order matters: destruction runs backwards, so the handle goes before its context and the
// context before the bytes it points into. Moving the struct hands over the same byte buffer, so
// the context's pointer stays good.
struct Primary
{
    QByteArray bytes; // the context reads from these without a copy
    Context context;
    Handle handle;
};

std::optional<Primary> openPrimary(const QByteArray &bytes)
{
    // The head alone turns away other file types before the library is set up or a context is
    // made.
    if (!isHeif(bytes.left(32)))
        return std::nullopt;
    initialise();
    Primary primary {bytes, Context(heif_context_alloc()), nullptr};
    if (!primary.context)
        return std::nullopt;
    if (heif_context_read_from_memory_without_copy(
            primary.context.get(), primary.bytes.constData(), size_t(primary.bytes.size()), nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *raw = nullptr;
    if (heif_context_get_primary_image_handle(primary.context.get(), &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    primary.handle.reset(raw);
    return primary;
}

// A missing, oversized, irregular or unreadable file all become the same empty result.
std::optional<QByteArray> fileBytes(const QString &path)
{
    try {
        return BoundedFile::read(path, BoundedFile::maxPictureBytes);
    } catch (const BoundedFile::ReadError &) {
        return std::nullopt;
    }
}

// Reads bits of an H.265 parameter set (emulation prevention bytes already removed).
class BitReader
{
public:
    explicit BitReader(QByteArray bytes)
        : m_bytes(std::move(bytes))
    { }

    // Takes the highest bit of each byte first: from 0x40, `bits(2)` gives 01, so 1. A count of 0
    // reads nothing and gives 0; a count over 32 would lose the leading bits. Nothing is returned
    // when the data runs out.
    std::optional<quint32> bits(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_at >= qint64(m_bytes.size()) * 8)
                return std::nullopt;
            const int bit = (quint8(m_bytes.at(m_at / 8)) >> (7 - m_at % 8)) & 1;
            value = (value << 1) | quint32(bit);
            ++m_at;
        }
        return value;
    }

    // Landing exactly on the end is still a success. The position moves even on failure, so later
    // reads fail as well.
    bool skip(int count)
    {
        m_at += count;
        return m_at <= qint64(m_bytes.size()) * 8;
    }

    // Exp-Golomb; values past 32 bits are refused.
    std::optional<quint32> unsignedCode()
    {
        // The zeros before the first 1 tell how many bits follow it. For 00101 there are two zeros
        // and the rest is 01, so the value is 4 - 1 + 1 = 4.
        int zeros = 0;
        for (;;) {
            const auto bit = bits(1);
            if (!bit)
                return std::nullopt;
            if (*bit)
                break;
            if (++zeros > 31)
                return std::nullopt;
        }
        const auto rest = bits(zeros);
        if (!rest)
            return std::nullopt;
        // With the most zeros let through, 31, the largest result is 2^32 - 2, which still fits 32
        // bits.
        return quint32((quint64(1) << zeros) - 1 + *rest);
    }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

// The picture size a sequence parameter set NAL unit codes.
std::optional<QSize> spsSize(QByteArrayView nal)
{
    if (nal.size() < 3)
        return std::nullopt;
    QByteArray rbsp;
    int zeros = 0;
    // Starts after the two-byte NAL header. A 3 following two zeros is padding and is dropped: 00
    // 00 03 01 becomes 00 00 01. Left in, it would shift every field after it.
    for (qsizetype i = 2; i < nal.size(); ++i) {
        const char c = nal.at(i);
        if (zeros >= 2 && c == 3) {
            zeros = 0;
            continue;
        }
        zeros = c == 0 ? zeros + 1 : 0;
        rbsp.append(c);
    }
    BitReader reader(rbsp);
    if (!reader.skip(4))
        return std::nullopt;
    const auto subLayersMinus1 = reader.bits(3);
    // One flag bit, then the general profile (88 bits) and level (8 bits), the same widths skipped
    // for each sub-layer below.
    if (!subLayersMinus1 || !reader.skip(1) || !reader.skip(96))
        return std::nullopt;
    // Eight entries are enough, as a three-bit count is 7 at most.
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (quint32 i = 0; i < *subLayersMinus1; ++i) {
        const auto profile = reader.bits(1);
        const auto level = reader.bits(1);
        if (!profile || !level)
            return std::nullopt;
        profilePresent[i] = *profile;
        levelPresent[i] = *level;
    }
    // The flag pairs are padded to eight whenever there is a sub-layer: with 2 of them, 4 bits
    // were read and 2 × 6 = 12 are skipped, 16 in all.
    if (*subLayersMinus1 > 0 && !reader.skip(2 * (8 - int(*subLayersMinus1))))
        return std::nullopt;
    for (quint32 i = 0; i < *subLayersMinus1; ++i) {
        if ((profilePresent[i] && !reader.skip(88)) || (levelPresent[i] && !reader.skip(8)))
            return std::nullopt;
    }
    const auto id = reader.unsignedCode();
    const auto chroma = reader.unsignedCode();
    // Chroma format 3 (4:4:4) carries one extra flag before the width.
    if (!id || !chroma || (*chroma == 3 && !reader.skip(1)))
        return std::nullopt;
    const auto width = reader.unsignedCode();
    const auto height = reader.unsignedCode();
    // The cap of 65536 a side keeps the conversion to int and the later byte count in range.
    // Cropping is coded after these fields and not read, so this is the size before it.
    if (!width || !height || *width == 0 || *height == 0 || *width > 1u << 16 || *height > 1u << 16)
        return std::nullopt;
    return QSize(int(*width), int(*height));
}

// One ISO base media box: its type and contents.
struct Box
{
    QByteArrayView type;
    QByteArrayView body;
};

// Lists the boxes of one level, without going into them; callers pass a body back in to descend. A
// malformed size ends the walk, and the boxes found before it are kept.
QList<Box> boxes(QByteArrayView data)
{
    QList<Box> out;
    qsizetype at = 0;
    while (data.size() - at >= 8) {
        const auto byteAt = [&](qsizetype i) { return quint64(quint8(data.at(i))); };
        quint64 size = byteAt(at) << 24 | byteAt(at + 1) << 16 | byteAt(at + 2) << 8 | byteAt(at + 3);
        qsizetype header = 8;
        // The size counts its own header: 20 means 8 header bytes and 12 of body. A size of 1 puts
        // the real one in the eight bytes after the type, and 0 means the box runs to the end of
        // the data.
        if (size == 1) {
            if (data.size() - at < 16)
                break;
            size = 0;
            for (int i = 0; i < 8; ++i)
                size = size << 8 | byteAt(at + 8 + i);
            header = 16;
        } else if (size == 0) {
            size = quint64(data.size() - at);
        }
        // Refusing a size below the header keeps the walk moving forward, and refusing one past
        // the data keeps the slices and the cast in range.
        if (size < quint64(header) || size > quint64(data.size() - at))
            break;
        out.append({data.sliced(at + 4, 4), data.sliced(at + header, qsizetype(size) - header)});
        at += qsizetype(size);
    }
    return out;
}

// The sizes the file's coded HEVC pictures decode to (the tiles of a grid each count), read from
// the parameter sets in the item properties; none when a parameter set cannot be read.
std::optional<QList<QSize>> codedSizes(const QByteArray &file)
{
    QList<QSize> sizes;
    for (const Box &meta : boxes(file)) {
        if (meta.type != "meta" || meta.body.size() < 4)
            continue;
        // "meta" begins with four bytes of version and flags, which must be stepped over to reach
        // its child boxes.
        for (const Box &iprp : boxes(meta.body.sliced(4))) {
            if (iprp.type != "iprp")
                continue;
            for (const Box &ipco : boxes(iprp.body)) {
                if (ipco.type != "ipco")
                    continue;
                for (const Box &property : boxes(ipco.body)) {
                    if (property.type != "hvcC")
                        continue;
                    const QByteArrayView record = property.body;
                    // The fixed part takes 23 bytes, the last of which counts the arrays that
                    // follow.
                    if (record.size() < 23)
                        return std::nullopt;
                    const int arrays = quint8(record.at(22));
                    qsizetype at = 23;
                    for (int a = 0; a < arrays; ++a) {
                        if (record.size() - at < 3)
                            return std::nullopt;
                        // The low six bits hold the NAL type: 0xA1 gives 33, the sequence
                        // parameter set looked for below. Other types are only stepped over by
                        // their length.
                        const int nalType = quint8(record.at(at)) & 0x3f;
                        const int count = quint8(record.at(at + 1)) << 8 | quint8(record.at(at + 2));
                        at += 3;
                        for (int n = 0; n < count; ++n) {
                            if (record.size() - at < 2)
                                return std::nullopt;
                            const qsizetype length = quint8(record.at(at)) << 8 | quint8(record.at(at + 1));
                            at += 2;
                            if (record.size() - at < length)
                                return std::nullopt;
                            if (nalType == 33) {
                                const auto size = spsSize(record.sliced(at, length));
                                if (!size)
                                    return std::nullopt;
                                sizes.append(*size);
                            }
                            at += length;
                        }
                    }
                }
            }
        }
    }
    // An empty list means that no sequence parameter set was found, which is not the failure an
    // empty optional stands for.
    return sizes;
}

// Whether width × height RGBA pixels fit the reader's allocation limit.
bool fitsLimit(qint64 width, qint64 height)
{
    // The same ceiling Qt's readers use, so a crafted file cannot ask for unbounded memory.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // A limit of 0 sets no ceiling. With 256 MiB, 8192 × 8192 × 4 bytes fits exactly and one more
    // row does not.
    return width > 0 && height > 0 && (limit <= 0 || width * height * 4 <= limit);
}

} // namespace

bool isHeif(const QByteArray &head)
{
    if (head.size() < 12)
        return false;
    const heif_filetype_result kind
        = heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
    // A type the library knows but can't decode, or isn't sure of, counts as no.
    return kind == heif_filetype_yes_supported;
}

std::optional<QSize> pixelSize(const QString &path)
{
    const auto bytes = fileBytes(path);
    return bytes ? pixelSize(*bytes) : std::nullopt;
}

std::optional<QSize> pixelSize(const QByteArray &file)
{
    const auto primary = openPrimary(file);
    if (!primary)
        return std::nullopt;
    // Taken from the stated size property, so nothing is decoded, and before any rotation or crop,
    // as in `read`.
    const int width = heif_image_handle_get_ispe_width(primary->handle.get());
    const int height = heif_image_handle_get_ispe_height(primary->handle.get());
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

QImage read(const QString &path)
{
    const auto bytes = fileBytes(path);
    return bytes ? read(*bytes) : QImage();
}

QImage read(const QByteArray &file)
{
    const auto primary = openPrimary(file);
    if (!primary)
        return {};
    const int width = heif_image_handle_get_ispe_width(primary->handle.get());
    const int height = heif_image_handle_get_ispe_height(primary->handle.get());
    if (!fitsLimit(width, height))
        return {};
    // The stated size is only a header: what the decoder allocates is the coded pictures' size.
    const auto coded = codedSizes(file);
    if (!coded)
        return {};
    // Each coded picture is held against the limit by itself; the sizes are not added up.
    for (const QSize &size : *coded) {
        if (!fitsLimit(size.width(), size.height()))
            return {};
    }

    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    // Rotation and cropping stay off so that the result can match the stated size: a quarter turn
    // would make 4000 × 3000 into 3000 × 4000, which the comparison below refuses. The caller gets
    // the picture unturned.
    options->ignore_transformations = 1;
    heif_image *raw = nullptr;
    // Interleaved RGBA puts four bytes per pixel in one plane, as `fitsLimit` counts them and the
    // QImage format below expects.
    if (heif_decode_image(primary->handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
                .code
            != heif_error_Ok
        || !raw)
        return {};
    const std::unique_ptr<heif_image, ImageDeleter> image(raw);
    // Bytes per row as the library laid them out; rows may be padded, so it can exceed four times
    // the width.
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    // A picture that decodes to another size than the one its header states (and every size
    // check used) is not taken.
    if (!pixels || w != width || h != height)
        return {};
    // Copied out, since the library's buffer goes with the image.
    return QImage(pixels, w, h, stride, QImage::Format_RGBA8888).copy();
}

} // namespace HeicImage
