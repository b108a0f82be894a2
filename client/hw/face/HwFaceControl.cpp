/*
 * Drives one control drawn on a faceplate (a knob, selector, lever, toggle, lamp, VU meter or
 * display) bound to a plugin parameter through a ParameterAttachment, to a stored view property,
 * or to neither. position() reads whichever binding exists as a value from 0 to 1 and
 * setPosition() writes one back, so drags, clicks and wheel moves all work in positions, and
 * angleFor turns a position into a pointer angle. Drags and wheel runs open a parameter gesture
 * that mouseUp, the timer or the destructor closes. feed() takes metering frames to move the VU
 * needle and update lamp levels, repainting only what changed.
 */
#include "HwFaceControl.h"

#include "HwNeedle.h"

#include <client/hw/processor/HwProcessor.h>

#include <cmath>

namespace kelderwick::hw
{

using Kind = ControlSpec::Kind;

namespace
{
    constexpr float levelFallbackRest = -0.06857143f; // -40 dB on the fallback scale
    constexpr float grFallbackRest = 0.68571424f;     // 0 dB on the fallback scale

    // Only the part after the last slash reaches the loader, so "art/knobs/big.png" asks for
    // "big.png"; no loader or an empty path gives an empty image.
    juce::Image loadNamed (const FaceControl::ImageLoader& loader, const juce::String& path)
    {
        if (! loader || path.isEmpty())
            return {};
        return loader (path.fromLastOccurrenceOf ("/", false, false));
    }
} // namespace

FaceControl::FaceControl (Processor& p, FaceHost& h, const LookAndFeel& lf, const ControlSpec& controlSpec,
                          bool artLoaded, const ImageLoader& imageLoader)
    : processor (p), host (h), lookAndFeel (lf), spec (controlSpec), hasArt (artLoaded)
{
    // View controls never bind a parameter, even when the spec names one.
    if (spec.param.isNotEmpty() && ! isViewControl())
        parameter = processor.getParameterState().getParameter (spec.param);

    if (parameter != nullptr)
    {
        // The attachment callback repaints on every value change and refreshes the tooltip while
        // the pointer is over the control; sendInitialUpdate runs it once at once.
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter,
            [this] (float)
            {
                repaint();
                if (isMouseOverOrDragging())
                    setTooltip (host.tooltipFor (spec));
            },
            nullptr);
        attachment->sendInitialUpdate();
    }

    filmstripImage = loadNamed (imageLoader, spec.filmstrip);
    capImage = loadNamed (imageLoader, spec.cap);
    if (spec.strip.isUsable())
        stripImage = loadNamed (imageLoader, spec.strip.image);

    // The VU needle starts at rest: the 0 dB or angle-default point for gain reduction, the -40 dB
    // point for level modes.
    if (spec.kind == Kind::vu)
        needlePosition = vuMode() == "gr" ? restValue() : levelPosition (-40.0f);

