/*
 * Runs a unit's port as a mono or stereo plug-in and keeps a latency-aligned copy of the input for
 * bypass. The constructor builds the host parameters from the unit's list and caches, per
 * parameter and in list order, a pointer, a normalised value and the last plain value read.
 * prepareToPlay must run before processBlock: it sizes the scratch buffers and the dry ring,
 * prepares or reconfigures the port, and reports latency. Each block either records the input into
 * the dry ring and runs the port in place, or runs the port beside the delayed dry copy and
 * crossfades for bypass. The audio thread only stores the latency it wants; LatencyWatch's timer
 * reports it to the host, and the dry delay follows the reported value.
 */
#include "HwProcessor.h"

#include <client/hw/core/HwNoDenormals.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kelderwick::hw
{
namespace
{
    // Long enough that switching bypass does not click, short enough to feel immediate.
    constexpr double bypassFadeSeconds = 0.005;

    // Throws std::bad_function_call for a unit without a port factory.
    std::unique_ptr<Port> createPort (const UnitSpec& spec)
    {
        return spec.makePort();
    }
} // namespace

// Both buses start enabled as stereo; isBusesLayoutSupported also lets a host switch both to mono.
juce::AudioProcessor::BusesProperties Processor::stereoBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

// parameters and port both read spec, which works only because spec is declared before them in the
// class and so is moved in first.
Processor::Processor (UnitSpec unit)
    : juce::AudioProcessor (stereoBuses()),
      spec (std::move (unit)),
      parameters (*this, nullptr, spec.product.codeName, makeLayout (spec.params)),
      port (createPort (spec))
{
    latencyWatch.startTimerHz (10);

    // Index i here, in values, floatParameters and lastPlainValues is spec.params[i]; port->apply
    // receives values in that order.
    for (const auto& p : spec.params)
        unitParameters.push_back (parameters.getParameter (p.id));
    bypassParameter = parameters.getParameter (bypassId);
    for (auto* p : unitParameters)
    {
        values.push_back (p->getDefaultValue());
        // Null for parameters that are not float, which readParameterValues then reads every
        // block.
        floatParameters.push_back (dynamic_cast<juce::AudioParameterFloat*> (p));
        // NaN equals nothing, so the first read takes every float parameter.
        lastPlainValues.push_back (std::numeric_limits<float>::quiet_NaN());
    }
    buildProgramOrder();

    // Latency is reported before any prepare; setting both atomics to what the host now holds
    // leaves LatencyWatch nothing to send.
    setLatencySamples (port->latencySamples());
    reportedLatency = wantedLatency = getLatencySamples();

    // Each undo step records the preset tag and restoring it reapplies the tag, so the preset name
    // shown follows undo and redo.
    undoHistory.getTag = [this] { return presetTag(); };
    undoHistory.setTag = [this] (const juce::String& tag) { applyPresetTag (tag); };
}

Processor::~Processor()
{
    // Stopped first so no callback reaches the processor while its members are destroyed.
    latencyWatch.stopTimer();
}

const juce::String Processor::getName() const
{
    return spec.product.fullName;
}

juce::StringArray Processor::getAlternateDisplayNames() const
{
    return { spec.product.model };
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // Mono or stereo only, with the input the same as the output: mono in with stereo out, or no
    // input at all, is refused.
    const auto output = layout.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layout.getMainInputChannelSet() == output;
}

std::optional<ParamSpec> Processor::paramSpec (const juce::String& id) const
{
    // Returns a copy of the first entry with this id, or nothing for an unknown id.
    for (const auto& p : spec.params)
        if (p.id == id)
            return p;
    return std::nullopt;
}

int Processor::bypassIndex() const
{
    return bypassParameter != nullptr ? bypassParameter->getParameterIndex() : -1;
}

// A host can set a parameter to NaN (JUCE's range clamp lets it through) or to an infinity; the
// port keeps the last finite value instead.
void Processor::readParameterValues() noexcept
{
    for (size_t i = 0; i < unitParameters.size(); ++i)
    {
        if (auto* p = floatParameters[i])
        {
            const float plain = p->get();
            // Only float parameters can skip; a NaN plain value never equals the stored one, so it
            // is read every block and then dropped by the finiteness test below.
            if (plain == lastPlainValues[i])
                continue;
            lastPlainValues[i] = plain;
        }
        // A rejected value leaves values[i] at the last finite value, or at the default before
        // any.
        if (const float v = unitParameters[i]->getValue(); std::isfinite (v))
            values[i] = juce::jlimit (0.0f, 1.0f, v);
    }
}

void Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // At least one sample even for a zero block size, so the chunk loops in runPort always
    // advance.
    monoScratch.assign ((size_t) juce::jmax (1, maximumExpectedSamplesPerBlock), 0.0f);
    dryOut.assign (2 * monoScratch.size(), 0.0f);
    // At 48000 Hz this is 240 samples; the minimum of 1 keeps the crossfade's division defined.
    fadeSamples = juce::jmax (1, juce::roundToInt (bypassFadeSeconds * sampleRate));

    // Quality is set before prepare or reconfigure so the port is set up for it.
    port->setQuality (effectiveQuality());
    // The first call prepares the port; later calls at the same rate only clear its state with
    // stop, and a new rate reconfigures it.
    if (lastSampleRate > 0.0)
    {
        if (sampleRate == lastSampleRate)
            port->stop();
        else
            port->reconfigure (sampleRate, maximumExpectedSamplesPerBlock);
    }
    else
    {
        // Ports that need parameter values before prepare get the current ones.
        if (port->applyBeforePrepare())
        {
            readParameterValues();
            port->apply (values.data());
        }
        port->prepare (sampleRate, maximumExpectedSamplesPerBlock);
    }
    lastSampleRate = sampleRate;

    setLatencySamples (port->latencySamples());
    reportedLatency = wantedLatency = getLatencySamples();
    // The tail comes in samples, so it is converted at the new rate.
    tailSeconds = port->tailSamples() / sampleRate;

    // A power of two so ring positions wrap with a mask, and larger than both the latency and
    // 4096: latency 0 gives 4097 rounded up to 8192, latency 10000 gives 16384. The ring holds
    // dryLength left samples, then dryLength right.
    const int length = (int) juce::nextPowerOfTwo (juce::jmax (getLatencySamples(), 4096) + 1);
    if (length != dryLength)
    {
        dryLength = length;
        dryRing.assign (2 * (size_t) length, 0.0f);
    }
    clearDry();
    taps.reset();
}

