/*
 * Converts small generated clips and reads the finished movie back through libav, so the checks
 * rest on what the file holds and not on what the converter reports. The fixture first points
 * TMPDIR at a folder of the test's own; convert() then writes a source clip, waits for the
 * conversion and returns the output path, which probe() turns into plain numbers. Unreadable input
 * and a cancelled run go to the converter directly, since their outcome is an exception.
 */
#include "app/core/PrivateFolder.h"
#include "app/publish/AppPreviewConverter.h"
#include "tests/support/TempProfile.h"
#include "tests/core/RunTask.h"
#include "tests/publish/VideoClips.h"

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

using videoclips::Clip;
using videoclips::makeClip;

// The defaults are also the answer for a file that does not open or lacks a stream of that kind.
// The frame rate starts as 0/1, not 0/0, so dividing it gives 0.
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

// Counts packets without decoding them, which equals the number of pictures as long as each packet
// holds one. Lengths are measured from timestamp zero to the end of the latest packet.
Probe probe(const QString &path)
{
    Probe p;
    AVFormatContext *in = nullptr;
    // A failed open leaves `in` null, so there is nothing to close before returning.
    if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return p;
    avformat_find_stream_info(in, nullptr);
    p.format = QString::fromLatin1(in->iformat->name);
    int vi = -1, ai = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters *par = in->streams[i]->codecpar;
        // Only the first stream of each kind is described and measured; packets of further streams
        // are read and dropped.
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
            // Packets arrive in decoding order, so the last one read need not be the last one
            // shown; the maximum finds the true end. An end of 600 in a time base of 1/600 gives
            // 1.0 second.
            videoEnd = std::max(videoEnd, packet->pts + packet->duration);
        } else if (packet->stream_index == ai) {
            audioEnd = std::max(audioEnd, packet->pts + packet->duration);
        }
        // Each successful read hands over a new reference, which has to be given back before the
        // packet is filled again.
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

// Offers both orientations, so the size in the output shows which one the converter chose.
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
    // The variable belongs to the whole process, so later tests would otherwise inherit this
    // test's folder.
    void TearDown() override { qputenv("TMPDIR", previousTemp); }
    QByteArray previousTemp;

    // Every call uses the same source path, so a test that converts several clips must probe each
    // result by its returned path.
    QString convert(const Clip &clip, const AppPreviewSpec &spec = phoneSpec())
    {
        const QString source = folders.path("in/clip.mp4");
        QDir().mkpath(QFileInfo(source).path());
        EXPECT_TRUE(makeClip(source, clip));
        return coretest::runTask(AppPreviewConverter::convert(source, spec));
    }
};

// The stored picture is 640 × 360, but a quarter turn shows it as 360 × 640, so the portrait size
// is expected. No sound is asked for, yet the output must carry a stereo AAC track as long as the
// picture.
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
    // AAC works in frames of 1024 samples, about 0.023 s at 44.1 kHz, so the track can't end
    // exactly on the second.
    EXPECT_NEAR(p.audioSeconds, 1.0, 0.05);
}

TEST_F(AppPreviewConverterTest, SoundIsPaddedOrCutToThePicture)
{
    struct Case
    {
        double sound;
        double expected;
    };
    // Half a second is padded to the picture's length and two seconds are cut to it, while sound
    // that ends just 0.03 s early is expected to stay as it is.
    for (const Case c : {Case {0.5, 1.0}, Case {0.97, 0.97}, Case {2.0, 1.0}}) {
        Clip clip;
        clip.soundSeconds = c.sound;
        const Probe p = probe(convert(clip));
        EXPECT_NEAR(p.audioSeconds, c.expected, 0.03) << c.sound;
        EXPECT_NEAR(p.videoSeconds, 1.0, 0.04) << c.sound;
    }
}

// A 480 × 360 clip is wider than tall and so takes the landscape size. Half a second at 60 fps is
// 30 source frames, of which 15 remain at 30 fps.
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

    // A square has no longer side to decide by; with this flag it must come out in the landscape
    // size.
    AppPreviewSpec landscapeOnly = phoneSpec();
    landscapeOnly.landscapeOnly = true;
    Clip square;
    square.width = square.height = 240;
    square.seconds = 0.2;
    const Probe q = probe(convert(square, landscapeOnly));
    EXPECT_EQ(q.width, 1920);
}

// The name ends in .mov but the content is text, so the failure has to come from reading the file,
// not from its extension.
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
        // Only the fixed start of the message is compared; what follows it is left open.
        EXPECT_TRUE(e.userMessage().startsWith("The video couldn't be converted. "));
    }
}

// The token is cancelled before the task starts, so the outcome does not depend on timing.
TEST_F(AppPreviewConverterTest, CancelLeavesNoMovie)
{
    const QString source = folders.path("in/clip.mp4");
    QDir().mkpath(QFileInfo(source).path());
    ASSERT_TRUE(makeClip(source, Clip {}));
    auto cancel = CancelToken::make();
    cancel->cancel();
    EXPECT_THROW(coretest::runTask(AppPreviewConverter::convert(source, phoneSpec(), cancel)), Cancelled);
    const QDir temp(*PrivateFolder::temporary());
    // Shows that the folder examined lies under this test's TMPDIR; without it, an empty listing
    // could come from the wrong place.
    EXPECT_TRUE(temp.absolutePath().startsWith(folders.path("tmp")));
    EXPECT_TRUE(temp.entryList({"preview-*"}).isEmpty());
}

} // namespace
