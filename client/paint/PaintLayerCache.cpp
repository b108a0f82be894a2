#include "PaintLayerCache.h"

#include <cmath>

namespace kelderwick::paint
{

bool LayerCache::enabled = true;

namespace
{
    bool isOpaque (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < pixels.height; ++y)
        {
            const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
            for (int x = 0; x < pixels.width; ++x)
                if (line[x].getAlpha() != 255)
                    return false;
        }
        return true;
    }
} // namespace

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
        {
            juce::Graphics layer (image);
            layer.addTransform (juce::AffineTransform::scale (s).translated (fraction));
            paintLayer (layer);
        }
        // A layer that covers every pixel copies as plain colour (no blending per pixel).
        if (isOpaque (image))
            image = image.convertedToFormat (juce::Image::RGB);
    }

    // Only the part under the clip's bounds: the framework clips an image's whole area against
    // the clip region one rectangle at a time, which costs more than the copy when a few small
    // areas of a large layer are repainted. Whole pixels either way, so the copy is the same.
    const auto clip = g.getClipBounds().toFloat();
    const auto part = juce::Rectangle<float>::leftTopRightBottom (
                          clip.getX() * scale + phase.x, clip.getY() * scale + phase.y,
                          clip.getRight() * scale + phase.x, clip.getBottom() * scale + phase.y)
                          .getSmallestIntegerContainer()
                          .getIntersection (image.getBounds());
    if (part.isEmpty())
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (
        part == image.getBounds() ? image : image.getClippedImage (part),
        juce::AffineTransform::translation (part.getPosition().toFloat() - phase).scaled (1.0f / scale));
}

size_t LayerCache::bytes() const
{
    if (! image.isValid())
        return 0;
    return (size_t) image.getWidth() * (size_t) image.getHeight() * (image.getFormat() == juce::Image::RGB ? 3 : 4);
}

} // namespace kelderwick::paint
