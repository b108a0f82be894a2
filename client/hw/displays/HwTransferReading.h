#pragma once

#include <client/hw/processor/HwProbe.h>

#include <optional>

namespace kelderwick::hw
{

// The input level of the point before the first one whose gain lies more than 1 dB under the
// gain of the quietest point; nothing with fewer than 3 points or without such a point.
std::optional<float> measuredThresholdDb (const Curve& curve);

// The ratio over the top 6 dB of input as text: "∞:1" when the output stays flat, whole numbers
// from 10:1, one decimal below, empty below 1.1:1 or without 6 dB of curve.
juce::String measuredRatio (const Curve& curve);

} // namespace kelderwick::hw
