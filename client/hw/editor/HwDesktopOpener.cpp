/*
 * Opens a target through a shell on a worker thread and reports failure back on the message
 * thread. open() queues the latest target and wakes the thread. run() takes it, runs the command
 * and waits up to answerTimeoutMs for an answer.
 */
#include "HwDesktopOpener.h"

namespace kelderwick::hw
{

DesktopOpener::DesktopOpener() : juce::Thread ("hw desktop opener") {}

DesktopOpener::~DesktopOpener()
{
    // Allows longer than one answer wait, though run's 20 ms waits also stop early once exit is
    // signalled.
    stopThread (answerTimeoutMs + 1000);
}

void DesktopOpener::open (const juce::String& target, std::function<void()> onFailure)
{
    {
        const juce::ScopedLock sl (lock);
        pendingTarget = target;
        pendingFailure = std::move (onFailure);
        // A newer call before run claims the request replaces its target and callback, so only the
        // latest is opened and the older callback never runs.
        pending = true;
    }
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
    // Wakes run from its wait(-1); a notify sent while run is busy is not lost, because run checks
    // pending before it waits again.
    notify();
}

void DesktopOpener::run()
{
    while (! threadShouldExit())
    {
        juce::String target;
        std::function<void()> onFailure;
        {
            const juce::ScopedLock sl (lock);
            if (pending)
            {
                target = pendingTarget;
                onFailure = std::move (pendingFailure);
                pending = false;
            }
        }
        // Nothing pending; an empty target passed to open is never opened either, so it ends here
        // too.
        if (target.isEmpty())
        {
            wait (-1);
            continue;
        }

        // Through a shell that says whether it failed: a host may ignore SIGCHLD, and then no
        // child's exit code can be read.
        juce::StringArray arguments { "/bin/sh", "-c", command.joinIntoString (" ") + " \"$1\" >/dev/null 2>&1 || echo failed",
                                      "sh", target };
        juce::ChildProcess process;
        bool failed = ! process.start (arguments, juce::ChildProcess::wantStdOut);
        if (! failed)
        {
            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) answerTimeoutMs;
            while (process.isRunning() && juce::Time::getMillisecondCounter() < until && ! threadShouldExit())
                wait (20);
            // A shell still running at the timeout counts as success; only a shell that has
            // finished and printed "failed" is a failure.
            failed = ! process.isRunning() && process.readAllProcessOutput().contains ("failed");
        }
        // The callback goes to the message thread by move, so the worker never runs it.
        if (failed && onFailure && ! threadShouldExit())
            juce::MessageManager::callAsync (std::move (onFailure));
    }
}

} // namespace kelderwick::hw
