/*
 * Gives each analysis pane its frame and its two-layer painting, builds the pane for a display
 * kind, and draws the transfer pane. Display::paint draws the title row and paintGlassStatic
 * through staticLayer when a subclass keeps that layer, so that part is redrawn only after
 * staticChanged(). It then draws paintGlass live on top at every paint. TransferDisplay::feed
 * reduces each tick to one operating point, stores it in a ring of trailLength points, and marks
 * only the few areas that the new point and the dropped one touch. paintGlass later draws that
 * ring as a trail, while the curve set from outside is stroked once and kept in the static layer.
 */
#include "HwDisplays.h"

#include "HwResponseDisplays.h"
#include "HwTransferReading.h"

#include <client/hw/face/HwNeedle.h>

#include <cmath>

namespace kelderwick::hw
{

Display::Display (const LookAndFeel& lf, juce::String displayTitle, bool hasTitleRow)
    : titled (hasTitleRow), lookAndFeel (lf), title (std::move (displayTitle))
{
    // Not opaque: the pane leaves parts of its bounds unpainted, so whatever lies behind it must
    // be drawn first.
    setOpaque (false);
}

juce::Rectangle<float> Display::glass() const
{
    const auto bounds = getLocalBounds().toFloat();
    // The title row takes 20 px when titled and a 4-px margin otherwise. The glass is inset 2 px
    // at each side, t + 4 at the top and 4 at the bottom, and never goes negative. Example: a
    // titled 200 x 100 pane gives a glass at (2, 24) of 196 x 72.
    const auto t = titled ? 20.0f : 4.0f;
    return { bounds.getX() + 2.0f, bounds.getY() + t + 4.0f, juce::jmax (bounds.getWidth() - 4.0f, 0.0f),
             juce::jmax (bounds.getHeight() - t - 8.0f, 0.0f) };
}

bool Display::traceOn (const juce::String& key) const
{
    // Without a getView callback every trace counts as on; with one, a key the view has never
    // stored also reads as on.
    return getView ? (bool) getView (key, true) : true;
}

void Display::drawGridLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                             juce::Justification justification) const
{
    g.setColour (lookAndFeel.theme.displayInk.withMultipliedAlpha (0.8f));
    g.setFont (lookAndFeel.theme.font (8.0f, false));
    g.drawText (text, area, justification, true);
}

void Display::paintTitleRow (juce::Graphics& g, juce::Rectangle<float> row)
{
    g.setColour (lookAndFeel.theme.displayInk);
    g.setFont (lookAndFeel.theme.font (8.5f, true).withExtraKerningFactor (0.18f));
    g.drawText (title.toUpperCase(), row, juce::Justification::centredLeft, true);
}

void Display::paint (juce::Graphics& g)
{
    // Everything that changes only with settings. The backdrop is drawn only into a kept layer, so
    // that image is opaque; otherwise the parent's painting shows through.
    const auto below = [this] (juce::Graphics& layer)
    {
        if (paintBackdrop && keepsStaticLayer())
            paintBackdrop (layer);
        if (titled)
            paintTitle (layer);
        // The saved state limits the clip to the static glass.
        juce::Graphics::ScopedSaveState state (layer);
        layer.reduceClipRegion (getLocalBounds());
        paintGlassStatic (layer, glass());
    };
    // With a kept layer, below is handed to staticLayer, which staticChanged() invalidates.
    // Without one, below paints straight into g every time.
    if (keepsStaticLayer())
        staticLayer.draw (g, *this, below);
    else
        below (g);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (getLocalBounds());
    // The live part is drawn on every paint, over the static part, with its own clip.
    paintGlass (g, glass());
}

void Display::paintTitle (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // A 12-px row 4 px below the top, inset 2 px at each side like the glass. The title sits at
    // its left and any caption at its right.
    const juce::Rectangle<float> row (bounds.getX() + 2.0f, bounds.getY() + 4.0f,
                                      juce::jmax (bounds.getWidth() - 4.0f, 0.0f), 12.0f);
    paintTitleRow (g, row);
    const auto text = caption();
    if (text.isNotEmpty())
    {
        g.setColour (lookAndFeel.theme.displayInk.withMultipliedAlpha (0.7f));
        g.setFont (lookAndFeel.theme.font (8.5f, false).withExtraKerningFactor (0.18f));
        g.drawText (text, row, juce::Justification::centredRight, true);
    }
}

