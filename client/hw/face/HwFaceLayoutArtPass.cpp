// The current dialect of the face layout file, "kw.hw.controls/1".

#include "HwFaceLayoutArtPass.h"
#include "HwFaceLayoutRead.h"

#include <client/hw/core/HwJson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kelderwick::hw::facefile
{

namespace
{
    using Kind = ControlSpec::Kind;

    // Pairs sort by value, then by angle for equal values.
    void sortByValue (ControlSpec::Points& points)
    {
        std::sort (points.begin(), points.end());
    }

    float halfLargerSide (juce::Rectangle<float> r)
    {
        // Half the larger side, so a circle of that radius reaches the box's longer edges; an
        // empty box gives 0.
        return 0.5f * std::max (r.getWidth(), r.getHeight());
    }

    FaceLayout::Strip readStrip (const juce::var& value)
    {
        FaceLayout::Strip strip;

        // A strip entry that is not an object, including a missing one, gives a default Strip that
        // isUsable rejects.
        if (value.getDynamicObject() == nullptr)
            return strip;

        const auto rect = readRect (value, "rect");
        strip.image = readString (value, "image");
        strip.count = readInt (value, "count", 0);
        strip.frameSize = readPoint (value, "frame_size");
        // Each draw axis falls back to the frame size on its own, so a rect with only a width
        // keeps the frame's height.
        strip.drawSize = { rect.getWidth() > 0.0f ? rect.getWidth() : strip.frameSize.x,
                           rect.getHeight() > 0.0f ? rect.getHeight() : strip.frameSize.y };
        // A "position" key wins over the rect's corner even when malformed, in which case it reads
        // as (0, 0).
        strip.position = value.hasProperty ("position") ? readPoint (value, "position") : rect.getPosition();
        strip.centreInFrame = readPoint (value, "centre_in_frame");
        strip.angleFirst = readFloat (value, "angle_first", 0.0f);
        strip.angleLast = readFloat (value, "angle_last", 0.0f);
        // Any "layout" value but "vertical" means side by side; no key means stacked.
        strip.horizontal = value.hasProperty ("layout") && value["layout"].toString() != "vertical";
        return strip;
    }

    FaceLayout::Badge readBadge (const juce::var& value)
    {
        FaceLayout::Badge badge;
        badge.id = readString (value, "id");
        badge.kind = readString (value, "kind");
        // align and direction keep their struct defaults when absent or not strings.
        badge.align = readString (value, "align", badge.align);
        badge.valign = readString (value, "valign");
        badge.text = readString (value, "text");
        badge.taglineText = readString (value, "tagline_text");
        badge.font = readString (value, "font");
        badge.direction = readString (value, "direction", badge.direction);
        badge.textValue = readString (value, "text_value");

        // A boolean tagline is stored as the text "true" or "false", so later code reads one
        // string form; other non-string values go through the bool conversion.
        if (value.hasProperty ("tagline"))
        {
            const auto& tagline = value["tagline"];
            badge.tagline = tagline.isString() ? tagline.toString() : juce::String ((bool) tagline ? "true" : "false");
        }

        // "auto" leaves the ink to the faceplate, which starts from the default.
        const auto ink = readString (value, "ink");
        badge.inkAuto = ink == "auto";
        if (ink.isNotEmpty() && ! badge.inkAuto)
            badge.ink = readColour (ink);

        // Absent fractions, spacing and opacity stay at -1, the "not given" marker.
        badge.wordmarkFrac = readFloat (value, "wordmark_frac", -1.0f);
        badge.nameFrac = readFloat (value, "name_frac", -1.0f);
        badge.textFrac = readFloat (value, "text_frac", -1.0f);
        badge.descFrac = readFloat (value, "desc_frac", -1.0f);
        badge.spacing = readFloat (value, "spacing", -1.0f);
        badge.opacity = readFloat (value, "opacity", -1.0f);
        badge.rect = readRect (value, "rect");
        return badge;
    }

    void readArt (FaceLayout& layout, const juce::var& json)
    {
        const auto& image = json["image"];

        // The art file comes from image.files.background, else a top-level "art" string, else the
        // layout's existing name.
        layout.artFile = readString (image["files"], "background", readString (json, "art", layout.artFile));
        layout.artWidth = readFloat (image, "width", 0.0f);
        layout.artHeight = readFloat (image, "height", 0.0f);

        // "2x": the leading number; art is never drawn finer than one art pixel per component pixel.
        const auto& scale = image["scale"];
        // A number is read through its text so 2 and "2x" take the same path; any other type, or
        // no key, counts as "2x".
        const auto text = scale.isString() ? scale.toString() : (number (scale) ? scale.toString() : "2x");
        const auto value = leadingNumber (text);
        // Example: "1.5x" gives 1.5, "0.5x" is raised to 1, and text with no leading number gives
        // 1, not 2.
        layout.artScale =
            value && std::abs (*value) <= std::numeric_limits<float>::max() ? std::max (1.0f, (float) *value) : 1.0f;

        // An absent or malformed panel_mm reads as (0, 0).
        layout.panelMm = readPoint (json, "panel_mm");
    }

    void readKnob (ControlSpec& control, const juce::var& value, const juce::var& strips)
    {
        control.kind = Kind::knob;
        control.angleMin = readFloat (value, "angle_min", -135.0f);
        control.angleMax = readFloat (value, "angle_max", 135.0f);
        // hasAngleDefault tells a given 0° default from an absent key, since angleDefault reads 0
        // in both cases.
        control.hasAngleDefault = value.hasProperty ("angle_default");
        control.angleDefault = readFloat (value, "angle_default", 0.0f);

        // "strip_kind" names the strip whenever present, even beside "strip"; the name is looked
        // up in the file's top-level "strips" object.
        const auto stripName = readString (value, value.hasProperty ("strip_kind") ? "strip_kind" : "strip");
        if (stripName.isNotEmpty())
            control.strip = readStrip (strips[juce::Identifier (stripName)]);

        if (const auto* scale = value["scale"].getArray(); scale != nullptr && scale->size() >= 2)
        {
            // The two end labels come from the first and last scale entries in file order, before
            // sorting, and are taken even when those entries lack a usable value or angle.
            control.labels = { readString (scale->getFirst(), "label"), readString (scale->getLast(), "label") };

            for (const auto& point : *scale)
            {
                // Entries lacking a numeric value or angle are skipped.
                const auto at = number (point["value"]), angle = number (point["angle"]);
                if (at && angle)
                    control.scale.emplace_back ((float) *at, (float) *angle);
            }

            // A knob's legend needs two points or none.
            sortByValue (control.scale);
            if (control.scale.size() == 1)
                control.scale.clear();
        }

        // Radius was already taken from the bounds in readControl, so clearing them leaves
        // areaOnArt the strip or the circle.
        control.bounds = {}; // placed by centre and radius alone
    }

    void readSwitch (ControlSpec& control, const juce::var& value, const FaceBinding* binding, int boundDefault)
    {
        // "rotate" makes a selector; any other mech, or none, makes a lever.
        control.kind = readString (value, "mech", "lever") == "rotate" ? Kind::selector : Kind::lever;
        control.labels = readTexts (value, "states");
        // Fewer than three state labels still give two positions: none or ["off"] give 2, three
        // labels give 3.
        control.positions = control.labels.size() >= 3 ? control.labels.size() : 2;
        control.angles = readNumbers (value, "angles");
        control.strip = readStrip (value["frames"]);

        // A button that sets one value rests where the unit says, whatever the file holds.
        const bool isButton = binding != nullptr && binding->onValue >= 0.0f;
        // A bound default serves as the file default's fallback for other switches.
        control.defaultPosition = isButton ? boundDefault : readInt (value, "default", boundDefault);

        // A two-position lever with no angles gets 0° and 180°.
        if (control.kind == Kind::lever && control.angles.empty() && control.positions == 2)
            control.angles = { 0.0f, 180.0f };
    }

    void readLamp (ControlSpec& control, const juce::var& value, const FaceBinding* binding,
                   const juce::String& fileParam)
    {
        control.kind = Kind::lamp;
        control.strip = readStrip (value["frames"]);

        const auto boundParam = binding != nullptr ? binding->param : juce::String();
        // A lamp bound to bypass, or whose file param is "power", shows "power"; otherwise it
        // shows the bound param, which is empty when unbound.
        control.source = boundParam == bypassId || fileParam == "power" ? juce::String ("power") : boundParam;

        if (value.hasProperty ("colour"))
            control.colour = readColour (value["colour"].toString());

        // The param copied from the binding in readControl is kept only when the binding flags the
        // lamp; isStatic stays false either way, since lamps are excluded there.
        if (binding == nullptr || ! binding->lampFlag)
            control.param = {};

        // An explicit radius of 0 or less is replaced by half the bounds' larger side.
        if (control.radius <= 0.0f)
            control.radius = halfLargerSide (control.bounds);
    }

    void readMeter (ControlSpec& control, const juce::var& value, const FaceBinding* binding, int boundDefault)
    {
        control.kind = Kind::vu;
        control.pivot = readPoint (value, "pivot");
        // Defaults of ±42°, narrower than the older dialect's ±48°.
        control.angleMin = readFloat (value, "angle_lo", -42.0f);
        control.angleMax = readFloat (value, "angle_hi", 42.0f);
        control.hasAngleDefault = value.hasProperty ("angle_default");
        control.angleDefault = readFloat (value, "angle_default", 0.0f);
        control.strip = readStrip (value["frames"]);

        if (const auto* marks = value["marks"].getArray())
        {
            for (const auto& mark : *marks)
            {
                // Percent marks belong to a second scale; a mark needs a number to sit at.
                const auto label = readString (mark, "label");
                // Marks whose label holds '%' or only blanks are skipped.
                if (label.containsChar ('%') || label.trim().isEmpty())
                    continue;

                const auto at = leadingNumber (label);
                // The label's leading number places the mark; a label without one is skipped.
                if (at && std::abs (*at) <= std::numeric_limits<float>::max())
                    control.marks.emplace_back ((float) *at, readFloat (mark, "angle", 0.0f));
            }
            // Marks read by value order afterwards, whatever order the file lists them in.
            sortByValue (control.marks);
        }

        // The file's bounds become the meter box, and bounds are cleared so areaOnArt uses the
        // strip or this rect.
        control.rect = control.bounds;
        control.bounds = {};
        // The needle reaches 97% of the way from the pivot up to the box top: pivot y 300 with box
        // top 100 gives 194.
        control.needle = (control.pivot.y - control.rect.getY()) * 0.97f;

        // A meter shows a feed source, which only a binding names.
        control.source = binding != nullptr ? binding->param : juce::String();
        // A meter drives nothing, so any param from the binding or the file is dropped.
        control.param = {};
        // A meter's default comes only from the binding, 0 when unbound.
        control.defaultPosition = boundDefault;
    }

    std::optional<ControlSpec> readControl (const juce::var& value, const juce::var& strips,
                                            const FaceBindings& bindings, juce::StringArray& errors)
    {
        ControlSpec control;
        control.id = readString (value, "id");
        control.label = readString (value, "label");
        const auto fileParam = readString (value, "param");
        const auto type = readString (value, "type");
        control.centre = readPoint (value, "centre");
        control.bounds = readRect (value, "bounds");
        // Without "radius" the radius is half the bounds' larger side, 0 when bounds are absent.
        control.radius = readFloat (value, "radius", halfLargerSide (control.bounds));

        // Looked up by control id first, then by the file's param name, so an id match wins when
        // both exist.
        auto found = bindings.find (control.id);
        if (found == bindings.end())
            found = bindings.find (fileParam);

        const FaceBinding* binding = found != bindings.end() ? &found->second : nullptr;
        const int boundDefault = binding != nullptr ? binding->defaultPosition : 0;

        // A binding replaces the file's param and supplies invert, modes, onValue, partner and bit
        // mask; unbound controls keep the file's param and the ControlSpec defaults.
        if (binding != nullptr)
        {
            control.param = binding->param;
            control.invert = binding->invert;
            control.modes = binding->modes;
            control.onValue = binding->onValue;
            control.partnerParam = binding->partnerParam;
            control.bitMask = binding->bitMask;
        }
        else
        {
            control.param = fileParam;
        }

        // type picks the reader, which sets kind and may still override param, source or default
        // set above.
        if (type == "knob")
            readKnob (control, value, strips);
        else if (type == "switch")
            readSwitch (control, value, binding, boundDefault);
        else if (type == "lamp")
            readLamp (control, value, binding, fileParam);
        else if (type == "meter")
            readMeter (control, value, binding, boundDefault);
        else
        {
            // An unknown type drops the control and records why.
            errors.add (controlPrefix (control.id) + ": unknown type \"" + type + "\"");
            return std::nullopt;
        }

        // A nonzero bound default also reaches knobs and lamps, but never overrides a "default"
        // key in the file; meters took theirs already.
        if (control.kind != Kind::vu && boundDefault != 0 && ! value.hasProperty ("default"))
            control.defaultPosition = boundDefault;

        // A control with no param is decorative, except meters and lamps, which show a source
        // instead.
        control.isStatic = control.param.isEmpty() && control.kind != Kind::vu && control.kind != Kind::lamp;
        return control;
    }
} // namespace

void readArtPass (FaceLayout& layout, const juce::var& json, const FaceBindings& bindings)
{
    // Art, zones and badges are read first, so they are kept even when the controls array is
    // missing.
    readArt (layout, json);

    if (const auto* zones = json["brand_zones"].getArray())
        for (const auto& zone : *zones)
            layout.zones.push_back ({ readString (zone, "id"), readString (zone, "was"), readRect (zone, "rect") });

    if (const auto* badges = json["badges"].getArray())
        for (const auto& badge : *badges)
            if (badge.hasProperty ("rect"))
                layout.badges.push_back (readBadge (badge));

    // When "strips" is absent each lookup yields a non-object and knobs get a default strip.
    const auto& strips = json["strips"];
    const auto* controls = json["controls"].getArray();

    if (controls == nullptr)
    {
        layout.errors.add ("no controls array");
        return;
    }

    // Each control is read on its own; a failed one is skipped and the rest keep file order.
    for (const auto& value : *controls)
        if (auto control = readControl (value, strips, bindings, layout.errors))
            layout.controls.push_back (std::move (*control));
}

} // namespace kelderwick::hw::facefile
