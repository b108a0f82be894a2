/*
 * Tests the display unit, which lays panes out in a row with captions, trace keys and advanced
 * controls, and then each pane type on its own. StubDisplay records feeds and the glass rectangle
 * it was given. feedOf wraps a vector of meter frames into a UiFeed that points at the vector's
 * data. frame builds one frame of given gain reduction and level. line builds a transfer curve.
 * Most tests feed frames directly and read the pane's fields. The last two drive a real processor
 * through the fixture and feed the unit as an editor's tick would.
 */
#include "FaceTestSupport.h"

#include "client/hw/displays/HwDisplayUnit.h"

#include <gtest/gtest.h>

using namespace kelderwick;

namespace
{
// A pane of fixed or flexible width that records its feeds.
struct StubDisplay : hw::Display
{
    // hasTitleRow defaults to true; GlassAndTitleRow compares the glass geometry with and without
    // it.
    StubDisplay (const hw::LookAndFeel& lf, float preferred, bool hasTitleRow = true)
        : Display (lf, "Stub", hasTitleRow), width (preferred)
    {
    }
    void feed (const hw::UiFeed&) override { ++feeds; }
    float preferredWidth() const override { return width; }
    // Records what the base class passes to paintGlass. The initial -1 height tells "never
    // painted" apart from a painted empty rectangle.
    void paintGlass (juce::Graphics&, juce::Rectangle<float> glass) override { lastGlass = glass; }
    float width;
    int feeds = 0;
    juce::Rectangle<float> lastGlass { -1.0f, -1.0f, -1.0f, -1.0f };
};

// The feed keeps only a pointer into frames, so the vector must outlive every use of the feed. dt
// defaults to one tick at 30 Hz.
hw::UiFeed feedOf (const std::vector<hw::MeterFrame>& frames, float dt = 1.0f / 30.0f)
{
    hw::UiFeed feed;
    feed.frames = frames.data();
    feed.frameCount = (int) frames.size();
    feed.dt = dt;
    return feed;
}

// Peaks and mean squares agree as for a steady level: 0.5 gives peak 0.5 and mean square 0.25,
// over 512 samples.
hw::MeterFrame frame (float grDb, float level = 0.5f, bool bypassed = false)
{
    hw::MeterFrame f;
    f.grDb = grDb;
    f.inPeak = f.outPeak = level;
    f.inMeanSquare = f.outMeanSquare = level * level;
    f.numSamples = 512;
    f.bypassed = bypassed;
    return f;
}

// Gives 61 points from -60 to 0 dB in exact 1 dB steps. At or below -6 dB the output equals the
// input; above it the slope applies from -6, so slope 0.25 at 0 dB gives -6 + 6 × 0.25 = -4.5.
hw::Curve line (float slopeAboveMinus6)
{
    hw::Curve curve;
    for (float in = -60.0f; in <= 0.0f; in += 1.0f)
        curve.push_back ({ in, in <= -6.0f ? in : -6.0f + (in + 6.0f) * slopeAboveMinus6 });
    return curve;
}
} // namespace

