#include "ShowcaseUnit.h"

#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

using namespace kelderwick;

namespace
{
hw::FaceSpec::EqBand fixedBand (float hz)
{
    hw::FaceSpec::EqBand band;
    band.name = "Band";
    band.nodeLabel = "B";
    band.fixedFrequencyHz = hz;
    return band;
}

hw::Curve flat (float db)
{
    return { { 20.0f, db }, { 20000.0f, db } };
}

// A curve with one bump of peakDb at hz, a decade wide.
hw::Curve bump (float hz, float peakDb)
{
    hw::Curve curve;
    for (int j = 0; j <= 240; ++j)
    {
        const auto f = 20.0f * std::pow (1000.0f, (float) j / 240.0f);
        const auto octaves = std::log2 (f / hz);
        curve.push_back ({ f, peakDb * std::exp (-octaves * octaves) });
    }
    return curve;
}
} // namespace

TEST (EqCurveDisplay, BandTextsGridAndStrip)
{
    test::FaceFixture f;
    hw::EqCurveDisplay eq (*f.lookAndFeel);
    struct Case
    {
        float hz;
        const char* text;
    };
    for (const auto& c : { Case { 1500.0f, "1.5k Hz" }, Case { 1000.0f, "1k Hz" }, Case { 250.4f, "250 Hz" },
                           Case { 12345.0f, "12.3k Hz" }, Case { 2250.0f, "2.25k Hz" }, Case { 0.0f, "1k Hz" } })
    {
        eq.setBands ({ fixedBand (c.hz) }, nullptr, 0.0f);
        EXPECT_EQ (eq.bandValue (0), c.text) << c.hz << " (0 Hz without a parameter is the 1 kHz default)";
        EXPECT_EQ (eq.bandDetail (0), "") << "no parameter finder";
    }
    EXPECT_FLOAT_EQ (eq.range, 18.0f);

    // A stepped band whose parameter picks the 0 Hz step is off.
    auto stepped = fixedBand (0.0f);
    stepped.frequencyParam = "timeConstant";
    stepped.steppedFrequenciesHz = { 0.0f, 60.0f, 120.0f, 250.0f, 500.0f, 1000.0f };
    eq.setBands (
        { stepped }, [&] (const juce::String& id) { return f.processor->getParameterState().getParameter (id); },
        12.0f);
    EXPECT_EQ (eq.bandValue (0), "OFF");
    EXPECT_FALSE (eq.bandShown (0));
    EXPECT_EQ (eq.bandDetail (0), "OUT");
    f.turn ("timeConstant", 0.4f);
    EXPECT_EQ (eq.bandValue (0), "120 Hz");
    EXPECT_EQ (eq.bandDetail (0), "IN");

    struct Grid
    {
        float range;
        std::vector<float> lines;
    };
    for (const auto& g :
         { Grid { 15.0f, { -15, -9, -3, 3, 9, 15 } }, Grid { 12.0f, { -12, -9, -6, -3, 0, 3, 6, 9, 12 } },
           Grid { 18.0f, { -18, -12, -6, 0, 6, 12, 18 } } })
        EXPECT_EQ (hw::EqCurveDisplay::gainGrid (g.range), g.lines) << g.range;

    // The band strip needs a glass 300 high; below that the plot takes the glass's height.
    eq.setBounds (0, 0, 600, 250);
    EXPECT_TRUE (eq.bandStrip().isEmpty());
    EXPECT_FLOAT_EQ (eq.plotArea().getBottom(), eq.glass().getBottom() - 16.0f);
    eq.setBounds (0, 0, 600, 400);
    ASSERT_FALSE (eq.bandStrip().isEmpty());
    EXPECT_FLOAT_EQ (eq.bandStrip().getBottom(), eq.glass().getBottom());
    EXPECT_FLOAT_EQ (eq.plotArea().getBottom(), eq.bandStrip().getY() - 26.0f - 16.0f);
    const auto image = test::paintToImage (eq);
    EXPECT_GT (
        test::countWhere (image, eq.bandStrip().toNearestInt(), [] (juce::Colour c) { return c.getAlpha() > 80; }), 100)
        << "the strip's readouts";
}

