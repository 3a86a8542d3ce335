// A commit hook's refusal that is 400 letters with 2,000 combining marks each (800,400 UTF-16
// code units) and terminal escapes, turned into the problem's detail and laid out in a wrapping
// label of the problem box's width, as the local release pane shows it. The goal is well under a
// second per problem ("real_time" per iteration: a few milliseconds); laying out the whole text
// took seconds.
#include "app/release/LocalRelease.h"
#include "app/ui/kit/KitLabels.h"

#include <QApplication>
#include <QLabel>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString hookWords()
{
    // One word from the start, so the cut cannot go back to a blank: the longest detail there is.
    QString said;
    for (int i = 0; i < 400; ++i)
        said += QStringLiteral("a") + QString(2000, QChar(0x0301));
    return said + QStringLiteral("\x1b[31m\u202e\x1b[0m");
}

void ProblemFromHookWords(benchmark::State &state)
{
    const QString said = hookWords();
    for (auto _ : state) {
        const LocalRelease::Problem problem = LocalRelease::remoteProblem({QStringLiteral("push")}, said, QStringLiteral("main"));
        const std::unique_ptr<QLabel> label(KitLabels::wrapping(problem.detail, TextStyle::callout, Qt::black));
        benchmark::DoNotOptimize(label->heightForWidth(480));
    }
    state.counters["detail_code_units"]
        = double(LocalRelease::remoteProblem({QStringLiteral("push")}, said, QStringLiteral("main")).detail.size());
}
BENCHMARK(ProblemFromHookWords)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
