/*
 * Checks the hardware face's signal displays against synthetic input. It covers each kind's traits
 * as makeDisplay builds them, what the three sine-capture displays paint from a SineProbe capture,
 * how the harmonics and stereo-scope displays analyse mid and side histories handed over in a
 * UiFeed, and that a steady feed allocates nothing. Histories and tone build 48 kHz histories,
 * framesFeed wraps meter frames with a tick length, and warm and white classify painted pixels.
 * Most tests set bounds, then feed or assign a capture, then paint to an image and count matching
 * pixels in chosen rectangles.
 */
#include "ShowcaseUnit.h"

#include "client/hw/displays/HwSignalDisplays.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

using namespace kelderwick;

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Synthetic mid and side histories as the collector hands them over.
struct Histories
{
    // Each history holds historyLength samples and starts silent, and a test replaces only the
    // ones it needs. A UiFeed made by feed points into these vectors, so the Histories must
    // outlive it.
    std::vector<float> in = std::vector<float> (hw::UiFeedCollector::historyLength, 0.0f);
    std::vector<float> mid = std::vector<float> (hw::UiFeedCollector::historyLength, 0.0f);
    std::vector<float> side = std::vector<float> (hw::UiFeedCollector::historyLength, 0.0f);

    // fresh becomes newSamples, the count of samples new since the last tick, and 0 models a tick
    // with nothing new. length lets a test hand over less history than the buffers hold, as the
    // scope test does with 512.
    hw::UiFeed feed (int fresh = 1600, int length = hw::UiFeedCollector::historyLength) const
    {
        hw::UiFeed f;
        // Matches the 48000 that tone divides by, so a tone's frequency reads true in the display.
        f.sampleRate = 48000.0;
        f.inMidHistory = in.data();
        f.outMidHistory = mid.data();
        f.outSideHistory = side.data();
        f.historyLength = length;
        f.newSamples = fresh;
        return f;
    }
};

// A sum of harmonics of hz: (harmonic number, peak amplitude) pairs.
std::vector<float> tone (double hz, std::initializer_list<std::pair<int, double>> partials)
{
    // Each tone fills one whole history. Sample i of partial n is amplitude·sin(2π·hz·n·i/48000),
    // so tone(1000, {{1, 0.5}}) repeats every 48 samples and peaks at 0.5.
    std::vector<float> samples ((size_t) hw::UiFeedCollector::historyLength);
    for (size_t i = 0; i < samples.size(); ++i)
        for (const auto& [n, amplitude] : partials)
            samples[i] += (float) (amplitude * std::sin (twoPi * hz * n * (double) i / 48000.0));
    return samples;
}

// Only the frame fields and dt are set; every other field keeps UiFeed's default. The frames
// vector must outlive the returned feed, which holds its data pointer.
hw::UiFeed framesFeed (const std::vector<hw::MeterFrame>& frames, float dt = 1.0f / 30.0f)
{
    hw::UiFeed f;
    f.frames = frames.data();
    f.frameCount = (int) frames.size();
    f.dt = dt;
    return f;
}

// The parameter values in getParameters order, as SineProbe::measure takes them.
std::vector<float> values (const hw::Processor& processor)
{
    std::vector<float> v;
    for (auto* p : processor.getParameters())
        v.push_back (p->getValue());
    return v;
}

// Opaque enough, red above 150 and red more than 60 above blue. For example (220, 120, 60) passes,
// while a grey (180, 180, 180) fails on the red-blue gap.
bool warm (juce::Colour c) // traceA-like: the output traces and the added harmonics
{
    return c.getAlpha() > 90 && c.getRed() > 150 && c.getRed() - c.getBlue() > 60;
}

// Every channel above 240 and alpha above 200; the tests here expect only the live dot to paint
// this near-white.
bool white (juce::Colour c)
{
    return c.getAlpha() > 200 && c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240;
}

