// The processor as hosts really drive it: audio on a thread of its own in blocks of any size
// (none, and past the prepared maximum), every parameter automated every block, MIDI floods,
// while the message thread changes programs, restores states, learns controllers, undoes and
// drains the meters; sample-rate changes between runs. The audio thread must never allocate or
// lock, and the output must stay finite and within +12 dBFS for input within 0 dBFS (plus what
// the output control adds above 0 dB, which can reach +20 dB by design).

#include <tests/support/RealtimeGuard.h>

#include <client/hw/processor/HwProcessor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

using kelderwick::hw::Processor;

namespace
{
constexpr int maxHostBlock = 8192;
constexpr int blocksPerRun = 600;
// A bound on each run's time, so that slow sanitizer builds stay quick too.
constexpr auto runTimeLimit = std::chrono::seconds (3);

// Rates and the largest block promised for each, in the order a session might meet them: the
// same rate twice, rates with tabled and with derived kernels, and one with no kernel at all.
struct Preparation
{
    double rate;
    int maxBlock;
};
constexpr Preparation preparations[] = { { 48000.0, 512 },  { 48000.0, 64 },   { 44100.0, 1024 }, { 96000.0, 256 },
                                         { 32000.0, 2048 }, { 192000.0, 512 }, { 8000.0, 128 },   { 48000.0, 4096 } };

struct RunResult
{
    int blocks = 0;
    int allocations = 0;
    int locks = 0;
    int nonFinite = 0;
    float worstOverBound = 0.0f; // the largest sample as a share of its block's bound
};

// The loudest setting of the output control since it was last asked, whichever thread made it:
// the message thread's state restores and program changes move it while a block runs.
struct LoudestOutput : juce::AudioProcessorParameter::Listener
{
    explicit LoudestOutput (juce::RangedAudioParameter& p) : output (p) { output.addListener (this); }
    ~LoudestOutput() override { output.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        const float db = output.convertFrom0to1 (value);
        for (float seen = loudestDb.load(); db > seen && ! loudestDb.compare_exchange_weak (seen, db);)
        {
        }
    }
    void parameterGestureChanged (int, bool) override {}

    // The loudest since the last call; then starts again from the present setting.
    float take()
    {
        const float loudest = loudestDb.exchange (-100.0f);
        parameterValueChanged (0, output.getValue());
        return loudest;
    }

    juce::RangedAudioParameter& output;
    std::atomic<float> loudestDb { 0.0f };
};

// Input within 0 dBFS of one of several kinds, denormal noise among them.
void fillInput (juce::AudioBuffer<float>& buffer, int n, juce::Random& random)
{
    const int kind = random.nextInt (7);
    const float frequency = 0.001f + 0.5f * random.nextFloat();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
        {
            switch (kind)
            {
                case 0:
                    x[i] = 0.0f;
                    break;
                case 1:
                    x[i] = 2.0f * random.nextFloat() - 1.0f;
                    break;
                case 2:
                    x[i] = std::sin (frequency * (float) i + (float) ch);
                    break;
                case 3:
                    x[i] = (i / (1 + ch + (int) (frequency * 100.0f))) % 2 == 0 ? 1.0f : -1.0f;
                    break;
                case 4:
                    x[i] = ch == 0 ? 1.0f : -1.0f;
                    break;
                case 5:
                    x[i] = (random.nextFloat() - 0.5f) * 1.0e-38f;
                    break;
                default:
                    x[i] = i % 97 == 0 ? 1.0f : 0.0f;
                    break;
            }
        }
    }
}

