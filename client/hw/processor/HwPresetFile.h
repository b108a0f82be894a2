#pragma once

#include <client/hw/core/HwUnitSpec.h>

#include <juce_core/juce_core.h>

#include <memory>

namespace kelderwick::hw
{

class Processor;

// User preset files: the parameter part of the state as a small XML file, checked word for word
// before anything changes.
struct PresetFile
{
    struct Outcome
    {
        bool ok = false;
        juce::String message; // for the user when not ok
        juce::File file;      // the file actually written or read
    };

    static constexpr juce::int64 maxBytes = 1024 * 1024;

    // Documents/Kelderwick/<model>/Presets; a folder under a former model name is moved there.
    static juce::File defaultFolder (const ProductInfo& info);
    static juce::File ensureDefaultFolder (const ProductInfo& info);
    static juce::File withExtension (const ProductInfo& info, const juce::File& file);
    static juce::String suggestedFileName (const juce::String& displayName);

    static Outcome save (Processor& processor, const juce::File& file);
    static Outcome check (const ProductInfo& info, const juce::String& expectedRootTag, const juce::File& file,
                          std::unique_ptr<juce::XmlElement>* out = nullptr);
    static Outcome load (Processor& processor, const juce::File& file);
};

} // namespace kelderwick::hw
