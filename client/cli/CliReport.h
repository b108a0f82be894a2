#pragma once

#include "CliBatch.h"

namespace kelderwick::cli
{

// What kwt7 prints on standard output: tables for people, JSON (one object, or an array for
// several files) for scripts. Figures that do not exist read "n/a" in a table and null in JSON;
// silence reads "-inf" and null.

juce::String renderTable (const RenderSummary& summary);
juce::String renderJson (const RenderSummary& summary);

// Every file with its loudness in and out; a failed file says so (its sentence goes to stderr).
juce::String batchTable (const std::vector<BatchRender>& renders);
juce::String batchJson (const std::vector<BatchRender>& renders);

juce::String analysisTable (const std::vector<BatchAnalysis>& analyses);
juce::String analysisJson (const std::vector<BatchAnalysis>& analyses);

} // namespace kelderwick::cli
