#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace kelderwick::update
{

// HTTP(S) for the update worker: no redirects, a 20 s connection time-out, and a cancel flag that
// another thread may raise to break off a blocking read.
class Connection
{
public:
    struct Got
    {
        int status = 0; // 0 when nothing answered
        juce::MemoryBlock body;
        juce::String error; // empty on success
    };

    static constexpr int connectTimeoutMs = 20000;

    bool open (const juce::String& url, const juce::String& extraHeaders, Got& got);
    Got get (const juce::String& url, size_t maxBytes);
    // progress gets the bytes received so far and returns false to stop.
    Got download (const juce::String& url, const juce::File& file, juce::int64 expectedSize,
                  const std::function<bool (juce::int64)>& progress);

    // Any thread: stops the transfer at once.
    void cancel();

    std::atomic<bool> cancelled { false };

private:
    void release();

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
};

} // namespace kelderwick::update
