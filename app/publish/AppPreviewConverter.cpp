/*
 * Converts a video into an H.264 and AAC movie with the picture size an app preview spec asks for,
 * in a private temporary folder. convertBlocking reads the input packet by packet and hands each
 * to the picture or the sound side, which decode, reshape and encode it into one shared output
 * context. Both sides add their stream when constructed, so they must exist before the header is
 * written, and both must be finished before the trailer. They borrow streams from the input and
 * output contexts, which therefore have to outlive them. Failures are thrown as ConvertError, and
 * an incomplete file is removed on the way out.
 */
#include "app/publish/AppPreviewConverter.h"

#include "app/core/Background.h"
#include "app/core/PrivateFolder.h"
#include "app/publish/VideoInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace AppPreviewConverter {

namespace {

// Also the picture encoder's time base, 1/30, so a picture's timestamp is simply its frame number.
constexpr int outputFps = 30;
constexpr int sampleRate = 44100;
constexpr int channels = 2;
constexpr int audioBitRate = 256000;
// A sound track ending this much (or less) before the picture is not padded.
constexpr double paddingThreshold = 0.05;

using VideoInput::Input;
using VideoInput::quarterTurns;

QString avError(int code)
{
    return VideoInput::errorText(code);
}

[[noreturn]] void fail(const QString &reason, const QString &detail = {})
{
    throw ConvertError(ConvertError::Kind::exportFailed, reason, detail);
}

// The user sees FFmpeg's text for the code; the step name goes into the detail.
[[noreturn]] void failAv(const char *step, int code)
{
    fail(QCoreApplication::translate("AppPreviewConverter", "The video couldn't be processed (%1).").arg(avError(code)),
        QString::fromLatin1(step));
}

struct OutputDeleter
{
    void operator()(AVFormatContext *c) const
    {
        // pb stays null until the output file has been opened, so a context dropped earlier has
        // nothing to close. The file must be closed before the context that holds pb is freed.
        if (c && c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct SwrDeleter
{
    void operator()(SwrContext *c) const { swr_free(&c); }
};
struct FifoDeleter
{
    void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); }
};

using Output = std::unique_ptr<AVFormatContext, OutputDeleter>;
using VideoInput::Codec;
using VideoInput::Frame;
using VideoInput::Packet;
using VideoInput::SwsDeleter;

Frame newFrame()
{
    Frame f(av_frame_alloc());
    if (!f)
        fail(QStringLiteral("out of memory"));
    return f;
}

Codec openDecoder(const AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        fail(QCoreApplication::translate("AppPreviewConverter", "This video format isn't supported for conversion."));
    Codec ctx(avcodec_alloc_context3(codec));
    if (!ctx)
        fail(QStringLiteral("out of memory"));
    int rc = avcodec_parameters_to_context(ctx.get(), stream->codecpar);
    if (rc < 0)
        failAv("decoder parameters", rc);
    // Lets the decoder interpret packet times in the stream's own units.
    ctx->pkt_timebase = stream->time_base;
    // Zero lets libavcodec pick the number of threads. A threaded decoder holds frames back, one
    // reason why both sides flush it with a null packet at the end.
    ctx->thread_count = 0;
    // Must be set before opening. The decoder then refuses pictures with more pixels than this,
    // instead of allocating memory for whatever size the file claims.
    ctx->max_pixels = VideoInput::mostPixels;
    if ((rc = avcodec_open2(ctx.get(), codec, nullptr)) < 0)
        failAv("open decoder", rc);
    return ctx;
}

// Sends a frame (none flushes) to an encoder and writes what comes out to the movie.
void encodeInto(AVCodecContext *encoder, AVStream *stream, AVFrame *frame, AVFormatContext *out)
{
    // AVERROR_EOF means that the encoder has already been flushed, and is not treated as a
    // failure.
    int rc = avcodec_send_frame(encoder, frame);
    if (rc < 0 && rc != AVERROR_EOF)
        failAv("encode", rc);
    Packet packet(av_packet_alloc());
    // One frame may yield no packet or several, because the encoder looks ahead and reorders. The
    // loop stops when receiving gives a negative code, such as EAGAIN for "needs more input" or
    // EOF once it is drained.
    while ((rc = avcodec_receive_packet(encoder, packet.get())) >= 0) {
        // The muxer may replace a stream's time base when the header is written, so the two can
        // differ. Frame 3 in units of 1/30 becomes 60 in a stream counting 1/600.
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, which is why the
        // same one can be filled again by the next round.
        if ((rc = av_interleaved_write_frame(out, packet.get())) < 0)
            failAv("write", rc);
    }
}

// The picture side of the conversion: each decoded frame scaled to cover the target, cut to it
// centred and turned upright, then encoded at a steady 30 frames per second.
class VideoPath
{
public:
    VideoPath(const AVStream *stream, const AppPreviewSpec &spec, AVFormatContext *out, double duration)
        : m_stream(stream)
        , m_duration(duration)
    {
        m_decoder = openDecoder(stream);
        m_turns = quarterTurns(stream);
        const int w0 = m_decoder->width, h0 = m_decoder->height;
        if (w0 <= 0 || h0 <= 0)
            fail(QCoreApplication::translate("AppPreviewConverter", "No video track could be created."));
        // An odd number of quarter turns swaps the sides. A stored 1920x1080 picture turned once
        // is seen as 1080x1920, and the portrait target is chosen for it.
        const bool sideways = m_turns % 2 == 1;
        const double w = sideways ? h0 : w0, h = sideways ? w0 : h0;
        // A square picture is not landscape.
        const AppPreviewSpec::PixelSize target = spec.expectedSize(w > h);
        m_width = target.width;
        m_height = target.height;
        // YUV 4:2:0 keeps one colour sample per 2x2 pixels, so both sides must be even.
        if (m_width <= 0 || m_height <= 0 || m_width % 2 || m_height % 2)
            fail(QStringLiteral("unusable target size"));
        // The larger ratio makes the picture cover the target on both sides; the smaller would
        // leave bars. 960x720 for 1920x1080 gives max(2, 1.5) = 2, so it is scaled to 1920x1440
        // and 360 rows are cut off.
        const double scale = std::max(m_width / w, m_height / h);
        // Covered in the stored orientation, then cut and turned.
        m_cutWidth = sideways ? m_height : m_width;
        m_cutHeight = sideways ? m_width : m_height;
        // Rounded up to an even number, so 1013 becomes 1014. The max guards against a
        // floating-point result just under the cut size, which would make the copy in convert read
        // outside the scaled picture.
        m_scaledWidth = std::max(m_cutWidth, 2 * int(std::ceil(w0 * scale / 2)));
        m_scaledHeight = std::max(m_cutHeight, 2 * int(std::ceil(h0 * scale / 2)));

        // libx264 is preferred because the preset and crf options set below are its own; any other
        // H.264 encoder is the fallback.
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!codec)
            fail(QCoreApplication::translate("AppPreviewConverter", "This video format isn't supported for conversion."));
        m_encoder.reset(avcodec_alloc_context3(codec));
        m_encoder->width = m_width;
        m_encoder->height = m_height;
        m_encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        m_encoder->time_base = {1, outputFps};
        m_encoder->framerate = {outputFps, 1};
        m_encoder->sample_aspect_ratio = {1, 1};
        m_encoder->thread_count = 0;
        // The container wants the codec configuration in its header, not in the packets. The flag
        // has to be set before the encoder is opened, and the parameters copied to the stream
        // afterwards carry that configuration.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(m_encoder->priv_data, "preset", "medium", 0);
        av_opt_set(m_encoder->priv_data, "crf", "18", 0);
        int rc = avcodec_open2(m_encoder.get(), codec, nullptr);
        if (rc < 0)
            failAv("open video encoder", rc);
        m_out = avformat_new_stream(out, nullptr);
        if (!m_out)
            fail(QCoreApplication::translate("AppPreviewConverter", "No video track could be created."));
        m_out->time_base = m_encoder->time_base;
        m_out->avg_frame_rate = {outputFps, 1};
        if ((rc = avcodec_parameters_from_context(m_out->codecpar, m_encoder.get())) < 0)
            failAv("video parameters", rc);
        // A started frame counts as a whole one: 10.01 seconds is 300.3 frames and gives 301. The
        // small subtraction keeps rounding noise on an exact 300 from adding a frame, and even the
        // shortest video gets one.
        m_frameCount = std::max<int64_t>(1, int64_t(std::ceil(m_duration * outputFps - 1e-9)));
    }