// The default 4000 by 4000 area covers every image these tests paint, so leaving it out counts the
// whole image.
int count (const juce::Image& image, bool (*predicate) (juce::Colour), juce::Rectangle<int> area = { 0, 0, 4000, 4000 })
{
    return test::countWhere (image, area, predicate);
}
} // namespace

TEST (SignalDisplays, EveryKindWithItsTraits)
{
    test::FaceFixture f;
    const auto faceSpec = test::showcaseUnit ({});
    // One row per kind. width is the expected preferredWidth, and keys lists the second member of
    // each traceKeys pair, in order.
    struct Case
    {
        hw::DisplayKind kind;
        const char* title;
        bool titled;
        float width;
        const char* caption;
        bool wantsSamples;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        { hw::DisplayKind::eqCurve,
          "Response",
          false,
          0.0f,
          "\u00b118 dB",
          true,
          { "tracePre", "tracePost", "traceCurve" } },
        { hw::DisplayKind::harmonics, "Harmonics", true, 0.0f, "", true, {} },
        { hw::DisplayKind::processCurve,
          "Process curve",
          true,
          0.0f,
          "\u00b124 dB",
          true,
          { "traceSpectrum", "traceCurves" } },
        { hw::DisplayKind::stereoScope, "Stereo", true, 210.0f, "", true, { "traceStereo" } },
        { hw::DisplayKind::waveform, "Waveform", true, 0.0f, "IN \xc2\xb7 OUT", false, {} },
        { hw::DisplayKind::waveshaper, "Transfer", true, 220.0f, "TUBE", false, {} },
        { hw::DisplayKind::harmonicBars, "Harmonics", true, 320.0f, "ADDED", false, {} },
    };
    for (const auto& c : cases)
    {
        const auto display = hw::makeDisplay (c.kind, *f.lookAndFeel, faceSpec.face);
        ASSERT_NE (display, nullptr) << (int) c.kind;
        EXPECT_EQ (display->title, c.title);
        EXPECT_EQ (display->titled, c.titled) << c.title;
        EXPECT_FLOAT_EQ (display->preferredWidth(), c.width) << c.title;
        // caption() returns a juce::String, so the table's UTF-8 bytes are decoded before
        // comparing, and the non-ASCII captions compare character for character.
        EXPECT_EQ (display->caption(), juce::String (juce::CharPointer_UTF8 (c.caption))) << c.title;
        EXPECT_EQ (display->wantsSamples(), c.wantsSamples) << c.title;
        const auto keys = display->traceKeys();
        // Asserted first so the loop below never indexes past c.keys.
        ASSERT_EQ (keys.size(), c.keys.size()) << c.title;
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ (keys[i].second, c.keys[i]);
    }
}

// Before the first capture the three capture displays show their grids and labels only.
TEST (SineCaptureDisplays, EmptyCaptureDrawsOnlyTheFrame)
{
    test::FaceFixture f;
    hw::WaveformDisplay waveform (*f.lookAndFeel);
    hw::WaveshaperDisplay shaper (*f.lookAndFeel);
    hw::HarmonicBarsDisplay bars (*f.lookAndFeel);
    // A held level with no capture: the loop below still expects no white dot, and liveDot stays
    // at the origin.
    shaper.heldLevel = 0.4f;
    for (auto* display : std::initializer_list<hw::SineCaptureDisplay*> { &waveform, &shaper, &bars })
    {
        display->setBounds (0, 0, 320, 200);
        const auto image = test::paintToImage (*display);
        EXPECT_EQ (count (image, warm), 0) << display->title;
        EXPECT_EQ (count (image, white), 0) << display->title << ": no live dot without a capture";
    }
    EXPECT_EQ (shaper.liveDot(), juce::Point<float>());

    // The loop's dashed unity diagonal: ink near the square's corners, not only at its centre.
    const auto image = test::paintToImage (shaper);
    // side is the loop's square: the smaller of glass width less 16 and height less 10. corner
    // lies 10 px in from its top-right corner, on the unity diagonal. For a 200 by 180 glass, side
    // is min(184, 170) = 170 and corner is the centre plus (75, −75).
    const auto glass = shaper.glass();
    const auto side = juce::jmin (glass.getWidth() - 16.0f, glass.getHeight() - 10.0f);
    const auto corner = glass.getCentre() + juce::Point<float> (side / 2.0f - 10.0f, -(side / 2.0f - 10.0f));
    EXPECT_GT (test::countWhere (image, juce::Rectangle<int> (12, 12).withCentre (corner.toInt()),
                                 [] (juce::Colour c) { return c.getAlpha() > 20; }),
               0);

    // The bars' column labels stand under an empty plot.
    const auto labels = test::paintToImage (bars);
    // The bottom 20 rows of the 200-high component must hold more than 20 visible pixels.
    EXPECT_GT (test::countWhere (labels, { 0, 200 - 20, 320, 20 }, [] (juce::Colour c) { return c.getAlpha() > 60; }),
               20);
}