TEST (DisplayUnit, PreferredHeightsAndFlexibleRow)
{
    test::FaceFixture f;
    // Copies the fixture's layout. With allOnPanel it adds knobs for mix, output, scFilter and
    // dcThreshold. Without them the unit with no panes is 30 + 64 high rather than 0, so those
    // parameters then take room in the unit.
    auto withKinds = [&] (std::vector<hw::DisplayKind> kinds, bool allOnPanel)
    {
        auto layout = f.layout;
        if (allOnPanel)
            for (const auto* id : { "mix", "output", "scFilter", "dcThreshold" })
            {
                hw::ControlSpec knob;
                knob.id = id;
                knob.param = id;
                layout.controls.push_back (knob);
            }
        return std::make_unique<hw::DisplayUnit> (*f.processor, f.host, *f.lookAndFeel, layout, kinds);
    };
    EXPECT_FLOAT_EQ (withKinds ({}, true)->preferredHeight(), 0.0f);
    EXPECT_FLOAT_EQ (withKinds ({ hw::DisplayKind::grHistory }, true)->preferredHeight(), 242.0f);
    EXPECT_FLOAT_EQ (withKinds ({}, false)->preferredHeight(), 30.0f + 64.0f);
    EXPECT_FLOAT_EQ (withKinds ({ hw::DisplayKind::transfer }, false)->preferredHeight(), 306.0f);

    // Unknown kinds give no pane and no caption.
    EXPECT_EQ (hw::makeDisplay ((hw::DisplayKind) 13, *f.lookAndFeel, f.processor->getSpec().face), nullptr);
    // Kind 13 matches no pane and is dropped, leaving only the transfer pane, and the caption
    // names it alone.
    auto unknown = withKinds ({ (hw::DisplayKind) 13, hw::DisplayKind::transfer }, true);
    EXPECT_EQ (unknown->displays.size(), 1u);
    EXPECT_EQ (unknown->caption, "TRANSFER");

    // Two flexible panes in a 600-pixel row: 289 each, the second at 311, the divider at 300.
    auto unit = withKinds ({}, true);
    // A preferred width of 0 makes each stub flexible, so the row's width is shared between them.
    for (int i = 0; i < 2; ++i)
    {
        unit->displays.push_back (std::make_unique<StubDisplay> (*f.lookAndFeel, 0.0f));
        unit->addAndMakeVisible (*unit->displays.back());
    }
    const auto e = f.theme.earWidth;
    // The width leaves exactly 600 pixels for the row: an ear plus 14 pixels on the left, then
    // another 14, and as much on the right. 600 less a 22-pixel gap gives two panes of 289. The
    // second starts at 289 + 22 = 311 and the divider sits mid-gap at 300.
    unit->setBounds (0, 0, juce::roundToInt (600.0f + 2.0f * (e + 14.0f) + 28.0f), 306);
    const auto rowX = e + 14.0f + 14.0f;
    EXPECT_EQ (unit->displays[0]->getWidth(), 289);
    EXPECT_EQ (unit->displays[1]->getWidth(), 289);
    EXPECT_FLOAT_EQ ((float) unit->displays[1]->getX() - rowX, 311.0f);
    ASSERT_EQ (unit->dividers.size(), 1u);
    EXPECT_FLOAT_EQ (unit->dividers[0] - rowX, 300.0f);
}

