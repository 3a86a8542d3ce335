// One effects-slider step end to end in the screen editor: the style written through the editor
// model (one undoable project change), the change signal reaching the canvas, and the canvas
// widget drawing its frame again (what its paint does next) at 420 points high for a device
// pixel ratio of 2; for the default look and every theme preset. The widget's own paint of a
// drawn frame is measured apart (CanvasPaint, for the default look and "arcade"). Judge it on one core:
// taskset -c 3 build/bench/canvas/bench_canvas Beside it, the exporter's drawing of the same screen at store size (no
// PNG encoding), so the ratio of a canvas frame to an export render can be read off.

#include "app/compose/ProjectSlot.h"
#include "app/compose/ScreenTheme.h"
#include "app/compose/ScreenshotRenderer.h"
#include "app/core/ProfileStore.h"
#include "app/design/MarketingScreen.h"
#include "app/model/MediaFiles.h"
#include "app/model/ModelContainer.h"
#include "app/model/ModelContext.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"
#include "app/ui/editor/EditorImages.h"
#include "app/ui/editor/ScreenCanvasWidget.h"
#include "app/ui/editor/ScreenPreview.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

const char *heaviest = "arcade";

// Marks `folder` as last changed an hour ago, as during an editing session (a folder changed in
// the last seconds has its screenshots listed every time).
void settle(const QString &folder)
{
    const timespec anHourAgo[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() - 3600, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), anHourAgo, 0);
}

struct Fixture
{
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<Project> project;
    std::unique_ptr<ScreenPreview> editor;
    std::unique_ptr<ScreenCanvasWidget> canvas;
    DeviceSlot slot = DeviceSlot::make(TargetPlatform::ios, Orientation::portrait);

    explicit Fixture(const QString &theme, const QString &root)
    {
        QDir().mkpath(root + QStringLiteral("/store"));
        container = ModelContainer::open(root + QStringLiteral("/store/Bench.store"));
        container->mainContext()->setAutosaveDelay(std::nullopt);
        project = Project::make(QStringLiteral("Bench"), {TargetPlatform::ios}, {LocaleCode(QStringLiteral("en-US"))},
            LocaleCode(QStringLiteral("en-US")), QString());
        container->mainContext()->insert(project);
        const QString folder = ProfileStore::projectFolder(*project);
        const QString shots = folder + QStringLiteral("/screenshots/source/") + slot.orientedSize.id + QStringLiteral("/en-US");
        QDir().mkpath(shots);
        QImage image(slot.orientedSize.width, slot.orientedSize.height, QImage::Format_RGB32);
        {
            QPainter p(&image);
            QLinearGradient g(0, 0, 0, image.height());
            g.setColorAt(0, QColor(250, 250, 252));
            g.setColorAt(1, QColor(215, 225, 245));
            p.fillRect(image.rect(), g);
            for (int i = 0; i < 12; ++i)
                p.fillRect(QRectF(image.width() * 0.06, image.height() * (0.1 + i * 0.07), image.width() * 0.88,
                               image.height() * 0.055),
                    QColor::fromHsv((i * 30) % 360, 150, 230));
        }
        image.save(shots + QStringLiteral("/01.png"));
        settle(shots);
        ProjectScreens::setHeadline(*project, folder, QStringLiteral("Plan your whole week in seconds"), 1,
            LocaleCode(QStringLiteral("en-US")));
        ProjectScreens::setSubtitle(*project, folder, QStringLiteral("Smart lists that sort themselves"), 1,
            LocaleCode(QStringLiteral("en-US")));
        for (const auto &t : ScreenTheme::all())
            if (t.id == theme)
                ProjectScreens::setScreenOverrides(*project, folder, t.overrides, TargetPlatform::ios, 1);
        ScreenPreview::Inputs inputs;
        inputs.locale = LocaleCode(QStringLiteral("en-US"));
        inputs.slots = {slot};
        editor = std::make_unique<ScreenPreview>(project, container->mainContext(), inputs, EditorServices {});
        canvas = std::make_unique<ScreenCanvasWidget>(editor.get());
        EditorImages::shared().loadNow(shots + QStringLiteral("/01.png"));
    }
};

QString root()
{
    static QTemporaryDir dir;
    static bool set = false;
    if (!set) {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        set = true;
    }
    return dir.path();
}

