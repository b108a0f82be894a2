// Loads the built LV2 bundle through lilv, as LV2 hosts do: what the host reads from the bundle's
// metadata, and what the plug-in does through its ports, its MIDI input and its state. This program
// is a host: it does not link the plug-in's code.

#include "../support/HostedBundles.h"
#include "../support/RealtimeGuard.h"

#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace
{
using kwt7::test::Lv2Instance;
using kwt7::test::Lv2World;
using namespace std::chrono_literals;

// Every instance in these tests runs 512-sample blocks at 48 kHz.
constexpr double rate = 48000.0;
constexpr int block = 512;

// One period is 48 samples at this rate, so a run that continues n across blocks keeps the phase.
float sineAt (float amplitude, long long n)
{
    return amplitude * (float) std::sin (2.0 * std::numbers::pi * 1000.0 * (double) n / rate);
}

// The peak of the second half of a run of a 1 kHz sine, once the limiter has settled.
float settledPeak (Lv2Instance& lv2, float amplitude, int blocks)
{
    std::vector<float> left (block), right (block);
    float peak = 0.0f;
    // Each call restarts the sine at sample 0 and feeds it to both channels, and only the left
    // output is measured.
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
            left[(size_t) i] = right[(size_t) i] = sineAt (amplitude, (long long) b * block + i);
        lv2.run (left.data(), right.data());
        // Only blocks past the midpoint count: with 40 blocks that is blocks 21 to 39, 9728
        // samples or about 0.2 s.
        if (b > blocks / 2)
            for (int i = 0; i < block; ++i)
                peak = std::max (peak, std::abs (lv2.outLeft()[i]));
    }
    return peak;
}

void runSilence (Lv2Instance& lv2, int blocks)
{
    // Runs blocks without signal, so the plug-in still sees run calls.
    const std::vector<float> silence (block, 0.0f);
    for (int b = 0; b < blocks; ++b)
        lv2.run (silence.data(), silence.data());
}

juce::String text (const LilvNode* node)
{
    // A null node gives an empty string, so a missing metadata value fails the comparison instead
    // of dereferencing null.
    return node != nullptr ? juce::String::fromUTF8 (lilv_node_as_string (node)) : juce::String();
}

// The prefixes for the Turtle that stateWith writes.
const char* const statePrefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                                  "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n";

// The processor's state document a saved state holds: lilv writes the blob as base64.
std::unique_ptr<juce::XmlElement> savedDocument (Lv2Instance& lv2, const LilvState* state)
{
    // The string lilv returns is copied into a juce::String before lilv_free releases it.
    char* written =
        lilv_state_to_string (lv2.lv2.world, &lv2.mapFeature, &lv2.unmapFeature, state, "urn:kwt7:saved", nullptr);
    const juce::String turtle (written);
    lilv_free (written);
    // The blob's literal follows the first "#state>" predicate, which is the key stateWith writes.
    const auto value =
        turtle.fromFirstOccurrenceOf ("#state>", false, false).fromFirstOccurrenceOf ("\"", false, false);
    // Trimming leading quotes also copes with a triple-quoted literal. The whitespace is stripped
    // because the base64 may be split across lines.
    const auto base64 =
        value.trimCharactersAtStart ("\"").upToFirstOccurrenceOf ("\"", false, false).removeCharacters (" \t\r\n");
    juce::MemoryOutputStream blob;
    // Invalid base64 gives null here. getXmlFromBinary also yields null for a blob that is not in
    // the form copyXmlToBinary writes.
    if (! juce::Base64::convertFromBase64 (blob, base64))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getDataSize());
}

