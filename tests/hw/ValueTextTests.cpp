/*
 * Tests formatValue, which turns a parameter value into display text for each ParamSpec kind, and
 * rangeFor, which builds the normalisable range from a spec's limits, skew and taper points. The
 * cases pin down rounding, clamping, unit spacing, minimum-value text and the secondary scale.
 * They also cover how a taper maps positions to values in both directions, including steps and
 * flat runs.
 */
#include <client/hw/core/HwValueText.h>
#include <client/hw/processor/HwParameterLayout.h>

#include <gtest/gtest.h>

using namespace kelderwick::hw;

namespace
{
// Makes a plain number spec over -100 to 100 with the given decimals and unit text.
ParamSpec number (int decimals, const char* unit)
{
    ParamSpec p;
    p.minValue = -100.0f;
    p.maxValue = 100.0f;
    p.decimals = decimals;
    p.unit = unit;
    return p;
}
} // namespace

TEST (ValueText, FormatsEveryKindOfParameter)
{
    ParamSpec toggle;
    toggle.kind = ParamSpec::toggle;
    ParamSpec choice;
    choice.kind = ParamSpec::choice;
    choice.choices = { "A", "B", "C" };
    auto off = number (0, "Hz");
    off.minValue = 0.0f;
    off.minText = "OFF";

    auto secondary = number (1, "dB");
    secondary.secondaryUnit = "ms";
    secondary.secondaryScale = { { 0.0, 1.0 }, { 10.0, 100.0 } };
    auto logScale = secondary;
    logScale.secondaryLog = true;
    auto onlySecondary = secondary;
    onlySecondary.secondaryOnly = true;

    struct Case
    {
        const ParamSpec& spec;
        float value;
        const char* expected;
    };
    // Toggles read On from 0.5 up. Choices round to the nearest index and clamp: -1 gives A, 1.4
    // gives B and 7 gives C. A unit starting with ':' takes no space. -0.04 at one decimal shows
    // 0.0 with no sign. Halves round away from zero: -2.5 gives -3 and 2.25 gives 2.3.
    const Case cases[] = {
        { toggle, 0.5f, "On" },
        { toggle, 0.49f, "Off" },
        { choice, -1.0f, "A" },
        { choice, 1.4f, "B" },
        { choice, 7.0f, "C" },
        { number (0, ":1"), 4.0f, "4:1" },
        { number (0, "dB"), 4.0f, "4 dB" },
        { number (0, ""), 4.0f, "4" },
        { number (1, "dB"), -0.04f, "0.0 dB" },
        { number (1, "dB"), 2.25f, "2.3 dB" },
        { number (2, "%"), -1.005f, "-1.00 %" },
        { number (0, ""), -2.5f, "-3" },
        { off, 0.0f, "OFF" },
        { off, 1.0f, "1 Hz" },
        { secondary, 5.0f, "51 ms \xc2\xb7 5.0 dB" },
        { secondary, 20.0f, "199 ms \xc2\xb7 20.0 dB" },
        { logScale, 5.0f, "10 ms \xc2\xb7 5.0 dB" },
        { onlySecondary, 5.0f, "50.5 ms" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatValue (c.spec, c.value), juce::String (juce::CharPointer_UTF8 (c.expected)))
            << "value " << c.value;
}

TEST (ParameterRange, PlainSkewedAndTaperedRanges)
{
    auto skewed = number (1, "");
    skewed.minValue = 0.0f;
    skewed.maxValue = 100.0f;
    skewed.skew = 0.5f;
    const auto plain = rangeFor (skewed);
    // With skew 0.5, position 0.5 maps to 0.5^2 × 100 = 25.
    EXPECT_NEAR (plain.convertFrom0to1 (0.5f), 25.0f, 1e-4f);
    EXPECT_NEAR (plain.convertTo0to1 (25.0f), 0.5f, 1e-6f);
    // Values past the end clamp to position 1.
    EXPECT_EQ (plain.convertTo0to1 (200.0f), 1.0f);

    // A one-point taper is ignored.
    auto onePoint = skewed;
    onePoint.taper = { { 0.5f, 3.0f } };
    EXPECT_NEAR (rangeFor (onePoint).convertFrom0to1 (0.5f), 25.0f, 1e-4f);

    // A falling taper with a flat segment and a zero-width step.
    auto tapered = skewed;
    // The points are (position, value) pairs. Two points at 0.5 make a jump from 4 to 2, and the
    // points at 0.5 and 0.75 hold a flat run at 2.
    tapered.taper = { { 0.0f, 10.0f }, { 0.5f, 4.0f }, { 0.5f, 2.0f }, { 0.75f, 2.0f }, { 1.0f, 0.0f } };
    const auto range = rangeFor (tapered);
    // The range spans the lowest to the highest taper value, even though the values fall as the
    // position rises.
    EXPECT_EQ (range.start, 0.0f);
    EXPECT_EQ (range.end, 10.0f);

    struct Case
    {
        float position;
        float value;
    };
    // 0.25 lies midway from 10 to 4, so it gives 7. 0.6 lies past the jump, on the flat run at 2.
    // 0.875 lies midway from 2 to 0, so it gives 1. Positions below 0 clamp to the first value.
    for (const auto& c : { Case { 0.0f, 10.0f }, Case { 0.25f, 7.0f }, Case { 0.5f, 4.0f }, Case { 0.6f, 2.0f },
                           Case { 0.875f, 1.0f }, Case { 1.0f, 0.0f }, Case { -1.0f, 10.0f } })
        EXPECT_NEAR (range.convertFrom0to1 (c.position), c.value, 1e-5f) << c.position;

    // A value inside the jump (3) and the flat run's value (2) both map to 0.5. Values beyond the
    // ends clamp to positions 0 and 1.
    for (const auto& c : { Case { 0.25f, 7.0f }, Case { 0.5f, 3.0f }, Case { 0.5f, 2.0f }, Case { 0.875f, 1.0f },
                           Case { 0.0f, 12.0f }, Case { 1.0f, -1.0f } })
        EXPECT_NEAR (range.convertTo0to1 (c.value), c.position, 1e-5f) << c.value;

    EXPECT_EQ (range.snapToLegalValue (11.0f), 10.0f);
}