std::unique_ptr<Display> makeDisplay (DisplayKind kind, const LookAndFeel& lookAndFeel, const FaceSpec& faceSpec)
{
    // Only the needle, parameter readout and process curve displays take the face spec; the others
    // need only the look and feel.
    switch (kind)
    {
        case DisplayKind::readouts:
            return std::make_unique<ReadoutsDisplay> (lookAndFeel);
        case DisplayKind::grHistory:
            return std::make_unique<GrHistoryDisplay> (lookAndFeel);
        case DisplayKind::transfer:
            return std::make_unique<TransferDisplay> (lookAndFeel);
        case DisplayKind::envelope:
            return std::make_unique<EnvelopeDisplay> (lookAndFeel);
        case DisplayKind::needle:
            return std::make_unique<NeedleDisplay> (lookAndFeel, faceSpec.needleSource);
        case DisplayKind::paramReadouts:
            return std::make_unique<ParamReadoutsDisplay> (lookAndFeel, faceSpec);
        case DisplayKind::eqCurve:
            return std::make_unique<EqCurveDisplay> (lookAndFeel);
        case DisplayKind::harmonics:
            return std::make_unique<HarmonicsDisplay> (lookAndFeel);
        case DisplayKind::processCurve:
            return std::make_unique<ProcessCurveDisplay> (lookAndFeel, faceSpec);
        case DisplayKind::stereoScope:
            return std::make_unique<StereoScopeDisplay> (lookAndFeel);
        case DisplayKind::waveform:
            return std::make_unique<WaveformDisplay> (lookAndFeel);
        case DisplayKind::waveshaper:
            return std::make_unique<WaveshaperDisplay> (lookAndFeel);
        case DisplayKind::harmonicBars:
            return std::make_unique<HarmonicBarsDisplay> (lookAndFeel);
    }
    // Reached only for a kind value that none of the cases lists.
    return nullptr;
}

//==============================================================================
TransferDisplay::TransferDisplay (const LookAndFeel& lf) : Display (lf, "Transfer", true)
{
    // -120 dB lies below toPoint's -60 dB floor, so unfilled slots map to the plot's bottom-left
    // corner.
    points.fill ({ -120.0f, -120.0f });
}

std::optional<float> TransferDisplay::measuredThreshold() const
{
    return measuredThresholdDb (curve);
}

juce::String TransferDisplay::measuredRatio() const
{
    return hw::measuredRatio (curve);
}

