#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kelderwick::hw
{

// juce::JSON::parse, after refusing the few texts that take that parser past its limits: nesting
// deep enough to exhaust the stack, and a minus sign without a digit after it, where it reads any
// character as a digit (past the end of the text, or into a string's digits). A number it cannot
// hold (an integer part beyond a 64-bit integer, an exponent beyond an int) is read as null.
juce::Result parseJson (const juce::String& text, juce::var& result);

// The number a text starts with after white space ("+3 dB" gives 3, "2x" gives 2), or nothing
// when it starts with none or the number is not finite. Unlike String::getDoubleValue, it never
// overflows on absurdly long digit runs.
std::optional<double> leadingNumber (const juce::String& text);

} // namespace kelderwick::hw
