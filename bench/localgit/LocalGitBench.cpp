// A snapshot of a folder with 20,000 changed files, against `git status --porcelain
// --untracked-files=all` alone on the same tree (goal: within 1.5×); the project-file search on
// 100,000 files with node_modules and Pods, against a plain QDirIterator walk (goal: no slower);
// what a fetch with the GitHub login costs before it reaches the network (the private repository
// it runs in, for a folder with 5,000 refs), against the same fetch without one; and the same
// with 300,000 refs, as a large monorepo holds (its listing runs past 16 MiB). And for a folder
// with 300,000 tags, as an app that tags every build comes to hold: how long the window's thread
// waits at most while the release reads it (counter `pause_ms`, the longest gap between two turns
// of the event loop; goal: no wait over 100 ms).
#include "app/core/UserDefaults.h"
#include "app/model/ReleasePlatform.h"
#include "app/github/GitHubAppConfig.h"
#include "app/release/LocalGit.h"
#include "app/release/LocalRelease.h"
#include "app/release/ProjectVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

void touch(const QString &path, const QByteArray &contents = "x\n")
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

void git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(-1);
}

// One commit, then 20,000 files: half of them changed tracked files, half new ones.
const QTemporaryDir &changedRepository()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const QString root = dir.path();
        git(root, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        git(root, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), QStringLiteral("git@github.com:owner/repo.git")});
        for (int i = 0; i < 10'000; ++i) {
            const QString folder = QStringLiteral("%1/Sources/Part%2").arg(root).arg(i / 100);
            QDir().mkpath(folder);
            touch(QStringLiteral("%1/File%2.swift").arg(folder).arg(i));
        }
        git(root, {QStringLiteral("add"), QStringLiteral("-A")});
        git(root, {QStringLiteral("-c"), QStringLiteral("user.name=b"), QStringLiteral("-c"), QStringLiteral("user.email=b@b"), QStringLiteral("commit"),
            QStringLiteral("-qm"), QStringLiteral("base")});
        for (int i = 0; i < 10'000; ++i) {
            touch(QStringLiteral("%1/Sources/Part%2/File%3.swift").arg(root).arg(i / 100).arg(i), "changed\n");
            const QString folder = QStringLiteral("%1/New/Part%2").arg(root).arg(i / 100);
            QDir().mkpath(folder);
            touch(QStringLiteral("%1/Added%2.swift").arg(folder).arg(i));
        }
        return true;
    }();
    (void)made;
    return dir;
}

