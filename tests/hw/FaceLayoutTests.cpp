/*
 * Tests hw::FaceLayout::parse, which turns a controls JSON text into control specs, badges, zones
 * and art facts, checking them against a list of parameter ids and a table of bindings and
 * collecting each problem as a message in errors. Two dialects are read: the current one, tagged
 * by "format" with an "image" block and centre/radius/bounds keys, and an older one, tagged by
 * "version" with an "art" block and cx/cy/r or x/y/w/h keys. The helpers build texts in either
 * dialect and parse them against the same ids and bindings, and each test compares fields of the
 * result.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

using namespace kelderwick;
using Kind = hw::ControlSpec::Kind;

namespace
{
// A 100 x 100 art at 1x, with the given extra top-level members and controls.
juce::String current (const juce::String& controls, const juce::String& extra = {})
{
    // extra is spliced in verbatim just before "controls", so a non-empty value must end with a
    // comma and a space.
    return R"({"format": "kw.hw.controls/1", "image": {"width": 100, "height": 100, "scale": "1x"}, )" + extra +
           R"("controls": [)" + controls + "]}";
}

// Builds the older dialect, where the art scale is a plain number and the version can be chosen.
juce::String older (const juce::String& controls, int version = 1)
{
    return R"({"version": )" + juce::String (version) + R"(, "art": {"width": 100, "height": 100, "scale": 1}, )" +
           R"("controls": [)" + controls + "]}";
}

// Only gain and bypass are parameters of the unit; names such as power, meter or gr resolve only
// through the bindings.
const juce::StringArray paramIds { "gain", "bypass" };

// Entries are keyed by name; the tests below show them applied to controls whose id or param
// matches the key.
hw::FaceBindings bindings()
{
    hw::FaceBindings b;
    b["meter"].param = "gr";
    b["power"].param = "bypass";
    b["power"].invert = true;
    b["status"].param = "gain";
    b["status"].lampFlag = true; // a lamp that keeps its param
    b["mode"].param = "gain";    // a button that sets gain to half, resting at position 1
    b["mode"].onValue = 0.5f;
    b["mode"].defaultPosition = 1;
    b["mode"].partnerParam = "bypass";
    b["preset"].param = "gain";
    b["preset"].defaultPosition = 3;
    return b;
}

hw::FaceLayout parse (const juce::String& text)
{
    return hw::FaceLayout::parse (text, paramIds, bindings());
}

// Expects exactly one control and no errors, and falls back to a default spec when the list is
// empty so the caller's field checks still have something to read.
const hw::ControlSpec& only (const hw::FaceLayout& layout)
{
    EXPECT_EQ (layout.controls.size(), 1u);
    EXPECT_TRUE (layout.errors.isEmpty()) << layout.errors.joinIntoString ("\n");
    static const hw::ControlSpec none;
    return layout.controls.empty() ? none : layout.controls.front();
}
} // namespace

TEST (FaceLayout, ReportsEachProblemInItsOwnWords)
{
    // One row: the error messages expected in order and the number of controls kept.
    struct Case
    {
        const char* name;
        juce::String text;
        juce::StringArray errors;
        size_t controls;
    };

    // A well-formed current-dialect knob on gain, with optional extra key text appended inside the
    // object.
    const auto knob = [] (const char* id, const char* more = "")
    {
        return juce::String (R"({"id": ")") + id +
               R"(", "type": "knob", "param": "gain", "centre": [50, 50], "radius": 10)" + more + "}";
    };

    // Notable rows: an unknown type drops only that control, and a non-object element reads as an
    // empty id and type. A repeated id is reported once per repeat, yet all three copies are kept.
    // A radius given as text or beyond 64 bits counts as missing, while a 19-digit integer
    // elsewhere is accepted. A lamp ending at 100.4 or starting at -0.4 still fits the 100 px art,
    // but 100.6 or -0.6 does not. View params and param-less knobs pass in the current dialect,
    // while the older dialect demands a param.
    const Case cases[] = {
        { "a JSON array", "[1, 2]", { "controls.json is not a JSON object: " }, 0 },
        { "a wrong format",
          R"({"format": "kw.hw.controls/2", "controls": []})",
          { "format is kw.hw.controls/2; this layer reads kw.hw.controls/1" },
          0 },
        { "no art size",
          R"({"format": "kw.hw.controls/1", "controls": []})",
          { "art needs a width, a height and a scale" },
          0 },
        { "no controls array",
          R"({"format": "kw.hw.controls/1", "image": {"width": 9, "height": 9}})",
          { "no controls array" },
          0 },
        { "an unknown type is dropped",
          current (knob ("a") + R"(, {"id": "b", "type": "fader"}, )" + knob ("c")),
          { R"(control "b": unknown type "fader")" },
          2 },
        { "an element that is no object", current ("7"), { R"(control "": unknown type "")" }, 0 },
        { "no id",
          current (R"({"type": "knob", "param": "gain", "centre": [50, 50], "radius": 10})"),
          { "a control has no id" },
          1 },
        { "an id twice",
          current (knob ("a") + "," + knob ("a") + "," + knob ("a")),
          { R"(control "a": id used twice)", R"(control "a": id used twice)" },
          3 },
        { "no radius",
          current (R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50]})"),
          { R"(control "a": needs r > 0)" },
          1 },
        { "a radius as text",
          current (R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50], "radius": "10"})"),
          { R"(control "a": needs r > 0)" },
          1 },
        { "a 19-digit integer", current (knob ("a", R"(, "serial": -9223372036854775807)")), {}, 1 },
        { "a radius beyond 64 bits",
          current (
              R"({"id": "a", "type": "knob", "param": "gain", "centre": [50, 50], "radius": 10000000000000000000})"),
          { R"(control "a": needs r > 0)" },
          1 },
        { "a meter without a box",
          current (R"({"id": "m", "type": "meter", "param": "meter"})"),
          { R"(control "m": needs w and h > 0)" },
          1 },
        { "0.4 px outside", current (R"({"id": "l", "type": "lamp", "bounds": [60.4, -0.4, 40, 20]})"), {}, 1 },
        { "0.6 px outside",
          current (R"({"id": "l", "type": "lamp", "bounds": [60.6, 10, 40, 20]})"),
          { R"(control "l": lies outside the art)" },
          1 },
        { "0.6 px above",
          current (R"({"id": "l", "type": "lamp", "bounds": [10, -0.6, 40, 20]})"),
          { R"(control "l": lies outside the art)" },
          1 },
        { "an unknown param",
          current (R"({"id": "a", "type": "knob", "param": "volume", "centre": [50, 50], "radius": 10})"),
          { R"(control "a": param "volume" is not a parameter of this unit (bind it in FaceSpec::bindings))" },
          1 },
        { "a view param",
          current (R"({"id": "a", "type": "knob", "param": "view:zoom", "centre": [50, 50], "radius": 10})"),
          {},
          1 },
        { "a decorative knob", current (R"({"id": "a", "type": "knob", "centre": [50, 50], "radius": 10})"), {}, 1 },
        { "a meter without a source",
          current (R"({"id": "m", "type": "meter", "bounds": [10, 10, 20, 20]})"),
          { R"(control "m": a meter needs a source (bind it))" },
          1 },
        { "older: version 2 is still read",
          older (R"({"id": "k", "type": "knob", "param": "gain", "cx": 50, "cy": 50, "r": 10})", 2),
          { "version is 2; this layer reads version 1" },
          1 },
        { "older: no controls array, no further checks", R"({"version": 1})", { "no controls array" }, 0 },
        { "older: a knob with no param",
          older (R"({"id": "k", "type": "knob", "cx": 50, "cy": 50, "r": 10})"),
          { R"(control "k": names no param)" },
          1 },
        { "older: a one-position lever",
          older (R"({"id": "s", "type": "lever", "param": "gain", "cx": 50, "cy": 50, "r": 10, "positions": 1})"),
          { R"(control "s": a lever or selector needs two or more positions)" },
          1 },
        { "older: an unknown type",
          older (R"({"id": "s", "type": "switch"})"),
          { R"(control "s": unknown type "switch")" },
          0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = parse (c.text);
        // Comparing the joined text checks both the wording and the order of every message.
        EXPECT_EQ (layout.errors.joinIntoString ("\n"), c.errors.joinIntoString ("\n"));
        EXPECT_EQ (layout.controls.size(), c.controls);
    }
}

TEST (FaceLayout, TextThatIsNotJsonGivesOneMessageAndAnEmptyLayout)
{
    // A bare word, an empty text, a truncated object and a JSON string that is not an object.
    for (const auto* text : { "controls", "", "{\"format\": ", "\"kw.hw.controls/1\"" })
    {
        SCOPED_TRACE (text);
        const auto layout = parse (text);
        ASSERT_EQ (layout.errors.size(), 1);
        EXPECT_TRUE (layout.errors[0].startsWith ("controls.json is not a JSON object: "));
        EXPECT_TRUE (layout.controls.empty());
        // version stays 0 when nothing could be read.
        EXPECT_EQ (layout.version, 0);
    }
}

TEST (FaceLayout, FindReturnsTheFirstOfTwoControlsWithOneId)
{
    const auto layout =
        parse (current (R"({"id": "a", "type": "knob", "param": "gain", "centre": [10, 10], "radius": 5},
                                            {"id": "a", "type": "knob", "param": "gain", "centre": [20, 20], "radius": 5})"));
    ASSERT_NE (layout.find ("a"), nullptr);
    // Duplicate ids survive parsing, and find hands back the earlier one.
    EXPECT_EQ (layout.find ("a"), &layout.controls[0]);
    EXPECT_EQ (layout.find ("b"), nullptr);
}

TEST (FaceLayout, ImageScaleIsItsLeadingNumberAndNeverBelowOne)
{
    // The scale's leading number, raised to 1 when lower: "0.5x" gives 1, "3x" gives 3 and "x"
    // gives 1; a JSON null is expected to give 2.
    const std::pair<const char*, float> cases[] = {
        { R"("0.5x")", 1.0f }, { R"("3x")", 3.0f }, { R"("x")", 1.0f }, { "null", 2.0f }
    };

    for (const auto& [scale, expected] : cases)
    {
        SCOPED_TRACE (scale);
        const auto layout =
            parse (juce::String (R"({"format": "kw.hw.controls/1", "image": {"width": 10, "height": 10, "scale": )") +
                   scale + R"(}, "controls": []})");
        EXPECT_EQ (layout.artScale, expected);
        EXPECT_TRUE (layout.errors.isEmpty());
    }
}

TEST (FaceLayout, ZonesAreAllKeptButBadgesNeedARect)
{
    // One zone with no rect, a top-level art file name, a one-number panel_mm, and three badges of
    // which the first has no rect key.
    const auto layout =
        parse (current ("", R"("brand_zones": [{"id": "z", "was": "a plate"}], "art": "face.png", "panel_mm": [482.6],
               "badges": [{"id": "no_rect", "kind": "wordmark"},
                          {"id": "b", "rect": [1, 2, 3, 4], "tagline": true, "ink": "#80102030", "opacity": "1"},
                          {"id": "c", "rect": [], "tagline": "auto", "ink": "auto", "valign": 3}], )"));

    ASSERT_EQ (layout.zones.size(), 1u);
    EXPECT_EQ (layout.zones[0].was, "a plate");
    // The zone is kept with an empty rect.
    EXPECT_EQ (layout.zones[0].rect, juce::Rectangle<float>());
    EXPECT_EQ (layout.artFile, "face.png");
    // A panel_mm holding only one number yields the zero point.
    EXPECT_EQ (layout.panelMm, juce::Point<float>());

    // The badge without a rect key is dropped, but an empty rect array still keeps badge c.
    ASSERT_EQ (layout.badges.size(), 2u);
    const auto& b = layout.badges[0];
    EXPECT_EQ (b.rect, juce::Rectangle<float> (1, 2, 3, 4));
    // A boolean tagline is kept as the text "true"; align and direction fall back to left and
    // down.
    EXPECT_EQ (b.tagline, "true");
    EXPECT_EQ (b.align, "left");
    EXPECT_EQ (b.direction, "down");
    // A #AARRGGBB ink keeps its alpha in the top byte.
    EXPECT_EQ (b.ink.getARGB(), 0x80102030u);
    EXPECT_EQ (b.opacity, -1.0f); // numbers are read strictly
    const auto& c = layout.badges[1];
    EXPECT_EQ (c.tagline, "auto");
    EXPECT_TRUE (c.inkAuto);
    // An ink of "auto" sets inkAuto and leaves a light default colour; a numeric valign is not
    // taken as text.
    EXPECT_EQ (c.ink.getARGB(), 0xFFE6E7E8u);
    EXPECT_TRUE (c.valign.isEmpty());
}

TEST (FaceLayout, KnobScaleNeedsTwoPointsAndComesBackSorted)
{
    // The second point has no value, so only one usable point remains and the scale is left empty,
    // though both labels are still gathered.
    const auto onePoint =
        parse (current (R"({"id": "k", "type": "knob", "param": "gain", "centre": [50, 50], "radius": 9,
        "scale": [{"label": "MIN", "value": 0, "angle": -90}, {"label": "MAX", "angle": 90}]})"));
    EXPECT_TRUE (only (onePoint).scale.empty());
    EXPECT_EQ (only (onePoint).labels, juce::StringArray ("MIN", "MAX"));

    const auto unordered =
        parse (current (R"({"id": "k", "type": "knob", "param": "gain", "centre": [50, 50], "radius": 9,
        "bounds": [0, 0, 5, 5], "angle_default": 7, "scale": [{"label": "HI", "value": 10, "angle": 90},
        {"value": "5", "angle": 0}, {"value": -10, "angle": -90}, {"label": "LO", "value": 0, "angle": -45}]})"));
    const auto& k = only (unordered);
    // The point whose value is the text "5" is skipped and the other three are sorted by value,
    // -10, 0, 10. Labels keep file order and come only from points that carry one.
    EXPECT_EQ (k.scale, (hw::ControlSpec::Points { { -10.0f, -90.0f }, { 0.0f, -45.0f }, { 10.0f, 90.0f } }));
    EXPECT_EQ (k.labels, juce::StringArray ("HI", "LO"));
    EXPECT_EQ (k.bounds, juce::Rectangle<float>()); // a knob is placed by centre and radius
    EXPECT_TRUE (k.hasAngleDefault);
    EXPECT_EQ (k.angleDefault, 7.0f);
    // With no angle range in the file the knob gets -135 as its minimum angle.
    EXPECT_EQ (k.angleMin, -135.0f);
}

TEST (FaceLayout, MeterMarksSkipPercentsAndReadSignedLabels)
{
    const auto layout = parse (current (R"({"id": "m", "type": "meter", "param": "meter", "bounds": [10, 20, 60, 40],
        "pivot": [40, 70], "marks": [{"label": "+3", "angle": 40}, {"label": "50%", "angle": 10}, {"label": " ", "angle": 5},
        {"label": "VU", "angle": 1}, {"label": "-20", "angle": -40}, {"label": "0"}]})"));
    const auto& m = only (layout);
    // Marks take their value from a signed label: "50%", a blank and "VU" are skipped, "0" without
    // an angle gets angle 0, and the rest are sorted by value.
    EXPECT_EQ (m.marks, (hw::ControlSpec::Points { { -20.0f, -40.0f }, { 0.0f, 0.0f }, { 3.0f, 40.0f } }));
    EXPECT_EQ (m.kind, Kind::vu);
    // The meter's param "meter" is resolved through its binding to the source gr, and the param
    // itself is cleared.
    EXPECT_EQ (m.source, "gr");
    EXPECT_TRUE (m.param.isEmpty());
    // A meter's box moves from bounds into rect.
    EXPECT_EQ (m.rect, juce::Rectangle<float> (10, 20, 60, 40));
    EXPECT_EQ (m.bounds, juce::Rectangle<float>());
    EXPECT_FLOAT_EQ (m.needle, 50.0f * 0.97f);
    // With marks spanning -40 to 40 degrees the expected swing is -42 to 42.
    EXPECT_EQ (m.angleMin, -42.0f);
    EXPECT_EQ (m.angleMax, 42.0f);
    EXPECT_FALSE (m.hasAngleDefault);
}

TEST (FaceLayout, SwitchesTakeStatesAnglesAndDefaults)
{
    const auto layout = parse (current (R"(
        {"id": "lever", "type": "switch", "param": "gain", "bounds": [0, 0, 20, 10], "states": ["OFF", "ON"]},
        {"id": "one", "type": "switch", "mech": "rotate", "param": "gain", "centre": [50, 50], "radius": 5, "states": ["A"]},
        {"id": "six", "type": "switch", "mech": "rotate", "param": "gain", "centre": [50, 50], "radius": 5,
         "states": ["1", "2", "3"], "angles": [-30, "x", 0, 30], "default": 2.9},
        {"id": "mode", "type": "switch", "centre": [50, 50], "radius": 5, "default": 0},
        {"id": "preset", "type": "switch", "centre": [50, 50], "radius": 5},
        {"id": "power", "type": "switch", "param": "power", "centre": [50, 50], "radius": 5, "default": 1})"));
    ASSERT_EQ (layout.controls.size(), 6u);
    EXPECT_TRUE (layout.errors.isEmpty()) << layout.errors.joinIntoString ("\n");

    // A switch with no mech and two states becomes a lever whose two positions sit at 0 and 180
    // degrees.
    const auto& lever = *layout.find ("lever");
    EXPECT_EQ (lever.kind, Kind::lever);
    EXPECT_EQ (lever.angles, (std::vector<float> { 0.0f, 180.0f }));
    EXPECT_EQ (lever.radius, 10.0f); // half the larger side of the bounds
    EXPECT_EQ (lever.bounds, juce::Rectangle<float> (0, 0, 20, 10));

    // A rotating switch with a single state is still given two positions, and no angles.
    const auto& one = *layout.find ("one");
    EXPECT_EQ (one.kind, Kind::selector);
    EXPECT_EQ (one.positions, 2);
    EXPECT_TRUE (one.angles.empty());

    // The non-numeric "x" is dropped from the angles, leaving one per state, and a default of 2.9
    // becomes position 2.
    const auto& six = *layout.find ("six");
    EXPECT_EQ (six.positions, 3);
    EXPECT_EQ (six.angles, (std::vector<float> { -30.0f, 0.0f, 30.0f }));
    EXPECT_EQ (six.defaultPosition, 2);

    // A bound button rests at the unit's position whatever the file says.
    const auto& mode = *layout.find ("mode");
    EXPECT_EQ (mode.defaultPosition, 1);
    EXPECT_EQ (mode.onValue, 0.5f);
    EXPECT_EQ (mode.partnerParam, "bypass");
    // preset also takes its resting position, 3, from its binding.
    EXPECT_EQ (layout.find ("preset")->defaultPosition, 3);

    // The file names param "power"; the binding swaps it for bypass, inverted, and the file's
    // default of 1 stands.
    const auto& power = *layout.find ("power");
    EXPECT_EQ (power.param, "bypass");
    EXPECT_TRUE (power.invert);
    EXPECT_EQ (power.defaultPosition, 1);
}

TEST (FaceLayout, LampsShowPowerOrTheirBoundSource)
{
    const auto layout = parse (current (R"(
        {"id": "pilot", "type": "lamp", "param": "power", "centre": [50, 50], "bounds": [40, 40, 30, 20], "radius": 0,
         "colour": "#f69050"},
        {"id": "status", "type": "lamp", "centre": [50, 50], "radius": 4, "colour": "##40f69050"},
        {"id": "glow", "type": "lamp", "param": "gain", "centre": [50, 50], "radius": 4})"));
    ASSERT_EQ (layout.controls.size(), 3u);
    EXPECT_TRUE (layout.errors.isEmpty()) << layout.errors.joinIntoString ("\n");

    // A lamp on param "power" shows it as its source, keeps no param and is not static.
    const auto& pilot = *layout.find ("pilot");
    EXPECT_EQ (pilot.source, "power");
    EXPECT_TRUE (pilot.param.isEmpty());
    EXPECT_FALSE (pilot.isStatic);
    // A six-digit colour gets full alpha, and a zero radius falls back to half the larger side of
    // the 30 x 20 bounds, 15.
    EXPECT_EQ (pilot.colour.getARGB(), 0xFFF69050u);
    EXPECT_EQ (pilot.radius, 15.0f);

    const auto& status = *layout.find ("status");
    // status has no param in the file; its binding's lampFlag gives it gain as both source and
    // param, and the doubled # in its colour still reads as ARGB 0x40F69050.
    EXPECT_EQ (status.source, "gain");
    EXPECT_EQ (status.param, "gain");
    EXPECT_EQ (status.colour.getARGB(), 0x40F69050u);

    const auto& glow = *layout.find ("glow"); // unbound: no source, and its param is dropped
    EXPECT_TRUE (glow.source.isEmpty());
    EXPECT_TRUE (glow.param.isEmpty());
    EXPECT_EQ (glow.colour, juce::Colour());
}

TEST (FaceLayout, StripsAreCutFromTheirObjects)
{
    const auto layout =
        parse (current (R"(
        {"id": "k", "type": "knob", "param": "gain", "centre": [50, 50], "radius": 40, "strip": "dial"},
        {"id": "t", "type": "switch", "param": "gain", "centre": [50, 50], "radius": 5,
         "frames": {"image": "states/t.png", "count": 6.9, "frame_size": [10, 12], "rect": [1, 2, 0, 24],
                    "position": [3, 4], "layout": "across"}},
        {"id": "n", "type": "switch", "param": "gain", "centre": [50, 50], "radius": 5, "frames": "states/n.png"})",
                        R"("strips": {"dial": {"image": "strips/dial.png", "count": 4, "frame_size": [20, 20],
                                                     "rect": [0, 0, 40, 40], "centre_in_frame": [10, 10],
                                                     "angle_first": -150, "angle_last": 150}}, )"));
    EXPECT_TRUE (layout.errors.isEmpty()) << layout.errors.joinIntoString ("\n");

    // k names the shared "dial" entry under strips; its 40 x 40 rect sets the drawn size, and
    // frames run vertically unless told otherwise.
    const auto& dial = layout.find ("k")->strip;
    EXPECT_TRUE (dial.isUsable());
    EXPECT_EQ (dial.drawSize, juce::Point<float> (40, 40));
    EXPECT_EQ (dial.angleFirst, -150.0f);
    EXPECT_FALSE (dial.horizontal);

    const auto& t = layout.find ("t")->strip;
    // An inline frames object: a count of 6.9 is cut to 6, and "across" lays frames out
    // horizontally.
    EXPECT_EQ (t.count, 6);
    EXPECT_EQ (t.drawSize, juce::Point<float> (10, 24)); // a zero width falls back to the frame's
    EXPECT_EQ (t.position, juce::Point<float> (3, 4));
    EXPECT_TRUE (t.horizontal);

    // A frames value that is only a file name gives no usable strip.
    EXPECT_FALSE (layout.find ("n")->strip.isUsable());

    // The knob's frame is 80 px drawn around its centre; 30 px off it reaches past the art.
    const auto shifted =
        parse (current (R"({"id": "k", "type": "knob", "param": "gain", "centre": [80, 50], "radius": 1,
        "strip": "dial"})",
                        R"("strips": {"dial": {"image": "d.png", "count": 4, "frame_size": [20, 20],
                                                      "rect": [0, 0, 80, 80], "centre_in_frame": [10, 10]}}, )"));
    // With the centre at x 80, half of the 80 px frame reaches x 120, past the 100 px art; the
    // radius of 1 alone would fit, so the strip's extent is what fails.
    EXPECT_EQ (shifted.errors, juce::StringArray (R"(control "k": lies outside the art)"));
}

TEST (FaceLayout, OlderDialectReadsItsOwnKeysWithoutBindings)
{
    const auto layout =
        parse (R"({"version": 1, "art": {"file": "panel.png", "width": 200, "height": 100, "scale": 0.5},
        "controls": [
            {"id": "vu", "type": "vu", "param": "meter", "source": "gr", "x": 10, "y": 10, "w": 40, "h": 20, "refDbfs": -14},
            {"id": "sel", "type": "selector", "param": "gain", "cx": 60, "cy": 50, "r": 20, "angles": [-45, 0, 45],
             "labels": ["A", "B", "C"], "invert": true, "default": 1, "filmstrip": "sel.png", "frames": 3},
            {"id": "t", "type": "toggle", "param": "view:open", "cx": 100, "cy": 50, "r": 10, "invert": 1},
            {"id": "d", "type": "display", "x": 120, "y": 10, "w": 60, "h": 40}]})");

    // The older dialect applies no bindings, so param "meter" is reported, yet the control is kept
    // with that param and the source written in the file.
    EXPECT_EQ (layout.errors,
               juce::StringArray (
                   R"(control "vu": param "meter" is not a parameter of this unit (bind it in FaceSpec::bindings))"));
    EXPECT_EQ (layout.version, 1);
    EXPECT_TRUE (layout.format.isEmpty());
    EXPECT_EQ (layout.artFile, "panel.png");
    EXPECT_EQ (layout.artScale, 0.5f); // only the current dialect holds the scale at 1 or more
    ASSERT_EQ (layout.controls.size(), 4u);

    const auto& vu = layout.controls[0];
    EXPECT_EQ (vu.kind, Kind::vu);
    EXPECT_EQ (vu.param, "meter");
    EXPECT_EQ (vu.source, "gr");
    // Expected swing and pivot for an older vu box at 10, 10 sized 40 x 20 with no pivot given.
    EXPECT_EQ (vu.angleMin, -48.0f);
    EXPECT_EQ (vu.angleMax, 48.0f);
    EXPECT_EQ (vu.pivot, juce::Point<float> (30, 29));
    EXPECT_FLOAT_EQ (vu.needle, 17.0f);
    EXPECT_EQ (vu.refDbfs, -14.0f);

    // Selector keys are read as written: three angles give three positions, with labels, invert,
    // default and filmstrip carried over.
    const auto& sel = layout.controls[1];
    EXPECT_EQ (sel.kind, Kind::selector);
    EXPECT_EQ (sel.positions, 3);
    EXPECT_EQ (sel.labels, juce::StringArray ("A", "B", "C"));
    EXPECT_TRUE (sel.invert);
    EXPECT_EQ (sel.defaultPosition, 1);
    EXPECT_EQ (sel.filmstrip, "sel.png");
    EXPECT_EQ (sel.frames, 3);
    EXPECT_EQ (sel.angleMin, -135.0f);
    EXPECT_FALSE (sel.isStatic);

    EXPECT_EQ (layout.controls[2].kind, Kind::toggle);
    EXPECT_FALSE (layout.controls[2].invert); // only a JSON boolean counts
    EXPECT_EQ (layout.controls[3].kind, Kind::display);
}
