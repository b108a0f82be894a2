#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace kelderwick::hw
{

// Slows a timer that only serves the audio side to twice a second once no block has come for a
// second, and brings it back at the first block: a loaded instance that plays nothing should not
// keep waking its host's process.
class IdlePace
{
public:
    static constexpr int idleIntervalMs = 500;

    IdlePace (juce::Timer& timerToPace, int activeHz) : timer (timerToPace), hz (activeHz) {}

    // Audio thread: a block went through.
    void blockDone() noexcept { blocks.fetch_add (1, std::memory_order_relaxed); }

    // Message thread: there is work for the timer now, whatever the blocks say.
    void wake()
    {
        quietTicks = 0;
        if (idle)
        {
            idle = false;
            timer.startTimerHz (hz);
        }
    }

    // Message thread, first thing in the timer's callback.
    void tick()
    {
        const auto seen = blocks.load (std::memory_order_relaxed);
        if (seen != lastSeen)
        {
            lastSeen = seen;
            quietTicks = 0;
            if (idle)
            {
                idle = false;
                timer.startTimerHz (hz);
            }
            return;
        }
        if (! idle && ++quietTicks >= hz)
        {
            idle = true;
            timer.startTimer (idleIntervalMs);
        }
    }

    bool isIdle() const noexcept { return idle; }

private:
    juce::Timer& timer;
    const int hz;
    std::atomic<std::uint32_t> blocks { 0 };
    std::uint32_t lastSeen = 0;
    int quietTicks = 0;
    bool idle = false;
};

} // namespace kelderwick::hw
