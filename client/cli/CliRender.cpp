#include "CliRender.h"

#include "CliAudioFile.h"

#include <client/hw/HwPresetFile.h>
#include <client/hw/HwProcessor.h>
#include <client/hw/HwXml.h>

#include <greylag/GreylagKernels.h>

#include <limits>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace kelderwick::cli
{
namespace
{
    RenderOutcome failure (const juce::String& sentence)
    {
        RenderOutcome o;
        o.error = sentence;
        return o;
    }

    // Silence has no level: minus infinity, as users of other audio tools expect to read.
    float toDb (float gain)
    {
        return gain > 0.0f ? 20.0f * std::log10 (gain) : -std::numeric_limits<float>::infinity();
    }

    void setParameter (hw::Processor& processor, const juce::String& id, float value)
    {
        if (auto* parameter = processor.getParameterState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    std::unique_ptr<hw::Processor> makeProcessor()
    {
        return std::unique_ptr<hw::Processor> (static_cast<hw::Processor*> (createPluginFilter()));
    }

    // The state file, then the preset file, then the options given one by one.
    juce::String applySettings (hw::Processor& processor, const RenderOptions& options)
    {
        if (options.state != juce::File())
        {
            juce::MemoryBlock blob;
            if (! options.state.loadFileAsData (blob))
                return "The state file you gave, " + options.state.getFullPathName() + ", could not be read.";
            const auto xml = hw::xmlFromBinary (blob.getData(), (int) blob.getSize());
            if (xml == nullptr || ! xml->hasTagName (processor.getParameterState().state.getType()))
                return "You gave a state file, " + options.state.getFileName() + ", that is not a saved " +
                       processor.getSpec().product.model + " state.";
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        }

        if (options.preset != juce::File())
        {
            const auto outcome = hw::PresetFile::load (processor, options.preset);
            if (! outcome.ok)
                return outcome.message;
        }

        for (const auto& [id, value] : options.values)
            setParameter (processor, id, value);
        return {};
    }
} // namespace

RenderOutcome render (const RenderOptions& options, const std::function<void (double)>& progress)
{
    if (options.input.isDirectory())
        return failure ("The input you gave, " + options.input.getFullPathName() + ", is a folder; give a sound file.");
    if (! options.input.existsAsFile())
        return failure ("The input file you gave, " + options.input.getFullPathName() + ", does not exist.");
    if (options.input == options.output)
        return failure ("You gave the same file as input and output; choose another name for the output.");

    if (! AudioOutput::isKnownName (options.output))
        return failure ("You gave an output name, " + options.output.getFileName() +
                        ", that does not end in .wav, .aif, .aiff or .flac.");

    const auto folder = options.output.getParentDirectory();
    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return failure ("You cannot write to the output folder, " + folder.getFullPathName() + ".");

    const auto input = AudioInput::open (options.input);
    if (input == nullptr)
        return failure ("You gave an input file, " + options.input.getFileName() +
                        ", that is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file this renderer can read.");

    const int channels = input->channels();
    if (channels > 2)
        return failure ("Your input file has " + juce::String (channels) +
                        " channels; the limiter takes mono or stereo files.");
    const double rate = input->sampleRate();
    if (! (rate >= greylag::kMinDerivedRate && rate <= greylag::kMaxDerivedRate))
        return failure ("Your input file's sample rate, " + juce::String (rate) +
                        " Hz, is one the limiter cannot run at; it runs at " + juce::String (greylag::kMinDerivedRate) +
                        " to " + juce::String (greylag::kMaxDerivedRate) + " Hz.");

    auto processor = makeProcessor();
    if (const auto problem = applySettings (*processor, options); problem.isNotEmpty())
        return failure (problem);

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);

    if (options.bypass)
        setParameter (*processor, hw::bypassId, 1.0f);

    const int block = options.blockSize;
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
    const int latency = options.keepLatency ? 0 : processor->getLatencySamples();

    juce::TemporaryFile temporary (options.output);
    auto writer = AudioOutput::create (temporary.getFile(), rate, channels);
    if (writer == nullptr)
        return failure ("The output file " + options.output.getFileName() + " could not be started; check the disk.");

    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    float peakIn = 0.0f, peakOut = 0.0f, deepest = 0.0f;
    juce::int64 total = input->frames();
    juce::int64 read = 0, written = 0, toSkip = latency;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // Feed the input, then `latency` samples of silence to flush the tail, dropping the first
    // `latency` output samples so the output lines up with the input.
    while (written < total)
    {
        const int fromFile = (int) juce::jmin ((juce::int64) block, juce::jmax ((juce::int64) 0, total - read));
        buffer.clear();
        int got = 0;
        if (fromFile > 0)
        {
            got = input->read (buffer, fromFile);
            if (got < 0)
                return failure ("Your input file could not be read to the end; it may be damaged.");
            if (got < fromFile)
                total = read + got; // it ends sooner than its header said
        }
        read += got;
        const int n = got > 0 ? got : (int) juce::jmin ((juce::int64) block, total + latency - read);
        if (got == 0)
            read += n;
        if (n <= 0)
            break;

        for (int ch = 0; ch < channels; ++ch)
            peakIn = juce::jmax (peakIn, buffer.getMagnitude (ch, 0, n));

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
        processor->processBlock (view, midi);
        if (! options.bypass)
            deepest = juce::jmin (deepest, processor->getPort().gainReductionDb());

        const int skip = (int) juce::jmin ((juce::int64) n, toSkip);
        toSkip -= skip;
        const int keep = (int) juce::jmin ((juce::int64) (n - skip), total - written);
        if (keep > 0)
        {
            for (int ch = 0; ch < channels; ++ch)
                peakOut = juce::jmax (peakOut, view.getMagnitude (ch, skip, keep));
            if (! writer->write (view, skip, keep))
                return failure ("The output file " + options.output.getFileName() +
                                " could not be written; check that the disk has room.");
            written += keep;
        }

        if (progress)
            progress ((double) written / (double) juce::jmax ((juce::int64) 1, total));
    }

    if (! writer->close())
        return failure ("The output file " + options.output.getFileName() +
                        " could not be written; check that the disk has room.");
    writer.reset();
    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ("The output file " + options.output.getFullPathName() +
                        " could not be replaced; check its permissions.");

    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    RenderOutcome outcome;
    outcome.ok = true;
    auto& summary = outcome.summary;
    summary.lengthSamples = total;
    summary.sampleRate = rate;
    summary.channels = channels;
    summary.peakInDb = toDb (peakIn);
    summary.peakOutDb = toDb (peakOut);
    summary.deepestGainReductionDb = deepest;
    summary.realTimeFactor = seconds > 0.0 ? ((double) total / rate) / seconds : 0.0;

    if (total < input->promisedFrames())
        outcome.warning = "Your input file ends early: its header promises " +
                          juce::String ((double) input->promisedFrames() / rate, 3) + " s, but only " +
                          juce::String ((double) total / rate, 3) + " s are there, and only those were rendered.";
    return outcome;
}

juce::String savePreset (const RenderOptions& options, juce::File& written)
{
    auto processor = makeProcessor();
    for (const auto& [id, value] : options.values)
        setParameter (*processor, id, value);
    const auto outcome = hw::PresetFile::save (*processor, options.output);
    written = outcome.file;
    return outcome.ok ? juce::String() : outcome.message;
}

} // namespace kelderwick::cli