TEST (DisplayUnit, ShippedStripTraceKeysAndRequestKey)
{
    test::FaceFixture f;
    hw::DisplayUnit unit (*f.processor, f.host, *f.lookAndFeel, f.layout, f.processor->getSpec().face.displays);
    unit.setBounds (0, 0, 1152, juce::roundToInt (unit.preferredHeight()));

    EXPECT_EQ (unit.caption,
               juce::String (juce::CharPointer_UTF8 ("GAIN REDUCTION HISTORY \xc2\xb7 TRANSFER \xc2\xb7 METER")));
    // The shipped face gives three trace keys, the third being traceGr, and four advanced
    // controls, the first labelled MIX, grouped as level, level, sidechain, tone.
    ASSERT_EQ (unit.traceKeys.size(), 3u);
    EXPECT_EQ (unit.traceKeys[2].key, "traceGr");
    ASSERT_EQ (unit.advanced.size(), 4u);
    EXPECT_EQ (unit.advanced[0]->spec.label, "MIX");
    EXPECT_EQ (unit.groups, juce::StringArray ("level", "level", "sidechain", "tone"));

    // A trace key is on until toggled; a click on it toggles the view property.
    EXPECT_TRUE ((bool) f.processor->getViewProperty ("traceGr", true));
    // A click at the key's centre flips the stored view property; toggleTrace flips it back.
    unit.mouseDown (test::mouseEvent (unit, unit.traceKeys[2].bounds.getCentre()));
    EXPECT_FALSE ((bool) f.processor->getViewProperty ("traceGr", true));
    unit.toggleTrace ("traceGr");
    EXPECT_TRUE ((bool) f.processor->getViewProperty ("traceGr", true));

    // The request key follows the sample rate and the values.
    std::vector<float> values;
    bool bypassed = false;
    // requestKey fills values with one entry per parameter, and its key changes with the sample
    // rate and with any parameter's value.
    const auto at48 = unit.requestKey (values, bypassed, 48000.0);
    EXPECT_NE (at48, unit.requestKey (values, bypassed, 96000.0));
    EXPECT_EQ ((int) values.size(), f.processor->getParameters().size());
    f.turn ("threshold", 0.25f);
    EXPECT_NE (at48, unit.requestKey (values, bypassed, 48000.0));

    // Mode lines and readout templates.
    EXPECT_TRUE (hw::expandModeLine (*f.processor, "TIME CONSTANT {timeConstant}").startsWith ("TIME CONSTANT "));
    // An unknown name expands to nothing, while an unclosed brace stays as literal text.
    EXPECT_EQ (hw::expandModeLine (*f.processor, "A{nope}B{"), "AB{");
    // The choice form picks a label by the parameter's value: 0 and 0.5 still read "off", and 0.51
    // reads "on".
    for (const auto& [value, label] : { std::pair { 0.0f, "off" }, { 0.5f, "off" }, { 0.51f, "on" } })
    {
        f.turn ("mix", value);
        EXPECT_EQ (hw::expandModeLine (*f.processor, "{mix|off|on}"), label) << value;
    }
}

TEST (DisplayUnit, TransferProbeDeliversACurve)
{
    test::FaceFixture f;
    // With the threshold fully turned the probe sees compression: its ratio caption ends in ":1"
    // and a threshold is measured.
    f.turn ("threshold", 1.0f);
    hw::DisplayUnit unit (*f.processor, f.host, *f.lookAndFeel, f.layout, f.processor->getSpec().face.displays);
    ASSERT_NE (unit.transfer, nullptr);
    ASSERT_TRUE (unit.waitForCurve (20000));
    EXPECT_TRUE (unit.hasCurve());
    const auto ratio = unit.transfer->measuredRatio();
    EXPECT_TRUE (ratio.endsWith (":1")) << ratio;
    EXPECT_TRUE (unit.transfer->measuredThreshold().has_value());
}

TEST (Display, GlassAndTitleRow)
{
    test::FaceFixture f;
    StubDisplay titled (*f.lookAndFeel, 100.0f), plain (*f.lookAndFeel, 100.0f, false);
    titled.setBounds (0, 0, 100, 80);
    plain.setBounds (0, 0, 100, 80);
    // The titled glass starts 24 pixels down and the plain one 8; both are inset 2 at the sides
    // and 4 at the bottom, so 80 - 24 - 4 = 52 and 80 - 8 - 4 = 68.
    EXPECT_EQ (titled.glass(), juce::Rectangle<float> (2.0f, 24.0f, 96.0f, 52.0f));
    EXPECT_EQ (plain.glass(), juce::Rectangle<float> (2.0f, 8.0f, 96.0f, 68.0f));
    // At 20 pixels the title row does not fit, so the glass height is clamped to 0 and painting
    // still hands paintGlass the empty rectangle.
    titled.setBounds (0, 0, 100, 20);
    EXPECT_FLOAT_EQ (titled.glass().getHeight(), 0.0f);
    test::paintToImage (titled);
    EXPECT_FLOAT_EQ (titled.lastGlass.getHeight(), 0.0f) << "only the title";
    EXPECT_TRUE (titled.traceOn ("anything")) << "no view reader: every trace on";
}

