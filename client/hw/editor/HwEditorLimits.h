#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelderwick::hw
{

// The editor's size limits and ratio. When the strip opens or closes, the window manager may still
// answer the resize that came before with the size the editor left; the standalone window hands
// that answer back as a resize of the window, and the new ratio would turn it into another zoom.
// So the size left is kept until the next switch and turned away: no drag or host comes to exactly
// the other layout's size, and one that did would only skip a step.
class EditorLimits : public juce::ComponentBoundsConstrainer
{
public:
    juce::Rectangle<int> sizeLeft;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool top, bool left, bool bottom, bool right) override
    {
        if (! sizeLeft.isEmpty() && ! previous.isEmpty() && bounds.getWidth() == sizeLeft.getWidth() &&
            bounds.getHeight() == sizeLeft.getHeight())
        {
            bounds = bounds.withSize (previous.getWidth(), previous.getHeight());
            return;
        }
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
    }
};

} // namespace kelderwick::hw
