#pragma once

#include "CliLoudness.h"
#include "CliRender.h"

#include <functional>
#include <vector>

namespace kelderwick::cli
{

// Calls work (0) to work (count - 1), each once, on `jobs` threads that take the next index as they
// come free; returns when all are done. work must be safe to call from several threads at once.
void forEachIndex (int count, int jobs, const std::function<void (int)>& work);

// The threads a batch uses when not told: one per core, and no more than there are files.
int jobsFor (const BatchOptions& batch);

// Where a batch writes an input: the folder, the input's name, the type asked for or else the
// input's own where it can be written, WAV otherwise.
juce::File batchOutputFor (const juce::File& input, const BatchOptions& batch);

struct BatchRender
{
    juce::File input;
    RenderOutcome outcome; // its error, when not ok, names the file
};

// Renders every input with the same settings, in input order whatever order they finish in. One
// file failing does not stop the others. progress gets the share of the whole batch done, 0 to 1,
// from whichever thread is rendering.
std::vector<BatchRender> renderBatch (const RenderOptions& settings, const BatchOptions& batch,
                                      const std::function<void (double)>& progress = {});

// What kwt7 says when a stop signal ended the batch: how many files were finished and kept.
juce::String stoppedBatchSentence (const std::vector<BatchRender>& renders);

struct BatchAnalysis
{
    juce::File input;
    AnalyseOutcome outcome; // its error, when not ok, names the file
};

std::vector<BatchAnalysis> analyseBatch (const BatchOptions& batch);

} // namespace kelderwick::cli
