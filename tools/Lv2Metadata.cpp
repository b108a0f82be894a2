// Mends the metadata JUCE's LV2 generator writes into the bundle, run after it on every build:
//   kwt7_lv2_metadata BUNDLE_DIR
// - the plug-in is also a doap:Project, which its maintainer and release need, and a limiter;
// - the maker's empty e-mail address (which hosts resolve to the bundle's own file) is left out;
// - parameters lose the port properties that only ports may have, and their scale points take
//   the parameter's own values, as host and plug-in exchange them (not 0 to 1);
// - the UI lists ui:noUserResize as a feature rather than extension data, and opts:interface as
//   extension data rather than a feature;
// - the property the factory presets use for their program number is defined and labelled.
// Running it twice changes nothing more.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool read (const std::string& path, std::string& text)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool write (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool> (out);
}

std::vector<std::string> split (const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find (separator, start)) != std::string::npos; start = at + separator.size())
        parts.push_back (text.substr (start, at - start));
    parts.push_back (text.substr (start));
    return parts;
}

std::string join (const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i > 0 ? separator : "") + parts[i];
    return text;
}

bool startsWith (const std::string& s, const std::string& prefix)
{
    return s.compare (0, prefix.size(), prefix) == 0;
}

// The number after `key` on a line of the block ("\tlv2:maximum 5\t ;"), or fallback.
double numberAfter (const std::string& block, const std::string& key, double fallback)
{
    for (const auto& line : split (block, "\n"))
        if (startsWith (line, key))
            return std::strtod (line.c_str() + key.size(), nullptr);
    return fallback;
}

std::string number (double v)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.9g", v);
    return text;
}

std::string mendParameter (const std::string& block)
{
    const double low = numberAfter (block, "\tlv2:minimum ", 0.0);
    const double high = numberAfter (block, "\tlv2:maximum ", 1.0);
    const bool normalisedPoints = block.find ("\tlv2:portProperty ") != std::string::npos;

    std::vector<std::string> kept;
    for (const auto& line : split (block, "\n"))
    {
        if (startsWith (line, "\tlv2:portProperty "))
            continue;

        const std::string valueKey = "\t\trdf:value ";
        if (normalisedPoints && startsWith (line, valueKey))
        {
            const double position = std::strtod (line.c_str() + valueKey.size(), nullptr);
            kept.push_back (valueKey + number (low + position * (high - low)) + " ;");
            continue;
        }
        kept.push_back (line);
    }
    return join (kept, "\n");
}

std::string mendPlugin (std::string block)
{
    const std::string type = "\ta lv2:Plugin ;";
    if (const auto at = block.find (type); at != std::string::npos)
        block.replace (at, type.size(), "\ta lv2:Plugin , lv2:LimiterPlugin , doap:Project ;");

    std::vector<std::string> kept;
    for (const auto& line : split (block, "\n"))
        if (! (startsWith (line, "\t\tfoaf:mbox <") && line.find ("<mailto:") == std::string::npos))
            kept.push_back (line);
    return join (kept, "\n");
}

const char* programProperty = "plug:Program\n"
                              "\ta rdf:Property ;\n"
                              "\trdfs:label \"Factory program\" ;\n"
                              "\trdfs:comment \"The index of the factory program a preset recalls.\" ;\n"
                              "\trdfs:range xsd:int .";

bool mendDsp (const std::string& path)
{
    std::string text;
    if (! read (path, text))
        return false;

    auto blocks = split (text, "\n\n");
    for (auto& block : blocks)
    {
        if (startsWith (block, "plug:") && block.find ("\ta lv2:Parameter ;") != std::string::npos)
            block = mendParameter (block);
        else if (block.find ("\ta lv2:Plugin ;") != std::string::npos)
            block = mendPlugin (block);
    }
    text = join (blocks, "\n\n");
    if (text.find ("\nplug:Program\n") == std::string::npos)
    {
        while (! text.empty() && text.back() == '\n')
            text.pop_back();
        text += "\n\n" + std::string (programProperty) + "\n";
    }
    return write (path, text);
}

// Drops `item` from the comma-separated object list that follows `predicate` in a Turtle block.
void dropFromList (std::string& text, const std::string& predicate, const std::string& item)
{
    const auto start = text.find ("\t" + predicate + "\n");
    if (start == std::string::npos)
        return;
    const auto end = text.find (" ;", start);
    if (end == std::string::npos)
        return;

    const auto head = "\t" + predicate + "\n";
    auto entries = split (text.substr (start + head.size(), end - start - head.size()), " ,\n");
    std::vector<std::string> kept;
    for (const auto& entry : entries)
        if (entry != "\t\t" + item)
            kept.push_back (entry);
    if (kept.empty())
        return;
    text.replace (start + head.size(), end - start - head.size(), join (kept, " ,\n"));
}

bool mendUi (const std::string& path)
{
    std::string text;
    if (! read (path, text))
        return false;
    dropFromList (text, "lv2:extensionData", "ui:noUserResize");
    dropFromList (text, "lv2:optionalFeature", "opts:interface");
    return write (path, text);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: kwt7_lv2_metadata BUNDLE_DIR\n");
        return 2;
    }

    const std::string bundle = argv[1];
    if (! mendDsp (bundle + "/dsp.ttl") || ! mendUi (bundle + "/ui.ttl"))
    {
        std::fprintf (stderr, "kwt7_lv2_metadata: cannot read or write the metadata in %s\n", bundle.c_str());
        return 1;
    }
    return 0;
}
