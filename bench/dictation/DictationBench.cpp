// Speed of local speech recognition: the fixture recording ("go forward ten meters", 2.8 s of
// 16 kHz speech) decoded from memory on one core. The figure that matters is decode time over
// audio length ("real_time_factor"): well below 1 keeps recognition up with speech.
#include "app/ai/LocalDictation.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

std::vector<qint16> recording()
{
    return LocalDictation::readRawRecording(QStringLiteral(BREVANO_FIXTURES_DIR "/goforward.raw"));
}

void DecodeRecording(benchmark::State &state)
{
    const std::vector<qint16> samples = recording();
    if (samples.empty() || !LocalDictation::modelIsInstalled()) {
        state.SkipWithError("fixture or English model missing");
        return;
    }
    LocalDictation::decodeRecording(samples); // loads the model once, outside the measurement
    const double audioSeconds = double(samples.size()) / 16000.0;
    double decodeSeconds = 0;
    QString text;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        text = LocalDictation::decodeRecording(samples);
        decodeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["audio_s"] = audioSeconds;
    state.counters["real_time_factor"] = decodeSeconds / double(state.iterations()) / audioSeconds;
    state.SetLabel(text.toStdString());
}
BENCHMARK(DecodeRecording)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

BENCHMARK_MAIN();
