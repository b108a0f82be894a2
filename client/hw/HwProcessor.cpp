/*
 * Runs one unit's Port as a JUCE audio processor with matching mono or stereo buses. Each block
 * reads every unit parameter into a float array and applies it to the port, which then processes
 * the buffer in place. When bypassed, the input is instead played back through a dry ring, delayed
 * by the latency the host was told. The ring is written on every block either way. The audio
 * thread only records the latency the port wants, and a 10 Hz timer passes any change to the host
 * and to the bypass delay. prepareToPlay prepares the port on its first call and afterwards only
 * stops or reconfigures it.
 */
#include "HwProcessor.h"

#include "HwEditor.h"

#include <cstring>

namespace kelderwick::hw
{
namespace
{
    // Throws std::bad_function_call for a unit without a port factory.
    std::unique_ptr<Port> createPort (const UnitSpec& spec)
    {
        return spec.makePort();
    }
} // namespace

juce::AudioProcessor::BusesProperties Processor::stereoBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

Processor::Processor (UnitSpec unit)
    : juce::AudioProcessor (stereoBuses()),
      spec (std::move (unit)),
      parameters (*this, nullptr, spec.product.codeName, makeLayout (spec.params)),
      port (createPort (spec))
{
    latencyWatch.startTimerHz (10);

    // unitParameters follows spec.params order, which is the order Port::apply expects its values
    // in.
    for (const auto& p : spec.params)
        unitParameters.push_back (parameters.getParameter (p.id));
    bypassParameter = parameters.getParameter (bypassId);
    // Sized once here so the audio thread fills the array without allocating.
    values.assign (spec.params.size(), 0.0f);
    buildProgramOrder();

    setLatencySamples (port->latencySamples());
    // Both start equal to the reported value, so the timer sees nothing to change until the port
    // asks for a different latency.
    reportedLatency = wantedLatency = getLatencySamples();

    undoHistory.getTag = [this] { return presetTag(); };
    undoHistory.setTag = [this] (const juce::String& tag) { applyPresetTag (tag); };
}

Processor::~Processor()
{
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

juce::AudioProcessorEditor* Processor::createEditor()
{
    return new Editor (*this);
}

bool Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();
    // Only mono or stereo is accepted, and the input must match the output, so the port never has
    // to handle a differing channel count.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layout.getMainInputChannelSet() == output;
}

std::optional<ParamSpec> Processor::paramSpec (const juce::String& id) const
{
    for (const auto& p : spec.params)
        if (p.id == id)
            return p;
    return std::nullopt;
}

int Processor::bypassIndex() const
{
    return bypassParameter != nullptr ? bypassParameter->getParameterIndex() : -1;
}

void Processor::readParameterValues() noexcept
{
    for (size_t i = 0; i < unitParameters.size(); ++i)
        values[i] = unitParameters[i]->getValue();
}

void Processor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // At least one sample, so the chunked mono loop in runPort always advances even when the host
    // announces a zero block size.
    monoScratch.assign ((size_t) juce::jmax (1, maximumExpectedSamplesPerBlock), 0.0f);

    // A positive lastSampleRate means the port was already prepared. At the same rate its state is
    // only cleared, and at a new rate it is reconfigured rather than prepared again.
    if (lastSampleRate > 0.0)
    {
        if (sampleRate == lastSampleRate)
            port->stop();
        else
            port->reconfigure (sampleRate, maximumExpectedSamplesPerBlock);
    }
    else
    {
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

    // A power of two lets indices wrap with a mask. The ring always exceeds the latency: latency
    // 5000 gives nextPowerOfTwo(5001) = 8192, and latency 100 gives nextPowerOfTwo(4097), also
    // 8192.
    const int length = (int) juce::nextPowerOfTwo (juce::jmax (getLatencySamples(), 4096) + 1);
    if (length != dryLength)
    {
        dryLength = length;
        // Left occupies [0, length) and right occupies [length, 2 * length).
        dryRing.assign (2 * (size_t) length, 0.0f);
    }
    clearDry();
    taps.reset();
}

void Processor::reset()
{
    // A port is stopped only once prepareToPlay has run.
    if (lastSampleRate > 0.0)
        port->stop();
    clearDry();
}

void Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midiLearn.processMidi (midi);

    // Output-only channels hold no input, so they are cleared before any measuring or processing.
    for (int ch = getTotalNumInputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (n <= 0 || channels <= 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = channels >= 2 ? buffer.getWritePointer (1) : nullptr;

    MeterFrame frame;
    frame.bypassed = bypassParameter->getValue() >= 0.5f;
    Taps::measure (left, right, n, frame.inPeak, frame.inMeanSquare);
    if (taps.wantSamples.load (std::memory_order_relaxed))
        taps.inStream.pushMid (left, right, n);

    if (frame.bypassed)
        delayDry (left, right, n);
    else
        runPort (left, right, n, frame);

    taps.tapOutput (left, right, n, frame);
}

void Processor::runPort (float* left, float* right, int n, MeterFrame& frame) noexcept
{
    keepDry (left, right, n);
    readParameterValues();
    port->apply (values.data());
    // Stored from the audio thread; the timer compares it with the host's value and reports any
    // change.
    wantedLatency = port->latencySamples();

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
        // The port needs a right channel here, so the block goes in chunks no longer than the
        // scratch buffer, because n may exceed the prepared size. The scratch channel gets silence
        // or a copy of left, and its output is discarded.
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

    frame.grDb = port->gainReductionDb();
    frame.thresholdDb = port->thresholdDb();
}

void Processor::clearDry() noexcept
{
    std::fill (dryRing.begin(), dryRing.end(), 0.0f);
    dryWritePosition = 0;
}

void Processor::keepDry (const float* left, const float* right, int n) noexcept
{
    if (dryLength == 0)
        return;

    const int mask = dryLength - 1;
    for (int i = 0; i < n; ++i)
    {
        // The mask wraps the index because dryLength is a power of two.
        const int at = (dryWritePosition + i) & mask;
        dryRing[(size_t) at] = left[i];
        if (right != nullptr)
            dryRing[(size_t) (dryLength + at)] = right[i];
    }
    dryWritePosition = (dryWritePosition + n) & mask;
}

// The input delayed by the latency the host compensates for; the ring keeps being written, so
// leaving bypass plays no stale audio.
void Processor::delayDry (float* left, float* right, int n) noexcept
{
    if (dryLength == 0)
        return;

    const int latency = reportedLatency.load();
    // Clamping to dryLength - 1 keeps the read slot from ever being the slot just written.
    const int delay = juce::jmin (latency, dryLength - 1);
    // With no delay the block passes through unchanged but is still recorded, so the ring stays
    // current.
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
            ring[at] = samples[i];
            // The sample is written before the older one is read. With delay 3 and at = 1, it
            // reads slot (1 - 3) & mask, which is the last slot in the ring.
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
    setLatencySamples (samples);
    // It takes the value back from getLatencySamples, so the bypass delay matches exactly what the
    // host was given.
    reportedLatency = getLatencySamples();
}

void Processor::LatencyWatch::timerCallback()
{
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
    // An unchanged value returns early, so the host is not told of a state change that did not
    // happen.
    if (viewTree.hasProperty (key) && viewTree.getProperty (key) == value)
        return;
    viewTree.setProperty (key, value, nullptr);
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

} // namespace kelderwick::hw
