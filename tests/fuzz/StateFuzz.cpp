// Any bytes as a host's saved plug-in state. A restore either leaves the state as it was or
// yields one that saves and restores to itself, with every parameter in range.

#include "FuzzSupport.h"

#include <client/hw/processor/HwProcessor.h>

#include <cmath>
#include <memory>

using kelderwick::hw::Processor;

namespace
{
juce::ScopedJuceInitialiser_GUI* juceRuntime = nullptr;
Processor* processor = nullptr;
juce::MemoryBlock initialState;

juce::MemoryBlock saved()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    processor = static_cast<Processor*> (createPluginFilter());
    processor->prepareToPlay (48000.0, 256);
    initialState = saved();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    processor->setStateInformation (initialState.getData(), (int) initialState.getSize());
    processor->setStateInformation (data, (int) size);

    for (auto* p : processor->getParameters())
        KWT7_FUZZ_CHECK (p->getValue() >= 0.0f && p->getValue() <= 1.0f);
    for (float v : processor->getOtherSlot().values)
        KWT7_FUZZ_CHECK (v >= 0.0f && v <= 1.0f);

    // What was restored saves and restores to the same document (after one round, in which
    // the parameter store writes its values in its own form).
    const auto first = saved();
    processor->setStateInformation (first.getData(), (int) first.getSize());
    const auto second = saved();
    processor->setStateInformation (second.getData(), (int) second.getSize());
    KWT7_FUZZ_CHECK (saved() == second);

    // And the audio path stays finite with it.
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (0.1 * i)), buffer.setSample (1, i, 0.0f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            KWT7_FUZZ_CHECK (std::isfinite (buffer.getSample (ch, i)));
    return 0;
}