TEST (SineCaptureDisplays, LiveDotFollowsTheHeldInputLevel)
{
    test::ShowcaseFixture s (test::signalKinds);
    hw::WaveshaperDisplay shaper (*s.lookAndFeel);
    shaper.setBounds (0, 0, 220, 200);
    // The bypassed capture is the test sine itself: 48 samples a period at 48 kHz.
    shaper.capture = hw::SineProbe::measure (s.processor->getSpec(), values (*s.processor), 48000.0, true, {});
    // 96 samples are two periods of 48.
    ASSERT_EQ (shaper.capture.input.size(), 96u);

    struct Case
    {
        float peak, dt;
        juce::Point<float> dot; // (input, output) of the capture
        bool drawn;
    };
    // sin(2π/12) is sin(π/6) = 0.5, so quarter is 0.25: the capture's value at sample 4 of the
    // 48-sample period.
    const auto quarter = 0.5f * (float) std::sin (twoPi / 12.0);
    const Case cases[] = {
        { 0.0f, 1.0f / 30.0f, { 0.0f, 0.0f }, false }, // nothing held yet
        { 0.8f, 1.0f / 30.0f, { 0.5f, 0.5f }, true },  // above the test amplitude: the loop's peak
        { 0.25f, 10.0f, { quarter, quarter }, true },  // the old peak has decayed: sample 4 reads 0.25
        { 0.0f, 10.0f, { quarter, quarter }, false },  // 0.25 e^-33: below the dot's threshold
    };
    for (const auto& c : cases)
    {
        // Only the second of the two frames carries a peak, so the held level must come from a
        // frame after the first.
        std::vector<hw::MeterFrame> frames (2);
        frames[1].inPeak = c.peak;
        shaper.feed (framesFeed (frames, c.dt));
        if (c.drawn)
        {
            EXPECT_NEAR (shaper.liveDot().x, c.dot.x, 1.0e-5f) << c.peak;
            EXPECT_NEAR (shaper.liveDot().y, c.dot.y, 1.0e-5f) << c.peak;
        }
        // A drawn dot is the only source of white, so white pixels stand for the dot.
        EXPECT_EQ (count (test::paintToImage (shaper), white) > 0, c.drawn) << c.peak;
    }

    // A tick without frames keeps the held level.
    const auto held = shaper.heldLevel;
    shaper.feed (framesFeed ({}, 5.0f));
    EXPECT_EQ (shaper.heldLevel, held);
}

