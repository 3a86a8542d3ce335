/*
 * Checks the rules for app preview videos and the code that reads a video file. The rule tests
 * fill in a VideoFacts by hand and compare it with a platform's AppPreviewSpec, so they need no
 * file. The reader tests write generated clips or crafted bytes into a temporary folder, run the
 * reading task to its end and look at the facts, the thumbnail or the ReadError. Some pass the
 * facts they read on to the rules, which covers the whole path from file to message.
 */
#include "app/publish/AppPreviewCheck.h"
#include "app/publish/VideoThumbnail.h"
#include "tests/core/RunTask.h"
#include "tests/publish/CraftedMovies.h"
#include "tests/publish/VideoClips.h"
#include "tests/support/TempProfile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using AppPreviewCheck::Problem;
using Size = AppPreviewSpec::PixelSize;

// Dereferences the result without looking, so it may only be called for platforms that have a
// spec. The test for platforms without one calls AppPreviewSpec::spec directly.
AppPreviewSpec specOf(TargetPlatform platform)
{
    return *AppPreviewSpec::spec(platform);
}

// A video the iPhone takes as it is.
VideoFacts goodPhoneVideo()
{
    // Each value lies inside the iPhone's limits and the sound is as long as the picture. Tests
    // change a field or two of this and can put any problem down to that change.
    VideoFacts facts;
    facts.fileExtension = "mov";
    facts.bytes = 40'000'000;
    facts.seconds = 20;
    facts.size = {886, 1920};
    facts.fps = 30;
    facts.codec = "avc1";
    facts.hasAudio = true;
    facts.audioSeconds = 20;
    return facts;
}

