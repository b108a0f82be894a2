/*
 * Turns the face layout JSON into a FaceLayout and checks it against the unit's parameters. parse
 * picks the dialect. A file with a "format" string must name kw.hw.controls/1 and goes through
 * readArtPass. A file without one goes to the older reader here, which maps short keys such as
 * "cx", "r" and "minAngle" onto ControlSpec. Both dialects end in validate, which only appends to
 * errors, so a caller always gets a layout back holding whatever controls were read. areaOnArt is
 * the single footprint rule that validate and the faceplate both rely on.
 */
#include "HwFaceLayout.h"

#include "HwFaceLayoutArtPass.h"
#include "HwFaceLayoutRead.h"

#include <client/hw/core/HwJson.h>

#include <set>

namespace kelderwick::hw
{

using namespace facefile;
using Kind = ControlSpec::Kind;

namespace
{
    const juce::String currentFormat { "kw.hw.controls/1" };

    // Maps the older dialect's type word to a Kind by exact, case-sensitive match; any other word
    // gives nothing, and the caller drops the control with an error.
    std::optional<Kind> olderKind (const juce::String& word)
    {
        static const std::pair<const char*, Kind> words[] = {
            { "knob", Kind::knob },       { "selector", Kind::selector },
            { "lever", Kind::lever },     { "toggle", Kind::toggle },
            { "vu", Kind::vu },           { "lamp", Kind::lamp },
            { "display", Kind::display },
        };

        for (const auto& [text, kind] : words)
            if (word == text)
                return kind;

        return std::nullopt;
    }

    // Reads one older-dialect control; every key is optional, and a missing or non-numeric number
    // takes its fallback instead of failing the control.
    std::optional<ControlSpec> readOlderControl (const juce::var& value, juce::StringArray& errors)
    {
        ControlSpec control;
        control.id = readString (value, "id");

        const auto type = readString (value, "type");
        const auto kind = olderKind (type);
        if (! kind)
        {
            errors.add (controlPrefix (control.id) + ": unknown type \"" + type + "\"");
            return std::nullopt;
        }

        // Meters default to a narrower swing (±48°) than every other kind (±135°).
        const bool isMeter = *kind == Kind::vu;
        const auto x = readFloat (value, "x", 0.0f), y = readFloat (value, "y", 0.0f);
        const auto w = readFloat (value, "w", 0.0f), h = readFloat (value, "h", 0.0f);

        control.kind = *kind;
        control.param = readString (value, "param");
        control.label = readString (value, "label");
        control.centre = { readFloat (value, "cx", 0.0f), readFloat (value, "cy", 0.0f) };
        control.radius = readFloat (value, "r", 0.0f);
        control.rect = { x, y, w, h };
        control.angleMin = readFloat (value, "minAngle", isMeter ? -48.0f : -135.0f);
        control.angleMax = readFloat (value, "maxAngle", isMeter ? 48.0f : 135.0f);
        control.filmstrip = readString (value, "filmstrip");
        control.cap = readString (value, "cap");
        control.frames = readInt (value, "frames", 0);
        control.positions = readInt (value, "positions", 2);
        control.invert = value["invert"].isBool() && (bool) value["invert"];
        control.defaultPosition = readInt (value, "default", 0);
        // Without pivotX/pivotY the needle pivots at the box's horizontal middle, near its bottom:
        // a box at (10, 20) sized 200 by 100 pivots at (110, 115), and its needle defaults to 85
        // long.
        control.pivot = { readFloat (value, "pivotX", x + 0.5f * w), readFloat (value, "pivotY", y + 0.95f * h) };
        control.needle = readFloat (value, "needle", 0.85f * h);
        control.source = readString (value, "source");
        control.refDbfs = readFloat (value, "refDbfs", -18.0f);
        control.angles = readNumbers (value, "angles");
        control.labels = readTexts (value, "labels");
        control.modes = readTexts (value, "modes");

        // Two or more angles set the position count, overriding "positions"; a single angle leaves
        // "positions" as read.
        if (control.angles.size() > 1)
            control.positions = (int) control.angles.size();

        return control;
    }

    // Older files carry "version" and an "art" object, and bind nothing.
    void readOlderDialect (FaceLayout& layout, const juce::var& json, const juce::StringArray& paramIds)
    {
        layout.version = readInt (json, "version", 0);
        // Any version but 1 is reported, yet the file is still read in full.
        if (layout.version != 1)
            layout.errors.add ("version is " + juce::String (layout.version) + "; this layer reads version 1");

        const auto& art = json["art"];
        // The art file keeps the layout's current name when "file" is absent or not a string.
        layout.artFile = readString (art, "file", layout.artFile);
        layout.artWidth = readFloat (art, "width", 0.0f);
        layout.artHeight = readFloat (art, "height", 0.0f);
        layout.artScale = readFloat (art, "scale", 2.0f);

        const auto* controls = json["controls"].getArray();
        // Returns before validate, so this one message is all that is reported.
        if (controls == nullptr)
        {
            layout.errors.add ("no controls array");
            return;
        }

        for (const auto& value : *controls)
            if (auto control = readOlderControl (value, layout.errors))
                layout.controls.push_back (std::move (*control));

        // Runs after every control is in, so duplicate ids across the whole list are seen.
        layout.validate (paramIds);
    }