    int streamIndex() const { return m_stream->index; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    void decode(const AVPacket *packet, AVFormatContext *out)
    {
        int rc = avcodec_send_packet(m_decoder.get(), packet);
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            return; // a damaged packet is skipped, as players do
        Frame frame = newFrame();
        while ((rc = avcodec_receive_frame(m_decoder.get(), frame.get())) >= 0) {
            // Times are taken relative to the stream's start, so a stream that begins at 5 seconds
            // still fills the output from frame 0. A frame without a timestamp takes the time of
            // the one before it.
            const int64_t ts = frame->best_effort_timestamp;
            const int64_t start = m_stream->start_time == AV_NOPTS_VALUE ? 0 : m_stream->start_time;
            const double t = ts == AV_NOPTS_VALUE ? m_lastTime : (ts - start) * av_q2d(m_stream->time_base);
            m_lastTime = t;
            // Output frames before this one show what came before it (or this one at the start).
            AVFrame *shown = m_pending ? m_pending.get() : frame.get();
            // A frame is emitted once the next one's time is known, which fixes how long it is
            // shown. With 15 fps input, the frame at 0.067 s releases outputs 0 and 1 from the
            // frame at 0, so each picture appears twice. With 60 fps input, every second frame is
            // replaced before an output falls due. The tolerance keeps equal times from counting
            // as earlier.
            while (m_next < m_frameCount && double(m_next) / outputFps < t - 1e-9)
                emitFrame(shown, out);
            m_pending = newFrame();
            av_frame_move_ref(m_pending.get(), frame.get());
            // The cached conversion belongs to the frame just replaced. Comparing addresses in
            // emitFrame would not be enough, as a new frame can be allocated where an older one
            // was.
            m_pendingConverted.reset();
        }
    }

    void finish(AVFormatContext *out)
    {
        // The null packet brings out the frames the decoder still holds. Only then is the last
        // picture repeated up to m_frameCount, and the encoder is flushed last because it accepts
        // no frames after that.
        decode(nullptr, out);
        while (m_next < m_frameCount && m_pending)
            emitFrame(m_pending.get(), out);
        encode(nullptr, out);
    }

private:
    void emitFrame(AVFrame *source, AVFormatContext *out)
    {
        // A picture shown several times is scaled and turned once, then reused.
        if (!m_pendingConverted || source != m_convertedFrom) {
            m_pendingConverted = convert(source);
            m_convertedFrom = source;
        }
        // The copy shares the pixels but has its own timestamp. The encoder may still hold earlier
        // copies, so each output needs a separate frame object.
        Frame copy = newFrame();
        av_frame_ref(copy.get(), m_pendingConverted.get());
        copy->pts = m_next++;
        encode(copy.get(), out);
    }

    Frame convert(const AVFrame *source)
    {
        // Ownership goes to sws_getCachedContext, which returns the same scaler or frees it and
        // makes a new one. Checking on every frame lets the source change size or pixel format
        // midway; the scaled size stays the same.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), source->width, source->height,
            AVPixelFormat(source->format), m_scaledWidth, m_scaledHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
            nullptr, nullptr));
        if (!m_scaler)
            fail(QCoreApplication::translate("AppPreviewConverter", "This video format isn't supported for conversion."));
        Frame scaled = newFrame();
        scaled->format = AV_PIX_FMT_YUV420P;
        scaled->width = m_scaledWidth;
        scaled->height = m_scaledHeight;
        if (av_frame_get_buffer(scaled.get(), 0) < 0)
            fail(QStringLiteral("out of memory"));
        sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, scaled->data, scaled->linesize);

