/*
 * Tests a processor built from a UnitSpec whose port factory returns a RecordingPort. That port
 * logs prepare, reconfigure and stop into a Recording and halves every sample it processes. The
 * Recording is shared by the test and every port the factory makes, so a test can change the
 * port's latency or tail after preparing and read back what the processor handed over. Each test
 * drives prepareToPlay, processBlock, parameters and bypass in a set order. It then checks the
 * port log, the output samples or what the processor reports to a host.
 */
#include "../support/RealtimeGuard.h"

#include <client/hw/processor/HwProcessor.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using namespace kelderwick::hw;

namespace
{
// A port that records how the processor drives it and halves its input.
struct Recording
{
    // Lifecycle entries in call order, each with the rate and block size as juce::String prints
    // them, such as "prepare 48000 512".
    juce::StringArray calls;
    // Read on every latencySamples call, so a test can change it after prepare; 10 is the delay
    // the bypass test subtracts.
    int latency = 10;
    int tail = 0;
    // Holds only the latest apply call's first two values, one for each parameter recordingUnit
    // defines.
    std::vector<float> lastValues;
    // Both this and lastRightInput describe only the latest process call; -1 is left when no right
    // channel has been read yet.
    bool sawNullRight = false;
    float lastRightInput = -1.0f;
};

class RecordingPort : public Port
{
public:
    explicit RecordingPort (std::shared_ptr<Recording> r) : log (std::move (r)) {}

    void prepare (double rate, int block) override
    {
        log->calls.add ("prepare " + juce::String (rate) + " " + juce::String (block));
    }
    void reconfigure (double rate, int block) override
    {
        log->calls.add ("reconfigure " + juce::String (rate) + " " + juce::String (block));
    }
    // Copies exactly two values, the parameter count of the unit built by recordingUnit.
    void apply (const float* values) override { log->lastValues.assign (values, values + 2); }
    void process (float* left, float* right, int n) override
    {
        log->sawNullRight = right == nullptr;
        // Taken before halving, so the mono test sees what the processor fed into the right
        // channel, not what the port made of it.
        if (right != nullptr && n > 0)
            log->lastRightInput = right[n - 1];
        for (int i = 0; i < n; ++i)
        {
            // Halving tells processed output apart from the bypass path, which only delays the
            // input.
            left[i] *= 0.5f;
            if (right != nullptr)
                right[i] *= 0.5f;
        }
    }
    void stop() override { log->calls.add ("stop"); }
    float gainReductionDb() const override { return 0.0f; }
    int latencySamples() const override { return log->latency; }
    void setReference (bool) override {}
    bool isReference() const override { return false; }
    int tailSamples() const override { return log->tail; }

private:
    std::shared_ptr<Recording> log;
};

// Builds a gain in -10..10 and a three-way mode defaulting to index 2 ("c"), one empty Init
// preset, and a port factory. monoRightSilent picks what a mono host's right channel carries into
// the port.
UnitSpec recordingUnit (std::shared_ptr<Recording> log, bool monoRightSilent = true)
{
    UnitSpec unit;
    unit.product.codeName = "TestUnit";
    unit.product.fullName = "Test Unit";
    unit.product.model = "TU-1";
    ParamSpec gain;
    gain.id = "gain";
    gain.name = "Gain";
    gain.minValue = -10.0f;
    gain.maxValue = 10.0f;
    ParamSpec mode;
    mode.id = "mode";
    mode.name = "Mode";
    mode.kind = ParamSpec::choice;
    mode.choices = { "a", "b", "c" };
    mode.defaultValue = 2.0f;
    unit.params = { gain, mode };
    unit.presets = { Preset { "Init", {} } };
    // The lambda holds its own copy of the shared pointer, so every port the processor builds
    // writes into the test's Recording.
    unit.makePort = [log] { return std::make_unique<RecordingPort> (log); };
    unit.monoRightSilent = monoRightSilent;
    return unit;
}

// Sample i of channel 0 is offset+i+1 and channel 1 is its negative, so a value names its place in
// the stream: with offset 64, sample 0 is 65 on the left and -65 on the right. Starting at 1 keeps
// every sample nonzero.
juce::AudioBuffer<float> ramp (int channels, int n, int offset = 0)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, (float) (offset + i + 1) * (ch == 0 ? 1.0f : -1.0f));
    return b;
}

