/*
 * Adapts the hw::Processor to the LV2 run model. The host hands over port buffers through connect,
 * brackets use with activate and deactivate, and calls run once per block. run reads changed
 * control ports into the processor's parameters, copies the block's MIDI into a preallocated
 * buffer, processes the audio in pieces no longer than the maximum block, then writes the latency
 * and meter ports. The audio thread flags parameter changes in atomics, and announceChangedValues,
 * called from save, sends them to listeners. State is one opaque chunk from the processor under a
 * single key.
 */
#include "Lv2Plugin.h"

#include <client/hw/core/HwPeakLanes.h>

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kelderwick::lv2
{
namespace
{
    // Hosts that state no bound get pieces of this length.
    constexpr int defaultMaxBlock = 4096;
    // Room for the MIDI of one run, reserved once: what does not fit is dropped, not allocated.
    constexpr int midiBytes = 8192;

    // Walks the null-terminated feature array and returns the data of the first feature with the
    // given URI; a null array gives null.
    const void* featureData (const LV2_Feature* const* features, const char* uri)
    {
        for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
            if (std::strcmp ((*f)->URI, uri) == 0)
                return (*f)->data;
        return nullptr;
    }

    // Reads the host's maximum block length from the options feature, where only a positive entry
    // of Int type and 32-bit size counts; the option list ends at a zero key, and every other case
    // gives defaultMaxBlock.
    int maxBlockFrom (const LV2_Feature* const* features, const LV2_URID_Map& map)
    {
        const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));
        const auto key = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        const auto intType = map.map (map.handle, LV2_ATOM__Int);
        for (auto* o = options; o != nullptr && o->key != 0; ++o)
            if (o->key == key && o->type == intType && o->size == sizeof (int32_t))
                if (const auto n = *static_cast<const int32_t*> (o->value); n > 0)
                    return n;
        return defaultMaxBlock;
    }

    float levelDb (float peak) noexcept
    {
        // Converts a linear peak to decibels, clamped below at levelFloorDb; zero or negative
        // peaks give the floor instead of log10's minus infinity, and a peak of 0.5 gives about
        // −6.02 dB.
        return peak > 0.0f ? juce::jmax (levelFloorDb, 20.0f * std::log10 (peak)) : levelFloorDb;
    }

    // Four lanes at a time: a register any x86-64 has.
    float peakOf (const float* samples, uint32_t n) noexcept
    {
        // GCC/Clang vector extensions: four floats and a matching int mask type, both 16 bytes
        // wide.
        typedef float Float4 __attribute__ ((vector_size (16)));
        typedef int Mask4 __attribute__ ((vector_size (16)));
        constexpr uint32_t lanes = 4;
        Float4 largest {};
        uint32_t i = 0;
        for (; i + lanes <= n; i += lanes)
        {
            Float4 v;
            // memcpy loads four samples without assuming the host's buffer is 16-byte aligned.
            std::memcpy (&v, samples + i, sizeof (v));
            kelderwick::hw::takeLargerMagnitudes<Float4, Mask4> (largest, v);
        }
        float peak = 0.0f;
        // The lanes start at zero, so the result is never below zero; samples left after the last
        // full group of four are folded in one at a time, so n = 10 takes two vector steps and two
        // scalar ones.
        for (uint32_t k = 0; k < lanes; ++k)
            peak = juce::jmax (peak, largest[k]);
        for (; i < n; ++i)
            peak = juce::jmax (peak, std::abs (samples[i]));
        return peak;
    }
} // namespace

// Without the URID map, creation fails with null, since every URI the plug-in uses must be mapped.
std::unique_ptr<Plugin> Plugin::create (double sampleRate, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    if (map == nullptr)
        return nullptr;
    // Tells the framework that the next processor created is an LV2 instance; this has to come
    // before the constructor calls createPluginFilter.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    return std::unique_ptr<Plugin> (new Plugin (sampleRate, *map, maxBlockFrom (features, *map)));
}

