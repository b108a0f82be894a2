// Runs the built kwt7 program as a user would.

#include "CliProgram.h"

#include <client/hw/processor/HwProcessor.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>

using namespace kwt7test;

namespace
{
// A mono file: silence with one sample at 0.5 at index `at`, or a 1 kHz sine of that amplitude.
juce::AudioBuffer<float> testSignal (int length, int impulseAt, float amplitude, double rate = 48000.0)
{
    // The buffer is cleared first so that in impulse mode every sample but one stays zero; in sine
    // mode the loop overwrites each sample, e.g. at 48000 Hz sample 48 is
    // amplitude·sin(2π·1000·48/48000) ≈ 0, one full cycle every 48 samples.
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    for (int i = 0; i < length; ++i)
        if (impulseAt < 0)
            buffer.setSample (0, i, amplitude * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * i / rate));
    // A non-negative impulseAt selects impulse mode: only that index is set, to amplitude (0.5 by
    // writeWav's default), so impulseAt must be below length.
    if (impulseAt >= 0)
        buffer.setSample (0, impulseAt, amplitude);
    return buffer;
}

// Writes testSignal's output as a mono 32-bit WAV at the given rate; impulseAt = -1 gives the
// sine, any other index the single impulse.
void writeWav (const juce::File& file, int length, int impulseAt, float amplitude = 0.5f, double rate = 48000.0)
{
    const auto buffer = testSignal (length, impulseAt, amplitude, rate);
    // The old file is removed first because a JUCE file output stream opens an existing file at
    // its end, so writing without deleting would leave the old bytes in front.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    // On success the writer owns the stream, so the unique_ptr lets go of it here; the file is
    // closed and completed when the writer goes out of scope at the end of the function.
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
}

// A 1 kHz sine at 48 kHz in a format only libsndfile writes here (FLAC, Ogg Vorbis, MP3).
bool writeWithSndfile (const juce::File& file, int format, int length, float amplitude)
{
    // Zero-initialised because, for writing, libsndfile takes samplerate, channels and format from
    // this struct and the other fields must not hold garbage.
    SF_INFO info {};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    // sf_open returns null when it cannot create the file in the requested format, for instance if
    // the libsndfile build lacks that encoder; the caller then gets false and its ASSERT stops the
    // case.
    SNDFILE* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (out == nullptr)
        return false;
    // -1 selects testSignal's sine mode, so the file holds a 1 kHz tone at the given amplitude.
    const auto buffer = testSignal (length, -1, amplitude);
    const bool written = sf_writef_float (out, buffer.getReadPointer (0), length) == length;
    // sf_close runs even after a short write, so the handle is always released; success needs
    // every frame written and a close that reports no error.
    return sf_close (out) == 0 && written;
}

// What readWithSndfile reports: libsndfile's format code (container OR encoding), the frame count
// from the header, and the largest absolute sample over all channels.
struct Sound
{
    int format = 0;
    juce::int64 frames = 0;
    float peak = 0.0f;
};

// A file that cannot be opened gives a default Sound (format 0, 0 frames, peak 0), so an expected
// format or frame count fails the EXPECT rather than stopping the run.
Sound readWithSndfile (const juce::File& file)
{
    SF_INFO info {};
    SNDFILE* in = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (in == nullptr)
        return {};
    // Frames are interleaved, so the vector holds frames × channels floats and the peak is taken
    // over all channels together.
    std::vector<float> samples ((size_t) (info.frames * info.channels));
    sf_readf_float (in, samples.data(), info.frames);
    sf_close (in);
    // frames is the count sf_open reported, which the tests compare against the frames they expect
    // to have been rendered.
    Sound sound { info.format, info.frames, 0.0f };
    for (float x : samples)
        sound.peak = std::max (sound.peak, std::abs (x));
    return sound;
}

// Reads a whole WAV into a buffer of the file's channels and length; the reader is used without a
// null check, so the file must be one JUCE can parse.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The raw stream goes to the reader with deleteStreamIfOpeningFails set, so it is either owned
    // by the reader or deleted, never left behind.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// Index of the largest magnitude in channel 0; the strict comparison keeps the earliest of equal
