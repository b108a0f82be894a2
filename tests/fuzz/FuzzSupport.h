#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);

namespace kwt7::fuzz
{

// The bytes as the readers receive their files: UTF-8 text. Bytes that are not UTF-8 give the
// empty text, since JUCE's conversion is not built for them and the readers never see them.
inline juce::String utf8Text (const std::uint8_t* data, std::size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    if (size > (1u << 20) || ! juce::CharPointer_UTF8::isValidString (chars, (int) size))
        return {};
    return juce::String::fromUTF8 (chars, (int) size);
}

// For targets that build a processor: its timers and parameters expect JUCE's message manager,
// as in a host. Call from LLVMFuzzerInitialize. JUCE stays up until the process ends: shutting it
// down from an exit handler would run after some of its own static objects are gone.
inline void startJuce()
{
    static auto* runtime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (runtime);
}

// A broken promise is a finding: stop, so that libFuzzer keeps the input.
[[noreturn]] inline void fail (const char* what, int line)
{
    std::fprintf (stderr, "fuzz check failed at line %d: %s\n", line, what);
    std::abort();
}

} // namespace kwt7::fuzz

#define KWT7_FUZZ_CHECK(condition)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! (condition))                                                                                             \
            kwt7::fuzz::fail (#condition, __LINE__);                                                                   \
    } while (false)