// The process's high-water mark of resident memory.
qint64 peakResidentBytes()
{
    // Linux gives ru_maxrss in kilobytes, hence the 1024. The mark never goes down while the
    // process runs, so only the difference between two readings says something about the work in
    // between.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

QStringList messages(const QList<Problem> &problems)
{
    QStringList out;
    for (const Problem &p : problems)
        out << p.message;
    return out;
}

TEST(AppPreviewCheck, SpecTableAndSummary)
{
    EXPECT_EQ(specOf(TargetPlatform::ios).previewType, "IPHONE_67");
    EXPECT_EQ(specOf(TargetPlatform::iphoneDuo).sizes, (QList<Size> {{886, 1920}, {1920, 886}}));
    EXPECT_EQ(specOf(TargetPlatform::ipados).previewType, "IPAD_PRO_3GEN_129");
    EXPECT_TRUE(specOf(TargetPlatform::macos).landscapeOnly);
    EXPECT_EQ(specOf(TargetPlatform::tvos).previewType, "APPLE_TV");
    EXPECT_EQ(specOf(TargetPlatform::visionos).sizes, (QList<Size> {{3840, 2160}}));
    // These platforms take no previews, which shows as an absent spec and not as one with empty
    // values.
    for (TargetPlatform none : {TargetPlatform::watchos, TargetPlatform::android, TargetPlatform::androidTablet,
             TargetPlatform::chromeOS})
        EXPECT_FALSE(AppPreviewSpec::spec(none)) << qPrintable(rawValue(none));

    // The summary lists the accepted sizes, two for the iPhone and one for the TV, ahead of the
    // limits on length, file size and count.
    EXPECT_EQ(specOf(TargetPlatform::ios).summary(),
        QString::fromUtf8("886×1920 or 1920×886 · 15 to 30 s · up to 500 MB · 3 max"));
    EXPECT_EQ(specOf(TargetPlatform::tvos).summary(), QString::fromUtf8("1920×1080 · 15 to 30 s · up to 500 MB · 3 max"));
}

TEST(AppPreviewCheck, GoodVideoHasNoProblems)
{
    // The boundary rows below build on this: if the unchanged video had a problem, rows expecting
    // none or exactly one would fail too.
    EXPECT_TRUE(AppPreviewCheck::problems(goodPhoneVideo(), specOf(TargetPlatform::ios)).isEmpty());
}

// The limits have some slack, and the rows sit close on either side of it: 14.96 s passes and
// 14.94 s doesn't, 30.05 s passes and 30.06 s doesn't, 30.5 fps passes and 30.51 fps doesn't. File
// size has no slack, and a megabyte is 1,000,000 bytes, so one byte over 500'000'000 is already
// too much.
TEST(AppPreviewCheck, EachRuleAtItsBoundary)
{
    struct Case
    {
        const char *name;
        std::function<void(VideoFacts &)> change;
        // Held as an optional so that {} in a row can stand for a video without problems.
        std::optional<Problem> expected; // none: the video still passes
    };
    // The second value of a Problem is fixable, false only in the rows about length. Those rows
    // move audioSeconds along with seconds; at 30.05 s, sound left at 20 s would add a second
    // problem about its early end. Unknown values, such as a NaN length, zero bytes or an unset
    // sound length, raise no problem. Codec codes must match in case, while file extensions
    // needn't.
    const Case cases[] = {
        {"capital extension", [](VideoFacts &f) { f.fileExtension = "MP4"; }, {}},
        {"m4v", [](VideoFacts &f) { f.fileExtension = "m4v"; }, {}},
        {"3gp", [](VideoFacts &f) { f.fileExtension = "3gp"; }, Problem {"Apple takes .mov, .m4v or .mp4 files.", true}},
        {"no extension", [](VideoFacts &f) { f.fileExtension = ""; }, Problem {"Apple takes .mov, .m4v or .mp4 files.", true}},
        {"14.96 s", [](VideoFacts &f) { f.audioSeconds = f.seconds = 14.96; }, {}},
        {"14.94 s", [](VideoFacts &f) { f.audioSeconds = f.seconds = 14.94; },
            Problem {"It's 15 seconds long. Apple needs at least 15 seconds.", false}},
        {"12.4 s", [](VideoFacts &f) { f.audioSeconds = f.seconds = 12.4; },
            Problem {"It's 12 seconds long. Apple needs at least 15 seconds.", false}},
        {"30.05 s", [](VideoFacts &f) { f.audioSeconds = f.seconds = 30.05; }, {}},
        {"30.06 s", [](VideoFacts &f) { f.audioSeconds = f.seconds = 30.06; },
            Problem {"It's 30 seconds long. Apple allows up to 30 seconds, so trim it first.", false}},
        {"duration not a number", [](VideoFacts &f) { f.seconds = std::nan(""); }, {}},
        {"landscape size", [](VideoFacts &f) { f.size = {1920, 886}; }, {}},
        {"portrait 1080p", [](VideoFacts &f) { f.size = {1080, 1920}; },
            Problem {QString::fromUtf8("It's 1080×1920. Apple needs 886×1920 for this device."), true}},
        {"30.5 fps", [](VideoFacts &f) { f.fps = 30.5; }, {}},
        {"29.97 fps", [](VideoFacts &f) { f.fps = 29.97; }, {}},
        {"30.51 fps", [](VideoFacts &f) { f.fps = 30.51; }, Problem {"It runs at 31 fps. Apple allows up to 30.", true}},
        {"ProRes 422 HQ", [](VideoFacts &f) { f.codec = "apch"; }, {}},
        {"HEVC", [](VideoFacts &f) { f.codec = "hvc1"; },
            Problem {"Apple takes H.264 or ProRes 422 HQ video. This one isn't.", true}},
        {"upper-case code", [](VideoFacts &f) { f.codec = "AVC1"; },
            Problem {"Apple takes H.264 or ProRes 422 HQ video. This one isn't.", true}},
        {"no code", [](VideoFacts &f) { f.codec = "?"; },
            Problem {"Apple takes H.264 or ProRes 422 HQ video. This one isn't.", true}},
        {"500 MB", [](VideoFacts &f) { f.bytes = 500'000'000; }, {}},
        {"500 MB and a byte", [](VideoFacts &f) { f.bytes = 500'000'001; },
            Problem {"It's 500 MB. Apple allows up to 500 MB.", true}},
        {"500.1 MB", [](VideoFacts &f) { f.bytes = 500'100'000; },
            Problem {"It's 500.1 MB. Apple allows up to 500 MB.", true}},
        {"size unknown", [](VideoFacts &f) { f.bytes = 0; }, {}},
        {"sound ends 0.5 s early", [](VideoFacts &f) { f.audioSeconds = 19.5; }, {}},
        {"sound longer", [](VideoFacts &f) { f.audioSeconds = 25; }, {}},
        {"sound length unknown", [](VideoFacts &f) { f.audioSeconds.reset(); }, {}},
        {"sound ends 2.6 s early", [](VideoFacts &f) { f.audioSeconds = 17.4; },
            Problem {"Its sound stops 3 seconds before the video ends. Apple can fail a video like this after upload.",
                true}},
        {"no sound", [](VideoFacts &f) { f.hasAudio = false; f.audioSeconds.reset(); },
            Problem {"It has no sound track. Apple expects one, even a silent one.", true}},
    };
    for (const Case &c : cases) {
        // A fresh copy for each row keeps one row's change from leaking into the next.
        VideoFacts facts = goodPhoneVideo();
        c.change(facts);
        const QList<Problem> found = AppPreviewCheck::problems(facts, specOf(TargetPlatform::ios));
        // The whole list is compared, so a row also fails when its change sets off a second rule.
        if (c.expected)
            EXPECT_EQ(found, QList<Problem> {*c.expected}) << c.name << ": " << qPrintable(messages(found).join(" | "));
        else
            EXPECT_TRUE(found.isEmpty()) << c.name << ": " << qPrintable(messages(found).join(" | "));
    }
}

TEST(AppPreviewCheck, ExpectedSizeNamedPerDevice)
{
    struct Case
    {
        TargetPlatform platform;
        Size video;
        const char *expected;
    };
    // Where a device takes both orientations, the message names the size that fits the video's
    // own: 2048×1536 is wider than tall, so the iPad row expects 1600×1200. Vision Pro and Mac
    // take landscape only, so even a portrait video is told the landscape size.
    const Case cases[] = {
        {TargetPlatform::ipados, {2048, 1536}, "1600×1200"},
        {TargetPlatform::ipados, {1000, 1000}, "1200×1600"}, // a square video is not landscape
        {TargetPlatform::visionos, {2160, 3840}, "3840×2160"},
        {TargetPlatform::macos, {886, 1920}, "1920×1080"},
    };
    for (const Case &c : cases) {
        VideoFacts facts = goodPhoneVideo();
        facts.size = c.video;
        const QList<Problem> found = AppPreviewCheck::problems(facts, specOf(c.platform));
        // The remaining facts of the phone video pass on these platforms too, so the size is the
        // single problem.
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(found.first().message.contains(QString::fromUtf8(c.expected))) << qPrintable(found.first().message);
    }
}

TEST(AppPreviewCheck, SeveralProblemsComeInTheFixedOrder)
{
    // Breaks every rule at once except the one on sound ending early: without a sound track there
    // is no length to compare, so seven problems are expected and not eight.
    VideoFacts facts;
    facts.fileExtension = "3gp";
    facts.bytes = 600'000'000;
    facts.seconds = 40;
    facts.size = {1080, 1920};
    facts.fps = 60;
    facts.codec = "hvc1";
    facts.hasAudio = false;
    const QList<Problem> found = AppPreviewCheck::problems(facts, specOf(TargetPlatform::ios));
    // Has to be an ASSERT, because the lines below index up to found[6] and a shorter list would
    // be read past its end. The order is extension, length, picture size, frame rate, codec, file
    // size, sound.
    ASSERT_EQ(found.size(), 7);
    EXPECT_TRUE(found[0].message.contains(".mov"));
    EXPECT_TRUE(found[1].message.contains("up to 30 seconds"));
    EXPECT_FALSE(found[1].fixable);
    EXPECT_TRUE(found[2].message.contains(QString::fromUtf8("1080×1920")));
    EXPECT_TRUE(found[3].message.contains("60 fps"));
    EXPECT_TRUE(found[4].message.contains("H.264"));
    // A whole number of megabytes is written without decimals, unlike the 500.1 MB of the boundary
    // rows.
    EXPECT_EQ(found[5].message, "It's 600 MB. Apple allows up to 500 MB.");
    EXPECT_TRUE(found[6].message.contains("no sound track"));
}

TEST(AppPreviewCheck, FourCharacterCodes)
{
    // The characters are read from the highest byte down: 0x61, 0x76, 0x63, 0x31 give a, v, c, 1.
    EXPECT_EQ(AppPreviewCheck::fourCharCode(0x61766331), "avc1");
    EXPECT_EQ(AppPreviewCheck::fourCharCode(0x61706368), "apch");
    // One byte outside ASCII, first here and last in the next line, turns the whole code into "?",
    // which the codec rule then refuses like any unknown codec.
    EXPECT_EQ(AppPreviewCheck::fourCharCode(0x80766331), "?");
    EXPECT_EQ(AppPreviewCheck::fourCharCode(0x617663F1), "?");
}

// The reader, on clips FFmpeg writes for the test.
class AppPreviewReaderTest : public testsupport::TempProfileTest
{
protected:
    // The name decides only the path and its extension; the contents come from the clip settings.
    // EXPECT is used because ASSERT can't return from a function that has a result, so a failed
    // clip is recorded and the test goes on.
    QString clip(const QString &name, const videoclips::Clip &clip)
    {
        const QString path = folders.path("in/" + name);
        EXPECT_TRUE(videoclips::makeClip(path, clip)) << qPrintable(name);
        return path;
    }
    // Writes the bytes unchanged, which lets a test put any content behind a movie's extension.
    // The QFile closes and flushes when it goes out of scope, so the file is complete by the time
    // the caller has the path.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = folders.path("in/" + name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    // Waits for the task to finish; a ReadError thrown inside comes out of this call, which
    // failure() relies on.
    static VideoFacts read(const QString &path) { return coretest::runTask(AppPreviewCheck::readFacts(path)); }
    static AppPreviewCheck::ReadError::Kind failure(const QString &path)
    {
        try {
            read(path);
        } catch (const AppPreviewCheck::ReadError &e) {
            return e.kind();
        }
        // Reached only when the read succeeded. The failure is recorded first, so the test fails
        // even if the caller happens to expect the noVideoTrack returned below, which is there
        // just to give the function a result.
        ADD_FAILURE() << "read " << qPrintable(path);
        return AppPreviewCheck::ReadError::Kind::noVideoTrack;
    }
};

TEST_F(AppPreviewReaderTest, RotatedH264ClipWithShortSound)
{
    // The frames are stored as 640×360 with a quarter turn noted beside them, so the reader must
    // apply the turn and report 360×640, the size a viewer sees.
    videoclips::Clip c;
    c.width = 640;
    c.height = 360;
    c.clockwiseTurn = 90;
    c.seconds = 2.0;
    c.soundSeconds = 1.0;
    c.h264 = true;
    const QString path = clip("Rotated.MOV", c);
    const VideoFacts facts = read(path);
    // The file is named Rotated.MOV; the reader gives the extension in lower case.
    EXPECT_EQ(facts.fileExtension, "mov");
    EXPECT_EQ(facts.bytes, QFileInfo(path).size());
    EXPECT_GT(facts.bytes, 0);
    EXPECT_EQ(facts.size, (Size {360, 640}));
    // Compared with a tolerance, since a track ends on a whole frame or sound packet and not
    // exactly at the length asked for.
    EXPECT_NEAR(facts.seconds, 2.0, 0.05);
    EXPECT_NEAR(facts.fps, 30.0, 0.01);
    EXPECT_EQ(facts.codec, "avc1");
    EXPECT_TRUE(facts.hasAudio);
    ASSERT_TRUE(facts.audioSeconds);
    EXPECT_NEAR(*facts.audioSeconds, 1.0, 0.05);

    // The three problems are the length (2 s against 15), the size (360×640) and the sound, which
    // ends 2.0 − 1.0 = 1 second early. Sound comes last in the fixed order.
    const QStringList found = messages(AppPreviewCheck::problems(facts, specOf(TargetPlatform::ios)));
    EXPECT_EQ(found.size(), 3) << qPrintable(found.join(" | "));
    EXPECT_TRUE(found.last().startsWith("Its sound stops 1 seconds before")) << qPrintable(found.last());
}

TEST_F(AppPreviewReaderTest, SilentMpeg4ClipAndThreeGp)
{
    // Without further settings a clip is silent, 320×240 and MPEG-4, not H.264, as the checks
    // below show.
    videoclips::Clip c;
    c.fps = 60;
    const VideoFacts facts = read(clip("silent.mp4", c));
    EXPECT_EQ(facts.size, (Size {320, 240}));
    EXPECT_NEAR(facts.fps, 60.0, 0.01);
    EXPECT_EQ(facts.codec, "mp4v");
    EXPECT_FALSE(facts.hasAudio);
    // No sound track means an unset length, not zero, which would read as sound that stops at
    // once.
    EXPECT_FALSE(facts.audioSeconds);

    c.fps = 30;
    c.container = "3gp";
    const VideoFacts phoneFile = read(clip("phone.3gp", c));
    EXPECT_EQ(phoneFile.fileExtension, "3gp");
    const QList<Problem> found = AppPreviewCheck::problems(phoneFile, specOf(TargetPlatform::ios));
    // Only the first problem is pinned down. The clip breaks other rules as well, its size and
    // codec among them, but the extension rule is the first to report.
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.first().message, "Apple takes .mov, .m4v or .mp4 files.");
}