        Frame result = newFrame();
        result->format = AV_PIX_FMT_YUV420P;
        result->width = m_width;
        result->height = m_height;
        if (av_frame_get_buffer(result.get(), 0) < 0)
            fail(QStringLiteral("out of memory"));
        // The cut starts on even pixels so the half-size colour planes line up.
        const int x0 = ((m_scaledWidth - m_cutWidth) / 2) & ~1;
        // With 6 spare rows the half is 3, which is lowered to 2.
        const int y0 = ((m_scaledHeight - m_cutHeight) / 2) & ~1;
        for (int plane = 0; plane < 3; ++plane) {
            // The two colour planes have half the width and height, so sizes and offsets are
            // halved for them.
            const int shift = plane == 0 ? 0 : 1;
            const int cw = m_cutWidth >> shift, ch = m_cutHeight >> shift;
            const int ow = m_width >> shift, oh = m_height >> shift;
            const uint8_t *in = scaled->data[plane] + (y0 >> shift) * scaled->linesize[plane] + (x0 >> shift);
            const int inStride = scaled->linesize[plane];
            uint8_t *o = result->data[plane];
            const int outStride = result->linesize[plane];
            for (int y = 0; y < oh; ++y) {
                uint8_t *row = o + y * outStride;
                // For a sideways turn ow equals ch and oh equals cw, so x walks the cut's rows and
                // y its columns without leaving it. Rows are addressed by stride because FFmpeg
                // may pad them beyond the visible width.
                switch (m_turns) {
                case 0:
                    std::memcpy(row, in + y * inStride, size_t(ow));
                    break;
                case 1: // clockwise: the bottom-left corner comes to the top left
                    for (int x = 0; x < ow; ++x)
                        row[x] = in[(ch - 1 - x) * inStride + y];
                    break;
                // Half a turn: both directions are reversed, so the bottom-right corner comes to
                // the top left.
                case 2:
                    for (int x = 0; x < ow; ++x)
                        row[x] = in[(ch - 1 - y) * inStride + (cw - 1 - x)];
                    break;
                // Counter-clockwise: the top-right corner comes to the top left.
                default:
                    for (int x = 0; x < ow; ++x)
                        row[x] = in[x * inStride + (cw - 1 - y)];
                    break;
                }
            }
        }
        return result;
    }

    void encode(AVFrame *frame, AVFormatContext *out) { encodeInto(m_encoder.get(), m_out, frame, out); }

    // Owned by the input context.
    const AVStream *m_stream;
    double m_duration;
    Codec m_decoder;
    Codec m_encoder;
    // Owned by the output context, which frees it.
    AVStream *m_out = nullptr;
    std::unique_ptr<SwsContext, SwsDeleter> m_scaler;
    int m_turns = 0;
    int m_width = 0, m_height = 0;
    int m_cutWidth = 0, m_cutHeight = 0;
    int m_scaledWidth = 0, m_scaledHeight = 0;
    int64_t m_frameCount = 0;
    // Number of the next output frame, also used as its timestamp; emitFrame alone advances it.
    int64_t m_next = 0;
    double m_lastTime = 0;
    // The latest decoded frame, kept until the next one shows how long it lasts.
    Frame m_pending;
    Frame m_pendingConverted;
    const AVFrame *m_convertedFrom = nullptr;
};

