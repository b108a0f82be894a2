#pragma once

#include <client/hw/core/HwUnitSpec.h>

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>
#include <vector>

namespace kelderwick::hw
{

// What a unit says about one face control, keyed by control id or by the layout file's
// "param" name.
using FaceBinding = FaceSpec::Binding;
using FaceBindings = std::map<juce::String, FaceBinding>;

struct ControlSpec;

// The face layout file, read: where each control sits on the face art (in art pixels), what it
// is and what it drives, plus the brand zones and badges. Problems are collected in errors, one
// finished line each; the reader never refuses a file outright.
struct FaceLayout
{
    struct Zone
    {
        juce::String id;
        juce::String was; // what the original panel had there; kept, not drawn
        juce::Rectangle<float> rect;
    };

    struct Badge
    {
        juce::String id;
        juce::String kind;
        juce::String align { "left" };
        juce::String valign;
        juce::String text;
        juce::String taglineText;
        juce::String tagline { "false" };
        juce::String font;
        juce::String direction { "down" };
        juce::String textValue;
        bool inkAuto = false;
        float wordmarkFrac = -1.0f, nameFrac = -1.0f, textFrac = -1.0f, descFrac = -1.0f; // -1: not given
        float spacing = -1.0f, opacity = -1.0f;
        juce::Colour ink { 0xFFE6E7E8 };
        juce::Rectangle<float> rect;
    };

    // Equal frames stacked one below the other, or side by side when horizontal.
    struct Strip
    {
        juce::String image;
        int count = 0;
        juce::Point<float> frameSize;
        juce::Point<float> drawSize;
        juce::Point<float> position;
        juce::Point<float> centreInFrame;
        float angleFirst = 0.0f, angleLast = 0.0f;
        bool horizontal = false;

        bool isUsable() const noexcept
        {
            return image.isNotEmpty() && count > 0 && frameSize.x > 0.0f && frameSize.y > 0.0f;
        }
    };

    // paramIds are the processor's parameter ids, "bypass" included.
    static FaceLayout parse (const juce::String& text, const juce::StringArray& paramIds, const FaceBindings& bindings);

    // The unit's own layout text, read against its parameters and the bypass switch.
    static FaceLayout forUnit (const UnitSpec& unit);

    // Appends a message for every problem found; removes nothing.
    void validate (const juce::StringArray& paramIds);

    // The first control with this id, or null.
    const ControlSpec* find (const juce::String& id) const;

    int version = 0;
    juce::String format;
    std::vector<Zone> zones;
    std::vector<Badge> badges;
    juce::Point<float> panelMm;
    juce::String artFile { "art.png" };
    float artWidth = 0.0f, artHeight = 0.0f;
    float artScale = 2.0f; // art pixels per component pixel at the design size
    std::vector<ControlSpec> controls;
    juce::StringArray errors;
};

struct ControlSpec
{
    enum class Kind
    {
        knob,
        selector,
        lever,
        toggle,
        vu,
        lamp,
        display
    };

    using Points = std::vector<std::pair<float, float>>; // (value, angle), sorted by value

    // Where the control covers the art, in art pixels: its strip's frame, else its box, else the
    // square around its circle.
    juce::Rectangle<float> areaOnArt() const;

    juce::String id;
    juce::String param; // "view:" names a view property of the processor
    juce::String label;
    Kind kind = Kind::knob;
    juce::Point<float> centre;
    float radius = 0.0f;
    juce::Rectangle<float> rect; // a meter's box; any control's box in the older dialect
    float angleMin = -135.0f, angleMax = 135.0f;
    Points scale;
    juce::String filmstrip, cap;
    int frames = 0;
    int positions = 2;
    std::vector<float> angles;
    juce::StringArray labels;
    bool invert = false;
    int defaultPosition = 0;
    float onValue = -1.0f;
    juce::String partnerParam;
    int bitMask = 0;
    juce::Point<float> pivot;
    float needle = 0.0f;
    juce::String source;
    juce::StringArray modes;
    float refDbfs = -18.0f;
    juce::Colour colour;
    FaceLayout::Strip strip;
    Points marks;
    bool hasAngleDefault = false;
    float angleDefault = 0.0f;
    juce::Rectangle<float> bounds;
    bool isStatic = false; // decorative: drawn, never interactive
};

} // namespace kelderwick::hw
