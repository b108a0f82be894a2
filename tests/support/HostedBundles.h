#pragma once

// The built bundles loaded as hosts load them, for the host tests and the hosted benchmark: the
// VST3 through JUCE's VST3 hosting, the LV2 through lilv with the features JUCE's wrapper asks for.
// The bundles' places are compiled in; KWT7_VST3_BUNDLE and KWT7_LV2_BUNDLE in the environment
// point the same tests at other copies (those unpacked from the Debian package).

#include <juce_audio_processors/juce_audio_processors.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kwt7::test
{

inline juce::String vst3BundlePath()
{
    return juce::SystemStats::getEnvironmentVariable ("KWT7_VST3_BUNDLE", KWT7_VST3_BUNDLE);
}

inline juce::String lv2BundlePath()
{
    return juce::SystemStats::getEnvironmentVariable ("KWT7_LV2_BUNDLE", KWT7_LV2_BUNDLE);
}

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

struct UridMap
{
    LV2_URID map (const char* uri)
    {
        auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        return it->second;
    }
    static LV2_URID callback (LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*> (handle)->map (uri);
    }
    std::map<std::string, LV2_URID> ids;
};

// One instance of the bundle's plug-in with its ports connected, as a minimal host keeps it.
class Lv2Instance
{
public:
    Lv2Instance (double rate, int block) : blockSize (block)
    {
        world = lilv_world_new();
        auto* bundle = lilv_new_file_uri (world, nullptr, (lv2BundlePath() + "/").toRawUTF8());
        lilv_world_load_bundle (world, bundle);
        lilv_node_free (bundle);
        auto* uri = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return;

        mapFeature.handle = &urids;
        mapFeature.map = &UridMap::callback;
        maxBlock = block;
        minBlock = 1;
        const LV2_URID intType = urids.map (LV2_ATOM__Int);
        options[0] = { LV2_OPTIONS_INSTANCE, 0,       urids.map (LV2_BUF_SIZE__maxBlockLength),
                       sizeof (int32_t),     intType, &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0,       urids.map (LV2_BUF_SIZE__minBlockLength),
                       sizeof (int32_t),     intType, &minBlock };
        options[2] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        features[0] = { LV2_URID__map, &mapFeature };
        features[1] = { LV2_OPTIONS__options, options };
        features[2] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* list[] = { &features[0], &features[1], &features[2], nullptr };

        instance = lilv_plugin_instantiate (plugin, rate, list);
        if (instance == nullptr)
            return;

        for (auto& buffer : audio)
            buffer.resize ((size_t) block);
        lilv_instance_connect_port (instance, 0, audio[0].data());
        lilv_instance_connect_port (instance, 1, audio[1].data());
        lilv_instance_connect_port (instance, 2, audio[2].data());
        lilv_instance_connect_port (instance, 3, audio[3].data());
        lilv_instance_connect_port (instance, 4, atomIn.data());
        lilv_instance_connect_port (instance, 5, atomOut.data());
        lilv_instance_connect_port (instance, 6, &latency);
        lilv_instance_connect_port (instance, 7, &freeWheeling);
        lilv_instance_connect_port (instance, 8, &enabled);
        lilv_instance_activate (instance);
    }

    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool ok() const { return instance != nullptr; }

    // The next run gets a patch:Set of the parameter in its control sequence.
    void setParameter (const char* id, float value)
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeature);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomIn.size());
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, urids.map ((std::string (pluginUri) + ":" + id).c_str()));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
        lv2_atom_forge_pop (&forge, &sequence);
        pendingMessage = true;
    }

    void run (const float* left, const float* right)
    {
        if (! pendingMessage)
            emptySequence();
        pendingMessage = false;
        resetOutputSequence();
        std::memcpy (audio[0].data(), left, sizeof (float) * (size_t) blockSize);
        std::memcpy (audio[1].data(), right, sizeof (float) * (size_t) blockSize);
        lilv_instance_run (instance, (uint32_t) blockSize);
    }

    const float* outLeft() const { return audio[2].data(); }

private:
    void emptySequence()
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
        seq->atom.type = urids.map (LV2_ATOM__Sequence);
        seq->body.unit = 0;
        seq->body.pad = 0;
    }

    void resetOutputSequence()
    {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
        seq->atom.size = (uint32_t) (atomOut.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
        seq->atom.type = urids.map (LV2_ATOM__Chunk);
    }

    int blockSize;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    UridMap urids;
    LV2_URID_Map mapFeature {};
    int32_t maxBlock = 0, minBlock = 0;
    LV2_Options_Option options[3] {};
    LV2_Feature features[3] {};
    std::vector<float> audio[4];
    std::vector<uint64_t> atomIn = std::vector<uint64_t> (2048), atomOut = std::vector<uint64_t> (2048);
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    bool pendingMessage = false;
};

} // namespace kwt7::test
