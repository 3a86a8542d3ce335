// The export run on all cores against one core (10 languages × 3 devices × 6 screens; the same with
// six heavy themes and ten scripts' worth of languages), its cost
// per image against one render and encode of the same screen, the creative images against the
// PNG encode alone of the same picture, and one app preview conversion of a 10 s 1080p 60 fps
// clip against decoding that clip alone. Run by hand: build/bench/export/bench_export
#include "app/compose/ProjectSlot.h"
#include "app/compose/ScreenTheme.h"
#include "app/compose/ScreenshotRenderer.h"
#include "app/core/PngEncoding.h"
#include "app/design/CreativeAssetMaker.h"
#include "app/design/MarketingScreen.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/publish/AppPreviewConverter.h"
#include "app/publish/PublishExporter.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <atomic>
#include <ctime>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Each measurement pairs a whole job with a cheaper part of it, so that the two figures can be
// compared: an export with a single render, a creative render with its PNG encode, a clip
// conversion with its decode. The export runs take their input from two fixture projects, built on
// first use and kept in temporary folders until the process exits. The clip is written into the
// plain project's folder, so the two clip cases build that project as well. The fixture work comes
// before each timed loop. This list sets the devices for both the fixtures and the export
// selection.
const QList<TargetPlatform> platforms {TargetPlatform::ios, TargetPlatform::ipados, TargetPlatform::android};

// Seeds give pictures that differ in colour but not in layout, so the screens of one project are
// not copies of each other. The twelve bars start at 10 % of the height and step by 7 %; the last
// one starts at 87 % and ends at 92.5 %, still inside the picture.
QImage drawScreenshot(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, QColor(250, 250, 252));
    g.setColorAt(1, QColor::fromHsv((seed * 40) % 360, 60, 245));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        // The modulo keeps the hue within the 0 to 359 that fromHsv accepts: the last bar (i = 11)
        // with seed 6 gives 330 + 42 = 372, which wraps to 12.
        p.setBrush(QColor::fromHsv((i * 30 + seed * 7) % 360, 150, 230));
        p.drawRoundedRect(QRectF(image.width() * 0.06, image.height() * (0.1 + i * 0.07), image.width() * 0.88,
                              image.height() * 0.055),
            24, 24);
    }
    return image;
}

// The export's project: six screens per device, ten languages. The plain one has every screen in
// the default look and Latin, Japanese and Korean headlines; the themed one a different heavy
// theme on each screen and headlines in ten scripts' worth of languages, Chinese, Arabic and Thai
// among them.
struct Sample
{
    // Declared first and so destroyed last: the folder on disk outlives the other members, then
    // QTemporaryDir removes it with the screenshots, the exports and the clip inside.
    QTemporaryDir dir;
    std::shared_ptr<Project> project;
    QString projectFolder;
    QList<LocaleCode> locales;

