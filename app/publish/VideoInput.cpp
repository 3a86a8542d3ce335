#include "app/publish/VideoInput.h"

#include "app/core/BoundedFile.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

extern "C" {
#include <libavutil/display.h>
}

namespace VideoInput {

namespace {

constexpr int ioBufferBytes = 64 * 1024;
// A movie refused before the reader sees it: its tables declare more than a preview holds.
constexpr int tooManySamples = FFERRTAG('B', 'I', 'G', 'T');

quint64 saturatingAdd(quint64 a, quint64 b)
{
    quint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? ~quint64(0) : sum;
}

quint64 saturatingMul(quint64 a, quint64 b)
{
    quint64 product = 0;
    return __builtin_mul_overflow(a, b, &product) ? ~quint64(0) : product;
}

int readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *file = static_cast<QFile *>(opaque);
    const qint64 got = file->read(reinterpret_cast<char *>(buffer), size);
    if (got < 0)
        return AVERROR(EIO);
    return got == 0 ? AVERROR_EOF : int(got);
}

int64_t seekTo(void *opaque, int64_t offset, int whence)
{
    auto *file = static_cast<QFile *>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return file->size();
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += file->pos();
        break;
    case SEEK_END:
        offset += file->size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    return offset >= 0 && file->seek(offset) ? offset : AVERROR(EIO);
}

int errorCode(BoundedFile::ReadError::Kind kind)
{
    switch (kind) {
    case BoundedFile::ReadError::Kind::missing:
        return AVERROR(ENOENT);
    case BoundedFile::ReadError::Kind::notRegularFile:
        return AVERROR(EINVAL);
    case BoundedFile::ReadError::Kind::tooLarge:
        return AVERROR(EFBIG);
    case BoundedFile::ReadError::Kind::unreadable:
        break;
    }
    return AVERROR(EIO);
}

// Frees a custom reader and the file behind it.
void freeReader(AVIOContext *io)
{
    if (!io)
        return;
    delete static_cast<QFile *>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// What a movie's tables make the QuickTime reader build before it returns. The reader makes an
// index entry (about 24 bytes, plus per-sample timing) for every sample a table declares, whether
// or not the file holds those samples: a header of a few hundred bytes can claim tens of millions
// of samples, or repeat them through an edit list, and cost seconds and gigabytes before the first
// fact comes back. The declared counts are read here, box by box, and the movie is refused when
// they add up to more than any preview holds; nothing else of the file is read.
class DeclaredSamples
{
public:
    explicit DeclaredSamples(QFile &file)
        : m_file(file)
    { }

    // False when the tables declare too much, or the box tree is too deep or too many boxes.
    bool withinBounds()
    {
        const qint64 end = m_file.size();
        const bool walked = walk(0, end, 0);
        closeTrack();
        m_file.seek(0);
        return walked && m_entries <= mostIndexEntries;
    }

private:
    // An hour of 60 fps picture with its sound and an edit list stays well below this; at 24
    // bytes an entry the index stays under 50 MiB.
    static constexpr quint64 mostIndexEntries = 2'000'000;
    static constexpr int deepestBox = 12;
    static constexpr quint64 mostBoxes = 1'000'000;
    // Samples the reader puts in one index entry at the least when it indexes sound by chunks.
    static constexpr quint64 fewestSamplesAnEntry = 160;

    struct Track
    {
        quint64 samples = 0;
        quint64 chunks = 0;
        quint64 mostSamplesAChunk = 0;
        quint64 edits = 0;
    };

    static quint32 tag(const char *name) { return qFromBigEndian<quint32>(name); }

    bool readAt(qint64 at, char *into, qint64 size)
    {
        return m_file.seek(at) && m_file.read(into, size) == size;
    }

    // The 32-bit count that follows a full box's version and flags (plus `skip` bytes).
    std::optional<quint32> countAt(qint64 payload, qint64 end, qint64 skip = 0)
    {
        char bytes[4];
        if (payload + 4 + skip + 4 > end || !readAt(payload + 4 + skip, bytes, 4))
            return std::nullopt;
        return qFromBigEndian<quint32>(bytes);
    }

    bool walk(qint64 at, qint64 end, int depth)
    {
        if (depth > deepestBox)
            return false;
        while (at + 8 <= end) {
            if (++m_boxes > mostBoxes)
                return false;
            char head[16];
            if (!readAt(at, head, 8))
                return true; // the reader stops at a short read as well
            quint64 size = qFromBigEndian<quint32>(head);
            const quint32 type = qFromBigEndian<quint32>(head + 4);
            qint64 payload = at + 8;
            if (size == 1) {
                if (!readAt(at + 8, head + 8, 8))
                    return true;
                size = qFromBigEndian<quint64>(head + 8);
                payload += 8;
            } else if (size == 0) {
                size = quint64(end - at);
            }
            if (size < quint64(payload - at) || size > quint64(end - at))
                size = quint64(end - at); // a box running past its parent is read to the parent's end
            const qint64 boxEnd = at + qint64(size);
            if (!visit(type, payload, boxEnd, depth))
                return false;
            at = boxEnd;
        }
        return true;
    }

    bool visit(quint32 type, qint64 payload, qint64 end, int depth)
    {
        // A compressed header hides its tables; no preview is written that way.
        if (type == tag("cmov"))
            return false;
        if (type == tag("trak")) {
            closeTrack();
            return walk(payload, end, depth + 1);
        }
        for (const char *name : {"moov", "mdia", "minf", "stbl", "edts", "udta", "moof", "traf", "mvex", "dinf",
                 "wave", "sinf", "schi", "tref", "ilst", "ipro"}) {
            if (type == tag(name))
                return walk(payload, end, depth + 1);
        }
        // The reader looks for a metadata box's handler word by word and reads its boxes from there.
        if (type == tag("meta")) {
            constexpr qint64 block = 64 * 1024;
            for (qint64 from = payload; from + 8 <= end; from += block) {
                if (!m_file.seek(from))
                    return true;
                const QByteArray words = m_file.read(std::min(block, end - from));
                for (qsizetype i = 0; i + 4 <= words.size(); i += 4) {
                    if (qFromBigEndian<quint32>(words.constData() + i) == tag("hdlr"))
                        return walk(from + i - 4, end, depth + 1);
                }
            }
            return true;
        }
        // The reader takes a box wherever it stands, for the last track it opened.
        if (type == tag("stsz") || type == tag("stz2")) {
            m_track.samples = std::max<quint64>(m_track.samples, countAt(payload, end, 4).value_or(0));
        } else if (type == tag("stco") || type == tag("co64")) {
            m_track.chunks = std::max<quint64>(m_track.chunks, countAt(payload, end).value_or(0));
        } else if (type == tag("stsc")) {
            readChunkSamples(payload, end);
        } else if (type == tag("elst")) {
            m_track.edits = std::max<quint64>(m_track.edits, countAt(payload, end).value_or(0));
        } else if (type == tag("trun") || type == tag("senc")) {
            // Fragments add entries of their own, one per declared sample.
            m_entries = saturatingAdd(m_entries, countAt(payload, end).value_or(0));
        }
        return true;
    }

    // The largest number of samples any chunk is said to hold: sound read by chunks is indexed in
    // pieces of at least fewestSamplesAnEntry samples.
    void readChunkSamples(qint64 payload, qint64 end)
    {
        const quint64 declared = countAt(payload, end).value_or(0);
        const qint64 first = payload + 8;
        const qint64 last = first + qint64(std::min(declared, quint64(std::max<qint64>(0, end - first)) / 12) * 12);
        constexpr qint64 rowsAtOnce = 4096;
        for (qint64 from = first; from < last; from += rowsAtOnce * 12) {
            if (!m_file.seek(from))
                return;
            const QByteArray rows = m_file.read(std::min(rowsAtOnce * 12, last - from));
            for (qsizetype i = 0; i + 12 <= rows.size(); i += 12) {
                m_track.mostSamplesAChunk
                    = std::max<quint64>(m_track.mostSamplesAChunk, qFromBigEndian<quint32>(rows.constData() + i + 4));
            }
        }
    }

    void closeTrack()
    {
        const quint64 piecesAChunk = (m_track.mostSamplesAChunk + fewestSamplesAnEntry - 1) / fewestSamplesAnEntry;
        const quint64 bySound = saturatingMul(m_track.chunks, std::max<quint64>(1, piecesAChunk));
        // Each edit can index the whole track again.
        m_entries = saturatingAdd(m_entries, saturatingMul(std::max(m_track.samples, bySound), 1 + m_track.edits));
        m_track = {};
    }

    QFile &m_file;
    Track m_track;
    quint64 m_entries = 0;
    quint64 m_boxes = 0;
};

} // namespace

void InputDeleter::operator()(AVFormatContext *c) const
{
    AVIOContext *io = c ? c->pb : nullptr;
    avformat_close_input(&c);
    freeReader(io);
}

int open(const QString &path, Input &input)
{
    quietLogs();
    std::unique_ptr<QFile> file;
    try {
        file = BoundedFile::open(path, BoundedFile::maxMovieBytes);
    } catch (const BoundedFile::ReadError &error) {
        return errorCode(error.kind());
    }
    if (!DeclaredSamples(*file).withinBounds())
        return tooManySamples;
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferBytes));
    if (!buffer)
        return AVERROR(ENOMEM);
    AVIOContext *io = avio_alloc_context(buffer, ioBufferBytes, 0, file.get(), readPacket, nullptr, seekTo);
    if (!io) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    file.release();
    AVFormatContext *raw = avformat_alloc_context();
    if (!raw) {
        freeReader(io);
        return AVERROR(ENOMEM);
    }
    raw->pb = io;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    // The QuickTime demuxer's own name lists the whole family it reads (mov, mp4, m4a, 3gp, ...).
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    // Nothing the movie names is opened: it is read through the checked file alone.
    av_dict_set(&options, "protocol_whitelist", "", 0);
    // External data references of a movie stay unopened (the demuxer's default, made explicit).
    av_dict_set(&options, "enable_drefs", "0", 0);
    // The demuxer's choice by name as by content, as when it opened the file itself.
    const QByteArray name = QFile::encodeName(path);
    const int rc = avformat_open_input(&raw, name.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        // A failed open frees the context but leaves a custom reader to its owner.
        freeReader(io);
        return rc;
    }
    input.reset(raw);
    return 0;
}

int findStreamInfo(AVFormatContext *input)
{
    std::vector<AVDictionary *> options(input->nb_streams, nullptr);
    for (AVDictionary *&one : options)
        av_dict_set_int(&one, "max_pixels", mostPixels, 0);
    const int rc = avformat_find_stream_info(input, options.data());
    for (AVDictionary *&one : options)
        av_dict_free(&one);
    return rc;
}

QString errorText(int code)
{
    if (code == tooManySamples)
        return QStringLiteral("the movie's tables declare more than a preview holds");
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

const AVStream *firstVideo(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *s = input->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return s;
    }
    return nullptr;
}

const AVStream *firstAudio(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return input->streams[i];
    }
    return nullptr;
}

Turn displayTurn(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return {};
    const auto *m = reinterpret_cast<const int32_t *>(data);
    // 16.16 fixed point, row-major [a b u; c d v; x y w].
    constexpr double one = 65536.0;
    return {m[0] / one, m[1] / one, m[3] / one, m[4] / one};
}

int quarterTurns(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t *>(data));
    if (std::isnan(counterClockwise))
        return 0;
    const long turns = std::lround(-counterClockwise / 90.0);
    return int(((turns % 4) + 4) % 4);
}

void quietLogs()
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
}

} // namespace VideoInput
