#pragma once

#include <client/hw/processor/HwProbe.h>
#include <client/hw/theme/HwTheme.h>

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace kelderwick::cli
{

// The words above a plot: what was measured, and the settings it was measured at.
struct PlotHeading
{
    juce::String title;
    juce::String settings;
};

// Pictures of the probes' results in the display's colours and typeface.
juce::Image plotTransfer (const hw::Curve& curve, std::optional<float> thresholdDb, const juce::String& ratio,
                          const PlotHeading& heading, const hw::Theme& theme);
juce::Image plotResponse (const hw::Curve& curve, const PlotHeading& heading, const hw::Theme& theme);
juce::Image plotHarmonics (const hw::SineCapture& capture, const PlotHeading& heading, const hw::Theme& theme);

} // namespace kelderwick::cli
