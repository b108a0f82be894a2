#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kelderwick::test
{

// Records the areas a component and everything inside it ask to have repainted, in the
// component's coordinates, by standing in for its cached image (which sees every repaint on its
// way to the window). The component owns it: detach() before painting the component again.
class RepaintLog : public juce::CachedComponentImage
{
public:
    static RepaintLog& attach (juce::Component& component)
    {
        auto* log = new RepaintLog (component);
        component.setCachedComponentImage (log);
        log->areas.clear();
        return *log;
    }
    void detach() { component.setCachedComponentImage (nullptr); }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    bool invalidateAll() override { return invalidate (component.getLocalBounds()); }
    void paint (juce::Graphics&) override {}
    void releaseResources() override {}

    juce::Rectangle<int> bounds() const
    {
        juce::Rectangle<int> all;
        for (const auto& area : areas)
            all = all.isEmpty() ? area : all.getUnion (area);
        return all;
    }

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;

private:
    explicit RepaintLog (juce::Component& c) : component (c) {}
};

} // namespace kelderwick::test
