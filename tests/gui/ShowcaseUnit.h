#pragma once

#include "tests/gui/FaceTestSupport.h"

#include "client/hw/displays/HwDisplayUnit.h"
#include "units/tamberlo/TamberloUnit.h"

namespace kelderwick::test
{

// The limiter with a face description that shows the displays it does not ship with: EQ bands
// on its sidechain filter and output, and two response parts for the process curve: the output
// at its lowest (-20 dB) and the dry path alone.
inline hw::UnitSpec showcaseUnit (std::vector<hw::DisplayKind> kinds)
{
    auto unit = tamberlo::makeUnit();
    unit.face.displays = std::move (kinds);

    hw::FaceSpec::EqBand sidechain;
    sidechain.name = "Sidechain";
    sidechain.nodeLabel = "SC";
    sidechain.colour = 0xFF6FC3DF;
    sidechain.frequencyParam = "scFilter";
    sidechain.gainParam = "output";
    hw::FaceSpec::EqBand air;
    air.name = "Air";
    air.nodeLabel = "A";
    air.colour = 0xFFE9B44C;
    air.fixedFrequencyHz = 8000.0f;
    unit.face.eqBands = { sidechain, air };

    unit.face.eqRangeDb = 24.0f;
    unit.face.responseParts = { { "Output", { "output" }, { { "OUT", 100.0f, 10000.0f, false } } },
                                { "Dry", { "mix" }, { { "TUBES", 20.0f, 20000.0f, true } } } };
    unit.face.responseSeconds = 0.05f;
    return unit;
}

inline const std::vector<hw::DisplayKind> signalKinds { hw::DisplayKind::waveform, hw::DisplayKind::waveshaper,
                                                        hw::DisplayKind::harmonicBars, hw::DisplayKind::harmonics,
                                                        hw::DisplayKind::stereoScope };
inline const std::vector<hw::DisplayKind> responseKinds { hw::DisplayKind::eqCurve, hw::DisplayKind::processCurve };

// A processor of the showcase unit, prepared at 48 kHz, with what a display strip needs.
struct ShowcaseFixture
{
    explicit ShowcaseFixture (std::vector<hw::DisplayKind> kinds)
        : processor (std::make_unique<hw::Processor> (showcaseUnit (std::move (kinds))))
    {
        processor->prepareToPlay (48000.0, 512);
        hw::loadBrandTypefaces (theme);
        lookAndFeel = std::make_unique<hw::LookAndFeel> (theme);
        layout = hw::FaceLayout::forUnit (processor->getSpec());
    }

    std::unique_ptr<hw::DisplayUnit> strip()
    {
        auto unit = std::make_unique<hw::DisplayUnit> (*processor, host, *lookAndFeel, layout,
                                                       processor->getSpec().face.displays);
        unit->setBounds (0, 0, 1152, juce::roundToInt (unit->preferredHeight()));
        return unit;
    }

    template <typename DisplayType>
    static DisplayType* find (const hw::DisplayUnit& unit)
    {
        for (const auto& display : unit.displays)
            if (auto* found = dynamic_cast<DisplayType*> (display.get()))
                return found;
        return nullptr;
    }

    // Blocks of a stereo signal (left, right as functions of the sample index) through the
    // processor, with the strip fed as the editor's 30 Hz tick would feed it.
    template <typename Left, typename Right>
    void run (hw::DisplayUnit& unit, hw::UiFeedCollector& collector, double seconds, Left&& left, Right&& right)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        collector.collect (true, 48000.0);
        for (int b = 0; b < (int) (seconds * 48000.0 / 512.0); ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                buffer.setSample (0, i, left (sample));
                buffer.setSample (1, i, right (sample));
                ++sample;
            }
            processor->processBlock (buffer, midi);
            if (b % 3 == 2)
            {
                auto feed = collector.collect (true, 48000.0);
                feed.dt = 1.0f / 30.0f;
                unit.feed (feed);
            }
        }
    }

    std::unique_ptr<hw::Processor> processor;
    hw::Theme theme = hw::Theme::fromJson ({});
    std::unique_ptr<hw::LookAndFeel> lookAndFeel;
    hw::FaceLayout layout;
    StubHost host;
    long sample = 0;
};

} // namespace kelderwick::test
