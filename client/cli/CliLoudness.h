#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace kelderwick::cli
{

// What a loudness meter reads over a whole file (BS.1770-4 with gating, EBU R128 loudness range,
// true peak by oversampling). A figure that does not exist is empty: integrated loudness of a file
// shorter than one gating block, loudness range of one shorter than its 3 s window or without
// loudness. Silence reads minus infinity.
struct LoudnessReading
{
    std::optional<double> integratedLufs;
    std::optional<double> loudnessRangeLu;
    std::optional<double> truePeakDbtp;
    std::optional<double> samplePeakDbfs;
};

// Measures audio fed to it block by block, in the channel layout BS.1770 gives for its channel
// count (mono, stereo; five and six channels as L R C Ls Rs and L R C LFE Ls Rs).
class LoudnessMeter
{
public:
    LoudnessMeter (double sampleRate, int channels);
    ~LoudnessMeter();

    // Adds frames [start, start + n) of the buffer's first channels.
    void add (const juce::AudioBuffer<float>& buffer, int start, int n);
    LoudnessReading reading() const;

private:
    struct State;
    std::unique_ptr<State> state;
    double rate = 0.0;
    int channelCount = 0;
    juce::int64 frames = 0;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessMeter)
};

// A level or a change of level as kwt7 writes it: "+6.0 dB", "-3.5 dB".
juce::String signedDb (double db);

struct AnalyseOutcome
{
    bool ok = false;
    juce::String error; // a sentence for the user when not ok
    LoudnessReading reading;
};

// Reads a whole sound file and measures it.
AnalyseOutcome analyse (const juce::File& file);

} // namespace kelderwick::cli
