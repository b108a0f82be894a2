// What a user hears when something changes while the music plays: the bypass switch and moving
// controls must not click, and leaving bypass must not play old audio.

#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// A 100 Hz sine at -12 dBFS in both channels.
std::vector<float> tone (int length)
{
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (float) (0.25 * std::sin (2.0 * std::numbers::pi * 100.0 * i / rate));
    return s;
}

struct Rendered
{
    std::vector<float> left, right;
};

// The tone through a fresh limiter in blocks of 512; before each block, `atBlock` may change
// parameters as a host's automation does.
Rendered render (int blocks, const std::function<void (kwt7::test::LimiterFixture&, int)>& atBlock)
{
    kwt7::test::LimiterFixture f (block);
    const auto input = tone (blocks * block);
    Rendered out { std::vector<float> (input.size()), std::vector<float> (input.size()) };
    for (int b = 0; b < blocks; ++b)
    {
        atBlock (f, b);
        for (int i = 0; i < block; ++i)
        {
            f.buffer.setSample (0, i, input[(size_t) (b * block + i)]);
            f.buffer.setSample (1, i, input[(size_t) (b * block + i)]);
        }
        f.processor->processBlock (f.buffer, f.midi);
        std::copy_n (f.buffer.getReadPointer (0), block, out.left.begin() + b * block);
        std::copy_n (f.buffer.getReadPointer (1), block, out.right.begin() + b * block);
    }
    return out;
}

void set (kwt7::test::LimiterFixture& f, const char* id, float value)
{
    auto& p = f.param (id);
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

float largestStep (const std::vector<float>& s, size_t from, size_t to)
{
    float step = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < to; ++i)
        step = std::max (step, std::abs (s[i] - s[i - 1]));
    return step;
}
} // namespace

// Bypass on for a second, then off, under limiting. Each switch fades between the processed
// path and the dry path lined up with it; the port runs all along, so once the fade back is over
// the output is exactly that of a render that was never bypassed.
TEST (Transitions, BypassFadesAndLeavesNoStaleAudio)
{
    constexpr int blocks = 300, onAt = 94, offAt = 188; // about 1 s each
    const auto threshold = [] (kwt7::test::LimiterFixture& f, int b)
    {
        if (b == 0)
            set (f, "threshold", 6.0f);
    };
    const auto never = render (blocks, threshold);
    const auto switched =
        render (blocks,
                [&] (kwt7::test::LimiterFixture& f, int b)
                {
                    threshold (f, b);
                    if (b == onAt || b == offAt)
                        f.processor->getBypassParameter()->setValueNotifyingHost (b == onAt ? 1.0f : 0.0f);
                });

    const auto input = tone (blocks * block);
    const auto dry = [&] (size_t i) { return i >= 64 ? input[i - 64] : 0.0f; };
    const int fade = (int) (0.005 * rate);
    const auto on = (size_t) (onAt * block), off = (size_t) (offAt * block);

    for (size_t i = 0; i < switched.left.size(); ++i)
    {
        const float heard = switched.left[i];
        if (i < on)
            ASSERT_EQ (heard, never.left[i]) << i;
        else if (i >= on + (size_t) fade && i < off)
            ASSERT_EQ (heard, dry (i)) << i;
        else if (i >= off + (size_t) fade)
            ASSERT_EQ (heard, never.left[i]) << i;
        else
        {
            // Within a fade: between the two paths.
            const float low = std::min (dry (i), never.left[i]), high = std::max (dry (i), never.left[i]);
            ASSERT_GE (heard, low - 1e-6f) << i;
            ASSERT_LE (heard, high + 1e-6f) << i;
        }
    }

    // No click: no step beyond the steepest of either path's own.
    const float ownSlope =
        std::max (largestStep (never.left, 0, never.left.size()), largestStep (input, 0, input.size()));
    EXPECT_LE (largestStep (switched.left, 0, switched.left.size()), 1.05f * ownSlope);
}

// A host or a control moves a parameter between two blocks. The output follows within a few
// tens of milliseconds without a step larger than the steepest of the tone at either setting.
TEST (Transitions, ParameterMovesDoNotClick)
{
    struct Move
    {
        const char* id;
        float from, to;
    };
    const Move moves[] = {
        { "output", 0.0f, 12.0f },     { "output", 12.0f, -20.0f },    { "threshold", 0.0f, 10.0f },
        { "threshold", 10.0f, 0.0f },  { "mix", 100.0f, 0.0f },        { "mix", 0.0f, 100.0f },
        { "inputGain", -6.0f, 12.0f }, { "inputGain", 12.0f, -30.0f }, { "dcThreshold", 50.0f, 100.0f },
    };

    constexpr int blocks = 60, moveAt = 40;
    for (const auto& m : moves)
    {
        SCOPED_TRACE (::testing::Message() << m.id << " from " << m.from << " to " << m.to);
        const auto setting = [&] (float value)
        {
            return [&, value] (kwt7::test::LimiterFixture& f, int b)
            {
                if (b == 0)
                    set (f, m.id, value);
            };
        };
        const auto before = render (blocks, setting (m.from));
        const auto after = render (blocks, setting (m.to));
        const auto moved = render (blocks,
                                   [&] (kwt7::test::LimiterFixture& f, int b)
                                   {
                                       if (b == 0 || b == moveAt)
                                           set (f, m.id, b == 0 ? m.from : m.to);
                                   });

        const auto settled = (size_t) (20 * block), end = (size_t) (blocks * block);
        const float steady = std::max (largestStep (before.left, settled, end), largestStep (after.left, settled, end));
        EXPECT_LE (largestStep (moved.left, (size_t) (moveAt * block - 1), end), 1.1f * steady);
    }
}
