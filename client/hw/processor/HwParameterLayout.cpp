/*
 * Turns each ParamSpec into a host parameter and collects them, with a bypass switch added last,
 * into a value-tree parameter layout. A choice spec becomes a choice parameter and a toggle
 * becomes a bool. Any other spec becomes a float whose text comes from formatValue. The float's
 * range comes from rangeFor. A spec with two or more taper points gets a range driven by the
 * piecewise-linear taper, using valueAt for position to value and positionOf for value to
 * position. Each of these holds its own copy of the points.
 */
#include "HwParameterLayout.h"

#include <client/hw/core/HwValueText.h>

namespace kelderwick::hw
{
namespace
{
    using Taper = std::vector<std::pair<float, float>>;

    // Linear interpolation over the taper's segments, assuming points sorted by position. Example:
    // taper (0,20),(0.5,200),(1,2000) at p = 0.75 moves to segment 1 and gives 200 + 1800 × 0.25 /
    // 0.5 = 1100.
    float valueAt (const Taper& taper, float position)
    {
        const float p = juce::jlimit (0.0f, 1.0f, position);
        size_t segment = 0;
        // Stopping at segment + 2 keeps segment + 1 a valid index, so the taper must hold at least
        // two points, which rangeFor ensures before using it.
        while (segment + 2 < taper.size() && taper[segment + 1].first < p)
            ++segment;

        const auto [x0, y0] = taper[segment];
        const auto [x1, y1] = taper[segment + 1];
        // Two points at one position form a step; the lower point's value is used, and the
        // division below is never by zero.
        if (x1 == x0)
            return y0;
        return y0 + (y1 - y0) * (p - x0) / (x1 - x0);
    }

    // Inverse of valueAt. It works for falling tapers too, because direction is judged from the
    // two end values only. Example: 1100 on the taper above lies in segment 1 and maps back to 0.5
    // + 0.5 × 900 / 1800 = 0.75.
    float positionOf (const Taper& taper, float value)
    {
        const bool rising = taper.back().second >= taper.front().second;
        const auto before = [rising] (float v, float y) { return rising ? v < y : v > y; };

        // Values beyond either end stick to that end's position.
        if (before (value, taper.front().second))
            return taper.front().first;
        if (! before (value, taper.back().second) && value != taper.back().second)
            return taper.back().first;

        // The first segment whose value span holds the value wins, so a flat stretch maps to its
        // start.
        for (size_t i = 0; i + 1 < taper.size(); ++i)
        {
            const auto [x0, y0] = taper[i];
            const auto [x1, y1] = taper[i + 1];
            if (value >= juce::jmin (y0, y1) && value <= juce::jmax (y0, y1))
                return y1 == y0 ? x0 : x0 + (x1 - x0) * (value - y0) / (y1 - y0);
        }
        return taper.back().first;
    }

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& spec)
    {
        const juce::ParameterID id { spec.id, 1 };

        if (spec.kind == ParamSpec::choice)
            return std::make_unique<juce::AudioParameterChoice> (id, spec.name, spec.choices, (int) spec.defaultValue);

        if (spec.kind == ParamSpec::toggle)
            return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f);

        const auto attributes =
            juce::AudioParameterFloatAttributes().withLabel (spec.unit).withStringFromValueFunction (
                [spec] (float v, int) { return formatValue (spec, v); });
        return std::make_unique<juce::AudioParameterFloat> (id, spec.name, rangeFor (spec), spec.defaultValue,
                                                            attributes);
    }
} // namespace

juce::NormalisableRange<float> rangeFor (const ParamSpec& spec)
{
    if (spec.taper.size() < 2)
        return { spec.minValue, spec.maxValue, spec.interval, spec.skew };

    const Taper taper = spec.taper;
    // Low and high come from the end points so that a falling taper still gives low below high.
    const float low = juce::jmin (taper.front().second, taper.back().second);
    const float high = juce::jmax (taper.front().second, taper.back().second);

    // The three functions ignore the start and end arguments the range passes them and use the
    // captured taper. Snapping only clamps to low..high, with no interval step.
    return { low, high, [taper] (float, float, float p) { return valueAt (taper, p); },
             [taper] (float, float, float v) { return positionOf (taper, v); },
             [low, high] (float, float, float v) { return juce::jlimit (low, high, v); } };
}

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const std::vector<ParamSpec>& params)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : params)
        layout.add (makeParameter (spec));
    // Added after every spec, so it is always the last parameter in the layout.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassId, 1 }, "Bypass", false));
    return layout;
}

} // namespace kelderwick::hw
