#include "PaintLayerCache.h"

#include <cmath>

namespace kelderwick::paint
{

bool LayerCache::enabled = true;

juce::Point<float> deviceOrigin (const juce::Component& component, float scale)
{
    const auto* top = component.getTopLevelComponent();
    const auto origin = top->getLocalPoint (&component, juce::Point<float>());
    const auto unit = top->getLocalPoint (&component, juce::Point<float> (1.0f, 0.0f)).getDistanceFrom (origin);
    return unit > 0.0f ? origin * (scale / unit) : origin * scale;
}

void LayerCache::draw (juce::Graphics& g, const juce::Component& component,
                       const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (! enabled)
    {
        image = {};
        juce::Graphics::ScopedSaveState state (g);
        paintLayer (g);
        return;
    }

    const auto s = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto origin = deviceOrigin (component, s);
    // The image lines up with whole device pixels; the layer is drawn into it at the origin's
    // fraction, so copying it back needs no resampling.
    const juce::Point<float> fraction (origin.x - std::floor (origin.x), origin.y - std::floor (origin.y));
    const auto w = component.getWidth(), h = component.getHeight();
    const auto close = [] (float a, float b) { return std::abs (a - b) < 1.0f / 512.0f; };

    if (! image.isValid() || w != width || h != height || ! close (s, scale) || ! close (fraction.x, phase.x) ||
        ! close (fraction.y, phase.y))
    {
        width = w;
        height = h;
        scale = s;
        phase = fraction;
        const auto pw = (int) std::ceil ((float) w * s + fraction.x);
        const auto ph = (int) std::ceil ((float) h * s + fraction.y);
        if (pw <= 0 || ph <= 0)
        {
            image = {};
            return;
        }
        image = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (s).translated (fraction));
        paintLayer (layer);
    }

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::translation (-phase).scaled (1.0f / scale));
}

size_t LayerCache::bytes() const
{
    return image.isValid() ? (size_t) image.getWidth() * (size_t) image.getHeight() * 4 : 0;
}

} // namespace kelderwick::paint