TEST (SineCaptureDisplays, WaveformTracesFollowTheirKeys)
{
    test::ShowcaseFixture s (test::signalKinds);
    hw::WaveformDisplay waveform (*s.lookAndFeel);
    waveform.setBounds (0, 0, 400, 200);
    // Full input gain drives the tube stage, so the output's shape departs from the input's.
    s.processor->getParameterState().getParameter ("inputGain")->setValueNotifyingHost (1.0f);
    waveform.capture = hw::SineProbe::measure (s.processor->getSpec(), values (*s.processor), 48000.0, false, {});
    // Near-neutral and not bright: red and blue within 30 of each other and red below 200. This
    // excludes warm pixels, whose red exceeds blue by more than 60, and white ones.
    const auto grey = [] (juce::Colour c)
    { return c.getAlpha() > 60 && std::abs (c.getRed() - c.getBlue()) < 30 && c.getRed() < 200; };

    struct Case
    {
        bool out, in;
    };
    // All four combinations of the output and input trace switches.
    for (const auto& c : { Case { true, true }, Case { false, true }, Case { true, false }, Case { false, false } })
    {
        // The display asks getView per key, with a fallback. Returning the fallback for any other
        // key leaves those views at their defaults.
        waveform.getView = [&] (const juce::String& key, const juce::var& fallback) {
            return key == "traceOut" ? juce::var (c.out) : key == "traceIn" ? juce::var (c.in) : fallback;
        };
        const auto image = test::paintToImage (waveform);
        // More than 100 warm pixels means the output trace is drawn. Rows 24 to 53 lie near the
        // plot's top, where the input's peaks rise above the squashed output.
        EXPECT_EQ (count (image, warm) > 100, c.out) << c.out << c.in;
        // The driven output is squashed, so the dashed input stands clear of it at the peaks.
        EXPECT_EQ (test::countWhere (image, { 0, 24, 400, 30 }, grey) > 10, c.in) << c.out << c.in;
    }
}

TEST (SineCaptureDisplays, BarsShowOnlyWhatTheUnitAdds)
{
    test::ShowcaseFixture s (test::signalKinds);
    hw::HarmonicBarsDisplay bars (*s.lookAndFeel);
    bars.setBounds (0, 0, 320, 200);
    bars.capture = hw::SineProbe::measure (s.processor->getSpec(), values (*s.processor), 48000.0, true, {});
    const auto bluish = [] (juce::Colour c) { return c.getAlpha() > 60 && c.getBlue() > c.getRed() + 15; };

    // A clean capture: the full-height H1 bar alone.
    auto image = test::paintToImage (bars);
    // A bypassed capture adds nothing, so no added-harmonic bars are warm.
    EXPECT_EQ (count (image, warm), 0);
    // The glass width less 4, split into ten columns from H1 to H10, with H1 starting at x 2. A
    // 320-wide glass gives 31.6 px columns.
    const auto column = (bars.glass().getWidth() - 4.0f) / 10.0f;
    const auto h1 = juce::Rectangle<int> (2, 24, (int) column, 150);
    EXPECT_GT (test::countWhere (image, h1, bluish), 1000);

    // An added third harmonic at -20 dB stands in the third column while its trace is on.
    bars.capture.harmonicsDb[2] = -20.0f;
    // Captured by reference, so setting it false below changes what the next paint sees without
    // replacing getView. harmonicsDb[2] is the third harmonic, since index 0 is H1.
    juce::var harmOn = true;
    bars.getView = [&] (const juce::String& key, const juce::var& fallback)
    { return key == "traceHarm" ? harmOn : fallback; };
    // The third column starts two columns past x 2.
    const auto h3 = juce::Rectangle<int> ((int) (2 + 2 * column), 24, (int) column, 150);
    EXPECT_GT (test::countWhere (test::paintToImage (bars), h3, warm), 300);
    harmOn = false;
    image = test::paintToImage (bars);
    EXPECT_EQ (count (image, warm), 0);
    EXPECT_GT (test::countWhere (image, h1, bluish), 1000) << "H1 whatever the trace state";
}

