#pragma once

#include "HwIdlePace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace kelderwick::hw
{

// Ties MIDI controllers to parameters. The audio thread reads controller messages and queues
// values through a lock-free ring; a 60 Hz timer on the message thread applies them
// (continuous parameters glide, stepped ones jump) and runs the learn state machine. The
// mappings live in the parameter store's state, so they are saved with the plug-in.
class MidiLearn : public juce::Timer
{
public:
    struct Mapping
    {
        int cc = -1; // 0..127
        int ch = -1; // 1..16
        juce::String param;
    };

    struct PendingValue
    {
        juce::RangedAudioParameter* param = nullptr;
        float value = 0.0f;
    };

    struct Glide
    {
        juce::RangedAudioParameter* param = nullptr;
        float target = 0.0f;
    };

    enum class State
    {
        Idle = 0,
        Listening = 1,
        Heard = 2,
        Learned = 3
    };

    static constexpr int ringSize = 512;

    // The child of the parameter store's state that holds the mappings.
    static inline const juce::Identifier stateTag { "MIDI_MAPPINGS" };

    explicit MidiLearn (juce::AudioProcessorValueTreeState& parameters);
    ~MidiLearn() override;

    // Audio thread.
    void processMidi (const juce::MidiBuffer& midi) noexcept;
    void pushValue (juce::RangedAudioParameter* param, float value) noexcept;

    // Message thread.
    void timerCallback() override;
    void armFor (const juce::String& paramId);
    void startLearn();
    void completeLearn (const juce::String& paramId);
    void cancel();
    void setLearnMode (bool on);
    void setState (State newState);
    bool getMappingFor (const juce::String& paramId, int& cc, int& ch) const;
    void removeMapping (const juce::String& paramId);
    void clearAllMappings();
    void saveToState();
    void restoreFromState();
    void rebuildAtomicTable();
    void notify();

    State getState() const noexcept { return state; }
    const juce::String& getArmedParam() const noexcept { return armedParam; }
    const juce::String& getLastLearned() const noexcept { return lastLearned; }
    int getLearnedCc() const noexcept { return learnedCc; }
    int getLearnedCh() const noexcept { return learnedCh; }
    bool isLearnMode() const noexcept { return learnMode; }
    const std::vector<Mapping>& getMappings() const noexcept { return mappings; }

    std::function<void()> onChange;

    // Its timer ticks at 60 Hz while audio runs with a mapping or a learn to serve, and twice a
    // second otherwise.
    IdlePace pace { *this, 60 };

private:
    void updateListening();
    void applyPendingValues();
    void apply (const PendingValue& pending);
    void stepGlides();
    static bool glides (const juce::RangedAudioParameter& param);

    juce::AudioProcessorValueTreeState& parameters;
    std::vector<Mapping> mappings;
    std::array<std::atomic<juce::RangedAudioParameter*>, 16 * 128> table {};
    juce::AbstractFifo fifo { ringSize };
    std::array<PendingValue, ringSize> pending {};
    std::atomic<bool> captured { false };
    std::atomic<bool> listening { false }; // a controller can do something now
    int heardCc = -1, heardCh = -1;
    std::atomic<State> audioState { State::Idle };
    State state = State::Idle;
    juce::String armedParam;
    juce::String lastLearned;
    int learnedCc = -1, learnedCh = -1;
    bool learnMode = false;
    std::vector<Glide> glideList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearn)
};

} // namespace kelderwick::hw
