/*
 * Parses, compares and prints release numbers held as one to four ints.
 */
#include "UpdateVersion.h"

namespace kelderwick::update
{

std::optional<Version> Version::parse (const juce::String& text)
{
    auto rest = text.trim();

    if (rest.startsWithChar ('v') || rest.startsWithChar ('V'))
        rest = rest.substring (1);

    // Only digits and dots are left, so signs, inner spaces and suffixes like "-beta" fail. The
    // dot checks rule out empty groups.
    if (rest.isEmpty() || ! rest.containsOnly ("0123456789.") || rest.startsWithChar ('.') || rest.endsWithChar ('.') ||
        rest.contains (".."))
        return std::nullopt;

    const auto groups = juce::StringArray::fromTokens (rest, ".", "");

    // Six digits at most keeps every part well inside an int.
    if (groups.size() < 1 || groups.size() > 4)
        return std::nullopt;

    Version version;
    // The default part 0 is cleared, so "2" yields {2} and not {0, 2}.
    version.parts.clear();

    for (const auto& group : groups)
    {
        if (group.length() > 6)
            return std::nullopt;

        // Leading zeros vanish: "1.05" reads as 1.5 and prints as "1.5".
        version.parts.push_back (group.getIntValue());
    }

    return version;
}

int Version::compare (const Version& other) const noexcept
{
    const auto length = std::max (parts.size(), other.parts.size());

    for (size_t i = 0; i < length; ++i)
    {
        // For 1.10 against 1.9, index 1 compares 10 with 9 and returns 1.
        const auto mine = i < parts.size() ? parts[i] : 0;
        const auto theirs = i < other.parts.size() ? other.parts[i] : 0;

        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }

    return 0;
}

juce::String Version::toString() const
{
    juce::StringArray texts;

    for (auto part : parts)
        texts.add (juce::String (part));

    // Trailing zero parts are kept, so "1.2.0" prints as "1.2.0" even though it compares equal to
    // 1.2.
    return texts.joinIntoString (".");
}

} // namespace kelderwick::update
