/*
 * Paints one face control. paint() chooses a routine by style first and then by the control's
 * kind. Each routine tries, in turn, a frame of the art's strip (stripFrame and paintFrame), then
 * any filmstrip or cap image, and otherwise draws the part with paths. The meter keeps its strip
 * frames at the window's pixels in keptVuFrames. The meter and lamp routines record what they drew
 * in shownFrame, shownNeedle and shownLamp, so later ticks can compare against it.
 */
#include "HwFaceControl.h"

#include <client/hw/processor/HwProcessor.h>

#include <cmath>

// The face control's painting: strip frames where the unit has art, procedural parts elsewhere.
namespace kelderwick::hw
{

using Kind = ControlSpec::Kind;

namespace
{
    // Colour of a key's LED while the key is off (paintStripKey).
    const juce::Colour unlitLed { 0xFF3A3E44 };

    // Angle is in radians, clockwise from 12 o'clock, and screen y grows downward. So x uses sin
    // and y subtracts cos. For example, angle 0 at distance 10 gives (cx, cy - 10), straight up,
    // and angle pi/2 gives (cx + 10, cy).
    juce::Point<float> along (juce::Point<float> centre, float angle, float distance)
    {
        return { centre.x + distance * std::sin (angle), centre.y - distance * std::cos (angle) };
    }

