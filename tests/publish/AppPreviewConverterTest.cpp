#include "app/core/PrivateFolder.h"
#include "app/publish/AppPreviewConverter.h"
#include "tests/support/TempProfile.h"
#include "tests/core/RunTask.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace {

struct Clip
{
    int width = 320;
    int height = 240;
    int fps = 30;
    double seconds = 1.0;
    int clockwiseTurn = 0; // degrees shown upright by the display matrix
    std::optional<double> soundSeconds;
};

// Writes a short MPEG-4 clip (and an AAC sound track) with the same libraries the converter uses.
void makeClip(const QString &path, const Clip &clip)
{
    AVFormatContext *out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, "mp4", QFile::encodeName(path).constData()), 0);
    const AVCodec *vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext *v = avcodec_alloc_context3(vcodec);
    v->width = clip.width;
    v->height = clip.height;
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->time_base = {1, clip.fps};
    v->framerate = {clip.fps, 1};
    v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_GE(avcodec_open2(v, vcodec, nullptr), 0);
    AVStream *vs = avformat_new_stream(out, nullptr);
    vs->time_base = v->time_base;
    avcodec_parameters_from_context(vs->codecpar, v);
    if (clip.clockwiseTurn) {
        auto *matrix = reinterpret_cast<int32_t *>(av_stream_new_side_data(vs, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        av_display_rotation_set(matrix, -double(clip.clockwiseTurn));
    }
    AVCodecContext *a = nullptr;
    AVStream *as = nullptr;
    if (clip.soundSeconds) {
        const AVCodec *acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        a = avcodec_alloc_context3(acodec);
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        a->sample_rate = 48000;
        av_channel_layout_default(&a->ch_layout, 1);
        a->bit_rate = 96000;
        a->time_base = {1, 48000};
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ASSERT_GE(avcodec_open2(a, acodec, nullptr), 0);
        as = avformat_new_stream(out, nullptr);
        as->time_base = a->time_base;
        avcodec_parameters_from_context(as->codecpar, a);
    }
    ASSERT_GE(avio_open(&out->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0);
    AVPacket *packet = av_packet_alloc();
    auto drain = [&](AVCodecContext *c, AVStream *s) {
        while (avcodec_receive_packet(c, packet) >= 0) {
            if (packet->duration == 0 && c->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    const int frames = int(std::lround(clip.seconds * clip.fps));
    for (int i = 0; i < frames; ++i) {
        AVFrame *f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = clip.width;
        f->height = clip.height;
        av_frame_get_buffer(f, 0);
        for (int y = 0; y < clip.height; ++y)
            for (int x = 0; x < clip.width; ++x)
                f->data[0][y * f->linesize[0] + x] = uint8_t((x + y + 3 * i) & 0xFF);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < clip.height / 2; ++y)
                memset(f->data[p] + y * f->linesize[p], 128, size_t(clip.width / 2));
        f->pts = i;
        avcodec_send_frame(v, f);
        av_frame_free(&f);
        drain(v, vs);
    }
    avcodec_send_frame(v, nullptr);
    drain(v, vs);
    if (a) {
        const int64_t total = std::llround(*clip.soundSeconds * 48000);
        for (int64_t done = 0; done < total;) {
            AVFrame *f = av_frame_alloc();
            f->nb_samples = int(std::min<int64_t>(a->frame_size, total - done));
            f->format = AV_SAMPLE_FMT_FLTP;
            f->sample_rate = 48000;
            av_channel_layout_copy(&f->ch_layout, &a->ch_layout);
            av_frame_get_buffer(f, 0);
            auto *samples = reinterpret_cast<float *>(f->data[0]);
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
    av_write_trailer(out);
    av_packet_free(&packet);
    avcodec_free_context(&v);
    avcodec_free_context(&a);
    avio_closep(&out->pb);
    avformat_free_context(out);
}

struct Probe
{
    AVCodecID video = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    int videoFrames = 0;
    double videoSeconds = 0;
    AVRational frameRate {0, 1};
    AVCodecID audio = AV_CODEC_ID_NONE;
    int sampleRate = 0, channels = 0;
    double audioSeconds = 0;
    QString format;
};

Probe probe(const QString &path)
{
    Probe p;
    AVFormatContext *in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return p;
    avformat_find_stream_info(in, nullptr);
    p.format = QString::fromLatin1(in->iformat->name);
    int vi = -1, ai = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters *par = in->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && vi < 0) {
            vi = int(i);
            p.video = par->codec_id;
            p.width = par->width;
            p.height = par->height;
            p.frameRate = in->streams[i]->avg_frame_rate;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && ai < 0) {
            ai = int(i);
            p.audio = par->codec_id;
            p.sampleRate = par->sample_rate;
            p.channels = par->ch_layout.nb_channels;
        }
    }
    AVPacket *packet = av_packet_alloc();
    int64_t audioEnd = 0, videoEnd = 0;
    while (av_read_frame(in, packet) >= 0) {
        if (packet->stream_index == vi) {
            ++p.videoFrames;
            videoEnd = std::max(videoEnd, packet->pts + packet->duration);
        } else if (packet->stream_index == ai) {
            audioEnd = std::max(audioEnd, packet->pts + packet->duration);
        }
        av_packet_unref(packet);
    }
    if (vi >= 0)
        p.videoSeconds = videoEnd * av_q2d(in->streams[vi]->time_base);
    if (ai >= 0)
        p.audioSeconds = audioEnd * av_q2d(in->streams[ai]->time_base);
    av_packet_free(&packet);
    avformat_close_input(&in);
    return p;
}

AppPreviewSpec phoneSpec()
{
    AppPreviewSpec spec;
    spec.previewType = "IPHONE_67";
    spec.sizes = {{886, 1920}, {1920, 886}};
    return spec;
}

class AppPreviewConverterTest : public testsupport::TempProfileTest
{
protected:
    // A temporary folder of the test's own, so runs in parallel never see each other's movies.
    void SetUp() override
    {
        previousTemp = qgetenv("TMPDIR");
        QDir().mkpath(folders.path("tmp"));
        qputenv("TMPDIR", QFile::encodeName(folders.path("tmp")));
    }
    void TearDown() override { qputenv("TMPDIR", previousTemp); }
    QByteArray previousTemp;

    QString convert(const Clip &clip, const AppPreviewSpec &spec = phoneSpec())
    {
        const QString source = folders.path("in/clip.mp4");
        QDir().mkpath(QFileInfo(source).path());
        makeClip(source, clip);
        return coretest::runTask(AppPreviewConverter::convert(source, spec));
    }
};

TEST_F(AppPreviewConverterTest, RotatedSilentClipBecomesAnUprightPreviewWithSilence)
{
    Clip clip;
    clip.width = 640;
    clip.height = 360;
    clip.clockwiseTurn = 90;
    clip.seconds = 1.0;
    const QString out = convert(clip);
    EXPECT_TRUE(QFileInfo(out).fileName().startsWith("preview-"));
    EXPECT_TRUE(out.endsWith(".mov"));
    const Probe p = probe(out);
    EXPECT_EQ(p.format.split(',').first(), "mov");
    EXPECT_EQ(p.video, AV_CODEC_ID_H264);
    EXPECT_EQ(p.width, 886);
    EXPECT_EQ(p.height, 1920);
    EXPECT_EQ(p.frameRate.num * 1.0 / p.frameRate.den, 30.0);
    EXPECT_EQ(p.videoFrames, 30);
    EXPECT_EQ(p.audio, AV_CODEC_ID_AAC);
    EXPECT_EQ(p.sampleRate, 44100);
    EXPECT_EQ(p.channels, 2);
    EXPECT_NEAR(p.audioSeconds, 1.0, 0.05);
}

TEST_F(AppPreviewConverterTest, SoundIsPaddedOrCutToThePicture)
{
    struct Case
    {
        double sound;
        double expected;
    };
    for (const Case c : {Case {0.5, 1.0}, Case {0.97, 0.97}, Case {2.0, 1.0}}) {
        Clip clip;
        clip.soundSeconds = c.sound;
        const Probe p = probe(convert(clip));
        EXPECT_NEAR(p.audioSeconds, c.expected, 0.03) << c.sound;
        EXPECT_NEAR(p.videoSeconds, 1.0, 0.04) << c.sound;
    }
}

TEST_F(AppPreviewConverterTest, FourThreeAndSixtyFpsFillTheFrameAtThirty)
{
    Clip clip;
    clip.width = 480;
    clip.height = 360;
    clip.fps = 60;
    clip.seconds = 0.5;
    const Probe p = probe(convert(clip));
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 886);
    EXPECT_EQ(p.videoFrames, 15);

    AppPreviewSpec landscapeOnly = phoneSpec();
    landscapeOnly.landscapeOnly = true;
    Clip square;
    square.width = square.height = 240;
    square.seconds = 0.2;
    const Probe q = probe(convert(square, landscapeOnly));
    EXPECT_EQ(q.width, 1920);
}

TEST_F(AppPreviewConverterTest, FilesWithoutVideoFailClearly)
{
    const QString junk = folders.path("in/notes.mov");
    QDir().mkpath(QFileInfo(junk).path());
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie");
    file.close();
    try {
        coretest::runTask(AppPreviewConverter::convert(junk, phoneSpec()));
        FAIL();
    } catch (const AppPreviewConverter::ConvertError &e) {
        EXPECT_EQ(e.kind(), AppPreviewConverter::ConvertError::Kind::exportFailed);
        EXPECT_TRUE(e.userMessage().startsWith("The video couldn't be converted. "));
    }
}

TEST_F(AppPreviewConverterTest, CancelLeavesNoMovie)
{
    const QString source = folders.path("in/clip.mp4");
    QDir().mkpath(QFileInfo(source).path());
    makeClip(source, Clip {});
    auto cancel = CancelToken::make();
    cancel->cancel();
    EXPECT_THROW(coretest::runTask(AppPreviewConverter::convert(source, phoneSpec(), cancel)), Cancelled);
    const QDir temp(*PrivateFolder::temporary());
    EXPECT_TRUE(temp.absolutePath().startsWith(folders.path("tmp")));
    EXPECT_TRUE(temp.entryList({"preview-*"}).isEmpty());
}

} // namespace
