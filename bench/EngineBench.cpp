// Engine throughput per sample rate, stereo, as seconds of audio per CPU second ("rt" counter),
// and the size of one engine.

#include <greylag/GreylagEngine.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
void processStereo (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    constexpr int block = 512;

    auto engine = std::make_unique<greylag::Engine>();
    engine->prepare (rate);
    greylag::Params params;
    params.active = true;
    params.setParam (greylag::paramId::threshold, 0.6, rate);
    params.setParam (greylag::paramId::timeConstant, 0.8, rate);

    std::vector<double> left (block), right (block), outL (block), outR (block);
    for (int i = 0; i < block; ++i)
    {
        left[(size_t) i] = 0.5 * std::sin (2.0 * std::numbers::pi * 441.0 * i / rate);
        right[(size_t) i] = 0.5 * std::sin (2.0 * std::numbers::pi * 97.0 * i / rate);
    }

    for (auto _ : state)
    {
        engine->process (left.data(), right.data(), outL.data(), outR.data(), block, params, 1.0, 1.0, nullptr,
                         nullptr);
        benchmark::DoNotOptimize (outL.data());
        benchmark::ClobberMemory();
    }

    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
    state.counters["engineBytes"] = (double) sizeof (greylag::Engine);
}
} // namespace

BENCHMARK (processStereo)->Arg (44100)->Arg (48000)->Arg (88200)->Arg (96000)->Arg (192000)->Arg (384000)->Arg (176400);