    bool isPositive (juce::Rectangle<float> r)
    {
        // Both sides must be strictly positive; a default empty rectangle fails.
        return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
    }

} // namespace

// Where a control covers the art: its strip's frame when it has one, else its box, else the
// square around its circle.
juce::Rectangle<float> ControlSpec::areaOnArt() const
{
    // A usable strip wins over bounds and rect, because the drawn frame is what covers the art.
    if (strip.isUsable())
    {
        if (kind == Kind::knob)
        {
            // The frame is scaled alike on both axes, so that the knob's centre lands on centre.
            const auto topLeft = centre - strip.centreInFrame * (strip.drawSize.x / strip.frameSize.x);
            // Example: a frame 200 wide drawn 100 wide halves centreInFrame, so with centreInFrame
            // (100, 100) and centre (500, 300) the area starts at (450, 250) and is 100 by 100.
            return { topLeft.x, topLeft.y, strip.drawSize.x, strip.drawSize.y };
        }
        // Other kinds place the frame at the strip's own position and ignore centre.
        return { strip.position.x, strip.position.y, strip.drawSize.x, strip.drawSize.y };
    }

    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        return bounds;

    // Meters and displays fall back to rect, which may still be empty; the rest use the circle, so
    // a radius of 0 gives a zero-size area at the centre.
    if (kind == Kind::vu || kind == Kind::display)
        return rect;

    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

FaceLayout FaceLayout::forUnit (const UnitSpec& unit)
{
    // The unit's parameter ids plus the bypass switch, so a control bound to bypass passes
    // validate's parameter check.
    juce::StringArray ids;
    for (const auto& param : unit.params)
        ids.add (param.id);
    ids.add (bypassId);
    return parse (unit.face.layoutJson, ids, unit.face.bindings);
}

FaceLayout FaceLayout::parse (const juce::String& text, const juce::StringArray& paramIds, const FaceBindings& bindings)
{
    FaceLayout layout;
    juce::var json;
    const auto parsed = parseJson (text, json);

    // A parse failure and valid JSON that is not an object, such as an array, both end here with
    // no controls.
    if (parsed.failed() || json.getDynamicObject() == nullptr)
    {
        layout.errors.add ("controls.json is not a JSON object: " + parsed.getErrorMessage());
        return layout;
    }

    const auto format = readString (json, "format");
    // A missing or non-string "format" means the older dialect.
    if (format.isEmpty())
    {
        readOlderDialect (layout, json, paramIds);
        return layout;
    }

    layout.format = format;
    // An unknown format stops before any control is read and skips validate; format stays set so
    // the caller can see what the file named.
    if (format != currentFormat)
    {
        layout.errors.add ("format is " + format + "; this layer reads " + currentFormat);
        return layout;
    }

    // The current dialect carries no version key; version 1 is set so both dialects report alike.
    layout.version = 1;
    readArtPass (layout, json, bindings);
    layout.validate (paramIds);
    return layout;
}

void FaceLayout::validate (const juce::StringArray& paramIds)
{
    if (! (artWidth > 0.0f && artHeight > 0.0f && artScale > 0.0f))
        errors.add ("art needs a width, a height and a scale");

    // Ids met so far; an empty id is reported on its own and never enters the set.
    std::set<juce::String> seen;

    for (const auto& control : controls)
    {
        const auto prefix = controlPrefix (control.id);
        const auto kind = control.kind;
        const bool isMeter = kind == Kind::vu || kind == Kind::display;
        const bool isSwitch = kind == Kind::selector || kind == Kind::lever;
        const bool isAdjustable = kind == Kind::knob || kind == Kind::toggle || isSwitch;

        if (control.id.isEmpty())
            errors.add ("a control has no id");
        else if (! seen.insert (control.id).second)
            errors.add (prefix + ": id used twice");

        // Knobs, switches, toggles and lamps need either a positive radius or positive bounds; one
        // of them is enough.
        if ((isAdjustable || kind == Kind::lamp) && ! (control.radius > 0.0f) && ! isPositive (control.bounds))
            errors.add (prefix + ": needs r > 0");

        // A meter needs a positive rect unless a usable strip gives its area.
        if (isMeter && ! isPositive (control.rect) && ! control.strip.isUsable())
            errors.add (prefix + ": needs w and h > 0");

        // Skipped while artWidth is unset; otherwise half an art pixel of overhang is allowed on
        // each side, so with artWidth 1000 a right edge of 1000.4 passes and 1000.6 fails.
        if (artWidth > 0.0f)
        {
            const auto area = control.areaOnArt();
            if (area.getX() < -0.5f || area.getY() < -0.5f || area.getRight() > artWidth + 0.5f ||
                area.getBottom() > artHeight + 0.5f)
                errors.add (prefix + ": lies outside the art");
        }

        // Decorative controls may name nothing; any other knob, toggle or switch must drive a
        // param.
        if (isAdjustable && control.param.isEmpty() && ! control.isStatic)
            errors.add (prefix + ": names no param");

        // "view:" params name view properties of the processor, not parameters, so they are not
        // looked up in paramIds.
        if (control.param.isNotEmpty() && ! control.param.startsWith ("view:") && ! paramIds.contains (control.param))
            errors.add (prefix + ": param \"" + control.param +
                        "\" is not a parameter of this unit (bind it in FaceSpec::bindings)");

        if (isSwitch && control.positions <= 1)
            errors.add (prefix + ": a lever or selector needs two or more positions");

        // Only a vu meter needs a source; displays and lamps do not.
        if (kind == Kind::vu && control.source.isEmpty())
            errors.add (prefix + ": a meter needs a source (bind it)");
    }
}

const ControlSpec* FaceLayout::find (const juce::String& id) const
{
    // Linear search for the first match; a later control with a repeated id is never returned.
    for (const auto& control : controls)
        if (control.id == id)
            return &control;

    return nullptr;
}

} // namespace kelderwick::hw
