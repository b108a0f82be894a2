/*
 * Builds the meter's frames in two stages. prepareMeter must run first: it fills the cached
 * canvases meterFace, meterCover and meterGlass. meterFrame then copies the face, draws one needle
 * with its shadow, lays the cover and glass on top, and quantises. The face and cover are painted
 * at twice the frame size and halved by downsample, while the glass and needle are drawn at frame
 * size. Scale marks and text come from juce::Graphics through rasterise, as coverage inked onto
 * the face.
 */
#include "FaceArt.h"
#include "FaceArtParts.h"

#include <algorithm>
#include <cmath>

// The VU meter strip: a back-lit cream face seen through glass, the needle turning about the
// layout's pivot. The face, the pivot cover and the glass are drawn once; each frame adds only
// the needle and its shadow.
namespace kelderwick::faceart
{

namespace
{
    // downsample halves exactly, so this factor must stay 2 for the face and cover to come out at
    // frame size.
    constexpr int supersample = 2;

    // Art pixels to the pixels of a meter frame at the given size factor.
    juce::AffineTransform artToFrame (const hw::ControlSpec& vu, float factor)
    {
        // Moves the strip's top-left to the origin, then scales by frame pixels per art unit times
        // factor. Example: a strip drawn 100 wide into frames 300 wide, at factor 2, maps art x
        // position+10 to 60.
        const auto& strip = vu.strip;
        return juce::AffineTransform::translation (-strip.position.x, -strip.position.y)
            .scaled (strip.frameSize.x / strip.drawSize.x * factor, strip.frameSize.y / strip.drawSize.y * factor);
    }

    juce::Point<float> onDial (const hw::ControlSpec& vu, float degrees, float radius)
    {
        // 0 degrees points straight up and positive angles turn clockwise, because y grows
        // downward: 90 degrees at radius 10 is 10 to the right of the pivot. The result is in art
        // units, like the pivot.
        const float a = degrees * degToRad;
        return vu.pivot + juce::Point<float> (std::sin (a), -std::cos (a)) * radius;
    }

    float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b) noexcept
    {
        const auto ab = b - a;
        // Clamps the projection to the segment, so points beyond either end are measured to the
        // nearer endpoint.
        const float t = juce::jlimit (0.0f, 1.0f, (p - a).getDotProduct (ab) / ab.getDotProduct (ab));
        return p.getDistanceFrom (a + ab * t);
    }

    void inkOver (Canvas& canvas, const Mask& mask, Rgba ink)
    {
        // Mask and canvas share one index, so they must be the same size. Ink is at most 96%
        // opaque, and pixels with zero coverage are skipped.
        for (size_t i = 0; i < canvas.px.size(); ++i)
            if (mask.v[i] > 0.0f)
                canvas.px[i] = over (ink.scaled (mask.v[i] * 0.96f), canvas.px[i]);
    }
} // namespace

