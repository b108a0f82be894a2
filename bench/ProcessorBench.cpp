// The whole plug-in as a host drives it: processBlock's throughput per sample rate and block
// size ("rt": seconds of audio per CPU second), and the heap memory of one prepared instance.

#include <client/hw/processor/HwProcessor.h>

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

// The same at 48 kHz in blocks of 512, with or without the services' audio-thread work: 64
// mapped controllers moving in every block and the taps feeding samples to an open display.
void processBlockWithServices (benchmark::State& state)
{
    const bool services = state.range (0) != 0;
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    std::unique_ptr<kelderwick::hw::Processor> plugin (static_cast<kelderwick::hw::Processor*> (createPluginFilter()));
    plugin->prepareToPlay (rate, block);
    plugin->getParameters()[1]->setValueNotifyingHost (0.6f);

    auto& store = plugin->getParameterState();
    juce::ValueTree mappings ("MIDI_MAPPINGS");
    // All on "mix", sent at its current value, so the sound and its cost stay the same.
    for (int cc = 0; cc < 64; ++cc)
        mappings.appendChild (juce::ValueTree ("MAP", { { "cc", cc }, { "ch", 1 + cc % 16 }, { "param", "mix" } }),
                              nullptr);
    store.state.appendChild (mappings, nullptr);
    plugin->getMidiLearn().restoreFromState();
    kelderwick::hw::UiFeedCollector collector (plugin->getTaps());
    collector.collect (services, rate);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int iteration = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (0.05 * i + ch));
        midi.clear();
        if (services)
            for (int cc = 0; cc < 64; ++cc)
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + cc % 16, cc, 127), cc * 8);
        plugin->processBlock (buffer, midi);

        // The editor's and the learn timer's work happens on the message thread.
        if (++iteration % 8 == 0)
        {
            state.PauseTiming();
            collector.collect (services, rate);
            plugin->getMidiLearn().timerCallback();
            state.ResumeTiming();
        }
    }
    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
}

// Bypassed (1) or not (0), at 48 kHz in blocks of 512: the port keeps running beside the dry path
// while bypassed, so that leaving bypass plays no stale audio.
void processBlockBypassed (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    plugin->prepareToPlay (rate, block);
    plugin->getParameters()[1]->setValueNotifyingHost (0.6f);
    plugin->getBypassParameter()->setValueNotifyingHost (state.range (0) != 0 ? 1.0f : 0.0f);

    juce::AudioBuffer<float> input (2, block), buffer (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            input.setSample (ch, i, 0.5f * (float) std::sin (0.05 * i + ch));
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        plugin->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlock)->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 64, 512 } });
BENCHMARK (processBlockWithServices)->Arg (0)->Arg (1);
BENCHMARK (processBlockBypassed)->Arg (0)->Arg (1);