TEST_F(AppPreviewReaderTest, OnlyQuickTimeMoviesFromPlainFilesAreOpened)
{
    using Kind = AppPreviewCheck::ReadError::Kind;
    // The extension says movie and the content doesn't, so the reader has to judge by content.
    EXPECT_EQ(failure(file("notes.mov", "not a movie at all")), Kind::unreadable);
    // A playlist would make a general reader fetch what it names.
    const QString target = file("secret.txt", "secret");
    EXPECT_EQ(failure(file("playlist.mov",
                  "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile://" + QFile::encodeName(target) + "\n#EXT-X-ENDLIST\n")),
        Kind::unreadable);
    // The same idea with a concat script. Both scripts name a file that exists, so a reader that
    // followed them would find something to open instead of failing for lack of a target.
    EXPECT_EQ(failure(file("list.mp4", "ffconcat version 1.0\nfile '" + QFile::encodeName(target) + "'\n")),
        Kind::unreadable);
    EXPECT_EQ(failure(folders.path("in/missing.mov")), Kind::unreadable);
    // A proper movie with sound alone gets past the opening and fails later, for want of a
    // picture, hence a different kind from the files above.
    videoclips::Clip sound;
    sound.withVideo = false;
    sound.soundSeconds = 0.5;
    EXPECT_EQ(failure(clip("voice.m4v", sound)), Kind::noVideoTrack);
    try {
        read(folders.path("in/missing.mov"));
    } catch (const AppPreviewCheck::ReadError &e) {
        EXPECT_EQ(e.userMessage(), "This file couldn't be read as a video.");
    }
}

