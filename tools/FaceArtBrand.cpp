#include "FaceArt.h"

// The maker's brand images: the wordmark in two inks and the square mark, set in DM Sans.
namespace kelderwick::faceart
{

namespace
{
    constexpr int supersample = 2;

    juce::Image inked (const Mask& mask, juce::Colour colour, uint32_t seed)
    {
        Canvas canvas (mask.width, mask.height);
        const auto ink = Rgba::of (colour);
        for (size_t i = 0; i < canvas.px.size(); ++i)
            canvas.px[i] = ink.scaled (mask.v[i]);
        return toImage (downsample (canvas), seed);
    }
} // namespace

juce::Image FaceArt::wordmark (juce::Colour ink) const
{
    const auto wordFont = font (80.0f * supersample, true).withExtraKerningFactor (0.16f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (wordFont, "KELDERWICK", 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    const auto bounds = path.getBounds();
    const float pad = 4.0f * supersample;
    const int w = (int) std::ceil ((bounds.getWidth() + pad * 2.0f) / supersample) * supersample;
    const int h = (int) std::ceil ((bounds.getHeight() + pad * 2.0f) / supersample) * supersample;
    const auto mask =
        rasterise (w, h,
                   [&] (juce::Graphics& g)
                   {
                       g.setColour (juce::Colours::white);
                       g.fillPath (path, juce::AffineTransform::translation (pad - bounds.getX(), pad - bounds.getY()));
                   });
    return inked (mask, ink, 600u);
}

juce::Image FaceArt::mark() const
{
    const int size = 256 * supersample;
    const auto mask =
        rasterise (size, size,
                   [&] (juce::Graphics& g)
                   {
                       g.setColour (juce::Colours::white);
                       const auto box = juce::Rectangle<float> ((float) size, (float) size);
                       g.drawEllipse (box.reduced (size * 0.06f), size * 0.055f);
                       juce::GlyphArrangement glyphs;
                       glyphs.addLineOfText (font (size * 0.62f, true), "K", 0.0f, 0.0f);
                       juce::Path path;
                       glyphs.createPath (path);
                       const auto b = path.getBounds();
                       g.fillPath (path, juce::AffineTransform::translation (box.getCentreX() - b.getCentreX(),
                                                                             box.getCentreY() - b.getCentreY()));
                   });
    return inked (mask, juce::Colour (0xFFF4F4F2), 700u);
}

} // namespace kelderwick::faceart
