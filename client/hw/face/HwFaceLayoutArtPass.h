#pragma once

// The current dialect's pass over the face layout file: the art's strips, badges and controls.

#include "HwFaceLayout.h"

namespace kelderwick::hw::facefile
{

void readArtPass (FaceLayout& layout, const juce::var& json, const FaceBindings& bindings);

} // namespace kelderwick::hw::facefile
