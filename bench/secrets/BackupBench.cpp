// Cost of backing up a project's folder (about 100 MB in a few hundred files) with the backup
// writer and with the folder copy alone, against `cp -r` of the same tree.
#include "app/core/ProfileStore.h"
#include "app/model/Project.h"
#include "app/secrets/FolderCopy.h"
#include "app/secrets/ProjectBackupService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Tree
{
    QTemporaryDir root;
    std::shared_ptr<Project> project;
    QString source;
    qint64 bytes = 0;
};

void writeRandom(const QString &path, qsizetype size, qint64 &total)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(quint32(qHash(path)));
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        total += file.write(data);
}

// 6 platforms × 4 locales × 12 screens of 300 KB (about 86 MB) and two 7 MB videos, made once.
Tree &tree()
{
    static Tree made;
    static const bool filled = [] {
        Tree *t = &made;
        qputenv("XDG_DATA_HOME", QFile::encodeName(t->root.filePath("data")));
        t->project = Project::make(QStringLiteral("Bench"), {TargetPlatform::ios},
            {LocaleCode(QStringLiteral("en-US"))}, LocaleCode(QStringLiteral("en-US")), QString());
        t->source = ProfileStore::projectFolder(*t->project);
        const QStringList platforms {"iphone", "ipad", "mac", "tv", "android", "androidTablet"};
        const QStringList locales {"en-US", "de-DE", "fr-FR", "ja"};
        for (const QString &platform : platforms) {
            for (const QString &locale : locales) {
                const QString folder = t->source + "/screenshots/source/" + platform + "/" + locale;
                QDir().mkpath(folder);
                for (int screen = 1; screen <= 12; ++screen)
                    writeRandom(folder + QStringLiteral("/%1.png").arg(screen), 300 * 1024, t->bytes);
            }
        }
        QDir().mkpath(t->source + "/previews");
        writeRandom(t->source + "/previews/iphone.mov", 7 * 1024 * 1024, t->bytes);
        writeRandom(t->source + "/previews/ipad.mov", 7 * 1024 * 1024, t->bytes);
        return true;
    }();
    Q_UNUSED(filled);
    return made;
}

template <typename Copy> void run(benchmark::State &state, Copy copy)
{
    Tree &t = tree();
    const QString destination = t.root.filePath("out");
    for (auto _ : state) {
        copy(t, destination);
        state.PauseTiming();
        FolderCopy::removeTree(destination);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * t.bytes);
}

void backupWrite(benchmark::State &state)
{
    run(state, [](Tree &t, const QString &destination) { ProjectBackupService::write(*t.project, destination); });
}
BENCHMARK(backupWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void folderCopyTree(benchmark::State &state)
{
    run(state, [](Tree &t, const QString &destination) { FolderCopy::copyTree(t.source, destination); });
}
BENCHMARK(folderCopyTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void cpRecursive(benchmark::State &state)
{
    run(state, [](Tree &t, const QString &destination) {
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), t.source, destination});
    });
}
BENCHMARK(cpRecursive)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