TEST (HarmonicsDisplay, FindsTheFundamentalAndMarksItsHarmonics)
{
    test::FaceFixture f;
    hw::HarmonicsDisplay display (*f.lookAndFeel);
    display.setBounds (0, 0, 600, 200);
    Histories h;
    // The third harmonic is 40 dB and the fifth and tenth 60 dB below the fundamental; the tenth
    // lands at 10 kHz. The second harmonic is absent.
    h.mid = tone (1000.0, { { 1, 0.5 }, { 3, 0.5 * 0.01 }, { 5, 0.5 * 0.001 }, { 10, 0.5 * 0.001 } });

    // Nothing new: nothing analysed.
    display.feed (h.feed (0));
    // A feed with newSamples 0 leaves fundamental at its starting 0.
    EXPECT_FLOAT_EQ (display.fundamental, 0.0f);

    display.feed (h.feed());
    // With 4096 points at 48 kHz a bin is 11.72 Hz, so 1000 Hz sits at bin 85.33. A result
    // strictly between 85 and 86 shows the peak was refined past its bin.
    const auto binHz = 48000.0f / 4096.0f;
    EXPECT_GT (display.fundamental / binHz, 85.0f) << "refined between bins";
    EXPECT_LT (display.fundamental / binHz, 86.0f);
    EXPECT_NEAR (display.fundamental, 1000.0f, 1.0f);
    EXPECT_NEAR (display.harmonicLevels[0], 0.0f, 1.5f) << "amplitude 0.5 reads 0 dB";
    EXPECT_NEAR (display.harmonicLevels[2] - display.harmonicLevels[0], -40.0f, 1.0f);
    EXPECT_NEAR (display.harmonicLevels[4] - display.harmonicLevels[0], -60.0f, 1.0f);
    // The absent second harmonic reads below −100 dB.
    EXPECT_LT (display.harmonicLevels[1], -100.0f);

    // Bars up to the tenth harmonic at 10 kHz, and the frequency label.
    const auto image = test::paintToImage (display);
    const auto glass = display.glass();
    const auto plotWidth = glass.getWidth() - 30.0f;
    // The axis is logarithmic over three decades from 20 Hz across plotWidth, the glass width less
    // 30. 10 kHz lies at log10(500)/3 ≈ 0.9 of it.
    const auto x10k = glass.getX() + (float) (std::log10 (10000.0) - std::log10 (20.0)) * plotWidth / 3.0f;
    // A 6-px column around 10 kHz over the glass's full height.
    EXPECT_GT (test::countWhere (image, { (int) x10k - 3, (int) glass.getY(), 6, (int) glass.getHeight() }, warm), 10);
    // The frequency label sits in the glass's top 14 rows.
    EXPECT_GT (test::countWhere (image, { 0, (int) glass.getY(), (int) plotWidth, 14 },
                                 [] (juce::Colour c) { return c.getAlpha() > 60; }),
               0);

    const auto blue = [] (juce::Colour c) { return c.getAlpha() > 40 && c.getBlue() > c.getRed() + 15; };
    // More blue pixels than the glass is wide means the line spans the plot.
    EXPECT_GT (test::countWhere (image, glass.toNearestInt(), blue), glass.getWidth()) << "the spectrum line";

    // A tone 100 dB down is no fundamental: no bars, no label.
    for (auto& v : h.mid)
        v *= 1.0e-5f;
    // Scaling by 1e-5 is −100 dB.
    display.feed (h.feed());
    EXPECT_FLOAT_EQ (display.fundamental, 0.0f);
    EXPECT_EQ (count (test::paintToImage (display), warm), 0);
}

