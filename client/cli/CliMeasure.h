#pragma once

#include "CliOptions.h"

#include <client/hw/processor/HwProbe.h>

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

} // namespace kelderwick::cli
