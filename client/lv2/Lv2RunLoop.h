#pragma once

#include <memory>

namespace kelderwick::lv2
{

// JUCE initialised and the plug-in's own message thread (client/hw/processor/HwPluginMessageThread.h),
// shared by every instance in the process: it sleeps until a timer or a message needs it.
class MessageThreadUse
{
public:
    MessageThreadUse();
    ~MessageThreadUse();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// While a UI is open the host's UI thread is the message thread, and the host's idle calls run what
// is pending: the plug-in's own thread stops until the last UI closes.
class HostDrivenLoop
{
public:
    HostDrivenLoop();
    ~HostDrivenLoop();

    void dispatchPending();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace kelderwick::lv2
