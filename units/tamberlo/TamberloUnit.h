#pragma once

#include <client/hw/core/HwUnitSpec.h>

namespace tamberlo
{

// The level after the limiter, in dB: what kwt7 moves to meet a loudness target.
inline const juce::String outputId { "output" };

// The complete description of the KW-T7 Tube Bus Limiter for the framework.
kelderwick::hw::UnitSpec makeUnit();

// Bytes of one of the unit's embedded files by its exact file name, or null (size 0).
const char* data (const juce::String& fileName, int& size);

// The image decoded from one of the unit's files, shared through the image cache; a null image
// for any other name.
juce::Image image (const juce::String& fileName);

} // namespace tamberlo