// The live spectrum of a 1 kHz sine through the limiter puts the tube stage's harmonics where
// the sine probe (and so `kwt7 measure harmonics`) measures them.
TEST (HarmonicsDisplay, LimiterHarmonicsMatchTheProbe)
{
    test::ShowcaseFixture s (test::signalKinds);
    auto unit = s.strip();
    // The strip's own HarmonicsDisplay, fed through the strip rather than directly.
    auto* display = test::ShowcaseFixture::find<hw::HarmonicsDisplay> (*unit);
    ASSERT_NE (display, nullptr);
    // +12 dB into the tubes: odd harmonics down to -52 dB, the second at -71 dB.
    s.processor->getParameterState().getParameter ("inputGain")->setValueNotifyingHost (1.0f);
    hw::UiFeedCollector collector (s.processor->getTaps());
    // i % 48 keeps the phase exact: 1 kHz at 48 kHz repeats every 48 samples, with amplitude 0.5.
    auto sine = [] (long i) { return 0.5f * (float) std::sin (twoPi * (double) (i % 48) / 48.0); };
    s.run (*unit, collector, 1.5, sine, sine);

    // Measured at the same parameter values, unbypassed, so it sees the same drive as the display.
    const auto probe = hw::SineProbe::measure (s.processor->getSpec(), values (*s.processor), 48000.0, false, {});
    EXPECT_NEAR (display->fundamental, 1000.0f, 1.0f);
    // 0 dB is amplitude 0.5; the window loses up to 1.4 dB between bins (0.6 dB at 1 kHz).
    EXPECT_NEAR (display->harmonicLevels[0], probe.fundamentalDb + 20.0f * std::log10 (2.0f), 1.0f);
    // 20·log10(2) ≈ 6.02 dB is the offset between the two scales in the expectation above. Only
    // harmonics the probe puts above −80 dB are compared, and display levels are taken relative to
    // H1 as the probe's are.
    int compared = 0;
    for (size_t h = 1; h < 10; ++h)
        if (probe.harmonicsDb[h] > -80.0f)
        {
            EXPECT_NEAR (display->harmonicLevels[h] - display->harmonicLevels[0], probe.harmonicsDb[h], 1.5f)
                << "harmonic " << h + 1;
            ++compared;
        }
    EXPECT_GE (compared, 3) << "the tube stage adds harmonics";
}

TEST (StereoScopeDisplay, CorrelationOfMonoAndInvertedPairs)
{
    struct Case
    {
        const char* name;
        float rightSign;
        float correlation;
        const char* caption;
    };
    // The minus sign is written as UTF-8 bytes, and the literal is split so the following "1" is
    // not read as part of the \x92 hex escape.
    for (const auto& c : { Case { "mono", 1.0f, 1.0f, "+1.00" }, Case { "inverted", -1.0f, -1.0f,
                                                                        "\xe2\x88\x92"
                                                                        "1.00" } })
    {
        // A fresh fixture per case, so no history carries over from the previous case.
        test::ShowcaseFixture s (test::signalKinds);
        auto unit = s.strip();
        auto* scope = test::ShowcaseFixture::find<hw::StereoScopeDisplay> (*unit);
        ASSERT_NE (scope, nullptr);
        EXPECT_EQ (scope->caption(), "") << "no data yet";

        hw::UiFeedCollector collector (s.processor->getTaps());
        auto left = [] (long i) { return 0.4f * (float) std::sin (twoPi * 220.0 * (double) i / 48000.0); };
        // The right channel is the left times rightSign: identical for mono, negated for inverted.
        s.run (*unit, collector, 2.5, left, [&] (long i) { return c.rightSign * left (i); });
        EXPECT_NEAR (scope->correlation, c.correlation, 0.01f) << c.name;
        EXPECT_EQ (scope->caption(), juce::String (juce::CharPointer_UTF8 (c.caption))) << c.name;
        EXPECT_GT (scope->span, 0.1f);
    }
}

TEST (StereoScopeDisplay, NeedsAFullWindowAndDrawsDotsWhileOn)
{
    test::FaceFixture f;
    hw::StereoScopeDisplay scope (*f.lookAndFeel);
    scope.setBounds (0, 0, 210, 200);
    Histories h;
    h.mid = tone (300.0, { { 1, 0.3 } });
    h.side = tone (500.0, { { 1, 0.2 } });
    const auto dots = [] (juce::Colour c) { return c.getAlpha() > 60 && c.getBlue() > c.getRed() + 35; };

    // Both the history length and the new-sample count are 512.
    scope.feed (h.feed (512, 512));
    EXPECT_FALSE (scope.hasData) << "512 samples of history are too few";
    EXPECT_EQ (scope.caption(), "");
    EXPECT_EQ (test::countWhere (test::paintToImage (scope), { 0, 0, 210, 160 }, dots), 0);

    scope.feed (h.feed());
    EXPECT_TRUE (scope.hasData);
    EXPECT_GT (test::countWhere (test::paintToImage (scope), { 0, 0, 210, 160 }, dots), 40);
    // Returning false for every key turns off the stereo trace, and the dots go with it.
    scope.getView = [] (const juce::String&, const juce::var&) { return juce::var (false); };
    EXPECT_EQ (test::countWhere (test::paintToImage (scope), { 0, 0, 210, 160 }, dots), 0);
}

