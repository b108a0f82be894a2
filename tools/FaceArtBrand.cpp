#include "FaceArt.h"
#include "FaceArtParts.h"

#include <cmath>

// The maker's brand images: the wordmark in two inks and the square mark, set in DM Sans, and the
// desktop icon of the standalone app.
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

juce::Image FaceArt::appIcon (int size) const
{
    const int big = size * supersample;
    const float px = (float) supersample; // one pixel of the finished icon

    // A square of the face's painted plate, a little up and left to leave room for its shadow.
    const float margin = std::max (px, (float) big * 0.06f);
    const auto plate =
        juce::Rectangle<float> (margin * 0.7f, margin * 0.7f, (float) big - margin * 2.0f, (float) big - margin * 2.0f);
    const float corner = plate.getWidth() * 0.2f;
    const float bevel = std::max (px, plate.getWidth() * 0.035f);

    Mask plateMask (big, big);
    for (int y = 0; y < big; ++y)
        for (int x = 0; x < big; ++x)
            plateMask.at (x, y) = juce::jlimit (
                0.0f, 1.0f, 0.5f - roundedRectDistance ({ (float) x + 0.5f, (float) y + 0.5f }, plate, corner));

    auto canvas = castShadow (plateMask, std::max (px * 0.5f, (float) big * 0.015f),
                              std::max (1, juce::roundToInt ((float) big * 0.02f)), 0.45f);

    // The mark, printed in the legends' ink: the ring and the K of the brand mark. Below 32 pixels
    // the ring would crowd the K into a blot, so the K stands alone and larger.
    const bool withRing = size >= 32;
    const float ringSize = plate.getWidth() * (withRing ? 0.7f : 1.0f);
    const auto ring = juce::Rectangle<float> (ringSize, ringSize).withCentre (plate.getCentre());
    const auto ink =
        rasterise (big, big,
                   [&] (juce::Graphics& g)
                   {
                       g.setColour (juce::Colours::white);
                       const float stroke = std::max (ringSize * 0.055f, px * 1.3f);
                       if (withRing)
                           g.drawEllipse (ring.reduced (stroke * 0.5f), stroke);
                       juce::GlyphArrangement glyphs;
                       glyphs.addLineOfText (font (ringSize * 0.62f, true), "K", 0.0f, 0.0f);
                       juce::Path path;
                       glyphs.createPath (path);
                       const auto b = path.getBounds();
                       g.fillPath (path, juce::AffineTransform::translation (ring.getCentreX() - b.getCentreX(),
                                                                             ring.getCentreY() - b.getCentreY()));
                   });
    const auto inkColour = Rgba::of (juce::Colour (0xFFE6E7E8));

    for (int y = 0; y < big; ++y)
        for (int x = 0; x < big; ++x)
        {
            const float cover = plateMask.at (x, y);
            if (cover <= 0.0f)
                continue;
            const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);

            // Satin paint, lighter toward the key light, with the speckle of the plate.
            const float u = (p.x - plate.getX()) / plate.getWidth(), v = (p.y - plate.getY()) / plate.getHeight();
            float k = 1.18f - 0.22f * smoothstep (0.0f, 1.3f, std::hypot (u - 0.2f, v - 0.15f));
            k *= 1.0f + 0.035f * (hashNoise (x / 2, y / 2, 801u) - 0.5f);

            // A rounded edge: lit where it faces the light, in shade where it faces away, and
            // catching a little light all round, so the square reads on a dark desktop too.
            const float d = roundedRectDistance (p, plate, corner);
            const float gx = roundedRectDistance (p + juce::Point<float> (0.5f, 0.0f), plate, corner) -
                             roundedRectDistance (p - juce::Point<float> (0.5f, 0.0f), plate, corner);
            const float gy = roundedRectDistance (p + juce::Point<float> (0.0f, 0.5f), plate, corner) -
                             roundedRectDistance (p - juce::Point<float> (0.0f, 0.5f), plate, corner);
            const float edge = 1.0f - smoothstep (0.0f, bevel, -d);
            k += edge * (0.5f + 1.1f * (gx * Light::lx + gy * Light::ly));

            auto colour = Rgba::opaque (0.128f * k, 0.121f * k, 0.114f * k);
            // The paint shows through the ink a little, as silk-screen ink does.
            const float inked = ink.at (x, y) * 0.94f * (1.0f + 0.04f * (hashNoise (x, y, 802u) - 0.5f));
            colour = over (inkColour.scaled (inked), colour);
            canvas.at (x, y) = over (colour.scaled (cover), canvas.at (x, y));
        }

    return toImage (downsample (canvas), 803u + (uint32_t) size);
}

} // namespace kelderwick::faceart
