// A commit hook that prints without end, as a hostile or broken folder's may: what the command
// costs in memory and how long the window's thread waits at most while git runs. Goals: the peak
// grows by a few MiB whatever the hook prints; the thread never waits more than 100 ms.
// Counters: `peak_MiB` (growth of the peak resident size during the command), `pause_ms` (the
// longest gap between two turns of the event loop while it ran).
#include "app/core/CancelToken.h"
#include "app/release/LocalGit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(-1);
}

// A repository with a staged change and a pre-commit hook that runs `body`.
QString hookedRepository(QTemporaryDir &dir, const QByteArray &body)
{
    const QString root = dir.path();
    git(root, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    git(root, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Bench")});
    git(root, {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("bench@example.com")});
    QFile file(root + QStringLiteral("/a.txt"));
    if (file.open(QIODevice::WriteOnly))
        file.write("a\n");
    file.close();
    git(root, {QStringLiteral("add"), QStringLiteral("-A")});
    QFile hook(root + QStringLiteral("/.git/hooks/pre-commit"));
    if (hook.open(QIODevice::WriteOnly))
        hook.write("#!/bin/sh\n" + body + "\n");
    hook.close();
    hook.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return root;
}

qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Runs the commit once, cancelled after `cancelAfterMs` when it is positive; sets the counters.
void commitOnce(benchmark::State &state, const QString &root, int cancelAfterMs)
{
    // The peak is measured from here: "5" resets it to the present size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = statusKiB("VmRSS");

    LocalGit runner(root);
    runner.cancel = CancelToken::make();
    if (cancelAfterMs > 0)
        QTimer::singleShot(cancelAfterMs, runner.cancel.get(), [token = runner.cancel] { token->cancel(); });
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.restart());
    });
    beat.start();
    // The cancel is caught inside the task: an exception never reaches the waiting loop.
    const auto commit = [&runner]() -> QCoro::Task<qsizetype> {
        try {
            const LocalGit::Result result
                = co_await runner.attempt({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("x")});
            co_return result.error.size();
        } catch (const Cancelled &) {
        }
        co_return 0;
    };
    const qsizetype kept = QCoro::waitFor(commit());
    beat.stop();
    longest = std::max(longest, gap.elapsed());
    state.counters["peak_MiB"] = double(statusKiB("VmHWM") - before) / 1024.0;
    state.counters["pause_ms"] = double(longest);
    state.counters["kept_KiB"] = double(kept) * 2 / 1024.0;
}

// A hook that prints `state.range(0)` MB to git's error stream and fails.
void BM_HookPrints(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = hookedRepository(dir,
        QByteArray("yes 'pre-commit: checking every file of the project once more' | head -c ") + QByteArray::number(state.range(0) * 1'000'000)
            + " >&2\nexit 1");
    for (auto _ : state)
        commitOnce(state, root, 0);
}
BENCHMARK(BM_HookPrints)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A hook that never stops printing, ended after `state.range(0)` seconds as the release's time
// limit or a cancel ends it: git is killed either way.
void BM_HookNeverStops(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = hookedRepository(dir, "yes 'pre-commit: still checking' >&2");
    for (auto _ : state)
        commitOnce(state, root, int(state.range(0) * 1000));
}
BENCHMARK(BM_HookNeverStops)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
