// Screen operations on a full project tree: 10 devices × 40 languages × 10 screens of small PNGs
// (4000 source screenshots in 400 folders) in a temporary folder, with a headline per screen and
// language. Measures the screen count, deleting screen 1 (which renumbers the nine after it) and
// moving screen 10 to 1. Target: each under 50 ms on one core.
// Run by hand: build/bench/media/bench_media
#include "app/model/MediaFiles.h"
#include "app/model/Project.h"
#include "app/model/ProjectScreens.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int screens = 10;
constexpr int languages = 40;

QByteArray smallPng()
{
    QImage image(8, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QList<LocaleCode> benchLocales()
{
    QList<LocaleCode> locales = LocaleCode::appStoreLocales();
    for (const LocaleCode &code : LocaleCode::playLocales()) {
        if (locales.size() == languages)
            break;
        if (!locales.contains(code))
            locales.append(code);
    }
    return locales.mid(0, languages);
}

struct Tree
{
    QTemporaryDir dir;
    std::shared_ptr<Project> project;
    QList<ScreenFiles::FolderPair> pairs;

    Tree()
    {
        const QList<LocaleCode> locales = benchLocales();
        project = Project::make("Bench", allCases<TargetPlatform>(), locales, locales.first(), "");
        pairs = ScreenFiles::folderPairs(project->platforms(), locales);
        rebuild();
    }

    QString folder() const { return dir.path(); }

    // Every screen's files and headlines as they were before any operation.
    void rebuild()
    {
        static const QByteArray png = smallPng();
        QDir(folder() + "/screenshots").removeRecursively();
        QMap<QString, QString> headlines;
        for (const ScreenFiles::FolderPair &pair : pairs) {
            const QString path = *MediaFiles::sourceFolder(folder(), pair.size.id, pair.locale);
            QDir().mkpath(path);
            for (int n = 1; n <= screens; ++n) {
                QFile file(QDir(path).filePath(MediaFiles::screenPrefix(n) + "screen.png"));
                file.open(QIODevice::WriteOnly);
                file.write(png);
                headlines.insert(ProjectScreens::screenLocaleKey(n, pair.locale), "Headline");
            }
        }
        project->setHeadlineByScreenLocale(headlines);
    }
};

Tree &tree()
{
    static Tree shared;
    return shared;
}

void screenCount(benchmark::State &state)
{
    Tree &t = tree();
    t.rebuild();
    for (auto _ : state)
        benchmark::DoNotOptimize(ProjectScreens::screenCount(*t.project, t.folder(), t.pairs));
}

void deleteFirstScreen(benchmark::State &state)
{
    Tree &t = tree();
    for (auto _ : state) {
        state.PauseTiming();
        t.rebuild();
        state.ResumeTiming();
        ProjectScreens::deleteScreen(*t.project, t.folder(), 1, t.pairs);
    }
}

// Moving 10 to 1 exchanges the two, so doing it again puts the tree back: no rebuild needed.
void moveLastToFirst(benchmark::State &state)
{
    Tree &t = tree();
    t.rebuild();
    for (auto _ : state)
        ProjectScreens::moveScreen(*t.project, t.folder(), screens, 1, t.pairs);
}

} // namespace

BENCHMARK(screenCount)->Unit(benchmark::kMillisecond);
BENCHMARK(deleteFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(moveLastToFirst)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
