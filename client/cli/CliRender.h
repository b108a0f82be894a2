#pragma once

#include "CliOptions.h"

#include <functional>

namespace kelderwick::cli
{

struct RenderSummary
{
    juce::int64 lengthSamples = 0;
    double sampleRate = 0.0;
    int channels = 0;
    float peakInDb = 0.0f; // minus infinity for silence
    float peakOutDb = 0.0f;
    float deepestGainReductionDb = 0.0f;
    double realTimeFactor = 0.0;
};

struct RenderOutcome
{
    bool ok = false;
    juce::String error;   // a sentence for the user when not ok
    juce::String warning; // a sentence for the user about a render that still went ahead
    RenderSummary summary;
};

// Drives the plug-in's processor over the input file as a host does and writes the output file.
// The output is written under a temporary name and renamed only when complete, so a failed run
// leaves no partial file and an existing file untouched. progress gets the share done, 0 to 1.
RenderOutcome render (const RenderOptions& options, const std::function<void (double)>& progress = {});

// Writes a preset file with the given settings (the others at their defaults). Returns an empty
// text, or a sentence for the user.
juce::String savePreset (const RenderOptions& options, juce::File& written);

} // namespace kelderwick::cli