// Sets bypass through its normalised host value: 1 for on, 0 for off.
void setBypass (Processor& p, bool on)
{
    p.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

TEST (Processor, UnitWithoutPortFactoryCannotBeBuilt)
{
    auto unit = recordingUnit (std::make_shared<Recording>());
    unit.makePort = nullptr;
    // An empty std::function throws bad_function_call when called, so this expects the constructor
    // itself to call makePort.
    EXPECT_THROW (Processor { std::move (unit) }, std::bad_function_call);
}

TEST (Processor, ParametersComeFromTheUnitThenBypass)
{
    Processor p (recordingUnit (std::make_shared<Recording>()));
    const auto& params = p.getParameters();
    // Two unit parameters, then bypass appended last at index 2; mode's default of 2 reads as its
    // third choice, "c".
    ASSERT_EQ (params.size(), 3);
    EXPECT_EQ (params[0]->getName (100), "Gain");
    EXPECT_EQ (params[1]->getCurrentValueAsText(), "c");
    EXPECT_EQ (p.bypassIndex(), 2);
    EXPECT_EQ (p.getBypassParameter(), params[2]);
    EXPECT_EQ (p.getParameterState().state.getType().toString(), "TestUnit");
    EXPECT_EQ (p.getName(), "Test Unit");
    EXPECT_EQ (p.getAlternateDisplayNames(), juce::StringArray ("TU-1"));
    EXPECT_TRUE (p.paramSpec ("mode").has_value());
    EXPECT_FALSE (p.paramSpec ("nope").has_value());
}

TEST (Processor, PreparesThePortOnceThenStopsOrReconfigures)
{
    auto log = std::make_shared<Recording>();
    Processor p (recordingUnit (log));
    p.prepareToPlay (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    p.prepareToPlay (96000.0, 1024);
    p.reset();
    // Expects one prepare only: a repeat at the same settings logs just a stop, new settings a
    // reconfigure, and reset a stop.
    EXPECT_EQ (log->calls, juce::StringArray ({ "prepare 48000 512", "stop", "reconfigure 96000 1024", "stop" }));
    EXPECT_EQ (p.getLatencySamples(), 10);
}

TEST (Processor, BusLayouts)
{
    Processor p (recordingUnit (std::make_shared<Recording>()));
    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // Only matching mono or stereo pairs are accepted; mixed widths and surround sets are refused.
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::create5point0(), Set::create5point0())));
}

TEST (Processor, MonoHostFeedsThePortSilenceOrACopy)
{
    for (bool silent : { true, false })
    {
        auto log = std::make_shared<Recording>();
        Processor p (recordingUnit (log, silent));
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (p.setBusesLayout (mono));
        p.prepareToPlay (48000.0, 64);

        // With a 64-sample block, 200 samples go through as 64, 64, 64 and 8.
        auto buffer = ramp (1, 200); // longer than the prepared block: cut into pieces
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        EXPECT_FALSE (log->sawNullRight);
        // The last right input is sample 199 of the ramp: 0 when the unit keeps the right channel
        // silent, 200 when left is copied.
        EXPECT_EQ (log->lastRightInput, silent ? 0.0f : 200.0f);
        // Left sample 199 is 200 halved, so the final 8-sample piece was processed as well.
        EXPECT_EQ (buffer.getSample (0, 199), 100.0f);
    }
}

// Bypassed output is the input delayed by the reported latency, continuing seamlessly from the
// processed blocks before it, since the ring is written on every block. Each switch fades over
// 5 ms (240 samples here), after which only the selected path is heard.
TEST (Processor, BypassDelaysByTheReportedLatency)
{
    auto log = std::make_shared<Recording>();
    Processor p (recordingUnit (log));
    p.prepareToPlay (48000.0, 32);
    juce::MidiBuffer midi;
    int offset = 0;
    const auto next = [&]
    {
        auto b = ramp (2, 32, offset);
        offset += 32;
        p.processBlock (b, midi);
        return b;
    };

    const auto first = next();
    // Sample 5 of the first block is 6, halved to 3.
    EXPECT_EQ (first.getSample (0, 5), 3.0f); // halved by the port

    setBypass (p, true);
    // Eight blocks are 256 samples, more than the 240-sample fade, so the next block holds only
    // the bypass path.
    for (int i = 0; i < 8; ++i)
        next();
    const auto bypassed = next();
    for (int i = 0; i < 32; ++i)
    {
        // After ten blocks, offset is 320. The bypassed block starts at input 289, and the
        // 10-sample delay moves that back to 279 for i = 0.
        const float expected = (float) (offset - 32 + i + 1 - 10);
        EXPECT_EQ (bypassed.getSample (0, i), expected) << i;
        EXPECT_EQ (bypassed.getSample (1, i), -expected) << i;
    }

    setBypass (p, false);
    // The same 256 samples clear the fade back to processing.
    for (int i = 0; i < 8; ++i)
        next();
    const auto processed = next();
    // Offset is now 608, so the first input is 577 and the halved output is 288.5, with no delay,
    // because the port adds none.
    EXPECT_EQ (processed.getSample (0, 0), (float) (offset - 32 + 1) * 0.5f);
}

