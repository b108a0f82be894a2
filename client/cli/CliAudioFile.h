#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace kelderwick::cli
{

// A sound file read through libsndfile: WAV, AIFF, FLAC, Ogg Vorbis, MP3 and the other formats it
// knows, as float samples.
class AudioInput
{
public:
    // The file opened, or null when libsndfile cannot read it.
    static std::unique_ptr<AudioInput> open (const juce::File& file);
    ~AudioInput();

    double sampleRate() const noexcept { return rate; }
    int channels() const noexcept { return channelCount; }
    // The length the file's header gives; a file cut short holds fewer frames than this.
    // Formats without a stated length (Ogg Vorbis, MP3) promise what is there.
    juce::int64 promisedFrames() const noexcept { return promised; }
    // The frames that are there as far as the header and the file's size tell; reading may still
    // end sooner in a damaged compressed file.
    juce::int64 frames() const noexcept { return available; }

    // Reads up to n frames from where the last read ended into the buffer's first channels and
    // clears the rest of those n. Returns the frames read: fewer than n only where the file ends
    // (or where it was cut, inside a compressed frame), or -1 when it cannot be read.
    int read (juce::AudioBuffer<float>& buffer, int n);

private:
    struct Handle;
    explicit AudioInput (std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> handle;
    double rate = 0.0;
    int channelCount = 0;
    juce::int64 promised = 0, available = 0;
    std::vector<float> interleaved;
};

// What a user reads when a file stops reading part way.
inline constexpr const char* damagedInputSentence = "Your input file could not be read to the end; it may be damaged.";

// The input file opened for reading, or null with a sentence for the user in problem.
std::unique_ptr<AudioInput> openInput (const juce::File& file, juce::String& problem);

// A sound file being written through libsndfile, chosen by the name's extension: .wav as 32-bit
// float (with the extended format chunk that strict readers expect of non-PCM data), .aif or
// .aiff as 24-bit, .flac as 24-bit.
class AudioOutput
{
public:
    static bool isKnownName (const juce::File& file);
    // The integer formats hold nothing beyond full scale: samples there are clipped when written.
    static bool clipsAtFullScale (const juce::File& file);

    // The file started, or null when it cannot be.
    static std::unique_ptr<AudioOutput> create (const juce::File& file, double sampleRate, int channels);
    ~AudioOutput();

    bool write (const juce::AudioBuffer<float>& buffer, int start, int n);
    // Finishes the file; false when it could not be completed.
    bool close();

private:
    struct Handle;
    explicit AudioOutput (std::unique_ptr<Handle> handle, int channels);

    std::unique_ptr<Handle> handle;
    int channelCount = 0;
    std::vector<float> interleaved;
};

} // namespace kelderwick::cli
