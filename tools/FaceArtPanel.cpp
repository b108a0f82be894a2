#include "FaceArt.h"
#include "FaceArtParts.h"

#include <algorithm>
#include <cmath>

// The face's background: a painted steel plate with rack ears, the meter's bezel, and every
// legend printed at the layout's angles. The brand zones stay plain plate: the badges are painted
// over them at run time.
namespace kelderwick::faceart
{

namespace
{
    constexpr float supersample = 2.0f;
    const juce::Colour legendInk { 0xFFE6E7E8 };
    const juce::String minus { juce::CharPointer_UTF8 ("\xe2\x88\x92") };

    juce::Point<float> onCircle (juce::Point<float> centre, float degrees, float radius)
    {
        const float a = degrees * degToRad;
        return centre + juce::Point<float> (std::sin (a), -std::cos (a)) * radius;
    }

    // Text centred on a point by its drawn outline, not by its line box.
    // The typeface's infinity sign is a small, thin glyph that halves to a dash at 1x: drawn here as
    // a figure eight on its side, as wide as two digits and as heavy as their strokes.
    void infinity (juce::Graphics& g, juce::Point<float> at, const juce::Font& digits)
    {
        const float width = 1.15f * digits.getStringWidthFloat ("00"), height = 0.46f * width;
        juce::Path eight;
        constexpr int steps = 96;
        for (int i = 0; i <= steps; ++i)
        {
            // Bernoulli's lemniscate, by its parametric form.
            const float t = juce::MathConstants<float>::twoPi * (float) i / (float) steps;
            const float d = 1.0f + std::sin (t) * std::sin (t);
            const juce::Point<float> p { at.x + 0.5f * width * std::cos (t) / d,
                                         at.y + 1.41f * height * std::sin (t) * std::cos (t) / d };
            i == 0 ? eight.startNewSubPath (p) : eight.lineTo (p);
        }
        eight.closeSubPath();
        g.strokePath (eight, juce::PathStrokeType (0.13f * digits.getHeight(), juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }

    void legend (juce::Graphics& g, const juce::String& text, juce::Point<float> at, const juce::Font& font)
    {
        if (text == juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")))
        {
            infinity (g, at, font);
            return;
        }
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        const auto bounds = path.getBounds();
        g.fillPath (path, juce::AffineTransform::translation (at.x - bounds.getCentreX(), at.y - bounds.getCentreY()));
    }

    void tick (juce::Graphics& g, juce::Point<float> centre, float degrees, float from, float to, float width)
    {
        g.drawLine (juce::Line<float> (onCircle (centre, degrees, from), onCircle (centre, degrees, to)), width);
    }

    // A dial that goes below zero signs its values both ways; one from zero up prints them bare.
    juce::String valueText (float value, bool signs)
    {
        const int v = juce::roundToInt (value);
        if (v < 0)
            return minus + juce::String (-v);
        return signs && v > 0 ? "+" + juce::String (v) : juce::String (v);
    }

    // The plate's paint: satin, a little lighter toward the light, fine speckle, a soft bevel at
    // the plate's edges.
    Rgba paint (int x, int y, int width, int height)
    {
        const float u = (float) x / (float) width, v = (float) y / (float) height;
        const float pool = std::hypot ((u - 0.3f) * 1.6f, v + 0.6f); // the key light's soft pool
        float k = 1.13f - 0.13f * smoothstep (0.5f, 1.9f, pool);
        k *= 1.0f + 0.022f * (valueNoise ((float) x, (float) y, 260.0f, 21u) - 0.5f);
        k *= 1.0f + 0.035f * (hashNoise (x / 2, y / 2, 22u) - 0.5f);
        const float edge = 6.0f * supersample;
        const float left = (float) x, top = (float) y, right = (float) (width - 1 - x),
                    bottom = (float) (height - 1 - y);
        k += 0.35f * (1.0f - smoothstep (0.0f, edge, std::min (left, top)));
        k -= 0.45f * (1.0f - smoothstep (0.0f, edge, std::min (right, bottom)));
        return Rgba::opaque (0.128f * k, 0.121f * k, 0.114f * k);
    }
    // Every legend, caption and tick of the face, in art pixels, plus a few faint scuffs where
    // hands reach for the knobs (printed with the same ink at a whisper).
    void printLegends (juce::Graphics& g, const FaceArt& art)
    {
        const auto& gain = art.control ("input_gain");
        const auto& threshold = art.control ("threshold");
        const auto& zero = art.control ("zero");
        const auto& time = art.control ("time_constant");
        const auto& power = art.control ("power");
        const auto& vu = art.control ("vu");
        const float captionRow = 82.0f;
        const auto caption = art.font (31.0f, true).withExtraKerningFactor (0.18f);
        const auto number = art.font (25.0f, true).withExtraKerningFactor (0.03f);
        const auto small = art.font (22.0f, true).withExtraKerningFactor (0.12f);
        g.setColour (juce::Colours::white);

        for (const auto* knob : { &gain, &threshold })
        {
            const auto c = knob->centre;
            const float r = knob->radius;
            for (size_t i = 0; i < knob->scale.size(); ++i)
            {
                const auto [value, degrees] = knob->scale[i];
                tick (g, c, degrees, r * 1.06f, r * 1.15f, 3.4f);
                if (i + 1 < knob->scale.size())
                    tick (g, c, (degrees + knob->scale[i + 1].second) * 0.5f, r * 1.06f, r * 1.11f, 2.2f);
                // The first legend is the file's ("∞" for the input's stop); the others print their values.
                const auto text = i == 0 && knob->labels.size() == 2
                                      ? knob->labels[0]
                                      : valueText (value, knob->scale.front().first < 0.0f);
                legend (g, text, onCircle (c, degrees, r * 1.25f), number);
            }
            legend (g, knob->label, { c.x, captionRow }, caption);
        }

        const juce::StringArray zeroMarks { "BAL", "ZERO", "BAL" };
        for (int i = 0; i <= 4; ++i)
        {
            const float degrees = juce::jmap ((float) i, 0.0f, 4.0f, zero.angleMin, zero.angleMax);
            tick (g, zero.centre, degrees, zero.radius * 0.9f, zero.radius * (i % 2 == 0 ? 1.0f : 0.96f),
                  i % 2 == 0 ? 3.4f : 2.2f);
            if (i % 2 == 0)
                legend (g, zeroMarks[i / 2], onCircle (zero.centre, degrees, zero.radius * 1.15f), small);
        }
        legend (g, "METER", { zero.centre.x, captionRow }, caption);

        for (size_t i = 0; i < time.angles.size(); ++i)
        {
            tick (g, time.centre, time.angles[i], time.radius * 0.79f, time.radius * 0.84f, 3.4f);
            legend (g, time.labels[(int) i], onCircle (time.centre, time.angles[i], time.radius * 0.94f), number);
        }
        legend (g, time.label, { time.centre.x, captionRow }, caption);

        for (size_t i = 0; i < power.angles.size(); ++i)
            legend (g, power.labels[(int) i], onCircle (power.centre, power.angles[i], power.radius + 30.0f), small);
        legend (g, power.label, { power.centre.x - power.radius - 112.0f, power.centre.y }, caption);

        legend (g, vu.label, { vu.rect.getCentreX(), vu.rect.getBottom() + 62.0f }, caption);

        g.setColour (juce::Colours::white.withAlpha (0.06f));
        juce::Random random (77);
        for (const auto* knob : { &gain, &threshold, &time })
            for (int i = 0; i < 5; ++i)
            {
                const float degrees = 100.0f + random.nextFloat() * 160.0f;
                const float r = knob->radius * (1.45f + random.nextFloat() * 0.3f);
                juce::Path p;
                p.addCentredArc (knob->centre.x, knob->centre.y, r, r, 0.0f, degrees * degToRad,
                                 (degrees + 6.0f + random.nextFloat() * 10.0f) * degToRad, true);
                g.strokePath (p, juce::PathStrokeType (1.2f));
            }
    }

    // An oval slot through the plate with the dark rack rail behind it: its wall is dark where
    // it faces away from the light, with a thin lit lip opposite.
    void cutSlot (Canvas& canvas, juce::Rectangle<float> slot)
    {
        const float corner = slot.getHeight() * 0.5f, half = slot.getWidth() * 0.5f - corner;
        const auto c = slot.getCentre();
        const auto box =
            slot.getSmallestIntegerContainer().expanded (2).getIntersection ({ 0, 0, canvas.width, canvas.height });
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
                const float d = roundedRectDistance (p, slot, corner);
                if (d > 0.5f)
                    continue;
                const juce::Point<float> spine (c.x + std::clamp (p.x - c.x, -half, half), c.y);
                const auto n = (p - spine) / std::max (1.0f, p.getDistanceFrom (spine));
                const float facing = -(n.x * Light::lx + n.y * Light::ly);
                const float wall = smoothstep (-7.0f * supersample, 0.0f, d);
                const float k = 0.03f + wall * std::max (0.0f, 0.22f * facing);
                canvas.at (x, y) =
                    over (Rgba::opaque (k, k * 0.97f, k * 0.94f).scaled (juce::jlimit (0.0f, 1.0f, 0.5f - d)),
                          canvas.at (x, y));
            }
    }

    // The shadows that a raised part (its coverage at each canvas point) casts on the plate: a wide
    // soft one and a tight one where it meets the plate. Worked out in the part's box only.
    void shadowUnder (Canvas& canvas, juce::Rectangle<float> part,
                      const std::function<float (juce::Point<float>)>& coverage)
    {
        const float reach = 9.0f * supersample;
        const auto box = part.expanded (reach * 4.0f)
                             .getSmallestIntegerContainer()
                             .getIntersection ({ 0, 0, canvas.width, canvas.height });
        Mask shape (box.getWidth(), box.getHeight());
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                shape.at (x, y) = coverage ({ (float) (x + box.getX()) + 0.5f, (float) (y + box.getY()) + 0.5f });
        canvas.drawOver (partShadows (shape, reach), box.getX(), box.getY());
    }
} // namespace

juce::Image FaceArt::background() const
{
    const int width = juce::roundToInt (faceLayout.artWidth * supersample);
    const int height = juce::roundToInt (faceLayout.artHeight * supersample);
    const auto big = juce::AffineTransform::scale (supersample);

    Canvas canvas (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            canvas.at (x, y) = paint (x, y, width, height);

    // Silk-screened legends: the paint's grain shows through the ink a little.
    const auto ink = rasterise (width, height,
                                [this, &big] (juce::Graphics& g)
                                {
                                    g.addTransform (big);
                                    printLegends (g, *this);
                                });
    const auto inkColour = Rgba::of (legendInk);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (const float m = ink.at (x, y); m > 0.0f)
                canvas.at (x, y) =
                    over (inkColour.scaled (m * (0.9f + 0.08f * hashNoise (x / 2, y / 2, 23u))), canvas.at (x, y));

    // Rack ears: an oval slot at each corner with a screw in it.
    const float earX = 62.0f, earY = 58.0f, screwRadius = 16.0f;
    std::vector<juce::Point<float>> screws;
    for (float x : { earX, faceLayout.artWidth - earX })
        for (float y : { earY, faceLayout.artHeight - earY })
            screws.push_back (juce::Point<float> (x, y) * supersample);
    for (const auto s : screws)
        cutSlot (canvas, juce::Rectangle<float> (80.0f, 42.0f).withCentre (s / supersample).transformedBy (big));

    // The meter's window, dark where the meter strip will cover it, in its raised bezel. The
    // raised parts cast their shadows first.
    const auto& vu = control ("vu");
    const auto window = vu.rect.expanded (1.0f).transformedBy (big);
    const float bezel = 24.0f * supersample, bezelCorner = 12.0f * supersample;
    for (int y = (int) window.getY(); y < (int) std::ceil (window.getBottom()); ++y)
        for (int x = (int) window.getX(); x < (int) std::ceil (window.getRight()); ++x)
            canvas.at (x, y) = Rgba::opaque (0.03f, 0.028f, 0.025f);

    shadowUnder (canvas, window.expanded (bezel),
                 [&] (juce::Point<float> p)
                 { return juce::jlimit (0.0f, 1.0f, bezel + 0.5f - roundedRectDistance (p, window, bezelCorner)); });
    const float screwBig = screwRadius * supersample;
    for (const auto s : screws)
        shadowUnder (canvas, juce::Rectangle<float> (screwBig * 2.0f, screwBig * 2.0f).withCentre (s),
                     [&] (juce::Point<float> p)
                     { return juce::jlimit (0.0f, 1.0f, screwBig + 0.5f - p.getDistanceFrom (s)); });

    juce::Random slotAngles (5);
    for (const auto s : screws)
        drawScrew (canvas, s, screwBig, slotAngles.nextFloat() * 180.0f);
    drawBezel (canvas, window, bezel, bezelCorner);

    return toImage (downsample (canvas), 1u);
}

} // namespace kelderwick::faceart