// A state as a host would have saved it: the processor's document and the given port values.
LilvState* stateWith (Lv2Instance& lv2, const juce::String& document, const std::map<juce::String, float>& ports)
{
    juce::MemoryBlock blob;
    // The document is wrapped by copyXmlToBinary, the form savedDocument unwraps, then encoded as
    // base64.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (document), blob);
    juce::MemoryOutputStream base64;
    juce::Base64::convertToBase64 (base64, blob.getData(), blob.getSize());

    juce::StringArray portValues;
    for (const auto& [symbol, value] : ports)
        portValues.add ("[ lv2:symbol \"" + symbol + "\" ; pset:value " + juce::String (value, 3) + " ]");
    juce::String turtle (statePrefixes);
    turtle << "<urn:kwt7:made> a pset:Preset ;\n\tlv2:appliesTo <" << KWT7_LV2_URI << "> ;\n";
    // lv2:port is written only when there are ports, so an empty map gives a state holding the
    // blob alone.
    if (! portValues.isEmpty())
        turtle << "\tlv2:port " << portValues.joinIntoString (" , ") << " ;\n";
    // The blob sits under the plug-in URI's #state key as an xsd:base64Binary literal.
    turtle << "\tstate:state [ <" << KWT7_LV2_URI << "#state> \"" << base64.toString() << "\"^^xsd:base64Binary ] .\n";
    // The caller owns the result and frees it with lilv_state_free. A null result means lilv could
    // not parse the Turtle.
    return lilv_state_new_from_string (lv2.lv2.world, &lv2.mapFeature, turtle.toRawUTF8());
}

// A state saved by one host read back by another, as a session file is reopened.
LilvState* reopened (Lv2Instance& from, const LilvState* state, Lv2Instance& into)
{
    char* written =
        lilv_state_to_string (from.lv2.world, &from.mapFeature, &from.unmapFeature, state, "urn:kwt7:saved", nullptr);
    // Parsed in the second instance's world with its own URID map, as a new host process would
    // read it.
    auto* read = lilv_state_new_from_string (into.lv2.world, &into.mapFeature, written);
    lilv_free (written);
    return read;
}

// Returns the first PARAM child whose id matches, or an empty string when none does. getFloatValue
// reads that empty string as 0.
juce::String paramValue (const juce::XmlElement& document, const juce::String& id)
{
    for (auto* param : document.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getStringAttribute ("value");
    return {};
}

// A control port's symbol, its range and default, and its unit URI, which is null for unitless
// ports.
struct ControlPort
{
    const char* symbol;
    float minimum, maximum, fallback;
    const char* unit;
};

// Every parameter's port as its id, in the order of the processor's parameters.
const ControlPort controlPorts[] = {
    { "inputGain", -84.0f, 12.0f, -6.0f, LV2_UNITS__db },  { "threshold", 0.0f, 10.0f, 0.0f, nullptr },
    { "timeConstant", 0.0f, 5.0f, 0.0f, nullptr },         { "mix", 0.0f, 100.0f, 100.0f, LV2_UNITS__pc },
    { "output", -20.0f, 20.0f, 0.0f, LV2_UNITS__db },      { "scFilter", 0.0f, 1000.0f, 0.0f, LV2_UNITS__hz },
    { "dcThreshold", 0.0f, 100.0f, 50.0f, LV2_UNITS__pc }, { "bypass", 0.0f, 1.0f, 0.0f, nullptr },
};
} // namespace

