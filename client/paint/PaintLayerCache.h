#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelderwick::paint
{

// A layer of a component that rarely changes (panels, glass, art), kept as an image at the pixels
// it is shown at: drawn once per size, scale, sub-pixel position and content, then copied 1:1, so
// a repaint of a small area costs only that area's copy. The owner calls invalidate() when what
// the layer shows changes.
class LayerCache
{
public:
    // Draws the layer as paintLayer draws it in the component's coordinates, from the image when
    // it is current. g must be the component's own paint context.
    void draw (juce::Graphics& g, const juce::Component& component,
               const std::function<void (juce::Graphics&)>& paintLayer);
    void invalidate() { image = {}; }
    size_t bytes() const;

    // Off: every draw paints the layer directly, and KeptText lays its text out afresh, as before
    // the caches (for comparing the two).
    static bool enabled;

private:
    juce::Image image;
    float scale = 0.0f;
    juce::Point<float> phase;
    int width = 0, height = 0;
};

// Where the component's origin falls in device pixels, as its top-level component is painted at
// scale device pixels per unit of the component's own coordinates.
juce::Point<float> deviceOrigin (const juce::Component& component, float scale);

} // namespace kelderwick::paint
