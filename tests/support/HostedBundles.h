/*
 * Resolves the VST3 and LV2 bundle paths and builds plug-in instances from them. Lv2Instance owns
 * an Lv2World, which loads the bundle and looks the plug-in up by URI, and a UridMap whose
 * callbacks it hands to lilv as a feature alongside the block-length options. Construction
 * instantiates the plug-in, connects every port to buffers the object owns, and activates it. A
 * caller then checks ok(), sets controls by symbol, optionally queues MIDI with sendMidi, and
 * calls run once per block. saveState and restoreState pass port values through the same symbol
 * table that control() uses.
 */
#pragma once

// The built bundles loaded as hosts load them, for the host tests and the hosted benchmark: the
// VST3 through JUCE's VST3 hosting, the LV2 through lilv with the URID map, options and bounded blocks.
// The bundles' places are compiled in; KWT7_VST3_BUNDLE and KWT7_LV2_BUNDLE in the environment
// point the same tests at other copies (those unpacked from the Debian package).

#include <juce_audio_processors/juce_audio_processors.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kwt7::test
{

inline juce::String vst3BundlePath()
{
    // The environment variable wins when it is set; otherwise the path compiled in as
    // KWT7_VST3_BUNDLE is returned.
    return juce::SystemStats::getEnvironmentVariable ("KWT7_VST3_BUNDLE", KWT7_VST3_BUNDLE);
}

inline juce::String lv2BundlePath()
{
    return juce::SystemStats::getEnvironmentVariable ("KWT7_LV2_BUNDLE", KWT7_LV2_BUNDLE);
}

// Returns null when the bundle yields no plug-in type; only the first type found is instantiated,
// and the error text is dropped.
inline std::unique_ptr<juce::AudioPluginInstance> loadVst3Bundle (double rate = 48000.0, int block = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3BundlePath());
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], rate, block, error);
}

inline constexpr const char* pluginUri = KWT7_LV2_URI;

// URIDs are handed out densely from 1 in order of first mapping, so uris[urid - 1] gives a URI
// back: mapping "a", then "b", then "a" again yields 1, 2, 1, and both containers hold two
// entries.
struct UridMap
{
    LV2_URID map (const char* uri)
    {
        // The proposed ID is computed before emplace inserts, so the first URI gets 1, and 0 is
        // never handed out.
        auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        if (added)
            uris.push_back (it->first);
        return it->second;
    }
    static LV2_URID callback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    }
    static const char* unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        const auto& uris = static_cast<UridMap*> (handle)->uris;
        // URID 0 and any URID not yet handed out unmap to null.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// A lilv world holding the built bundle, and the plug-in in it.
