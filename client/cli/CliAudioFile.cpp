#include "CliAudioFile.h"

#include "CliHeaderLength.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelderwick::cli
{
namespace
{
    struct Format
    {
        const char* extensions;
        int format;
    };

    // Float WAV as WAVE_FORMAT_EXTENSIBLE: non-PCM data wants more than the plain 16-byte format
    // chunk, and strict readers warn without it.
    const Format outputFormats[] = {
        { "wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT },
        { "aif;aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 },
        { "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
    };

    const Format* outputFormatFor (const juce::File& file)
    {
        for (const auto& f : outputFormats)
            if (file.hasFileExtension (f.extensions))
                return &f;
        return nullptr;
    }
} // namespace

// libsndfile reads through a descriptor of our own, so that where a decoder gave up can be told:
// at the end of the file (a file cut short) or before it (damage).
struct AudioInput::Handle
{
    int descriptor = -1;
    SNDFILE* file = nullptr;
    SF_INFO info {};

    bool readToTheEnd() const
    {
        struct stat status;
        return fstat (descriptor, &status) == 0 && lseek (descriptor, 0, SEEK_CUR) >= status.st_size;
    }

    ~Handle()
    {
        if (file != nullptr)
            sf_close (file);
        if (descriptor >= 0)
            close (descriptor);
    }
};

AudioInput::AudioInput (std::unique_ptr<Handle> h) : handle (std::move (h))
{
    rate = (double) handle->info.samplerate;
    channelCount = handle->info.channels;
    available = juce::jmax ((sf_count_t) 0, handle->info.frames);
    promised = available;
}

AudioInput::~AudioInput() = default;

std::unique_ptr<AudioInput> AudioInput::open (const juce::File& file)
{
    auto handle = std::make_unique<Handle>();
    handle->descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (handle->descriptor < 0)
        return nullptr;
    handle->file = sf_open_fd (handle->descriptor, SFM_READ, &handle->info, SF_FALSE);
    if (handle->file == nullptr)
    {
        // libsndfile closes the descriptor when it cannot open the file, whatever it was told:
        // closing it again could close another thread's file that took the number meanwhile.
        handle->descriptor = -1;
        return nullptr;
    }
    if (handle->info.channels < 1 || handle->info.samplerate < 1)
        return nullptr;

    // libsndfile trims a WAV or AIFF file's length to the data that is there, so the promise is
    // read from the file's own chunks. (A FLAC file's length is its stream header's already.)
    std::unique_ptr<AudioInput> input (new AudioInput (std::move (handle)));
    juce::FileInputStream stream (file);
    if (const auto frames = stream.openedOk() ? headerPromisedFrames (stream) : std::nullopt)
        input->promised = juce::jmax (input->available, *frames);
    return input;
}

std::unique_ptr<AudioInput> openInput (const juce::File& file, juce::String& problem)
{
    if (file.isDirectory())
        problem = "The input you gave, " + file.getFullPathName() + ", is a folder; give a sound file.";
    else if (! file.existsAsFile())
        problem = "The input file you gave, " + file.getFullPathName() + ", does not exist.";
    else if (auto input = AudioInput::open (file))
        return input;
    else
        problem = "You gave an input file, " + file.getFileName() +
                  ", that is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file this renderer can read.";
    return nullptr;
}

int AudioInput::read (juce::AudioBuffer<float>& buffer, int n)
{
    const int channels = juce::jmin (channelCount, buffer.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        buffer.clear (ch, 0, n);

    interleaved.resize ((size_t) n * (size_t) channelCount);
    int done = 0;
    while (done < n)
    {
        const auto got = sf_readf_float (handle->file, interleaved.data() + (size_t) done * (size_t) channelCount,
                                         (sf_count_t) (n - done));
        if (got <= 0)
            break;
        done += (int) got;
    }
    // A decoder that fails on the last, partly written frame has met the cut, not damage.
    if (sf_error (handle->file) != SF_ERR_NO_ERROR && ! handle->readToTheEnd())
        return -1;

    for (int i = 0; i < done; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, interleaved[(size_t) i * (size_t) channelCount + (size_t) ch]);
    return done;
}

struct AudioOutput::Handle
{
    SNDFILE* file = nullptr;
    ~Handle()
    {
        if (file != nullptr)
            sf_close (file);
    }
};

AudioOutput::AudioOutput (std::unique_ptr<Handle> h, int channels) : handle (std::move (h)), channelCount (channels) {}

AudioOutput::~AudioOutput() = default;

bool AudioOutput::isKnownName (const juce::File& file)
{
    return outputFormatFor (file) != nullptr;
}

bool AudioOutput::clipsAtFullScale (const juce::File& file)
{
    const auto* format = outputFormatFor (file);
    return format != nullptr && (format->format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT;
}

std::unique_ptr<AudioOutput> AudioOutput::create (const juce::File& file, double sampleRate, int channels)
{
    const auto* format = outputFormatFor (file);
    if (format == nullptr)
        return nullptr;

    SF_INFO info {};
    info.samplerate = juce::roundToInt (sampleRate);
    info.channels = channels;
    info.format = format->format;
    auto handle = std::make_unique<Handle>();
    handle->file = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle->file == nullptr)
        return nullptr;

    // Samples beyond full scale are clipped in the integer formats, not wrapped round.
    sf_command (handle->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The float formats' PEAK chunk carries the time of writing: without it, renders of the same
    // input with the same settings are the same bytes.
    sf_command (handle->file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return std::unique_ptr<AudioOutput> (new AudioOutput (std::move (handle), channels));
}

bool AudioOutput::write (const juce::AudioBuffer<float>& buffer, int start, int n)
{
    interleaved.resize ((size_t) n * (size_t) channelCount);
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < channelCount; ++ch)
            interleaved[(size_t) i * (size_t) channelCount + (size_t) ch] = buffer.getSample (ch, start + i);
    return sf_writef_float (handle->file, interleaved.data(), (sf_count_t) n) == (sf_count_t) n;
}

bool AudioOutput::close()
{
    if (handle->file == nullptr)
        return false;
    const bool written = sf_error (handle->file) == SF_ERR_NO_ERROR;
    const bool closed = sf_close (handle->file) == 0;
    handle->file = nullptr;
    return written && closed;
}

} // namespace kelderwick::cli
