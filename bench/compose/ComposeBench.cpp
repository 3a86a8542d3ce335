// Full screenshot render plus PNG encode per platform size, for the default look and the heaviest
// theme preset, each step beside the encoder alone on the same picture (the floor, interleaved,
// process CPU and wall time) with the ratios and the page faults per render; the same render encoded with
// Qt's PNG writer instead of ours; the PNG encode of the same picture alone with either encoder,
// with the file sizes; and every preset once, with the process's peak resident memory.
// Run by hand on one core: taskset -c 3 build/bench/compose/bench_compose
#include "app/compose/ComposedScreen.h"
#include "app/compose/ScreenTheme.h"
#include "app/compose/ScreenshotRenderer.h"
#include "app/core/PngEncoding.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <ctime>

namespace {

struct Size
{
    const char *name;
    TargetPlatform platform;
    Orientation orientation;
};

const Size sizes[] = {
    {"iPhone", TargetPlatform::ios, Orientation::portrait},
    {"iPad", TargetPlatform::ipados, Orientation::portrait},
    {"Mac", TargetPlatform::macos, Orientation::landscape},
    {"TV", TargetPlatform::tvos, Orientation::landscape},
};

// The theme with the strongest effects: the most blur (glow, depth), tilt and reflection.
const char *heaviest = "arcade";

QImage drawScreenshot(QSizeF canvas)
{
    QImage image(canvas.toSize(), QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, QColor(250, 250, 252));
    g.setColorAt(1, QColor(215, 225, 245));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        p.setBrush(QColor::fromHsv((i * 30) % 360, 150, 230));
        p.drawRoundedRect(QRectF(image.width() * 0.06, image.height() * (0.1 + i * 0.07), image.width() * 0.88,
                              image.height() * 0.055),
            24, 24);
    }
    return image;
}

// One screenshot per canvas size, shared by every screen of that size.
QImage screenshot(QSizeF canvas)
{
    static QHash<QString, QImage> made;
    const QString key = QString::number(canvas.width()) + u'x' + QString::number(canvas.height());
    if (!made.contains(key))
        made.insert(key, drawScreenshot(canvas));
    return made.value(key);
}

ComposedScreen screenFor(const Size &size, const QString &themeID)
{
    ComposedScreen s;
    s.platform = size.platform;
    s.orientation = size.orientation;
    s.screenIndex = 1;
    s.canvasSize = ScreenshotRenderer::canvasSize(size.platform, size.orientation);
    s.preloadedScreenshot = screenshot(s.canvasSize);
    s.headline = QStringLiteral("Plan your whole week in seconds");
    s.subtitle = QStringLiteral("Smart lists that sort themselves");
    for (const auto &theme : ScreenTheme::all())
        if (theme.id == themeID)
            s.storedStyle = theme.overrides;
    return s;
}

double peakRssMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// CPU of the whole process: Qt hands parts of a paint (large conversions, banded fills) to its
// own thread pool, which a thread's clock would leave out.
double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double wallMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

void renderAndEncode(benchmark::State &state, const Size &size, const QString &theme)
{
    const ComposedScreen screen = screenFor(size, theme);
    // The floor: the project's encoder alone on the very picture the render makes.
    const QImage picture = QImage::fromData(ScreenshotRenderer::render(screen, screen.canvasSize), "PNG")
                               .convertToFormat(QImage::Format_RGB32);
    qint64 bytes = 0;
    double renderMs = 0, encodeMs = 0, renderWallMs = 0, encodeWallMs = 0;
    long faults = 0;
    for (auto _ : state) {
        const long faultsBefore = minorFaults();
        const double start = processCpuMs(), wallStart = wallMs();
        const QByteArray png = ScreenshotRenderer::render(screen, screen.canvasSize);
        renderMs += processCpuMs() - start;
        renderWallMs += wallMs() - wallStart;
        faults += minorFaults() - faultsBefore;
        bytes = png.size();
        benchmark::DoNotOptimize(png);
        state.PauseTiming();
        const double encodeStart = processCpuMs(), encodeWallStart = wallMs();
        benchmark::DoNotOptimize(pngData(picture, true));
        encodeMs += processCpuMs() - encodeStart;
        encodeWallMs += wallMs() - encodeWallStart;
        state.ResumeTiming();
    }
    const double n = double(std::max<int64_t>(1, state.iterations()));
    state.counters["file_KiB"] = double(bytes) / 1024.0;
    state.counters["peakRSS_MiB"] = peakRssMiB();
    state.counters["render_cpu_ms"] = renderMs / n;
    state.counters["encoder_cpu_ms"] = encodeMs / n;
    state.counters["x_encoder"] = encodeMs > 0 ? renderMs / encodeMs : 0;
    state.counters["x_encoder_wall"] = encodeWallMs > 0 ? renderWallMs / encodeWallMs : 0;
    state.counters["faults"] = double(faults) / n;
}

QByteArray qtWriterPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

// The render core as ScreenshotRenderer::render draws it, encoded by Qt's PNG writer: the
// reference the renderer's own encoder is measured against.
void renderAndQtEncode(benchmark::State &state, const Size &size)
{
    const ComposedScreen screen = screenFor(size, QString());
    qint64 bytes = 0;
    for (auto _ : state) {
        QImage image(screen.canvasSize.toSize(), QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            screen.paint(painter);
        }
        const QByteArray png = qtWriterPng(image);
        bytes = png.size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["file_KiB"] = double(bytes) / 1024.0;
}

enum class Encoder { ours, qt };

void encodeOnly(benchmark::State &state, const Size &size, Encoder encoder)
{
    const ComposedScreen screen = screenFor(size, QString());
    const QImage picture = QImage::fromData(ScreenshotRenderer::render(screen, screen.canvasSize), "PNG")
                               .convertToFormat(QImage::Format_RGB32);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray png = encoder == Encoder::ours ? pngData(picture, true).value_or(QByteArray())
                                                        : qtWriterPng(picture);
        bytes = png.size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["file_KiB"] = double(bytes) / 1024.0;
}

void everyPreset(benchmark::State &state, const Size &size)
{
    QList<ComposedScreen> screens;
    for (const auto &theme : ScreenTheme::all())
        screens << screenFor(size, theme.id);
    for (auto _ : state)
        for (const auto &screen : screens)
            benchmark::DoNotOptimize(ScreenshotRenderer::render(screen, screen.canvasSize));
    state.counters["peakRSS_MiB"] = peakRssMiB();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const Size &size : sizes) {
        benchmark::RegisterBenchmark((std::string("RenderEncode/default/") + size.name).c_str(),
            [size](benchmark::State &s) { renderAndEncode(s, size, QString()); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("RenderEncode/") + heaviest + "/" + size.name).c_str(),
            [size](benchmark::State &s) { renderAndEncode(s, size, QString::fromLatin1(heaviest)); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("RenderQtEncode/default/") + size.name).c_str(),
            [size](benchmark::State &s) { renderAndQtEncode(s, size); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("EncodeOnly/libdeflate/") + size.name).c_str(),
            [size](benchmark::State &s) { encodeOnly(s, size, Encoder::ours); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("EncodeOnly/QtWriter/") + size.name).c_str(),
            [size](benchmark::State &s) { encodeOnly(s, size, Encoder::qt); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const Size &size : {sizes[0], sizes[3]})
        benchmark::RegisterBenchmark(
            (std::string("AllPresets/") + size.name).c_str(), [size](benchmark::State &s) { everyPreset(s, size); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
