#pragma once

#include "CliOptions.h"

#include <client/hw/HwProbe.h>

#include <optional>

namespace kelderwick::cli
{

struct MeasureOutcome
{
    bool ok = false;
    juce::String error; // a sentence for the user when not ok
    juce::String table; // the result, readable on a terminal
};

// Measures the unit off-line with the plug-in's probes at the given settings, and writes the CSV
// and PNG files asked for. Files are written under temporary names and renamed when complete, so
// a failed run leaves no partial file.
MeasureOutcome measure (const hw::UnitSpec& unit, const MeasureOptions& options);

// The input level of the point before the first one whose gain lies more than 1 dB under the
// gain of the quietest point; nothing with fewer than 3 points or without such a point.
std::optional<float> measuredThresholdDb (const hw::Curve& curve);

// The ratio over the top 6 dB of input as text: "∞:1" when the output stays flat, whole numbers
// from 10:1, one decimal below, empty below 1.1:1 or without 6 dB of curve.
juce::String measuredRatio (const hw::Curve& curve);

} // namespace kelderwick::cli