    // Must come after the parameter lookup, because isInteractive depends on whether a parameter
    // was found.
    const auto interactive = isInteractive();
    setInterceptsMouseClicks (interactive, false);
    setMouseCursor (interactive ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    setRepaintsOnMouseActivity (false);
}

FaceControl::~FaceControl()
{
    // The timer is stopped first so timerCallback cannot run after the gestures are closed here; a
    // wheel gesture and a drag gesture are each ended if open.
    stopTimer();
    if (wheelGesture && attachment != nullptr)
        attachment->endGesture();
    if (dragging && attachment != nullptr)
        attachment->endGesture();
}

bool FaceControl::isInteractive() const
{
    // VU meters and displays are never interactive; the adjustable kinds also need a parameter or
    // a view binding.
    const auto adjustable = spec.kind == Kind::knob || spec.kind == Kind::selector || spec.kind == Kind::lever ||
                            spec.kind == Kind::toggle || spec.kind == Kind::lamp;
    return adjustable && (parameter != nullptr || isViewControl());
}

//==============================================================================
int FaceControl::numPositions() const
{
    // An onValue, a bit mask or the toggle kind always gives two positions; a discrete parameter
    // with 2 to 63 steps uses its step count; otherwise spec.positions when it is 3 or more, else
    // 2.
    if (spec.onValue >= 0.0f || spec.bitMask > 0 || spec.kind == Kind::toggle)
        return 2;
    if (parameter != nullptr && parameter->isDiscrete())
    {
        const auto steps = parameter->getNumSteps();
        if (steps >= 2 && steps <= 63)
            return steps;
    }
    return spec.positions >= 3 ? spec.positions : 2;
}

// Needs a non-null parameter. Steps minus one, but 1 for parameters with fewer than 3 steps, so
// stepIndex never divides by or multiplies with zero.
int FaceControl::stepDenominator() const
{
    const auto steps = parameter->getNumSteps();
    return steps < 3 ? 1 : steps - 1;
}

int FaceControl::stepIndex() const
{
    // Rounds the normalised value onto the step grid; e.g. 5 steps and a value of 0.5 gives 4 ×
    // 0.5 = index 2.
    return juce::roundToInt ((float) stepDenominator() * parameter->getValue());
}

int FaceControl::viewIndex() const
{
    const auto n = numPositions();
    // The stored index is clamped, so a value saved for a control with more positions still lands
    // in range.
    const auto stored = (int) processor.getViewProperty (viewKey(), spec.defaultPosition);
    return juce::jlimit (0, n - 1, stored);
}

// The first binding that applies decides: onValue (lit or not), then one masked bit of the step
// index, then the parameter value (inverted when asked), then the view index over n − 1, else 0.
float FaceControl::position() const
{
    // isLit only calls position() when onValue is negative, so this branch and isLit never recurse
    // into each other.
    if (spec.onValue >= 0.0f)
        return isLit() ? 1.0f : 0.0f;

    if (spec.bitMask > 0 && parameter != nullptr)
        return (stepIndex() & spec.bitMask) != 0 ? 1.0f : 0.0f;

    if (parameter != nullptr)
    {
        const auto value = parameter->getValue();
        return spec.invert ? 1.0f - value : value;
    }

    if (isViewControl())
    {
        const auto n = numPositions();
        return n > 1 ? (float) viewIndex() / (float) (n - 1) : 0.0f;
    }

    return 0.0f;
}

void FaceControl::writeNormalised (float value, bool complete)
{
    // The position is clamped and converted to the parameter's real value, which is what the
    // attachment takes; a complete write opens and closes its own gesture, a partial one needs a
    // gesture already open.
    const auto real = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value));
    if (complete)
        attachment->setValueAsCompleteGesture (real);
    else
        attachment->setValueAsPartOfGesture (real);
}