class Lv2World
{
public:
    Lv2World()
    {
        world = lilv_world_new();
        // The trailing slash is there because lilv expects a bundle URI to name a directory.
        auto* bundle = lilv_new_file_uri (world, nullptr, (lv2BundlePath() + "/").toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = lilv_new_uri (world, pluginUri);
        // plugin stays null when the bundle holds no plug-in with pluginUri; Lv2Instance checks
        // this before doing anything else.
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
    }

    ~Lv2World() { lilv_world_free (world); }

    Lv2World (const Lv2World&) = delete;
    Lv2World& operator= (const Lv2World&) = delete;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

// One instance of the bundle's plug-in with every port connected, as a minimal host keeps it:
// control inputs start at their defaults and are found by symbol.
class Lv2Instance
{
public:
    // On a missing plug-in or a failed instantiation the constructor returns early and ok() stays
    // false; the other methods assume ok().
    Lv2Instance (double rate, int block) : blockSize (block)
    {
        if (lv2.plugin == nullptr)
            return;

        mapFeature.handle = &urids;
        mapFeature.map = &UridMap::callback;
        unmapFeature.handle = &urids;
        unmapFeature.unmap = &UridMap::unmapCallback;
        // These are members because the options point at them and must stay valid while the
        // instance lives; together with boundedBlockLength they promise every run between 1 and
        // block frames.
        maxBlock = block;
        minBlock = 1;
        const LV2_URID intType = urids.map (LV2_ATOM__Int);
        options[0] = { LV2_OPTIONS_INSTANCE, 0,       urids.map (LV2_BUF_SIZE__maxBlockLength),
                       sizeof (int32_t),     intType, &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0,       urids.map (LV2_BUF_SIZE__minBlockLength),
                       sizeof (int32_t),     intType, &minBlock };
        // The all-zero option ends the options array.
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        sequenceType = urids.map (LV2_ATOM__Sequence);
        chunkType = urids.map (LV2_ATOM__Chunk);
        features[0] = { LV2_URID__map, &mapFeature };
        features[1] = { LV2_OPTIONS__options, options };
        features[2] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        featureList = { &features[0], &features[1], &features[2], nullptr };

        instance = lilv_plugin_instantiate (lv2.plugin, rate, featureList.data());
        if (instance == nullptr)
            return;

        const auto count = lilv_plugin_get_num_ports (lv2.plugin);
        // controls is sized once to the port count and never resized, because the plug-in holds
        // pointers into it.
        controls.assign (count, 0.0f);
        std::vector<float> defaults (count, 0.0f);
        // A port without a default reads as NaN here, which the control branch below turns into 0.
        lilv_plugin_get_port_ranges_float (lv2.plugin, nullptr, nullptr, defaults.data());
        auto* audioClass = lilv_new_uri (lv2.world, LV2_CORE__AudioPort);
        auto* atomClass = lilv_new_uri (lv2.world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (lv2.world, LV2_CORE__InputPort);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (lv2.plugin, i);
            const bool input = lilv_port_is_a (lv2.plugin, port, inputClass);
            // Every port's symbol is recorded, but only control ports have a connected slot in
            // controls.
            symbols[lilv_node_as_string (lilv_port_get_symbol (lv2.plugin, port))] = i;
            if (lilv_port_is_a (lv2.plugin, port, audioClass))
            {
                // Audio ports are collected in port-index order, so run and outLeft/outRight use
                // the first two audio inputs and outputs and need at least two of each; moving
                // inner vectors on growth keeps their connected data pointers.
                auto& buffers = input ? audioIn : audioOut;
                buffers.emplace_back ((size_t) block, 0.0f);
                lilv_instance_connect_port (instance, i, buffers.back().data());
            }
            else if (lilv_port_is_a (lv2.plugin, port, atomClass))
                lilv_instance_connect_port (instance, i, input ? atomIn.data() : atomOut.data());
            else
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (inputClass);
        lilv_node_free (atomClass);
        lilv_node_free (audioClass);
        // Activation comes after every port is connected.
        lilv_instance_activate (instance);
    }

    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool ok() const { return instance != nullptr; }

    // A control port by symbol; an unknown symbol is a fault of the test.
    float& control (const std::string& symbol) { return controls.at (symbols.at (symbol)); }
    void setParameter (const char* symbol, float value) { control (symbol) = value; }

    // The next run gets these MIDI messages in its event sequence, at frame 0.
    void sendMidi (const std::vector<std::vector<uint8_t>>& messages)
    {
        LV2_Atom_Forge forge;
        // The forge writes the sequence header and events straight into atomIn, so pendingMessage
        // makes the next run keep them rather than emptying the buffer.
        lv2_atom_forge_init (&forge, &mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()),
                                   atomIn.size() * sizeof (uint64_t));
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& message : messages)
        {
            lv2_atom_forge_frame_time (&forge, 0);
            // The MIDI event type is mapped here on the caller's thread, never inside run.
            lv2_atom_forge_atom (&forge, (uint32_t) message.size(), urids.map (LV2_MIDI__MidiEvent));
            lv2_atom_forge_write (&forge, message.data(), (uint32_t) message.size());
        }
        lv2_atom_forge_pop (&forge, &sequence);
        pendingMessage = true;
    }

    void run (const float* left, const float* right)
    {
        // Without a pending message the input is reset to an empty sequence, so events from an
        // earlier sendMidi are delivered only once.
        if (! pendingMessage)
            emptySequence();
        pendingMessage = false;
        // The output buffer is offered afresh each run as a Chunk of its full capacity, 2048 × 8 −
        // 8 = 16376 bytes, telling the plug-in how much it may write.
        resetOutputSequence();
        // Each run processes exactly blockSize frames, so left and right must hold at least that
        // many samples.
        std::memcpy (audioIn[0].data(), left, sizeof (float) * (size_t) blockSize);
        std::memcpy (audioIn[1].data(), right, sizeof (float) * (size_t) blockSize);
        lilv_instance_run (instance, (uint32_t) blockSize);
    }

    const float* outLeft() const { return audioOut[0].data(); }
    const float* outRight() const { return audioOut[1].data(); }

    // The instance's state with the current port values, as a host saves it.
    LilvState* saveState()
    {
        // No directories or flags are given; lilv asks portValue for each port value it saves.
        return lilv_state_new_from_instance (lv2.plugin, instance, &mapFeature, nullptr, nullptr, nullptr, nullptr,
                                             &Lv2Instance::portValue, this, 0, featureList.data());
    }

    // A saved state's blob and port values back into the instance, as a host restores a session.
    void restoreState (const LilvState* state)
    {
        lilv_state_restore (state, instance, &Lv2Instance::setPortValue, this, 0, featureList.data());
    }

    Lv2World lv2;
    UridMap urids;
    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};

private:
    // Every saved value is reported as a single float atom taken from the control slot.
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type)
    {
        auto& me = *static_cast<Lv2Instance*> (self);
        *size = sizeof (float);
        *type = me.urids.map (LV2_ATOM__Float);
        return &me.control (symbol);
    }

    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
    {
        auto& me = *static_cast<Lv2Instance*> (self);
        // Values that are not a single float are ignored.
        if (size == sizeof (float) && type == me.urids.map (LV2_ATOM__Float))
            me.control (symbol) = *static_cast<const float*> (value);
    }

    void emptySequence()
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        // A size of just the body header means a sequence with no events, in frame time.
        seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
        seq->atom.type = sequenceType;
        seq->body.unit = 0;
        seq->body.pad = 0;
    }

    void resetOutputSequence()
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
        // The atom size excludes the LV2_Atom header, so the chunk spans the rest of the buffer.
        seq->atom.size = (uint32_t) (atomOut.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
        seq->atom.type = chunkType;
    }

    int blockSize;
    LilvInstance* instance = nullptr;
    int32_t maxBlock = 0, minBlock = 0;
    LV2_Options_Option options[3] {};
    LV2_Feature features[3] {};
    std::vector<const LV2_Feature*> featureList;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;
    std::map<std::string, uint32_t> symbols;
    std::vector<uint64_t> atomIn = std::vector<uint64_t> (2048), atomOut = std::vector<uint64_t> (2048);
    bool pendingMessage = false;
    // Mapped once: a run's own bookkeeping allocates nothing.
    LV2_URID sequenceType = 0, chunkType = 0;
};

} // namespace kwt7::test
