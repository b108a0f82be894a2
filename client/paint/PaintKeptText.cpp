/*
 * Draws one line of text from a glyph layout that is rebuilt only when the text, area,
 * justification, ellipsis flag or the context's current font changes; the offset only translates
 * the kept glyphs. With the layer cache off, it calls drawText each time instead, still recording
 * the width.
 */
#include "PaintKeptText.h"

#include "PaintLayerCache.h"

namespace kelderwick::paint
{

void KeptText::draw (juce::Graphics& g, const juce::String& newText, juce::Rectangle<float> newArea,
                     juce::Justification newJustification, bool useEllipsesIfTooBig, juce::Point<float> offset)
{
    const auto& newFont = g.getCurrentFont();
    if (! LayerCache::enabled)
    {
        textWidth = newFont.getStringWidthFloat (newText);
        g.drawText (newText, newArea + offset, newJustification, useEllipsesIfTooBig);
        return;
    }

    // Laid out even where it is not drawn, so that its width is the text's.
    if (! laidOut || newText != text || newArea != area || newJustification != justification ||
        useEllipsesIfTooBig != ellipses || newFont != font)
    {
        text = newText;
        area = newArea;
        justification = newJustification;
        ellipses = useEllipsesIfTooBig;
        font = newFont;
        // As the framework's drawText lays a line out.
        glyphs.clear();
        // Laid out at the origin within the area's width, then justified into the area itself.
        glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, area.getWidth(), ellipses);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              justification);
        // Measured on every rebuild, empty text included, so width() always matches the last text
        // given.
        textWidth = font.getStringWidthFloat (text);
        laidOut = true;
    }
    // Empty text, or an area that falls outside the clip once moved by the offset, draws nothing.
    if (text.isNotEmpty() && g.clipRegionIntersects ((area + offset).getSmallestIntegerContainer()))
        glyphs.draw (g, juce::AffineTransform::translation (offset.x, offset.y));
}

} // namespace kelderwick::paint
