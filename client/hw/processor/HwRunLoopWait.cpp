#include "HwRunLoopWait.h"

#include <juce_events/juce_events.h>
// Not part of the module's interface, and without an include guard: included here only.
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <sys/eventfd.h>
#include <unistd.h>

namespace kelderwick::hw
{

RunLoopWait::RunLoopWait() : wakeFd (eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RunLoopWait::~RunLoopWait()
{
    if (wakeFd >= 0)
        close (wakeFd);
}

void RunLoopWait::wait (int timeoutMs)
{
    // Asked afresh each time: callbacks run on this thread may have added or removed descriptors.
    fds.clear();
    fds.push_back ({ wakeFd, POLLIN, 0 });
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        fds.push_back ({ fd, POLLIN, 0 });

    if (poll (fds.data(), (nfds_t) fds.size(), timeoutMs) > 0 && (fds.front().revents & POLLIN) != 0)
    {
        eventfd_t count = 0;
        eventfd_read (wakeFd, &count);
    }
}

void RunLoopWait::wake() noexcept
{
    eventfd_write (wakeFd, 1);
}

} // namespace kelderwick::hw
