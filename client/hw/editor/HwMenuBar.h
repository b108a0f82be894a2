#pragma once

#include <client/hw/theme/HwLookAndFeel.h>

#include <functional>

namespace kelderwick::hw
{

// The strip across the top of the editor: wordmark, model name and kind, and the fourteen keys.
// It lays out, paints and reports clicks by key name; the state it shows comes from callbacks.
class MenuBar : public juce::Component, public juce::TooltipClient
{
public:
    struct Key
    {
        juce::String name;
        juce::String tooltip;
        juce::Rectangle<float> bounds; // empty: hidden
    };

    MenuBar (const LookAndFeel& lookAndFeel, juce::Image logo, juce::String model);

    static const juce::StringArray& keyNames();

    juce::Rectangle<float> keyArea (const juce::String& name) const;
    juce::String keyAt (juce::Point<float> point) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

    std::function<void (const juce::String&)> onKey;
    std::function<juce::String()> presetName;
    std::function<int()> activeSlot;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    std::function<juce::String()> banner;
    std::function<bool()> learnMode;
    std::function<bool()> displayOpen;
    bool hasView = true;
    juce::String subtitle;

    const LookAndFeel& lookAndFeel;
    juce::Image logo;
    juce::String model;
    std::vector<Key> keys;
    juce::Rectangle<float> logoArea;
    juce::Rectangle<float> titleArea;
    juce::String hoverKey;

private:
    Key* find (const juce::String& name);
    juce::String bannerText() const;
    void paintPresetField (juce::Graphics&, const Key&) const;
    void paintKey (juce::Graphics&, const Key&) const;
    void paintIcon (juce::Graphics&, const juce::String& name, juce::Rectangle<float> area, juce::Colour ink) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuBar)
};

} // namespace kelderwick::hw