// Parameters are listed in the processor's spec order with bypass last, and control port
// firstParameter + i drives parameters[i]; connect and readControls both depend on that order.
Plugin::Plugin (double rate, const LV2_URID_Map& mapIn, int maxBlockIn)
    : processor (static_cast<hw::Processor*> (createPluginFilter())),
      lastEnabled (std::numeric_limits<float>::quiet_NaN()),
      lastFreeWheeling (0.0f),
      map (mapIn),
      midiEvent (map.map (map.handle, LV2_MIDI__MidiEvent)),
      atomChunk (map.map (map.handle, LV2_ATOM__Chunk)),
      stateKey (map.map (map.handle, stateKeyUri)),
      sampleRate (rate),
      maxBlock (maxBlockIn)
{
    auto& store = processor->getParameterState();
    for (const auto& spec : processor->getSpec().params)
        parameters.push_back (store.getParameter (spec.id));
    parameters.push_back (store.getParameter (hw::bypassId));

    controlPorts.assign (parameters.size(), nullptr);
    // Not a number: the first run takes every port's value.
    lastRead.assign (parameters.size(), std::numeric_limits<float>::quiet_NaN());
    // One flag per parameter, value-initialised to false by make_unique, set on the audio thread
    // and cleared by announceChangedValues.
    unannounced = std::make_unique<std::atomic<bool>[]> (parameters.size());

    // Audio and MIDI space are allocated here at full size, so run can shrink the buffer without
    // allocating.
    buffer.setSize (2, maxBlock);
    midi.ensureSize ((size_t) midiBytes);
}

Plugin::~Plugin() = default;

void Plugin::connect (uint32_t port, void* data) noexcept
{
    switch (port)
    {
        case audioInLeft:
        case audioInRight:
            audioIn[port - audioInLeft] = static_cast<const float*> (data);
            return;
        case audioOutLeft:
        case audioOutRight:
            audioOut[port - audioOutLeft] = static_cast<float*> (data);
            return;
        case events:
            eventPort = static_cast<const LV2_Atom_Sequence*> (data);
            return;
        case latency:
            latencyPort = static_cast<float*> (data);
            return;
        case freeWheeling:
            freeWheelingPort = static_cast<const float*> (data);
            return;
        case enabled:
            enabledPort = static_cast<const float*> (data);
            return;
        case gainReduction:
        case inputLevel:
        case outputLevel:
            meterOut[port - gainReduction] = static_cast<float*> (data);
            return;
        default:
            // Ports from firstParameter onward are parameters; an index past the parameter count
            // is ignored.
            if (port >= firstParameter && port - firstParameter < controlPorts.size())
                controlPorts[port - firstParameter] = static_cast<const float*> (data);
            return;
    }
}

void Plugin::activate()
{
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    processor->prepareToPlay (sampleRate, maxBlock);
}

void Plugin::deactivate()
{
    processor->releaseResources();
}

void Plugin::readControls() noexcept
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (controlPorts[i] == nullptr)
            continue;
        const float value = *controlPorts[i];
        // Only values that changed since the last read are applied, and non-finite values are
        // skipped while the last good value stays; port values are in the parameter's own range
        // and are normalised before setValue.
        if (value == lastRead[i] || ! std::isfinite (value))
            continue;
        lastRead[i] = value;
        auto* p = parameters[i];
        p->setValue (p->convertTo0to1 (value));
        unannounced[i].store (true, std::memory_order_release);
    }

    if (enabledPort != nullptr && *enabledPort != lastEnabled && std::isfinite (*enabledPort))
    {
        // The host's switch counts only once it moves: at first it is on and leaves bypass alone.
        const bool first = std::isnan (lastEnabled);
        lastEnabled = *enabledPort;
        if (! first || lastEnabled < 0.5f)
        {
            parameters.back()->setValue (lastEnabled < 0.5f ? 1.0f : 0.0f);
            unannounced[parameters.size() - 1].store (true, std::memory_order_release);
        }
    }

    // Free-wheeling at 0.5 or above switches the processor to non-realtime; lastFreeWheeling
    // starts at 0, so a port that starts at 0 makes no call.
    if (freeWheelingPort != nullptr && *freeWheelingPort != lastFreeWheeling)
    {
        lastFreeWheeling = *freeWheelingPort;
        processor->setNonRealtime (lastFreeWheeling >= 0.5f);
    }
}

