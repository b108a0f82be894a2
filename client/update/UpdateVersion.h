#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace kelderwick::update
{

// A release number of one to four numeric parts, compared part by part with missing parts as 0.
struct Version
{
    std::vector<int> parts { 0 };

    // Absent unless the text is one to four dot-separated groups of at most six digits, with an
    // optional leading "v" or "V".
    static std::optional<Version> parse (const juce::String& text);

    // -1, 0 or 1: 1.2 equals 1.2.0 and 1.10 is newer than 1.9.
    int compare (const Version& other) const noexcept;

    juce::String toString() const;
};

} // namespace kelderwick::update