TEST (Lv2Host, DescribesThePlugin)
{
    Lv2World lv2;
    // The failure message names the bundle path that was searched.
    ASSERT_NE (lv2.plugin, nullptr) << kwt7::test::lv2BundlePath();
    auto* world = lv2.world;
    const auto* plugin = lv2.plugin;

    auto* name = lilv_plugin_get_name (plugin);
    EXPECT_EQ (text (name), "KW-T7 Tube Bus Limiter");
    lilv_node_free (name);
    auto* typeKey = lilv_new_uri (world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    auto* limiterClass = lilv_new_uri (world, LV2_CORE__LimiterPlugin);
    auto* types = lilv_plugin_get_value (plugin, typeKey);
    EXPECT_TRUE (lilv_nodes_contains (types, limiterClass));
    lilv_nodes_free (types);
    lilv_node_free (limiterClass);
    lilv_node_free (typeKey);

    // The release's revision hangs off a blank node: doap:release [ doap:revision "..." ].
    auto* releaseKey = lilv_new_uri (world, "http://usefulinc.com/ns/doap#release");
    auto* revisionKey = lilv_new_uri (world, "http://usefulinc.com/ns/doap#revision");
    auto* releases = lilv_plugin_get_value (plugin, releaseKey);
    ASSERT_EQ (lilv_nodes_size (releases), 1u);
    // The revision is looked up on the release's blank node, not on the plug-in.
    auto* revision = lilv_world_get (world, lilv_nodes_get_first (releases), revisionKey, nullptr);
    EXPECT_EQ (text (revision), KWT7_VERSION);
    lilv_node_free (revision);
    lilv_nodes_free (releases);
    lilv_node_free (revisionKey);
    lilv_node_free (releaseKey);

    auto* unitKey = lilv_new_uri (world, LV2_UNITS__unit);
    for (const auto& expected : controlPorts)
    {
        SCOPED_TRACE (expected.symbol);
        auto* symbol = lilv_new_string (world, expected.symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);
        LilvNode *fallback = nullptr, *minimum = nullptr, *maximum = nullptr;
        // lilv allocates the three nodes, and they are freed once compared.
        lilv_port_get_range (plugin, port, &fallback, &minimum, &maximum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), expected.minimum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), expected.maximum);
        EXPECT_FLOAT_EQ (lilv_node_as_float (fallback), expected.fallback);
        lilv_node_free (fallback);
        lilv_node_free (minimum);
        lilv_node_free (maximum);

        auto* units = lilv_port_get_value (plugin, port, unitKey);
        // Unitless ports compare against an empty string, which text gives for a null node.
        EXPECT_EQ (text (lilv_nodes_get_first (units)), juce::String (expected.unit != nullptr ? expected.unit : ""));
        lilv_nodes_free (units);
    }
    lilv_node_free (unitKey);

    // The port pointer belongs to the plug-in, so only the symbol node is freed.
    const auto portWith = [&] (const char* symbolText)
    {
        auto* symbol = lilv_new_string (world, symbolText);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, symbol);
        lilv_node_free (symbol);
        return port;
    };
    const auto hasProperty = [&] (const char* symbolText, const char* property)
    {
        auto* node = lilv_new_uri (world, property);
        const bool has = lilv_port_has_property (plugin, portWith (symbolText), node);
        lilv_node_free (node);
        return has;
    };
    EXPECT_TRUE (hasProperty ("timeConstant", LV2_CORE__integer));
    EXPECT_TRUE (hasProperty ("timeConstant", LV2_CORE__enumeration));
    EXPECT_TRUE (hasProperty ("bypass", LV2_CORE__toggled));
    // The latency port must be marked as reporting latency.
    EXPECT_TRUE (hasProperty ("latency", LV2_CORE__reportsLatency));

    auto* points = lilv_port_get_scale_points (plugin, portWith ("timeConstant"));
    juce::StringArray labels;
    LILV_FOREACH (scale_points, i, points)
    {
        const auto* point = lilv_scale_points_get (points, i);
        labels.add (text (lilv_scale_point_get_label (point)) + "=" +
                    juce::String (lilv_node_as_float (lilv_scale_point_get_value (point))));
    }
    lilv_scale_points_free (points);
    // Sorting removes any dependence on lilv's iteration order. The labels 1 to 6 carry the values
    // 0 to 5.
    labels.sort (false);
    EXPECT_EQ (labels.joinIntoString (" "), "1=0 2=1 3=2 4=3 5=4 6=5");

    // One UI, the editor in the host's X11 window.
    auto* uis = lilv_plugin_get_uis (plugin);
    // Exactly one UI, and it must be an X11 UI.
    ASSERT_EQ (lilv_uis_size (uis), 1u);
    auto* x11 = lilv_new_uri (world, LV2_UI__X11UI);
    EXPECT_TRUE (lilv_ui_is_a (lilv_uis_get (uis, lilv_uis_begin (uis)), x11));
    lilv_node_free (x11);
    lilv_uis_free (uis);

    // The host's own switches are found by their designations.
    for (const auto& [designation, symbol] :
         { std::pair { LV2_CORE_PREFIX "enabled", "enabled" }, std::pair { LV2_CORE__freeWheeling, "freeWheeling" },
           std::pair { LV2_CORE__latency, "latency" }, std::pair { LV2_CORE__control, "events" } })
    {
        // Input ports are searched first, then outputs, so an output port such as latency is found
        // too.
        auto* designationNode = lilv_new_uri (world, designation);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        auto* outputClass = lilv_new_uri (world, LV2_CORE__OutputPort);
        const auto* port = lilv_plugin_get_port_by_designation (plugin, inputClass, designationNode);
        if (port == nullptr)
            port = lilv_plugin_get_port_by_designation (plugin, outputClass, designationNode);
        ASSERT_NE (port, nullptr) << designation;
        EXPECT_EQ (text (lilv_port_get_symbol (plugin, port)), symbol);
        lilv_node_free (outputClass);
        lilv_node_free (inputClass);
        lilv_node_free (designationNode);
    }
}