void Plugin::readMidi (uint32_t numSamples) noexcept
{
    // Cleared even with no event port connected, so events from the previous run are never
    // processed again.
    midi.clear();
    if (eventPort == nullptr)
        return;
    int used = 0;
    LV2_ATOM_SEQUENCE_FOREACH (eventPort, ev)
    {
        if (ev->body.type != midiEvent)
            continue;
        // A MidiBuffer keeps a timestamp and a length beside each message.
        const int cost = (int) ev->body.size + (int) (sizeof (int32_t) + sizeof (uint16_t));
        // Once an event would exceed the reserved bytes, it and every later event are dropped, so
        // addEvent never needs to grow the buffer; a 3-byte message costs 3 + 4 + 2 = 9 bytes.
        if (used + cost > midiBytes)
            break;
        used += cost;
        // Event times are clamped into the run, so a frame outside it lands on the first or last
        // sample.
        const auto frame = juce::jlimit<int64_t> (0, (int64_t) numSamples - 1, ev->time.frames);
        midi.addEvent (LV2_ATOM_BODY_CONST (&ev->body), (int) ev->body.size, (int) frame);
    }
}

void Plugin::processPiece (uint32_t offset, uint32_t length, float& inPeak, float& outPeak) noexcept
{
    // The last argument avoids reallocation: shrinking keeps the memory sized for maxBlock by the
    // constructor, and length never exceeds maxBlock.
    buffer.setSize (2, (int) length, false, false, true);
    for (int c = 0; c < 2; ++c)
    {
        if (audioIn[c] != nullptr)
        {
            buffer.copyFrom (c, 0, audioIn[c] + offset, (int) length);
            // The input peak is measured on the host's own buffer; an unconnected input is
            // processed as silence and adds nothing to the peak.
            inPeak = juce::jmax (inPeak, peakOf (audioIn[c] + offset, length));
        }
        else
            buffer.clear (c, 0, (int) length);
    }

    processor->processBlock (buffer, midi);
    // Clearing here leaves later pieces of the same run with no events.
    midi.clear();

    for (int c = 0; c < 2; ++c)
        if (audioOut[c] != nullptr)
        {
            // Both channels are always processed; an unconnected output is simply not copied out.
            std::memcpy (audioOut[c] + offset, buffer.getReadPointer (c), sizeof (float) * length);
            outPeak = juce::jmax (outPeak, peakOf (audioOut[c] + offset, length));
        }
}

void Plugin::run (uint32_t numSamples) noexcept
{
    // The processor's block keeps denormals away; the controls and the copies need no guard.
    readControls();
    readMidi (numSamples);

    float inPeak = 0.0f, outPeak = 0.0f;
    // The MIDI of the run goes with its first piece.
    for (uint32_t offset = 0; offset < numSamples;)
    {
        // Pieces are at most maxBlock long: with maxBlock 4096, a run of 10000 samples is
        // processed as 4096, 4096 and 1808.
        const auto length = juce::jmin ((uint32_t) maxBlock, numSamples - offset);
        processPiece (offset, length, inPeak, outPeak);
        offset += length;
    }

    // The output ports are written after all pieces, so the meters report the peak across the
    // whole run.
    if (latencyPort != nullptr)
        *latencyPort = (float) processor->getLatencySamples();
    if (meterOut[0] != nullptr)
        *meterOut[0] = processor->getPort().gainReductionDb();
    if (meterOut[1] != nullptr)
        *meterOut[1] = levelDb (inPeak);
    if (meterOut[2] != nullptr)
        *meterOut[2] = levelDb (outPeak);
}

// exchange clears each flag as it reads it, so a change that run flags again during this loop is
// announced next time instead of lost.
void Plugin::announceChangedValues()
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (unannounced[i].exchange (false, std::memory_order_acq_rel))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

LV2_State_Status Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    // Pending parameter changes reach listeners before the state is captured.
    announceChangedValues();
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    // One chunk under stateKey, flagged as plain data that may be moved between machines.
    return store (handle, stateKey, blob.getData(), blob.getSize(), atomChunk,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void* data = retrieve (handle, stateKey, &size, &type, &flags);
    // Anything other than a chunk under the state key is reported as no property and leaves the
    // processor untouched.
    if (data == nullptr || type != atomChunk)
        return LV2_STATE_ERR_NO_PROPERTY;

    {
        // restoring is true only while setStateInformation runs, and it returns to its old value
        // when the block exits, even by exception.
        const juce::ScopedValueSetter<bool> duringRestore (restoring, true);
        processor->setStateInformation (data, (int) size);
    }
    // A host restores the ports' values too, and they win: the next run takes each of them again.
    std::fill (lastRead.begin(), lastRead.end(), std::numeric_limits<float>::quiet_NaN());
    return LV2_STATE_SUCCESS;
}

} // namespace kelderwick::lv2
