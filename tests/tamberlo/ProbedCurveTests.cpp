#include <client/hw/processor/HwProbe.h>
#include <greylag/GreylagKernels.h>
#include <units/tamberlo/TamberloUnit.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace kelderwick::hw;

namespace
{
// Normalised values in the unit's order: input gain, threshold, time constant, mix, output,
// sidechain filter, DC threshold.
std::vector<float> defaults()
{
    return { 78.0f / 96.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.5f };
}

// The curve's level at hz, linear in log frequency between its points.
float levelAt (const Curve& curve, double hz)
{
    for (size_t i = 1; i < curve.size(); ++i)
    {
        if (curve[i].first >= hz)
        {
            const auto [f0, d0] = curve[i - 1];
            const auto [f1, d1] = curve[i];
            const double t = std::log (hz / f0) / std::log ((double) f1 / f0);
            return (float) (d0 + t * (d1 - d0));
        }
    }
    return curve.back().second;
}
} // namespace

TEST (TamberloProbes, TransferCurveLimitsAtThresholdTenAndStaysNearUnityAtZero)
{
    const auto unit = tamberlo::makeUnit();
    struct Case
    {
        float threshold; // normalised
        float lowestTopSlope, highestTopSlope;
    };
    const Case cases[] = { { 0.0f, 0.9f, 1.05f }, { 1.0f, 0.0f, 0.2f } };

    for (const auto& c : cases)
    {
        auto values = defaults();
        values[1] = c.threshold;
        const auto curve = TransferProbe::measure (unit, values, 48000.0, {});
        ASSERT_EQ (curve.size(), 21u);

        // Output slope over the top 6 dB of input.
        const auto top = curve[20], below = curve[18];
        const float slope = (top.second - below.second) / (top.first - below.first);
        EXPECT_GE (slope, c.lowestTopSlope) << c.threshold;
        EXPECT_LE (slope, c.highestTopSlope) << c.threshold;

        // Quiet levels pass at unity either way.
        for (size_t i = 0; i < 7; ++i)
            EXPECT_NEAR (curve[i].second, curve[i].first, 0.2f) << c.threshold << " " << curve[i].first;
    }
}

TEST (TamberloProbes, ResponseFollowsTheKernelTableWithinHalfADecibel)
{
    const auto unit = tamberlo::makeUnit();
    for (double rate : { 44100.0, 48000.0 })
    {
        const auto* kernel = greylag::findTabled (rate);
        ASSERT_NE (kernel, nullptr);
        const auto curve = ResponseProbe::measure (unit, defaults(), rate, {}, 0.3);
        ASSERT_EQ (curve.size(), 241u);

        // The curve starts at 20 Hz; the table's 5 and 10 Hz points lie below it.
        for (size_t i = 0; i < greylag::kResponseHz.size(); ++i)
        {
            const double hz = greylag::kResponseHz[i];
            if (hz < 20.0)
                continue;
            EXPECT_NEAR (levelAt (curve, hz), kernel->responseDb[i], 0.5) << rate << " Hz rate, " << hz << " Hz";
        }
        EXPECT_NEAR (levelAt (curve, 1250.0), 0.0, 0.1) << rate;
    }
}

TEST (TamberloProbes, HarmonicDistortionRisesWithInputGain)
{
    const auto unit = tamberlo::makeUnit();
    float previous = -1.0f;
    for (float gainDb : { -24.0f, -12.0f, -6.0f, 0.0f, 6.0f, 12.0f })
    {
        auto values = defaults();
        values[0] = (gainDb + 84.0f) / 96.0f;
        const auto capture = SineProbe::measure (unit, values, 48000.0, false, {});
        EXPECT_GT (capture.thdPercent, previous) << gainDb;
        previous = capture.thdPercent;
    }
    EXPECT_GT (previous, 1.0f);
}