TEST (Lv2Host, FactoryPresetHoldsEveryParameterAtItsDefault)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok());
    auto* presetClass = lilv_new_uri (lv2.lv2.world, LV2_PRESETS__Preset);
    auto* presets = lilv_plugin_get_related (lv2.lv2.plugin, presetClass);
    ASSERT_EQ (lilv_nodes_size (presets), 1u);
    const auto* preset = lilv_nodes_get_first (presets);
    // The preset's data is loaded into the world before lilv builds a state from it.
    lilv_world_load_resource (lv2.lv2.world, preset);

    auto* state = lilv_state_new_from_world (lv2.lv2.world, &lv2.mapFeature, preset);
    ASSERT_NE (state, nullptr);
    EXPECT_STREQ (lilv_state_get_label (state), "Init");
    lv2.setParameter ("threshold", 7.0f);
    lv2.setParameter ("inputGain", 3.0f);
    // Two ports were first moved off their defaults, so the restore has to bring them back.
    lv2.restoreState (state);
    for (const auto& expected : controlPorts)
        if (juce::String (expected.symbol) != "bypass")
            EXPECT_FLOAT_EQ (lv2.control (expected.symbol), expected.fallback) << expected.symbol;

    lilv_state_free (state);
    lilv_nodes_free (presets);
    lilv_node_free (presetClass);
}

TEST (Lv2Host, ThresholdPortLimits)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok()) << kwt7::test::lv2BundlePath();
    // threshold starts at its default 0, so the first run measures the open peak.
    const float open = settledPeak (lv2, 0.5f, 40);
    lv2.setParameter ("threshold", 10.0f);
    const float limited = settledPeak (lv2, 0.5f, 40);
    EXPECT_GT (open, 0.3f);
    // Threshold 10 cuts the settled peak by more than 10 dB.
    EXPECT_LT (20.0f * std::log10 (limited / open), -10.0f);
    EXPECT_LT (lv2.control ("gainReduction"), -10.0f);
    // inputLevel reads the input peak in dB: 20·log10(0.5) ≈ −6.02.
    EXPECT_NEAR (lv2.control ("inputLevel"), 20.0f * std::log10 (0.5f), 0.1f);
}

TEST (Lv2Host, ReportsItsLatencyAndDelaysAnImpulseByIt)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok());
    // Four silent blocks run before the latency output port is read.
    runSilence (lv2, 4);
    EXPECT_EQ (lv2.control ("latency"), 64.0f);

    std::vector<float> impulse (block, 0.0f), silence (block, 0.0f);
    impulse[0] = 0.5f;
    lv2.run (impulse.data(), impulse.data());
    int loudest = 0;
    // loudest starts at 0 and only a strictly larger sample replaces it, so ties keep the earlier
    // index. The impulse at sample 0 must come out 64 samples later, matching the reported
    // latency.
    for (int i = 1; i < block; ++i)
        if (std::abs (lv2.outLeft()[i]) > std::abs (lv2.outLeft()[loudest]))
            loudest = i;
    EXPECT_EQ (loudest, 64);
}

TEST (Lv2Host, BypassPortCrossfadesToTheAlignedInput)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok());
    lv2.setParameter ("threshold", 10.0f);
    settledPeak (lv2, 0.5f, 20);

    lv2.setParameter ("bypass", 1.0f);
    std::vector<float> left (block), right (block);
    // settledPeak covered samples 0 to 20·512 − 1, so starting here continues the sine's phase.
    const long long start = 20LL * block;
    for (int i = 0; i < block; ++i)
        left[(size_t) i] = right[(size_t) i] = sineAt (0.5f, start + i);
    lv2.run (left.data(), right.data());

    // No step: the limited signal fades into the dry one (a 1 kHz sine of 0.5 moves by at most
    // 0.066 a sample), which after the 5 ms fade is the input 64 samples late.
    const float* out = lv2.outLeft();
    for (int i = 1; i < block; ++i)
        EXPECT_LT (std::abs (out[i] - out[i - 1]), 0.07f) << i;
    // Sample 300 is past the 5 ms fade of 240 samples at 48 kHz.
    for (int i = 300; i < block; ++i)
        EXPECT_NEAR (out[i], sineAt (0.5f, start + i - 64), 1e-5f) << i;
}

