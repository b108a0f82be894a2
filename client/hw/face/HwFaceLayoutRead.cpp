/*
 * Holds the strict JSON readers that both dialects of the face layout file share. Every numeric
 * reader goes through number, so a string, a boolean or a value beyond float's range falls back
 * the same way everywhere.
 */
#include "HwFaceLayoutRead.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace kelderwick::hw::facefile
{

std::optional<double> number (const juce::var& value)
{
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return std::nullopt;

    const auto v = (double) value;
    // Values beyond float's range are rejected so the later float casts stay finite.
    return std::abs (v) <= std::numeric_limits<float>::max() ? std::optional<double> (v) : std::nullopt;
}

float readFloat (const juce::var& object, const char* key, float fallback)
{
    if (auto v = number (object[key]))
        return (float) *v;

    return fallback;
}

int readInt (const juce::var& object, const char* key, int fallback)
{
    if (auto v = number (object[key]))
        return (int) std::trunc (juce::jlimit ((double) INT_MIN, (double) INT_MAX, *v));

    return fallback;
}

juce::String readString (const juce::var& object, const char* key, const juce::String& fallback)
{
    const auto& value = object[key];
    return value.isString() ? value.toString() : fallback;
}

namespace
{
    // The first n entries of an array when all are numbers, else nothing.
    std::optional<std::vector<float>> leadingNumbers (const juce::var& value, int n)
    {
        const auto* array = value.getArray();
        // Entries past the first n are ignored.
        if (array == nullptr || array->size() < n)
            return std::nullopt;

        std::vector<float> result;
        for (int i = 0; i < n; ++i)
        {
            auto v = number (array->getReference (i));
            // One non-number among the first n discards the whole value.
            if (! v)
                return std::nullopt;
            result.push_back ((float) *v);
        }
        return result;
    }
} // namespace

juce::Point<float> readPoint (const juce::var& object, const char* key)
{
    if (auto v = leadingNumbers (object[key], 2))
        return { (*v)[0], (*v)[1] };

    return {};
}

juce::Rectangle<float> readRect (const juce::var& object, const char* key)
{
    if (auto v = leadingNumbers (object[key], 4))
        return { (*v)[0], (*v)[1], (*v)[2], (*v)[3] };

    return {};
}

std::vector<float> readNumbers (const juce::var& object, const char* key)
{
    std::vector<float> result;

    if (const auto* array = object[key].getArray())
        for (const auto& entry : *array)
            if (auto v = number (entry))
                result.push_back ((float) *v);

    return result;
}

juce::StringArray readTexts (const juce::var& object, const char* key)
{
    juce::StringArray result;

    if (const auto* array = object[key].getArray())
        for (const auto& entry : *array)
            result.add (entry.toString());

    return result;
}

juce::Colour readColour (const juce::String& text)
{
    // Example: "#336699" becomes "ff336699", an opaque colour.
    return juce::Colour ((juce::uint32) ("ff" + text.trimCharactersAtStart ("#")).getHexValue32());
}

juce::String controlPrefix (const juce::String& id)
{
    // String::quoted() would skip a quote the id already begins or ends with.
    return "control \"" + id + "\"";
}

} // namespace kelderwick::hw::facefile