TEST (EqCurveDisplay, DraggingANodeSetsItsParameters)
{
    test::ShowcaseFixture s (test::responseKinds);
    auto unit = s.strip();
    auto* eq = unit->eqCurve;
    ASSERT_NE (eq, nullptr);
    eq->setBounds (0, 0, 700, 400);
    eq->curve = flat (0.0f);

    // The sidechain band: its filter frequency on x, the output gain on y.
    EXPECT_EQ (eq->bandDetail (0), "0.0 dB");
    const auto node = eq->nodeArea (0);
    ASSERT_FALSE (node.isEmpty());
    auto& output = *s.processor->getParameterState().getParameter ("output");
    auto& filter = *s.processor->getParameterState().getParameter ("scFilter");

    eq->mouseDown (test::mouseEvent (*eq, { 5.0f, 5.0f }));
    EXPECT_EQ (eq->dragBand, -1) << "away from every node";

    eq->mouseDown (test::mouseEvent (*eq, node.getCentre() + juce::Point<float> (3.0f, 3.0f)));
    ASSERT_EQ (eq->dragBand, 0);
    EXPECT_FLOAT_EQ (output.convertFrom0to1 (output.getValue()), 0.0f) << "a press alone changes nothing";

    const auto plot = eq->plotArea();
    const auto x500 = hw::frequencyX (plot, 500.0f);
    const auto yPlus12 = plot.getCentreY() - 0.5f * plot.getHeight() / 2.0f; // half of the 24 dB range
    eq->mouseDrag (test::mouseEvent (*eq, { x500, yPlus12 }));
    EXPECT_NEAR (filter.convertFrom0to1 (filter.getValue()), 500.0f, 2.0f);
    EXPECT_NEAR (output.convertFrom0to1 (output.getValue()), 12.0f, 0.1f);
    EXPECT_TRUE (eq->bandDetail (0).startsWith ("+12.0 dB")) << eq->bandDetail (0);
    eq->mouseUp (test::mouseEvent (*eq, { x500, yPlus12 }));
    EXPECT_EQ (eq->dragBand, -1);

    // Without the curve trace there are no nodes to grab.
    s.processor->setViewProperty ("traceCurve", false);
    EXPECT_TRUE (eq->nodeArea (0).isEmpty());
}

TEST (ProcessCurveDisplay, ResponseAtAndTags)
{
    test::FaceFixture f;
    const hw::Curve ramp { { 100.0f, 0.0f }, { 1000.0f, 10.0f } };
    struct Case
    {
        float hz, db;
    };
    for (const auto& c : { Case { 50.0f, 0.0f }, Case { 100.0f, 0.0f }, Case { 316.2278f, 5.0f },
                           Case { 1000.0f, 10.0f }, Case { 5000.0f, 10.0f } })
        EXPECT_NEAR (hw::responseAt (ramp, c.hz), c.db, 1.0e-3f) << c.hz;
    EXPECT_FLOAT_EQ (hw::responseAt ({}, 1000.0f), 0.0f);

    auto spec = test::showcaseUnit ({}).face;
    spec.responseParts[1].tags.push_back ({ "HIGH", 30000.0f, 40000.0f, false });
    hw::ProcessCurveDisplay display (*f.lookAndFeel, spec);
    ASSERT_EQ (display.curves.size(), 3u);
    EXPECT_FALSE (display.hasCurves());
    EXPECT_TRUE (display.tags().empty()) << "no curves, no tags";

    display.setCurve (0, flat (0.0f));
    display.setCurve (1, bump (3000.0f, -4.0f));
    display.setCurve (2, bump (1000.0f, 6.0f));
    display.setCurve (3, flat (9.0f)); // out of range: ignored
    EXPECT_TRUE (display.hasCurves());

    const auto tags = display.tags();
    ASSERT_EQ (tags.size(), 3u);
    // A plain tag sits on its part's curve where that curve is furthest from 0 dB.
    EXPECT_EQ (tags[0].label, "OUT");
    EXPECT_EQ (tags[0].curveIndex, 1);
    EXPECT_NEAR (tags[0].hz, 3000.0f, 70.0f);
    EXPECT_NEAR (tags[0].valueDb, -4.0f, 0.05f);
    // A difference tag sits on the whole curve where the part differs most from it.
    EXPECT_EQ (tags[1].label, "TUBES");
    EXPECT_EQ (tags[1].curveIndex, 0);
    EXPECT_NEAR (tags[1].hz, 1000.0f, 25.0f);
    EXPECT_NEAR (tags[1].valueDb, -6.0f, 0.05f);
    // A search range wholly above 20 kHz: the tag stays at its low end with 0 dB.
    EXPECT_EQ (tags[2].label, "HIGH");
    EXPECT_FLOAT_EQ (tags[2].hz, 30000.0f);
    EXPECT_FLOAT_EQ (tags[2].valueDb, 0.0f);

    // Painted: the curve in the trace colour across the plot; with the part curves on, their
    // tag chips too.
    display.setBounds (0, 0, 600, 212);
    const auto warm = [] (juce::Colour c) { return c.getAlpha() > 200 && c.getRed() > 200 && c.getBlue() < 120; };
    const auto plot = display.plotArea().toNearestInt();
    const auto withTags = test::countWhere (test::paintToImage (display), plot, warm);
    juce::var curvesOn = false;
    display.getView = [&] (const juce::String& key, const juce::var& fallback)
    { return key == "traceCurves" ? curvesOn : fallback; };
    const auto curveOnly = test::countWhere (test::paintToImage (display), plot, warm);
    EXPECT_GT (curveOnly, plot.getWidth()) << "a line over the plot's width";
    EXPECT_GT (withTags, curveOnly + 50) << "chips";
}