    explicit Sample(bool themed)
    {
        // Both lists hold ten codes, which keeps the two projects at the same image count and
        // makes their times comparable. "en-US" must stay first: it is passed to Project::make as
        // locales.first(), and the screenshots below are saved under that language alone.
        const QStringList codes = themed
            ? QStringList {"en-US", "de-DE", "ja", "ko", "zh-Hans", "zh-Hant", "ar-SA", "th", "hi", "ru"}
            : QStringList {"en-US", "de-DE", "fr-FR", "es-ES", "it", "ja", "ko", "nl-NL", "pt-BR", "sv"};
        for (const QString &c : codes)
            locales << LocaleCode(c);
        project = Project::make("Bench App", platforms, locales, locales.first(), "");
        projectFolder = dir.filePath("project");
        for (TargetPlatform p : platforms) {
            const ScreenshotSize size = screenshotSize(p);
            // The folder carries the size's id and the language, and the files are numbered with
            // two digits, 01-screen.png to 06-screen.png, matching the screen indexes 1 to 6 used
            // for headlines and themes.
            const QString folder = projectFolder + "/screenshots/source/" + size.id + "/en-US";
            QDir().mkpath(folder);
            for (int i = 1; i <= 6; ++i)
                drawScreenshot(QSize(size.width, size.height), i).save(folder + QString("/%1-screen.png").arg(i, 2, 10, QChar('0')));
        }
        // Only the themed project reads this map. Every code in its list needs an entry here,
        // because QMap::value gives an empty string for a missing key and that language would then
        // be measured without text.
        const QMap<QString, QString> headlines {
            {"en-US", "Plan your whole week in seconds"},
            {"de-DE", "Plane deine ganze Woche in Sekunden"},
            {"ja", "一週間の予定を数秒で立てよう"},
            {"ko", "일주일 계획을 몇 초 만에 세우세요"},
            {"zh-Hans", "几秒钟内规划你的一整周"},
            {"zh-Hant", "幾秒鐘內規劃你的一整週"},
            {"ar-SA", "خطط لأسبوعك كله في ثوانٍ"},
            {"th", "วางแผนทั้งสัปดาห์ของคุณในไม่กี่วินาที"},
            {"hi", "कुछ ही सेकंड में पूरे हफ़्ते की योजना बनाएँ"},
            {"ru", "Спланируйте всю неделю за секунды"},
        };
        for (const LocaleCode &l : locales) {
            for (int i = 1; i <= 6; ++i) {
                // The plain project gets the same English sentence in all ten languages; the
                // themed one gets its own text per language, repeated as the subtitle so that each
                // script is laid out twice on a screen.
                const QString headline = themed ? headlines.value(l.rawValue) : QString("Plan your whole week in seconds");
                ProjectScreens::setHeadline(*project, projectFolder, headline, i, l);
                if (themed)
                    ProjectScreens::setSubtitle(*project, projectFolder, headline, i, l);
            }
        }
        if (themed) {
            // One look per screen: screen i takes entry i - 1, so the list must hold at least as
            // many names as there are screens.
            const QStringList looks {"arcade", "neon", "sunset", "marble", "comic", "tilted"};
            for (TargetPlatform p : platforms) {
                for (int i = 1; i <= 6; ++i) {
                    const auto &all = ScreenTheme::all();
                    // A renamed or removed preset stops the process here with its name, rather
                    // than leaving a screen in the default look and making the themed run cheaper
                    // unnoticed.
                    const auto theme = std::find_if(all.begin(), all.end(), [&](const ScreenTheme &t) { return t.id == looks.at(i - 1); });
                    if (theme == all.end())
                        qFatal("no theme %s", qPrintable(looks.at(i - 1)));
                    ProjectScreens::setScreenOverrides(*project, projectFolder, theme->overrides, p, i);
                }
            }
        }
    }
};

// Built on the first call and then shared by reference. The calls come from inside benchmark
// functions, so the project is made after the QGuiApplication exists, and a filtered run that
// never asks for it doesn't pay for it.
Sample &sample()
{
    static Sample s(false);
    return s;
}

Sample &themedSample()
{
    static Sample s(true);
    return s;
}

// Selects every language and device of the fixture, which gives 10 × 3 × 6 = 180 screenshots, the
// number in the benchmark names.
PublishExporter::Selection screenshotsOnly(const Sample &s)
{
    PublishExporter::Selection selection;
    selection.screenshots = true;
    selection.neverTranslate = true;
    for (const LocaleCode &l : s.locales)
        selection.locales.insert(l);
    for (TargetPlatform p : platforms)
        selection.platforms.insert(p);
    return selection;
}

