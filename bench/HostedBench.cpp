// The built LV2 bundle run as a host runs it (lilv, with the URID map, options and bounded block
// length it asks for), beside Engine::process on the same material in the same run: the
// plug-in's cost beyond its engine. Seconds of audio per CPU second in the "rt" counter.
//   kwt7_hosted_bench [--benchmark_filter=...]   (the bundle folder is compiled in)

#include <greylag/GreylagEngine.h>

#include <tests/support/HostedBundles.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
using kwt7::test::Lv2Instance;
// Two seconds of stereo programme, kick, bass and hats, loud enough that the limiter works.
struct Programme
{
    explicit Programme (double rate)
    {
        const auto length = (size_t) (2.0 * rate);
        left.resize (length);
        right.resize (length);
        unsigned noise = 12345;
        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            const double beat = std::fmod (t, 0.5);
            const double kick = std::exp (-beat * 18.0) *
                                std::sin (2.0 * std::numbers::pi * (50.0 + 90.0 * std::exp (-beat * 30.0)) * beat);
            const double bass = 0.35 * std::sin (2.0 * std::numbers::pi * 55.0 * t);
            noise = noise * 1664525u + 1013904223u;
            const double hat = std::fmod (t, 0.125) < 0.02 ? 0.15 * ((double) (noise >> 8) / 8388608.0 - 1.0) : 0.0;
            left[i] = (float) (0.9 * kick + bass + hat);
            right[i] = (float) (0.9 * kick + bass - hat);
        }
    }
    std::vector<float> left, right;
};

void setRtCounter (benchmark::State& state, int block, double rate)
{
    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
}

void hostedLv2 (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    Lv2Instance lv2 (rate, block);
    if (! lv2.ok())
    {
        state.SkipWithError ("the LV2 bundle did not load");
        return;
    }
    const Programme programme (rate);
    lv2.setParameter ("threshold", 6.0f);
    lv2.setParameter ("timeConstant", 1.0f);
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + (size_t) block > programme.left.size())
            at = 0;
        lv2.run (programme.left.data() + at, programme.right.data() + at);
        at += (size_t) block;
        benchmark::DoNotOptimize (lv2.outLeft()[0]);
    }
    setRtCounter (state, block, rate);
}

// The VST3 bundle through JUCE's VST3 hosting, as a JUCE-based DAW loads it.
void hostedVst3 (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    auto plugin = kwt7::test::loadVst3Bundle (rate, block);
    if (plugin == nullptr)
    {
        state.SkipWithError ("the VST3 bundle did not load");
        return;
    }
    plugin->setRateAndBufferSizeDetails (rate, block);
    plugin->prepareToPlay (rate, block);
    for (auto* parameter : plugin->getParameters())
    {
        if (parameter->getName (64) == "Threshold")
            parameter->setValueNotifyingHost (0.6f);
        if (parameter->getName (64) == "Time Constant")
            parameter->setValueNotifyingHost (0.8f);
    }

    const Programme programme (rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + (size_t) block > programme.left.size())
            at = 0;
        buffer.copyFrom (0, 0, programme.left.data() + at, block);
        buffer.copyFrom (1, 0, programme.right.data() + at, block);
        plugin->processBlock (buffer, midi);
        at += (size_t) block;
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    setRtCounter (state, block, rate);
    plugin->releaseResources();
}

// The engine alone at the same settings, fed the same programme in double precision.
void engineAlone (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    auto engine = std::make_unique<greylag::Engine>();
    engine->prepare (rate);
    greylag::Params params;
    params.active = true;
    params.setParam (greylag::paramId::threshold, 0.6, rate);
    params.setParam (greylag::paramId::timeConstant, 0.8, rate);
    const Programme programme (rate);
    std::vector<double> left ((size_t) block), right ((size_t) block), outL ((size_t) block), outR ((size_t) block);
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + (size_t) block > programme.left.size())
            at = 0;
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = programme.left[at + (size_t) i];
            right[(size_t) i] = programme.right[at + (size_t) i];
        }
        engine->process (left.data(), right.data(), outL.data(), outR.data(), block, params, 1.0, 1.0, nullptr,
                         nullptr);
        at += (size_t) block;
        benchmark::DoNotOptimize (outL.data());
    }
    setRtCounter (state, block, rate);
}

void rates (benchmark::internal::Benchmark* b)
{
    for (const int rate : { 44100, 48000, 96000, 192000, 384000 })
        for (const int block : { 64, 512 })
            b->Args ({ rate, block });
}
} // namespace

BENCHMARK (hostedLv2)->Apply (rates)->MinTime (1.0);
BENCHMARK (hostedVst3)->Apply (rates)->MinTime (1.0);
BENCHMARK (engineAlone)->Apply (rates)->MinTime (1.0);