void FaceControl::setPosition (float newPosition, bool complete)
{
    const auto p = juce::jlimit (0.0f, 1.0f, newPosition);

    // Bit-mask controls set or clear only their bit in the step index; e.g. index 2 with mask 1
    // and p = 1 becomes 3, and with 5 steps writes 3 / 4 = 0.75.
    if (spec.bitMask > 0 && parameter != nullptr && attachment != nullptr)
    {
        auto index = stepIndex();
        index = p >= 0.5f ? (index | spec.bitMask) : (index & ~spec.bitMask);
        const auto denominator = stepDenominator();
        index = juce::jlimit (0, juce::jmax (0, parameter->getNumSteps() - 1), index);
        writeNormalised ((float) index / (float) denominator, complete);
        return;
    }

    if (parameter != nullptr && attachment != nullptr)
    {
        writeNormalised (spec.invert ? 1.0f - p : p, complete);
        return;
    }

    // A view control stores the rounded index, e.g. p = 0.6 with 3 positions stores 1, and
    // repaints itself and its parent; with no binding at all nothing is written.
    if (isViewControl())
    {
        const auto n = numPositions();
        processor.setViewProperty (viewKey(), juce::roundToInt (p * (float) (n - 1)));
        repaint();
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
}

bool FaceControl::isLit() const
{
    // With no onValue a control is lit from its position alone.
    if (spec.onValue < 0.0f)
        return position() >= 0.5f;

    // A partner parameter at 0.5 or above lights this control whatever its own value.
    if (spec.partnerParam.isNotEmpty())
        if (auto* partner = processor.getParameterState().getParameter (spec.partnerParam))
            if (partner->getValue() >= 0.5f)
                return true;

    if (parameter != nullptr)
        return std::abs (parameter->getValue() - spec.onValue) < 0.001f;

    if (isViewControl())
        return (int) processor.getViewProperty (viewKey(), spec.defaultPosition) == juce::roundToInt (spec.onValue);

    return false;
}

//==============================================================================
float FaceControl::legendDegrees (float value) const
{
    // Maps a real parameter value to degrees through the (value, degrees) pairs in spec.scale,
    // read in order, clamping at both ends and interpolating linearly between neighbours; e.g.
    // pairs (0, -135) and (10, 135) put 5 at 0 degrees.
    const auto& points = spec.scale;
    if (points.empty())
        return spec.angleMin;
    if (value <= points.front().first)
        return points.front().second;
    if (value >= points.back().first)
        return points.back().second;

    for (size_t i = 1; i < points.size(); ++i)
    {
        if (points[i].first >= value)
        {
            const auto& [v0, a0] = points[i - 1];
            const auto& [v1, a1] = points[i];
            // A segment of zero or negative width takes its lower angle instead of dividing by
            // zero.
            if (v1 - v0 <= 0.0f)
                return a0;
            return a0 + (a1 - a0) * (value - v0) / (v1 - v0);
        }
    }
    return points.back().second;
}

float FaceControl::angleFor (float p) const
{
    const auto kind = spec.kind;
    // Default is a straight sweep; e.g. angleMin -135, angleMax 135 and p 0.25 give -67.5 degrees.
    auto degrees = spec.angleMin + (spec.angleMax - spec.angleMin) * p;

    if ((kind == Kind::selector || kind == Kind::lever || kind == Kind::toggle) && spec.angles.size() >= 2)
    {
        const auto count = (int) spec.angles.size();
        degrees = spec.angles[(size_t) juce::jlimit (0, count - 1, juce::roundToInt ((float) (count - 1) * p))];
    }
    else if (kind == Kind::lever)
    {
        const auto n = numPositions();
        if (n <= 1)
            degrees = 0.0f;
        else
        {
            const auto index = juce::jlimit (0, n - 1, juce::roundToInt (p * (float) (n - 1)));
            // Levers without explicit angles spread their positions over 70 degrees centred on
            // zero; 3 positions sit at -35, 0 and 35.
            degrees = (float) index * 70.0f / (float) (n - 1) - 35.0f;
        }
    }
    else if (kind == Kind::toggle)
    {
        degrees = p >= 0.5f ? 0.0f : 180.0f;
    }
    else if (kind == Kind::knob && parameter != nullptr && ! spec.scale.empty())
    {
        // Knobs with a legend convert the position back to a real value so the pointer lands on
        // the printed scale, not a linear sweep.
        degrees = legendDegrees (parameter->convertFrom0to1 (spec.invert ? 1.0f - p : p));
    }
    else if (kind == Kind::knob && parameter == nullptr && spec.isStatic && spec.hasAngleDefault)
    {
        degrees = spec.angleDefault;
    }

    // Worked in degrees throughout and returned in radians.
    return degrees * radiansPerDegree;
}

float FaceControl::positionForDb (float db) const
{
    // Uses spec.marks as (dB, angle) pairs in ascending dB: finds the first mark at or above db,
    // interpolates the angle, then turns it into a fraction of the angleMin to angleMax sweep.
    const auto& marks = spec.marks;
    if (marks.size() >= 2 && spec.angleMin != spec.angleMax)
    {
        // Past the last mark the final segment is extended, and below the first the first segment
        // is, so results can fall outside 0..1.
        size_t upper = marks.size() - 1;
        for (size_t i = 1; i < marks.size(); ++i)
            if (marks[i].first >= db)
            {
                upper = i;
                break;
            }
        const auto& [v0, a0] = marks[upper - 1];
        const auto& [v1, a1] = marks[upper];
        // E.g. marks (-20, -40), (0, 20) and a -40 to 40 sweep: -10 dB gives angle -10 and
        // position 30 / 80 = 0.375.
        const auto angle = v1 != v0 ? a0 + (a1 - a0) * (db - v0) / (v1 - v0) : a0;
        return (angle - spec.angleMin) / (spec.angleMax - spec.angleMin);
    }
    // Without usable marks a fixed curve is used: 0 dB gives 0.9 / 1.3125 = 0.6857 and -40 dB
    // gives -0.09 / 1.3125 = -0.0686, the two constants at the top.
    return (std::pow (10.0f, db / 20.0f) - 0.1f) / 1.3125f;
}

float FaceControl::levelPosition (float db) const
{
    const auto marksUsable = spec.marks.size() >= 2 && spec.angleMin != spec.angleMax;
    // Without usable marks this returns the -40 dB fallback point whatever db is passed; every
    // caller here passes -40.
    return marksUsable ? positionForDb (db) : levelFallbackRest;
}

float FaceControl::restValue() const
{
    // The rest point is the angle default as a fraction of the sweep, else the 0 dB mark, else the
    // fallback curve's 0 dB point.
    if (spec.hasAngleDefault && spec.angleMin != spec.angleMax)
        return (spec.angleDefault - spec.angleMin) / (spec.angleMax - spec.angleMin);
    if (spec.marks.size() >= 2 && spec.angleMin != spec.angleMax)
        return positionForDb (0.0f);
    return 0.6857142f;
}

juce::String FaceControl::vuMode() const
{
    // A plain source is the mode itself; "view:meter" instead reads the view property "meter" as
    // an index into spec.modes, and an index out of range means "gr".
    if (! spec.source.startsWith ("view:"))
        return spec.source;
    const auto key = juce::Identifier (spec.source.fromFirstOccurrenceOf ("view:", false, false));
    const auto index = (int) processor.getViewProperty (key, spec.defaultPosition);
    if (index < 0 || index >= spec.modes.size())
        return "gr";
    return spec.modes[index];
}

float FaceControl::vuDeflectionTarget (const UiFeed& uiFeed) const
{
    const auto mode = vuMode();

    // Gain reduction follows the lowest grDb among frames that are not bypassed, i.e. the deepest
    // reduction.
    if (mode == "gr")
    {
        auto found = false;
        auto deepest = 0.0f;
        for (int i = 0; i < uiFeed.frameCount; ++i)
        {
            const auto& frame = uiFeed.frames[i];
            if (frame.bypassed)
                continue;
            deepest = found ? juce::jmin (deepest, frame.grDb) : frame.grDb;
            found = true;
        }
        // With no active frames the needle returns to rest.
        if (! found)
        {
            if ((spec.hasAngleDefault && spec.angleMin != spec.angleMax) ||
                (spec.marks.size() >= 2 && spec.angleMin != spec.angleMax))
                return restValue();
            return grFallbackRest;
        }
        // A scale whose first mark is 0 dB or higher is printed as positive reduction, so the sign
        // is flipped before mapping.
        if (! spec.marks.empty() && spec.marks.front().first >= 0.0f)
            deepest = -deepest;
        return positionForDb (deepest);
    }

    double weighted = 0.0;
    int samples = 0;
    for (int i = 0; i < uiFeed.frameCount; ++i)
    {
        const auto& frame = uiFeed.frames[i];
        // Level modes take the RMS over all frames weighted by their sample counts: sqrt of the
        // sum of mean-square times samples over total samples.
        weighted += (double) (mode == "in" ? frame.inMeanSquare : frame.outMeanSquare) * frame.numSamples;
        samples += frame.numSamples;
    }
    // No samples or mode "off" drop the needle to the -40 dB point.
    if (samples == 0 || mode == "off")
        return levelPosition (-40.0f);

    const auto level = (float) std::sqrt (weighted / samples);
    const auto levelDbNow = hw::levelDb (level);
    auto headroom = 0.0f;
    if (mode.startsWith ("out+"))
        headroom = juce::jmax (mode.substring (4).getFloatValue() - 4.0f, 0.0f);
    return positionForDb (levelDbNow - spec.refDbfs - headroom);
}

void FaceControl::feed (const UiFeed& uiFeed)
{
    if (spec.kind == Kind::vu)
    {
        const auto target = vuDeflectionTarget (uiFeed);
        // The needle keeps its own position and velocity and moves towards the target by
        // stepNeedle over the feed's time step.
        stepNeedle (needlePosition, needleVelocity, target, uiFeed.dt);
        if (const auto frame = vuFrame(); frame >= 0)
        {
            // When vuFrame gives a frame index, the control repaints only when that index changes.
            if (frame != shownFrame)
                repaint();
        }
        // A needle drawn to the pixel: moves of under a thousandth of its travel do not show.
        else if (std::abs (needlePosition - shownNeedle) > 1.0e-3f)
        {
            const auto area = needleBounds (shownNeedle).getUnion (needleBounds (needlePosition));
            // Old and new needle areas are joined so the old needle is erased; a shownNeedle under
            // -0.5 repaints the whole control instead.
            repaint (shownNeedle < -0.5f ? getLocalBounds() : area.getSmallestIntegerContainer());
        }
        return;
    }

    if (spec.kind == Kind::lamp)
    {
        // Lamps fed from "in:" or "out:" sources take the highest input or output peak of the
        // frames, stored in dB for isLampLit.
        const auto in = spec.source.startsWith ("in:");
        if (in || spec.source.startsWith ("out:"))
        {
            auto peak = 0.0f;
            for (int i = 0; i < uiFeed.frameCount; ++i)
                peak = juce::jmax (peak, in ? uiFeed.frames[i].inPeak : uiFeed.frames[i].outPeak);
            levelDb = hw::levelDb (peak);
            hasLevel = true;
        }
        // Repaints only when the lit state differs from what was last drawn.
        if ((isLampLit() ? 1 : 0) != shownLamp)
            repaint();
    }
}

bool FaceControl::isSwitchedIn() const
{
    // Switched in when the bypass parameter exists and is below 0.5; without it the result is
    // false.
    auto* bypass = processor.getParameterState().getParameter (bypassId);
    return bypass != nullptr && bypass->getValue() < 0.5f;
}

//==============================================================================
void FaceControl::mouseEnter (const juce::MouseEvent&)
{
    // Set on entry and kept current by the attachment callback while the pointer stays over the
    // control.
    setTooltip (host.tooltipFor (spec));
}

void FaceControl::mouseDown (const juce::MouseEvent& event)
{
    // Popup-menu clicks and learn-mode clicks are always consumed, and only reach the host for
    // parameter-bound controls.
    if (event.mods.isPopupMenu())
    {
        if (parameter != nullptr)
            host.showLearnMenu (spec);
        return;
    }

    if (host.isLearnMode())
    {
        if (parameter != nullptr)
            host.learnClicked (spec);
        return;
    }

    // Knobs start a drag gesture from the current position; mouseDrag measures from here and
    // mouseUp ends it.
    if (spec.kind == Kind::knob && attachment != nullptr)
    {
        dragStartPosition = position();
        dragStartPoint = event.position;
        dragging = true;
        attachment->beginGesture();
        return;
    }

    if (spec.onValue >= 0.0f)
    {
        click (event.mods.isShiftDown());
        return;
    }

    // Segment controls jump straight to the segment clicked, writing only when it differs from the
    // current one.
    if (style == Style::segments)
    {
        const auto n = numPositions();
        if (n < 2)
            return;
        const auto segment = segmentAt (event.position);
        if (segment != juce::roundToInt (position() * (float) (n - 1)))
            setPosition ((float) segment / (float) (n - 1), true);
        return;
    }

    // Keys, toggles and lamps flip across the halfway point.
    const auto toggles = style == Style::key || spec.kind == Kind::toggle || spec.kind == Kind::lamp;
    if (toggles)
    {
        setPosition (position() >= 0.5f ? 0.0f : 1.0f, true);
        return;
    }

    if (spec.kind == Kind::selector || spec.kind == Kind::lever)
    {
        const auto n = numPositions();
        const auto i = juce::roundToInt (position() * (float) (n - 1));
        // Two-position selectors flip at once; with n = 2, (1 − i) / 1 moves index 0 to 1 and 1 to
        // 0.
        if (n == 2)
        {
            setPosition ((float) (1 - i) / (float) (n - 1), true);
            return;
        }
        // Selectors with more positions wait: a drag steps them in mouseDrag, a plain click steps
        // them in mouseUp.
        selectorPressed = true;
        selectorStartIndex = i;
        dragStartPoint = event.position;
    }
}

bool FaceControl::isSteppedSelector() const
{
    // Only selectors and levers with more than two positions and a live attachment step by drag,
    // wheel or side click.
    return (spec.kind == Kind::selector || spec.kind == Kind::lever) && numPositions() > 2 && attachment != nullptr;
}

void FaceControl::stepSelectorTo (int index)
{
    // Clamps the index and writes only on change, as part of a gesture the caller must already
    // have opened.
    const auto n = numPositions();
    const auto next = juce::jlimit (0, n - 1, index);
    if (next != juce::roundToInt (position() * (float) (n - 1)))
        setPosition ((float) next / (float) (n - 1), false);
}

int FaceControl::segmentAt (juce::Point<float> point) const
{
    // Fewer than two labels leave a single segment, so every point maps to 0.
    const auto labels = juce::jmax (1, spec.labels.size() < 2 ? 1 : spec.labels.size());
    // Divides the width evenly by label count; e.g. 3 labels across 120 px put x = 50 in segment
    // 1.
    const auto index = (int) std::floor ((float) labels * point.x / juce::jmax ((float) getWidth(), 1.0f));
    return juce::jlimit (0, labels - 1, index);
}

void FaceControl::mouseDrag (const juce::MouseEvent& event)
{
    if (selectorPressed && isSteppedSelector())
    {
        // Up or right turns it clockwise, as the knobs.
        const auto moved = (dragStartPoint.y - event.position.y) + (event.position.x - dragStartPoint.x);
        // One step per selectorDragPixels, scaled by twice the control's scale but never below a
        // quarter.
        const auto pixelsPerStep = selectorDragPixels * juce::jmax (2.0f * scale, 0.25f);
        const auto steps = (int) (moved / pixelsPerStep);
        // The gesture opens only once the drag covers a whole step, so a click with a small wobble
        // still counts as a click in mouseUp.
        if (! dragging && steps != 0)
        {
            dragging = true;
            attachment->beginGesture();
        }
        if (dragging)
            stepSelectorTo (selectorStartIndex + steps);
        return;
    }

    if (! dragging || attachment == nullptr)
        return;

    const auto x = event.position.x, y = event.position.y;
    const auto fine = event.mods.isShiftDown();
    // Horizontal movement counts a quarter as much as vertical; at scale 0.5, 250 px of upward
    // drag sweeps the full range.
    auto change =
        ((x - dragStartPoint.x) * 0.25f + (dragStartPoint.y - y)) / (juce::jmax (2.0f * scale, 0.25f) * 250.0f);
    if (fine)
        change *= 0.1f;

    // Coarse drags stay relative to the drag start and are clamped by setPosition; fine drags move
    // a tenth as fast.
    auto next = dragStartPosition + change;
    if (fine)
    {
        // Re-based on every fine step, so switching between fine and coarse never jumps.
        next = juce::jlimit (0.0f, 1.0f, next);
        dragStartPosition = next;
        dragStartPoint = event.position;
    }
    setPosition (next, false);
}

void FaceControl::mouseUp (const juce::MouseEvent& event)
{
    // A press that never became a drag steps one position towards the half it was released on;
    // e.g. at index 4 of 5 a right-half click clamps to 4 and writes nothing.
    if (selectorPressed)
    {
        selectorPressed = false;
        if (! dragging && isSteppedSelector())
        {
            // A click steps towards the side it landed on.
            const auto n = numPositions();
            const auto i = juce::roundToInt (position() * (float) (n - 1));
            const auto next = juce::jlimit (0, n - 1, event.position.x < (float) getWidth() / 2.0f ? i - 1 : i + 1);
            if (next != i)
                setPosition ((float) next / (float) (n - 1), true);
        }
    }
    // Ends any drag gesture, whether from a knob or a stepped selector.
    if (dragging && attachment != nullptr)
        attachment->endGesture();
    dragging = false;
}

void FaceControl::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Only knobs with a parameter reset, and not in learn mode or from a popup-menu click.
    if (event.mods.isPopupMenu() || host.isLearnMode() || spec.kind != Kind::knob || parameter == nullptr)
        return;
    const auto normalisedDefault = parameter->getDefaultValue();
    // While a drag gesture is open the reset joins it; otherwise it is written as its own complete
    // gesture.
    setPosition (spec.invert ? 1.0f - normalisedDefault : normalisedDefault, ! dragging);
}

