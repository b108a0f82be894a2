// Any MIDI bytes through the processor's processBlock, as a host's MIDI input would bring them,
// with a controller mapped by learning or by a restored state. The output must stay finite and
// bounded, parameters within their range and the mappings sound.
//
// Input: a flags byte (bit 0 mono, bit 1 learn rather than restore, bit 2 listen while the
// events arrive, bits 3-5 the block size), the mapping (parameter, controller, channel), then
// events as (position, length, bytes); a length of 0 ends a block, which the 60 Hz timer follows.

#include "FuzzSupport.h"

#include <client/hw/processor/HwProcessor.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using kelderwick::hw::Processor;

namespace
{
constexpr int preparedBlock = 512;
constexpr std::array<int, 8> blockSizes{ 0, 1, 63, 64, 512, 777, 4096, 8192 };

struct Limiter
{
    explicit Limiter (bool mono)
    {
        const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        processor->setBusesLayout ({ { set }, { set } });
        processor->prepareToPlay (48000.0, preparedBlock);
        processor->getStateInformation (initialState);
    }

    // Back to the state after construction, so that every input runs from the same start.
    void restart()
    {
        processor->getMidiLearn().cancel();
        processor->setStateInformation (initialState.getData(), (int) initialState.getSize());
        processor->reset();
    }

    std::unique_ptr<Processor> processor{ static_cast<Processor*> (createPluginFilter()) };
    juce::MemoryBlock initialState;
};

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool empty() const noexcept { return at >= size; }
    int next() noexcept { return at < size ? data[at++] : 0; }
};

// bound: +12 dBFS, raised by what the output control adds above 0 dB.
void checkBlock (Processor& processor, const juce::AudioBuffer<float>& buffer, int channels, float bound)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (ch, i);
            KWT7_FUZZ_CHECK (std::isfinite (x) && std::abs (x) <= bound);
        }

    for (auto* parameter : processor.getParameters())
    {
        const float v = parameter->getValue();
        KWT7_FUZZ_CHECK (v >= 0.0f && v <= 1.0f);
    }

    std::set<std::pair<int, int>> pairs;
    for (const auto& m : processor.getMidiLearn().getMappings())
    {
        KWT7_FUZZ_CHECK (m.cc >= 0 && m.cc < 128 && m.ch >= 1 && m.ch <= 16);
        KWT7_FUZZ_CHECK (pairs.insert ({ m.cc, m.ch }).second);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kwt7::fuzz::startJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Limiter stereo (false), mono (true);

    Reader in{ data, size };
    const int flags = in.next();
    auto& limiter = (flags & 1) != 0 ? mono : stereo;
    auto& processor = *limiter.processor;
    auto& learn = processor.getMidiLearn();
    limiter.restart();

    const auto ids = [&]
    {
        juce::StringArray list;
        for (const auto& p : processor.getSpec().params)
            list.add (p.id);
        list.add ("bypass");
        return list;
    }();
    const auto& param = ids[in.next() % ids.size()];
    const int cc = in.next() & 0x7f;
    const int ch = 1 + in.next() % 16;

    const int blockSize = blockSizes[(size_t) ((flags >> 3) & 7)];
    const int channels = processor.getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    auto& output = *processor.getParameterState().getParameter ("output");
    float previousDb = 0.0f;

    const auto runBlock = [&]
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.9f * (float) std::sin (0.03 * i + c));

        // The output control's gain in this block and the one before, which the DC blocker carries.
        const float outputDb = output.convertFrom0to1 (output.getValue());
        const float bound = juce::Decibels::decibelsToGain (12.0f + juce::jmax (0.0f, outputDb, previousDb));
        previousDb = outputDb;

        processor.processBlock (buffer, midi);
        midi.clear();
        learn.timerCallback();
        checkBlock (processor, buffer, channels, bound);
    };

    if ((flags & 2) != 0)
    {
        learn.armFor (param);
        midi.addEvent (juce::MidiMessage::controllerEvent (ch, cc, 64), 0);
        runBlock();
    }
    else
    {
        juce::ValueTree mappings ("MIDI_MAPPINGS");
        mappings.appendChild (juce::ValueTree ("MAP", { { "cc", cc }, { "ch", ch }, { "param", param } }), nullptr);
        processor.getParameterState().state.appendChild (mappings, nullptr);
        learn.restoreFromState();
    }

    if ((flags & 4) != 0)
        learn.startLearn();

    // Enough blocks to build up state; more would only slow the search down.
    for (int blocks = 0; ! in.empty() && blocks < 32;)
    {
        const int position = blockSize > 0 ? in.next() * blockSize / 256 : 0;
        const int length = in.next();
        if (length == 0)
        {
            runBlock();
            ++blocks;
            continue;
        }
        const auto available = (int) std::min<std::size_t> ((std::size_t) length, in.size - in.at);
        if (available > 0)
            midi.addEvent (in.data + in.at, available, position);
        in.at += (std::size_t) available;
    }
    runBlock();
    return 0;
}
