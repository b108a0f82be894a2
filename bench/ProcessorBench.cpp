// The whole plug-in as a host drives it: processBlock's throughput per sample rate and block
// size ("rt": seconds of audio per CPU second), and the heap memory of one prepared instance.

#include <client/hw/HwProcessor.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <numbers>

namespace
{
void processBlock (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);

    const auto heapBefore = mallinfo2().uordblks;
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    plugin->prepareToPlay (rate, block);
    const auto heapAfter = mallinfo2().uordblks;

    // Threshold 6 and two-stage release: limiting all the time, as on a loud bus.
    auto& params = plugin->getParameters();
    params[1]->setValueNotifyingHost (0.6f);
    params[2]->setValueNotifyingHost (0.8f);

    // One second of programme, copied in block by block as a host's buffers arrive.
    const int length = (int) rate / block * block;
    juce::AudioBuffer<float> programme (2, length);
    for (int i = 0; i < length; ++i)
    {
        programme.setSample (0, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * 441.0 * i / rate));
        programme.setSample (1, i, 0.5f * (float) std::sin (2.0 * std::numbers::pi * 97.0 * i / rate));
    }

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, programme, ch, position, block);
        position = (position + block) % length;
        plugin->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
    state.counters["instanceBytes"] = (double) (heapAfter - heapBefore);
}
} // namespace

BENCHMARK (processBlock)->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 64, 512 } });