    // An open two-point path, used for every tick, pointer and needle stroke.
    juce::Path line (juce::Point<float> from, juce::Point<float> to)
    {
        juce::Path p;
        p.startNewSubPath (from);
        p.lineTo (to);
        return p;
    }
} // namespace

// Splits the strip image evenly into count frames, along its width if horizontal and down its
// height otherwise. Integer division drops any leftover pixels. The index is clamped first, so
// out-of-range indices show the end frames. Example: a horizontal 400x100 strip of 4 frames with
// index 5 clamps to 3 and gives (300, 0, 100, 100).
juce::Rectangle<int> FaceControl::stripFrame (int index) const
{
    const auto count = spec.strip.count;
    const auto i = juce::jlimit (0, count - 1, index);
    const auto horizontal = spec.strip.horizontal;
    const auto frameW = horizontal ? stripImage.getWidth() / count : stripImage.getWidth();
    const auto frameH = horizontal ? stripImage.getHeight() : stripImage.getHeight() / count;
    return { horizontal ? i * frameW : 0, horizontal ? 0 : i * frameH, frameW, frameH };
}

// Returns false when there is no usable strip, which lets callers fall through to their own
// drawing. The frame is stretched over the whole component, so it is usually resampled, hence the
// high quality.
bool FaceControl::paintFrame (juce::Graphics& g, int index) const
{
    if (! stripImage.isValid() || ! spec.strip.isUsable())
        return false;

    const auto frame = stripFrame (index);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (stripImage, 0, 0, getWidth(), getHeight(), frame.getX(), frame.getY(), frame.getWidth(),
                 frame.getHeight());
    return true;
}

// A key or segments style overrides the spec's kind. A display kind draws nothing here.
void FaceControl::paint (juce::Graphics& g)
{
    if (style == Style::segments)
        return paintSegments (g);
    if (style == Style::key)
        return paintStripKey (g);

    switch (spec.kind)
    {
        case Kind::knob:
        case Kind::selector:
            paintKnob (g);
            break;
        case Kind::lever:
        case Kind::toggle:
            paintLever (g);
            break;
        case Kind::vu:
            paintVu (g);
            break;
        case Kind::lamp:
            paintLamp (g);
            break;
        case Kind::display:
            break;
    }
}

void FaceControl::paintKnob (juce::Graphics& g)
{
    const auto& theme = lookAndFeel.theme;
    const auto p = position();
    const auto angle = angleFor (p);

    // For knobs, the pointer angle in degrees is mapped onto the strip's own angle span, which may
    // differ from angleMin..angleMax. Example: count 61, first -150, last 150, pointer at 0
    // degrees gives 60 * 150 / 300 = frame 30. Selectors, or strips with equal end angles, use the
    // position fraction instead. stripFrame clamps any overshoot.
    if (stripImage.isValid() && spec.strip.isUsable())
    {
        const auto count = spec.strip.count;
        const auto first = spec.strip.angleFirst, last = spec.strip.angleLast;
        int index = 0;
        if (spec.kind == Kind::knob && first != last)
            index = juce::roundToInt ((float) (count - 1) * (angle / radiansPerDegree - first) / (last - first));
        else
            index = juce::roundToInt ((float) (count - 1) * p);
        paintFrame (g, index);
        return;
    }

    // Without spec.frames, the frame count is the long side divided by the short side, and frames
    // run along the longer side. Example: a 64x3200 image gives 50 square frames stacked
    // vertically, and p = 0.25 picks frame round(12.25) = 12 at y = 768.
    if (filmstripImage.isValid())
    {
        const auto w = filmstripImage.getWidth(), h = filmstripImage.getHeight();
        const auto longSide = juce::jmax (w, h), shortSide = juce::jmax (1, juce::jmin (w, h));
        const auto frames = spec.frames >= 1 ? spec.frames : juce::jmax (1, longSide / shortSide);
        const auto index = juce::roundToInt (p * (float) (frames - 1));
        const auto alongWidth = w > h;
        const auto fw = alongWidth ? w / frames : w, fh = alongWidth ? h : h / frames;
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (filmstripImage, 0, 0, getWidth(), getHeight(), alongWidth ? index * fw : 0,
                     alongWidth ? 0 : index * fh, fw, fh);
        return;
    }

    // Everything below is drawn about this centre and radius.
    float radius = 0.0f;
    const auto centre = knobCentre (radius);

    // The order of the transform matters. The cap is first centred on the origin, so scaling
    // (larger side to the knob's diameter) and rotation (to the pointer angle) happen about its
    // middle, and only then is it moved onto the knob's centre.
    if (capImage.isValid())
    {
        const auto larger = (float) juce::jmax (capImage.getWidth(), capImage.getHeight());
        const auto k = 2.0f * radius / larger;
        const auto transform =
            juce::AffineTransform::translation (-capImage.getWidth() / 2.0f, -capImage.getHeight() / 2.0f)
                .scaled (k)
                .rotated (angle)
                .translated (centre);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (capImage, transform);
        return;
    }

    // Without art, ticks stand in for the printed scale.
    if (! hasArt)
    {
        // A selector gets one tick per position. It uses spec.angles when their count matches
        // numPositions, and otherwise spaces the ticks evenly. Example: 3 positions over -135..135
        // gives -135, 0 and 135 degrees. The jmax keeps a single position from dividing by zero.
        if (spec.kind == Kind::selector)
        {
            const auto n = numPositions();
            g.setColour ((onDisplay ? theme.displayInk : theme.panelInk).withAlpha (0.7f));
            for (int i = 0; i < n; ++i)
            {
                const auto degrees =
                    (int) spec.angles.size() == n
                        ? spec.angles[(size_t) i]
                        : spec.angleMin + (spec.angleMax - spec.angleMin) * (float) i / (float) juce::jmax (1, n - 1);
                const auto a = degrees * radiansPerDegree;
                g.strokePath (line (along (centre, a, 0.9f * radius), along (centre, a, radius)),
                              juce::PathStrokeType (2.0f));
            }
        }
        else if (! onDisplay)
        {
            // A plain knob off the display gets 11 ticks at tenths of its travel, with ticks 0, 5
            // and 10 drawn thicker.
            g.setColour (theme.panelInk.withAlpha (0.55f));
            for (int i = 0; i <= 10; ++i)
            {
                const auto a = (spec.angleMin + (spec.angleMax - spec.angleMin) * (float) i / 10.0f) * radiansPerDegree;
                g.strokePath (line (along (centre, a, 0.93f * radius), along (centre, a, 0.99f * radius)),
                              juce::PathStrokeType (i % 5 == 0 ? 1.6f : 1.0f));
            }
        }
    }

    // On the display, a faint arc shows the full travel just outside the cap, and an accent arc
    // runs from angleMin to the current angle. addCentredArc measures angles clockwise from 12
    // o'clock, the same convention as angleFor.
    if (onDisplay && parameter != nullptr)
    {
        const auto r = 1.18f * radius;
        juce::Path travel;
        travel.addCentredArc (centre.x, centre.y, r, r, 0.0f, spec.angleMin * radiansPerDegree,
                              spec.angleMax * radiansPerDegree, true);
        g.setColour (ink.withAlpha (0.14f));
        g.strokePath (travel, juce::PathStrokeType (2.0f));
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, r, r, 0.0f, spec.angleMin * radiansPerDegree, angle, true);
        g.setColour (theme.accent);
        g.strokePath (value, juce::PathStrokeType (2.0f));
    }