// Up to 700 events: mapped and unmapped controllers (more than the learn ring holds), notes,
// bends, program changes, system exclusive and damaged bytes.
void fillMidi (juce::MidiBuffer& midi, int n, juce::Random& random)
{
    midi.clear();
    const int count = random.nextInt (8) == 0 ? 700 : random.nextInt (20);
    for (int e = 0; e < count; ++e)
    {
        const int at = n > 0 ? random.nextInt (n) : 0;
        switch (random.nextInt (6))
        {
            case 0:
            case 1:
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1 + random.nextInt (8), random.nextInt (128)),
                               at);
                break;
            case 2:
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + random.nextInt (16), random.nextInt (128),
                                                                   random.nextInt (128)),
                               at);
                break;
            case 3:
                midi.addEvent (juce::MidiMessage::noteOn (1, random.nextInt (128), (juce::uint8) 100), at);
                midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), at);
                break;
            case 4:
            {
                const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x01, 0x02, 0xf7 };
                midi.addEvent (sysex, (int) sizeof (sysex), at);
                midi.addEvent (juce::MidiMessage::programChange (1, random.nextInt (128)), at);
                break;
            }
            default:
            {
                const juce::uint8 damaged[] = { (juce::uint8) (0xb0 | random.nextInt (16)),
                                                (juce::uint8) random.nextInt (256),
                                                (juce::uint8) random.nextInt (256) };
                midi.addEvent (damaged, 3, at);
                break;
            }
        }
    }
}

juce::String idOf (juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
}

int hostBlockSize (int prepared, juce::Random& random)
{
    switch (random.nextInt (8))
    {
        case 0:
            return 0;
        case 1:
            return 1 + random.nextInt (16);
        case 2:
            return maxHostBlock;
        case 3:
            return juce::jmin (maxHostBlock, prepared + 1 + random.nextInt (maxHostBlock));
        default:
            return 1 + random.nextInt (prepared);
    }
}

// The host's audio thread: automation and MIDI come in before each block, as the wrappers
// deliver them; only processBlock itself is watched.
RunResult runAudio (Processor& processor, int prepared, double rate, int seed, const std::atomic<bool>& stop)
{
    RunResult result;
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), maxHostBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (64 * 1024);
    const auto& parameters = processor.getParameters();
    LoudestOutput output (*processor.getParameterState().getParameter ("output"));
    output.take();
    // The loudest output setting of each recent block, newest last: the output control glides
    // over 20 ms, so a setting that old may still be on its way out.
    std::deque<std::pair<int, float>> recent { { maxHostBlock, 20.0f } }; // unknown before the first
    const int glideWindow = (int) (0.025 * rate);

    for (; result.blocks < blocksPerRun && ! stop.load(); ++result.blocks)
    {
        const int n = hostBlockSize (prepared, random);
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (parameter == processor.getBypassParameter()
                                                  ? (random.nextInt (4) == 0 ? 1.0f : 0.0f)
                                                  : random.nextFloat());
        fillInput (buffer, n, random);
        fillMidi (midi, n, random);

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        {
            const kwt7::test::RealtimeGuard guard;
            processor.processBlock (block, midi);
            result.allocations += guard.allocations();
            result.locks += guard.locks();
        }

        // +12 dBFS, raised by the output control's gain above 0 dB over this block, the glide
        // window before it, and at least the one block before, whose level the DC blocker still
        // carries.
        recent.emplace_back (n, output.take());
        float loudestDb = 0.0f;
        int blocksBack = 0, samplesBack = 0;
        for (auto entry = recent.rbegin(); entry != recent.rend(); ++entry, ++blocksBack)
        {
            if (blocksBack >= 2 && samplesBack > glideWindow)
            {
                recent.erase (recent.begin(), entry.base());
                break;
            }
            loudestDb = juce::jmax (loudestDb, entry->second);
            if (blocksBack > 0)
                samplesBack += entry->first;
        }
        const float bound = juce::Decibels::decibelsToGain (12.0f + loudestDb);

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float y = block.getSample (ch, i);
                if (! std::isfinite (y))
                    ++result.nonFinite;
                else
                    result.worstOverBound = juce::jmax (result.worstOverBound, std::abs (y) / bound);
            }
    }
    return result;
}