// samples, e.g. an impulse at 1000 that is delayed 64 samples yields 1064.
int loudestIndex (const juce::AudioBuffer<float>& b)
{
    int best = 0;
    for (int i = 1; i < b.getNumSamples(); ++i)
        if (std::fabs (b.getSample (0, i)) > std::fabs (b.getSample (0, best)))
            best = i;
    return best;
}

} // namespace

// The man page is written from these two by help2man: the synopsis from the "Usage:" and "or:"
// lines, the version from the first line of --version, which must be the product's.
TEST_F (CliTest, HelpAndVersionAreWhatTheManPageIsWrittenFrom)
{
    // fromLines splits the output on line breaks; lines[0] must begin the synopsis and one later
    // line must match the "or:" form exactly, spaces included.
    const auto help = kwt7 ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (help.output);
    EXPECT_TRUE (lines[0].startsWith ("Usage: kwt7 render ")) << lines[0];
    EXPECT_TRUE (lines.contains ("  or:  kwt7 --version"));

    const auto version = kwt7 ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The whole output is compared, trailing newline included, and the version comes from
    // JucePlugin_VersionString, so the program and the plug-in report the same build.
    EXPECT_EQ (version.output, juce::String ("kwt7 (KW-T7 Tube Bus Limiter) ") + JucePlugin_VersionString + "\n");
}

TEST_F (CliTest, BadInvocationsGetOneSentenceAndStatus2)
{
    // Inputs for the cases below: a valid 0.1 s file, two files at 8 kHz and 768 kHz just outside
    // the 22050–384000 Hz range, and a .wav that holds text, so only its contents make it
    // unreadable.
    writeWav (folder.getChildFile ("in.wav"), 4800, 100);
    writeWav (folder.getChildFile ("8k.wav"), 800, 100, 0.5f, 8000.0);
    writeWav (folder.getChildFile ("768k.wav"), 7680, 100, 0.5f, 768000.0);
    folder.getChildFile ("text.wav").replaceWithText ("not audio");
    const auto in = path ("in.wav"), out = path ("out.wav");

    struct Case
    {
        juce::StringArray args;
        juce::String message;
    };
    // Each case pairs arguments with the single sentence expected; "--threshold=" must read as a
    // missing value like a bare "--threshold", and 4294967297 is 2^32 + 1, which a parse narrowed
    // to 32 bits would turn into 1 and accept.
    const Case cases[] = {
        { {}, "You need to give a command; run kwt7 --help to see how to use it." },
        { { "mix" }, "You gave an unknown command, mix; run kwt7 --help to see the commands." },
        { { "render", in }, "You need to give an input file and an output file, in that order." },
        { { "render", in, out, "--foo", "1" },
          "You gave an unknown option, --foo; run kwt7 --help to see the options." },
        { { "render", in, out, "--threshold" }, "You gave --threshold without a value." },
        { { "render", in, out, "--threshold", "12" }, "You gave --threshold 12, but threshold must be from 0 to 10." },
        { { "render", in, out, "--mix", "5x" }, "You gave --mix 5x, but mix must be from 0 to 100 %." },
        { { "render", in, out, "--timeConstant", "7" },
          "You gave --timeConstant 7, but time constant must be one of 1, 2, 3, 4, 5, 6." },
        { { "render", in, out, "--block", "0" },
          "You gave --block 0, but the block size must be a whole number from 1 to 65536." },
        { { "render", in, out, "--block", "4294967297" },
          "You gave --block 4294967297, but the block size must be a whole number from 1 to 65536." },
        { { "render", path ("missing.wav"), out },
          "The input file you gave, " + path ("missing.wav") + ", does not exist." },
        { { "render", path ("text.wav"), out },
          "You gave an input file, text.wav, that is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file this renderer "
          "can read." },
        { { "render", in, path ("out.mp3") },
          "You gave an output name, out.mp3, that does not end in .wav, .aif, .aiff or .flac." },
        { { "render", folder.getFullPathName(), out },
          "The input you gave, " + folder.getFullPathName() + ", is a folder; give a sound file." },
        { { "render", path ("8k.wav"), out },
          "Your input file's sample rate, 8000 Hz, is one the limiter cannot run at; it runs at 22050 to 384000 Hz." },
        { { "render", path ("768k.wav"), out },
          "Your input file's sample rate, 768000 Hz, is one the limiter cannot run at; it runs at 22050 to 384000 "
          "Hz." },
        { { "render", in, out, "--threshold=12" }, "You gave --threshold 12, but threshold must be from 0 to 10." },
        { { "render", in, out, "--threshold=" }, "You gave --threshold without a value." },
        { { "render", in, out, "--bypass=yes" }, "You gave --bypass=yes, but --bypass takes no value." },
        { { "render", in, path ("nowhere/out.wav") },
          "You cannot write to the output folder, " + path ("nowhere") + "." },
        { { "render", in, in }, "You gave the same file as input and output; choose another name for the output." },
        { { "render", in, in, out },
          "You gave several input files, so the last name, " + out +
              ", must be an existing folder to render them into." },
        { { "render", in, out, "--format", "flac" },
          "You gave --format, which sets the type of files rendered into a folder; for one output file, the end of its "
          "name sets the type." },
        { { "render", in, folder.getFullPathName(), "--format", "mp3" },
          "You gave --format mp3, but the format must be one of wav, aiff, flac." },
        { { "render", in, out, "-j", "0" },
          "You gave -j 0, but the number of files at once must be a whole number from 1 to 256." },
        { { "render", in, out, "--jobs=many" },
          "You gave --jobs many, but the number of files at once must be a whole number from 1 to 256." },
        { { "render", in, out, "--target-lufs", "3" },
          "You gave --target-lufs 3, but the loudness target must be a number from -60 to 0 LUFS." },
        { { "render", in, out, "--json=yes" }, "You gave --json=yes, but --json takes no value." },
        { { "render", in, out, "--quality", "best" }, "You gave --quality best, but the quality must be standard or high." },
        { { "analyse" }, "You need to give one or more sound files to analyse." },
        { { "analyse", in, "--threshold", "3" },
          "You gave an unknown option, --threshold; run kwt7 --help to see the options." },
    };

    for (const auto& c : cases)
    {
        // Output is trimmed before comparing, so the sentence may end with a newline; the joined
        // arguments name the failing case.
        const auto run = kwt7 (c.args);
        EXPECT_EQ (run.exitCode, 2) << c.args.joinIntoString (" ");
        EXPECT_EQ (run.output.trim(), c.message);
    }
    // Checked after every case: no refused invocation creates the output, even those that get as
    // far as opening the input.
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

TEST_F (CliTest, FailedRunLeavesAnExistingOutputAlone)
{
    // The input is text in a .wav, so the run fails only once the file is read, after the output
    // name has been accepted.
    folder.getChildFile ("text.wav").replaceWithText ("not audio");
    folder.getChildFile ("out.wav").replaceWithText ("precious");
    EXPECT_EQ (kwt7 ({ "render", path ("text.wav"), path ("out.wav") }).exitCode, 2);
    EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "precious");
    // Two files means only text.wav and the untouched out.wav remain.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2); // no temporary file left
}

