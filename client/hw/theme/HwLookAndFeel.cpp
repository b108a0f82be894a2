/*
 * Restyles the framework's stock widgets from a Theme. The constructor pushes theme colours into
 * the colour table for popup menus, alert windows, tooltips, text buttons and window backgrounds,
 * and the overrides draw buttons, alerts, popup menus and tooltips with those colours and
 * theme.font(). Menu, alert-font and tooltip sizes are multiplied by the public scale member,
 * which callers may change after construction, while the theme itself is a const copy fixed at
 * construction. The brand typefaces are built once in a function-local static and copied into any
 * Theme by loadBrandTypefaces. brandImage looks up embedded images by their original file name
 * through the resource list.
 */
#include "HwLookAndFeel.h"

#include <KeldHwBrand.h>

namespace kelderwick::hw
{

namespace
{
    // Holds both typeface pointers so that one lambda can build them and one static can keep them.
    struct BrandTypefaces
    {
        juce::Typeface::Ptr regular, bold;
    };

    // Builds the brand typefaces on the first call and returns the same instance afterwards; the
    // language runs a function-local static's initialiser once, even with concurrent first
    // callers.
    const BrandTypefaces& brandTypefaces()
    {
        static const BrandTypefaces typefaces = []
        {
            // A throwaway Theme is used only for loadTypefaces, which checks the embedded data and
            // leaves a pointer null when its font fails to load.
            Theme loader;
            loader.loadTypefaces (KeldHwBrand::DMSansRegular_ttf, (size_t) KeldHwBrand::DMSansRegular_ttfSize,
                                  KeldHwBrand::DMSansBold_ttf, (size_t) KeldHwBrand::DMSansBold_ttfSize);
            // Only the two typeface pointers are kept; the rest of the loader's Theme is
            // discarded.
            return BrandTypefaces { loader.regularTypeface, loader.boldTypeface };
        }();
        return typefaces;
    }

    // Draws the text on a single line, squeezing it horizontally down to minimumScale before
    // truncating; the float area is rounded to whole pixels because drawFittedText takes an
    // integer rectangle.
    void fitText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float minimumScale)
    {
        g.drawFittedText (text, area.toNearestInt(), justification, 1, minimumScale);
    }
} // namespace

// Copies the shared pointers, so every Theme filled here refers to the same Typeface objects;
// either pointer may be null if its data failed to load, and Theme::font then falls back.
void loadBrandTypefaces (Theme& theme)
{
    const auto& typefaces = brandTypefaces();
    theme.regularTypeface = typefaces.regular;
    theme.boldTypeface = typefaces.bold;
}

// Linear search over every embedded resource, comparing the caller's name with each resource's
// original file name; the first match wins.
juce::Image brandImage (const juce::String& fileName)
{
    for (int i = 0; i < KeldHwBrand::namedResourceListSize; ++i)
    {
        const auto* name = KeldHwBrand::namedResourceList[i];
        if (fileName == KeldHwBrand::getNamedResourceOriginalFilename (name))
        {
            int size = 0;
            const auto* bytes = KeldHwBrand::getNamedResource (name, size);
            // ImageCache keeps the decoded image, so repeated calls for the same file can be
            // served from the cache instead of decoding again.
            return juce::ImageCache::getFromMemory (bytes, size);
        }
    }
    // An unknown name gives a null image, which callers can test with isNull().
    return {};
}

// Sets colour IDs for the stock components that draw through the colour table; the theme is
// copied, so later edits to the caller's Theme do not reach this look and feel.
LookAndFeel::LookAndFeel (const Theme& themeToUse) : theme (themeToUse)
{
    setColour (juce::PopupMenu::backgroundColourId, theme.card);
    setColour (juce::PopupMenu::textColourId, theme.cardInk);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, theme.accent);
    setColour (juce::PopupMenu::highlightedTextColourId, theme.onAccent);
    setColour (juce::AlertWindow::backgroundColourId, theme.card);
    setColour (juce::AlertWindow::textColourId, theme.cardInk);
    setColour (juce::AlertWindow::outlineColourId, theme.cardEdge);
    setColour (juce::TooltipWindow::backgroundColourId, theme.card);
    setColour (juce::TooltipWindow::textColourId, theme.cardInk);
    setColour (juce::TooltipWindow::outlineColourId, theme.cardEdge);
    setColour (juce::TextButton::buttonColourId, theme.key);
    setColour (juce::TextButton::textColourOffId, theme.cardInk);
    setColour (juce::ResizableWindow::backgroundColourId, theme.window);
}