void FaceArt::prepareMeter()
{
    const auto& vu = control ("vu");
    const int w = juce::roundToInt (vu.strip.frameSize.x), h = juce::roundToInt (vu.strip.frameSize.y);
    const auto toBig = artToFrame (vu, (float) supersample);
    const float needle = vu.needle;
    const float scaleRadius = needle * 0.64f;

    // The face, lit from behind: brightest a little above the pivot, falling off to the corners.
    Canvas face (w * supersample, h * supersample);
    // The hot spot sits on the vertical through the pivot at 55% of the needle length, in
    // supersampled pixels.
    const auto hot = onDial (vu, 0.0f, needle * 0.55f).transformedBy (toBig);
    const float reach = (float) face.width * 0.78f;
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x)
        {
            // Distance is normalised by reach, and smoothstep over 0..1.1 takes k from 0 at the
            // hot spot to 1 at 1.1 reach, blending the bright cream toward the darker edge values.
            const float d = hot.getDistanceFrom ({ (float) x, (float) y }) / reach;
            const float k = smoothstep (0.0f, 1.1f, d);
            // The hash noise works on 2x2 blocks, one frame pixel after downsampling, and adds up
            // to ±0.6%; the 40-pixel value noise adds up to ±0.5%.
            const float grain = 1.0f + 0.012f * (hashNoise (x / 2, y / 2, 11u) - 0.5f) +
                                0.01f * (valueNoise ((float) x, (float) y, 40.0f, 12u) - 0.5f);
            face.at (x, y) = Rgba::opaque (juce::jmap (k, 0.965f, 0.70f) * grain, juce::jmap (k, 0.895f, 0.58f) * grain,
                                           juce::jmap (k, 0.75f, 0.39f) * grain);
        }

    // The zero angle is that of the first mark at 0 or above, or the last mark's if none is. This
    // and the arcs from front() and back() rely on marks rising in value.
    const auto zeroIt = std::find_if (vu.marks.begin(), vu.marks.end(), [] (const auto& m) { return m.first >= 0.0f; });
    const float zeroDegrees = zeroIt != vu.marks.end() ? zeroIt->second : vu.marks.back().second;
    // Returns coverage at the supersampled size, drawn in art units through toBig. The black pass
    // draws the thin arc up to zero, the ticks and numbers for values up to 0, the minus glyph and
    // the VU label. The red pass draws the thick arc from zero past the last mark, its ticks and
    // numbers, and the plus sign.
    const auto scaleInk = [&] (bool red)
    {
        return rasterise (
            face.width, face.height,
            [&] (juce::Graphics& g)
            {
                g.addTransform (toBig);
                g.setColour (juce::Colours::black);
                const auto arc = [&] (float from, float to, float width)
                {
                    juce::Path p;
                    // JUCE measures arc angles clockwise from twelve o'clock, the same convention
                    // as onDial, so arcs and ticks line up.
                    p.addCentredArc (vu.pivot.x, vu.pivot.y, scaleRadius, scaleRadius, 0.0f, from * degToRad,
                                     to * degToRad, true);
                    g.strokePath (p, juce::PathStrokeType (width));
                };
                if (red)
                    arc (zeroDegrees, vu.marks.back().second + 1.5f, 9.0f);
                else
                    arc (vu.marks.front().second - 1.5f, zeroDegrees, 2.2f);

                const auto numberFont = font (23.0f, true);
                for (const auto& [value, degrees] : vu.marks)
                {
                    // A mark of exactly 0 falls in the black pass.
                    if ((value > 0.0f) != red)
                        continue;
                    // 0, -10 and -20 get longer, thicker ticks.
                    const bool major = value == 0.0f || value == -20.0f || value == -10.0f;
                    g.drawLine (juce::Line<float> (onDial (vu, degrees, scaleRadius),
                                                   onDial (vu, degrees, scaleRadius + (major ? 22.0f : 16.0f))),
                                major ? 3.2f : 2.4f);
                    // Numbers show only the rounded magnitude, -7 as 7; each side's sign is drawn
                    // once as a separate glyph.
                    const auto text = juce::String (std::abs (juce::roundToInt (value)));
                    const auto at = onDial (vu, degrees, scaleRadius + 38.0f);
                    g.setFont (numberFont);
                    g.drawText (text, juce::Rectangle<float> (80.0f, 30.0f).withCentre (at),
                                juce::Justification::centred, false);
                }
                if (red)
                {
                    g.setFont (font (34.0f, true));
                    g.drawText (
                        "+", juce::Rectangle<float> (40.0f, 40.0f).withCentre (onDial (vu, 55.0f, scaleRadius - 30.0f)),
                        juce::Justification::centred, false);
                    // Returning here keeps the minus glyph and the VU label out of the red pass.
                    return;
                }
                g.setFont (font (34.0f, true));
                g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")),
                            juce::Rectangle<float> (40.0f, 40.0f).withCentre (onDial (vu, -55.0f, scaleRadius - 30.0f)),
                            juce::Justification::centred, false);
                g.setFont (font (46.0f, true).withExtraKerningFactor (0.06f));
                g.drawText ("VU", juce::Rectangle<float> (160.0f, 50.0f).withCentre (onDial (vu, 0.0f, needle * 0.36f)),
                            juce::Justification::centred, false);
            });
    };
    // Both passes rasterise in black; the colour comes only from the ink given here, red applied
    // after black.
    inkOver (face, scaleInk (false), Rgba::opaque (0.07f, 0.065f, 0.06f));
    inkOver (face, scaleInk (true), Rgba::opaque (0.70f, 0.11f, 0.08f));
    meterFace = downsample (face);

    // The pivot cover, a black dome rising from the lower edge.
    Canvas cover (w * supersample, h * supersample);
    const auto pivot = vu.pivot.transformedBy (toBig);
    // The radius is 20% of the needle length in art units, turned into supersampled pixels by the
    // same x scale as toBig.
    const float coverRadius = needle * 0.2f * supersample * vu.strip.frameSize.x / vu.strip.drawSize.x;
    const auto coverCentre = pivot.translated (0.0f, coverRadius * 0.45f);
    // The cover canvas only supplies the size. castShadow's result is the canvas that the dome is
    // drawn onto, and only it is downsampled into meterCover.
    auto coverShadow = castShadow (discMask (cover.width, cover.height, coverCentre, coverRadius), coverRadius * 0.08f,
                                   juce::roundToInt (coverRadius * 0.06f), 0.45f);
    drawDome (coverShadow, coverCentre, coverRadius);
    meterCover = downsample (coverShadow);

    // The glass: a faint diagonal reflection, and the window's shadow under its upper and left edges.
    meterGlass = Canvas (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // band is nonzero only for diagonal between 0.18 and 0.62, and is full between 0.3 and
            // 0.48.
            const float diagonal = ((float) x * 0.55f + (float) y) / (float) h;
            const float band = smoothstep (0.18f, 0.3f, diagonal) * smoothstep (0.62f, 0.48f, diagonal);
            // The edges darken by 55% fading over the top 13 rows, 35% over the left 8 columns and
            // 15% over the right 5; the sum is capped at 0.8.
            const float shade = 0.55f * (1.0f - smoothstep (0.0f, 13.0f, (float) y)) +
                                0.35f * (1.0f - smoothstep (0.0f, 8.0f, (float) x)) +
                                0.15f * (1.0f - smoothstep (0.0f, 5.0f, (float) (w - 1 - x)));
            const float s = juce::jlimit (0.0f, 0.8f, shade);
            const Rgba reflection { 0.065f * band, 0.065f * band, 0.065f * band, 0.065f * band };
            // The reflection's colour equals its alpha, which in premultiplied terms makes a faint
            // white veil; the edge shade goes over it.
            meterGlass.at (x, y) = over (Rgba { 0.0f, 0.0f, 0.0f, s }, reflection);
        }
}

