#pragma once

#include <client/hw/processor/HwProcessor.h>

#include <memory>

namespace kwt7::test
{

// The limiter's processor, prepared as a host would, with helpers to drive it.
struct LimiterFixture
{
    std::unique_ptr<kelderwick::hw::Processor> processor { static_cast<kelderwick::hw::Processor*> (
        createPluginFilter()) };
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;

    explicit LimiterFixture (int block = 512)
    {
        buffer.setSize (2, block);
        processor->prepareToPlay (48000.0, block);
    }

    juce::RangedAudioParameter& param (const char* id) { return *processor->getParameterState().getParameter (id); }

    // A gesture as a face control makes it, on the message thread.
    void turn (const char* id, float normalised)
    {
        auto& p = param (id);
        p.beginChangeGesture();
        p.setValueNotifyingHost (normalised);
        p.endChangeGesture();
    }

    void controller (int channel, int number, int value, int at = 0)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, number, value), at);
    }

    void block (float level = 0.1f)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, level * (float) std::sin (0.05 * i + ch));
        processor->processBlock (buffer, midi);
        midi.clear();
    }

    void tick() { processor->getMidiLearn().timerCallback(); }
};

} // namespace kwt7::test
