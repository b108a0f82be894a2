/*
 * Carries out the render and save-preset commands by driving a freshly built plug-in processor
 * offline. render checks the input, the output name and the output folder, then renders into a
 * hidden temporary file beside the output, which replaces the output only after every step has
 * succeeded. Each renderPass builds its own processor and applies the state file, the preset and
 * the single values through applySettings. It then prepares the processor and streams the file
 * through it in blocks, metering loudness and collecting gain reduction along the way. With a
 * loudness target, meetTarget repeats the pass with other Output settings until the integrated
 * loudness is close enough. Creating, setting up and deleting processors, and naming temporary
 * files, all take the one shared mutex, so several renders can process in parallel on worker
 * threads.
 */
#include "CliRender.h"

#include "CliAudioFile.h"
#include "CliStopSignal.h"

#include <client/hw/core/HwXml.h>
#include <client/hw/processor/HwPresetFile.h>
#include <client/hw/processor/HwProcessor.h>

#include <greylag/GreylagKernels.h>

#include <units/tamberlo/TamberloUnit.h>

#include <cmath>
#include <mutex>

namespace kelderwick::cli
{
namespace
{
    // An outcome that carries only the sentence for the user; every other field keeps its default.
    RenderOutcome failure (const juce::String& sentence)
    {
        RenderOutcome o;
        o.error = sentence;
        return o;
    }

