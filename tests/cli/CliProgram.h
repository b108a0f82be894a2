// The built kwt7 run as a program, as a user would, in a folder of its own.
#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <functional>

namespace kwt7test
{
struct ProgramRun
{
    juce::String output;
    int exitCode = -1;
};

// Standard output and standard error together, or, for reading JSON, standard output alone.
inline ProgramRun kwt7 (const juce::StringArray& args, bool withErrors = true)
{
    juce::StringArray command { KWT7_CLI };
    command.addArray (args);
    juce::ChildProcess process;
    ProgramRun run;
    const int streams = juce::ChildProcess::wantStdOut | (withErrors ? juce::ChildProcess::wantStdErr : 0);
    if (process.start (command, streams))
    {
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        run.exitCode = (int) process.getExitCode();
    }
    return run;
}

// kwt7's JSON on standard output, or void when it printed none.
inline juce::var kwt7Json (const juce::StringArray& args)
{
    return juce::JSON::parse (kwt7 (args, false).output);
}

// A sound file of the given type (SF_FORMAT_...) whose samples come from sample (frame, channel).
inline bool writeSound (const juce::File& file, int format, int channels, juce::int64 frames,
                        const std::function<float (juce::int64, int)>& sample, int rate = 48000)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (out == nullptr)
        return false;
    constexpr juce::int64 chunk = 4096;
    std::vector<float> interleaved ((size_t) (chunk * channels));
    bool written = true;
    for (juce::int64 start = 0; start < frames && written; start += chunk)
    {
        const auto n = std::min (chunk, frames - start);
        for (juce::int64 i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (i * channels + ch)] = sample (start + i, ch);
        written = sf_writef_float (out, interleaved.data(), n) == n;
    }
    return sf_close (out) == 0 && written;
}

constexpr int floatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

struct CliTest : ::testing::Test
{
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        folder = folderName.getFile();
        folder.createDirectory();
    }
    void TearDown() override { folder.deleteRecursively(); }
    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};
} // namespace kwt7test
