#include "app/publish/VideoThumbnail.h"

#include "app/core/Background.h"
#include "app/publish/AppPreviewCheck.h"
#include "app/publish/VideoInput.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace VideoThumbnail {

namespace {

[[noreturn]] void unreadable(const QString &detail)
{
    throw AppPreviewCheck::ReadError(AppPreviewCheck::ReadError::Kind::unreadable, detail);
}

using VideoInput::Codec;
using VideoInput::Frame;
using VideoInput::Packet;
using VideoInput::SwsDeleter;

// Decodes packets of the stream until one picture comes out (or the file ends).
Frame firstPicture(AVFormatContext *input, const AVStream *stream, AVCodecContext *decoder)
{
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    if (!frame || !packet)
        unreadable(QStringLiteral("out of memory"));
    bool ended = false;
    while (true) {
        if (avcodec_receive_frame(decoder, frame.get()) >= 0)
            return frame;
        if (ended)
            return nullptr;
        const int rc = av_read_frame(input, packet.get());
        if (rc < 0) {
            ended = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (packet->stream_index == stream->index)
            avcodec_send_packet(decoder, packet.get()); // a damaged packet is skipped
        av_packet_unref(packet.get());
    }
}

} // namespace

QImage readBlocking(const QString &path, int maxSide)
{
    VideoInput::Input input;
    if (const int rc = VideoInput::open(path, input); rc < 0)
        unreadable(VideoInput::errorText(rc));
    const AVStream *stream = VideoInput::firstVideo(input.get());
    if (!stream)
        throw AppPreviewCheck::ReadError(AppPreviewCheck::ReadError::Kind::noVideoTrack);

    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        unreadable(QStringLiteral("no decoder"));
    Codec decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        unreadable(QStringLiteral("decoder parameters"));
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = 1; // one still: threads only add start-up work
    decoder->max_pixels = VideoInput::mostPixels;
    // A 200-pixel still needs no deblocking and none of the exact decoding steps.
    decoder->skip_loop_filter = AVDISCARD_ALL;
    decoder->flags2 |= AV_CODEC_FLAG2_FAST;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        unreadable(QStringLiteral("open decoder"));

    // The key frame at or before one second: decoding on to the exact time would cost a whole
    // group of pictures for a thumbnail.
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t oneSecond = start + av_rescale_q(1, AVRational {1, 1}, stream->time_base);
    if (av_seek_frame(input.get(), stream->index, oneSecond, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(input.get(), stream->index, start, AVSEEK_FLAG_BACKWARD);
    auto frame = firstPicture(input.get(), stream, decoder.get());
    if (!frame)
        unreadable(QStringLiteral("no picture decoded"));

    const int w0 = frame->width, h0 = frame->height;
    if (w0 <= 0 || h0 <= 0)
        unreadable(QStringLiteral("empty picture"));
    const double scale = std::min(1.0, double(std::max(1, maxSide)) / std::max(w0, h0));
    const int w = std::max(1, int(std::lround(w0 * scale)));
    const int h = std::max(1, int(std::lround(h0 * scale)));
    std::unique_ptr<SwsContext, SwsDeleter> sws(sws_getContext(
        w0, h0, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGB32, SWS_AREA, nullptr, nullptr, nullptr));
    if (!sws)
        unreadable(QStringLiteral("no scaler"));
    // swscale writes whole vectors, past the end of a row of unpadded width: it gets a frame of
    // its own alignment and padding, and the rows are copied out.
    Frame scaled(av_frame_alloc());
    if (!scaled)
        unreadable(QStringLiteral("out of memory"));
    scaled->format = AV_PIX_FMT_RGB32;
    scaled->width = w;
    scaled->height = h;
    if (av_frame_get_buffer(scaled.get(), 64) < 0)
        unreadable(QStringLiteral("out of memory"));
    if (sws_scale(sws.get(), frame->data, frame->linesize, 0, h0, scaled->data, scaled->linesize) <= 0)
        unreadable(QStringLiteral("scale failed"));
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        unreadable(QStringLiteral("out of memory"));
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), scaled->data[0] + qsizetype(y) * scaled->linesize[0], size_t(w) * 4);

    if (const int turns = VideoInput::quarterTurns(stream))
        image = image.transformed(QTransform().rotate(90.0 * turns));
    return image;
}

QCoro::Task<QImage> read(QString path, int maxSide)
{
    co_return co_await runInBackground([path, maxSide] { return readBlocking(path, maxSide); });
}

} // namespace VideoThumbnail