TEST (Lv2Host, EnabledPortBypassesLikeTheBypassPort)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok());
    lv2.setParameter ("threshold", 10.0f);
    const float limited = settledPeak (lv2, 0.5f, 20);
    lv2.control ("enabled") = 0.0f;
    // With enabled at 0 the settled peak is the dry input's 0.5.
    EXPECT_NEAR (settledPeak (lv2, 0.5f, 20), 0.5f, 1e-3f);
    lv2.control ("enabled") = 1.0f;
    EXPECT_NEAR (settledPeak (lv2, 0.5f, 20), limited, 1e-3f);
}

TEST (Lv2Host, RunNeitherAllocatesNorLocks)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok());
    // A few blocks before measuring let the plug-in make its one-time allocations.
    settledPeak (lv2, 0.5f, 4);
    std::vector<float> left (block), right (block);
    for (int i = 0; i < block; ++i)
        left[(size_t) i] = right[(size_t) i] = sineAt (0.5f, i);

    int allocations = 0, locks = 0;
    for (int b = 0; b < 20; ++b)
    {
        // Each kind of input a host hands over: moved ports, MIDI, the switches.
        lv2.setParameter ("threshold", (float) (b % 10));
        // The values change every block: threshold runs 0 to 9, timeConstant 0 to 5, bypass turns
        // on when b % 7 is 3 and freeWheeling when b % 5 is 2. The MIDI is a channel-1 controller
        // 20 and a note-on, with a controller value of at most 95.
        lv2.setParameter ("timeConstant", (float) (b % 6));
        lv2.setParameter ("bypass", b % 7 == 3 ? 1.0f : 0.0f);
        lv2.control ("freeWheeling") = b % 5 == 2 ? 1.0f : 0.0f;
        lv2.sendMidi ({ { 0xB0, 20, (uint8_t) (b * 5) }, { 0x90, 60, 100 } });
        // The guard covers only run, not the port and MIDI changes made before it.
        kwt7::test::RealtimeGuard guard;
        lv2.run (left.data(), right.data());
        allocations += guard.allocations();
        locks += guard.locks();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
}

TEST (Lv2Host, StateRoundTripKeepsPortsBlobAndSound)
{
    Lv2Instance first (rate, block);
    ASSERT_TRUE (first.ok());
    // This state holds no ports, only a MIDI mapping and a view setting, which the round trip must
    // keep.
    auto* made = stateWith (first,
                            "<Tamberlo><MIDI_MAPPINGS><MAP cc='20' ch='1' param='mix'/></MIDI_MAPPINGS>"
                            "<HW_VIEW strip='1'/></Tamberlo>",
                            {});
    ASSERT_NE (made, nullptr);
    first.restoreState (made);
    lilv_state_free (made);
    first.setParameter ("threshold", 8.0f);
    first.setParameter ("timeConstant", 3.0f);
    first.setParameter ("mix", 60.0f);
    // A run after the port changes, before saving.
    settledPeak (first, 0.5f, 4);
    auto* saved = first.saveState();
    ASSERT_NE (saved, nullptr);

    // reference gets the same ports set directly, so equal settled peaks mean the restored
    // instance sounds the same.
    Lv2Instance second (rate, block), reference (rate, block);
    auto* session = reopened (first, saved, second);
    ASSERT_NE (session, nullptr);
    second.restoreState (session);
    lilv_state_free (session);
    EXPECT_EQ (second.control ("threshold"), 8.0f);
    EXPECT_EQ (second.control ("timeConstant"), 3.0f);
    EXPECT_EQ (second.control ("mix"), 60.0f);
    reference.setParameter ("threshold", 8.0f);
    reference.setParameter ("timeConstant", 3.0f);
    reference.setParameter ("mix", 60.0f);
    // settledPeak restarts the sine at sample 0 for both instances, so they see identical input.
    EXPECT_FLOAT_EQ (settledPeak (second, 0.5f, 30), settledPeak (reference, 0.5f, 30));

    auto* again = second.saveState();
    const auto document = savedDocument (second, again);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (paramValue (*document, "threshold").getFloatValue(), 8.0f);
    ASSERT_NE (document->getChildByName ("MIDI_MAPPINGS"), nullptr);
    // The mapping comes back exactly as written, with attributes in their original order.
    EXPECT_EQ (document->getChildByName ("MIDI_MAPPINGS")
                   ->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<MIDI_MAPPINGS><MAP cc=\"20\" ch=\"1\" param=\"mix\"/></MIDI_MAPPINGS>");
    ASSERT_NE (document->getChildByName ("HW_VIEW"), nullptr);
    EXPECT_EQ (document->getChildByName ("HW_VIEW")->getStringAttribute ("strip"), "1");
    lilv_state_free (again);
    lilv_state_free (saved);
}