void FaceControl::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const bool selector = isSteppedSelector();
    if ((spec.kind != Kind::knob && ! selector) || attachment == nullptr || host.isLearnMode())
        return;

    // The larger axis wins; horizontal wheel moves are negated, and a reversed wheel flips the
    // sign.
    auto step = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
    if (step == 0.0f)
        return;
    if (wheel.isReversed)
        step = -step;

    if (selector)
    {
        // One position per notch; a smooth wheel adds up to a notch first.
        wheelNotches = wheel.isSmooth ? wheelNotches + step / wheelNotchDelta : (step > 0.0f ? 1.0f : -1.0f);
        const auto steps = (int) wheelNotches;
        if (steps == 0)
            return;
        wheelNotches -= (float) steps;
        // A run of wheel moves shares one gesture, and each move restarts the timer that ends it
        // after wheelGestureMs of quiet.
        if (! wheelGesture)
        {
            wheelGesture = true;
            attachment->beginGesture();
        }
        const auto n = numPositions();
        stepSelectorTo (juce::roundToInt (position() * (float) (n - 1)) + steps);
        startTimer (wheelGestureMs);
        return;
    }

    if (! wheelGesture)
    {
        wheelGesture = true;
        attachment->beginGesture();
    }
    // Knobs move 0.12 of their range per unit of wheel delta, or 0.02 with shift held.
    setPosition (position() + step * (event.mods.isShiftDown() ? 0.02f : 0.12f), false);
    startTimer (wheelGestureMs);
}