    // The procedural cap: a lighter outer disc, a vertically shaded inner disc with a dark rim,
    // and a pointer from a quarter of the outer radius to near its edge. The pointer is at least 2
    // px wide.
    const auto outer = 0.86f * radius, inner = 0.68f * radius;
    g.setColour (theme.knobCap.brighter (0.25f));
    g.fillEllipse (juce::Rectangle<float> (2.0f * outer, 2.0f * outer).withCentre (centre));
    const auto innerDisc = juce::Rectangle<float> (2.0f * inner, 2.0f * inner).withCentre (centre);
    g.setGradientFill (juce::ColourGradient::vertical (theme.knobCap.brighter (0.35f), innerDisc.getY(), theme.knobCap,
                                                       innerDisc.getBottom()));
    g.fillEllipse (innerDisc);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (innerDisc, 1.0f);
    g.setColour (theme.knobPointer);
    g.strokePath (line (along (centre, angle, 0.25f * outer), along (centre, angle, 0.97f * outer)),
                  juce::PathStrokeType (juce::jmax (0.07f * radius, 2.0f)));
}

// The frame is the nearest position. Example: a 3-position lever at 0.5 shows frame 1.
void FaceControl::paintLever (juce::Graphics& g)
{
    const auto n = numPositions();
    if (paintFrame (g, juce::roundToInt (position() * (float) (n - 1))))
        return;

    const auto bounds = getLocalBounds().toFloat();
    const auto r = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    auto centre = bounds.getCentre();
    // A spec given only as a centre and radius, without bounds, places the pivot at that centre,
    // converted from art coordinates into the component's.
    if (! (spec.bounds.getWidth() > 0.0f && spec.bounds.getHeight() > 0.0f) && spec.radius > 0.0f)
        centre = (spec.centre - areaOrigin()) * scale;

    if (! hasArt)
    {
        g.setColour (lookAndFeel.theme.panelInk.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (1.2f * r, 1.2f * r).withCentre (centre));
    }
    g.setColour (juce::Colour (0xFFC9CCD0));
    g.fillEllipse (juce::Rectangle<float> (0.8f * r, 0.8f * r).withCentre (centre));

    const auto angle = angleFor (position());
    const auto tip = along (centre, angle, 0.92f * r);
    const auto stroke = line (centre, tip);
    g.setColour (juce::Colour (0xFF2B2C2E));
    g.strokePath (stroke, { 0.26f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    g.setColour (juce::Colour (0xFFE9EAEC));
    g.strokePath (stroke, { 0.16f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    g.fillEllipse (juce::Rectangle<float> (0.34f * r, 0.34f * r).withCentre (tip));
}

// The needle's position becomes degrees of travel, then a frame across the strip's angle span,
// clamped to the strip. Example: travel -45..45 with needlePosition 0.5 gives 0 degrees. With a
// strip of 91 frames over -45..45, that is frame 45.
int FaceControl::vuFrame() const
{
    if (! stripImage.isValid() || ! spec.strip.isUsable())
        return -1;
    const auto needleDegrees = spec.angleMin + (spec.angleMax - spec.angleMin) * needlePosition;
    const auto first = spec.strip.angleFirst, last = spec.strip.angleLast;
    const auto index =
        first != last ? juce::roundToInt ((float) (spec.strip.count - 1) * (needleDegrees - first) / (last - first))
                      : 0;
    return juce::jlimit (0, spec.strip.count - 1, index);
}

// Covers the needle from 18% of its length to its tip. It adds 2 px right and below for the
// shadow, which paintVu offsets by (2, 2), then expands by the stroke width plus 1 px.
juce::Rectangle<float> FaceControl::needleBounds (float p) const
{
    const auto pivot = (spec.pivot - areaOrigin()) * scale;
    const auto L = spec.needle * scale;
    const auto a = (spec.angleMin + (spec.angleMax - spec.angleMin) * p) * radiansPerDegree;
    const auto width = juce::jmax (0.008f * L, 1.2f);
    const auto ends = juce::Rectangle<float> (along (pivot, a, 0.18f * L), along (pivot, a, L));
    return ends.withRight (ends.getRight() + 2.0f).withBottom (ends.getBottom() + 2.0f).expanded (width + 1.0f);
}

// While audio plays the meter shows another frame on nearly every tick. Where the window has fewer
// pixels for it than the art (at 1x, and by a hair at 2x), each frame would be resampled from the
// strip every time, which costs far more than copying a frame kept at the window's pixels: so each
// frame is kept after its first paint, none larger than the art's. Where the art is shown at its
// own pixels or enlarged, it is drawn directly.
void FaceControl::paintVuFrame (juce::Graphics& g, int index)
{
    // The window's pixels for the frame are the component width times the device scale. Example:
    // with 200-px frames, a 120-px component at 1x (120 < 200) uses kept frames, while at 2x (240)
    // it draws directly and drops any kept ones.
    const auto scaleNow = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto count = spec.strip.count;
    if (! stripImage.isValid() || ! spec.strip.isUsable() ||
        (float) getWidth() * scaleNow >= (float) stripFrame (index).getWidth())
    {
        keptVuFrames.clear();
        paintFrame (g, index);
        return;
    }
    if (scaleNow != keptVuScale || getBounds() != keptVuBounds || keptVuFrames.size() != (size_t) count)
    {
        // Frames kept at another size or position would only be redrawn when shown; let them go now.
        keptVuFrames.clear();
        keptVuFrames.resize ((size_t) count);
        keptVuScale = scaleNow;
        keptVuBounds = getBounds();
    }
    // The index is clamped to the vector's size. The lambda is what fills a kept frame, by
    // painting the strip frame into it.
    keptVuFrames[(size_t) juce::jlimit (0, count - 1, index)].draw (
        g, *this, [this, index] (juce::Graphics& frame) { paintFrame (frame, index); });
}

// Zero whenever the frames are drawn directly, since the vector is then cleared.
size_t FaceControl::keptVuBytes() const
{
    size_t bytes = 0;
    for (const auto& frame : keptVuFrames)
        bytes += frame.bytes();
    return bytes;
}

// With a strip, the frame is recorded in shownFrame. Otherwise the needle is drawn with paths and
// recorded in shownNeedle.
void FaceControl::paintVu (juce::Graphics& g)
{
    const auto& theme = lookAndFeel.theme;
    const auto needleDegrees = spec.angleMin + (spec.angleMax - spec.angleMin) * needlePosition;

    if (const auto index = vuFrame(); index >= 0)
    {
        shownFrame = index;
        paintVuFrame (g, index);

        // The wordmark is 24% of its zone's height, with width from its aspect ratio. It sits
        // centred, with its bottom h/2 above the zone's bottom. Example: a 100-px zone gives h =
        // 24, spanning 36 to 12 px above the bottom. Opacity is restored so the needle is not
        // faded.
        if (meterWordmark.isValid() && meterWordmarkZone.getWidth() > 0.0f && meterWordmarkZone.getHeight() > 0.0f)
        {
            const auto zone = (meterWordmarkZone - areaOrigin()) * scale;
            const auto h = 0.24f * zone.getHeight();
            const auto w = h * (float) meterWordmark.getWidth() / (float) meterWordmark.getHeight();
            const juce::Rectangle<float> mark (zone.getCentreX() - w / 2.0f, zone.getBottom() - 1.5f * h, w, h);
            g.setOpacity (0.75f);
            g.drawImage (meterWordmark, mark, juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
        }
        return;
    }

    const auto pivot = (spec.pivot - areaOrigin()) * scale;
    const auto L = spec.needle * scale;
    const auto red = juce::Colour (0xFFC0261D), black = juce::Colour (0xFF1A1A1A);

    // Without art, a cream dial with a scale is drawn under the needle.
    if (! hasArt)
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (juce::Colour (0xFF2A2A2A));
        g.fillRoundedRectangle (bounds, 4.0f);
        const auto face = bounds.reduced (0.035f * bounds.getWidth(), 0.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFFF6E7B8), face.getY(),
                                                           juce::Colour (0xFFE2C98A), face.getBottom()));
        g.fillRoundedRectangle (face, 3.0f);

        const auto arcRadius = 0.86f * L;
        auto travelAngle = [&] (float fraction)
        { return (spec.angleMin + (spec.angleMax - spec.angleMin) * fraction) * radiansPerDegree; };

        g.setFont (theme.font (juce::jmax (0.075f * L, 8.0f), true));
        for (const auto db : { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 })
        {
            // Marks sit on a linear scale of amplitude: fraction = (10^(dB/20) - 0.1) / 1.3125. So
            // -20 dB maps to 0 (the left end), 0 dB to 0.9 / 1.3125 = 0.6857, and +3 dB to about
            // 1.0. The red arc below spans exactly that 0 to +3 dB stretch.
            const auto a = travelAngle ((std::pow (10.0f, (float) db / 20.0f) - 0.1f) / 1.3125f);
            g.setColour (db > 0 ? red : black);
            g.strokePath (line (along (pivot, a, arcRadius), along (pivot, a, arcRadius + 0.07f * L)),
                          juce::PathStrokeType (db == 0 ? 2.0f : 1.2f));
            const auto labelCentre = along (pivot, a, arcRadius + 0.15f * L);
            g.drawText ((db > 0 ? "+" : "") + juce::String (db),
                        juce::Rectangle<float> (0.2f * L, 0.1f * L).withCentre (labelCentre),
                        juce::Justification::centred, false);
        }
        juce::Path redArc;
        redArc.addCentredArc (pivot.x, pivot.y, arcRadius, arcRadius, 0.0f, travelAngle (0.68571424f),
                              travelAngle (1.0000286f), true);
        g.setColour (red);
        g.strokePath (redArc, juce::PathStrokeType (0.025f * L));

        g.setColour (black);
        g.setFont (theme.font (juce::jmax (0.11f * L, 9.0f), true));
        g.drawText ("VU", juce::Rectangle<float> (0.4f * L, 0.16f * L).withCentre ({ pivot.x, pivot.y - 0.42f * L }),
                    juce::Justification::centred, false);

        // Mode "gr" gives GAIN REDUCTION and "in" gives INPUT. "out+N" with a non-empty suffix
        // gives, for example, "out+4" to "OUTPUT +4". Anything else reads OUTPUT.
        const auto mode = vuMode();
        juce::String modeCaption = "OUTPUT";
        if (mode == "gr")
            modeCaption = "GAIN REDUCTION";
        else if (mode == "in")
            modeCaption = "INPUT";
        else if (mode.startsWith ("out+") && mode.length() > 4)
            modeCaption = "OUTPUT +" + mode.substring (4);
        g.setFont (theme.font (juce::jmax (0.06f * L, 7.0f), true));
        g.drawText (modeCaption, juce::Rectangle<float> (L, 0.1f * L).withCentre ({ pivot.x, pivot.y - 0.27f * L }),
                    juce::Justification::centred, false);
    }

    // The needle is drawn over either the art or the drawn dial. A 25% black copy offset by (2, 2)
    // goes first as its shadow.
    shownNeedle = needlePosition;
    const auto a = needleDegrees * radiansPerDegree;
    const auto needle = line (along (pivot, a, 0.18f * L), along (pivot, a, L));
    const auto width = juce::jmax (0.008f * L, 1.2f);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.strokePath (needle, juce::PathStrokeType (width), juce::AffineTransform::translation (2.0f, 2.0f));
    g.setColour (juce::Colour (0xFF141414));
    g.strokePath (needle, juce::PathStrokeType (width));
}

// A lamp with a parameter follows it alone. Otherwise the source decides. grDb is negative while
// gain is reduced, and is read as a relaxed snapshot of the taps.
bool FaceControl::isLampLit() const
{
    const auto& source = spec.source;
    const auto grDb = processor.getTaps().latestGrDb.load (std::memory_order_relaxed);
    const auto switchedIn = isSwitchedIn();

    if (parameter != nullptr)
        return position() >= 0.5f;
    if (source == "power")
        return switchedIn;
    if (source == "gr")
        return grDb < -0.5f;
    // "above" lights when switched in and grDb < -0.1, and "below" lights when switched in
    // otherwise. Example: grDb -0.3 lights "above" and not "below".
    if (source == "above" || source == "below")
        return switchedIn && ((grDb < -0.1f) == (source == "above"));
    // Keyed sources ("key:argument") count only while switched in. "gr:3" lights at 3 dB or more
    // of reduction (grDb at or below -3). "in:" and "out:" need a level to have been fed.
    // "param:id" follows another parameter. Unknown keys or ids stay dark.
    if (source.contains (":") && ! source.startsWith ("view:") && switchedIn)
    {
        const auto key = source.upToFirstOccurrenceOf (":", false, false);
        const auto argument = source.fromFirstOccurrenceOf (":", false, false);
        if (key == "gr")
            return -grDb >= argument.getFloatValue();
        if (key == "in" || key == "out")
            return hasLevel && levelDb >= argument.getFloatValue();
        if (key == "param")
            if (auto* other = processor.getParameterState().getParameter (argument))
                return (other->isBoolean() || other->isDiscrete()) ? other->getValue() >= 0.5f
                                                                   : other->getValue() > 0.0001f;
    }
    return false;
}

// The lit state is recorded before drawing. Strip frame 0 is dark and frame 1 is lit.
void FaceControl::paintLamp (juce::Graphics& g)
{
    const auto lit = isLampLit();
    shownLamp = lit ? 1 : 0;
    const auto& source = spec.source;

    if (paintFrame (g, lit ? 1 : 0))
    {
        // Lit level lamps with a colour add a glow over the art. A radial gradient fades from 85%
        // alpha at the centre to nothing at 2.2r, filled over a circle of that same radius, so it
        // ends without an edge. A bright core sits on top, and r is at least 2 px.
        if (lit && (source.startsWith ("out:") || source.startsWith ("in:")) && ! spec.colour.isTransparent())
        {
            float unused = 0.0f;
            const auto centre = knobCentre (unused);
            const auto r = juce::jmax (spec.radius * scale, 2.0f);
            g.setGradientFill (juce::ColourGradient (spec.colour.withAlpha (0.85f), centre,
                                                     spec.colour.withAlpha (0.0f), centre.translated (2.2f * r, 0.0f),
                                                     true));
            g.fillEllipse (juce::Rectangle<float> (4.4f * r, 4.4f * r).withCentre (centre));
            g.setColour (spec.colour.brighter (0.6f));
            g.fillEllipse (juce::Rectangle<float> (0.9f * r, 0.9f * r).withCentre (centre));
        }
        return;
    }

    // The fallback lamp: a dark socket only where there is no art. When lit, a radial glow fades
    // out by r, and a pale core sits at the centre.
    const auto bounds = getLocalBounds().toFloat();
    const auto centre = bounds.getCentre();
    const auto r = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    if (! hasArt)
    {
        g.setColour (juce::Colour (0xFF3A0D0B));
        g.fillEllipse (juce::Rectangle<float> (1.3f * r, 1.3f * r).withCentre (centre));
    }
    if (lit)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFF5A3C), centre, juce::Colour (0x00FF5A3C),
                                                 centre.translated (r, 0.0f), true));
        g.fillEllipse (bounds);
        g.setColour (juce::Colour (0xFFFFC2A8));
        g.fillEllipse (juce::Rectangle<float> (0.5f * r, 0.5f * r).withCentre (centre));
    }
}