void TransferDisplay::feed (const UiFeed& uiFeed)
{
    double in = 0.0, out = 0.0;
    int samples = 0;
    // A sample-weighted mean of the frames' mean squares, so longer frames count more; its root is
    // the tick's RMS.
    for (int i = 0; i < uiFeed.frameCount; ++i)
    {
        const auto& frame = uiFeed.frames[i];
        in += (double) frame.inMeanSquare * frame.numSamples;
        out += (double) frame.outMeanSquare * frame.numSamples;
        samples += frame.numSamples;
    }
    // A tick with no samples adds no point.
    if (samples == 0)
        return;

    const auto inLevel = levelDb ((float) std::sqrt (in / samples));
    const auto outLevel = levelDb ((float) std::sqrt (out / samples));
    // Quiet input adds no point either, so the trail holds still through silence instead of
    // collecting at the clamped left edge.
    if (inLevel < -90.0f)
        return;

    // The trail loses its oldest segment and gains a newest, and the newest point's dot moves: only
    // those areas change. Where the trail crosses itself it is still one stroke, filled once. An
    // end that becomes a joint, or a joint that becomes an end, moves the outline's corners there,
    // and with them the edges along the whole segment beside it: that segment counts too.
    const auto glassArea = glass();
    const auto plot = plotArea (glassArea);
    const auto at = [&] (int index)
    {
        // Indices arrive unwrapped. Adding trailLength before the modulo lets an index go as low
        // as -trailLength, which covers newestIndex - 1 and beside's walk.
        const auto& [inDb, outDb] = points[(size_t) ((index + trailLength) % trailLength)];
        return toPoint (plot, inDb, outDb);
    };
    const auto mark = [&] (juce::Rectangle<float> area)
    { repaint (area.getIntersection (glassArea).getSmallestIntegerContainer()); };
    // Half the stroke's width, a mitred joint of up to three widths, and a pixel for smoothing.
    constexpr auto reach = 0.5f + 3.0f + 1.0f;
    const auto segment = [&] (juce::Point<float> a, juce::Point<float> b)
    { mark (juce::Rectangle<float> (a, b).expanded (reach)); };
    // The newest point's 14-pixel halo, and a pixel for smoothing.
    const auto dot = [&] (juce::Point<float> p) { mark (juce::Rectangle<float> (16.0f, 16.0f).withCentre (p)); };
    // From the point at index towards step (-1 older, +1 newer), the first point more than half a
    // pixel away, or the trail's end: the stroke skips segments too short to have a direction, so
    // the segment beside a point may start several repeated points away. Those all lie within the
    // half pixel, inside the reach.
    const auto beside = [&] (int index, int step, int oldest, int newest)
    {
        const auto p = at (index);
        auto i = index + step;
        // Steps past points within half a pixel, but never beyond the trail's ends.
        while (i > oldest && i < newest && at (i).getDistanceFrom (p) <= 0.5f)
            i += step;
        return at (juce::jlimit (oldest, newest, i));
    };

    // When the ring is full, the slot about to be written holds the oldest point. Its place is
    // read before the overwrite, so the segment that leaves the trail can still be repainted.
    const auto dropped = pointCount == trailLength ? std::optional (at (writeIndex)) : std::nullopt;
    points[(size_t) writeIndex] = { inLevel, outLevel };
    writeIndex = (writeIndex + 1) % trailLength;
    pointCount = juce::jmin (pointCount + 1, trailLength);

    // Unwrapped so that they can be stepped. Example: with a full ring and writeIndex 5 after the
    // write, newestIndex is 94 (slot 4) and oldestIndex is 5 (slot 5).
    const auto newestIndex = writeIndex - 1 + trailLength, oldestIndex = newestIndex - (pointCount - 1);
    const auto newest = at (newestIndex);
    // The new halo is marked, and so is the previous point's halo, which the newest point's dot
    // replaces.
    dot (newest);
    if (pointCount > 1)
    {
        const auto previous = at (newestIndex - 1);
        dot (previous);
        segment (previous, newest);
        // The new segment, and the one before previous, whose end has just become a joint.
        segment (beside (newestIndex - 1, -1, oldestIndex, newestIndex), previous);
    }
    if (dropped)
    {
        const auto oldest = at (oldestIndex);
        // The segment that left the trail, and the new oldest point's segment, whose joint has
        // just become an end.
        segment (*dropped, oldest);
        segment (oldest, beside (oldestIndex, +1, oldestIndex, newestIndex));
    }
}

juce::Rectangle<float> TransferDisplay::plotArea (juce::Rectangle<float> glassArea) const
{
    // The square's side is the smaller of width less 24 and height less 14, and never negative. It
    // is shifted 8 right and 6 up to leave room for the OUT label at the left and IN below.
    // Example: a 196 x 72 glass gives a 58-px square.
    const auto side = juce::jmax (0.0f, juce::jmin (glassArea.getWidth() - 24.0f, glassArea.getHeight() - 14.0f));
    return juce::Rectangle<float> (side, side).withCentre (glassArea.getCentre()).translated (8.0f, -6.0f);
}

juce::Point<float> TransferDisplay::toPoint (juce::Rectangle<float> plot, float inDb, float outDb) const
{
    const auto side = plot.getWidth();
    // -60 to 0 dB spans the side, clamped at both ends, and y is measured up from the bottom.
    // Example: -30 dB in and out on a 58-px plot lands 29 px in from the left and 29 px up from
    // the bottom, the centre.
    const auto x = juce::jlimit (0.0f, 1.0f, (inDb + 60.0f) / 60.0f) * side;
    const auto y = juce::jlimit (0.0f, 1.0f, (outDb + 60.0f) / 60.0f) * side;
    return { plot.getX() + x, plot.getBottom() - y };
}