// The dry path through the limiter lags by 64 samples; the renderer removes that unless asked.
TEST_F (CliTest, OutputLinesUpWithTheInput)
{
    // One second of silence at 48 kHz with an impulse at sample 1000; --mix 0 below passes only
    // the dry path, so the impulse moves only by the delay.
    writeWav (folder.getChildFile ("in.wav"), 48000, 1000);
    ASSERT_EQ (kwt7 ({ "render", path ("in.wav"), path ("aligned.wav"), "--mix", "0" }).exitCode, 0);
    // --keep-latency leaves the dry path's lag in the file, and 100-sample blocks check that the
    // lag does not depend on how the render is split.
    ASSERT_EQ (kwt7 ({ "render", path ("in.wav"), path ("late.wav"), "--mix", "0", "--keep-latency", "--block", "100" })
                   .exitCode,
               0);

    const auto aligned = readWav (folder.getChildFile ("aligned.wav"));
    const auto late = readWav (folder.getChildFile ("late.wav"));
    // Both outputs keep the input's 48000 samples; aligned has its impulse back at 1000, late at
    // 1000 + 64 = 1064.
    EXPECT_EQ (aligned.getNumSamples(), 48000);
    EXPECT_EQ (late.getNumSamples(), 48000);
    EXPECT_EQ (loudestIndex (aligned), 1000);
    EXPECT_EQ (loudestIndex (late), 1064);
}