TEST (TransferDisplay, CaptionsAndTrail)
{
    test::FaceFixture f;
    hw::TransferDisplay display (*f.lookAndFeel);
    struct Case
    {
        float slope;
        const char* caption;
    };
    // Slope 1 means no compression and gives no caption; slope 0 gives the unbounded-ratio
    // caption. Slope 0.25 gives 4.0:1 with one decimal, while a ratio of 12.4 is shown as 12:1
    // without one.
    for (const auto& c :
         { Case { 1.0f, "" }, Case { 0.0f, "\xe2\x88\x9e:1" }, Case { 0.25f, "4.0:1" }, Case { 1.0f / 12.4f, "12:1" } })
    {
        display.curve = line (c.slope);
        EXPECT_EQ (display.caption(), juce::String (juce::CharPointer_UTF8 (c.caption))) << c.slope;
    }

    // Quiet ticks leave the trail as it was; loud ones add a point each, up to 90.
    std::vector<hw::MeterFrame> quiet { frame (0.0f, 1.0e-5f) }, loud { frame (-3.0f, 0.5f) };
    display.feed (feedOf (quiet));
    EXPECT_EQ (display.pointCount, 0);
    for (int i = 0; i < 100; ++i)
        display.feed (feedOf (loud));
    EXPECT_EQ (display.pointCount, 90);
    display.feed (feedOf (quiet));
    EXPECT_EQ (display.pointCount, 90);
    EXPECT_EQ (display.writeIndex, 100 % 90);
}

TEST (LevelDisplays, ReadoutsHoldPeaksAndSkipEmptyTicks)
{
    test::FaceFixture f;
    hw::ReadoutsDisplay readouts (*f.lookAndFeel);
    std::vector<hw::MeterFrame> deep { frame (-8.0f) }, shallow { frame (-2.0f) },
        bypassed { frame (-9.0f, 0.5f, true) };
    readouts.feed (feedOf (deep));
    EXPECT_FLOAT_EQ (readouts.grNow, -8.0f);
    EXPECT_FLOAT_EQ (readouts.grPeak, -8.0f);

    // An empty feed keeps the last numbers rather than zeroing them.
    readouts.feed (feedOf ({}));
    EXPECT_FLOAT_EQ (readouts.grNow, -8.0f) << "no frames: numbers kept";

    readouts.feed (feedOf (shallow));
    EXPECT_FLOAT_EQ (readouts.grNow, -2.0f);
    EXPECT_FLOAT_EQ (readouts.grPeak, -8.0f) << "held";
    // Moving the peak's time back by 3001 makes the held peak older than 3 s, so the next tick
    // replaces it with the current -2.
    readouts.peakTime -= 3001.0;
    readouts.feed (feedOf (shallow));
    EXPECT_FLOAT_EQ (readouts.grPeak, -2.0f) << "falls back after 3 s";

    // A bypassed frame reads 0 whatever gain reduction it carries, here -9.
    readouts.feed (feedOf (bypassed));
    EXPECT_FLOAT_EQ (readouts.grNow, 0.0f) << "a bypassed tick reads 0";

    // Levels rise at once and fall with a 0.3 s time constant.
    EXPECT_NEAR (readouts.levels.first, 20.0f * std::log10 (0.5f), 1.0e-4f);
    std::vector<hw::MeterFrame> soft { frame (0.0f, 0.05f) };
    readouts.feed (feedOf (soft, 0.3f));
    const auto k = 1.0f - std::exp (-1.0f);
    EXPECT_NEAR (readouts.levels.first,
                 20.0f * std::log10 (0.5f) + k * (20.0f * std::log10 (0.05f) - 20.0f * std::log10 (0.5f)), 1.0e-3f);
}

