#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace kelderwick::hw
{

// Hands an address or a folder to the desktop (xdg-open) on a thread of its own, and says on the
// message thread when the desktop could not open it: the framework's own launcher reports success
// as soon as it has forked, whether or not anything opened.
class DesktopOpener : private juce::Thread
{
public:
    DesktopOpener();
    ~DesktopOpener() override;

    // onFailure runs on the message thread, unless a newer open or the opener's end came first.
    void open (const juce::String& target, std::function<void()> onFailure);

    // The program that opens things, then the target; tests put a stand-in here.
    juce::StringArray command { "xdg-open" };
    // A desktop that is still busy opening after this long has found something to open it with.
    int answerTimeoutMs = 5000;

private:
    void run() override;

    juce::CriticalSection lock;
    juce::String pendingTarget;
    std::function<void()> pendingFailure;
    bool pending = false;

    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};

} // namespace kelderwick::hw