    void setParameter (hw::Processor& processor, const juce::String& id, float value)
    {
        // An id the processor does not know is skipped without complaint. The value arrives in the
        // parameter's own units and is converted to 0..1 before it is set.
        if (auto* parameter = processor.getParameterState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Hosts build, set up and delete plug-in instances on their message thread, and JUCE leaves some
    // state shared between threads unguarded (the system Random behind temporary file names):
    // renders on worker threads take turns for these, and only process in parallel.
    std::mutex& sharedStateLock()
    {
        // A function-local static, so every caller gets the same mutex, built on first use.
        static std::mutex lock;
        return lock;
    }

    struct ProcessorDeleter
    {
        void operator() (hw::Processor* processor) const
        {
            // Deletion takes the same turn as creation, so tearing down one processor never
            // overlaps another render's setup.
            const std::lock_guard<std::mutex> turn (sharedStateLock());
            std::default_delete<hw::Processor>() (processor);
        }
    };
    using ProcessorPtr = std::unique_ptr<hw::Processor, ProcessorDeleter>;

    ProcessorPtr makeProcessor()
    {
        const std::lock_guard<std::mutex> turn (sharedStateLock());
        // The factory's result is taken as an hw::Processor and is owned by the deleter above from
        // here on.
        return ProcessorPtr (static_cast<hw::Processor*> (createPluginFilter()));
    }

    // The state file, then the preset file, then the options given one by one.
    juce::String applySettings (hw::Processor& processor, const RenderOptions& options)
    {
        // A default File means no state file was asked for.
        if (options.state != juce::File())
        {
            juce::MemoryBlock blob;
            if (! options.state.loadFileAsData (blob))
                return "The state file you gave, " + options.state.getFullPathName() + ", could not be read.";
            const auto xml = hw::xmlFromBinary (blob.getData(), (int) blob.getSize());
            // The file must parse as XML whose root tag matches the processor's own state type
            // before it is applied. A file from anything else is refused with a sentence instead
            // of being loaded.
            if (xml == nullptr || ! xml->hasTagName (processor.getParameterState().state.getType()))
                return "You gave a state file, " + options.state.getFileName() + ", that is not a saved " +
                       processor.getSpec().product.model + " state.";
            // The raw blob is applied, not the parsed XML; the parse above only checks the file.
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        }

        if (options.preset != juce::File())
        {
            const auto outcome = hw::PresetFile::load (processor, options.preset);
            if (! outcome.ok)
                return outcome.message;
        }

        // Single values come last, so they override whatever the state file or preset set.
        for (const auto& [id, value] : options.values)
            setParameter (processor, id, value);

        if (options.quality)
        {
            // A quality given on the command line becomes the playing quality, and render-high is
            // turned off, so the offline render below runs at the quality that was asked for.
            processor.setPlayingQuality (*options.quality);
            processor.setRenderHigh (false);
        }
        return {};
    }
} // namespace

namespace
{
    // A target is met well inside the promised 0.1 LU, so that the written file's rounding does not
    // take it outside.
    constexpr double targetAimLu = 0.05;
    // The final check allows this much. The correction loop stops sooner, once it is within
    // targetAimLu.
    constexpr double targetToleranceLu = 0.1;
    // The first render counts towards this limit, so at most seven corrections follow it.
    constexpr int maxTargetPasses = 8;

    // One render of the whole input with the settings, Output moved to outputDb when given.
    struct Pass
    {
        juce::String error; // a sentence for the user when the pass failed
        // Frames of input actually rendered, which can be fewer than the header promised.
        juce::int64 total = 0;
        LoudnessReading output;
        // deepestDb is the lowest gain reduction seen, 0 when there was none. averageDb is
        // weighted by the number of frames in each block.
        float deepestDb = 0.0f, averageDb = 0.0f;
        // The Output value this pass used, plus Output's range, which meetTarget uses to bound its
        // corrections and to word its messages.
        float outputDb = 0.0f, outputMinDb = 0.0f, outputMaxDb = 0.0f;
        hw::Quality quality = hw::Quality::standard;
    };

    // Each pass reopens the input and builds a new processor, so nothing from an earlier pass
    // carries over. Only the first pass is given an input meter.
    Pass renderPass (const RenderOptions& options, std::optional<double> outputDb, const juce::File& to,
                     LoudnessMeter* inputMeter, const std::function<void (double)>& progress)
    {
        Pass pass;
        auto input = openInput (options.input, pass.error);
        if (input == nullptr)
            return pass;
        const int channels = input->channels();
        const double rate = input->sampleRate();
        const int block = options.blockSize;

        auto processor = makeProcessor();
        int latency = 0;
        {
            const std::lock_guard<std::mutex> turn (sharedStateLock());
            if (const auto problem = applySettings (*processor, options); problem.isNotEmpty())
            {
                pass.error = problem;
                return pass;
            }
            auto* output = processor->getParameterState().getParameter (tamberlo::outputId);
            if (outputDb)
                output->setValueNotifyingHost (output->convertTo0to1 ((float) *outputDb));
            // Read back from the parameter rather than copied from outputDb, so the pass reports
            // the value the parameter actually holds.
            pass.outputDb = output->convertFrom0to1 (output->getValue());
            pass.outputMinDb = output->getNormalisableRange().start;
            pass.outputMaxDb = output->getNormalisableRange().end;

            // A mono file gets a mono layout; anything else gets stereo.
            const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set);
            layout.outputBuses.add (set);
            processor->setBusesLayout (layout);

            // Set after applySettings, so neither the state nor the preset can undo it.
            if (options.bypass)
                setParameter (*processor, hw::bypassId, 1.0f);

            // An export, as a host's offline render: the state's render quality applies.
            processor->setNonRealtime (true);
            processor->setRateAndBufferSizeDetails (rate, block);
            processor->prepareToPlay (rate, block);
            // Read after prepareToPlay, which comes first. With keepLatency the count is 0, so
            // nothing is dropped and no tail is flushed: the output keeps the processor's delay
            // and is cut at the input's length.
            latency = options.keepLatency ? 0 : processor->getLatencySamples();
            pass.quality = processor->effectiveQuality();
        }

        auto writer = AudioOutput::create (to, rate, channels);
        if (writer == nullptr)
        {
            pass.error = "The output file " + options.output.getFileName() + " could not be started; check the disk.";
            return pass;
        }
        // For formats that clip at full scale, samples are clipped to ±1 below before metering, so
        // the meter reads what the file will hold.
        const bool clips = AudioOutput::clipsAtFullScale (options.output);
        const auto writeFailed =
            "The output file " + options.output.getFileName() + " could not be written; check that the disk has room.";

        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        LoudnessMeter outputMeter (rate, channels);
        double gainReductionSum = 0.0;
        juce::int64 total = input->frames();
        // read counts file frames plus padding silence, written counts frames sent to the file,
        // toSkip counts the output frames still to drop, and processed counts every frame that ran
        // through the processor.
        juce::int64 read = 0, written = 0, toSkip = latency, processed = 0;

        // Feed the input, then `latency` samples of silence to flush the tail, dropping the first
        // `latency` output samples so the output lines up with the input.
        while (written < total)
        {
            if (stopSignal() != 0)
            {
                pass.error = stoppedRenderSentence;
                return pass;
            }
            const int fromFile = (int) juce::jmin ((juce::int64) block, juce::jmax ((juce::int64) 0, total - read));
            // Clearing first means the padding blocks and the end of a short read are silence.
            buffer.clear();
            int got = 0;
            if (fromFile > 0)
            {
                got = input->read (buffer, fromFile);
                if (got < 0)
                {
                    pass.error = damagedInputSentence;
                    return pass;
                }
                if (got < fromFile)
                    total = read + got; // it ends sooner than its header said
            }
            read += got;
            // Frames from the file are processed as they are. Once the file is used up, blocks of
            // silence follow until latency extra frames have gone through. Example with block 512,
            // latency 64 and 1000 frames: blocks of 512 and 488 from the file keep 448 and 488
            // frames, then 64 frames of silence keep 64, and written reaches 1000.
            const int n = got > 0 ? got : (int) juce::jmin ((juce::int64) block, total + latency - read);
            if (got == 0)
                read += n;
            if (n <= 0)
                break;

            // Only real file frames are metered, never the padding.
            if (inputMeter != nullptr)
                inputMeter->add (buffer, 0, got);

            // A view on the same channel memory, n frames long, so a short final block is
            // processed at its true length.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
            processor->processBlock (view, midi);
            if (! options.bypass)
            {
                // Gain reduction is read once per block and weighted by the block's length for the
                // average. jmin keeps the most negative reading.
                const float gainReductionDb = processor->getPort().gainReductionDb();
                pass.deepestDb = juce::jmin (pass.deepestDb, gainReductionDb);
                gainReductionSum += (double) gainReductionDb * n;
            }
            processed += n;

            const int skip = (int) juce::jmin ((juce::int64) n, toSkip);
            toSkip -= skip;
            // Frames past the input's length are never written, so the output file is exactly as
            // long as the input.
            const int keep = (int) juce::jmin ((juce::int64) (n - skip), total - written);
            if (keep > 0)
            {
                // Measure what the file will hold.
                if (clips)
                    for (int ch = 0; ch < channels; ++ch)
                        juce::FloatVectorOperations::clip (view.getWritePointer (ch, skip),
                                                           view.getReadPointer (ch, skip), -1.0f, 1.0f, keep);
                outputMeter.add (view, skip, keep);
                if (! writer->write (view, skip, keep))
                {
                    pass.error = writeFailed;
                    return pass;
                }
                written += keep;
            }

            if (progress)
                progress ((double) written / (double) juce::jmax ((juce::int64) 1, total));
        }

        // Closing can still fail while the writer finishes the file, so it is checked like any
        // write.
        if (! writer->close())
        {
            pass.error = writeFailed;
            return pass;
        }
        pass.total = total;
        pass.output = outputMeter.reading();
        // The average runs over every processed frame, the padding silence included.
        pass.averageDb = processed > 0 ? (float) (gainReductionSum / (double) processed) : 0.0f;
        return pass;
    }
    // Renders again with Output moved until the output of pass meets the target, leaving the last
    // render in `to` and in pass; the sentence for the user when it cannot.
    juce::String meetTarget (const RenderOptions& options, double target, const juce::File& to,
                             const std::function<std::function<void (double)> (int)>& share, Pass& pass, int& passes,
                             juce::int64& processed)
    {
        const auto unreachable = [target] (const juce::String& why)
        { return "You asked for " + juce::String (target, 1) + " LUFS, but " + why + "; nothing was written."; };
        // A missing integrated loudness becomes minus infinity, which the isfinite checks treat as
        // nothing to measure.
        const auto loudness = [] (const Pass& p) { return p.output.integratedLufs.value_or (-HUGE_VAL); };
        if (! std::isfinite (loudness (pass)))
            return unreachable ("the render has no loudness to measure (it is silent or shorter than 0.4 s), so no "
                                "Output setting reaches it");

        // Output moves the limited signal only, so the loudness follows it one for one at full mix
        // and less with dry signal blended in: correct by the slope seen so far.
        std::optional<std::pair<double, double>> previous; // (Output dB, LUFS)
        while (std::abs (loudness (pass) - target) > targetAimLu && passes < maxTargetPasses)
        {
            const double at = pass.outputDb, reads = loudness (pass);
            double slope = 1.0;
            // The slope comes from the last two passes and is clamped to 0.05..1. Each correction
            // therefore moves Output at least as far as the loudness error, and at most twenty
            // times as far. Example: Output 0 dB reads -16 LUFS against a target of -14, so the
            // next try is +2 dB. If that reads -14.5, the slope is 0.75 and the next try is about
            // +2.67 dB.
            if (previous && std::abs (at - previous->first) > 1.0e-3)
                slope = juce::jlimit (0.05, 1.0, (reads - previous->second) / (at - previous->first));
            const double next =
                juce::jlimit ((double) pass.outputMinDb, (double) pass.outputMaxDb, at + (target - reads) / slope);
            // When the range clamps the next setting to the current one, another pass would change
            // nothing. The tolerance check below then reports how close it came.
            if (std::abs (next - at) < 1.0e-3)
                break; // at the end of the range
            previous = std::make_pair (at, reads);
            // Each correction overwrites the same temporary file and skips the input meter. share
            // (passes) maps its progress into the second half of the bar.
            pass = renderPass (options, next, to, nullptr, share (passes));
            if (pass.error.isNotEmpty())
                return pass.error;
            // Frames from every pass are counted towards the real-time factor.
            processed += pass.total;
            ++passes;
            if (! std::isfinite (loudness (pass)))
                return unreachable ("the render has no loudness to measure at Output " + signedDb (pass.outputDb));
        }
        // Checked whichever way the loop ended: close enough, out of passes, or at the end of
        // Output's range.
        if (std::abs (loudness (pass) - target) > targetToleranceLu)
            return unreachable ("the nearest the Output setting (" + signedDb (pass.outputMinDb) + " to " +
                                signedDb (pass.outputMaxDb) + ") reaches is " + juce::String (loudness (pass), 1) +
                                " LUFS, at " + signedDb (pass.outputDb));
        return {};
    }
} // namespace

RenderOutcome render (const RenderOptions& options, const std::function<void (double)>& progress)
{
    if (stopSignal() != 0)
        return failure (stoppedRenderSentence);

    juce::String problem;
    const auto input = openInput (options.input, problem);
    if (input == nullptr)
        return failure (problem);
    // Refused before anything else is done, because the render overwrites its output.
    if (options.input == options.output)
        return failure ("You gave the same file as input and output; choose another name for the output.");

    if (! AudioOutput::isKnownName (options.output))
        return failure ("You gave an output name, " + options.output.getFileName() +
                        ", that does not end in .wav, .aif, .aiff or .flac.");

    const auto folder = options.output.getParentDirectory();
    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return failure ("You cannot write to the output folder, " + folder.getFullPathName() + ".");

    const int channels = input->channels();
    if (channels > 2)
        return failure ("Your input file has " + juce::String (channels) +
                        " channels; the limiter takes mono or stereo files.");
    const double rate = input->sampleRate();
    // Written as a negated range check, so a NaN rate is refused too.
    if (! (rate >= greylag::kMinDerivedRate && rate <= greylag::kMaxDerivedRate))
        return failure ("Your input file's sample rate, " + juce::String (rate) +
                        " Hz, is one the limiter cannot run at; it runs at " + juce::String (greylag::kMinDerivedRate) +
                        " to " + juce::String (greylag::kMaxDerivedRate) + " Hz.");

    const auto target = options.targetLufs;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Every pass writes to this hidden file beside the output. The output is replaced only at the
    // end, so a failed or stopped render leaves any existing output as it was.
    const auto temporary = [&]
    {
        const std::lock_guard<std::mutex> turn (sharedStateLock());
        return std::make_unique<juce::TemporaryFile> (options.output, juce::TemporaryFile::useHiddenFile);
    }();
    LoudnessMeter inputMeter (rate, channels);
    juce::int64 processed = 0;

    // With a target, the first render takes the first half of the bar and the corrections the rest.
    const auto share = [&] (int passIndex)
    {
        std::function<void (double)> f;
        if (progress)
            f = [&progress, passIndex, halves = target.has_value()] (double done) {
                progress (! halves ? done : passIndex == 0 ? done / 2.0 : 0.5 + done / 2.0);
            };
        return f;
    };

    // Only this first pass measures the input, which is the same in every pass.
    Pass pass = renderPass (options, std::nullopt, temporary->getFile(), &inputMeter, share (0));
    if (pass.error.isNotEmpty())
        return failure (pass.error);
    processed += pass.total;
    int passes = 1;

    if (target)
        if (const auto missed = meetTarget (options, *target, temporary->getFile(), share, pass, passes, processed);
            missed.isNotEmpty())
            return failure (missed);

    // A complete render that was asked to stop is not kept either: the user may be stopping it
    // because of its settings.
    if (stopSignal() != 0)
        return failure (stoppedRenderSentence);
    // The finished temporary file is moved over the output, which is only now touched.
    if (! temporary->overwriteTargetFileWithTemporary())
        return failure ("The output file " + options.output.getFullPathName() +
                        " could not be replaced; check its permissions.");

    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    RenderOutcome outcome;
    outcome.ok = true;
    auto& summary = outcome.summary;
    summary.lengthSamples = pass.total;
    summary.sampleRate = rate;
    summary.channels = channels;
    summary.input = inputMeter.reading();
    summary.output = pass.output;
    summary.deepestGainReductionDb = pass.deepestDb;
    summary.averageGainReductionDb = pass.averageDb;
    summary.outputParameterDb = pass.outputDb;
    summary.passes = passes;
    summary.quality = pass.quality;
    // Audio seconds processed across all passes per second of wall time. Three passes over a 60 s
    // file that take 9 s give 20.
    summary.realTimeFactor = seconds > 0.0 ? ((double) processed / rate) / seconds : 0.0;

    juce::StringArray warnings;
    // The input header promised more frames than the file held, so the render stopped where the
    // audio ends.
    if (pass.total < input->promisedFrames())
        warnings.add ("Your input file ends early: its header promises " +
                      juce::String ((double) input->promisedFrames() / rate, 3) + " s, but only " +
                      juce::String ((double) pass.total / rate, 3) + " s are there, and only those were rendered.");
    // A target can push the true peak above 0 dBTP. Without a target this is not checked.
    if (target && pass.output.truePeakDbtp && *pass.output.truePeakDbtp > 0.0)
        warnings.add ("The render meets " + juce::String (*target, 1) + " LUFS, but its true peak is +" +
                      juce::String (*pass.output.truePeakDbtp, 2) +
                      " dBTP, above 0 dBTP; lower the target or limit harder before delivering it.");
    outcome.warning = warnings.joinIntoString ("\n");
    return outcome;
}

juce::String savePreset (const RenderOptions& options, juce::File& written)
{
    // A fresh processor at its defaults with only the single values applied; the state file and
    // preset are not applied here.
    auto processor = makeProcessor();
    for (const auto& [id, value] : options.values)
        setParameter (*processor, id, value);
    const auto outcome = hw::PresetFile::save (*processor, options.output);
    // Set from the outcome whether or not the save succeeded.
    written = outcome.file;
    return outcome.ok ? juce::String() : outcome.message;
}

} // namespace kelderwick::cli
