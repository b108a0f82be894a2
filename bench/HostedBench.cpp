// The built LV2 bundle run as a host runs it (lilv, with the URID map, options and bounded block
// length it asks for), beside Engine::process on the same material in the same run: the
// plug-in's cost beyond its engine. Seconds of audio per CPU second in the "rt" counter.
//   kwt7_hosted_bench [--benchmark_filter=...]   (the bundle folder is compiled in)

#include <greylag/GreylagEngine.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr const char* pluginUri = KWT7_LV2_URI;

// Two seconds of stereo programme, kick, bass and hats, loud enough that the limiter works.
struct Programme
{
    explicit Programme (double rate)
    {
        const auto length = (size_t) (2.0 * rate);
        left.resize (length);
        right.resize (length);
        unsigned noise = 12345;
        for (size_t i = 0; i < length; ++i)
        {
            const double t = (double) i / rate;
            const double beat = std::fmod (t, 0.5);
            const double kick = std::exp (-beat * 18.0) *
                                std::sin (2.0 * std::numbers::pi * (50.0 + 90.0 * std::exp (-beat * 30.0)) * beat);
            const double bass = 0.35 * std::sin (2.0 * std::numbers::pi * 55.0 * t);
            noise = noise * 1664525u + 1013904223u;
            const double hat = std::fmod (t, 0.125) < 0.02 ? 0.15 * ((double) (noise >> 8) / 8388608.0 - 1.0) : 0.0;
            left[i] = (float) (0.9 * kick + bass + hat);
            right[i] = (float) (0.9 * kick + bass - hat);
        }
    }
    std::vector<float> left, right;
};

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
        lilv_world_load_all (world);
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

void setRtCounter (benchmark::State& state, int block, double rate)
{
    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
}

void hostedLv2 (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    setenv ("LV2_PATH", KWT7_LV2_BUNDLE_PARENT, 1);
    Lv2Instance lv2 (rate, block);
    if (! lv2.ok())
    {
        state.SkipWithError ("the LV2 bundle did not load");
        return;
    }
    const Programme programme (rate);
    lv2.setParameter ("threshold", 6.0f);
    lv2.setParameter ("timeConstant", 0.8f);
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + (size_t) block > programme.left.size())
            at = 0;
        lv2.run (programme.left.data() + at, programme.right.data() + at);
        at += (size_t) block;
        benchmark::DoNotOptimize (lv2.outLeft()[0]);
    }
    setRtCounter (state, block, rate);
}

// The VST3 bundle through JUCE's VST3 hosting, as a JUCE-based DAW loads it.
void hostedVst3 (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, KWT7_VST3_BUNDLE);
    juce::String error;
    auto plugin = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found[0], rate, block, error);
    if (plugin == nullptr)
    {
        state.SkipWithError ("the VST3 bundle did not load");
        return;
    }
    plugin->setRateAndBufferSizeDetails (rate, block);
    plugin->prepareToPlay (rate, block);
    for (auto* parameter : plugin->getParameters())
    {
        if (parameter->getName (64) == "Threshold")
            parameter->setValueNotifyingHost (0.6f);
        if (parameter->getName (64) == "Time Constant")
            parameter->setValueNotifyingHost (0.8f);
    }

    const Programme programme (rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + (size_t) block > programme.left.size())
            at = 0;
        buffer.copyFrom (0, 0, programme.left.data() + at, block);
        buffer.copyFrom (1, 0, programme.right.data() + at, block);
        plugin->processBlock (buffer, midi);
        at += (size_t) block;
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    setRtCounter (state, block, rate);
    plugin->releaseResources();
}

// The engine alone at the same settings, fed the same programme in double precision.
void engineAlone (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int block = (int) state.range (1);
    auto engine = std::make_unique<greylag::Engine>();
    engine->prepare (rate);
    greylag::Params params;
    params.active = true;
    params.setParam (greylag::paramId::threshold, 0.6, rate);
    params.setParam (greylag::paramId::timeConstant, 0.8, rate);
    const Programme programme (rate);
    std::vector<double> left ((size_t) block), right ((size_t) block), outL ((size_t) block), outR ((size_t) block);
    size_t at = 0;
    for (auto _ : state)
    {
        if (at + (size_t) block > programme.left.size())
            at = 0;
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = programme.left[at + (size_t) i];
            right[(size_t) i] = programme.right[at + (size_t) i];
        }
        engine->process (left.data(), right.data(), outL.data(), outR.data(), block, params, 1.0, 1.0, nullptr,
                         nullptr);
        at += (size_t) block;
        benchmark::DoNotOptimize (outL.data());
    }
    setRtCounter (state, block, rate);
}

void rates (benchmark::internal::Benchmark* b)
{
    for (const int rate : { 44100, 48000, 96000, 192000, 384000 })
        for (const int block : { 64, 512 })
            b->Args ({ rate, block });
}
} // namespace

BENCHMARK (hostedLv2)->Apply (rates)->MinTime (1.0);
BENCHMARK (hostedVst3)->Apply (rates)->MinTime (1.0);
BENCHMARK (engineAlone)->Apply (rates)->MinTime (1.0);
