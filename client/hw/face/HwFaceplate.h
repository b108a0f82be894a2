#pragma once

#include "HwFaceControl.h"

#include <client/paint/PaintLayerCache.h>

namespace kelderwick::hw
{

juce::Image brandWordmark();    // white
juce::Image brandWordmarkInk(); // dark
juce::Image brandMark();        // the square mark

// One badge of the layout, drawn into rect (component pixels).
void paintBadge (juce::Graphics& g, const FaceLayout::Badge& badge, juce::Rectangle<float> rect, const Theme& theme,
                 const juce::String& model, const juce::String& kindName);

// Rings around the learnable controls while a parameter is armed or learn mode is on.
void paintLearnMarks (juce::Graphics& g, const std::vector<std::unique_ptr<FaceControl>>& controls,
                      const FaceHost& host, const Theme& theme);

// The unit's hardware face: the art stretched over the component, the brand badges, the live
// controls over the art, and learn rings. Without art it draws a plain placeholder panel.
class Faceplate : public juce::Component
{
public:
    Faceplate (Processor& processor, FaceHost& host, const LookAndFeel& lookAndFeel, const FaceSpec& faceSpec,
               const FaceLayout& layout);
    ~Faceplate() override;

    FaceControl* control (const juce::String& id) const;
    juce::Rectangle<float> areaOf (const ControlSpec& spec) const;
    juce::Colour finish() const;
    juce::Colour inkFor (juce::Rectangle<float> artRect) const;
    void feed (const UiFeed& feed);

    // Component pixels per art pixel.
    float artToComponent() const;
    // The art or the badges changed after construction: the kept background is drawn again.
    void backgroundChanged();

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    Processor& processor;
    FaceHost& host;
    const LookAndFeel& lookAndFeel;
    FaceLayout layout;
    juce::Image art;
    std::vector<std::unique_ptr<FaceControl>> controls;

    static constexpr juce::uint32 darkInk = 0xFF1E1E20, lightInk = 0xFFEDEDEA;

private:
    juce::Colour badgeInkFromArt (juce::Rectangle<float> badgeRect) const;
    void paintBrand (juce::Graphics&);
    void paintZones (juce::Graphics&);
    void paintPlaceholder (juce::Graphics&);

    paint::LayerCache background; // the art and badges, none of which moves

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Faceplate)
};

} // namespace kelderwick::hw
