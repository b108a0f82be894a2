#include "CliOptions.h"

#include <cmath>
#include <cstdlib>

namespace kelderwick::cli
{
namespace
{
    constexpr int maxBlockSize = 65536;

    ParsedCommand failure (const juce::String& sentence)
    {
        ParsedCommand c;
        c.kind = ParsedCommand::Kind::error;
        c.error = sentence;
        return c;
    }

    // The whole text must be one finite number.
    std::optional<double> numberIn (const juce::String& text)
    {
        const auto s = text.trim().toStdString();
        if (s.empty())
            return std::nullopt;
        char* end = nullptr;
        const double v = std::strtod (s.c_str(), &end);
        if (end != s.c_str() + s.size() || ! std::isfinite (v))
            return std::nullopt;
        return v;
    }

    // A choice is given by its label ("1" to "6"), the others by their value.
    std::optional<float> readValue (const hw::ParamSpec& spec, const juce::String& text)
    {
        if (spec.kind == hw::ParamSpec::choice)
        {
            const int index = spec.choices.indexOf (text.trim());
            if (index < 0)
                return std::nullopt;
            return (float) index;
        }
        const auto v = numberIn (text);
        if (! v || *v < spec.minValue || *v > spec.maxValue)
            return std::nullopt;
        return (float) *v;
    }

    juce::String rangeText (const hw::ParamSpec& spec)
    {
        if (spec.kind == hw::ParamSpec::choice)
            return "one of " + spec.choices.joinIntoString (", ");
        auto text = "from " + juce::String (spec.minValue) + " to " + juce::String (spec.maxValue);
        return spec.unit.isEmpty() ? text : text + " " + spec.unit;
    }

    const hw::ParamSpec* findParam (const std::vector<hw::ParamSpec>& params, const juce::String& id)
    {
        for (const auto& p : params)
            if (p.id == id)
                return &p;
        return nullptr;
    }
} // namespace

juce::String usage (const std::vector<hw::ParamSpec>& params)
{
    juce::String text;
    text << "usage: kwt7 render IN OUT [options]\n"
         << "\n"
         << "Renders IN (WAV or AIFF, mono or stereo) through the limiter into OUT (.wav: 32-bit float,\n"
         << ".aif or .aiff: 24-bit), lined up with the input.\n"
         << "\n"
         << "options, values in the parameter's own units:\n";
    for (const auto& p : params)
        text << "  --" << p.id.paddedRight (' ', 14) << rangeText (p) << "  (" << p.name << ")\n";
    text << "  --bypass        render with the limiter bypassed\n"
         << "  --block N       host block size, 1 to " << maxBlockSize << " (512)\n"
         << "  --keep-latency  keep the 64-sample processing delay instead of removing it\n";
    return text;
}

ParsedCommand parseCommand (const juce::StringArray& args, const std::vector<hw::ParamSpec>& params)
{
    if (args.isEmpty())
        return failure ("You need to give a command; run kwt7 --help to see how to use it.");

    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        ParsedCommand c;
        c.kind = ParsedCommand::Kind::help;
        return c;
    }

    if (args[0] != "render")
        return failure ("You gave an unknown command, " + args[0] + "; run kwt7 --help to see the commands.");

    ParsedCommand c;
    c.kind = ParsedCommand::Kind::render;
    juce::StringArray files;

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& word = args[i];
        if (! word.startsWith ("--"))
        {
            files.add (word);
            continue;
        }

        const auto name = word.substring (2);
        if (name == "bypass")
        {
            c.render.bypass = true;
            continue;
        }
        if (name == "keep-latency")
        {
            c.render.keepLatency = true;
            continue;
        }

        const auto* spec = findParam (params, name);
        if (spec == nullptr && name != "block")
            return failure ("You gave an unknown option, " + word + "; run kwt7 --help to see the options.");
        if (i + 1 >= args.size())
            return failure ("You gave " + word + " without a value.");

        const auto text = args[++i];
        if (name == "block")
        {
            // Six digits at most: a longer text would overflow getIntValue and could wrap into range.
            const int size = text.trimCharactersAtStart ("0").length() <= 6 ? text.getIntValue() : 0;
            if (! text.containsOnly ("0123456789") || text.isEmpty() || size < 1 || size > maxBlockSize)
                return failure ("You gave --block " + text + ", but the block size must be a whole number from 1 to " +
                                juce::String (maxBlockSize) + ".");
            c.render.blockSize = size;
            continue;
        }

        const auto value = readValue (*spec, text);
        if (! value)
            return failure ("You gave " + word + " " + text + ", but " + spec->name.toLowerCase() + " must be " +
                            rangeText (*spec) + ".");
        c.render.values.emplace_back (spec->id, *value);
    }

    if (files.size() != 2)
        return failure ("You need to give an input file and an output file, in that order.");

    c.render.input = juce::File::getCurrentWorkingDirectory().getChildFile (files[0]);
    c.render.output = juce::File::getCurrentWorkingDirectory().getChildFile (files[1]);
    return c;
}

} // namespace kelderwick::cli
