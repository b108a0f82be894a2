#pragma once

#include <client/hw/core/HwUnitSpec.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelderwick::hw
{

// The host range of a continuous parameter: plain with interval and skew, or the
// piecewise-linear taper when it has two or more points.
juce::NormalisableRange<float> rangeFor (const ParamSpec& spec);

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (const std::vector<ParamSpec>& params);

} // namespace kelderwick::hw
