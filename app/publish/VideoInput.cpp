#include "app/publish/VideoInput.h"

#include "app/core/BoundedFile.h"

#include <QFile>
#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace VideoInput {

namespace {

constexpr int ioBufferBytes = 64 * 1024;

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

QString errorText(int code)
{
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
