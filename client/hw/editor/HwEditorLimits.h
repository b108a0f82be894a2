#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelderwick::hw
{

// The editor's size limits and ratio. When the strip opens or closes, the window manager may still
// answer the resize that came before with the size the editor left; the standalone window hands
// that answer back as a resize of the window, and the new ratio would turn it into another zoom.
// So for a few seconds after the switch that size is turned away: the window manager's next answer
// brings the window back to the editor's size. No drag comes to exactly the other layout's size in
// that time; one that did would only skip a step.
class EditorLimits : public juce::ComponentBoundsConstrainer
{
public:
    static constexpr double lateAnswerMs = 5000.0;
    juce::Rectangle<int> sizeLeft;
    double leftAtMs = 0.0;

    void leave (juce::Rectangle<int> size)
    {
        sizeLeft = size;
        leftAtMs = juce::Time::getMillisecondCounterHiRes();
    }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right) override
    {
        if (! sizeLeft.isEmpty() && ! previous.isEmpty() && bounds.getWidth() == sizeLeft.getWidth() &&
            bounds.getHeight() == sizeLeft.getHeight() &&
            juce::Time::getMillisecondCounterHiRes() - leftAtMs < lateAnswerMs)
        {
            bounds = bounds.withSize (previous.getWidth(), previous.getHeight());
            return;
        }
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
    }
};

} // namespace kelderwick::hw