void FaceControl::timerCallback()
{
    // Closes the gesture opened by a run of wheel moves once it has gone quiet.
    stopTimer();
    if (wheelGesture && attachment != nullptr)
        attachment->endGesture();
    wheelGesture = false;
}

bool FaceControl::hitTest (int x, int y)
{
    // VU meters, displays and controls bound to nothing never take clicks; any other style than
    // face takes them across the whole component.
    if (spec.kind == Kind::vu || spec.kind == Kind::display || (parameter == nullptr && ! isViewControl()))
        return false;
    if (style != Style::face)
        return true;
    // Non-knob controls with spec bounds hit anywhere in the component.
    if (spec.kind != Kind::knob && spec.bounds.getWidth() > 0.0f && spec.bounds.getHeight() > 0.0f)
        return true;

    // Knobs hit within a circle 5% larger than their radius; e.g. radius 20 accepts points up to
    // 21 px from the centre.
    const auto centre = (spec.centre - areaOrigin()) * scale;
    const auto radius = spec.radius > 0.0f ? spec.radius * scale : (float) juce::jmin (getWidth(), getHeight()) / 2.0f;
    return centre.getDistanceFrom ({ (float) x, (float) y }) <= 1.05f * radius;
}

void FaceControl::click (bool shift)
{
    // Only controls with an onValue respond to click.
    if (spec.onValue < 0.0f)
        return;

    auto* partner =
        spec.partnerParam.isNotEmpty() ? processor.getParameterState().getParameter (spec.partnerParam) : nullptr;
    if (partner != nullptr && parameter != nullptr)
    {
        auto& undo = processor.getUndoHistory();
        // A checkpoint is taken before the paired writes, and suppressCount is raised around both
        // writes and restored after.
        undo.checkpoint();
        ++undo.suppressCount;
        // Each write is skipped when the value already matches and is otherwise its own begin, set
        // and end gesture on the parameter directly, not through the attachment.
        auto set = [] (juce::RangedAudioParameter& target, float normalised)
        {
            if (target.getValue() == normalised)
                return;
            target.beginChangeGesture();
            target.setValueNotifyingHost (normalised);
            target.endChangeGesture();
        };
        // Shift switches the partner on alone; a plain click sets this control to onValue and
        // switches the partner off.
        if (shift)
        {
            set (*partner, 1.0f);
        }
        else
        {
            set (*parameter, spec.onValue);
            set (*partner, 0.0f);
        }
        --undo.suppressCount;
    }
    else if (parameter != nullptr && attachment != nullptr)
    {
        writeNormalised (spec.onValue, true);
    }
    else if (isViewControl())
    {
        // A view control stores onValue rounded to an index.
        processor.setViewProperty (viewKey(), juce::roundToInt (spec.onValue));
    }

    // The parent is repainted in every case, including when no branch wrote anything.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

//==============================================================================
juce::Point<float> FaceControl::knobCentre (float& radius) const
{
    // Writes the radius through the reference: spec geometry is moved from the area origin and
    // scaled; without a spec radius it uses the component's centre and half its shorter side.
    if (spec.radius > 0.0f)
    {
        radius = spec.radius * scale;
        return (spec.centre - areaOrigin()) * scale;
    }
    const auto bounds = getLocalBounds().toFloat();
    radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    return bounds.getCentre();
}

} // namespace kelderwick::hw
