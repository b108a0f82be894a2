/*
 * Tests hw::UnitLayer, which applies a unit table's static gain and a first-order high-pass
 * coupling per channel after prepare sets the sample rate. Test tones are sines of amplitude 0.5,
 * and peakDb measures their level relative to that amplitude. The Tamberlo table gives real gains
 * and corners. Those corners are checked against the expected attenuation and, sample for sample,
 * against JUCE's filter. Reference mode, an empty table, and nominal or unknown units must leave
 * the signal bit-identical.
 */
#include <client/hw/processor/HwUnitLayer.h>
#include <units/tamberlo/TamberloUnitTable.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace kelderwick;

namespace
{
// Builds a sine of amplitude 0.5, so a signal that passes unchanged measures 0 dB in peakDb.
std::vector<float> tone (double hz, double sampleRate, int length)
{
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (float) (0.5 * std::sin (2.0 * std::numbers::pi * hz * i / sampleRate));
    return s;
}

// Measures the peak from the sample index from onward, which skips the filter's settling time.
// Example: a peak of 0.25 gives 20 log10(0.5) = -6.02 dB.
double peakDb (const std::vector<float>& s, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < s.size(); ++i)
        p = std::max (p, std::fabs (s[i]));
    return 20.0 * std::log10 (p / 0.5);
}

// A table holding only the limiter's coupling entry, with the right channel's corner given.
struct CouplingOnly
{
    unit::Table::Entry entry;
    unit::Table table;

    // The three rows all set the same field. The first two give a corner of 2.5 Hz and the last
    // gives rightCornerHz.
    explicit CouplingOnly (double rightCornerHz)
        : entry { "output_coupling", "static.lf", "test",
                  "coupling",        5,           { { 0, 2.5, 0, 0 }, { 0, 2.5, 0, 0 }, { 0, rightCornerHz, 0, 0 } } },
          table { "Test", &entry, 1, false }
    {
    }
};
} // namespace

TEST (UnitLayer, LimiterUnitHasItsStaticGainAndCouplingCorners)
{
    hw::UnitLayer layer (unit::tables::Tamberlo::table);
    layer.prepare (48000.0);

    // The table's static gain is -0.014 dB on each channel, and it is read back from the linear
    // gain.
    EXPECT_NEAR (20.0 * std::log10 (layer.getLeftGain()), -0.014, 1e-12);
    EXPECT_NEAR (20.0 * std::log10 (layer.getRightGain()), -0.014, 1e-12);
    EXPECT_EQ (layer.getLeftCornerHz(), 2.4962);
    EXPECT_EQ (layer.getRightCornerHz(), 2.4665);
    EXPECT_TRUE (layer.isCouplingOn());

    // In the pass band only the static gain remains; at its corner the coupling is 3 dB down.
    const double rate = 48000.0;
    // The 1 kHz tone runs for 2 s and the tones at the left corner run for 8 s, because a 2.5 Hz
    // high-pass settles slowly.
    auto mid = tone (1000.0, rate, 2 * 48000), left = tone (2.4962, rate, 8 * 48000), right = left;
    // A null right pointer processes the left channel alone.
    layer.process (mid.data(), nullptr, (int) mid.size());
    EXPECT_NEAR (peakDb (mid, 48000), -0.014, 0.002);

    // Clears the filter memories so the 1 kHz run leaves no trace in the corner measurement.
    layer.reset();
    layer.process (left.data(), right.data(), (int) left.size());
    // At its own corner a first-order high-pass is down 3.0103 dB, and the static gain adds -0.014
    // dB. The first 4 s are skipped for settling.
    EXPECT_NEAR (peakDb (left, 4 * 48000), -3.0103 - 0.014, 0.05);
    EXPECT_LT (peakDb (right, 4 * 48000), -2.9); // a lower corner: a little less loss
    EXPECT_GT (peakDb (right, 4 * 48000), -3.0);
}

// The coupling runs JUCE's first-order high-pass arithmetic, sample for sample.
TEST (UnitLayer, CouplingMatchesJucesFilter)
{
    // The layer is not reset after prepare, so its filter starts from zero state just as the fresh
    // JUCE filter below does.
    hw::UnitLayer layer (unit::tables::Tamberlo::table);
    layer.prepare (44100.0);
    auto left = tone (40.0, 44100.0, 3000), right = left;
    const auto original = left;
    layer.process (left.data(), right.data(), 3000);

    juce::dsp::IIR::Filter<double> filter (
        juce::dsp::IIR::Coefficients<double>::makeFirstOrderHighPass (44100.0, 2.4962));
    for (size_t i = 0; i < original.size(); ++i)
        ASSERT_EQ (left[i], (float) (filter.processSample (original[i]) * layer.getLeftGain())) << i;
}

TEST (UnitLayer, ReferenceModeLeavesTheSignalExactlyAlone)
{
    hw::UnitLayer layer (unit::tables::Tamberlo::table);
    layer.prepare (44100.0);
    layer.setReference (true);
    const auto original = tone (30.0, 44100.0, 2048);
    auto left = original, right = original;
    layer.process (left.data(), right.data(), 2048);
    EXPECT_EQ (left, original);
    EXPECT_EQ (right, original);
}

TEST (UnitLayer, IdentityCases)
{
    // A table with no entries, so the layer has nothing to apply.
    const unit::Table empty { "Empty", nullptr, 0, false };
    const CouplingOnly oneCornerZero (0.0);

    struct Case
    {
        const char* name;
        const unit::Table& table;
        int unit;
    };
    const Case cases[] = {
        { "no gain or coupling entries", empty, 1 },
        { "unit 0 is the nominal unit", unit::tables::Tamberlo::table, 0 },
        { "unit 4 does not exist", unit::tables::Tamberlo::table, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hw::UnitLayer layer (c.table);
        // The unit is chosen before prepare runs, in every case.
        layer.unit = c.unit;
        layer.prepare (48000.0);
        EXPECT_FALSE (layer.isCouplingOn());
        // Every row of every entry must resolve to the identity value for that entry's mode.
        for (int e = 0; e < c.table.count; ++e)
            for (int row = 0; row < 3; ++row)
                EXPECT_EQ (layer.value (e, row), unit::identityFor (c.table.entries[e].mode));

        const auto original = tone (5.0, 48000.0, 4096);
        auto left = original, right = original;
        layer.process (left.data(), right.data(), 4096);
        EXPECT_EQ (left, original);
        EXPECT_EQ (right, original);
    }

    // A corner of 0 on one channel turns the coupling off on both.
    hw::UnitLayer layer (oneCornerZero.table);
    layer.prepare (48000.0);
    // The left corner is still reported as 2.5 Hz, yet the zero corner on the right turns coupling
    // off on both channels.
    EXPECT_EQ (layer.getLeftCornerHz(), 2.5);
    EXPECT_FALSE (layer.isCouplingOn());
}
