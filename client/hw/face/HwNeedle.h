#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace kelderwick::hw
{

// Level in dB of a linear value, floored at -120.
inline float levelDb (float linear) noexcept
{
    return linear > 0.0f ? juce::jmax (-120.0f, 20.0f * std::log10 (linear)) : -120.0f;
}

// A meter needle as a damped spring, in fractions of its travel: about 2.1 Hz undamped at 0.81 of
// critical damping, held by end stops at -0.03 and 1.08. It moves in steps of at most 2 ms; a gap
// longer than 0.25 s counts as 0.25 s, so a stalled editor never throws the needle.
inline void stepNeedle (float& position, float& velocity, float target, float dtSeconds) noexcept
{
    const auto dt = juce::jlimit (0.0f, 0.25f, dtSeconds);
    const auto n = juce::jmax (1, (int) std::ceil (dt / 0.002f));
    const auto h = dt / (float) n;
    for (int i = 0; i < n; ++i)
    {
        velocity += (velocity * -21.375397f + (target - position) * 174.09981f) * h;
        position += velocity * h;
        if (position < -0.03f)
        {
            position = -0.03f;
            velocity = juce::jmax (velocity, 0.0f);
        }
        else if (position > 1.08f)
        {
            position = 1.08f;
            velocity = juce::jmin (velocity, 0.0f);
        }
    }
}

} // namespace kelderwick::hw