Quality Processor::effectiveQuality() const noexcept
{
    // High only for an offline render with renderHigh set; the playing quality otherwise.
    return isNonRealtime() && renderHigh.load() ? Quality::high : playingQuality.load();
}

void Processor::reset()
{
    // The port is stopped only once it has been prepared.
    if (lastSampleRate > 0.0)
        port->stop();
    clearDry();
}

void Processor::clearDry() noexcept
{
    std::fill (dryRing.begin(), dryRing.end(), 0.0f);
    dryWritePosition = 0;
    // Nothing was heard before: start on the path the bypass switch selects, without a fade.
    fadePosition = bypassParameter->getValue() >= 0.5f ? fadeSamples : 0;
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const NoDenormals noDenormals;
    midiLearn.processMidi (midi);

    // Output-only channels are cleared so no stale data reaches the output.
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    // An empty block or no output channel means no processing and no meter frame.
    if (n <= 0 || channels <= 0)
        return;

    float* left = buffer.getWritePointer (0);
    // Right is null for mono; every path below accepts that.
    float* right = channels >= 2 ? buffer.getWritePointer (1) : nullptr;

    MeterFrame frame;
    // The bypass parameter counts as on from a normalised 0.5.
    frame.bypassed = bypassParameter->getValue() >= 0.5f;
    Taps::measure (left, right, n, frame.inPeak, frame.inMeanSquare);
    if (taps.wantSamples.load (std::memory_order_relaxed))
        taps.inStream.pushMid (left, right, n);

    // While bypassed or still fading back, the port runs beside the dry path; otherwise the input
    // is recorded before runPort overwrites it in place, so the order of these two calls matters.
    if (frame.bypassed || fadePosition > 0)
    {
        runBesideDry (left, right, n, frame.bypassed);
    }
    else
    {
        keepDry (left, right, n);
        runPort (left, right, n);
    }

    // grDb and thresholdDb are not set while bypassed.
    if (! frame.bypassed)
    {
        frame.grDb = port->gainReductionDb();
        frame.thresholdDb = port->thresholdDb();
    }
    taps.tapOutput (left, right, n, frame);
    latencyWatch.pace.blockDone();
}

