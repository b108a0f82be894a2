/*
 * Turns a parameter's value into the text shown for it. Toggles read On or Off, and choices pick
 * their rounded, clamped index. Continuous values use minText at or below the minimum, or else a
 * fixed number of decimals with the unit. With two or more secondaryScale points, a value
 * interpolated from that scale is shown either alone or ahead of the primary text.
 */
#include "HwValueText.h"

#include <cmath>

namespace kelderwick::hw
{
namespace
{
    juce::String withUnit (const juce::String& number, const juce::String& unit)
    {
        if (unit.isEmpty())
            return number;
        // The colon is kept: number 12 with unit ":1" reads "12:1".
        if (unit.startsWithChar (':'))
            return number + unit;
        return number + " " + unit;
    }

    // Rounded half away from zero, never "-0".
    juce::String fixed (double value, int decimals)
    {
        const int places = juce::jmax (0, decimals);
        const double scale = std::pow (10.0, places);
        double rounded = std::round (value * scale) / scale;
        // Negative zero compares equal to zero, so this replaces it. For example, -0.004 at two
        // decimals rounds to -0 and prints "0.00".
        if (rounded == 0.0)
            rounded = 0.0;
        return places == 0 ? juce::String ((juce::int64) rounded) : juce::String (rounded, places);
    }

    double secondaryValue (const ParamSpec& spec, double value)
    {
        const auto& points = spec.secondaryScale;
        // Finds the first point at or above the value, capped at the last point. With points
        // (0,10), (1,20), (2,40) and value 1.5, the segment runs from (1,20) to (2,40), t is 0.5,
        // and the result is 30. Values outside the scale extrapolate along its end segment.
        size_t end = 1;
        while (end < points.size() - 1 && points[end].first < value)
            ++end;

        const auto& a = points[end - 1];
        const auto& b = points[end];
        // Two points at one position would divide by zero, so the first one's value is used.
        if (b.first == a.first)
            return a.second;

        const double t = (value - a.first) / (b.first - a.first);
        if (! spec.secondaryLog)
            return a.second + t * (b.second - a.second);

        // Interpolation runs in log10 space, with values floored at 1e-12 so the logarithm stays
        // finite.
        const double la = std::log10 (std::max (a.second, 1e-12));
        const double lb = std::log10 (std::max (b.second, 1e-12));
        return std::pow (10.0, la + t * (lb - la));
    }

    juce::String secondaryText (double v)
    {
        const double m = std::abs (v);
        // Precision shrinks as magnitude grows: 123 gives 0 places, 4.56 gives 1, 0.25 gives 2 and
        // 0.05 gives 3.
        const int places = m >= 10.0 ? 0 : m >= 1.0 ? 1 : m >= 0.1 ? 2 : 3;
        return fixed (v, places);
    }
} // namespace

juce::String formatValue (const ParamSpec& spec, float value)
{
    if (spec.kind == ParamSpec::toggle)
        return value >= 0.5f ? "On" : "Off";

    if (spec.kind == ParamSpec::choice)
    {
        if (spec.choices.isEmpty())
            return {};
        const int index = juce::jlimit (0, spec.choices.size() - 1, (int) std::lround (value));
        return spec.choices[index];
    }

    if (spec.minText.isNotEmpty() && value <= spec.minValue)
        return spec.minText;

    const auto primary = withUnit (fixed (value, spec.decimals), spec.unit);
    if (spec.secondaryScale.size() < 2)
        return primary;

    const double secondary = secondaryValue (spec, value);
    if (spec.secondaryOnly)
        return withUnit (fixed (secondary, spec.decimals), spec.secondaryUnit);

    // Shows the secondary reading first, then a separator, then the primary text with its unit.
    return secondaryText (secondary) + " " + spec.secondaryUnit + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) +
           primary;
}

} // namespace kelderwick::hw
