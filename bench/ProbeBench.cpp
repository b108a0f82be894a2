// Wall time of one probe measurement of the limiter at 48 kHz, on one thread, and how many
// seconds of signal it processes per second ("rt").

#include <client/hw/processor/HwProbe.h>
#include <units/tamberlo/TamberloUnit.h>

#include <benchmark/benchmark.h>

namespace
{
using namespace kelderwick::hw;

constexpr double rate = 48000.0;

// The unit's defaults with the threshold at 10, so the gain computer works.
std::vector<float> limiting()
{
    return { 78.0f / 96.0f, 1.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f };
}

void reportSignal (benchmark::State& state, double signalSeconds)
{
    state.counters["rt"] =
        benchmark::Counter ((double) state.iterations() * signalSeconds, benchmark::Counter::kIsRate);
}

void transferCurve (benchmark::State& state)
{
    const auto unit = tamberlo::makeUnit();
    for (auto _ : state)
        benchmark::DoNotOptimize (TransferProbe::measure (unit, limiting(), rate, {}));
    reportSignal (state, 21 * 0.35);
}

void frequencyResponse (benchmark::State& state)
{
    const auto unit = tamberlo::makeUnit();
    for (auto _ : state)
        benchmark::DoNotOptimize (ResponseProbe::measure (unit, limiting(), rate, {}, 0.3));
    reportSignal (state, 0.3 + 32768.0 / rate);
}

void sineCapture (benchmark::State& state)
{
    const auto unit = tamberlo::makeUnit();
    for (auto _ : state)
        benchmark::DoNotOptimize (SineProbe::measure (unit, limiting(), rate, false, {}));
    reportSignal (state, (16.0 + 401.0) * 48.0 / rate);
}
} // namespace

BENCHMARK (transferCurve)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (frequencyResponse)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (sineCapture)->Unit (benchmark::kMillisecond)->UseRealTime();
