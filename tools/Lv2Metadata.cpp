// Writes the LV2 bundle's metadata from the processor itself, run after every build of the bundle:
//   kwt7_lv2_metadata BUNDLE_DIR
// manifest.ttl, dsp.ttl (the plug-in and its ports, in the order of client/lv2/Lv2Ports.h),
// ui.ttl (the editor as an X11 UI) and presets.ttl (the factory programs, as port values).

#include <client/lv2/Lv2Ports.h>

#include <client/hw/processor/HwProcessor.h>

#include <cstdio>
#include <memory>

namespace
{
using kelderwick::hw::ParamSpec;
using namespace kelderwick::lv2;

// Every generated file starts with this same block, so each one parses as Turtle on its own.
const char* prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                       "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                       "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                       "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

// Formats with nine significant digits and adds ".0" when the text has neither a point nor an
// exponent, so 1 becomes "1.0", while 0.5 and 1e-05 stay as they are.
juce::String number (double v)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.9g", v);
    juce::String s (text);
    // A Turtle decimal needs its point.
    return s.containsAnyOf (".e") ? s : s + ".0";
}

// Backslashes are escaped before quotes, so the backslashes added in front of quotes are not
// doubled.
juce::String quoted (const juce::String& s)
{
    return "\"" + s.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Only spaces are percent-encoded; every other character goes into the IRI as it stands.
juce::String iri (const juce::String& s)
{
    return "<" + s.replace (" ", "%20") + ">";
}

// Units other than these three give an empty string, and parameterPort then writes no units:unit.
juce::String unitOf (const ParamSpec& spec)
{
    if (spec.unit == "dB")
        return "units:db";
    if (spec.unit == "Hz")
        return "units:hz";
    if (spec.unit == "%")
        return "units:pc";
    return {};
}

// Builds one port as a Turtle blank node: the constructor writes its type, index, symbol and name,
// each call to with adds a "predicate object" statement after a semicolon, and done closes the
// bracket.
struct PortText
{
    juce::String text;

    PortText (const juce::String& kinds, uint32_t index, const juce::String& symbol, const juce::String& name)
    {
        text << "\t[\n\t\ta " << kinds << " ;\n\t\tlv2:index " << (int) index << " ;\n\t\tlv2:symbol "
             << quoted (symbol) << " ;\n\t\tlv2:name " << quoted (name);
    }

    PortText& with (const juce::String& predicate, const juce::String& object)
    {
        text << " ;\n\t\t" << predicate << " " << object;
        return *this;
    }

    // Writes the default first, then the minimum and maximum, all as Turtle decimals through
    // number.
    PortText& range (double low, double high, double fallback)
    {
        return with ("lv2:default", number (fallback))
            .with ("lv2:minimum", number (low))
            .with ("lv2:maximum", number (high));
    }

    juce::String done() const { return text + "\n\t]"; }
};

juce::String scalePoint (const juce::String& label, double value)
{
    return "[ rdfs:label " + quoted (label) + " ; rdf:value " + number (value) + " ]";
}

// Choices become an integer enumeration over 0 .. n - 1 with one scale point per label; toggles
// become 0 or 1; any other parameter takes its range from rangeFor, an optional unit and, when
// minText is set, a scale point labelling the range's start.
juce::String parameterPort (uint32_t index, const ParamSpec& spec)
{
    PortText port ("lv2:InputPort , lv2:ControlPort", index, spec.id, spec.name);
    if (spec.help.isNotEmpty())
        port.with ("rdfs:comment", quoted (spec.help));

    if (spec.kind == ParamSpec::choice)
    {
        juce::StringArray points;
        for (int i = 0; i < spec.choices.size(); ++i)
            points.add (scalePoint (spec.choices[i], i));
        // The default goes out unrounded, taken as a choice index.
        return port.range (0, spec.choices.size() - 1, spec.defaultValue)
            .with ("lv2:portProperty", "lv2:integer , lv2:enumeration")
            .with ("lv2:scalePoint", points.joinIntoString (" , "))
            .done();
    }
    if (spec.kind == ParamSpec::toggle)
        return port.range (0, 1, spec.defaultValue >= 0.5f ? 1 : 0).with ("lv2:portProperty", "lv2:toggled").done();

    const auto range = kelderwick::hw::rangeFor (spec);
    port.range (range.start, range.end, spec.defaultValue);
    if (const auto unit = unitOf (spec); unit.isNotEmpty())
        port.with ("units:unit", unit);
    if (spec.minText.isNotEmpty())
        port.with ("lv2:scalePoint", scalePoint (spec.minText, range.start));
    return port.done();
}

juce::String dspTtl (const kelderwick::hw::Processor& processor)
{
    // Minor and micro version come from the second and third dot-separated parts: "1.4.2" gives
    // minor 4 and micro 2; a missing part reads as an empty string, and so as 0.
    const auto& product = processor.getSpec().product;
    const auto version = juce::StringArray::fromTokens (product.version, ".", "");

    juce::StringArray ports;
    // Each port's index comes from the constants in Lv2Ports.h, not from its place in this list.
    ports.add (PortText ("lv2:InputPort , lv2:AudioPort", audioInLeft, "in_left", "Left In").done());
    ports.add (PortText ("lv2:InputPort , lv2:AudioPort", audioInRight, "in_right", "Right In").done());
    ports.add (PortText ("lv2:OutputPort , lv2:AudioPort", audioOutLeft, "out_left", "Left Out").done());
    ports.add (PortText ("lv2:OutputPort , lv2:AudioPort", audioOutRight, "out_right", "Right Out").done());
    // The one MIDI atom input, designated as the plug-in's control port.
    ports.add (PortText ("lv2:InputPort , atom:AtomPort", events, "events", "MIDI In")
                   .with ("atom:bufferType", "atom:Sequence")
                   .with ("atom:supports", "midi:MidiEvent")
                   .with ("lv2:designation", "lv2:control")
                   .done());
    // Reports the latency to the host in frames and is hidden from generic UIs.
    ports.add (PortText ("lv2:OutputPort , lv2:ControlPort", latency, "latency", "Latency")
                   .with ("lv2:designation", "lv2:latency")
                   .with ("lv2:portProperty", "lv2:reportsLatency , lv2:integer , pprops:notOnGUI")
                   .with ("units:unit", "units:frame")
                   .done());
    ports.add (PortText ("lv2:InputPort , lv2:ControlPort", freeWheeling, "freeWheeling", "Free Wheeling")
                   .range (0, 1, 0)
                   .with ("lv2:designation", "lv2:freeWheeling")
                   .with ("lv2:portProperty", "lv2:toggled , pprops:notOnGUI")
                   .done());
    ports.add (PortText ("lv2:InputPort , lv2:ControlPort", enabled, "enabled", "Enabled")
                   .range (0, 1, 1)
                   .with ("lv2:designation", "lv2:enabled")
                   .with ("lv2:portProperty", "lv2:toggled")
                   .done());
    // Meter outputs read in dB over each meter's own range, with 0 as the default.
    for (const auto& meter : meterPorts)
        ports.add (PortText ("lv2:OutputPort , lv2:ControlPort", meter.index, meter.symbol, meter.name)
                       .range (meter.minimumDb, meter.maximumDb, 0)
                       .with ("units:unit", "units:db")
                       .done());

    // Parameters take consecutive indexes from firstParameter in the spec's order; uiTtl counts
    // them the same way, so the two must stay in step.
    uint32_t index = firstParameter;
    for (const auto& spec : processor.getSpec().params)
        ports.add (parameterPort (index++, spec));

    // The bypass is described as a toggle spec so it goes through parameterPort like the others,
    // taking the index after the last parameter; its name is limited to 64 characters.
    ParamSpec bypass;
    bypass.id = kelderwick::hw::bypassId;
    bypass.name = processor.getBypassParameter()->getName (64);
    bypass.kind = ParamSpec::toggle;
    bypass.defaultValue = processor.getBypassParameter()->getDefaultValue();
    ports.add (parameterPort (index, bypass));

    // The plug-in names its UI by uiUri, the same IRI that ui.ttl describes.
    juce::String text (prefixes);
    text << iri (pluginUri) << "\n"
         << "\ta lv2:Plugin , lv2:LimiterPlugin , doap:Project ;\n"
         << "\tdoap:name " << quoted (product.fullName) << " ;\n"
         << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " << quoted (KWT7_COMPANY_NAME)
         << " ;\n\t\tfoaf:homepage <" << KWT7_COMPANY_WEBSITE << ">\n\t] ;\n"
         << "\tdoap:release [\n\t\tdoap:revision " << quoted (product.version) << "\n\t] ;\n"
         << "\tlv2:minorVersion " << version[1].getIntValue() << " ;\n"
         << "\tlv2:microVersion " << version[2].getIntValue() << " ;\n"
         << "\tlv2:requiredFeature urid:map ;\n"
         << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufsz:boundedBlockLength ;\n"
         << "\topts:supportedOption bufsz:maxBlockLength ;\n"
         << "\tlv2:extensionData state:interface ;\n"
         << "\tui:ui " << iri (uiUri) << " ;\n"
         << "\tlv2:port\n"
         << ports.joinIntoString (" ,\n") << " .\n";
    return text;
}

juce::String presetsTtl (const kelderwick::hw::Processor& processor)
{
    const auto& spec = processor.getSpec();
    juce::String text (prefixes);
    // Preset IRIs are the prefix plus the preset's position, the same ones manifestTtl lists, so
    // both functions read spec.presets in the same order.
    for (size_t p = 0; p < spec.presets.size(); ++p)
    {
        const auto& preset = spec.presets[p];
        juce::StringArray values;
        for (const auto& param : spec.params)
        {
            // Every parameter gets a value: the spec default unless the preset names it; if a
            // preset names an id twice, the last one wins, and ids that match no parameter are
            // dropped. The bypass has no entry.
            float value = param.defaultValue;
            for (const auto& [id, v] : preset.values)
                if (id == param.id)
                    value = v;
            values.add ("\t[\n\t\tlv2:symbol " + quoted (param.id) + " ;\n\t\tpset:value " + number (value) + "\n\t]");
        }
        text << iri (factoryPresetUriPrefix + juce::String ((int) p)) << "\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo " << iri (pluginUri) << " ;\n"
             << "\trdfs:label " << quoted (preset.name) << " ;\n"
             << "\tlv2:port\n"
             << values.joinIntoString (" ,\n") << " .\n\n";
    }
    return text;
}

juce::String uiTtl (const kelderwick::hw::Processor& processor)
{
    juce::StringArray notifications;
    uint32_t index = firstParameter;
    // One notification per parameter plus one for the bypass, over the same indexes dspTtl gives
    // them.
    const auto count = (uint32_t) processor.getSpec().params.size() + 1;
    for (uint32_t i = 0; i < count; ++i)
        notifications.add ("\t[\n\t\tui:plugin " + iri (pluginUri) + " ;\n\t\tui:portIndex " +
                           juce::String ((int) (index + i)) + " ;\n\t\tui:protocol ui:floatProtocol\n\t]");

    juce::String text (prefixes);
    text << iri (uiUri) << "\n"
         << "\ta ui:X11UI ;\n"
         << "\tlv2:binary " << iri (binaryName) << " ;\n"
         << "\tlv2:requiredFeature ui:idleInterface , ui:parent , urid:map , "
            "<http://lv2plug.in/ns/ext/instance-access> ;\n"
         << "\tlv2:optionalFeature ui:resize , ui:touch , opts:options ;\n"
         << "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
         << "\topts:supportedOption ui:scaleFactor ;\n"
         << "\tui:portNotification\n"
         << notifications.joinIntoString (" ,\n") << " .\n";
    return text;
}

juce::String manifestTtl (const kelderwick::hw::Processor& processor)
{
    // Points hosts at the other three files through rdfs:seeAlso and lists every preset, so they
    // are found from the manifest alone.
    juce::String text (prefixes);
    text << iri (pluginUri) << "\n"
         << "\ta lv2:Plugin ;\n"
         << "\tlv2:binary " << iri (binaryName) << " ;\n"
         << "\trdfs:seeAlso <dsp.ttl> .\n\n"
         << iri (uiUri) << "\n"
         << "\ta ui:X11UI ;\n"
         << "\tui:binary " << iri (binaryName) << " ;\n"
         << "\trdfs:seeAlso <ui.ttl> .\n";
    for (size_t p = 0; p < processor.getSpec().presets.size(); ++p)
        text << "\n"
             << iri (factoryPresetUriPrefix + juce::String ((int) p)) << "\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo " << iri (pluginUri) << " ;\n"
             << "\trdfs:seeAlso <presets.ttl> .\n";
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: kwt7_lv2_metadata BUNDLE_DIR\n");
        return 2;
    }

    // JUCE is initialised before the processor is created, and the initialiser shuts it down when
    // main returns.
    const juce::ScopedJuceInitialiser_GUI juce;
    // The processor that createPluginFilter returns is taken as an hw::Processor and owned by the
    // unique_ptr.
    std::unique_ptr<kelderwick::hw::Processor> processor (
        static_cast<kelderwick::hw::Processor*> (createPluginFilter()));
    // A relative BUNDLE_DIR is resolved from the working directory; an absolute one is used as it
    // stands.
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // The writes short-circuit: the first failure stops the rest, and files already written stay
    // in place.
    const bool written = bundle.createDirectory() &&
                         bundle.getChildFile ("manifest.ttl").replaceWithText (manifestTtl (*processor)) &&
                         bundle.getChildFile ("dsp.ttl").replaceWithText (dspTtl (*processor)) &&
                         bundle.getChildFile ("ui.ttl").replaceWithText (uiTtl (*processor)) &&
                         bundle.getChildFile ("presets.ttl").replaceWithText (presetsTtl (*processor));
    // Exit status 1 for a failed write, beside 2 for wrong usage.
    if (! written)
    {
        std::fprintf (stderr, "kwt7_lv2_metadata: cannot write the metadata in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