// The sound side: the source's first sound track resampled to 44.1 kHz stereo and cut at the
// picture's end, silence appended (or the whole track silent) by the padding rule, AAC encoded.
class AudioPath
{
public:
    AudioPath(const AVStream *source, AVFormatContext *out, double duration)
        : m_source(source)
    {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            fail(QCoreApplication::translate("AppPreviewConverter", "No audio format."));
        m_encoder.reset(avcodec_alloc_context3(codec));
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = sampleRate;
        av_channel_layout_default(&m_encoder->ch_layout, channels);
        m_encoder->bit_rate = audioBitRate;
        m_encoder->time_base = {1, sampleRate};
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(m_encoder.get(), codec, nullptr);
        if (rc < 0)
            fail(QCoreApplication::translate("AppPreviewConverter", "No audio format."), avError(rc));
        m_out = avformat_new_stream(out, nullptr);
        if (!m_out)
            fail(QCoreApplication::translate("AppPreviewConverter", "No audio format."));
        m_out->time_base = m_encoder->time_base;
        if ((rc = avcodec_parameters_from_context(m_out->codecpar, m_encoder.get())) < 0)
            failAv("audio parameters", rc);
        // The starting room is one second of sound; the FIFO grows when more is written.
        m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, sampleRate));

        const int64_t pictureSamples = std::llround(duration * sampleRate);
        // Without a source the whole track is silence: no decoder or resampler is made, and finish
        // fills all of m_target.
        if (!source) {
            m_target = pictureSamples;
            return;
        }
        // A sound track of unknown length is taken to last as long as the picture.
        double soundLength = duration;
        if (source->duration != AV_NOPTS_VALUE && source->duration > 0)
            soundLength = source->duration * av_q2d(source->time_base);
        const double kept = std::min(soundLength, duration);
        // For a 20 second picture, sound of 19.5 seconds is padded to 882000 samples. Sound of
        // 19.97 seconds is within the threshold and keeps its own 880677. Sound of 25 seconds is
        // cut to 882000.
        m_target = duration - kept > paddingThreshold ? pictureSamples : std::llround(kept * sampleRate);
        m_decoder = openDecoder(source);
        AVChannelLayout inLayout {};
        // Some files give a channel count but no layout; the resampler needs one, so the usual
        // layout for that count is assumed.
        if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, std::max(1, m_decoder->ch_layout.nb_channels));
        else
            av_channel_layout_copy(&inLayout, &m_decoder->ch_layout);
        SwrContext *swr = nullptr;
        rc = swr_alloc_set_opts2(&swr, &m_encoder->ch_layout, AV_SAMPLE_FMT_FLTP, sampleRate, &inLayout,
            m_decoder->sample_fmt, m_decoder->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        // Handed over before the check, so the resampler is freed even when the next line throws.
        m_resampler.reset(swr);
        if (rc < 0 || swr_init(swr) < 0)
            fail(QCoreApplication::translate("AppPreviewConverter", "No audio format."));
    }

    // No packet has stream index -1, so without a source nothing is ever routed here.
    int streamIndex() const { return m_source ? m_source->index : -1; }

    void decode(const AVPacket *packet, AVFormatContext *out)
    {
        // Once enough sound is queued, later packets are not even decoded.
        if (!m_decoder || m_queued >= m_target)
            return;
        int rc = avcodec_send_packet(m_decoder.get(), packet);
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            return;
        Frame frame = newFrame();
        while ((rc = avcodec_receive_frame(m_decoder.get(), frame.get())) >= 0) {
            // Room for this frame's output plus what the resampler still holds from earlier ones.
            const int capacity = int(swr_get_out_samples(m_resampler.get(), frame->nb_samples));
            // extended_data also reaches the channels beyond the eight that data has pointers for.
            queueResampled(frame->extended_data, frame->nb_samples, capacity);
            av_frame_unref(frame.get());
        }
        drain(out, false);
    }

    void finish(AVFormatContext *out)
    {
        // The order matters: first the decoder's remaining frames, then the resampler's tail,
        // drawn out by passing no input, and only then silence. Silence queued earlier would land
        // in the middle of the sound.
        if (m_decoder) {
            decode(nullptr, out);
            queueResampled(nullptr, 0, int(swr_get_out_samples(m_resampler.get(), 0)));
        }
        // Silence up to the target length.
        std::vector<float> zeros(4096, 0.0f);
        while (m_queued < m_target) {
            const int n = int(std::min<int64_t>(int64_t(zeros.size()), m_target - m_queued));
            // Both channels can point at the same zeros, because the FIFO only reads from them.
            void *planes[channels] = {zeros.data(), zeros.data()};
            av_audio_fifo_write(m_fifo.get(), planes, n);
            m_queued += n;
        }
        drain(out, true);
        encode(nullptr, out);
    }