// A button counts as primary when its component ID is "primary" or its text is exactly "OK" or
// "Save" (case-sensitive), so confirm buttons get the accent fill without being tagged.
bool LookAndFeel::isPrimary (const juce::Button& button)
{
    const auto text = button.getButtonText();
    return button.getComponentID() == "primary" || text == "OK" || text == "Save";
}

juce::MouseCursor LookAndFeel::getMouseCursorFor (juce::Component& component)
{
    // Every Button subclass, toggles included, gets the pointing hand; any other component gets
    // the base class's cursor.
    if (dynamic_cast<juce::Button*> (&component) != nullptr)
        return juce::MouseCursor::PointingHandCursor;
    return LookAndFeel_V4::getMouseCursorFor (component);
}

// The colour the framework passes is ignored: the fill comes from the theme, according to
// isPrimary.
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted,
                                        bool down)
{
    const auto primary = isPrimary (button);
    // Inset by one pixel so that the one-pixel outline drawn last stays inside the component's
    // bounds.
    const auto area = button.getLocalBounds().toFloat().reduced (1.0f);

    // Pressed takes precedence over hover: a pressed button is its base colour darkened by 0.15
    // whether or not it is highlighted, a hovered primary button is a brightened accent, and a
    // hovered ordinary button uses keyHover.
    auto base = primary ? theme.accent : theme.key;
    if (down)
        base = base.darker (0.15f);
    else if (highlighted)
        base = primary ? theme.accent.brighter (0.1f) : theme.keyHover;

    g.setColour (base);
    g.fillRoundedRectangle (area, theme.corner);
    // Primary buttons are outlined in a darker accent instead of cardEdge, so the edge stays
    // visible against the accent fill.
    g.setColour (primary ? theme.accent.darker (0.25f) : theme.cardEdge);
    g.drawRoundedRectangle (area, theme.corner, 1.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font grows with the button up to a cap: at scale 1, a 24-pixel button gives 0.55 × 24 =
    // 13.2, and a 40-pixel button would give 22 but is capped at 15.
    return theme.font (juce::jmin (0.55f * (float) buttonHeight, 15.0f * scale), true);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (isPrimary (button) ? theme.onAccent : theme.cardInk);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The label is inset 6 pixels at each side and 2 at top and bottom, and is kept to one centred
    // line.
    const auto area = button.getLocalBounds().reduced (6, 2);
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, 0.0f);
}

// The framework has already built the text layout, so this only paints the card, an accent mark
// above the text and then the layout in cardInk.
void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour (theme.card);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (theme.cardEdge);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    g.setColour (theme.accent);
    // A short accent bar, 28 by 2 pixels at x = 20, whose bottom sits 6 pixels above the text
    // area: for text starting at y = 50 the bar covers y 42 to 44.
    g.fillRect (juce::Rectangle<float> (20.0f, (float) textArea.getY() - 6.0f - 2.0f, 28.0f, 2.0f));

    g.setColour (theme.cardInk);
    textLayout.draw (g, textArea.toFloat());
}

// Alert windows are created with this flag alone, so no other window styles are requested.
int LookAndFeel::getAlertBoxWindowFlags()
{
    return juce::ComponentPeer::windowAppearsOnTaskbar;
}

// Alert fonts follow scale as the menus do: title 17 bold, message 15 and other text 14, each
// multiplied by scale.
juce::Font LookAndFeel::getAlertWindowTitleFont()
{
    return theme.font (17.0f * scale, true);
}
juce::Font LookAndFeel::getAlertWindowMessageFont()
{
    return theme.font (15.0f * scale, false);
}
juce::Font LookAndFeel::getAlertWindowFont()
{
    return theme.font (14.0f * scale, false);
}

// A flat card fill with a one-pixel cardEdge border; the rounded highlight of items is drawn by
// drawPopupMenuItem.
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (theme.card);
    g.setColour (theme.cardEdge);
    g.drawRect (0, 0, width, height, 1);
}