// The strip of a unit with response displays: a response probe for the EQ curve, one more per
// response part for the process curve, each part measured with its parameters at zero.
TEST (DisplayUnit, ResponseDisplaysGetTheirProbesCurves)
{
    test::ShowcaseFixture s (test::responseKinds);
    auto unit = s.strip();
    EXPECT_EQ (unit->caption, juce::String (juce::CharPointer_UTF8 ("RESPONSE \xc2\xb7 SPECTRUM")));
    juce::StringArray keys;
    for (const auto& key : unit->traceKeys)
        keys.add (key.key);
    EXPECT_EQ (keys, juce::StringArray ("tracePre", "tracePost", "traceCurve", "traceSpectrum", "traceCurves"));
    EXPECT_NE (dynamic_cast<hw::ResponseProbe*> (unit->curveProbe.get()), nullptr);
    ASSERT_EQ (unit->responseProbes.size(), 3u);
    EXPECT_DOUBLE_EQ (unit->responseProbes[2]->settleSeconds.load(), (double) 0.05f);
    EXPECT_EQ (unit->sineProbe, nullptr);
    EXPECT_TRUE (unit->wantsSamples());

    ASSERT_TRUE (unit->waitForCurve (30000));
    EXPECT_TRUE (unit->hasCurve());
    auto* process = unit->processCurve;
    ASSERT_NE (process, nullptr);
    ASSERT_TRUE (process->hasCurves());
    EXPECT_NEAR (unit->eqCurve->responseAt (1000.0f), process->responseAt (0, 1000.0f), 0.01f);
    // The output part: "output" at its lowest, -20 dB, against 0 dB in the whole unit.
    EXPECT_NEAR (process->responseAt (1, 1000.0f) - process->responseAt (0, 1000.0f), -20.0f, 0.5f);

    // With the curves in, a steady tick of the whole strip allocates nothing.
    std::vector<float> history ((size_t) hw::UiFeedCollector::historyLength, 0.1f);
    hw::UiFeed feed;
    feed.sampleRate = 44100.0;
    feed.inMidHistory = feed.outMidHistory = feed.outSideHistory = history.data();
    feed.historyLength = (int) history.size();
    feed.newSamples = 1470;
    unit->feed (feed);
    kwt7::test::RealtimeGuard guard;
    unit->feed (feed);
    EXPECT_EQ (guard.allocations(), 0);
}

// The process curve's spectrum holds its peaks and falls 12 dB a second; the EQ display's
// held spectra fall 1.5 dB a tick.
TEST (SpectrumTrace, HoldsPeaksAndFalls)
{
    std::vector<float> loud ((size_t) hw::UiFeedCollector::historyLength), quiet (loud.size());
    for (size_t i = 0; i < loud.size(); ++i)
    {
        loud[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / 48000.0);
        quiet[i] = 0.1f * loud[i];
    }
    auto feedOf = [] (const std::vector<float>& samples, int fresh, float dt)
    {
        hw::UiFeed feed;
        feed.sampleRate = 48000.0;
        feed.inMidHistory = feed.outMidHistory = feed.outSideHistory = samples.data();
        feed.historyLength = (int) samples.size();
        feed.newSamples = fresh;
        feed.dt = dt;
        return feed;
    };

    hw::SpectrumTrace trace;
    EXPECT_FLOAT_EQ (trace.at (1000.0f), -140.0f);
    trace.feed (feedOf (loud, 1600, 1.0f / 30.0f));
    ASSERT_TRUE (trace.analysed);
    const auto peak = trace.at (1000.0f);
    EXPECT_GT (peak, -12.0f);
    EXPECT_LT (peak, 0.0f) << "the tone's power spread over its band's bins";
    EXPECT_GT (peak, trace.at (250.0f) + 40.0f);
    EXPECT_GT (peak, trace.at (4000.0f) + 40.0f);

    trace.feed (feedOf (loud, 0, 0.5f));
    EXPECT_NEAR (trace.at (1000.0f), peak - 6.0f, 1.0e-3f) << "no new samples: half a second falls 6 dB";
    trace.feed (feedOf (quiet, 1600, 0.25f));
    EXPECT_NEAR (trace.at (1000.0f), peak - 9.0f, 1.0e-3f) << "a tone 20 dB down stays under the falling peak";
    trace.feed (feedOf (quiet, 0, 100.0f));
    EXPECT_FLOAT_EQ (trace.at (1000.0f), -140.0f);

    test::FaceFixture f;
    hw::EqCurveDisplay eq (*f.lookAndFeel);
    eq.feed (feedOf (loud, 1600, 1.0f / 30.0f));
    ASSERT_TRUE (eq.hasSpectrum);
    const auto bin = (size_t) std::lround (1000.0 / (48000.0 / 4096.0));
    const auto held = eq.postHeld[bin];
    EXPECT_NEAR (held, 0.0f, 1.5f) << "amplitude 0.5 reads 0 dB";
    eq.feed (feedOf (quiet, 1600, 1.0f / 30.0f));
    EXPECT_FLOAT_EQ (eq.postHeld[bin], held - 1.5f);
    EXPECT_NEAR (eq.post[bin], held - 20.0f, 0.01f);
    eq.feed (feedOf (quiet, 0, 1.0f / 30.0f));
    EXPECT_FLOAT_EQ (eq.postHeld[bin], held - 1.5f) << "no new samples: nothing changes";
}
