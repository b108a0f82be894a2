// The only file of the LV2 entry that sees the X11 headers, which the message thread needs.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "Lv2RunLoop.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <client/hw/processor/HwPluginMessageThread.h>

namespace kelderwick::lv2
{

struct MessageThreadUse::Impl
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
};

MessageThreadUse::MessageThreadUse() : impl (std::make_unique<Impl>()) {}
MessageThreadUse::~MessageThreadUse() = default;

struct HostDrivenLoop::Impl
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> loop;
};

HostDrivenLoop::HostDrivenLoop() : impl (std::make_unique<Impl>()) {}
HostDrivenLoop::~HostDrivenLoop() = default;

void HostDrivenLoop::dispatchPending()
{
    impl->loop->processPendingEvents();
}

} // namespace kelderwick::lv2