// A host restores the ports' values along with the blob; where the two disagree the ports win,
// even when a port's value is the one it held before.
TEST (Lv2Host, RestoredPortsWinOverTheBlob)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok());
    lv2.setParameter ("threshold", 2.0f);
    // Silent blocks after the change, before the state is restored over it.
    runSilence (lv2, 2);
    // The blob says threshold 8 while the port says 2. mix is in the blob at 40 but has no port
    // entry.
    auto* made = stateWith (lv2, "<Tamberlo><PARAM id='threshold' value='8'/><PARAM id='mix' value='40'/></Tamberlo>",
                            { { "threshold", 2.0f } });
    ASSERT_NE (made, nullptr);
    lv2.restoreState (made);
    lilv_state_free (made);
    runSilence (lv2, 2);

    auto* saved = lv2.saveState();
    const auto document = savedDocument (lv2, saved);
    ASSERT_NE (document, nullptr);
    // The port's 2 wins over the blob's 8.
    EXPECT_EQ (paramValue (*document, "threshold").getFloatValue(), 2.0f);
    // A port the state does not hold keeps the host's value too.
    EXPECT_EQ (paramValue (*document, "mix").getFloatValue(), 100.0f);
    lilv_state_free (saved);
}

TEST (Lv2Host, MidiLearnWorksThroughTheEventPort)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok());
    // Maps controller 20 on channel 1 to threshold.
    auto* made = stateWith (
        lv2, "<Tamberlo><MIDI_MAPPINGS><MAP cc='20' ch='1' param='threshold'/></MIDI_MAPPINGS></Tamberlo>", {});
    ASSERT_NE (made, nullptr);
    lv2.restoreState (made);
    lilv_state_free (made);
    const float open = settledPeak (lv2, 0.5f, 20);

    // The controller's value reaches the parameter on the plug-in's message thread.
    lv2.sendMidi ({ { 0xB0, 20, 127 } });
    // Thirty rounds of one block and a 10 ms sleep give the plug-in's message thread about 300 ms
    // to apply the value, which runs off the audio thread. A controller value of 127 is the top of
    // its range.
    for (int i = 0; i < 30; ++i)
    {
        settledPeak (lv2, 0.5f, 1);
        std::this_thread::sleep_for (10ms);
    }
    const float limited = settledPeak (lv2, 0.5f, 40);
    EXPECT_LT (20.0f * std::log10 (limited / open), -10.0f);
    // The port the host holds does not undo it.
    EXPECT_EQ (lv2.control ("threshold"), 0.0f);
}

TEST (Lv2Host, FreeWheelingRendersInTheRenderQuality)
{
    Lv2Instance lv2 (rate, block);
    ASSERT_TRUE (lv2.ok());
    // Different qualities for playing and for rendering, so the latency shows which one is in
    // force.
    auto* made =
        stateWith (lv2, "<Tamberlo><HW_SETTINGS playingQuality='standard' renderQuality='high'/></Tamberlo>", {});
    ASSERT_NE (made, nullptr);
    lv2.restoreState (made);
    lilv_state_free (made);

    // The latency follows within the processor's latency watch, ten times a second.
    const auto latencyAfterAWhile = [&]
    {
        // Thirty rounds with a 10 ms sleep each give the ten-a-second latency watch about three
        // chances to run.
        for (int i = 0; i < 30; ++i)
        {
            runSilence (lv2, 1);
            std::this_thread::sleep_for (10ms);
        }
        return lv2.control ("latency");
    };
    EXPECT_EQ (latencyAfterAWhile(), 64.0f);
    lv2.control ("freeWheeling") = 1.0f;
    // The render quality's latency applies while freewheeling, and 64 returns once freewheeling
    // stops.
    EXPECT_EQ (latencyAfterAWhile(), 112.0f);
    lv2.control ("freeWheeling") = 0.0f;
    EXPECT_EQ (latencyAfterAWhile(), 64.0f);
}