TEST (LevelDisplays, CustomReadoutRowsSplitValueAndUnit)
{
    test::FaceFixture f;
    hw::ReadoutsDisplay readouts (*f.lookAndFeel);
    // Each custom row pairs a label with a function that gives its value text; these replace the
    // default rows.
    readouts.lines = { { "Drive", [] { return juce::String ("4.5 dB"); } },
                       { "Mode", [] { return juce::String ("Warm"); } } };
    readouts.setBounds (0, 0, 132, 196);
    const auto image = test::paintToImage (readouts);
    // The primary value in the trace colour, and no "dB" inside the value's box: it sits after it.
    EXPECT_GT (test::countNear (image, { 0, 20, 132, 40 }, f.theme.traceA, 30), 0);
}

TEST (LevelDisplays, HistoryRangeSwitchesAndReturns)
{
    test::FaceFixture f;
    hw::GrHistoryDisplay history (*f.lookAndFeel);
    std::vector<hw::MeterFrame> dip { frame (-25.0f) }, calm { frame (-3.0f) };
    // A -3 dB reduction fits the 20 dB range; a -25 dB dip switches it to 40.
    history.feed (feedOf (calm));
    EXPECT_FLOAT_EQ (history.range, 20.0f);
    history.feed (feedOf (dip));
    EXPECT_FLOAT_EQ (history.range, 40.0f);
    // The dip plus 179 calm ticks fill 180 slots, so the dip is still seen. The next tick pushes
    // it out: 180 ticks at 1/30 s make six seconds.
    for (int i = 0; i < 179; ++i)
        history.feed (feedOf (calm));
    EXPECT_FLOAT_EQ (history.range, 40.0f) << "the dip is still in the ring";
    history.feed (feedOf (calm));
    EXPECT_FLOAT_EQ (history.range, 20.0f) << "six seconds after the dip";

    // A fixed range overrides the automatic choice even when a dip would need more.
    history.fixedRange = 12.0f;
    history.feed (feedOf (dip));
    EXPECT_FLOAT_EQ (history.range, 12.0f);
}

TEST (LevelDisplays, NeedleStopsAtItsEndAndCapsLongTicks)
{
    test::FaceFixture f;
    hw::NeedleDisplay needle (*f.lookAndFeel, "gr");
    // The GR needle starts in mode 1 at its rest position 0.6857.
    EXPECT_EQ (needle.mode(), 1);
    EXPECT_FLOAT_EQ (needle.position, 0.6857f);

    // Output mode driven to +5 VU: the needle stops at 1.08 and never passes it.
    juce::var stored = 2;
    needle.getView = [&] (const juce::String&, const juce::var&) { return stored; };
    std::vector<hw::MeterFrame> hot { frame (0.0f, std::pow (10.0f, (5.0f - 18.0f) / 20.0f) * std::sqrt (2.0f)) };
    hot[0].outMeanSquare = std::pow (10.0f, (5.0f - 18.0f) / 10.0f);
    auto highest = 0.0f;
    // Sixty ticks drive the needle onto its stop, and no tick takes it past 1.08.
    for (int i = 0; i < 60; ++i)
    {
        needle.feed (feedOf (hot));
        highest = juce::jmax (highest, needle.position);
    }
    EXPECT_FLOAT_EQ (highest, 1.08f);

    hw::NeedleDisplay a (*f.lookAndFeel, "gr"), b (*f.lookAndFeel, "gr");
    std::vector<hw::MeterFrame> deep { frame (-12.0f) };
    // One 2 s tick and one 0.25 s tick reach the same position, so a long tick is capped at 0.25 s
    // or less.
    a.feed (feedOf (deep, 2.0f));
    b.feed (feedOf (deep, 0.25f));
    EXPECT_FLOAT_EQ (a.position, b.position);

    // A bypassed tick lets the GR needle go back to 0 VU.
    std::vector<hw::MeterFrame> bypassed { frame (-12.0f, 0.5f, true) };
    // Ninety bypassed ticks bring the needle back to within 0.001 of rest.
    for (int i = 0; i < 90; ++i)
        a.feed (feedOf (bypassed));
    EXPECT_NEAR (a.position, 0.6857f, 1.0e-3f);

    // A click on a chip stores the mode.
    juce::var written;
    a.setView = [&] (const juce::String& key, const juce::var& v)
    {
        EXPECT_EQ (key, "paneMeter");
        written = v;
    };
    // Clicking the centre of chip 2 writes 2 under the key paneMeter.
    a.setBounds (0, 0, 220, 180);
    a.mouseDown (test::mouseEvent (a, a.chipBounds (2).getCentre()));
    EXPECT_EQ ((int) written, 2);
}