TEST_F(AppPreviewReaderTest, ThumbnailIsUprightAndAtMost200Pixels)
{
    videoclips::Clip c;
    c.width = 640;
    c.height = 360;
    c.clockwiseTurn = 90;
    c.seconds = 2.0;
    c.h264 = true;
    const QImage turned = coretest::runTask(VideoThumbnail::read(clip("turned.mp4", c)));
    // Upright, the picture is 360×640. Scaling the longer side to 200 makes the shorter one 360 ×
    // 200 / 640 = 112.5, rounded to 113.
    EXPECT_EQ(turned.size(), QSize(113, 200));

    videoclips::Clip brief; // shorter than a second: its first picture
    brief.width = 100;
    brief.height = 80;
    brief.seconds = 0.3;
    // Both sides are already under 200, so the picture keeps its size and isn't enlarged.
    EXPECT_EQ(coretest::runTask(VideoThumbnail::read(clip("brief.mov", brief))).size(), QSize(100, 80));

    // The thumbnail reader fails with the same error type as the facts reader, so callers can
    // handle both alike.
    EXPECT_THROW(coretest::runTask(VideoThumbnail::read(file("broken.mov", "nope"))), AppPreviewCheck::ReadError);
}

// A movie's header may claim tens of millions of samples in a few hundred bytes; the reader would
// index every one before the first fact came back (seconds and gigabytes). Such a movie is
// refused before it is read, for the facts and the thumbnail alike, while a header claiming what
// a movie holds still opens.
TEST_F(AppPreviewReaderTest, HeadersClaimingMoreThanAPreviewHoldsAreRefusedUnread)
{
    // Shows that a crafted movie with modest claims opens. Without this, the refusals below might
    // come from the way the files are built and not from what they claim.
    const VideoFacts plain = read(file("plain.mp4", crafted::movie({})));
    EXPECT_EQ(plain.size, (Size {320, 240}));
    EXPECT_NEAR(plain.seconds, 1.0, 0.01);
    EXPECT_EQ(plain.codec, "avc1");

    struct Case
    {
        const char *name;
        crafted::Claim claim;
    };
    // Each row puts the large count in a different place. The first states 25,000,000 samples
    // outright. The second has 400,000 samples under 40 edits, 16,000,000 if each edit covers them
    // all. The third states 1000 samples, but its 100 chunks of 100,000,000 come to ten thousand
    // million. The fourth keeps its count in a fragment, and the last has its header compressed. A
    // check of the plain sample count alone would miss some of them.
    const Case cases[] = {
        {"samples", {.samples = 25'000'000, .samplesAChunk = 25'000'000}},
        {"edits", {.samples = 400'000, .samplesAChunk = 400'000, .edits = 40}},
        {"sound by chunks", {.samples = 1000, .chunks = 100, .samplesAChunk = 100'000'000, .sound = true}},
        {"fragment", {.fragmentSamples = 20'000'000}},
        {"compressed header", {.compressedHeader = true}},
    };
    // Read after the plain movie has been opened, so the cost of a first open isn't counted. All
    // the refusals together may then raise the mark by less than 64 << 20, or 67,108,864 bytes.
    const qint64 peakBefore = peakResidentBytes();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QStringLiteral("claims-%1.mp4").arg(QString::fromLatin1(c.name).replace(' ', '-')),
            crafted::movie(c.claim));
        // Confirms that the file is tiny, so the refusal can't be due to its actual size.
        EXPECT_LT(QFileInfo(path).size(), 2048);
        EXPECT_EQ(failure(path), AppPreviewCheck::ReadError::Kind::unreadable);
        // The thumbnail is tried on the same path because it is a separate entry to the file and
        // needs the same refusal.
        EXPECT_THROW(coretest::runTask(VideoThumbnail::read(path)), AppPreviewCheck::ReadError);
    }
    // Each of these, read, costs hundreds of megabytes.
    EXPECT_LT(peakResidentBytes() - peakBefore, qint64(64) << 20);
}

// Small pictures are taken as they are; swscale must not write past rows whose width is not a
// multiple of its vector size (the sanitizer build sees such a write).
TEST_F(AppPreviewReaderTest, ThumbnailOfSmallPicturesOfAnyWidth)
{
    // Widths 10 and 30 aren't multiples of 8, and 8 and 24 aren't multiples of 16, while 16×16 is
    // the even case. All are far below 200 pixels, so no scaling hides the width.
    for (const QSize size : {QSize(8, 16), QSize(10, 16), QSize(24, 16), QSize(30, 30), QSize(16, 16)}) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        videoclips::Clip c;
        c.width = size.width();
        c.height = size.height();
        c.seconds = 0.2;
        c.h264 = true;
        const QString name = QStringLiteral("small-%1x%2.mp4").arg(size.width()).arg(size.height());
        const QImage still = coretest::runTask(VideoThumbnail::read(clip(name, c)));
        // The exact size is expected, so any padding added to the rows for the conversion must not
        // show up in the image.
        EXPECT_EQ(still.size(), size);
    }
}

} // namespace
