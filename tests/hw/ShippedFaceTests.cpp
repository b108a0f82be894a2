/*
 * Parses the limiter unit's shipped controls.json and pins the whole result: the document header,
 * art and panel size, the named zones and badges, and then each control's kind, binding, geometry,
 * angle scale and sprite strip. shippedLayout reads the file from the source tree and passes it to
 * FaceLayout::parse with the limiter's parameter ids and bindings. The expectNear and expectStrip
 * helpers compare floats within 1e-3, so small rounding in the reader does not fail a check. Any
 * edit to the shipped file needs the matching numbers changed here.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

using namespace kelderwick;
using Kind = hw::ControlSpec::Kind;

namespace
{
// Uses EXPECT_TRUE rather than ASSERT_TRUE because gtest's fatal assertions cannot be used in a
// function that returns a value. An empty file still reaches the parser and then shows up as
// layout errors in the calling test.
hw::FaceLayout shippedLayout()
{
    const auto text = test::sourceFile ("units/tamberlo/data/controls.json").loadFileAsString();
    EXPECT_TRUE (text.isNotEmpty());
    return hw::FaceLayout::parse (text, test::limiterParamIds(), test::limiterBindings());
}

void expectNear (juce::Point<float> actual, juce::Point<float> expected)
{
    EXPECT_NEAR (actual.x, expected.x, 1e-3f);
    EXPECT_NEAR (actual.y, expected.y, 1e-3f);
}

void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    expectNear (actual.getPosition(), expected.getPosition());
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1e-3f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1e-3f);
}

// Checks a strip's image, frame count, frame size, position and drawn size. first and last default
// to 0, which suits strips with no angle travel. Every strip checked through this helper is
// expected to be vertical.
void expectStrip (const hw::FaceLayout::Strip& strip, const char* image, int count, juce::Point<float> frame,
                  juce::Point<float> position, juce::Point<float> drawn, float first = 0.0f, float last = 0.0f)
{
    EXPECT_EQ (strip.image, image);
    EXPECT_EQ (strip.count, count);
    expectNear (strip.frameSize, frame);
    expectNear (strip.position, position);
    expectNear (strip.drawSize, drawn);
    EXPECT_FLOAT_EQ (strip.angleFirst, first);
    EXPECT_FLOAT_EQ (strip.angleLast, last);
    EXPECT_FALSE (strip.horizontal);
}
} // namespace

TEST (ShippedFace, ReadsWithoutAMessage)
{
    const auto layout = shippedLayout();
    // On failure, prints the parser's errors one per line.
    EXPECT_TRUE (layout.errors.isEmpty()) << layout.errors.joinIntoString ("\n");
    EXPECT_EQ (layout.version, 1);
    EXPECT_EQ (layout.format, "kw.hw.controls/1");
    EXPECT_EQ (layout.artFile, "art_bg.png");
    EXPECT_EQ (layout.artWidth, 3200.0f);
    EXPECT_EQ (layout.artHeight, 884.0f);
    EXPECT_EQ (layout.artScale, 2.0f);
    expectNear (layout.panelMm, { 482.6f, 133.35f });

    // Zones are compared by index, so they must appear in the file's order; reordering them in the
    // file fails here even if the values are unchanged.
    const std::pair<const char*, juce::Rectangle<float>> zones[] = {
        { "logo", { 1855.3f, 526.5f, 259.9f, 79.6f } },
        { "maker_line", { 2174.2f, 552.3f, 346.1f, 31.8f } },
        { "meter_face", { 649.8f, 311.6f, 245.3f, 86.2f } },
        { "lower_panel", { 132.6f, 649.8f, 2930.8f, 198.9f } },
    };
    ASSERT_EQ (layout.zones.size(), std::size (zones));
    for (size_t i = 0; i < std::size (zones); ++i)
    {
        EXPECT_EQ (layout.zones[i].id, zones[i].first);
        expectNear (layout.zones[i].rect, zones[i].second);
    }

    ASSERT_EQ (layout.badges.size(), 2u);
    const auto& wordmark = layout.badges[0];
    EXPECT_EQ (wordmark.kind, "wordmark");
    // Each badge reuses a zone's rectangle exactly: the wordmark sits on logo and the inline badge
    // on maker_line.
    expectNear (wordmark.rect, zones[0].second);
    EXPECT_EQ (wordmark.align, "center");
    EXPECT_FLOAT_EQ (wordmark.wordmarkFrac, 0.4f);
    EXPECT_EQ (wordmark.ink.getARGB(), 0xFFE6E7E8u);
    const auto& inline_ = layout.badges[1];
    EXPECT_EQ (inline_.kind, "inline");
    expectNear (inline_.rect, zones[1].second);
    EXPECT_EQ (inline_.align, "left");
    EXPECT_EQ (inline_.tagline, "auto");
    EXPECT_FLOAT_EQ (inline_.nameFrac, 0.6f);
    EXPECT_EQ (inline_.ink.getARGB(), 0xFFE6E7E8u);
}

TEST (ShippedFace, ControlsHaveTheirShippedGeometryAndMotion)
{
    const auto layout = shippedLayout();
    // Controls keep the file's order; the checks below then look each one up by id with find and
    // dereference the result.
    const char* order[] = { "input_gain", "threshold", "zero", "time_constant", "power", "pilot", "vu" };
    ASSERT_EQ (layout.controls.size(), std::size (order));
    for (size_t i = 0; i < std::size (order); ++i)
        EXPECT_EQ (layout.controls[i].id, order[i]);

    // Gain and threshold share one knob strip: 64 frames of 331 by 332 drawn at 442 by 442,
    // sweeping -150 to 150 degrees about a centre given inside the frame.
    const auto knobStrip = [] (const hw::ControlSpec& knob)
    {
        expectStrip (knob.strip, "strips/knob.png", 64, { 331, 332 }, { 0, 0 }, { 442, 442 }, -150, 150);
        expectNear (knob.strip.centreInFrame, { 133.53f, 133.6f });
    };

    const auto& gain = *layout.find ("input_gain");
    EXPECT_EQ (gain.kind, Kind::knob);
    EXPECT_EQ (gain.param, "inputGain");
    expectNear (gain.centre, { 1716.0f, 344.1f });
    EXPECT_FLOAT_EQ (gain.radius, 162.1f);
    // A knob is placed by centre and radius, so its bounds stay empty.
    EXPECT_EQ (gain.bounds, juce::Rectangle<float>());
    EXPECT_EQ (gain.angleMin, -150.0f);
    EXPECT_EQ (gain.angleMax, 150.0f);
    knobStrip (gain);
    // Each scale pair maps a value to an angle in degrees. -84 sits at the -150 stop and 12 at
    // +150; the steps are uneven at the low end, so -84 to -32 takes the same 30 degrees as -4 to
    // 0.
    EXPECT_EQ (gain.scale, (hw::ControlSpec::Points { { -84, -150 },
                                                      { -32, -120 },
                                                      { -20, -90 },
                                                      { -16, -60 },
                                                      { -12, -30 },
                                                      { -8, 0 },
                                                      { -4, 30 },
                                                      { 0, 60 },
                                                      { 4, 90 },
                                                      { 8, 120 },
                                                      { 12, 150 } }));
    // The first label is built through CharPointer_UTF8, so the comparison is against the decoded
    // character rather than the raw escape bytes.
    EXPECT_EQ (gain.labels, juce::StringArray (juce::CharPointer_UTF8 ("\xe2\x88\x9e"), "0"));
    EXPECT_FALSE (gain.isStatic);

    const auto& threshold = *layout.find ("threshold");
    EXPECT_EQ (threshold.param, "threshold");
    expectNear (threshold.centre, { 2151.0f, 344.1f });
    EXPECT_FLOAT_EQ (threshold.radius, 162.1f);
    knobStrip (threshold);
    ASSERT_EQ (threshold.scale.size(), 11u);
    // The threshold scale is even: value i sits at -150 + 30 i degrees, so 5 lands at 0 and 10 at
    // +150.
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ (threshold.scale[(size_t) i], std::make_pair ((float) i, -150.0f + 30.0f * (float) i));
    EXPECT_EQ (threshold.labels, juce::StringArray ("0", "10"));

    // zero has no parameter and is static, so it has no scale; it rests at its default angle
    // inside its own -60 to 60 limits.
    const auto& zero = *layout.find ("zero");
    EXPECT_EQ (zero.kind, Kind::knob);
    EXPECT_TRUE (zero.param.isEmpty());
    EXPECT_TRUE (zero.isStatic);
    expectNear (zero.centre, { 1293.7f, 338.8f });
    EXPECT_FLOAT_EQ (zero.radius, 175.5f);
    EXPECT_EQ (zero.angleMin, -60.0f);
    EXPECT_EQ (zero.angleMax, 60.0f);
    EXPECT_TRUE (zero.scale.empty());
    EXPECT_EQ (zero.labels, juce::StringArray ("BAL", "BAL"));
    // It rests at ZERO, drawn from a strip of its own travel.
    EXPECT_TRUE (zero.hasAngleDefault);
    EXPECT_EQ (zero.angleDefault, 0.0f);
    // Its strip is separate from the main knob's: 25 frames covering -60 to 60, matching zero's
    // own angle limits.
    expectStrip (zero.strip, "strips/zero_knob.png", 25, { 225, 225 }, { 0, 0 }, { 300, 300 }, -60, 60);
    expectNear (zero.strip.centreInFrame, { 91.0f, 91.0f });

    const auto& time = *layout.find ("time_constant");
    // A selector has explicit bounds, and its radius is half the bounds width: 411.1 / 2 = 205.55.
    // It has six positions, each with its own angle, and a defaultPosition of 2.
    EXPECT_EQ (time.kind, Kind::selector);
    EXPECT_EQ (time.param, "timeConstant");
    expectNear (time.centre, { 2583.3f, 334.2f });
    expectNear (time.bounds, { 2387.1f, 132.6f, 411.1f, 404.5f });
    EXPECT_FLOAT_EQ (time.radius, 411.1f / 2.0f);
    EXPECT_EQ (time.labels, juce::StringArray ("1", "2", "3", "4", "5", "6"));
    EXPECT_EQ (time.positions, 6);
    EXPECT_EQ (time.defaultPosition, 2);
    EXPECT_EQ (time.angles, (std::vector<float> { -75.0f, -45.5f, -16.2f, 13.0f, 43.5f, 73.4f }));
    // State strips carry a whole-pixel position and a draw size that cover the bounds, and they
    // have no angle travel.
    expectStrip (time.strip, "states/time_constant.png", 6, { 309, 304 }, { 2387, 132 }, { 412, 406 });

    const auto& power = *layout.find ("power");
    // invert comes from limiterBindings, not from the file. The lever's radius is half its 152.4
    // bounds, and its two positions sit at 0 and 180 degrees.
    EXPECT_EQ (power.kind, Kind::lever);
    EXPECT_EQ (power.param, "bypass");
    EXPECT_TRUE (power.invert);
    expectNear (power.centre, { 450.2f, 169.7f });
    expectNear (power.bounds, { 374.0f, 93.5f, 152.4f, 152.4f });
    EXPECT_FLOAT_EQ (power.radius, 76.2f);
    EXPECT_EQ (power.labels, juce::StringArray ("OFF", "ON"));
    EXPECT_EQ (power.positions, 2);
    EXPECT_EQ (power.defaultPosition, 1);
    EXPECT_EQ (power.angles, (std::vector<float> { 0.0f, 180.0f }));
    expectStrip (power.strip, "states/power.png", 2, { 115, 115 }, { 374, 93 }, { 153, 153 });

    const auto& pilot = *layout.find ("pilot");
    // The pilot lamp has no parameter and follows the power control through source.
    EXPECT_EQ (pilot.kind, Kind::lamp);
    EXPECT_TRUE (pilot.param.isEmpty());
    EXPECT_EQ (pilot.source, "power");
    expectNear (pilot.centre, { 446.9f, 347.5f });
    EXPECT_FLOAT_EQ (pilot.radius, 31.5f);
    expectNear (pilot.bounds, { 391.2f, 291.8f, 116.0f, 116.0f });
    EXPECT_EQ (pilot.colour.getARGB(), 0xFFF69050u);
    expectStrip (pilot.strip, "states/pilot.png", 2, { 88, 88 }, { 391, 291 }, { 117, 117 });

    const auto& vu = *layout.find ("vu");
    EXPECT_EQ (vu.kind, Kind::vu);
    EXPECT_TRUE (vu.param.isEmpty());
    EXPECT_EQ (vu.source, "gr");
    // The VU is placed by rect, with its bounds left empty, and its needle swings about pivot.
    expectNear (vu.rect, { 624.0f, 140.6f, 395.2f, 272.5f });
    EXPECT_EQ (vu.bounds, juce::Rectangle<float>());
    expectNear (vu.pivot, { 813.6f, 407.8f });
    // The needle is 97% of the distance from the pivot up to the rect's top: (407.8 - 140.6) *
    // 0.97 = 259.184.
    EXPECT_NEAR (vu.needle, (407.8f - 140.6f) * 0.97f, 1e-3f);
    // The angle limits are kept at full precision, and the VU strip below uses the same two values
    // as its sweep.
    EXPECT_FLOAT_EQ (vu.angleMin, -65.2440331808082f);
    EXPECT_FLOAT_EQ (vu.angleMax, 65.64574198968833f);
    EXPECT_TRUE (vu.hasAngleDefault);
    // The rest angle of 20.66 is stored apart from the marks and differs from the 0 mark's 20.6.
    EXPECT_FLOAT_EQ (vu.angleDefault, 20.66f);
    EXPECT_EQ (vu.marks, (hw::ControlSpec::Points { { -20, -61.24f },
                                                    { -10, -43.62f },
                                                    { -7, -32.38f },
                                                    { -5, -22.0f },
                                                    { -3, -8.36f },
                                                    { -2, 0.01f },
                                                    { -1, 9.61f },
                                                    { 0, 20.6f },
                                                    { 1, 33.09f },
                                                    { 2, 47.12f },
                                                    { 3, 62.65f } }));
    expectStrip (vu.strip, "strips/meter_vu.png", 64, { 298, 206 }, { 623, 140 }, { 397, 274 }, -65.2440331808082f,
                 65.64574198968833f);
}