// A key drawn as a dark rounded button. The inset keeps its 1-px outline inside the component. It
// is on at position 0.5 or above, shown by the LED 10 px from the left and a brighter caption.
void FaceControl::paintStripKey (juce::Graphics& g)
{
    const auto& theme = lookAndFeel.theme;
    const auto box = getLocalBounds().toFloat().reduced (0.5f).withTrimmedRight (1.0f).withTrimmedBottom (1.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF1E1F23), box.getY(), juce::Colour (0xFF0B0C0D),
                                                       box.getBottom()));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    const auto on = position() >= 0.5f;
    const juce::Point<float> led { box.getX() + 10.0f, box.getCentreY() };
    if (on)
    {
        g.setColour (theme.accent.withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (led));
    }
    g.setColour (on ? theme.accent : unlitLed);
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (led));

    g.setColour (juce::Colour (0xFFD9DDE1).withAlpha (on ? 0.95f : 0.7f));
    g.setFont (theme.font (8.0f, true).withExtraKerningFactor (0.14f));
    // The caption starts 17 px in, clearing the LED's 5-px glow radius around x = 10.
    g.drawText (caption.toUpperCase(), box.withTrimmedLeft (17.0f).withTrimmedRight (5.0f),
                juce::Justification::centred, true);
}

// The labels share the width equally, and the selected one is the nearest to the position.
// Example: 3 labels at position 0.5 selects segment 1. It gets an accent fill with dark text,
// while the others are light text on black.
void FaceControl::paintSegments (juce::Graphics& g)
{
    const auto& theme = lookAndFeel.theme;
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xFF0B0C0D));
    g.fillRoundedRectangle (bounds, 4.0f);

    const auto labels = spec.labels.size() < 2 ? 1 : spec.labels.size();
    const auto width = bounds.getWidth() / (float) labels;
    const auto selected = juce::roundToInt ((float) (labels - 1) * position());
    g.setFont (theme.font (8.4f, true));
    for (int i = 0; i < labels; ++i)
    {
        const juce::Rectangle<float> segment (bounds.getX() + width * (float) i, bounds.getY(), width,
                                              bounds.getHeight());
        if (i == selected)
        {
            g.setColour (theme.accent);
            g.fillRoundedRectangle (segment.reduced (1.0f), 3.0f);
        }
        g.setColour (i == selected ? juce::Colour (0xFF111214) : juce::Colour (0xFFB8BEC5));
        g.drawText (spec.labels[i], segment, juce::Justification::centred, true);
    }
    // The outline is drawn last so it lies over the selected segment's fill.
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);
}

} // namespace kelderwick::hw
