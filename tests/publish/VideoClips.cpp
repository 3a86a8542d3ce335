/*
 * Encodes a synthetic picture and tone with FFmpeg and muxes them into one file. makeClip opens
 * the encoders and adds their streams before it opens the file and writes the header, because the
 * header describes the streams. Frames then go to an encoder one at a time, and the drain lambda
 * moves finished packets on to the muxer: first the whole picture, then the whole sound. Parts
 * owns the FFmpeg objects throughout, so an early return needs no cleanup of its own.
 */
#include "tests/publish/VideoClips.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
}

namespace videoclips {

namespace {

// Frees whatever the writer got so far, on every way out.
struct Parts
{
    // Null until allocated; FFmpeg's free functions accept that, so the destructor works after a
    // return at any step.
    AVFormatContext *out = nullptr;
    AVCodecContext *v = nullptr;
    AVCodecContext *a = nullptr;
    AVPacket *packet = nullptr;

    ~Parts()
    {
        av_packet_free(&packet);
        avcodec_free_context(&v);
        avcodec_free_context(&a);
        // Freeing the format context doesn't close its file, so the file has to be closed first,
        // while the context still exists.
        if (out && out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
    }
};

} // namespace

bool makeClip(const QString &path, const Clip &clip)
{
    Parts parts;
    // A reference into parts, as are v, a and packet below, so whatever FFmpeg allocates is owned
    // at once.
    AVFormatContext *&out = parts.out;
    if (avformat_alloc_output_context2(&out, nullptr, clip.container, QFile::encodeName(path).constData()) < 0)
        return false;
    AVCodecContext *&v = parts.v;
    AVStream *vs = nullptr;
    if (clip.withVideo) {
        const AVCodec *vcodec = clip.h264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!vcodec)
            return false;
        v = avcodec_alloc_context3(vcodec);
        v->width = clip.width;
        v->height = clip.height;
        v->pix_fmt = AV_PIX_FMT_YUV420P;
        v->time_base = {1, clip.fps};
        v->framerate = {clip.fps, 1};
        // Puts the codec headers in the stream parameters instead of the packets, as MP4 expects.
        // It only works when set before the encoder is opened.
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (clip.bitRate > 0) {
            v->bit_rate = clip.bitRate;
            v->rc_min_rate = v->rc_max_rate = clip.bitRate;
            // The buffer holds one second at the chosen rate: 2000000 bits for 2000000 bits per
            // second.
            v->rc_buffer_size = int(clip.bitRate);
        }
        AVDictionary *options = nullptr;
        if (clip.h264)
            av_dict_set(&options, "preset", "ultrafast", 0);
        // Constant bit rate with filler, so even a plain test picture reaches the rate.
        if (clip.h264 && clip.bitRate > 0)
            av_dict_set(&options, "x264-params", "nal-hrd=cbr:filler=1", 0);
        const int opened = avcodec_open2(v, vcodec, &options);
        // The encoder leaves options it didn't use in the dictionary, so it is freed whether or
        // not opening worked.
        av_dict_free(&options);
        if (opened < 0)
            return false;
        vs = avformat_new_stream(out, nullptr);
        vs->time_base = v->time_base;
        avcodec_parameters_from_context(vs->codecpar, v);
        if (clip.clockwiseTurn) {
            auto *matrix = reinterpret_cast<int32_t *>(av_stream_new_side_data(vs, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            av_display_rotation_set(matrix, -double(clip.clockwiseTurn));
        }
    }
    AVCodecContext *&a = parts.a;
    AVStream *as = nullptr;
    // Asks whether a length is given, not whether it is above zero: 0.0 still adds a sound track,
    // one without samples.
    if (clip.soundSeconds) {
        const AVCodec *acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        a = avcodec_alloc_context3(acodec);
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = 48000;
        av_channel_layout_default(&a->ch_layout, 1);
        a->bit_rate = 96000;
        a->time_base = {1, 48000};
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(a, acodec, nullptr) < 0)
            return false;
        as = avformat_new_stream(out, nullptr);
        as->time_base = a->time_base;
        avcodec_parameters_from_context(as->codecpar, a);
    }
    // Opened only after the encoders, so a refused encoder leaves no file behind.
    if (avio_open(&out->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (avformat_write_header(out, nullptr) < 0)
        return false;
    AVPacket *&packet = parts.packet;
    packet = av_packet_alloc();
    auto drain = [&](AVCodecContext *c, AVStream *s) {
        // Ends on any negative result, which is also how the encoder says that it wants more input
        // or is finished.
        while (avcodec_receive_packet(c, packet) >= 0) {
            // One tick is one frame here, as the encoder's time base is 1/fps. This has to happen
            // before the rescale below changes the unit.
            if (packet->duration == 0 && c->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            // The muxer may pick another time base when the header is written. With 1/15360, frame
            // 15 of a 30 fps clip becomes 7680, still half a second.
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            // Takes over the packet's data and leaves it blank for the next round. It also sorts
            // packets by time across the streams, needed because the sound is encoded after the
            // picture.
            av_interleaved_write_frame(out, packet);
        }
    };
    const int frames = clip.withVideo ? int(std::lround(clip.seconds * clip.fps)) : 0;
    for (int i = 0; i < frames; ++i) {
        AVFrame *f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = clip.width;
        f->height = clip.height;
        av_frame_get_buffer(f, 0);
        // A diagonal ramp that moves on by 3 levels a frame and wraps at 256. Rows are stepped by
        // linesize, which can be wider than the picture.
        for (int y = 0; y < clip.height; ++y)
            for (int x = 0; x < clip.width; ++x)
                f->data[0][y * f->linesize[0] + x] = uint8_t((x + y + 3 * i) & 0xFF);
        // The two colour planes have half the width and height; 128 is neutral, so the picture is
        // grey.
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < clip.height / 2; ++y)
                memset(f->data[p] + y * f->linesize[p], 128, size_t(clip.width / 2));
        f->pts = i;
        avcodec_send_frame(v, f);
        av_frame_free(&f);
        drain(v, vs);
    }
    // A null frame tells the encoder that no more input comes, so it gives out the frames it held
    // back.
    if (v) {
        avcodec_send_frame(v, nullptr);
        drain(v, vs);
    }
    if (a) {
        const int64_t total = std::llround(*clip.soundSeconds * 48000);
        for (int64_t done = 0; done < total;) {
            AVFrame *f = av_frame_alloc();
            // The last frame may be shorter: 0.5 seconds are 24000 samples, so frames of 1024 give
            // 23 full ones and one of 448.
            f->nb_samples = int(std::min<int64_t>(a->frame_size, total - done));
            f->format = AV_SAMPLE_FMT_FLTP;
            f->sample_rate = 48000;
            av_channel_layout_copy(&f->ch_layout, &a->ch_layout);
            av_frame_get_buffer(f, 0);
            auto *samples = reinterpret_cast<float *>(f->data[0]);
            // The phase follows from done + i, the position in the whole track, so the tone runs
            // on without a jump between frames.
            for (int i = 0; i < f->nb_samples; ++i)
                samples[i] = float(0.3 * std::sin(2 * M_PI * 440 * double(done + i) / 48000));
            f->pts = done;
            done += f->nb_samples;
            avcodec_send_frame(a, f);
            av_frame_free(&f);
            drain(a, as);
        }
        avcodec_send_frame(a, nullptr);
        drain(a, as);
    }
    return av_write_trailer(out) >= 0;
}

} // namespace videoclips
