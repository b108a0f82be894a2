#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace kelderwick::hw
{

// Denormals flushed to zero for a scope, unless they already are (the host's wrapper or the
// processor around a port sees to it): reading the control register is cheap, writing it is not.
class NoDenormals
{
public:
    NoDenormals() noexcept
    {
        if (! juce::FloatVectorOperations::areDenormalsDisabled())
            guard.emplace();
    }

private:
    std::optional<juce::ScopedNoDenormals> guard;
};

} // namespace kelderwick::hw
