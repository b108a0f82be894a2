// Non-finite input samples enter the limiter as silence: a burst of NaN or infinity changes the
// output exactly as a burst of zeros would, and leaves nothing behind in the envelopes or the
// filter memories.

#include <client/hw/processor/HwProcessor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
// The input is 2 s at 48 kHz, 96000 samples. At 512 per block that is 187.5 blocks, so the last
// block is 256 samples long.
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int length = 2 * (int) rate;

struct Burst
{
    const char* name;
    float value;
    int channel; // -1: both
    int start, samples;
    bool mono;
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The bursts cover a single sample, a burst aligned to a block (1024 is two whole blocks), and NaN
// from 4000 to 7000 across several blocks. A signalling NaN and a mono layout are also tried.
const Burst bursts[] = {
    { "one NaN on the left", nan, 0, 100, 1, false },
    { "one infinity on the right", inf, 1, 700, 1, false },
    { "minus infinity on both for a block", -inf, -1, 1024, block, false },
    { "NaN across several blocks", nan, -1, 4000, 3000, false },
    { "signalling NaN", std::numeric_limits<float>::signaling_NaN(), 0, 10, 5, false },
    { "NaN in mono", nan, 0, 1000, 64, true },
};

// Two tones, loud enough that the limiter works all the time.
juce::AudioBuffer<float> programme (int channels)
{
    // Each channel's tone runs at a different speed, (ch + 1) times 0.013, under a slow shared
    // envelope.
    juce::AudioBuffer<float> buffer (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample (ch, i, 0.7f * (float) std::sin (0.013 * i * (ch + 1)) * (float) std::sin (0.0004 * i));
    return buffer;
}

juce::AudioBuffer<float> render (juce::AudioBuffer<float> audio)
{
    // A fresh processor for every render, so no state carries over from the clean run to the
    // poisoned one.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    const auto layout = audio.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    EXPECT_TRUE (processor->setBusesLayout ({ { layout }, { layout } }));
    processor->prepareToPlay (rate, block);
    processor->getParameters()[1]->setValueNotifyingHost (0.6f); // threshold 6

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        // Each piece points into audio itself, so the processor works in place and the returned
        // buffer holds the output. jmin trims the last piece to 256 samples.
        juce::AudioBuffer<float> piece (audio.getArrayOfWritePointers(), audio.getNumChannels(), start,
                                        juce::jmin (block, length - start));
        processor->processBlock (piece, midi);
    }
    return audio;
}

void fill (juce::AudioBuffer<float>& audio, const Burst& burst, float value)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        if (burst.channel < 0 || burst.channel == ch)
            for (int i = burst.start; i < burst.start + burst.samples; ++i)
                audio.setSample (ch, i, value);
}
} // namespace

TEST (NonFiniteInput, EntersAsSilenceAndLeavesNoTrace)
{
    for (const auto& burst : bursts)
    {
        SCOPED_TRACE (burst.name);
        auto silenced = programme (burst.mono ? 1 : 2);
        auto poisoned = silenced;
        // Both copies differ only inside the burst: zeros in one, the burst's value in the other.
        fill (silenced, burst, 0.0f);
        fill (poisoned, burst, burst.value);

        const auto expected = render (silenced);
        const auto output = render (poisoned);

        for (int ch = 0; ch < output.getNumChannels(); ++ch)
        {
            int firstDifference = -1;
            for (int i = 0; i < length && firstDifference < 0; ++i)
                if (std::memcmp (output.getReadPointer (ch) + i, expected.getReadPointer (ch) + i, sizeof (float)) != 0)
                    firstDifference = i;
            EXPECT_EQ (firstDifference, -1) << "channel " << ch;

            // The comparison means something only when the limiter is still making sound at the end.
            EXPECT_GT (expected.getRMSLevel (ch, length - (int) rate / 4, (int) rate / 4), 0.05f);
        }
    }
}
