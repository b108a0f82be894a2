/*
 * Params tests check how normalised controls become engine values: the defaults, each control at
 * its ends, how the time-constant control snaps to six positions and the sidechain high-pass
 * coefficients. Each case starts from a default-constructed Params and applies one setParam at 48
 * kHz, so the cases are independent. db converts linear gain for comparison.
 */
#include <greylag/GreylagParams.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace greylag;

namespace
{
double db (double gain)
{
    // For example, a gain of 0.5 is about -6.02 dB.
    return 20.0 * std::log10 (gain);
}
} // namespace

TEST (Params, StartAtTheEnginesInitialValues)
{
    const Params p;
    EXPECT_NEAR (db (p.inputGain), -6.0, 1e-4);
    EXPECT_NEAR (db (p.makeup), 10.3, 1e-3);
    EXPECT_FALSE (p.active);
    EXPECT_TRUE (p.on);
    // The initial coefficients are those of time-constant position 1 and a 20 Hz detector at 48 kHz.
    Params q;
    q.setParam (paramId::timeConstant, 0.0, 48000.0);
    q.setParam (paramId::sidechainFilter, 0.0, 48000.0);
    EXPECT_EQ (q.attack, p.attack);
    EXPECT_EQ (q.release, p.release);
    EXPECT_EQ (q.detectorCoefficient, p.detectorCoefficient);
}

TEST (Params, MapNormalisedControls)
{
    struct Case
    {
        int id;
        double v;
        // Captureless lambdas convert to this function pointer, so the table can hold one reader
        // per field.
        double (*read) (const Params&);
        double expected;
        double tolerance;
    };
    // The last two rows show that the unused id and an unknown id 42 leave the defaults unchanged.
    const Case cases[] = {
        { paramId::inputGain, 0.0, [] (const Params& p) { return db (p.inputGain); }, -84.0, 1e-9 },
        { paramId::inputGain, 1.0, [] (const Params& p) { return db (p.inputGain); }, 12.0, 1e-9 },
        { paramId::threshold, 0.0, [] (const Params& p) { return (double) p.thresholdLevel; }, 1.0, 0.0 },
        { paramId::threshold, 1.0, [] (const Params& p) { return (double) p.thresholdLevel; }, 0.01, 1e-9 },
        { paramId::output, 0.0, [] (const Params& p) { return db (p.outputGain); }, -20.0, 1e-9 },
        { paramId::output, 1.0, [] (const Params& p) { return db (p.outputGain); }, 20.0, 1e-9 },
        { paramId::dcThreshold, 1.0, [] (const Params& p) { return (double) p.dcShare; }, 0.5, 0.0 },
        { paramId::mix, 0.3, [] (const Params& p) { return p.mix; }, 0.3, 0.0 },
        { paramId::on, 0.49, [] (const Params& p) { return p.on ? 1.0 : 0.0; }, 0.0, 0.0 },
        { paramId::on, 0.5, [] (const Params& p) { return p.on ? 1.0 : 0.0; }, 1.0, 0.0 },
        { paramId::externalSidechain, 0.5, [] (const Params& p) { return p.externalSidechain ? 1.0 : 0.0; }, 1.0, 0.0 },
        { paramId::unused, 1.0, [] (const Params& p) { return p.mix; }, 1.0, 0.0 },
        { 42, 1.0, [] (const Params& p) { return db (p.inputGain); }, db (Params().inputGain), 0.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh Params per case keeps earlier cases from affecting later ones.
        Params p;
        p.setParam (c.id, c.v, 48000.0);
        EXPECT_NEAR (c.read (p), c.expected, c.tolerance) << "id " << c.id << " v " << c.v;
    }
}

TEST (Params, TimeConstantPicksTheNearestPositionAndItsCoefficients)
{
    struct Case
    {
        double v;
        int position;
    };
    // Positions sit at v = 0, 0.2 … 1.0 and the nearest one wins (0.09 → 1, 0.11 → 2);
    // out-of-range values clamp, and NaN gives position 1.
    const Case cases[] = { { 0.0, 1 }, { 0.09, 1 }, { 0.11, 2 }, { 0.4, 3 },          { 0.8, 5 },
                           { 1.0, 6 }, { -3.0, 1 }, { 7.0, 6 },  { std::nan (""), 1 } };

    for (const auto& c : cases)
    {
        Params p;
        p.setParam (paramId::timeConstant, c.v, 48000.0);
        // tcTimes is indexed from 0, while positions count from 1.
        const auto& tc = tcTimes[(size_t) c.position - 1];
        EXPECT_EQ (p.attack, timeCoefficient (tc.attackMs, 48000.0)) << c.v;
        EXPECT_EQ (p.release, timeCoefficient (tc.releaseMs, 48000.0)) << c.v;
        EXPECT_EQ (p.twoStage, tc.twoStage) << c.v;
        // release2 is 0 for single-stage positions.
        EXPECT_EQ (p.release2, tc.twoStage ? timeCoefficient (tc.release2Ms, 48000.0) : 0.0f) << c.v;
    }

    // Both values equal exp(-1000/(ms·rate)): 0.2 ms at 48 kHz is 9.6 samples, and exp(-1/9.6) ≈
    // 0.90108.
    EXPECT_FLOAT_EQ (timeCoefficient (0.2f, 48000.0), 0.90107512f);
    EXPECT_FLOAT_EQ (timeCoefficient (300.0f, 48000.0), 0.99993056f);
}

TEST (Params, SidechainFilterSetsTheHighPassAndDetector)
{
    Params p;
    p.setParam (paramId::sidechainFilter, 0.5, 48000.0);
    // A 500 Hz high-pass: nothing at DC, unity at Nyquist.
    EXPECT_NEAR (p.b0 + p.b1 + p.b2, 0.0, 1e-12);
    // Gain at z = -1 with denominator 1 + a1·z⁻¹ + a2·z⁻²; it must be 1 at Nyquist.
    EXPECT_NEAR ((p.b0 - p.b1 + p.b2) / (1.0 - p.a1 + p.a2), 1.0, 1e-9);
    // The detector coefficient is the first-order bilinear form (k-1)/(k+1), with k computed at
    // 520 Hz.
    const double k = std::tan (std::numbers::pi * 520.0 / 48000.0);
    EXPECT_FLOAT_EQ (p.detectorCoefficient, (float) ((k - 1.0) / (k + 1.0)));
}
