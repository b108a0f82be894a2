#pragma once

#include <client/hw/core/HwUnitSpec.h>

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace kelderwick::cli
{

// What `render` was asked to do; parameter values are in the parameters' own units.
struct RenderOptions
{
    juce::File input;
    juce::File output;
    std::vector<std::pair<juce::String, float>> values;
    bool bypass = false;
    int blockSize = 512;
    bool keepLatency = false;
    juce::File state;                 // a saved plug-in state, applied first
    juce::File preset;                // a preset file, applied after the state
    std::optional<double> targetLufs; // the integrated loudness the written file should have
    std::optional<hw::Quality> quality; // given: this quality; else the state's render setting
};

// Several files at once: rendered into a folder with the same settings, or analysed.
struct BatchOptions
{
    std::vector<juce::File> inputs;
    juce::File folder;   // where renders are written
    juce::String format; // "wav", "aiff" or "flac"; empty for the input's own where writable
    int jobs = 0;        // files at once; 0 for one per core
};

// What `measure` was asked to do; parameter values are in the parameters' own units, and files
// that were not asked for are the default (empty) file.
struct MeasureOptions
{
    enum class Kind
    {
        transfer,
        response,
        harmonics
    };

    Kind kind = Kind::transfer;
    std::vector<std::pair<juce::String, float>> values;
    double sampleRate = 48000.0;
    hw::Quality quality = hw::Quality::standard;
    juce::File csv;
    juce::File png;
};

struct ParsedCommand
{
    enum class Kind
    {
        help,
        version,
        render,
        renderBatch, // batch.inputs into batch.folder with the settings of render
        analyse,     // the loudness of batch.inputs
        savePreset,  // render.output is the preset file; render.values its settings
        measure,
        error
    };

    Kind kind = Kind::error;
    RenderOptions render;
    BatchOptions batch;
    MeasureOptions measure;
    bool json = false;  // the summary as JSON on standard output instead of a table
    juce::String error; // a sentence for the user when kind is error
};

// Reads the words after the program name. The unit's parameters give the option names
// (--inputGain and so on) and their ranges; a value follows its option as the next word or after
// an equals sign (--threshold=7).
ParsedCommand parseCommand (const juce::StringArray& args, const std::vector<hw::ParamSpec>& params);

juce::String usage (const std::vector<hw::ParamSpec>& params);

} // namespace kelderwick::cli
