#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kelderwick::cli
{

// The frames a WAV (RIFF, RIFX, RF64, BW64 or Wave64) or AIFF/AIFC file's own chunks promise: the
// data chunk's size over the frame size, the fact chunk's count for compressed WAV data, or the
// COMM chunk's frame count. Nothing for other types, or when the header leaves the length open
// (a streaming writer's size of 0 or 0xffffffff). The stream is read from its start.
std::optional<juce::int64> headerPromisedFrames (juce::InputStream& in);

} // namespace kelderwick::cli