void TransferDisplay::paintGlassStatic (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    const auto plot = plotArea (glassArea);
    const auto side = plot.getWidth();
    auto toPoint = [&] (float inDb, float outDb) { return this->toPoint (plot, inDb, outDb); };

    g.setColour (theme.displayGrid);
    // Lines at every fifth of the side, that is every 12 dB from -60. The top and right edges, at
    // 0 dB, get none.
    for (const auto f : { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f })
    {
        g.fillRect (plot.getX() + f * side, plot.getY(), 1.0f, side);
        g.fillRect (plot.getX(), plot.getBottom() - f * side, side, 1.0f);
    }

    drawGridLabel (g, "IN", { plot.getRight() - 30.0f, plot.getBottom() + 1.0f, 30.0f, 12.0f },
                   juce::Justification::centredRight);
    drawGridLabel (g, "OUT", { plot.getX() - 30.0f, plot.getY(), 28.0f, 12.0f }, juce::Justification::centredRight);

    // A hair steeper than 45 degrees: at exactly 45 the renderer's sampling of each dash flips
    // with the last bit of its device position, so the kept layer and the window would differ.
    juce::Path unity, dashedUnity;
    unity.startNewSubPath (plot.getBottomLeft());
    unity.lineTo (plot.getRight() - 0.001f * side, plot.getY());
    const float unityDashes[] = { 4.0f, 4.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashedUnity, unity, unityDashes, 2);
    g.setColour (theme.displayInk.withMultipliedAlpha (0.4f));
    g.fillPath (dashedUnity);

    if (const auto threshold = measuredThreshold(); threshold && plot.getHeight() > 0.0f)
    {
        // Rounded to a whole pixel so the 1-px dashes land on one column. The dashes are 2 px long
        // every 5 px, and the last one is cut at the plot's bottom.
        const auto x = std::round (toPoint (*threshold, -60.0f).x);
        g.setColour (theme.displayInk.withMultipliedAlpha (0.45f));
        for (auto y = plot.getY(); y < plot.getBottom(); y += 5.0f)
            g.fillRect (x, y, 1.0f, juce::jmin (2.0f, plot.getBottom() - y));
    }

    if (curve.size() >= 2)
    {
        // Stroking the curve is the costly part of a tick's repaint: its outlines are kept until
        // the curve, the plot or the pixel scale changes (strokePath makes the same outline).
        const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // The curve is compared by value on each static repaint, so a curve set to equal points
        // keeps the old outlines.
        if (curve != strokedCurve || plot != strokedPlot || pixelScale != strokedScale)
        {
            juce::Path line;
            line.startNewSubPath (toPoint (curve.front().first, curve.front().second));
            for (size_t i = 1; i < curve.size(); ++i)
                line.lineTo (toPoint (curve[i].first, curve[i].second));
            const juce::PathStrokeType glow (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            const juce::PathStrokeType core (1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
            glow.createStrokedPath (strokedGlow, line, {}, pixelScale);
            core.createStrokedPath (strokedLine, line, {}, pixelScale);
            strokedCurve = curve;
            strokedPlot = plot;
            strokedScale = pixelScale;
        }
        // A wide glow at low alpha goes under a narrow core in the same colour.
        g.setColour (theme.traceA.withMultipliedAlpha (0.22f));
        g.fillPath (strokedGlow);
        g.setColour (theme.traceA);
        g.fillPath (strokedLine);
    }
}

void TransferDisplay::paintGlass (juce::Graphics& g, juce::Rectangle<float> glassArea)
{
    const auto& theme = lookAndFeel.theme;
    const auto plot = plotArea (glassArea);
    auto toPoint = [&] (float inDb, float outDb) { return this->toPoint (plot, inDb, outDb); };

    if (pointCount > 0)
    {
        juce::Path trail;
        // The oldest filled slot. Example: writeIndex 3 with 90 points gives slot 3; with 2 points
        // it gives slot 1.
        const auto oldest = (writeIndex - pointCount + trailLength) % trailLength;
        for (int i = 0; i < pointCount; ++i)
        {
            const auto& [in, out] = points[(size_t) ((oldest + i) % trailLength)];
            if (i == 0)
                trail.startNewSubPath (toPoint (in, out));
            else
                trail.lineTo (toPoint (in, out));
        }
        g.setColour (theme.traceB.withMultipliedAlpha (0.35f));
        // The trail is rebuilt and stroked on every paint, unlike the kept curve.
        g.strokePath (trail, juce::PathStrokeType (1.0f));

        // The newest dot is a 14-px halo with a 6-px white core, inside the 16-px square that feed
        // marks for it.
        const auto& [in, out] = points[(size_t) ((writeIndex - 1 + trailLength) % trailLength)];
        const auto newest = toPoint (in, out);
        g.setColour (theme.traceA.withMultipliedAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (newest));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (newest));
    }
}

} // namespace kelderwick::hw