void BM_Snapshot(benchmark::State &state)
{
    const QString root = changedRepository().path();
    for (auto _ : state) {
        const LocalRelease::Snapshot snap = QCoro::waitFor(LocalRelease::snapshot(root, QStringLiteral("owner/repo")));
        benchmark::DoNotOptimize(snap.changes.size());
        if (snap.changes.size() != 20'000)
            state.SkipWithError("unexpected number of changes");
    }
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatusAlone(benchmark::State &state)
{
    const QString root = changedRepository().path();
    for (auto _ : state) {
        QProcess process;
        process.setWorkingDirectory(root);
        process.start(QStringLiteral("git"), {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("--untracked-files=all")});
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAll().size());
    }
}
BENCHMARK(BM_StatusAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 files: an app with its project, and dependency folders that dwarf it.
const QTemporaryDir &largeFolder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const QString root = dir.path();
        int written = 0;
        const auto fill = [&written](const QString &base, int count) {
            for (int i = 0; i < count; ++i) {
                const QString folder = QStringLiteral("%1/pkg%2/lib").arg(base).arg(i / 50);
                if (i % 50 == 0)
                    QDir().mkpath(folder);
                touch(QStringLiteral("%1/f%2.js").arg(folder).arg(i));
                ++written;
            }
        };
        fill(root + QStringLiteral("/node_modules"), 60'000);
        fill(root + QStringLiteral("/ios/Pods"), 30'000);
        fill(root + QStringLiteral("/ios/App/Sources"), 9'999);
        QDir().mkpath(root + QStringLiteral("/ios/App.xcodeproj"));
        touch(root + QStringLiteral("/ios/App.xcodeproj/project.pbxproj"));
        return written;
    }();
    (void)made;
    return dir;
}

void BM_FindProjectFile(benchmark::State &state)
{
    const QString root = largeFolder().path();
    for (auto _ : state) {
        const std::optional<QString> found = ProjectVersion::findProjectFile(root, false);
        if (!found)
            state.SkipWithError("no project found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindProjectFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWalk(benchmark::State &state)
{
    const QString root = largeFolder().path();
    for (auto _ : state) {
        qsizetype files = 0;
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++files;
        }
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_PlainWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

// One commit, 4,000 tags and 1,000 remote branches on it; with `monorepo`, 300,000 branches more.
const QTemporaryDir &manyRefs(bool monorepo = false)
{
    static QTemporaryDir few;
    static QTemporaryDir many;
    QTemporaryDir &dir = monorepo ? many : few;
    static bool madeFew = false;
    static bool madeMany = false;
    bool &done = monorepo ? madeMany : madeFew;
    const auto make = [&dir, monorepo] {
        const QString root = dir.path();
        git(root, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        touch(root + QStringLiteral("/README.md"));
        git(root, {QStringLiteral("add"), QStringLiteral("-A")});
        git(root, {QStringLiteral("-c"), QStringLiteral("user.name=b"), QStringLiteral("-c"), QStringLiteral("user.email=b@b"), QStringLiteral("commit"),
            QStringLiteral("-qm"), QStringLiteral("base")});
        QProcess head;
        head.setWorkingDirectory(root);
        head.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        head.waitForFinished(-1);
        const QByteArray commit = head.readAllStandardOutput().trimmed();
        QByteArray refs;
        for (int i = 0; i < 4'000; ++i)
            refs += commit + " refs/tags/v1." + QByteArray::number(i) + ".0\n";
        for (int i = 0; i < 1'000; ++i)
            refs += commit + " refs/remotes/origin/feature-" + QByteArray::number(i) + '\n';
        for (int i = 0; monorepo && i < 300'000; ++i)
            refs += commit + " refs/heads/team/some-longer-feature-name-" + QByteArray::number(i) + '\n';
        touch(root + QStringLiteral("/.git/packed-refs"), refs);
    };
    if (!done) {
        make();
        done = true;
    }
    return dir;
}

// A fetch of GitHub's address, which here is a closed loopback port: it fails as soon as git
// tries to connect, so what it measures is what comes before. (The snapshots keep GitHub's own
// address, which their folders' remotes name.)
void fetchStart(benchmark::State &state, std::optional<QString> token, bool monorepo = false)
{
    UserDefaults::standard().setValue(GitHubAppConfig::webBaseKey(), QStringLiteral("http://127.0.0.1:1/"));
    const LocalGit git(manyRefs(monorepo).path(), std::move(token));
    const QStringList arguments {QStringLiteral("fetch"), QStringLiteral("--no-tags"), LocalRelease::gitHubHTTPSAddress(QStringLiteral("owner/repo")),
        QStringLiteral("+refs/heads/*:refs/remotes/origin/*")};
    for (auto _ : state) {
        LocalGit::Result result;
        try {
            result = QCoro::waitFor(git.attempt(arguments));
        } catch (const std::exception &) {
            state.SkipWithError("git couldn't be run for the folder");
            break;
        }
        if (result.status == 0)
            state.SkipWithError("the fetch reached a server");
        // It fails at the connection, never at reading the folder's refs.
        if (result.text().contains(u"couldn't list") || result.text().contains(u"cut short"))
            state.SkipWithError("the folder's refs couldn't be read");
        benchmark::DoNotOptimize(result.status);
    }
    UserDefaults::standard().remove(GitHubAppConfig::webBaseKey());
}

void BM_FetchStartWithLogin(benchmark::State &state)
{
    fetchStart(state, QStringLiteral("ghp_bench"));
}
BENCHMARK(BM_FetchStartWithLogin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchStartWithoutLogin(benchmark::State &state)
{
    fetchStart(state, std::nullopt);
}
BENCHMARK(BM_FetchStartWithoutLogin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FetchStartWithLoginMonorepo(benchmark::State &state)
{
    fetchStart(state, QStringLiteral("ghp_bench"), true);
}
BENCHMARK(BM_FetchStartWithLoginMonorepo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr int tagCount = 300'000;

// One commit with a GitHub remote, and `tagCount` tags on it (packed, as git keeps many).
const QString &taggedFolder()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        const QString path = dir.path();
        git(path, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        git(path, {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), QStringLiteral("https://github.com/owner/repo.git")});
        QFile readme(path + QStringLiteral("/README.md"));
        if (readme.open(QIODevice::WriteOnly))
            readme.write("x\n");
        readme.close();
        git(path, {QStringLiteral("add"), QStringLiteral("-A")});
        git(path, {QStringLiteral("-c"), QStringLiteral("user.name=b"), QStringLiteral("-c"), QStringLiteral("user.email=b@b"),
            QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("base")});
        QProcess head;
        head.setWorkingDirectory(path);
        head.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        head.waitForFinished(-1);
        const QByteArray commit = head.readAllStandardOutput().trimmed();
        QByteArray refs = "# pack-refs with: peeled fully-peeled sorted \n";
        for (int i = 0; i < tagCount; ++i)
            refs += commit + " refs/tags/ios/v1." + QByteArray::number(i / 1000) + '.' + QByteArray::number(i % 1000) + '\n';
        QFile packed(path + QStringLiteral("/.git/packed-refs"));
        if (packed.open(QIODevice::WriteOnly))
            packed.write(refs);
        return path;
    }();
    return root;
}

// Runs `step` to its end on the event loop; sets the longest wait of the loop as `pause_ms`.
void measure(benchmark::State &state, const std::function<QCoro::Task<void>()> &step)
{
    qint64 longest = 0;
    for (auto _ : state) {
        QElapsedTimer gap;
        gap.start();
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
        beat.start();
        QCoro::waitFor(step());
        beat.stop();
        longest = std::max(longest, gap.elapsed());
    }
    state.counters["pause_ms"] = double(longest);
}

// The folder check every release and setup check starts with.
void BM_SnapshotOfManyTags(benchmark::State &state)
{
    const QString root = taggedFolder();
    measure(state, [&]() -> QCoro::Task<void> {
        const LocalRelease::Snapshot snapshot = co_await LocalRelease::snapshot(root, QStringLiteral("owner/repo"));
        if (snapshot.tags.size() != tagCount)
            state.SkipWithError("the tags weren't all read");
    });
}
BENCHMARK(BM_SnapshotOfManyTags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Choosing the folder.
void BM_FolderChoiceOfManyTags(benchmark::State &state)
{
    const QString root = taggedFolder();
    measure(state, [&]() -> QCoro::Task<void> {
        const LocalGit::FolderState folder = co_await LocalGit::folderRepository(root);
        if (folder.kind != LocalGit::FolderState::Kind::gitHub)
            state.SkipWithError("the folder wasn't seen as GitHub's");
    });
}
BENCHMARK(BM_FolderChoiceOfManyTags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The next tag, picked from the folder's tags as the setup check and the release do.
void BM_NextTagAmongManyTags(benchmark::State &state)
{
    const QString root = taggedFolder();
    const QStringList tags = QCoro::waitFor(LocalRelease::snapshot(root, QStringLiteral("owner/repo"))).tags;
    measure(state, [&]() -> QCoro::Task<void> {
        const QString tag = co_await LocalRelease::releaseTagInBackground(
            QStringLiteral("1.300"), std::nullopt, ReleasePlatform::ios, {QStringLiteral("ios/v*")}, tags);
        benchmark::DoNotOptimize(tag);
    });
}
BENCHMARK(BM_NextTagAmongManyTags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A fetch with the GitHub login up to the network (a closed loopback port): the private
// repository it runs in takes the folder's 300,000 refs along.
void BM_FetchStartOfManyTags(benchmark::State &state)
{
    UserDefaults::standard().setValue(GitHubAppConfig::webBaseKey(), QStringLiteral("http://127.0.0.1:1/"));
    const LocalGit runner(taggedFolder(), QStringLiteral("ghp_bench"));
    const QStringList arguments {QStringLiteral("fetch"), QStringLiteral("--no-tags"),
        LocalRelease::gitHubHTTPSAddress(QStringLiteral("owner/repo")), QStringLiteral("+refs/heads/*:refs/remotes/origin/*")};
    measure(state, [&]() -> QCoro::Task<void> {
        const LocalGit::Result result = co_await runner.attempt(arguments);
        if (result.status == 0)
            state.SkipWithError("the fetch reached a server");
    });
    UserDefaults::standard().remove(GitHubAppConfig::webBaseKey());
}
BENCHMARK(BM_FetchStartOfManyTags)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The benchmark's own settings, never the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
