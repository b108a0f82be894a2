// Engine throughput per sample rate, stereo, as seconds of audio per CPU second ("rt" counter),
// with its own convolution and with the uniform reference it replaced; the size of one engine;
// the cost of each 64-sample block over the convolution's schedule; and High quality's cost
// beside Standard's.

#include <greylag/GreylagEngine.h>
#include <greylag/GreylagUniformConvolution.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
struct EngineRig
{
    EngineRig (double rate, int block, bool reference, greylag::Quality quality = greylag::Quality::standard)
    {
        engine->prepare (rate);
        engine->setQuality (quality);
        engine->clearState();
        if (reference)
            engine->setConvolution (uniform.get());
        params.active = true;
        params.setParam (greylag::paramId::threshold, 0.6, rate);
        params.setParam (greylag::paramId::timeConstant, 0.8, rate);

        // Two tones and noise: the gain computer moves, the convolution sees a full spectrum.
        std::uint32_t noise = 1u;
        const int length = 1 << 16;
        for (int i = 0; i < length; ++i)
        {
            noise = noise * 1664525u + 1013904223u;
            const double n = (noise >> 8) / 16777216.0 - 0.5;
            left.push_back (0.5 * std::sin (2.0 * std::numbers::pi * 441.0 * i / rate) + 0.1 * n);
            right.push_back (0.5 * std::sin (2.0 * std::numbers::pi * 97.0 * i / rate) - 0.1 * n);
        }
        outL.resize ((size_t) block);
        outR.resize ((size_t) block);
    }

    void process (int& at, int block)
    {
        if (at + block > (int) left.size())
            at = 0;
        engine->process (left.data() + at, right.data() + at, outL.data(), outR.data(), block, params, 1.0, 1.0,
                         nullptr, nullptr);
        at += block;
    }

    std::unique_ptr<greylag::Engine> engine = std::make_unique<greylag::Engine>();
    std::unique_ptr<greylag::UniformConvolution> uniform = std::make_unique<greylag::UniformConvolution>();
    greylag::Params params;
    std::vector<double> left, right, outL, outR;
};

// Blocks of the rig's programme for as long as the benchmark asks; "rt" is seconds of audio per second.
void runBlocks (benchmark::State& state, EngineRig& rig, double rate, int block)
{
    int at = 0;
    for (auto _ : state)
    {
        rig.process (at, block);
        benchmark::DoNotOptimize (rig.outL.data());
        benchmark::ClobberMemory();
    }
    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
}

// Arguments: rate, block, 1 for the uniform reference convolution.
void processStereo (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    EngineRig rig (rate, block, state.range (2) != 0);
    runBlocks (state, rig, rate, block);
    state.counters["engineBytes"] = (double) sizeof (greylag::Engine);
}

// Arguments: rate, 1 for High quality; stereo in blocks of 64.
void processQuality (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    constexpr int block = 64;
    EngineRig rig (rate, block, false, state.range (1) != 0 ? greylag::Quality::high : greylag::Quality::standard);
    runBlocks (state, rig, rate, block);
}

// Each 64-sample call timed on its own. The tails' work follows a schedule that repeats every
// few blocks (every far cycle where there is a far tail); averaging each position of the schedule over many rounds removes the machine's
// noise: "phaseMedianUs", "phaseP99Us", "phaseMaxUs" and "phaseP99OverMedian" are over those
// averages. "p50Us" and "p99Us" are over single calls, noise included.
void blockCost (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    constexpr int block = 64;
    EngineRig rig (rate, block, false);
    const auto& plan = rig.engine->getPartitionedKernel().plan;
    const int schedule = plan.farPartitions > 0 ? greylag::PartitionPlan::kFarPhases : std::max (1, plan.phases);

    std::vector<double> calls, phaseSums ((size_t) schedule, 0.0);
    std::vector<int> phaseCounts ((size_t) schedule, 0);
    int at = 0;
    long index = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        rig.process (at, block);
        const double us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        calls.push_back (us);
        phaseSums[(size_t) (index % schedule)] += us;
        ++phaseCounts[(size_t) (index % schedule)];
        ++index;
    }

    const auto percentile = [] (std::vector<double> v, double p)
    {
        if (v.empty())
            return 0.0;
        const auto k = (size_t) std::min<double> ((double) v.size() - 1, p * (double) v.size());
        std::nth_element (v.begin(), v.begin() + (long) k, v.end());
        return v[k];
    };
    std::vector<double> phases;
    for (int p = 0; p < schedule; ++p)
        if (phaseCounts[(size_t) p] > 0)
            phases.push_back (phaseSums[(size_t) p] / phaseCounts[(size_t) p]);

    const double phaseMedian = percentile (phases, 0.5);
    const double phaseP99 = percentile (phases, 0.99);
    const double phaseMax = phases.empty() ? 0.0 : *std::max_element (phases.begin(), phases.end());
    state.counters["phases"] = schedule;
    state.counters["phaseMedianUs"] = phaseMedian;
    state.counters["phaseP99Us"] = phaseP99;
    state.counters["phaseMaxUs"] = phaseMax;
    state.counters["phaseP99OverMedian"] = phaseMedian > 0.0 ? phaseP99 / phaseMedian : 0.0;
    state.counters["p50Us"] = percentile (calls, 0.5);
    state.counters["p99Us"] = percentile (calls, 0.99);
}

void rates (benchmark::internal::Benchmark* b)
{
    for (long rate : { 44100L, 48000L, 88200L, 96000L, 176400L, 192000L, 384000L })
        for (long block : { 64L, 512L })
            for (long reference : { 0L, 1L })
                b->Args ({ rate, block, reference });
}
} // namespace

BENCHMARK (processStereo)->Apply (rates)->ArgNames ({ "rate", "block", "reference" });
BENCHMARK (processQuality)->ArgsProduct ({ { 48000, 96000, 384000 }, { 0, 1 } })->ArgNames ({ "rate", "high" });
BENCHMARK (blockCost)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Arg (384000)->Iterations (200000);
