#include "CliStopSignal.h"

#include <atomic>
#include <csignal>

namespace kelderwick::cli
{
namespace
{
    // A lock-free atomic is the one kind of object a signal handler may write besides
    // volatile sig_atomic_t, and worker threads read it safely.
    std::atomic<int> caught { 0 };
    static_assert (std::atomic<int>::is_always_lock_free);

    void noteStopSignal (int signal)
    {
        caught.store (signal);
    }
} // namespace

void catchStopSignals()
{
    for (const int signal : { SIGINT, SIGTERM })
    {
        struct sigaction previous;
        if (sigaction (signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;

        struct sigaction action;
        action.sa_handler = noteStopSignal;
        sigemptyset (&action.sa_mask);
        // Reads and writes in progress carry on; the render stops at the next block.
        action.sa_flags = SA_RESTART;
        sigaction (signal, &action, nullptr);
    }
}

int stopSignal() noexcept
{
    return caught.load();
}

} // namespace kelderwick::cli
