/*
 * Measures a sound file's loudness and peaks with libebur128, whose state sits behind a State type
 * the header only declares. add converts each block of planar channels into the interleaved frames
 * the library takes and counts them. reading turns the library's figures into a LoudnessReading
 * and leaves out any figure the counted length cannot support. analyse opens a file, feeds it
 * through one meter in 8192-frame blocks, and returns either the reading or an error sentence.
 */
#include "CliLoudness.h"

#include "CliAudioFile.h"

#include <ebur128.h>

#include <cmath>
#include <limits>

namespace kelderwick::cli
{
namespace
{
    // The gating block of integrated loudness and the short-term window of loudness range.
    constexpr double gatingBlockSeconds = 0.4;
    constexpr double rangeWindowSeconds = 3.0;

    double gainToDb (double gain)
    {
        // Zero gain becomes minus infinity rather than a log10 domain error; zero is also what a
        // peak holds when the meter never reported one.
        return gain > 0.0 ? 20.0 * std::log10 (gain) : -std::numeric_limits<double>::infinity();
    }
} // namespace

struct LoudnessMeter::State
{
    ebur128_state* meter = nullptr;
    ~State() { ebur128_destroy (&meter); }
};

LoudnessMeter::LoudnessMeter (double sampleRate, int channels)
    : state (std::make_unique<State>()), rate (sampleRate), channelCount (channels)
{
    // The library takes a whole-number rate, so 44100.4 Hz is measured as 44100. If init fails,
    // meter stays null, and add and reading then do nothing.
    state->meter = ebur128_init ((unsigned) channels, (unsigned long) std::lround (sampleRate),
                                 EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int start, int n)
{
    if (state->meter == nullptr || n <= 0)
        return;
    // resize keeps its capacity between calls, so steady block sizes allocate only once. Frame i
    // of channel ch goes to i * channelCount + ch; with two channels, frame 3 of the right channel
    // lands at index 7.
    interleaved.resize ((size_t) n * (size_t) channelCount);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        const float* from = buffer.getReadPointer (ch, start);
        for (int i = 0; i < n; ++i)
            interleaved[(size_t) i * (size_t) channelCount + (size_t) ch] = from[i];
    }
    ebur128_add_frames_float (state->meter, interleaved.data(), (size_t) n);
    frames += n;
}

LoudnessReading LoudnessMeter::reading() const
{
    LoudnessReading r;
    auto* meter = state->meter;
    if (meter == nullptr)
        return r;

    // Each peak is the loudest over all channels, and a channel whose query fails is skipped. If
    // no channel reports, both peaks read minus infinity.
    double truePeak = 0.0, samplePeak = 0.0;
    for (int ch = 0; ch < channelCount; ++ch)
    {
        double peak = 0.0;
        if (ebur128_true_peak (meter, (unsigned) ch, &peak) == EBUR128_SUCCESS)
            truePeak = std::max (truePeak, peak);
        if (ebur128_sample_peak (meter, (unsigned) ch, &peak) == EBUR128_SUCCESS)
            samplePeak = std::max (samplePeak, peak);
    }
    r.truePeakDbtp = gainToDb (truePeak);
    r.samplePeakDbfs = gainToDb (samplePeak);

    // The meter reads minus infinity both for silence and for too little audio to gate; only the
    // first is a level.
    double value = 0.0;
    // At 48000 Hz, integrated loudness needs 19200 counted frames. Loudness range needs 144000
    // frames and a finite integrated level, so silence leaves the range empty.
    if ((double) frames >= gatingBlockSeconds * rate && ebur128_loudness_global (meter, &value) == EBUR128_SUCCESS)
        r.integratedLufs = value;
    if ((double) frames >= rangeWindowSeconds * rate && r.integratedLufs && std::isfinite (*r.integratedLufs) &&
        ebur128_loudness_range (meter, &value) == EBUR128_SUCCESS)
        r.loudnessRangeLu = value;
    return r;
}

juce::String signedDb (double db)
{
    return (db > 0.0 ? "+" : "") + juce::String (db, 1) + " dB";
}

AnalyseOutcome analyse (const juce::File& file)
{
    AnalyseOutcome outcome;
    auto input = openInput (file, outcome.error);
    if (input == nullptr)
        return outcome;

    constexpr int block = 8192;
    juce::AudioBuffer<float> buffer (input->channels(), block);
    LoudnessMeter meter (input->sampleRate(), input->channels());
    for (;;)
    {
        // A short read ends the loop. When the length is a whole number of blocks, one more read
        // returns 0, which add ignores, and that read ends the loop too.
        const int got = input->read (buffer, block);
        if (got < 0)
        {
            outcome.error = damagedInputSentence;
            return outcome;
        }
        meter.add (buffer, 0, got);
        if (got < block)
            break;
    }
    outcome.ok = true;
    outcome.reading = meter.reading();
    return outcome;
}

} // namespace kelderwick::cli
