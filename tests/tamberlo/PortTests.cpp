#include <units/tamberlo/TamberloPort.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tamberlo;

namespace
{
// Normalised values in the unit's order: input gain, threshold, time constant, mix, output,
// sidechain filter, DC threshold.
std::vector<float> defaults()
{
    return { 78.0f / 96.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f };
}

std::vector<float> sine (double hz, float amplitude, int n, double rate = 48000.0)
{
    std::vector<float> s ((size_t) n);
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * i / rate);
    return s;
}

float peak (const std::vector<float>& s, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < s.size(); ++i)
        p = std::max (p, std::fabs (s[i]));
    return p;
}
} // namespace

TEST (TamberloPort, MapsControlsWithThisUnitsDeviations)
{
    struct Case
    {
        bool reference;
        float threshold, scFilter, dc;
        float expectedLevel; // engine threshold level
        bool expectedFilterOn;
        float expectedDcShare;
    };
    const Case cases[] = {
        // -0.004 steps on the 0..20 scale; the sidechain filter scaled by 0.99197; DC by 1.01952.
        { false, 0.5f, 0.5f, 0.5f, (float) std::pow (10.0, -2.0 * (9.996 / 20.0)), true,
          (float) (0.5 * 0.5 * 1.01952) },
        { false, 0.0f, 0.0f, 1.0f, 1.0f, false, 0.5f }, // clamped at both ends; 0 stays off
        { true, 0.5f, 0.5f, 0.5f, 0.1f, true, 0.25f },  // the nominal unit: no deviations
    };

    for (const auto& c : cases)
    {
        TamberloPort port;
        port.setReference (c.reference);
        port.prepare (48000.0, 256);
        auto values = defaults();
        values[1] = c.threshold;
        values[5] = c.scFilter;
        values[6] = c.dc;
        port.apply (values.data());

        const auto& p = port.getParams();
        EXPECT_TRUE (p.active);
        EXPECT_FLOAT_EQ (p.thresholdLevel, c.expectedLevel);
        EXPECT_EQ (p.sidechainFilterOn, c.expectedFilterOn);
        EXPECT_FLOAT_EQ (p.dcShare, c.expectedDcShare);
        if (c.scFilter > 0.0f)
        {
            EXPECT_NEAR (p.sidechainFilterControl, c.reference ? 0.5 : 0.5 * 0.99197, 1e-7);
        }
    }
}

TEST (TamberloPort, LatencyIs64AtEveryRateAndProcessingBeforeApplyDoesNotLimit)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0, 32000.0 })
    {
        TamberloPort port;
        port.prepare (rate, 512);
        EXPECT_EQ (port.latencySamples(), 64);
    }

    TamberloPort port;
    port.prepare (48000.0, 512);
    auto left = sine (1000.0, 0.9f, 48000), right = left;
    port.process (left.data(), right.data(), (int) left.size());
    EXPECT_EQ (port.gainReductionDb(), 0.0f);
    EXPECT_GT (peak (left, 24000), 0.3f);
}

TEST (TamberloPort, ReportsGainReductionAndWorksInPieces)
{
    TamberloPort port;
    port.prepare (48000.0, 100);
    auto values = defaults();
    values[1] = 1.0f;
    port.apply (values.data());
    auto left = sine (1000.0, 0.9f, 48000), right = left;
    port.process (left.data(), right.data(), (int) left.size()); // far longer than 100
    EXPECT_LT (port.gainReductionDb(), -10.0f);
    EXPECT_GE (port.gainReductionDb(), -120.0f);
}

// The unit layer's gain and coupling act after the engine; the nominal unit has neither.
TEST (TamberloPort, ReferenceModeSkipsTheUnitLayer)
{
    std::vector<float> outputs[2];
    for (bool reference : { false, true })
    {
        TamberloPort port;
        port.setReference (reference);
        EXPECT_EQ (port.isReference(), reference);
        port.prepare (48000.0, 512);
        auto values = defaults();
        values[3] = 0.0f; // dry only: the engine adds nothing but delay and its DC blocker
        port.apply (values.data());
        auto left = sine (1000.0, 0.5f, 48000), right = left;
        port.process (left.data(), right.data(), (int) left.size());
        outputs[reference ? 1 : 0] = left;
    }
    const double ratioDb = 20.0 * std::log10 (peak (outputs[0], 24000) / peak (outputs[1], 24000));
    EXPECT_NEAR (ratioDb, -0.014, 0.002);
}

TEST (TamberloPort, ReconfigureKeepsLargerBuffersAndStopRestsTheControls)
{
    TamberloPort port;
    port.prepare (48000.0, 1024);
    port.reconfigure (96000.0, 64);
    auto left = sine (1000.0, 0.5f, 4096), right = left;
    port.process (left.data(), right.data(), 4096);

    port.apply (defaults().data());
    port.stop();
    const auto& p = port.getParams();
    EXPECT_FLOAT_EQ (p.thresholdLevel, 0.1f);
    EXPECT_FLOAT_EQ (p.attack, (float) std::exp (-1.0 / (0.0004 * 96000.0)));
    EXPECT_FLOAT_EQ (p.release, (float) std::exp (-1.0 / (2.0 * 96000.0)));
    EXPECT_FALSE (p.twoStage);
}

// Unchanged controls are not worked out again, but whatever replaced their coefficients (the
// rest state, another rate) is undone by the next apply of the same controls.
TEST (TamberloPort, SameControlsAgainRestoreTheirCoefficientsAfterRestOrRateChange)
{
    TamberloPort port;
    port.prepare (48000.0, 64);
    auto controls = defaults();
    controls[1] = 0.4f;  // threshold
    controls[2] = 0.8f;  // two-stage time constant
    controls[5] = 0.12f; // sidechain filter
    port.apply (controls.data());
    const auto applied = port.getParams();

    port.stop();
    port.apply (controls.data());
    const auto& p = port.getParams();
    EXPECT_EQ (p.thresholdLevel, applied.thresholdLevel);
    EXPECT_EQ (p.attack, applied.attack);
    EXPECT_EQ (p.release, applied.release);
    EXPECT_EQ (p.detectorCoefficient, applied.detectorCoefficient);
    EXPECT_TRUE (p.twoStage);

    port.reconfigure (96000.0, 64);
    port.apply (controls.data());
    EXPECT_NE (p.attack, applied.attack);
    EXPECT_NE (p.b0, applied.b0);
    EXPECT_EQ (p.thresholdLevel, applied.thresholdLevel);
}
