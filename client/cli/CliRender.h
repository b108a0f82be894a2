#pragma once

#include "CliLoudness.h"
#include "CliOptions.h"

#include <functional>

namespace kelderwick::cli
{

struct RenderSummary
{
    juce::int64 lengthSamples = 0;
    double sampleRate = 0.0;
    int channels = 0;
    LoudnessReading input, output; // output as written
    float deepestGainReductionDb = 0.0f;
    float averageGainReductionDb = 0.0f;
    float outputParameterDb = 0.0f; // the Output setting the written file was rendered with
    int passes = 0;                 // renders made: more than one to meet a loudness target
    double realTimeFactor = 0.0;
    hw::Quality quality = hw::Quality::standard; // the tube stage's, as rendered
};

struct RenderOutcome
{
    bool ok = false;
    juce::String error;   // a sentence for the user when not ok
    juce::String warning; // a sentence for the user about a render that still went ahead
    RenderSummary summary;
};

// Drives the plug-in's processor over the input file as a host does and writes the output file.
// The output is written under a hidden temporary name and renamed only when complete, so a failed
// run leaves no partial file and an existing file untouched. After a stop signal (CliStopSignal.h)
// the render fails at the next block. With a loudness target, the render is
// repeated with Output moved until the output meets it. progress gets the share done, 0 to 1.
// Renders may run on several threads at once.
RenderOutcome render (const RenderOptions& options, const std::function<void (double)>& progress = {});

// Writes a preset file with the given settings (the others at their defaults). Returns an empty
// text, or a sentence for the user.
juce::String savePreset (const RenderOptions& options, juce::File& written);

} // namespace kelderwick::cli