// The message thread's share while audio runs: what a host, the editor and the user do.
void disturb (Processor& processor, juce::Random& random, std::vector<juce::MemoryBlock>& states,
              kelderwick::hw::UiFeedCollector& feed, double rate)
{
    auto& learn = processor.getMidiLearn();
    const auto& parameters = processor.getParameters();
    switch (random.nextInt (9))
    {
        case 0:
            processor.setCurrentProgram (random.nextInt (processor.getNumPrograms() + 1));
            break;
        case 1:
        {
            const auto& state = states[(size_t) random.nextInt ((int) states.size())];
            // Now and then a state cut short, as a damaged project would hold it.
            const int size = random.nextInt (6) == 0 ? random.nextInt ((int) state.getSize()) : (int) state.getSize();
            processor.setStateInformation (state.getData(), size);
            break;
        }
        case 2:
            if (states.size() < 8)
                processor.getStateInformation (states.emplace_back());
            else
                processor.getStateInformation (states[(size_t) random.nextInt ((int) states.size())]);
            break;
        case 3:
            if (random.nextBool())
                learn.armFor (idOf (parameters[random.nextInt (parameters.size())]));
            else
                random.nextBool() ? learn.startLearn() : learn.cancel();
            break;
        case 4:
            random.nextBool() ? processor.getUndoHistory().undo() : processor.getUndoHistory().redo();
            break;
        case 5:
            feed.collect (random.nextBool(), rate);
            break;
        case 6:
        {
            auto* parameter = parameters[random.nextInt (parameters.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
            break;
        }
        default:
            // The timers: MIDI learn's, the latency watch and the parameter store's.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            break;
    }
}

void stressLayout (const juce::AudioChannelSet& layout)
{
    std::unique_ptr<Processor> processor (static_cast<Processor*> (createPluginFilter()));
    ASSERT_TRUE (processor->setBusesLayout ({ { layout }, { layout } }));

    // Every parameter, bypass included, on a controller of channel 1.
    juce::ValueTree mappings ("MIDI_MAPPINGS");
    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        mappings.appendChild (
            juce::ValueTree ("MAP", { { "cc", 1 + i }, { "ch", 1 }, { "param", idOf (parameters[i]) } }), nullptr);
    processor->getParameterState().state.appendChild (mappings, nullptr);
    processor->getMidiLearn().restoreFromState();

    std::vector<juce::MemoryBlock> states (1);
    processor->getStateInformation (states[0]);
    kelderwick::hw::UiFeedCollector feed (processor->getTaps());
    juce::Random random (layout.size());

    int seed = 1;
    for (const auto& [rate, maxBlock] : preparations)
    {
        const int prepared = maxBlock; // clang 14 lambdas cannot capture structured bindings
        const double preparedRate = rate;
        SCOPED_TRACE (juce::String (rate) + " Hz, blocks up to " + juce::String (maxBlock));
        processor->prepareToPlay (rate, maxBlock);

        std::atomic<bool> stop { false }, finished { false };
        RunResult result;
        std::thread audio (
            [&, runSeed = seed++]
            {
                result = runAudio (*processor, prepared, preparedRate, runSeed, stop);
                finished = true;
            });

        const auto deadline = std::chrono::steady_clock::now() + runTimeLimit;
        while (! finished.load())
        {
            disturb (*processor, random, states, feed, rate);
            if (std::chrono::steady_clock::now() > deadline)
                stop = true;
        }
        audio.join();

        EXPECT_GT (result.blocks, 0);
        EXPECT_EQ (result.allocations, 0);
        EXPECT_EQ (result.locks, 0);
        EXPECT_EQ (result.nonFinite, 0);
        EXPECT_LE (result.worstOverBound, 1.0f);
    }
}
} // namespace

TEST (ProcessorStress, HostAbuseInStereo)
{
    stressLayout (juce::AudioChannelSet::stereo());
}

TEST (ProcessorStress, HostAbuseInMono)
{
    stressLayout (juce::AudioChannelSet::mono());
}
