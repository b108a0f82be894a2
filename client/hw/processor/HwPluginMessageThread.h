// The plug-in wrappers' message thread on Linux, compiled in place of JUCE 7.0.5's
// juce_audio_plugin_client/utility/juce_LinuxMessageThread.h (cmake/PluginMessageThread.cmake),
// with the same classes and members. JUCE's thread polls its queue and sleeps a millisecond, about
// 870 wake-ups a second for as long as an instance is loaded; this one sleeps until there is
// something to dispatch.

#pragma once

#if JUCE_LINUX || JUCE_BSD

#include <client/hw/processor/HwRunLoopWait.h>

namespace juce
{

// Implemented in juce_linux_Messaging.cpp
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

/** @internal */
class MessageThread : public Thread
{
public:
    // A name within the kernel's fifteen characters, so that it shows among the host's threads;
    // JUCE's longer one is refused and the thread would carry its creator's name.
    MessageThread() : Thread ("KW-T7 messages") { start(); }

    ~MessageThread() override
    {
        MessageManager::getInstance()->stopDispatchLoop();
        stop();
    }

    void start()
    {
        startThread (Priority::high);

        // Wait for setCurrentThreadAsMessageThread() and getInstance to be executed
        // before leaving this method
        threadInitialised.wait (10000);
    }

    // Woken directly rather than by a posted message: once the message manager has been told to
    // quit it drops whatever is posted, and the thread would sleep on.
    void stop()
    {
        signalThreadShouldExit();
        runLoopWait.wake();
        stopThread (-1);
    }

    bool isRunning() const noexcept { return isThreadRunning(); }

    void run() override
    {
        MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        XWindowSystem::getInstance();

        threadInitialised.signal();

        // The timeout only bounds how long a descriptor registered from another thread goes
        // unwatched; timers wake the loop through the messages they post.
        while (! threadShouldExit())
            if (! dispatchNextMessageOnSystemQueue (true))
                runLoopWait.wait (2000);
    }

private:
    kelderwick::hw::RunLoopWait runLoopWait;
    WaitableEvent threadInitialised;
    JUCE_DECLARE_NON_MOVEABLE (MessageThread)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageThread)
};

//==============================================================================
/** @internal */
class HostDrivenEventLoop
{
public:
    HostDrivenEventLoop()
    {
        messageThread->stop();
        MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void processPendingEvents()
    {
        MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        for (;;)
            if (! dispatchNextMessageOnSystemQueue (true))
                return;
    }

    ~HostDrivenEventLoop() { messageThread->start(); }

private:
    SharedResourcePointer<MessageThread> messageThread;
};

} // namespace juce

#endif
