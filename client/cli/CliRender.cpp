#include "CliRender.h"

#include <client/hw/HwPresetFile.h>
#include <client/hw/HwProcessor.h>
#include <client/hw/HwXml.h>

#include <juce_audio_formats/juce_audio_formats.h>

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

    float toDb (float gain)
    {
        return gain > 0.0f ? 20.0f * std::log10 (gain) : -200.0f;
    }

    std::unique_ptr<juce::AudioFormat> formatForOutput (const juce::File& file)
    {
        if (file.hasFileExtension ("wav"))
            return std::make_unique<juce::WavAudioFormat>();
        if (file.hasFileExtension ("aif;aiff"))
            return std::make_unique<juce::AiffAudioFormat>();
        return nullptr;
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
    if (! options.input.existsAsFile())
        return failure ("The input file you gave, " + options.input.getFullPathName() + ", does not exist.");
    if (options.input == options.output)
        return failure ("You gave the same file as input and output; choose another name for the output.");

    auto outputFormat = formatForOutput (options.output);
    if (outputFormat == nullptr)
        return failure ("You gave an output name, " + options.output.getFileName() +
                        ", that does not end in .wav, .aif or .aiff.");

    const auto folder = options.output.getParentDirectory();
    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return failure ("You cannot write to the output folder, " + folder.getFullPathName() + ".");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        return failure ("You gave an input file, " + options.input.getFileName() +
                        ", that is not a WAV or AIFF file this renderer can read.");

    const int channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
        return failure ("Your input file has " + juce::String (channels) +
                        " channels; the limiter takes mono or stereo files.");
    const double rate = reader->sampleRate;
    if (! (rate >= 8000.0 && rate <= 768000.0))
        return failure ("Your input file's sample rate, " + juce::String (rate) +
                        " Hz, is outside the 8 to 768 kHz this renderer takes.");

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
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return failure ("You cannot write to the output folder, " + folder.getFullPathName() + ".");
        const int bits = outputFormat->getPossibleBitDepths().contains (32) ? 32 : 24;
        writer.reset (outputFormat->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
            return failure ("The output file " + options.output.getFileName() +
                            " could not be started; check the disk.");
        stream.release(); // the writer owns it now
    }

    RenderSummary summary;
    summary.lengthSamples = reader->lengthInSamples;
    summary.sampleRate = rate;
    summary.channels = channels;

    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    float peakIn = 0.0f, peakOut = 0.0f, deepest = 0.0f;
    const juce::int64 total = reader->lengthInSamples;
    juce::int64 read = 0, written = 0, toSkip = latency;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    // Feed the input, then `latency` samples of silence to flush the tail, dropping the first
    // `latency` output samples so the output lines up with the input.
    while (written < total)
    {
        const int fromFile = (int) juce::jmin ((juce::int64) block, juce::jmax ((juce::int64) 0, total - read));
        buffer.clear();
        if (fromFile > 0 && ! reader->read (&buffer, 0, fromFile, read, true, true))
            return failure ("Your input file could not be read to the end; it may be damaged.");
        read += fromFile;
        const int n = fromFile > 0 ? fromFile : (int) juce::jmin ((juce::int64) block, total + latency - read);
        if (fromFile == 0)
            read += n;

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
            if (! writer->writeFromAudioSampleBuffer (view, skip, keep))
                return failure ("The output file " + options.output.getFileName() +
                                " could not be written; check that the disk has room.");
            written += keep;
        }

        if (progress)
            progress ((double) written / (double) juce::jmax ((juce::int64) 1, total));
    }

    writer.reset();
    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ("The output file " + options.output.getFullPathName() +
                        " could not be replaced; check its permissions.");

    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    summary.peakInDb = toDb (peakIn);
    summary.peakOutDb = toDb (peakOut);
    summary.deepestGainReductionDb = deepest;
    summary.realTimeFactor = seconds > 0.0 ? ((double) total / rate) / seconds : 0.0;

    RenderOutcome outcome;
    outcome.ok = true;
    outcome.summary = summary;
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