private:
    void queueResampled(uint8_t **data, int samples, int capacity)
    {
        if (capacity <= 0)
            return;
        uint8_t **buffer = nullptr;
        if (av_samples_alloc_array_and_samples(&buffer, nullptr, channels, capacity, AV_SAMPLE_FMT_FLTP, 0) < 0)
            fail(QStringLiteral("out of memory"));
        const int converted = swr_convert(m_resampler.get(), buffer, capacity, const_cast<const uint8_t **>(data), samples);
        if (converted > 0) {
            // Cuts at the target, so m_queued never exceeds it. With 881500 of 882000 queued, a
            // block of 1024 contributes 500 samples.
            const int kept = int(std::min<int64_t>(converted, m_target - m_queued));
            if (kept > 0) {
                av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(buffer), kept);
                m_queued += kept;
            }
        }
        // The samples of both channels are one allocation starting at buffer[0]; the pointer array
        // is a second one and must go after it.
        av_freep(&buffer[0]);
        av_freep(&buffer);
    }

    void drain(AVFormatContext *out, bool all)
    {
        // An encoder that accepts any number of samples reports 0, and 1024 is used for it.
        const int frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
        // Encoders with a fixed frame size accept a shorter frame only as the last one, so a
        // remainder waits in the FIFO until finish passes all. 882000 samples make 861 full frames
        // of 1024 and a last one of 336.
        while (av_audio_fifo_size(m_fifo.get()) >= frameSize || (all && av_audio_fifo_size(m_fifo.get()) > 0)) {
            const int n = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
            Frame frame = newFrame();
            frame->nb_samples = n;
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = sampleRate;
            av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                fail(QStringLiteral("out of memory"));
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(frame->data), n);
            // The time base is 1/44100, so the timestamp is the number of samples sent before this
            // frame.
            frame->pts = m_written;
            m_written += n;
            encode(frame.get(), out);
        }
    }

    void encode(AVFrame *frame, AVFormatContext *out) { encodeInto(m_encoder.get(), m_out, frame, out); }

    const AVStream *m_source;
    Codec m_decoder;
    Codec m_encoder;
    AVStream *m_out = nullptr;
    std::unique_ptr<SwrContext, SwrDeleter> m_resampler;
    std::unique_ptr<AVAudioFifo, FifoDeleter> m_fifo;
    // All three counts are samples per channel, and m_written <= m_queued <= m_target holds
    // throughout. m_queued includes the silence added at the end.
    int64_t m_target = 0;
    int64_t m_queued = 0;
    int64_t m_written = 0;
};

} // namespace

