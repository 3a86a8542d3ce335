// A 50 MB job log with 1% error lines: condensing it (ReleaseRunner::errorLines) against only
// splitting the same text into lines (goal: within 2×, in one pass).
#include "app/release/ReleaseRunner.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// Lines as GitHub writes them: a timestamp, a blank, the text; with errors, every hundredth an
// error with an indented line after it.
QString makeLog(bool withErrors)
{
    {
        QString text;
        text.reserve(50 * 1024 * 1024);
        qint64 line = 0;
        while (text.size() < 50 * 1024 * 1024) {
            text += QStringLiteral("2026-05-01T10:%1:%2.1234567Z ").arg(line / 60 % 60, 2, 10, QLatin1Char('0')).arg(line % 60, 2, 10, QLatin1Char('0'));
            if (withErrors && line % 100 == 0)
                text += QStringLiteral("##[error]Sources/Feature%1/View.swift:12:5: error: cannot find 'x%2' in scope\n").arg(line % 7).arg(line);
            else if (withErrors && line % 100 == 1)
                text += QStringLiteral("    let value = x%1 + 1\n").arg(line);
            else
                text += QStringLiteral("CompileSwift normal arm64 /Users/runner/work/app/Sources/Feature%1/File%2.swift (in target 'App')\n")
                            .arg(line % 7)
                            .arg(line);
            ++line;
        }
        return text;
    }
}

const QString &jobLog()
{
    static const QString log = makeLog(true);
    return log;
}

// Without a marker line the whole log is read for its last lines: the full single pass.
const QString &quietLog()
{
    static const QString log = makeLog(false);
    return log;
}

void BM_SplitIntoLines(benchmark::State &state)
{
    const QString &log = jobLog();
    for (auto _ : state) {
        const QStringList lines = log.split(u'\n');
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * log.size() * qint64(sizeof(QChar)));
}
BENCHMARK(BM_SplitIntoLines)->Unit(benchmark::kMillisecond);

void BM_ErrorLines(benchmark::State &state)
{
    const QString &log = jobLog();
    for (auto _ : state) {
        const QStringList lines = ReleaseRunner::errorLines(log);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * log.size() * qint64(sizeof(QChar)));
}
BENCHMARK(BM_ErrorLines)->Unit(benchmark::kMillisecond);

void BM_ErrorLinesWithoutMarkers(benchmark::State &state)
{
    const QString &log = quietLog();
    for (auto _ : state) {
        const QStringList lines = ReleaseRunner::errorLines(log);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(state.iterations() * log.size() * qint64(sizeof(QChar)));
}
BENCHMARK(BM_ErrorLinesWithoutMarkers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