// The process's resident memory, sampled every few milliseconds while a run goes on: its peak
// is the run's own, where the process-wide high-water mark would carry an earlier case's.
class ResidentPeak
{
public:
    // The sampler starts as soon as the object is constructed. Only this thread writes the two
    // peaks, so a separate load and store is enough. The peaks are kept independently and may come
    // from different samples. A spike that rises and falls between two samples, about 2 ms apart,
    // is missed.
    ResidentPeak()
        : m_thread([this] {
            while (!m_stop.load()) {
                const auto [resident, fileBacked] = residentAndFileBytes();
                m_peak = std::max(m_peak.load(), resident);
                m_peakFile = std::max(m_peakFile.load(), fileBacked);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    { }
    // Joining here is required even if no figure was read: destroying a joinable std::thread
    // terminates the process.
    ~ResidentPeak() { stop(); }
    double stopMiB()
    {
        stop();
        return double(m_peak.load()) / double(1 << 20);
    }
    // The file-backed share: mapped fonts and libraries, counted once per mapping (a font file is
    // mapped for every face opened from it, unless the face comes from a shared mapping).
    double stopFileMiB()
    {
        stop();
        return double(m_peakFile.load()) / double(1 << 20);
    }
    static qint64 residentBytes() { return residentAndFileBytes().first; }
    // The second and third fields of statm are resident pages and resident shared pages, so both
    // are multiplied by the page size: 25,600 pages of 4096 bytes are 100 MiB. A file that can't
    // be read or is too short gives zeros, which leave the peaks as they were.
    static std::pair<qint64, qint64> residentAndFileBytes()
    {
        QFile statm("/proc/self/statm");
        if (!statm.open(QIODevice::ReadOnly))
            return {0, 0};
        const QList<QByteArray> fields = statm.readAll().split(' ');
        const qint64 page = sysconf(_SC_PAGESIZE);
        if (fields.size() < 3)
            return {0, 0};
        return {fields[1].toLongLong() * page, fields[2].toLongLong() * page};
    }

private:
    // May be called repeatedly: after the first join the thread is no longer joinable, so stopMiB,
    // stopFileMiB and the destructor can follow one another in any order.
    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> m_stop {false};
    std::atomic<qint64> m_peak {0};
    std::atomic<qint64> m_peakFile {0};
    // Must stay the last member. Members are initialised in declaration order, and the thread
    // reads the three atomics as soon as it starts.
    std::thread m_thread;
};

// Runs the whole export through the coroutine API and blocks until it ends. The output folder is
// named after the requested thread count, so the one-core and all-core runs of one sample write to
// separate places.
void exportRun(benchmark::State &state, int threads, Sample &s)
{
    const QString into = s.dir.filePath(QString("out-%1").arg(threads));
    int images = 0;
    // Read before the sampler starts: it shows how much of the peak was already held by the
    // fixtures and by earlier cases in the same process.
    const double before = double(ResidentPeak::residentBytes()) / double(1 << 20);
    ResidentPeak peak;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        PublishExporter::RunOptions options;
        options.threads = threads;
        options.projectFolder = s.projectFolder;
        auto task = PublishExporter::exportProject(*s.project, screenshotsOnly(s), s.dir.path(), into, {}, options);
        const PublishExporter::Summary summary = QCoro::waitFor(std::move(task));
        // Reset in every iteration, so the count is that of one run. The average below multiplies
        // it by the iterations again: 180 images in 9000 ms over one iteration are 50 ms each. The
        // lower bound of 1 avoids dividing by zero when nothing was rendered.
        images = 0;
        for (const auto &entry : summary.perPlatform)
            images += entry.second.rendered;
    }
    state.counters["images"] = images;
    state.counters["ms_per_image"] = double(timer.elapsed()) / double(std::max<int64_t>(1, images * state.iterations()));
    // A request of 0 stands for all cores, so the counter shows the machine's ideal thread count
    // in its place.
    state.counters["threads"] = threads > 0 ? threads : QThread::idealThreadCount();
    state.counters["peak_MiB"] = peak.stopMiB();
    state.counters["peak_file_MiB"] = peak.stopFileMiB();
    state.counters["before_MiB"] = before;
}

// The single-image figure to hold against ms_per_image of the plain export. The slot is made once
// outside the loop; composing the screen is timed together with the render and encode.
void renderOneScreen(benchmark::State &state)
{
    Sample &s = sample();
    ScreenshotRenderer::Slot slot
        = ProjectSlot::make(*s.project, s.projectFolder, TargetPlatform::ios, Orientation::portrait, 1, s.locales.first());
    slot.poster = MarketingScreen::painter();
    for (auto _ : state) {
        const ComposedScreen screen = ScreenshotRenderer::composedScreen(slot);
        benchmark::DoNotOptimize(ScreenshotRenderer::render(screen, screen.canvasSize));
    }
}

CreativeAssetMaker::Art creativeArt(bool withTablet)
{
    CreativeAssetMaker::Art art;
    const ScreenshotSize phone = screenshotSize(TargetPlatform::ios);
    art.main = {TargetPlatform::ios, Orientation::portrait, {}};
    for (int i = 1; i <= 3; ++i)
        art.main.shots << drawScreenshot(QSize(phone.width, phone.height), i);
    if (withTablet) {
        // With a tablet in the picture only the first phone shot is kept, so the art holds either
        // three phone shots or one phone and one tablet shot.
        art.main.shots = art.main.shots.mid(0, 1);
        const ScreenshotSize pad = screenshotSize(TargetPlatform::ipados);
        // Height and width are swapped because screenshotSize gives the upright size while this
        // device is set to landscape. Seed 4 is not used by the phone shots, so the colours
        // differ.
        art.tablet = CreativeDevice {TargetPlatform::ipados, Orientation::landscape,
            {drawScreenshot(QSize(pad.height, pad.width), 4)}};
    }
    art.appName = "Bench App";
    return art;
}

// CPU of the whole process: Qt hands parts of a paint (large conversions, banded fills) to its
// own thread pool, which a thread's clock would leave out.
double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // Seconds and nanoseconds are both brought to milliseconds: 2 s and 500,000,000 ns give 2000 +
    // 500 = 2500.
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs()
{
    // The monotonic clock is not moved when the system time is set. Its start is arbitrary, so
    // only differences between two readings mean anything.
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Beside each render, the encoder alone on the picture it made (process CPU and wall time,
// interleaved).
void creativeRender(benchmark::State &state, CreativePlacement placement, bool withTablet)
{
    const auto art = creativeArt(withTablet);
    // Rendered once before the loop and decoded back, so the encoder is measured on the pixels
    // that the render produces.
    const QImage picture
        = QImage::fromData(CreativeAssetMaker::renderPNG(art, placement, "Your week, planned in seconds"), "PNG")
              .convertToFormat(QImage::Format_RGB32);
    double renderMs = 0, encodeMs = 0, renderWallMs = 0, encodeWallMs = 0;
    for (auto _ : state) {
        const double start = processCpuMs(), wallStart = wallMs();
        benchmark::DoNotOptimize(CreativeAssetMaker::renderPNG(art, placement, "Your week, planned in seconds"));
        renderMs += processCpuMs() - start;
        renderWallMs += wallMs() - wallStart;
        // The encode is kept out of the benchmark's own time. It still runs in the same iteration
        // as the render, so a change in machine load affects both sides of the ratio alike.
        state.PauseTiming();
        const double encodeStart = processCpuMs(), encodeWallStart = wallMs();
        benchmark::DoNotOptimize(pngData(picture, true));
        encodeMs += processCpuMs() - encodeStart;
        encodeWallMs += wallMs() - encodeWallStart;
        state.ResumeTiming();
    }
    // A ratio of totals, in which the iteration count cancels out: 300 ms of rendering over 200 ms
    // of encoding gives 1.5, meaning that drawing adds half an encode.
    state.counters["x_encoder"] = encodeMs > 0 ? renderMs / encodeMs : 0;
    state.counters["x_encoder_wall"] = encodeWallMs > 0 ? renderWallMs / encodeWallMs : 0;
}

void creativeEncodeOnly(benchmark::State &state, CreativePlacement placement, bool withTablet)
{
    const QImage picture
        = QImage::fromData(CreativeAssetMaker::renderPNG(creativeArt(withTablet), placement, "Your week, planned"), "PNG");
    for (auto _ : state)
        benchmark::DoNotOptimize(pngData(picture, true));
}

// A 10 s 1920 × 1080 clip at 60 frames per second, made once.
QString previewClip()
{
    // The lambda runs on the first call only, and later calls return the stored path. Callers
    // fetch the path before their loops, so making the clip is not measured.
    static const QString path = [] {
        const QString file = sample().dir.filePath("clip.mp4");
        AVFormatContext *out = nullptr;
        avformat_alloc_output_context2(&out, nullptr, "mp4", QFile::encodeName(file).constData());
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        AVCodecContext *c = avcodec_alloc_context3(codec);
        c->width = 1920;
        c->height = 1080;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame, so the frame index serves as the timestamp and 600 frames make 10
        // s.
        c->time_base = {1, 60};
        c->framerate = {60, 1};
        c->bit_rate = 8000000;
        // MP4 keeps the codec headers in the container rather than in the stream. The flag has to
        // be set before avcodec_open2, which then fills the extradata that
        // avcodec_parameters_from_context copies to the stream.
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        avcodec_open2(c, codec, nullptr);
        AVStream *st = avformat_new_stream(out, nullptr);
        st->time_base = c->time_base;
        avcodec_parameters_from_context(st->codecpar, c);
        avio_open(&out->pb, QFile::encodeName(file).constData(), AVIO_FLAG_WRITE);
        if (avformat_write_header(out, nullptr) < 0)
            qFatal("could not start the sample clip %s", qPrintable(file));
        AVPacket *packet = av_packet_alloc();
        // Takes every packet the encoder has ready. The loop ends on the negative result that
        // means more input is needed or, after the flush, that the stream is finished.
        auto drain = [&] {
            while (avcodec_receive_packet(c, packet) >= 0) {
                // A missing duration becomes one frame. This is set before the rescale, while the
                // unit is still 1/60 s.
                if (packet->duration == 0)
                    packet->duration = 1;
                // The stream's time base is only a hint until avformat_write_header, which may
                // replace it. With 1/15360, for instance, frame 1 moves from timestamp 1 to 256.
                av_packet_rescale_ts(packet, c->time_base, st->time_base);
                packet->stream_index = 0;
                // This call takes over the packet's reference and leaves the packet blank, so it
                // can be reused without an unref.
                av_interleaved_write_frame(out, packet);
            }
        };
        AVFrame *f = av_frame_alloc();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = 1920;
        f->height = 1080;
        av_frame_get_buffer(f, 0);
        for (int i = 0; i < 600; ++i) {
            // The encoder may still hold a reference to the previous frame's buffer; in that case
            // this gives the frame a buffer of its own before the pixels are overwritten.
            av_frame_make_writable(f);
            // A diagonal ramp in 8-pixel blocks that shifts by two levels per frame, so there is
            // motion to encode: x = 80, y = 16 in frame 3 gives 10 + 2 + 6 = 18. Rows are
            // addressed through linesize, which can be wider than the picture.
            for (int y = 0; y < 1080; ++y)
                for (int x = 0; x < 1920; ++x)
                    f->data[0][y * f->linesize[0] + x] = uint8_t((x / 8 + y / 8 + 2 * i) & 0xFF);
            // The two chroma planes are half size in both directions, 960 × 540, and constant: 120
            // for the first and 140 for the second.
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < 540; ++y)
                    memset(f->data[p] + y * f->linesize[p], 100 + p * 20, 960);
            f->pts = i;
            avcodec_send_frame(c, f);
            drain();
        }
        // A null frame puts the encoder into draining, and the second drain collects the packets
        // it held back. Both must come before the trailer, which completes the file.
        avcodec_send_frame(c, nullptr);
        drain();
        av_write_trailer(out);
        av_frame_free(&f);
        av_packet_free(&packet);
        avcodec_free_context(&c);
        // The file is closed through out->pb, so this has to happen before the context that holds
        // the pointer is freed.
        avio_closep(&out->pb);
        avformat_free_context(out);
        return file;
    }();
    return path;
}

void convertPreview(benchmark::State &state)
{
    const QString clip = previewClip();
    AppPreviewSpec spec;
    // Both orientations of 1080p are listed; the clip itself is 1920 × 1080.
    spec.sizes = {{1920, 1080}, {1080, 1920}};
    for (auto _ : state) {
        // Each converted file is deleted at once, so repeated iterations don't pile up videos on
        // disk.
        const QString out = AppPreviewConverter::convertBlocking(clip, spec, {});
        QFile::remove(out);
    }
    // An inverted rate, giving seconds of work per second of video: one 10 s clip converted in 5 s
    // shows 0.5, and anything below 1 is faster than playback.
    state.counters["work_s_per_video_s"] = benchmark::Counter(10.0 * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor for convertPreview: the same clip is opened, read and decoded, and the frames are
// thrown away. Opening and closing the file are part of the timed work.
void decodeOnly(benchmark::State &state)
{
    const QString clip = previewClip();
    for (auto _ : state) {
        AVFormatContext *in = nullptr;
        avformat_open_input(&in, QFile::encodeName(clip).constData(), nullptr, nullptr);
        avformat_find_stream_info(in, nullptr);
        // Stream 0 is the clip's only stream, as previewClip adds just one.
        const AVCodec *codec = avcodec_find_decoder(in->streams[0]->codecpar->codec_id);
        AVCodecContext *c = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(c, in->streams[0]->codecpar);
        // Zero lets libavcodec choose the number of threads for the machine; it has to be set
        // before the codec is opened.
        c->thread_count = 0;
        avcodec_open2(c, codec, nullptr);
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        while (av_read_frame(in, packet) >= 0) {
            avcodec_send_packet(c, packet);
            // One packet may yield no frame yet or several, so frames are taken until the decoder
            // asks for more input.
            while (avcodec_receive_frame(c, frame) >= 0)
                av_frame_unref(frame);
            av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&c);
        avformat_close_input(&in);
    }
    state.counters["work_s_per_video_s"] = benchmark::Counter(10.0 * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is created, because that is when Qt picks its
    // platform plugin. It lets the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // One thread first: its peak is the floor the all-core run is held to.
    benchmark::RegisterBenchmark("Export180/oneCore", [](benchmark::State &s) { exportRun(s, 1, sample()); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Export180/allCores", [](benchmark::State &s) { exportRun(s, 0, sample()); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("Export180Themed/oneCore", [](benchmark::State &s) { exportRun(s, 1, themedSample()); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    // The thread argument 0 means all cores. Like the other export and clip cases it runs a single
    // iteration, because one pass is already a long job, and it reports wall time, since the work
    // is spread over threads.
    benchmark::RegisterBenchmark("Export180Themed/allCores", [](benchmark::State &s) { exportRun(s, 0, themedSample()); })
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("RenderEncodeOneScreen/iPhone", renderOneScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("CreativeRenderPNG/header-phone-iPad",
        [](benchmark::State &s) { creativeRender(s, CreativePlacement::header, true); })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CreativeEncodeOnly/header-phone-iPad",
        [](benchmark::State &s) { creativeEncodeOnly(s, CreativePlacement::header, true); })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CreativeRenderPNG/search-three-phones",
        [](benchmark::State &s) { creativeRender(s, CreativePlacement::searchResults, false); })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CreativeEncodeOnly/search-three-phones",
        [](benchmark::State &s) { creativeEncodeOnly(s, CreativePlacement::searchResults, false); })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PreviewConvert/10s-1080p60", convertPreview)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("PreviewDecodeOnly/10s-1080p60", decodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    // Flags such as a name filter are read here, after registration, and decide which of the
    // registered cases run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