void canvasStep(benchmark::State &state, const QString &theme)
{
    Fixture f(theme, root() + u'/' + theme);
    double glow = 0.2;
    for (auto _ : state) {
        glow = glow >= 0.9 ? 0.2 : glow + 0.05;
        f.editor->editStyle([&](TemplateOverrides &s) { s.frameGlowRaw = glow; });
        // What the canvas's paint does after the change: the frame drawn at the window's ratio.
        const QImage frame = f.canvas->renderFrame();
        benchmark::DoNotOptimize(frame.constBits());
    }
    // The figure means nothing unless the kept layers give the picture drawn afresh.
    const QImage fresh = ScreenCanvasWidget::picture(f.editor->composedScreen(), f.editor->canvasSize(),
        f.canvas->devicePixelRatioF());
    if (f.canvas->renderFrame() != fresh)
        state.SkipWithError("the canvas frame differs from the screen drawn afresh");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio"] = f.canvas->devicePixelRatioF();
}

// The canvas widget's own paint of a frame already drawn (the rounded corners and the outline
// over it), onto a window-sized bitmap at the window's ratio.
void canvasPaint(benchmark::State &state, const QString &theme)
{
    Fixture f(theme, root() + QStringLiteral("/paint-") + theme);
    const double ratio = f.canvas->devicePixelRatioF();
    QImage window(f.canvas->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(ratio);
    window.fill(QColor(30, 30, 32));
    f.canvas->renderFrame();
    for (auto _ : state) {
        f.canvas->render(&window);
        benchmark::DoNotOptimize(window.constBits());
    }
}

void exportDraw(benchmark::State &state, const QString &theme)
{
    Fixture f(theme, root() + QStringLiteral("/export-") + theme);
    ScreenshotRenderer::Slot slot = ProjectSlot::make(*f.project, ProfileStore::projectFolder(*f.project),
        TargetPlatform::ios, Orientation::portrait, 1, LocaleCode(QStringLiteral("en-US")));
    slot.poster = MarketingScreen::painter();
    const ComposedScreen screen = ScreenshotRenderer::composedScreen(slot);
    for (auto _ : state) {
        QImage image(screen.canvasSize.toSize(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        screen.paint(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The screenshot lookups one slider tick makes on the main thread (the full-screen button, the
// headline panel's two texts, the compose), in a folder of ten screens: the folder listed every
// time against the listing kept between ticks.
void tickLookups(benchmark::State &state, bool kept)
{
    const QString folder = root() + QStringLiteral("/lookups");
    QDir().mkpath(folder);
    for (int screen = 1; screen <= 10; ++screen) {
        QFile file(folder + u'/' + MediaFiles::screenPrefix(screen) + QStringLiteral("screen.png"));
        file.open(QIODevice::WriteOnly);
    }
    settle(folder);
    for (auto _ : state) {
        for (int lookup = 0; lookup < 4; ++lookup)
            benchmark::DoNotOptimize(
                kept ? MediaFiles::keptScreenshotFile(folder, 7) : MediaFiles::screenshotFile(folder, 7));
    }
}

} // namespace

int main(int argc, char **argv)
{
    root();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The canvas draws at its window's ratio: a high-density display.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    // Every look: the default and each theme preset.
    QStringList looks {QStringLiteral("default")};
    for (const auto &t : ScreenTheme::all())
        looks << t.id;
    for (const QString &theme : std::as_const(looks)) {
        benchmark::RegisterBenchmark(("CanvasSliderStep/" + theme.toStdString()).c_str(),
            [theme](benchmark::State &s) { canvasStep(s, theme); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    for (const QString &theme : {QStringLiteral("default"), QString::fromLatin1(heaviest)}) {
        benchmark::RegisterBenchmark(("CanvasPaint/" + theme.toStdString()).c_str(),
            [theme](benchmark::State &s) { canvasPaint(s, theme); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        benchmark::RegisterBenchmark(("ExportDraw/" + theme.toStdString()).c_str(),
            [theme](benchmark::State &s) { exportDraw(s, theme); })
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("TickLookups/listed", [](benchmark::State &s) { tickLookups(s, false); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("TickLookups/kept", [](benchmark::State &s) { tickLookups(s, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