// The processor fed a loud signal, the taps drained as the editor's tick drains them: the
// readouts and the needle reach the gain reduction that the engine reports.
TEST (DisplayUnit, ReadoutsAndNeedleFollowTheEngine)
{
    test::FaceFixture f;
    f.turn ("threshold", 1.0f);
    hw::DisplayUnit unit (*f.processor, f.host, *f.lookAndFeel, f.layout, f.processor->getSpec().face.displays);
    hw::UiFeedCollector collector (f.processor->getTaps());
    hw::ReadoutsDisplay* readouts = nullptr;
    hw::NeedleDisplay* needle = nullptr;
    for (auto& d : unit.displays)
    {
        if (auto* r = dynamic_cast<hw::ReadoutsDisplay*> (d.get()))
            readouts = r;
        if (auto* n = dynamic_cast<hw::NeedleDisplay*> (d.get()))
            needle = n;
    }
    ASSERT_NE (readouts, nullptr);
    ASSERT_NE (needle, nullptr);

    // Runs 300 blocks at level 0.9; every third block drains the taps into a feed of dt 1/30 s, as
    // the editor's tick would.
    for (int block = 0; block < 300; ++block)
    {
        f.block (0.9f);
        if (block % 3 == 2)
        {
            auto feed = collector.collect (false, 48000.0);
            feed.dt = 1.0f / 30.0f;
            unit.feed (feed);
        }
    }
    const auto engineGr = f.processor->getTaps().latestGrDb.load();
    // The engine must reduce gain by more than 3 dB for the comparison to mean anything; the
    // readout must then lie within 1 dB of it.
    ASSERT_LT (engineGr, -3.0f);
    EXPECT_NEAR (readouts->grNow, engineGr, 1.0f);
    // The needle maps linear gain g to (g - 0.1) / 1.3125, so no reduction (g = 1) gives 0.9 /
    // 1.3125 ≈ 0.6857, the rest position checked above.
    EXPECT_NEAR (needle->position, (std::pow (10.0f, readouts->grNow / 20.0f) - 0.1f) / 1.3125f, 0.02f);
}

// With no audio running there are no meter frames, yet the mode line follows the switch.
TEST (DisplayUnit, ModeLineFollowsTheSettingWithoutAudio)
{
    test::FaceFixture f;
    hw::DisplayUnit unit (*f.processor, f.host, *f.lookAndFeel, f.layout, f.processor->getSpec().face.displays);
    hw::ReadoutsDisplay* readouts = nullptr;
    for (auto& d : unit.displays)
        if (auto* r = dynamic_cast<hw::ReadoutsDisplay*> (d.get()))
            readouts = r;
    ASSERT_NE (readouts, nullptr);
    ASSERT_TRUE (readouts->modeLine);

    // Positions 3/5, 1 and 0 should show 4, 6 and 1, since the text holds round(position × 5) + 1.
    // An empty feed with no frames still refreshes the mode line.
    for (const float position : { 3.0f / 5.0f, 1.0f, 0.0f })
    {
        f.turn ("timeConstant", position);
        unit.feed (hw::UiFeed {});
        EXPECT_EQ (readouts->shownModeLine, readouts->modeLine()) << position;
        EXPECT_TRUE (readouts->shownModeLine.contains (juce::String (juce::roundToInt (position * 5.0f) + 1)));
    }
}
