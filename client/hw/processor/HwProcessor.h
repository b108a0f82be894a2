#pragma once

#include "HwIdlePace.h"
#include "HwMidiLearn.h"
#include "HwParameterLayout.h"
#include "HwTaps.h"
#include "HwUndo.h"

#include <client/hw/core/HwUnitSpec.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace kelderwick::hw
{

// The framework's plug-in processor: host parameters from the unit's list, the unit's port on
// the audio thread, a latency-aligned bypass path and latency reporting.
class Processor : public juce::AudioProcessor
{
public:
    explicit Processor (UnitSpec spec);
    ~Processor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    const juce::String getName() const override;
    juce::StringArray getAlternateDisplayNames() const override;
    double getTailLengthSeconds() const override { return tailSeconds; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }

    enum class Slot
    {
        A = 0,
        B = 1
    };

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    const UnitSpec& getSpec() const noexcept { return spec; }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    const Port& getPort() const noexcept { return *port; }
    std::optional<ParamSpec> paramSpec (const juce::String& id) const;
    int bypassIndex() const;

    UndoHistory& getUndoHistory() noexcept { return undoHistory; }
    MidiLearn& getMidiLearn() noexcept { return midiLearn; }
    Taps& getTaps() noexcept { return taps; }

    // Programs and the current preset.
    void applyPreset (const Preset& preset);
    void stepPreset (int delta);
    juce::String presetDisplayName() const;
    void resetToDefaults();
    // "user:" and the user preset's name, or "program:" and the current program's index.
    juce::String presetTag() const;
    void applyPresetTag (const juce::String& tag);
    const juce::String& getUserPresetName() const noexcept { return userPresetName; }
    void setUserPresetName (const juce::String& name) { userPresetName = name; }
    const std::vector<int>& getProgramOrder() const noexcept { return programOrder; }

    // A/B compare: two complete settings slots, each with its own undo history.
    void selectCompareSlot (Slot slot);
    void copyAToB();
    Snapshot getOtherSlot() const;
    Slot getActiveSlot() const;
    juce::ValueTree writeCompare() const;
    void readCompare (const juce::ValueTree& compare);

    // The parameter part of the state, for preset files, and applying one as a single undo step.
    std::unique_ptr<juce::XmlElement> userPresetXml();
    bool loadUserPresetState (const juce::XmlElement& xml, const juce::String& name);

    // Quality settings: saved with the state, left alone by presets, undo and compare. Offline
    // renders (the host's non-real-time mode) use High when renderHigh is set, else the playing
    // quality.
    Quality getPlayingQuality() const noexcept { return playingQuality.load(); }
    void setPlayingQuality (Quality quality) noexcept { playingQuality.store (quality); }
    bool getRenderHigh() const noexcept { return renderHigh.load(); }
    void setRenderHigh (bool high) noexcept { renderHigh.store (high); }
    Quality effectiveQuality() const noexcept;

    juce::var getViewProperty (const juce::Identifier& key, const juce::var& fallback) const;
    void setViewProperty (const juce::Identifier& key, const juce::var& value);

    void reportLatency (int samples);
    void clearDry() noexcept;
    void keepDry (const float* left, const float* right, int n) noexcept;
    void delayDry (float* left, float* right, int n) noexcept;

private:
    // Tells the host about latency changes the audio thread asked for, ten times a second.
    class LatencyWatch : public juce::Timer
    {
    public:
        explicit LatencyWatch (Processor& p) : processor (p) {}
        void timerCallback() override;

        // Ten times a second while audio runs, twice a second while none does.
        IdlePace pace { *this, 10 };

    private:
        Processor& processor;
    };

    static BusesProperties stereoBuses();
    void runPort (float* left, float* right, int n) noexcept;
    void runBesideDry (float* left, float* right, int n, bool bypassed) noexcept;
    void readParameterValues() noexcept;
    void buildProgramOrder();
    // Sets every unit parameter to value (normalised) inside a gesture where it differs by more
    // than tolerance.
    void setParametersTo (const std::vector<float>& normalised, float tolerance);

    juce::String userPresetName;
    UnitSpec spec;
    juce::AudioProcessorValueTreeState parameters;
    std::unique_ptr<Port> port;
    std::vector<juce::RangedAudioParameter*> unitParameters;
    juce::RangedAudioParameter* bypassParameter = nullptr;
    std::vector<float> values;
    // The float parameters (null for the others) and the plain values last read from them: a
    // value that did not move is not normalised again every block.
    std::vector<juce::AudioParameterFloat*> floatParameters;
    std::vector<float> lastPlainValues;
    std::vector<float> monoScratch;
    std::vector<float> dryRing;
    int dryLength = 0;
    int dryWritePosition = 0;
    // The aligned dry path of a piece of a block while bypass is on or fading: 2 x the prepared
    // block size, left then right.
    std::vector<float> dryOut;
    // The bypass crossfade's length, and where it stands: 0 is the port's output, fadeSamples the
    // dry path.
    int fadeSamples = 1;
    int fadePosition = 0;
    std::vector<int> programOrder;
    Taps taps;
    double lastSampleRate = 0.0;
    int currentProgram = 0;
    UndoHistory undoHistory { *this, 128 };
    MidiLearn midiLearn { parameters };
    Slot activeSlot = Slot::A;
    Snapshot otherSlot;
    UndoHistory::Stacks otherStacks;
    juce::CriticalSection slotLock;
    juce::ValueTree viewTree { "HW_VIEW" };
    std::atomic<Quality> playingQuality { Quality::standard };
    std::atomic<bool> renderHigh { false };
    std::atomic<int> wantedLatency { 0 };
    std::atomic<int> reportedLatency { 0 };
    // The port's tail at the prepared rate; written on the audio thread, read by the host anywhere.
    std::atomic<double> tailSeconds { 0.0 };
    LatencyWatch latencyWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Processor)
};

} // namespace kelderwick::hw
