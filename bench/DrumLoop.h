#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <numbers>

namespace kelderwick::bench
{

// Two bars of kick, bass and hats at 174 BPM, loud enough for the limiter to work hard, at the
// given rate and in a whole number of blocks: what the editor's measurements play.
inline juce::AudioBuffer<float> makeDrumLoop (double rate, int blockSamples)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    const double beat = 60.0 / 174.0;
    const auto length = (int) (8.0 * beat * rate) / blockSamples * blockSamples;
    juce::AudioBuffer<float> loop (2, length);
    juce::Random noise (7);
    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        const auto inBeat = std::fmod (t, beat);
        const auto kick =
            std::exp (-inBeat * 14.0) * std::sin (twoPi * (45.0 * inBeat + 3.6 * (1.0 - std::exp (-inBeat / 0.03))));
        const auto bass = 0.5 * std::sin (twoPi * (std::fmod (t, 4.0 * beat) < 2.0 * beat ? 55.0 : 65.4) * t);
        const auto inEighth = std::fmod (t, beat / 2.0);
        const auto hat = 0.2 * (noise.nextDouble() * 2.0 - 1.0) * std::exp (-inEighth / 0.02);
        loop.setSample (0, i, (float) (1.1 * kick + bass + hat));
        loop.setSample (1, i, (float) (1.1 * kick + bass - hat));
    }
    return loop;
}

} // namespace kelderwick::bench
