#pragma once

#include "Lv2Ports.h"
#include "Lv2RunLoop.h"

#include <client/hw/processor/HwProcessor.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <vector>

namespace kelderwick::lv2
{

// One LV2 instance: the processor behind the plug-in's ports. The control ports are the host's
// one source of truth: run applies a port's value only when it differs from the last one read from
// that port, so a change made in the editor (which the UI writes back to the port) is not undone
// by a port the host has not updated yet.
class Plugin
{
public:
    // Null without the host's URID map, which the MIDI input and the state need.
    static std::unique_ptr<Plugin> create (double sampleRate, const LV2_Feature* const* features);
    ~Plugin();

    void connect (uint32_t port, void* data) noexcept;
    void activate();
    void run (uint32_t numSamples) noexcept;
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    hw::Processor& getProcessor() noexcept { return *processor; }
    uint32_t parameterPort (int parameterIndex) const noexcept { return firstParameter + (uint32_t) parameterIndex; }
    int numParameters() const noexcept { return (int) parameters.size(); }
    juce::RangedAudioParameter& parameter (int index) const noexcept { return *parameters[(size_t) index]; }
    // While the host restores a state: the blob's values are not the host's to hear of, its ports
    // follow and win.
    bool isRestoring() const noexcept { return restoring; }

    // Message thread or the host's state thread: tells the processor's listeners (the parameter
    // store and the editor among them) of values run set without telling anyone.
    void announceChangedValues();

private:
    Plugin (double sampleRate, const LV2_URID_Map& map, int maxBlock);

    void readControls() noexcept;
    void readMidi (uint32_t numSamples) noexcept;
    void processPiece (uint32_t offset, uint32_t length, float& inPeak, float& outPeak) noexcept;

    MessageThreadUse messageThread;
    std::unique_ptr<hw::Processor> processor;
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<const float*> controlPorts;
    std::vector<float> lastRead;
    std::unique_ptr<std::atomic<bool>[]> unannounced;
    bool restoring = false;
    float lastEnabled;
    float lastFreeWheeling;

    const float* audioIn[2] {};
    float* audioOut[2] {};
    const LV2_Atom_Sequence* eventPort = nullptr;
    float* latencyPort = nullptr;
    const float* freeWheelingPort = nullptr;
    const float* enabledPort = nullptr;
    float* meterOut[3] {};

    LV2_URID_Map map;
    LV2_URID midiEvent, atomChunk, stateKey;
    double sampleRate;
    int maxBlock;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};

} // namespace kelderwick::lv2
