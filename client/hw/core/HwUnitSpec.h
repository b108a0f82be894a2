#pragma once

#include "HwPort.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kelderwick::hw
{

// Id of the framework's bypass switch, added after the unit's parameters.
inline const juce::String bypassId { "bypass" };

struct ProductInfo
{
    juce::String codeName; // also the type of the host-parameter state tree
    juce::String model;
    juce::String fullName;
    juce::String kindName;
    juce::String presetExtension; // with the leading point
    juce::StringArray badges;     // former model names, oldest first
    juce::String manualUrl;
    juce::String version;
};

struct ParamSpec
{
    static constexpr int continuous = 0;
    static constexpr int choice = 1;
    static constexpr int toggle = 2;

    juce::String id;
    juce::String name;
    int kind = continuous;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.0f;
    juce::String unit; // a unit starting with ":" is glued to the number
    int decimals = 0;
    juce::StringArray choices;
    juce::String help;
    juce::String shortLabel;
    juce::String group;
    juce::String minText; // shown at or below minValue when not empty
    juce::String onText;
    float skew = 1.0f;
    float interval = 0.0f;
    std::vector<std::pair<float, float>> taper; // (position, value), used with two or more points
    juce::String secondaryUnit;
    std::vector<std::pair<double, double>> secondaryScale; // (value, secondary value), ascending
    bool secondaryLog = false;
    bool secondaryOnly = false;
};

struct Preset
{
    juce::String name;                                  // " / " separates a group name from the preset's own name
    std::vector<std::pair<juce::String, float>> values; // unlisted parameters take their defaults
};

enum class DisplayKind : int
{
    readouts = 0,
    grHistory = 1,
    transfer = 2,
    eqCurve = 3,
    envelope = 4,
    harmonics = 5,
    needle = 6,
    processCurve = 7,
    stereoScope = 8,
    paramReadouts = 9,
    waveform = 10,
    waveshaper = 11,
    harmonicBars = 12,
};

struct FaceSpec
{
    struct Binding
    {
        juce::String param; // a parameter id, or for a meter its UI-feed source
        bool invert = false;
        juce::StringArray modes;
        int defaultPosition = 0;
        float onValue = -1.0f;
        juce::String partnerParam;
        bool passFlag = false;
        int bitMask = 0;
        bool lampFlag = false;
    };

    struct EqBand
    {
        juce::String name;
        juce::String nodeLabel;
        juce::uint32 colour = 0;
        juce::String frequencyParam, gainParam, qParam, shapeParam, onParam, extraParam;
        float fixedFrequencyHz = 0.0f;
        std::vector<float> steppedFrequenciesHz;
        bool plainDialGain = false;
    };

    struct ResponsePart
    {
        struct Tag
        {
            juce::String label;
            float lowHz = 0.0f;
            float highHz = 0.0f;
            bool difference = false;
        };

        juce::String name;
        juce::StringArray zeroedParams;
        std::vector<Tag> tags;
    };

    std::map<juce::String, Binding> bindings; // face control id to binding
    juce::String layoutJson;
    std::function<juce::Image (const juce::String& fileName)> image;
    std::vector<DisplayKind> displays;
    juce::String needleSource = "gr";
    float grRangeDb = 0.0f;
    juce::String modeLine;
    std::vector<std::pair<juce::String, juce::String>> readoutRows;
    juce::String themeJson;
    std::vector<EqBand> eqBands;
    float eqRangeDb = 18.0f;
    std::vector<ResponsePart> responseParts;
    float responseSeconds = 0.0f;
    juce::StringArray readoutParams;
};

struct UnitSpec
{
    ProductInfo product;
    std::vector<ParamSpec> params;
    std::vector<Preset> presets;
    std::function<std::unique_ptr<Port>()> makePort;
    FaceSpec face;
    bool monoRightSilent = true;
    bool portTakesMono = false;
};

} // namespace kelderwick::hw
