// Any bytes as a preset file the user loads. The check either refuses it, changing nothing, or
// accepts it, and then every parameter is in range and the preset name is the file's.

#include "FuzzSupport.h"

#include <client/hw/processor/HwPresetFile.h>
#include <client/hw/processor/HwProcessor.h>

#include <memory>

using kelderwick::hw::PresetFile;
using kelderwick::hw::Processor;

namespace
{
juce::ScopedJuceInitialiser_GUI* juceRuntime = nullptr;
Processor* processor = nullptr;
juce::File file;

std::vector<float> values()
{
    std::vector<float> v;
    for (auto* p : processor->getParameters())
        v.push_back (p->getValue());
    return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    processor = static_cast<Processor*> (createPluginFilter());
    file = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("kwt7-fuzz-" + juce::String (juce::Time::currentTimeMillis()))
               .getChildFile ("Fuzzed.tamberlopreset");
    file.getParentDirectory().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    processor->resetToDefaults();
    processor->applyPresetTag ("program:0");
    file.replaceWithData (data, size);
    const auto before = values();

    const auto outcome = PresetFile::load (*processor, file);
    if (! outcome.ok)
    {
        KWT7_FUZZ_CHECK (outcome.message.isNotEmpty());
        KWT7_FUZZ_CHECK (values() == before);
        KWT7_FUZZ_CHECK (processor->presetTag() == "program:0");
        return 0;
    }

    for (float v : values())
        KWT7_FUZZ_CHECK (v >= 0.0f && v <= 1.0f);
    KWT7_FUZZ_CHECK (processor->presetDisplayName() == "Fuzzed");
    return 0;
}
