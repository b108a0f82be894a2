/*
 * Builds the UnitSpec the framework needs for the KW-T7 limiter: its parameter list, one empty
 * Init preset, a factory for TamberloPort, and the face's bindings, displays and resources. The
 * layout and theme JSON are read from embedded files through data, which finds a file by its
 * original name, and the face is given image to load pictures the same way. createPluginFilter
 * hands the finished spec to kelderwick::hw::Processor, which becomes the plug-in.
 */
#include "TamberloUnit.h"

#include "TamberloPort.h"

#include <client/hw/processor/HwProcessor.h>

#include <TamberloData.h>

namespace tamberlo
{
namespace
{
    using kelderwick::hw::ParamSpec;

    // Fills only the shared fields; shortLabel, group, choices and minText keep their ParamSpec
    // defaults unless set afterwards.
    ParamSpec continuous (const char* id, const char* name, float minValue, float maxValue, float defaultValue,
                          const char* unit, int decimals, const char* help)
    {
        ParamSpec p;
        p.id = id;
        p.name = name;
        p.kind = ParamSpec::continuous;
        p.minValue = minValue;
        p.maxValue = maxValue;
        p.defaultValue = defaultValue;
        p.unit = unit;
        p.decimals = decimals;
        p.help = help;
        return p;
    }

    // Gives an already pushed parameter a short label and a group name.
    void placeOffPanel (ParamSpec& p, const char* shortLabel, const char* group)
    {
        p.shortLabel = shortLabel;
        p.group = group;
    }

    std::vector<ParamSpec> parameters()
    {
        // The push order matches the control positions TamberloPort::apply reads (inputGain 0,
        // threshold 1, timeConstant 2, mix 3, output 4, scFilter 5, dcThreshold 6), and the fixes
        // by index further down depend on it.
        std::vector<ParamSpec> params;
        params.push_back (continuous ("inputGain", "Input Gain", -84.0f, 12.0f, -6.0f, "dB", 1,
                                      "How hard the signal drives the tubes."));
        params.push_back (continuous ("threshold", "Threshold", 0.0f, 10.0f, 0.0f, "", 1,
                                      "Where the limiting starts: turn up for more (the dial's 0..10)."));

        // Built by hand because continuous always sets the continuous kind; the range 0..5 gives
        // one step for each of the six choices.
        ParamSpec timeConstant;
        timeConstant.id = "timeConstant";
        timeConstant.name = "Time Constant";
        timeConstant.kind = ParamSpec::choice;
        timeConstant.minValue = 0.0f;
        timeConstant.maxValue = 5.0f;
        timeConstant.defaultValue = 0.0f;
        timeConstant.choices = { "1", "2", "3", "4", "5", "6" };
        timeConstant.help = "The six attack and release pairs: 1 lets go fastest; 5 and 6 let go in two stages, "
                            "the second much slower.";
        params.push_back (timeConstant);

        params.push_back (
            continuous ("mix", "Mix", 0.0f, 100.0f, 100.0f, "%", 1, "Blends the limited signal with the dry input."));
        params.push_back (
            continuous (outputId.toRawUTF8(), "Output", -20.0f, 20.0f, 0.0f, "dB", 1, "The level after the limiter."));
        params.push_back (continuous ("scFilter", "Sidechain Filter", 0.0f, 1000.0f, 0.0f, "Hz", 0,
                                      "Keeps the low end from driving the limiter. OFF at the bottom: the engine "
                                      "bypasses the filter at exactly 0."));
        params.push_back (continuous ("dcThreshold", "DC Threshold", 0.0f, 100.0f, 50.0f, "%", 0,
                                      "The bias balance of the gain-control stage."));

        // Indices 3 to 6 are mix, output, scFilter and dcThreshold in the order pushed above;
        // adding a parameter before them would move these fixes onto the wrong controls.
        params[5].minText = "OFF";
        placeOffPanel (params[3], "MIX", "level");
        placeOffPanel (params[4], "OUTPUT", "level");
        placeOffPanel (params[5], "SC FILTER", "sidechain");
        placeOffPanel (params[6], "DC THRESH", "tone");
        return params;
    }

    juce::String textOf (const juce::String& fileName)
    {
        int size = 0;
        // On a miss, data returns null with size 0, so a missing file gives an empty string rather
        // than an error.
        const char* bytes = data (fileName, size);
        return bytes != nullptr ? juce::String::fromUTF8 (bytes, size) : juce::String();
    }
} // namespace

kelderwick::hw::UnitSpec makeUnit()
{
    using namespace kelderwick::hw;

    UnitSpec unit;
    unit.product.codeName = "Tamberlo";
    unit.product.model = "KW-T7";
    unit.product.fullName = "KW-T7 Tube Bus Limiter";
    unit.product.kindName = "Tube Bus Limiter";
    unit.product.presetExtension = ".tamberlopreset";
    unit.product.badges = { "KW-770" };
    unit.product.manualUrl = "https://kelderwick.com/kw-t7/manual";
    unit.product.version = JucePlugin_VersionString; // the project's version, as the wrappers report it to hosts

    unit.params = parameters();
    // The Init preset lists no values.
    unit.presets = { Preset { "Init", {} } };
    unit.makePort = [] { return std::make_unique<TamberloPort>(); };
    unit.monoRightSilent = true;
    unit.face.layoutJson = textOf ("controls.json");

    unit.face.bindings["input_gain"].param = "inputGain";
    unit.face.bindings["threshold"].param = "threshold";
    unit.face.bindings["time_constant"].param = "timeConstant";
    unit.face.bindings["power"].param = bypassId;
    unit.face.bindings["power"].invert = true; // the power switch is on while bypass is off
    unit.face.bindings["meter"].param = "gr";

    // Stores the image function itself, not a decoded picture, so the face can ask for images by
    // file name.
    unit.face.image = image;
    unit.face.themeJson = textOf ("theme.json");
    unit.face.displays = { DisplayKind::readouts, DisplayKind::grHistory, DisplayKind::transfer, DisplayKind::needle };
    unit.face.needleSource = "gr";
    unit.face.modeLine = "TIME CONSTANT {timeConstant}";
    unit.face.grRangeDb = 12.0f;
    return unit;
}

const char* data (const juce::String& fileName, int& size)
{
    // Linear search of the generated resource list, comparing the exact original file name; the
    // first match wins.
    for (int i = 0; i < TamberloData::namedResourceListSize; ++i)
    {
        const char* name = TamberloData::namedResourceList[i];
        if (fileName == TamberloData::getNamedResourceOriginalFilename (name))
            return TamberloData::getNamedResource (name, size);
    }
    // Cleared so that a caller never reads a size left over from before on a miss.
    size = 0;
    return nullptr;
}

juce::Image image (const juce::String& fileName)
{
    int size = 0;
    const char* bytes = data (fileName, size);
    if (bytes == nullptr)
        return {};
    // The image cache also returns a null image when the bytes cannot be decoded.
    return juce::ImageCache::getFromMemory (bytes, size);
}

} // namespace tamberlo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new kelderwick::hw::Processor (tamberlo::makeUnit());
}