// The icon and per-item text colour are ignored, and every dimension is multiplied by scale
// because shouldPopupMenuScaleWithTargetComponent returns false.
void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                     bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                     const juce::String& text, const juce::String& shortcutKeyText,
                                     const juce::Drawable*, const juce::Colour*)
{
    const auto s = scale;
    const auto item = area.toFloat();

    if (isSeparator)
    {
        g.setColour (theme.rule);
        // A one-pixel rule, centred vertically, with a 10 × scale inset at each end; separators
        // return before any highlight or text is drawn.
        g.fillRect (item.getX() + 10.0f * s, item.getY() + (item.getHeight() - 1.0f) / 2.0f,
                    item.getWidth() - 20.0f * s, 1.0f);
        return;
    }

    // The row is inset 3 × scale at the sides and 1 pixel at top and bottom, and this one
    // rectangle bounds the highlight, the tick column and the text.
    const auto row = item.reduced (3.0f * s, 1.0f);

    // Disabled items are never highlighted, even when the mouse is over them.
    if (isHighlighted && isActive)
    {
        g.setColour (theme.accent);
        g.fillRoundedRectangle (row, 4.0f * s);
    }

    // Disabled beats highlighted: an inactive item always uses cardInkDim.
    const auto ink = isActive ? (isHighlighted ? theme.onAccent : theme.cardInk) : theme.cardInkDim;

    auto textSpace = row;
    // The first 22 × scale of the row is reserved for the tick whether or not the item is ticked,
    // so ticked and unticked labels line up; jmin keeps a very narrow row from going negative.
    const auto tickColumn = textSpace.removeFromLeft (juce::jmin (row.getWidth(), 22.0f * s));
    if (isTicked)
    {
        g.setColour (isHighlighted && isActive ? theme.onAccent : theme.accent);
        const auto d = 7.0f * s;
        // A tick is drawn as a 7 × scale dot centred in the tick column, in onAccent on a
        // highlighted row so it stays visible against the accent fill.
        g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (tickColumn.getCentre()));
    }

    if (hasSubMenu)
    {
        // The chevron column comes off the right of the remaining text space, so a submenu item's
        // label is fitted without running under the arrow.
        const auto arrowColumn = textSpace.removeFromRight (juce::jmin (textSpace.getWidth(), 24.0f * s));
        // x is the centre of a 6 × scale box centred in the column; the right-pointing chevron
        // spans x − 2.5s to x + 2.5s across and 4.5s above and below the row's centre.
        const auto x = arrowColumn.getX() + (arrowColumn.getWidth() - 6.0f * s) / 2.0f;
        const auto y = row.getCentreY();
        juce::Path chevron;
        chevron.startNewSubPath (x - 2.5f * s, y - 4.5f * s);
        chevron.lineTo (x + 2.5f * s, y);
        chevron.lineTo (x - 2.5f * s, y + 4.5f * s);
        g.setColour (ink);
        g.strokePath (chevron,
                      juce::PathStrokeType (1.6f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (ink);
    // Ticked items are drawn bold, and the label may squeeze to 90% width before it is truncated.
    g.setFont (theme.font (15.0f * s, isTicked));
    fitText (g, text, textSpace.reduced (2.0f * s, 0.0f), juce::Justification::centredLeft, 0.9f);

    // The shortcut is drawn right-aligned over the same space as the label, at 70% of the ink's
    // alpha, so a long label and a shortcut can overlap.
    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (theme.font (13.0f * s, false));
        g.setColour (ink.withMultipliedAlpha (0.7f));
        g.drawText (shortcutKeyText, textSpace.reduced (6.0f * s, 0.0f), juce::Justification::centredRight, true);
    }
}

// Shared by the header drawing and getIdealPopupMenuItemSize, so the measured width matches what
// is drawn; the 0.12 extra kerning spaces out the uppercase letters.
juce::Font LookAndFeel::sectionHeaderFont() const
{
    return theme.font (11.5f * scale, true).withExtraKerningFactor (0.12f);
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                              const juce::String& name)
{
    const auto s = scale;
    auto header = area.toFloat();
    // Insets of 21, 6, 3 and 2 × scale from the left, top, right and bottom; the name is drawn
    // uppercased and dim, with no horizontal squeezing (minimum scale 1).
    header.removeFromLeft (21.0f * s);
    header.removeFromTop (6.0f * s);
    header.removeFromRight (3.0f * s);
    header.removeFromBottom (2.0f * s);

    g.setColour (theme.cardInkDim);
    g.setFont (sectionHeaderFont());
    fitText (g, name.toUpperCase(), header, juce::Justification::centredLeft, 1.0f);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return theme.font (15.0f * scale, false);
}

// The scroll arrows are fixed 10 × 5 pixel triangles centred in the area, and unlike the items
// they do not follow scale.
void LookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    g.fillAll (theme.card);
    const auto cx = (float) width / 2.0f, cy = (float) height / 2.0f;
    juce::Path arrow;
    if (isScrollUpArrow)
        arrow.addTriangle (cx - 5.0f, cy + 2.5f, cx + 5.0f, cy + 2.5f, cx, cy - 2.5f);
    else
        arrow.addTriangle (cx - 5.0f, cy - 2.5f, cx + 5.0f, cy - 2.5f, cx, cy + 2.5f);
    g.setColour (theme.cardInkDim);
    g.fillPath (arrow);
}