TEST_F (CliTest, SummaryReportsTheSignal)
{
    // Two seconds of 1 kHz sine at 0.5, 96000 samples; bypassed, both columns read 20·log10(0.5) =
    // −6.02 dBFS and no gain is reduced.
    writeWav (folder.getChildFile ("sine.wav"), 96000, -1, 0.5f);
    const auto bypassed = kwt7 ({ "render", path ("sine.wav"), path ("out.wav"), "--bypass" });
    ASSERT_EQ (bypassed.exitCode, 0) << bypassed.output;
    EXPECT_TRUE (bypassed.output.contains ("length          2.000 s (96000 samples)\n"));
    EXPECT_TRUE (bypassed.output.contains ("rate            48000 Hz, 1 channel\n"));
    // The first figure is the input's, the second the output's.
    EXPECT_TRUE (bypassed.output.contains ("sample peak        -6.02 dBFS   -6.02 dBFS\n")) << bypassed.output;
    EXPECT_TRUE (bypassed.output.contains ("gain reduction  0.00 dB deepest, 0.00 dB on average\n"));

    const auto limited = kwt7 ({ "render", path ("sine.wav"), path ("out.wav"), "--threshold", "10" });
    ASSERT_EQ (limited.exitCode, 0);
    // Reads the first number after "gain reduction", which is the deepest figure; at threshold 10
    // it must go below −10 dB.
    const auto gr = limited.output.fromFirstOccurrenceOf ("gain reduction", false, false).trim().getFloatValue();
    EXPECT_LT (gr, -10.0f);

    // GNU style: an option's value may follow an equals sign.
    const auto equals = kwt7 ({ "render", path ("sine.wav"), path ("out.wav"), "--threshold=10", "--block=100" });
    ASSERT_EQ (equals.exitCode, 0) << equals.output;
    // The "=" spellings must parse to the same settings; the gain reduction has to match the
    // space-separated run exactly, even with 100-sample blocks.
    EXPECT_FLOAT_EQ (equals.output.fromFirstOccurrenceOf ("gain reduction", false, false).trim().getFloatValue(), gr);
}

// Presets made from the command line, and settings from a preset or a saved state.
// High quality adds the oversampling's delay, which the renderer removes as it removes the rest;
// the summary says which quality rendered. A state's render setting is kept unless --quality
// overrides it.
TEST_F (CliTest, QualityIsChosenLinedUpAndStated)
{
    writeWav (folder.getChildFile ("in.wav"), 48000, 1000);
    // Parses the --json output and takes its "quality" field; unparseable output gives a void
    // value whose string is empty, so the check fails rather than crashes.
    const auto quality = [] (const ProgramRun& r) { return juce::JSON::parse (r.output)["quality"].toString(); };

    const auto high = kwt7 ({ "render", path ("in.wav"), path ("high.wav"), "--mix", "0", "--quality", "high", "--json" });
    const auto late = kwt7 (
        { "render", path ("in.wav"), path ("late.wav"), "--mix", "0", "--quality=high", "--keep-latency", "--json" });
    // No --quality and no state, so "standard" is the default quality.
    const auto standard = kwt7 ({ "render", path ("in.wav"), path ("standard.wav"), "--json" });
    ASSERT_EQ (high.exitCode, 0) << high.output;
    EXPECT_EQ (quality (high), "high");
    EXPECT_EQ (quality (standard), "standard");
    EXPECT_EQ (loudestIndex (readWav (folder.getChildFile ("high.wav"))), 1000);
    // With latency kept at high quality the impulse lands at 1112, i.e. 1000 + 64 for the dry path
    // + 48 more, which the high-quality run at 1000 shows is removed along with the rest.
    EXPECT_EQ (loudestIndex (readWav (folder.getChildFile ("late.wav"))), 1112);
    // The plain-text summary states the quality as well as the JSON.
    EXPECT_TRUE (kwt7 ({ "render", path ("in.wav"), path ("t.wav"), "--quality", "high" }).output.contains ("quality         high"));

    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    // The processor's render quality setting is saved with its state, so a state written here must
    // make kwt7 render at high quality.
    static_cast<kelderwick::hw::Processor*> (plugin.get())->setRenderHigh (true);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    folder.getChildFile ("render-high.state").replaceWithData (state.getData(), state.getSize());
    EXPECT_EQ (quality (kwt7 ({ "render", path ("in.wav"), path ("s.wav"), "--state", path ("render-high.state"), "--json" })),
               "high");
    // --quality on the command line overrides the state's setting, whatever order it was read in.
    EXPECT_EQ (quality (kwt7 ({ "render", path ("in.wav"), path ("s.wav"), "--state", path ("render-high.state"),
                               "--quality", "standard", "--json" })),
               "standard");
}