// The editor calls feed 30 times a second on the message thread; a steady tick allocates nothing.
TEST (SignalDisplays, FeedsAllocateNothing)
{
    test::ShowcaseFixture s (test::responseKinds);
    Histories h;
    h.in = tone (440.0, { { 1, 0.3 } });
    h.mid = tone (440.0, { { 1, 0.3 }, { 2, 0.01 } });
    h.side = tone (330.0, { { 1, 0.1 } });
    std::vector<hw::MeterFrame> frames (4);
    frames[2].inPeak = 0.5f;
    // One feed is shared by every display in the loop below.
    auto feed = h.feed();
    feed.frames = frames.data();
    feed.frameCount = (int) frames.size();

    std::vector<std::unique_ptr<hw::Display>> displays;
    for (const auto kind : { hw::DisplayKind::eqCurve, hw::DisplayKind::harmonics, hw::DisplayKind::processCurve,
                             hw::DisplayKind::stereoScope, hw::DisplayKind::waveform, hw::DisplayKind::waveshaper,
                             hw::DisplayKind::harmonicBars })
        displays.push_back (hw::makeDisplay (kind, *s.lookAndFeel, s.processor->getSpec().face));
    for (auto& display : displays)
    {
        display->setBounds (0, 0, 300, 200);
        // The first feed, outside the guard, lets a display make its one-time allocations.
        display->feed (feed);
        kwt7::test::RealtimeGuard guard;
        display->feed (feed);
        // Also covers the nothing-new path. newSamples is set back to 1600 afterwards because the
        // next display reuses this feed.
        feed.newSamples = 0;
        display->feed (feed);
        feed.newSamples = 1600;
        EXPECT_EQ (guard.allocations(), 0) << display->title;
    }
}

// The strip of a unit with signal displays: one sine probe whose capture reaches every capture
// display, and the capture displays' trace keys before the scope's own.
TEST (DisplayUnit, SignalDisplaysShareTheSineCapture)
{
    test::ShowcaseFixture s (test::signalKinds);
    auto unit = s.strip();
    // Both the spectrum and the bars are titled Harmonics, hence the repeat.
    EXPECT_EQ (unit->caption, juce::String (juce::CharPointer_UTF8 (
                                  "WAVEFORM \xc2\xb7 TRANSFER \xc2\xb7 HARMONICS \xc2\xb7 HARMONICS \xc2\xb7 STEREO")));
    juce::StringArray keys;
    for (const auto& key : unit->traceKeys)
        keys.add (key.key);
    // The waveform's two keys, then the bars' traceHarm, then the scope's.
    EXPECT_EQ (keys, juce::StringArray ("traceIn", "traceOut", "traceHarm", "traceStereo"));
    EXPECT_EQ (unit->curveProbe, nullptr);
    EXPECT_TRUE (unit->responseProbes.empty());
    ASSERT_NE (unit->sineProbe, nullptr);
    // Three capture displays, matching WAVEFORM, TRANSFER and the second HARMONICS in the caption.
    ASSERT_EQ (unit->sineDisplays.size(), 3u);

    s.processor->getParameterState().getParameter ("inputGain")->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (unit->waitForCurve (20000));
    ASSERT_FALSE (unit->capture.output.empty());
    // Full input gain drives the stage, so the shared capture shows distortion.
    EXPECT_GT (unit->capture.thdPercent, 0.0f);
    for (auto* display : unit->sineDisplays)
    {
        // Every capture display holds the unit's capture.
        EXPECT_EQ (display->capture.output, unit->capture.output) << display->title;
        EXPECT_EQ (display->capture.harmonicsDb, unit->capture.harmonicsDb) << display->title;
    }
}
