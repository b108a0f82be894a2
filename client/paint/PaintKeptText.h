#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelderwick::paint
{

// One line of text laid out once and drawn again until its text, font, box or justification
// changes, placed as Graphics::drawText places it. The framework's own layout cache is looked up by
// string and font on every draw, and misses for each offset a halo is drawn at; a readout redrawn
// on every tick spent more on those lookups than on drawing its glyphs.
class KeptText
{
public:
    // Draws text in the current font and colour, within area moved by offset.
    void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipsesIfTooBig, juce::Point<float> offset = {});
    // The text's width in its font, as Font::getStringWidthFloat gives it (kept with the layout).
    float width() const { return textWidth; }

private:
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    juce::Justification justification { juce::Justification::left };
    bool ellipses = false;
    juce::GlyphArrangement glyphs;
    float textWidth = 0.0f;
    bool laidOut = false;
};

} // namespace kelderwick::paint
