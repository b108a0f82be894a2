#pragma once

#include "FaceArtCanvas.h"

// The raised parts of the face, each shaded per pixel from a height field under the one light.
// Sizes and centres are in the canvas's own pixels; angles in degrees clockwise from 12 o'clock.
namespace kelderwick::faceart
{

// A black bakelite knob with a skirt, a fluted shoulder and a painted pointer, drawn over what
// the canvas holds (no shadow).
void drawKnob (Canvas& canvas, juce::Point<float> centre, float radius, float degrees);

// A chicken-head selector knob of the given reach (centre to tip).
void drawSelectorKnob (Canvas& canvas, juce::Point<float> centre, float reach, float degrees);

// A chrome bat-handle toggle on its nut, the lever reaching out to the given length.
void drawBatLever (Canvas& canvas, juce::Point<float> centre, float length, float degrees);

// A faceted jewel in a chrome bezel, dark or lit in the given colour (with its glow).
void drawJewel (Canvas& canvas, juce::Point<float> centre, float radius, juce::Colour colour, bool lit);

// A slotted chrome screw head.
void drawScrew (Canvas& canvas, juce::Point<float> centre, float radius, float slotDegrees);

// A raised black rim of the given width around a window with rounded corners.
void drawBezel (Canvas& canvas, juce::Rectangle<float> window, float width, float corner);

// Signed distance from a rectangle with rounded corners: negative inside.
float roundedRectDistance (juce::Point<float> p, juce::Rectangle<float> rect, float corner) noexcept;

// A glossy black dome, as the meter's pivot cover.
void drawDome (Canvas& canvas, juce::Point<float> centre, float radius);

// The soft shadow of a shape (its coverage), cast down and to the right.
Canvas castShadow (const Mask& shape, float offset, int blurRadius, float opacity);

// What a raised part casts on the plate: a wide soft shadow at the given offset and a tight
// one where it meets the plate.
Canvas partShadows (const Mask& shape, float offset);

// Coverage of a disc, antialiased.
Mask discMask (int width, int height, juce::Point<float> centre, float radius);

} // namespace kelderwick::faceart
