#pragma once

// Readers shared by the two dialects of the face layout file. Numbers are read strictly: only a
// finite JSON number counts; a string, a boolean or a missing key gives the fallback.

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace kelderwick::hw::facefile
{

// A JSON number that a float holds, or nothing.
std::optional<double> number (const juce::var& value);

float readFloat (const juce::var& object, const char* key, float fallback);

// Truncated toward zero, and held within int's range.
int readInt (const juce::var& object, const char* key, int fallback);

// Only a string value counts.
juce::String readString (const juce::var& object, const char* key, const juce::String& fallback = {});

// An array of at least two (four) numbers; anything else gives zeros.
juce::Point<float> readPoint (const juce::var& object, const char* key);
juce::Rectangle<float> readRect (const juce::var& object, const char* key);

// The numbers of an array, skipping other entries.
std::vector<float> readNumbers (const juce::var& object, const char* key);

// Every entry of an array as text.
juce::StringArray readTexts (const juce::var& object, const char* key);

// Leading "#"s removed, then "ff" in front: six digits are opaque, eight keep their own alpha.
juce::Colour readColour (const juce::String& text);

juce::String controlPrefix (const juce::String& id);

} // namespace kelderwick::hw::facefile