TEST_F (CliTest, PresetAndStateFilesSetTheRender)
{
    writeWav (folder.getChildFile ("sine.wav"), 48000, -1, 0.5f);
    // Given Hard.xml, the program saves Hard.tamberlopreset, as the message confirms; the renders
    // below use that name.
    const auto saved = kwt7 ({ "preset", "save", path ("Hard.xml"), "--threshold", "10" });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    EXPECT_EQ (saved.output.trim(), "Saved " + path ("Hard.tamberlopreset") + ".");

    const auto open = kwt7 ({ "render", path ("sine.wav"), path ("open.wav"), "--json" });
    const auto preset = kwt7 (
        { "render", path ("sine.wav"), path ("limited.wav"), "--preset", path ("Hard.tamberlopreset"), "--json" });
    // Options given after --preset override its settings: --threshold 0 must restore the open
    // render's peak exactly.
    const auto overridden = kwt7 ({ "render", path ("sine.wav"), path ("back.wav"), "--preset",
                                    path ("Hard.tamberlopreset"), "--threshold", "0", "--json" });
    ASSERT_EQ (preset.exitCode, 0) << preset.output;
    // Pulls output.samplePeakDbfs from the JSON summary as a float.
    const auto peakOut = [] (const ProgramRun& r)
    { return (float) juce::JSON::parse (r.output)["output"]["samplePeakDbfs"]; };
    // The preset's threshold of 10 must bring the peak down by more than 10 dB compared with the
    // default render.
    EXPECT_LT (peakOut (preset), peakOut (open) - 10.0f);
    EXPECT_FLOAT_EQ (peakOut (overridden), peakOut (open));

    // A file that begins like a preset but stops short is refused, and the sentence names the file
    // by its name alone, not its path.
    folder.getChildFile ("notes.tamberlopreset").replaceWithText ("<Tamberlo");
    EXPECT_EQ (
        kwt7 ({ "render", path ("sine.wav"), path ("x.wav"), "--preset", path ("notes.tamberlopreset") }).output.trim(),
        "\"notes.tamberlopreset\" is damaged or incomplete, so it was not loaded.");
    EXPECT_EQ (kwt7 ({ "render", path ("sine.wav"), path ("x.wav"), "--state", path ("sine.wav") }).output.trim(),
               "You gave a state file, sine.wav, that is not a saved KW-T7 state.");

    // A state saved by the plug-in (here through the host-side API) drives the render too.
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    // Sets the parameter at index 1 to the top of its normalised range; the last check expects
    // this state to give the same output peak as the Hard preset.
    plugin->getParameters()[1]->setValueNotifyingHost (1.0f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    folder.getChildFile ("session.state").replaceWithData (state.getData(), state.getSize());
    const auto fromState =
        kwt7 ({ "render", path ("sine.wav"), path ("s.wav"), "--state", path ("session.state"), "--json" });
    ASSERT_EQ (fromState.exitCode, 0) << fromState.output;
    EXPECT_FLOAT_EQ (peakOut (fromState), peakOut (preset));
}

// A file whose header promises 2 s but holds 0.34 s renders what is there, and kwt7 says so:
// every container whose header states its length, cut between two frames and inside one (for FLAC,
// between two of its coded frames and inside one). The promise is read from the file's own
// chunks; libsndfile reports only what is there.
TEST_F (CliTest, AFileCutShortRendersWhatIsThereAndSaysSo)
{
    // promised is 2.000 s at 48 kHz; there is 16384 / 48000 = 0.341 s, the figures the sentence
    // and length line below expect.
    constexpr juce::int64 promised = 96000, there = 16384; // there: 4 of FLAC's 4096-frame blocks
    struct Case
    {
        const char* name;
        int format;
        // Bytes per stereo frame for the uncoded formats: 2 channels × 2, 3 or 4 bytes gives 4, 6
        // or 8.
        int frameBytes; // 0: coded frames, cut by bytes
    };
    const Case cases[] = {
        { "pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4 },
        { "extensible24.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 6 },
        { "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8 },
        { "rf64.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, 6 },
        { "wave64.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 4 },
        { "pcm24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 6 },
        { "pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 0 },
    };
    // A deterministic tone shifted by the channel index, so both channels hold signal and each cut
    // file has the same content.
    const auto noise = [] (juce::int64 i, int ch) { return 0.5f * (float) std::sin (0.37 * (double) i + ch); };
    const auto sentence = juce::String ("Your input file ends early: its header promises 2.000 s, but only 0.341 s are "
                                        "there, and only those were rendered.");

    for (const auto& c : cases)
    {
        const auto whole = folder.getChildFile (juce::String ("whole-") + c.name);
        ASSERT_TRUE (writeSound (whole, c.format, 2, promised, noise));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));

        // Where the frames that are there end: behind the header (the data comes last), or, for
        // FLAC, where a file of only those frames ends, as the coded frames come out the same.
        size_t boundary = 0;
        // For the uncoded formats the data chunk is last, so the boundary is the file size less
        // the missing frames, e.g. pcm16 drops (96000 − 16384) × 4 = 318464 bytes.
        if (c.frameBytes > 0)
            boundary = bytes.getSize() - (size_t) ((promised - there) * c.frameBytes);
        else
        {
            const auto shorter = folder.getChildFile (juce::String ("shorter-") + c.name);
            // A FLAC file of exactly 16384 frames holds four whole coded frames, so its size marks
            // where the fifth begins in the longer file.
            ASSERT_TRUE (writeSound (shorter, c.format, 2, there, noise));
            boundary = (size_t) shorter.getSize();
        }

        // Two cuts per format: exactly at the boundary, and part-way into the next frame
        // (frameBytes − 1 bytes, or 500 bytes of a FLAC frame), which must be dropped so that
        // 16384 frames remain.
        for (const size_t cut : { boundary, boundary + (size_t) (c.frameBytes > 0 ? c.frameBytes - 1 : 500) })
        {
            SCOPED_TRACE (juce::String (c.name) + " cut " + juce::String ((juce::int64) (cut - boundary)) +
                          " bytes past the last whole frame");
            const auto input = folder.getChildFile (juce::String ("cut-") + c.name);
            // Writes only the first cut bytes of the whole file, leaving its header promising
            // 96000 frames.
            ASSERT_TRUE (input.replaceWithData (bytes.getData(), cut));
            const auto output = folder.getChildFile ("out.wav");

            const auto run = kwt7 ({ "render", input.getFullPathName(), output.getFullPathName() });
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_TRUE (run.output.contains (sentence)) << run.output;
            EXPECT_TRUE (run.output.contains ("length          0.341 s (16384 samples)\n")) << run.output;
            // The written output holds exactly the 16384 frames that were there, not the promised
            // count.
            EXPECT_EQ (readWithSndfile (output).frames, there);
        }
    }
}

// A FLAC file damaged in the middle, where its decoder gives up with frames still to come, is not
// a cut: one sentence, status 2, and nothing written.
TEST_F (CliTest, AFileThatCannotBeDecodedToItsEndIsRefused)
{
    const auto input = folder.getChildFile ("damaged.flac");
    ASSERT_TRUE (writeSound (input, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 96000,
                             [] (juce::int64 i, int ch) { return 0.5f * (float) std::sin (0.37 * (double) i + ch); }));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    auto* b = static_cast<unsigned char*> (bytes.getData());
    // Garbles 4096 bytes from a third of the way in with a fixed XOR, so the damage sits mid-file
    // with undamaged frames after it.
    for (size_t i = bytes.getSize() / 3; i < bytes.getSize() / 3 + 4096; ++i)
        b[i] ^= 0x5a;
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = kwt7 ({ "render", input.getFullPathName(), path ("out.wav") });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.output.trim(), "Your input file could not be read to the end; it may be damaged.");
    // Only the damaged input remains: neither the output nor a temporary file is left.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1); // the input alone
}

// A streaming writer leaves the length open; such a file promises nothing and renders whole.
TEST_F (CliTest, AWavWhoseHeaderLeavesTheLengthOpenRendersWhole)
{
    const auto input = folder.getChildFile ("streamed.wav");
    ASSERT_TRUE (writeSound (input, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 4800,
                             [] (juce::int64 i, int) { return 0.5f * (float) std::sin (0.37 * (double) i); }));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    auto* b = static_cast<char*> (bytes.getData());
    // Confirms the plain 44-byte layout, with the data chunk's ID at 36 and its size at 40, before
    // the size fields are overwritten.
    ASSERT_EQ (juce::String (b + 36, 4), "data");
    // Both the RIFF size at 4 and the data size at 40 are filled with all-ones bytes, so the
    // header gives no length the program treats as a promise.
    std::memset (b + 4, 0xff, 4);
    std::memset (b + 40, 0xff, 4);
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = kwt7 ({ "render", input.getFullPathName(), path ("out.wav") });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.output.contains ("ends early")) << run.output;
    // The render must read all 4800 frames and not report an early end.
    EXPECT_EQ (readWithSndfile (folder.getChildFile ("out.wav")).frames, 4800);
}

// FLAC, Ogg Vorbis and MP3 in; FLAC out at 24 bits and WAV with the extended format chunk that
// strict readers expect of float data; the level comes through each.
TEST_F (CliTest, ReadsFlacOggAndMp3AndWritesFlac)
{
    struct Case
    {
        const char* input;
        int format;
        const char* output;
        int outputFormat;
    };
    // Input written with libsndfile in each format, and the format the output's name must produce:
    // 24-bit FLAC, extensible float WAV, 24-bit AIFF.
    const Case cases[] = {
        { "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24 },
        { "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.wav", SF_FORMAT_WAVEX | SF_FORMAT_FLOAT },
        { "in.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto input = folder.getChildFile (c.input);
        ASSERT_TRUE (writeWithSndfile (input, c.format, 48000, 0.5f));
        // The expected frame count and peak come from reading the written input back, not from the
        // 48000 frames asked for.
        const auto in = readWithSndfile (input);

        const auto run = kwt7 ({ "render", input.getFullPathName(), path (c.output), "--mix=0" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.output.contains ("ends early")) << run.output;
        const auto out = readWithSndfile (folder.getChildFile (c.output));
        EXPECT_EQ (out.format, c.outputFormat);
        EXPECT_EQ (out.frames, in.frames);
        // With --mix=0 only the dry signal passes, so the output peak must match the input's
        // within 0.05 on the linear scale.
        EXPECT_NEAR (out.peak, in.peak, 0.05f);
    }
}

TEST_F (CliTest, SilenceHasNoLevel)
{
    // A zero-amplitude sine is all zeros: the peak shows as −inf and loudness as n/a in both
    // columns.
    writeWav (folder.getChildFile ("quiet.wav"), 4800, -1, 0.0f);
    const auto run = kwt7 ({ "render", path ("quiet.wav"), path ("out.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("sample peak         -inf dBFS")) << run.output;
    EXPECT_TRUE (run.output.contains ("loudness                  n/a          n/a\n")) << run.output;
}

// Float data is not PCM: its format chunk carries the extended part strict readers look for.
TEST_F (CliTest, FloatWavCarriesTheExtendedFormatChunk)
{
    writeWav (folder.getChildFile ("in.wav"), 4800, 100);
    ASSERT_EQ (kwt7 ({ "render", path ("in.wav"), path ("out.wav") }).exitCode, 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (folder.getChildFile ("out.wav").loadFileAsData (bytes));
    // At least 64 bytes, so the reads at offsets up to 46 stay inside the file.
    ASSERT_GT (bytes.getSize(), 64u);
    const auto* b = static_cast<const char*> (bytes.getData());
    // The offsets assume "fmt " is the first chunk, right after the 12-byte RIFF header: its size
    // at 16, its format tag at 20, and the sub-format's first two bytes at 44.
    EXPECT_EQ (juce::String (b + 12, 4), "fmt ");
    EXPECT_GE (juce::ByteOrder::littleEndianInt (b + 16), 18u);                  // more than the plain 16 bytes
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 20), 0xfffe);             // WAVE_FORMAT_EXTENSIBLE
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 44), 3);                  // IEEE float sub-format
    EXPECT_EQ (readWav (folder.getChildFile ("out.wav")).getNumSamples(), 4800); // and JUCE reads it
}
