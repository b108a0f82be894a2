// The quality settings through the plug-in: High keeps the tube stage's aliases out of the band
// without changing the sound below them, and the settings travel with the state but not with
// presets, compare or undo.

#include <tests/hw/ProcessorFixture.h>
#include <tests/support/ToneSpectrum.h>

#include <client/hw/processor/HwProbe.h>
#include <units/tamberlo/TamberloUnit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kelderwick;
using kwt7::test::LimiterFixture;

namespace
{
// A steady sine at -1 dBFS through the processor at +12 dB of input gain and threshold 0, in
// host blocks of 512; the last 65536 samples of the left output.
std::vector<double> drivenSine (double rate, double hz, hw::Quality quality)
{
    LimiterFixture f;
    f.processor->setPlayingQuality (quality);
    f.processor->prepareToPlay (rate, 512);
    f.param ("inputGain").setValueNotifyingHost (f.param ("inputGain").convertTo0to1 (12.0f));
    f.param ("threshold").setValueNotifyingHost (0.0f);
    // Time constant 3 (0.4 ms attack). At 1 and 2 (0.2 ms) the gain computer's rectifier, which
    // runs at the host's rate in both qualities, leaves a component of its own near -99 dBFS at
    // 44.1 kHz; this table is about the tube stage.
    f.param ("timeConstant").setValueNotifyingHost (f.param ("timeConstant").convertTo0to1 (2.0f));

    const int settle = (int) (2.0 * rate);
    const int length = settle + 65536;
    const double amplitude = std::pow (10.0, -1.0 / 20.0);
    std::vector<double> out;
    out.reserve ((size_t) length);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int start = 0; start < length; start += 512)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto v = (float) (amplitude * std::sin (2.0 * std::numbers::pi * hz * (start + i) / rate));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        f.processor->processBlock (buffer, f.midi);
        for (int i = 0; i < 512; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

std::vector<float> limiting()
{
    return { 1.0f, 0.5f, 0.4f, 1.0f, 0.5f, 0.0f, 0.5f };
}
} // namespace

TEST (ProcessorQuality, HighKeepsTheTubeStagesAliasesBelowTheGoal)
{
    struct Case
    {
        double rate, hz, goalDb;
    };
    constexpr Case cases[] = { { 44100.0, 7000.0, -100.0 },
                               { 44100.0, 15000.0, -90.0 },
                               { 48000.0, 7000.0, -100.0 },
                               { 48000.0, 15000.0, -90.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.hz) + " Hz sine");
        const auto standard = kwt7::test::toneSpectrum (drivenSine (c.rate, c.hz, hw::Quality::standard), c.rate,
                                                        c.hz, c.rate / 2.0);
        const auto high =
            kwt7::test::toneSpectrum (drivenSine (c.rate, c.hz, hw::Quality::high), c.rate, c.hz, c.rate / 2.0);

        EXPECT_GT (standard.loudestOtherDb, -60.0) << "Standard folds the stage's harmonics back";
        EXPECT_LE (high.loudestOtherDb, c.goalDb) << "at " << high.loudestOtherHz << " Hz";

        // The harmonics below 20 kHz are Standard's. Standard's limiter also hears its own
        // aliases, which at 15 kHz are loud enough to pull its gain down by half a decibel: the
        // fundamental may differ by that much, the harmonics against it by no more than 0.5 dB.
        ASSERT_EQ (high.harmonicDb.size(), standard.harmonicDb.size());
        ASSERT_FALSE (high.harmonicDb.empty());
        EXPECT_NEAR (high.harmonicDb[0], standard.harmonicDb[0], 0.6);
        for (size_t h = 1; h < high.harmonicDb.size(); ++h)
            if ((double) (h + 1) * c.hz < 20000.0 && standard.harmonicDb[h] > -100.0)
            {
                EXPECT_NEAR (high.harmonicDb[h] - high.harmonicDb[0], standard.harmonicDb[h] - standard.harmonicDb[0], 0.5)
                    << "harmonic " << h + 1;
            }
    }
}

TEST (ProcessorQuality, HighMeasuresAsStandardBelow16kHz)
{
    const auto unit = tamberlo::makeUnit();
    const auto standardTransfer = hw::TransferProbe::measure (unit, limiting(), 48000.0, {});
    const auto highTransfer = hw::TransferProbe::measure (unit, limiting(), 48000.0, {}, hw::Quality::high);
    ASSERT_EQ (highTransfer.size(), standardTransfer.size());
    for (size_t i = 0; i < highTransfer.size(); ++i)
        EXPECT_NEAR (highTransfer[i].second, standardTransfer[i].second, 0.1) << standardTransfer[i].first << " dBFS";

    const auto standardResponse = hw::ResponseProbe::measure (unit, limiting(), 48000.0, {}, 0.3);
    const auto highResponse = hw::ResponseProbe::measure (unit, limiting(), 48000.0, {}, 0.3, hw::Quality::high);
    ASSERT_EQ (highResponse.size(), standardResponse.size());
    for (size_t i = 0; i < highResponse.size(); ++i)
        if (standardResponse[i].first <= 16000.0f)
        {
            EXPECT_NEAR (highResponse[i].second, standardResponse[i].second, 0.1) << standardResponse[i].first << " Hz";
        }
}

TEST (ProcessorQuality, OfflineRendersTakeTheRenderSettingAndTheLatencyFollows)
{
    struct Case
    {
        hw::Quality playing;
        bool renderHigh, offline;
        int latency;
    };
    constexpr Case cases[] = {
        { hw::Quality::standard, false, false, 64 }, { hw::Quality::standard, true, false, 64 },
        { hw::Quality::standard, true, true, 112 },  { hw::Quality::high, false, true, 112 },
        { hw::Quality::high, false, false, 112 },
    };
    for (const auto& c : cases)
    {
        LimiterFixture f;
        f.processor->setPlayingQuality (c.playing);
        f.processor->setRenderHigh (c.renderHigh);
        f.processor->setNonRealtime (c.offline);
        f.processor->prepareToPlay (48000.0, 512);
        EXPECT_EQ (f.processor->getLatencySamples(), c.latency);
        f.block();
        EXPECT_EQ (f.processor->getPort().latencySamples(), c.latency);
    }
}

TEST (ProcessorQuality, SettingsTravelWithTheStateButNotWithPresetsCompareOrUndo)
{
    LimiterFixture f;
    f.processor->setPlayingQuality (hw::Quality::high);
    f.processor->setRenderHigh (true);

    // Presets, A/B and undo move parameters only.
    f.processor->selectCompareSlot (hw::Processor::Slot::B);
    f.turn ("threshold", 0.7f);
    f.processor->getUndoHistory().undo();
    f.processor->resetToDefaults();
    f.processor->selectCompareSlot (hw::Processor::Slot::A);
    EXPECT_EQ (f.processor->getPlayingQuality(), hw::Quality::high);
    EXPECT_TRUE (f.processor->getRenderHigh());

    juce::MemoryBlock state;
    f.processor->getStateInformation (state);
    LimiterFixture restored;
    restored.processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.processor->getPlayingQuality(), hw::Quality::high);
    EXPECT_TRUE (restored.processor->getRenderHigh());

    // A state from before the settings existed plays and renders in Standard.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    xml->deleteAllChildElementsWithTagName ("HW_SETTINGS");
    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary (*xml, old);
    restored.processor->setStateInformation (old.getData(), (int) old.getSize());
    EXPECT_EQ (restored.processor->getPlayingQuality(), hw::Quality::standard);
    EXPECT_FALSE (restored.processor->getRenderHigh());
}
