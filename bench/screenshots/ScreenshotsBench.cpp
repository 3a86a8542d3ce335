// The Screenshots tab's heavy steps: reading an app preview's facts and thumbnail (against
// reading the file's bytes once; a crafted movie refused) and conforming a large picture to the iPhone slot (against the
// PNG encode of its result, and against Qt's decoding and ours of the source alone; the same
// photo as a JPEG to the watch slot, against the encode of that result). Run by hand,
// on one core: taskset -c 3 build/bench/screenshots/bench_screenshots

#include "app/core/PngDecoding.h"
#include "app/core/PngEncoding.h"
#include "app/publish/AppPreviewCheck.h"
#include "app/publish/ScreenshotConformer.h"
#include "app/publish/VideoThumbnail.h"
#include "tests/publish/CraftedMovies.h"
#include "tests/publish/VideoClips.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A 30 s 1920 × 1080 H.264 preview with sound, made once.
const QString &preview()
{
    static const QString path = [] {
        const QString file = folder().filePath("preview.mp4");
        videoclips::Clip clip;
        clip.width = 1920;
        clip.height = 1080;
        clip.fps = 30;
        clip.seconds = 30;
        clip.soundSeconds = 30;
        clip.h264 = true;
        clip.bitRate = 10'000'000; // a store-like 10 Mbit/s, about 37 MB
        if (!videoclips::makeClip(file, clip))
            qFatal("could not write the sample preview");
        return file;
    }();
    return path;
}

// A 4000 × 3000 photo-like picture, made once.
const QString &photo()
{
    static const QString path = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 4000, 3000);
        g.setColorAt(0, QColor("#7C6CF6"));
        g.setColorAt(1, QColor("#EC4899"));
        p.fillRect(image.rect(), g);
        for (int i = 0; i < 60; ++i)
            p.fillRect(QRect((i * 317) % 3800, (i * 211) % 2800, 200, 120), QColor::fromHsv((i * 37) % 360, 200, 230));
        p.end();
        const QString file = folder().filePath("photo.png");
        if (!image.save(file))
            qFatal("could not write the sample photo");
        return file;
    }();
    return path;
}

void factsAndThumbnail(benchmark::State &state)
{
    const QString file = preview();
    for (auto _ : state) {
        benchmark::DoNotOptimize(AppPreviewCheck::readFactsBlocking(file));
        benchmark::DoNotOptimize(VideoThumbnail::readBlocking(file));
    }
}

void factsOnly(benchmark::State &state)
{
    const QString file = preview();
    for (auto _ : state)
        benchmark::DoNotOptimize(AppPreviewCheck::readFactsBlocking(file));
}

void thumbnailOnly(benchmark::State &state)
{
    const QString file = preview();
    for (auto _ : state)
        benchmark::DoNotOptimize(VideoThumbnail::readBlocking(file));
}

// A movie of about 1.1 kB whose header claims 400,000 pictures shown 40 times over by its edit
// list: read as it stands, 16 million index entries (about 0.4 GB). Facts and thumbnail are both
// refused; the counter is the growth of the process's resident high-water mark.
void hostileFactsAndThumbnail(benchmark::State &state)
{
    const QString file = folder().filePath("claims.mp4");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)
        || !out.write(crafted::movie({.samples = 400'000, .samplesAChunk = 400'000, .edits = 40})))
        state.SkipWithError("cannot write the crafted movie");
    out.close();
    const auto peak = [] {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_maxrss) / 1024.0;
    };
    const double before = peak();
    for (auto _ : state) {
        try {
            AppPreviewCheck::readFactsBlocking(file);
            state.SkipWithError("the crafted movie was read");
        } catch (const AppPreviewCheck::ReadError &) {
        }
        try {
            VideoThumbnail::readBlocking(file);
            state.SkipWithError("the crafted movie gave a thumbnail");
        } catch (const AppPreviewCheck::ReadError &) {
        }
    }
    state.counters["bytes"] = double(QFileInfo(file).size());
    state.counters["peak_growth_MiB"] = peak() - before;
}

void readBytesOnce(benchmark::State &state)
{
    const QString file = preview();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the preview");
        qint64 total = 0;
        for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
    }
    state.counters["MB"] = double(QFileInfo(file).size()) / 1e6;
}

// The same photo as a JPEG, made once.
const QString &photoJpeg()
{
    static const QString path = [] {
        const QString file = folder().filePath("photo.jpg");
        if (!QImage(photo()).save(file, "JPEG", 90))
            qFatal("could not write the sample JPEG");
        return file;
    }();
    return path;
}

// A large JPEG to the Apple Watch Ultra slot (422 × 514): the decoder's own reduction applies.
void conformJpegToWatch(benchmark::State &state)
{
    const QString source = photoJpeg();
    const QString target = folder().filePath("watch-screen.png");
    for (auto _ : state)
        ScreenshotConformer::conform(source, 422, 514, target);
}

void encodeWatchResult(benchmark::State &state)
{
    ScreenshotConformer::conform(photoJpeg(), 422, 514, folder().filePath("watch-result.png"));
    const QImage result(folder().filePath("watch-result.png"));
    for (auto _ : state)
        benchmark::DoNotOptimize(pngData(result, false));
}

void conformToIPhone(benchmark::State &state)
{
    const QString source = photo();
    const QString target = folder().filePath("01-screen.png");
    for (auto _ : state)
        ScreenshotConformer::conform(source, 2796, 1290, target);
}

void decodeSourceOnly(benchmark::State &state)
{
    const QString source = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(QImage(source));
}

// The decoder the conforming step reads common PNG files with, from the file's bytes.
void decodeSourceFast(benchmark::State &state)
{
    QFile file(photo());
    if (!file.open(QIODevice::ReadOnly))
        state.SkipWithError("cannot open the photo");
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        const auto image = decodeCommonPng(bytes);
        if (!image)
            state.SkipWithError("the fast decoder refused the photo");
        benchmark::DoNotOptimize(image);
    }
}

void encodeResultOnly(benchmark::State &state)
{
    ScreenshotConformer::conform(photo(), 2796, 1290, folder().filePath("result.png"));
    const QImage result(folder().filePath("result.png"));
    for (auto _ : state)
        benchmark::DoNotOptimize(pngData(result, false));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::RegisterBenchmark("PreviewFactsAndThumbnail/30s-1080p", factsAndThumbnail)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PreviewFactsOnly/30s-1080p", factsOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PreviewThumbnailOnly/30s-1080p", thumbnailOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PreviewReadBytesOnce/30s-1080p", readBytesOnce)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PreviewRefused/1kB-claiming-16M-entries", hostileFactsAndThumbnail)
        ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    // CPU of the whole process: Qt hands large conversions to its thread pool.
    for (const auto &[name, run] : std::initializer_list<std::pair<const char *, void (*)(benchmark::State &)>> {
             {"ConformToIPhone/4000x3000", conformToIPhone},
             {"EncodeResultOnly/2796x1290", encodeResultOnly},
             {"DecodeSourceOnly/4000x3000", decodeSourceOnly},
             {"DecodeSourceFast/4000x3000", decodeSourceFast},
             {"ConformJpegToWatch/4000x3000", conformJpegToWatch},
             {"EncodeWatchResult/422x514", encodeWatchResult},
         })
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