// Answers the menu's size request for three kinds of item: separators, section headers (marked by
// a negative standard height) and ordinary items.
void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                             int& idealWidth, int& idealHeight)
{
    const auto s = scale;
    if (isSeparator)
    {
        // Separators ask for 50 pixels of width, unscaled, and 9 × scale of height.
        idealWidth = 50;
        idealHeight = juce::roundToInt (9.0f * s);
        return;
    }

    // At scale 1 a header asks for a height of 24 × 2/3 = 16, which the menu's half enlargement
    // turns back into 24.
    if (standardMenuItemHeight < 0)
    {
        // A section header; the menu enlarges it by a half in height and a quarter in width.
        idealHeight = juce::roundToInt (24.0f * s * 2.0f / 3.0f);
        // The padded text width is pre-shrunk by 0.8 so the menu's quarter enlargement restores
        // it: a 100-pixel header at scale 1 asks for 0.8 × 130 = 104, which becomes 130.
        idealWidth =
            juce::roundToInt (0.8f * (sectionHeaderFont().getStringWidthFloat (text.toUpperCase()) + 30.0f * s));
        return;
    }

    // The menu's positive standard height is used as given, and zero falls back to 28 × scale; the
    // width measures the label in the bold font (its width when ticked) and adds a fixed 71 ×
    // scale.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (28.0f * s);
    idealWidth = juce::roundToInt (theme.font (15.0f * s, true).getStringWidthFloat (text) + 71.0f * s);
}

int LookAndFeel::getPopupMenuBorderSize()
{
    // The border around the menu's items grows with scale: 6 at scale 1, and 9 at scale 1.5.
    return juce::roundToInt (6.0f * scale);
}

// Splits at the first newline only, and everything after it, later newlines included, becomes the
// dim body; getTooltipBounds and drawTooltip both rebuild the layout from the same text, so the
// measured and drawn sizes agree.
juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text) const
{
    const auto breakAt = text.indexOfChar ('\n');
    const auto first = breakAt < 0 ? text : text.substring (0, breakAt);

    juce::AttributedString styled;
    styled.setWordWrap (juce::AttributedString::byWord);
    styled.append (first, theme.font (13.0f * scale, true), theme.cardInk);
    if (breakAt >= 0)
        styled.append ("\n" + text.substring (breakAt + 1), theme.font (12.5f * scale, false), theme.cardInkDim);

    juce::TextLayout layout;
    layout.createLayout (styled, 300.0f * scale);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> mousePosition,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText);
    // The box is the layout plus 10 pixels of padding at each side and 7 at top and bottom, the
    // same insets drawTooltip uses.
    const auto w = (int) std::ceil (layout.getWidth() + 20.0f);
    const auto h = (int) std::ceil (layout.getHeight() + 14.0f);
    // The tip is placed on the side of the mouse away from the parent's centre: with the mouse at
    // x = 900 in an area 1200 wide and a tip 200 wide, x = 900 − 12 − 200 = 688; left of centre it
    // would start 12 pixels right of the mouse.
    const auto x = mousePosition.x > parentArea.getCentreX() ? mousePosition.x - 12 - w : mousePosition.x + 12;
    const auto y = mousePosition.y > parentArea.getCentreY() ? mousePosition.y - 6 - h : mousePosition.y + 18;
    // constrainedWithin then moves the box fully inside the parent area when the offset pushed it
    // past an edge.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<float> ((float) width, (float) height);
    g.setColour (theme.card);
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (theme.cardEdge);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);
    // The layout is built again here instead of reused, and is inset by the same 10 and 7 that
    // getTooltipBounds added.
    tooltipLayout (text).draw (g, bounds.reduced (10.0f, 7.0f));
}

} // namespace kelderwick::hw