juce::Image FaceArt::meterFrame (int index) const
{
    const auto& vu = control ("vu");
    const auto& strip = vu.strip;
    // Frames are spaced evenly in angle: index 0 is angleFirst and count-1 is angleLast.
    const float degrees =
        strip.angleFirst + (strip.angleLast - strip.angleFirst) * (float) index / (float) (strip.count - 1);
    const auto toFrame = artToFrame (vu, 1.0f);
    const auto from = vu.pivot.transformedBy (toFrame);
    const auto to = onDial (vu, degrees, vu.needle).transformedBy (toFrame);
    // The shadow is the needle's segment moved right 2.6 and down 3.4 pixels, measured by shifting
    // the sample point the opposite way.
    const auto shadowShift = juce::Point<float> (2.6f, 3.4f);

    auto canvas = meterFace;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
        {
            // Sampling at pixel centres.
            const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
            // The shadow reaches 0.26 within 0.2 pixels of the shifted needle and fades to 0 at
            // 3.2.
            const float shadow = 0.26f * smoothstep (3.2f, 0.2f, distanceToSegment (p - shadowShift, from, to));
            // Ink is full within 0.3 pixels of the needle's centre line and falls linearly to 0 at
            // 1.3, an antialiased line about 1.6 pixels wide.
            const float ink = juce::jlimit (0.0f, 1.0f, 0.8f - distanceToSegment (p, from, to) + 0.5f);
            auto& px = canvas.at (x, y);
            if (shadow > 0.0f)
                px = over (Rgba { 0.0f, 0.0f, 0.0f, shadow }, px);
            if (ink > 0.0f)
                px = over (Rgba { 0.06f * ink, 0.055f * ink, 0.05f * ink, ink }, px);
        }
    // The cover goes over the needle's base, and the glass goes over everything.
    canvas.drawOver (meterCover, 0, 0);
    canvas.drawOver (meterGlass, 0, 0);
    // The seed changes with the frame, so each frame gets its own dither pattern.
    return toImage (canvas, 500u + (uint32_t) index);
}

} // namespace kelderwick::faceart
