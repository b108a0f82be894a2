#pragma once

#include <poll.h>

#include <vector>

namespace kelderwick::hw
{

// Puts the plug-in's own message thread to sleep until JUCE's Linux run loop has something to
// dispatch (a posted message, an X event, any descriptor registered with it) or wake() is called.
// Not JUCE's own blocking dispatch: that sleeps holding the run loop's lock, and a host thread
// attaching its run loop asks for the loop's descriptors under that lock.
class RunLoopWait
{
public:
    RunLoopWait();
    ~RunLoopWait();

    RunLoopWait (const RunLoopWait&) = delete;
    RunLoopWait& operator= (const RunLoopWait&) = delete;

    // Message thread only.
    void wait (int timeoutMs);

    // Any thread; never blocks.
    void wake() noexcept;

private:
    const int wakeFd;
    std::vector<pollfd> fds;
};

} // namespace kelderwick::hw