// The base class is initialised first, so reason is still intact when the message is built and is
// moved into m_reason afterwards. For noVideoTrack the reason is left out of the message.
ConvertError::ConvertError(Kind kind, QString reason, QString detail)
    : BrevanoError(kind == Kind::noVideoTrack
            ? QCoreApplication::translate("AppPreviewConverter", "This file has no video in it.")
            : QCoreApplication::translate("AppPreviewConverter", "The video couldn't be converted. ") + reason,
        std::move(detail))
    , m_kind(kind)
    , m_reason(std::move(reason))
{ }

QString convertBlocking(const QString &source, const AppPreviewSpec &spec, const std::shared_ptr<CancelToken> &cancel)
{
    Input input;
    int rc = VideoInput::open(source, input);
    if (rc < 0)
        fail(QCoreApplication::translate("AppPreviewConverter", "This video format isn't supported for conversion."),
            avError(rc));
    if ((rc = VideoInput::findStreamInfo(input.get())) < 0)
        failAv("stream info", rc);

    const AVStream *video = VideoInput::firstVideo(input.get());
    const AVStream *audio = VideoInput::firstAudio(input.get());
    if (!video)
        throw ConvertError(ConvertError::Kind::noVideoTrack);
    // The picture's length: a longer sound track is cut to it.
    double duration = 0;
    // The picture stream's own length comes first, since the container's may include a longer
    // sound track.
    if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        duration = video->duration * av_q2d(video->time_base);
    else if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        duration = double(input->duration) / AV_TIME_BASE;
    // Written as a negation so that a NaN is refused as well.
    if (!(duration > 0))
        fail(QCoreApplication::translate("AppPreviewConverter", "This video format isn't supported for conversion."),
            QStringLiteral("no duration"));

    const auto folder = PrivateFolder::temporary();
    if (!folder)
        fail(QCoreApplication::translate("AppPreviewConverter", "No private temporary folder is available."));
    // The random name keeps conversions running at the same time from writing to the same file.
    const QString path = QDir(*folder).filePath(
        QStringLiteral("preview-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".mov"));
    // Whatever happens before the end, no half-written movie stays behind.
    struct RemoveUnlessKept
    {
        QString path;
        bool keep = false;
        ~RemoveUnlessKept()
        {
            // The guard is declared before the output context and so is destroyed after it: when
            // an exception unwinds, the file is closed first and then removed.
            if (!keep)
                QFile::remove(path);
        }
    } guard {path};

    AVFormatContext *rawOut = nullptr;
    if ((rc = avformat_alloc_output_context2(&rawOut, nullptr, "mov", QFile::encodeName(path).constData())) < 0)
        failAv("output", rc);
    Output out(rawOut);
    // The picture is constructed first and so becomes the first stream of the movie.
    VideoPath picture(video, spec, out.get(), duration);
    AudioPath sound(audio, out.get(), duration);
    if ((rc = avio_open(&out->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE)) < 0)
        failAv("open output", rc);
    if ((rc = avformat_write_header(out.get(), nullptr)) < 0)
        failAv("write header", rc);

    Packet packet(av_packet_alloc());
    while (true) {
        // Asked before every packet, so a cancellation doesn't have to wait for the rest of the
        // file.
        CancelToken::check(cancel);
        rc = av_read_frame(input.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            failAv("read", rc);
        // Packets of further streams, such as a second sound track or subtitles, match neither
        // side and are dropped.
        if (packet->stream_index == picture.streamIndex())
            picture.decode(packet.get(), out.get());
        else if (packet->stream_index == sound.streamIndex())
            sound.decode(packet.get(), out.get());
        av_packet_unref(packet.get());
    }
    CancelToken::check(cancel);
    picture.finish(out.get());
    sound.finish(out.get());
    if ((rc = av_write_trailer(out.get())) < 0)
        failAv("write trailer", rc);
    // Closes the file before its path is handed out. The guard is released last, so a failure in
    // any earlier step still removes the movie.
    out.reset();
    guard.keep = true;
    return path;
}

QCoro::Task<QString> convert(QString source, AppPreviewSpec spec, std::shared_ptr<CancelToken> cancel)
{
    // The lambda copies its arguments, including the shared pointer, so the worker keeps the
    // cancel token alive for as long as it runs.
    auto task = runInBackground([source, spec, cancel] { return convertBlocking(source, spec, cancel); });
    co_return co_await std::move(task);
}

} // namespace AppPreviewConverter