// While bypass is on or fading, the port keeps running on the input so that its state is current
// when it is heard again, and the output crossfades between it and the aligned dry path.
void Processor::runBesideDry (float* left, float* right, int n, bool bypassed) noexcept
{
    // Bypass works in pieces of the prepared block size, so a host block larger than announced
    // still fits dryOut; before any prepare piece is 0 and the block is left as it came.
    const int piece = (int) dryOut.size() / 2;
    if (piece == 0)
        return;

    // The fade moves one sample at a time towards fadeSamples while bypassed, towards 0 otherwise.
    const int target = bypassed ? fadeSamples : 0;
    float* dryLeft = dryOut.data();
    float* dryRight = dryOut.data() + piece;

    for (int start = 0; start < n; start += piece)
    {
        const int length = juce::jmin (piece, n - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;

        std::copy_n (l, length, dryLeft);
        if (r != nullptr)
            std::copy_n (r, length, dryRight);
        // delayDry stores the input in the ring and swaps in the delayed copy, so the ring stays
        // continuous for keepDry once bypass ends.
        delayDry (dryLeft, r != nullptr ? dryRight : nullptr, length);
        runPort (l, r, length);

        // Settled in bypass: the dry path alone, without weighing sample by sample.
        if (fadePosition == fadeSamples && target == fadeSamples)
        {
            std::copy_n (dryLeft, length, l);
            if (r != nullptr)
                std::copy_n (dryRight, length, r);
            continue;
        }

        for (int i = 0; i < length; ++i)
        {
            // With fadeSamples 240, switching bypass on from 0 gives dryShare 1/240 on the first
            // sample and all dry after 240 samples; switching it off counts back down, and at 0
            // the port's output is kept and the next block takes the normal path.
            fadePosition += fadePosition < target ? 1 : (fadePosition > target ? -1 : 0);
            if (fadePosition == 0)
                continue;

            if (fadePosition == fadeSamples)
            {
                l[i] = dryLeft[i];
                if (r != nullptr)
                    r[i] = dryRight[i];
                continue;
            }

            const float dryShare = (float) fadePosition / (float) fadeSamples;
            l[i] = dryShare * dryLeft[i] + (1.0f - dryShare) * l[i];
            if (r != nullptr)
                r[i] = dryShare * dryRight[i] + (1.0f - dryShare) * r[i];
        }
    }
}

// Called once per piece in bypass, so parameters and quality are read for each piece.
void Processor::runPort (float* left, float* right, int n) noexcept
{
    readParameterValues();
    port->apply (values.data());
    port->setQuality (effectiveQuality());
    // Only stored here; LatencyWatch tells the host from the message thread.
    wantedLatency = port->latencySamples();
    tailSeconds = port->tailSamples() / lastSampleRate;

    // When the port does not take mono, its right input is a silent or copied left channel from
    // monoScratch, processed in pieces of that buffer's size, and its right output is discarded.
    if (right != nullptr)
    {
        port->process (left, right, n);
    }
    else if (spec.portTakesMono)
    {
        port->process (left, nullptr, n);
    }
    else
    {
        const int piece = (int) monoScratch.size();
        for (int start = 0; start < n; start += piece)
        {
            const int length = juce::jmin (piece, n - start);
            if (spec.monoRightSilent)
                std::fill_n (monoScratch.begin(), length, 0.0f);
            else
                std::copy_n (left + start, length, monoScratch.begin());
            port->process (left + start, monoScratch.data(), length);
        }
    }
}

void Processor::keepDry (const float* left, const float* right, int n) noexcept
{
    if (dryLength == 0)
        return;

    // Whole runs up to the ring's end and on from its start.
    const int mask = dryLength - 1;
    // Writes n samples from dryWritePosition in runs that stop at the ring's end: with dryLength
    // 8192, position 8000 and n 512, 192 go to 8000 and 320 to 0, and the position ends at 320.
    const auto keep = [&] (const float* samples, float* ring)
    {
        for (int done = 0; done < n;)
        {
            const int at = (dryWritePosition + done) & mask;
            const int length = juce::jmin (n - done, dryLength - at);
            std::copy_n (samples + done, length, ring + at);
            done += length;
        }
    };
    keep (left, dryRing.data());
    if (right != nullptr)
        keep (right, dryRing.data() + dryLength);
    // Both channels share one position, advanced once.
    dryWritePosition = (dryWritePosition + n) & mask;
}

// The input delayed by the latency the host compensates for.
void Processor::delayDry (float* left, float* right, int n) noexcept
{
    if (dryLength == 0)
        return;

    // The delay is the latency the host was told, not the one the port now wants, capped at
    // dryLength - 1.
    const int latency = reportedLatency.load();
    const int delay = juce::jmin (latency, dryLength - 1);
    // With no delay the input passes unchanged and is only recorded.
    if (latency < 0 || delay == 0)
    {
        keepDry (left, right, n);
        return;
    }

    const int mask = dryLength - 1;
    const auto run = [&] (float* samples, float* ring)
    {
        for (int i = 0; i < n; ++i)
        {
            const int at = (dryWritePosition + i) & mask;
            // Each sample is stored before the one delay positions back is read: with delay 256
            // the output at position p is the input written at p - 256.
            ring[at] = samples[i];
            samples[i] = ring[(at - delay) & mask];
        }
    };
    run (left, dryRing.data());
    if (right != nullptr)
        run (right, dryRing.data() + dryLength);
    dryWritePosition = (dryWritePosition + n) & mask;
}

void Processor::reportLatency (int samples)
{
    // reportedLatency takes what the host now holds, so the dry delay changes together with the
    // host's compensation.
    setLatencySamples (samples);
    reportedLatency = getLatencySamples();
}

void Processor::LatencyWatch::timerCallback()
{
    pace.tick();
    // Runs on the message thread; only a change of the wanted latency is sent.
    const int wanted = processor.wantedLatency.load();
    if (wanted != processor.getLatencySamples())
        processor.reportLatency (wanted);
}

juce::var Processor::getViewProperty (const juce::Identifier& key, const juce::var& fallback) const
{
    return viewTree.getProperty (key, fallback);
}

void Processor::setViewProperty (const juce::Identifier& key, const juce::var& value)
{
    // An unchanged value is skipped so the host is not told of a change that did not happen;
    // otherwise the tree is set without undo and the host learns that non-parameter state changed.
    if (viewTree.hasProperty (key) && viewTree.getProperty (key) == value)
        return;
    viewTree.setProperty (key, value, nullptr);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

} // namespace kelderwick::hw