TEST (Processor, HandsNormalisedValuesToThePortAndNeitherAllocatesNorLocks)
{
    auto log = std::make_shared<Recording>();
    Processor p (recordingUnit (log));
    // Gain is set before prepare; its normalised 0.75 must reach the port unchanged.
    p.getParameters()[0]->setValueNotifyingHost (0.75f);
    p.prepareToPlay (48000.0, 256);
    auto buffer = ramp (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi); // first block outside the guard: the recorder sizes its vector

    for (bool bypassed : { false, true })
    {
        setBypass (p, bypassed);
        // The guard's counts cover only the processBlock below, once with the processed path and
        // once with bypass.
        kwt7::test::RealtimeGuard guard;
        p.processBlock (buffer, midi);
        EXPECT_EQ (guard.allocations(), 0) << bypassed;
        EXPECT_EQ (guard.locks(), 0) << bypassed;
    }
    // Mode's default index 2 out of 0..2 is handed over normalised as 1.0.
    EXPECT_EQ (log->lastValues, (std::vector<float> { 0.75f, 1.0f }));
}

// Hosts set parameters through the base class's setValue, where JUCE's range clamp lets NaN
// through; a state blob can hold any text. The port only ever sees finite values in 0..1.
TEST (Processor, NonFiniteValuesNeverReachThePort)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float bad : { nan, inf, -inf })
    {
        SCOPED_TRACE (bad);
        auto log = std::make_shared<Recording>();
        Processor p (recordingUnit (log));
        p.prepareToPlay (48000.0, 64);
        auto buffer = ramp (2, 64);
        juce::MidiBuffer midi;
        // A finite value goes through first, so the NaN case can check that it is kept.
        p.getParameters()[0]->setValue (0.75f);
        p.processBlock (buffer, midi);

        for (int i = 0; i < 2; ++i)
            static_cast<juce::AudioProcessorParameter*> (p.getParameters()[i])->setValue (bad);
        p.processBlock (buffer, midi);
        for (float v : log->lastValues)
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << v;
        // For infinities, only the 0..1 range is checked, not which end was chosen.
        if (std::isnan (bad))
        {
            EXPECT_EQ (log->lastValues[0], 0.75f); // the last finite value
        }
    }

    // The same values arrive as text in a saved state; "1e999" is beyond float range.
    for (const char* text : { "nan", "inf", "-inf", "1e999" })
    {
        SCOPED_TRACE (text);
        auto log = std::make_shared<Recording>();
        Processor p (recordingUnit (log));
        // The element name matches the state type, which comes from the unit's codeName.
        juce::XmlElement state ("TestUnit");
        for (const char* id : { "gain", "mode" })
        {
            auto* param = state.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", text);
        }
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (state, blob);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        p.prepareToPlay (48000.0, 64);
        auto buffer = ramp (2, 64);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (float v : log->lastValues)
            EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << v;
    }
}

TEST (Processor, ViewPropertyNotifiesTheHostOnlyWhenItChanges)
{
    struct Listener : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            // Counts only notifications flagged as non-parameter state changes.
            changes += d.nonParameterStateChanged ? 1 : 0;
        }
    } listener;

    Processor p (recordingUnit (std::make_shared<Recording>()));
    p.addListener (&listener);
    p.setViewProperty ("strip", true);
    p.setViewProperty ("strip", true);
    p.setViewProperty ("zoom", 1.5);
    p.removeListener (&listener);
    // Setting strip to true twice notifies once, and zoom once more.
    EXPECT_EQ (listener.changes, 2);
    EXPECT_EQ ((bool) p.getViewProperty ("strip", false), true);
    // A key never set returns the given default.
    EXPECT_EQ ((int) p.getViewProperty ("missing", 7), 7);
}

TEST (Processor, LatencyWatchReportsWhatThePortAsksFor)
{
    auto log = std::make_shared<Recording>();
    Processor p (recordingUnit (log));
    p.prepareToPlay (48000.0, 64);
    // Raised after prepare. The block below must still report 10, because the new value is picked
    // up only by the watch on the message thread.
    log->latency = 30;
    auto buffer = ramp (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getLatencySamples(), 10);

    // The watch runs ten times a second; a loaded machine may take longer to get to it.
    for (int i = 0; i < 40 && p.getLatencySamples() != 30; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (p.getLatencySamples(), 30);
}

// Hosts ask for the tail in seconds; the port gives it in samples at its running rate, and it may
// change while running (as latency does).
TEST (Processor, ReportsThePortsTailInSecondsAtThePreparedRate)
{
    auto log = std::make_shared<Recording>();
    log->tail = 4800;
    Processor p (recordingUnit (log));
    // Before prepare, there is no rate to convert with, and the test expects 0.
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    p.prepareToPlay (48000.0, 64);
    // 4800 samples at 48000 Hz is 0.1 s.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.1);

    log->tail = 9600;
    auto buffer = ramp (2, 64);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // The tail changed while running and is read anew: 9600 / 48000 = 0.2 s.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.2);

    p.prepareToPlay (96000.0, 64);
    // The same 9600 samples at 96000 Hz is 0.1 s.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 0.1);
}
