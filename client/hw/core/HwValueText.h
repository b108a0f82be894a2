#pragma once

#include "HwUnitSpec.h"

namespace kelderwick::hw
{

// The one value-to-text rule of a parameter, used by the host, tooltips, face and displays.
juce::String formatValue (const ParamSpec& spec, float value);

} // namespace kelderwick::hw
