/*
 * Lays out, paints and hit-tests the menu bar: a logo, the model title with an optional subtitle,
 * a row of keys and the preset field. The constructor makes one Key per name in keyNames, each
 * with its tooltip and empty bounds. resized gives them bounds: the right-hand keys are packed
 * leftward from the margin, then the MENU to NEXT group is centred between the title and key A.
 * Paint, hover and clicks all skip keys with empty bounds, so nothing shows or responds before
 * resized has run. Undo state, slot, learn mode, preset name and banner come from optional
 * callbacks read at paint time, with defaults when unset.
 */
#include "HwMenuBar.h"

#include <cmath>

namespace kelderwick::hw
{

namespace
{
    // Fill behind the preset name or banner inside the PRESET field.
    const juce::Colour presetFieldFill { 0xFF0A0B0D };
    // Colour of an LED or MIDI dot that is not lit.
    const juce::Colour unlitLed { 0xFF3A3E44 };
    // Logo draw height in pixels; the logo's width is scaled from this.
    constexpr float logoHeight = 10.5f;

    // One right-hand key's fixed width and the space between it and the next key to its left.
    struct RightKey
    {
        const char* name;
        float width;
        // Subtracted from the running edge after this key is placed, e.g. 4 px between HELP and
        // SETTINGS, then 20 px between SETTINGS and MIDI.
        float gapToLeft;
    };

    // Right to left from the bar's right margin.
    constexpr RightKey rightKeys[] = {
        { "HELP", 30.0f, 4.0f },  { "SETTINGS", 30.0f, 20.0f }, { "MIDI", 64.0f, 10.0f },
        { "VIEW", 36.0f, 20.0f }, { "REDO", 34.0f, 4.0f },      { "UNDO", 34.0f, 20.0f },
        { "COPY", 46.0f, 4.0f },  { "B", 34.0f, 4.0f },         { "A", 34.0f, 0.0f },
    };

    // Shared stroke for line icons; rounded ends and joins keep the small glyphs soft.
    juce::PathStrokeType iconStroke (float width = 1.5f)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // Angle is in radians, clockwise from straight up; y is subtracted because screen y grows
    // downward, so angle 0 gives the point radius above centre and pi/2 the point radius to its
    // right.
    juce::Point<float> clockwiseFromTop (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }
} // namespace

MenuBar::MenuBar (const LookAndFeel& lookAndFeelToUse, juce::Image logoImage, juce::String modelName)
    : lookAndFeel (lookAndFeelToUse), logo (std::move (logoImage)), model (std::move (modelName))
{
    // Indexed by the same position as keyNames, so both lists must keep the same length and order;
    // the loop below reads tooltips[i] for every name.
    static const char* const tooltips[] = {
        "Menu: reset, preset files, MIDI learn, updates, manual",
        "Save preset",
        "Presets",
        "Previous preset",
        "Next preset",
        "Edit setting A",
        "Edit setting B",
        "A>B: copy setting A over setting B",
        "Undo (Ctrl+Z)",
        "Redo (Ctrl+Shift+Z)",
        "Show / hide the display and advanced controls",
        "MIDI: learn, clear all (or right-click any control)",
        "Settings: window size, MIDI, notices, about",
        "Manual",
    };
    for (int i = 0; i < keyNames().size(); ++i)
        keys.push_back ({ keyNames()[i], tooltips[i], {} });
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

// The order here is also the order keys are painted and searched by keyAt.
const juce::StringArray& MenuBar::keyNames()
{
    static const juce::StringArray names { "MENU", "SAVE", "PRESET", "PREV", "NEXT", "A",        "B",
                                           "COPY", "UNDO", "REDO",   "VIEW", "MIDI", "SETTINGS", "HELP" };
    return names;
}

// Returns nullptr for an unknown name; resized dereferences the result, so every name in rightKeys
// and each name it looks up must be in keyNames.
MenuBar::Key* MenuBar::find (const juce::String& name)
{
    for (auto& key : keys)
        if (key.name == name)
            return &key;
    return nullptr;
}

// Empty rectangle for an unknown name, a hidden VIEW key or any key before resized.
juce::Rectangle<float> MenuBar::keyArea (const juce::String& name) const
{
    for (const auto& key : keys)
        if (key.name == name)
            return key.bounds;
    return {};
}

// First key, in keyNames order, whose non-empty bounds contain the point; empty string when none
// does.
juce::String MenuBar::keyAt (juce::Point<float> point) const
{
    for (const auto& key : keys)
        if (key.bounds.getWidth() > 0.0f && key.bounds.getHeight() > 0.0f && key.bounds.contains (point))
            return key.name;
    return {};
}

void MenuBar::resized()
{
    const auto& theme = lookAndFeel.theme;
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Keys keep at least 5 px above and below: with h 40 and keyHeight 28, kh stays 28 and ky is
    // 6.
    const auto kh = juce::jmin (h - 10.0f, theme.keyHeight);
    const auto ky = (h - kh) / 2.0f;

    // Keeps the image's aspect ratio: a 200 by 50 logo is drawn 42 px wide; no logo takes no
    // width.
    const auto logoWidth = logo.isValid() ? (float) logo.getWidth() * logoHeight / (float) logo.getHeight() : 0.0f;
    logoArea = { theme.sideMargin, (h - logoHeight) / 2.0f, logoWidth, logoHeight };

    const auto titleFont = theme.font (18.5f, true).withExtraKerningFactor (0.075f);
    const auto subtitleFont = theme.font (7.4f, false).withExtraKerningFactor (0.3f);
    const auto tw = titleFont.getStringWidthFloat (model.toUpperCase());
    const auto sw = subtitle.isEmpty() ? 0.0f : subtitleFont.getStringWidthFloat (subtitle.toUpperCase());
    // Wide enough for the wider of title and subtitle, using the same fonts paint uses, and 3 px
    // taller than the keys on each side.
    titleArea = { logoArea.getRight() + 26.0f, ky - 3.0f, juce::jmax (tw, sw) + 4.0f, kh + 6.0f };

    auto edge = w - theme.sideMargin;
    for (const auto& right : rightKeys)
    {
        auto* key = find (right.name);
        // A hidden VIEW key gets empty bounds and leaves the edge where it was, so REDO sits
        // MIDI's 10 px gap from MIDI instead of 20 px.
        if (key->name == "VIEW" && ! hasView)
        {
            key->bounds = {};
            continue;
        }
        key->bounds = { edge - right.width, ky, right.width, kh };
        edge = key->bounds.getX() - right.gapToLeft;
    }

    const auto t = titleArea.getRight();
    const auto a = find ("A")->bounds.getX();
    // Preset field width z is the room between title and A, less 206, held to 150 to 236 px.
    const auto z = juce::jlimit (150.0f, 236.0f, a - t - 136.0f - 70.0f);
    // The left group spans z + 156 px and is centred between title and A, but starts at least 24
    // px past the title; with t 200 and a 700, z is 236 and s is 254, so the group ends at 646.
    const auto s = juce::jmax ((t + a) / 2.0f - (z + 156.0f) / 2.0f, t + 24.0f);
    find ("MENU")->bounds = { s, ky, 34.0f, kh };
    // Offsets leave 4 px after MENU, 10 px after SAVE, 10 px after the field and 4 px between PREV
    // and NEXT.
    find ("SAVE")->bounds = { s + 38.0f, ky, 34.0f, kh };
    find ("PRESET")->bounds = { s + 82.0f, ky, z, kh };
    find ("PREV")->bounds = { s + 82.0f + z + 10.0f, ky, 30.0f, kh };
    find ("NEXT")->bounds = { s + 82.0f + z + 10.0f + 34.0f, ky, 30.0f, kh };
}

// Only changes the cursor and repaints when the hovered key changes, not on every move.
void MenuBar::mouseMove (const juce::MouseEvent& event)
{
    const auto k = keyAt (event.position);
    if (k == hoverKey)
        return;
    hoverKey = k;
    setMouseCursor (k.isNotEmpty() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void MenuBar::mouseExit (const juce::MouseEvent&)
{
    hoverKey.clear();
    repaint();
}

// Clicks outside any key, or with no onKey set, do nothing.
void MenuBar::mouseDown (const juce::MouseEvent& event)
{
    const auto k = keyAt (event.position);
    if (k.isNotEmpty() && onKey)
        onKey (k);
}

// Tooltip of the hovered key, so it is empty when the mouse is over no key.
juce::String MenuBar::getTooltip()
{
    for (const auto& key : keys)
        if (key.name == hoverKey)
            return key.tooltip;
    return {};
}

// Empty without a banner callback; a non-empty banner takes over the preset field.
juce::String MenuBar::bannerText() const
{
    return banner ? banner() : juce::String();
}

void MenuBar::paint (juce::Graphics& g)
{
    const auto& theme = lookAndFeel.theme;
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient::vertical (theme.menuBar, 0.0f, theme.menuBar.darker (0.45f), h));
    g.fillAll();
    g.setColour (theme.menuBarEdge);
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);

    if (logo.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, logoArea, juce::RectanglePlacement::centred);
    }

    g.setColour (juce::Colours::white.withAlpha (0.14f));
    // Faint divider centred in the 26 px between logo and title.
    g.fillRect (logoArea.getRight() + 13.0f - 0.5f, h / 2.0f - 13.0f, 1.0f, 26.0f);

    const auto titleFont = theme.font (18.5f, true).withExtraKerningFactor (0.075f);
    g.setColour (theme.ink);
    g.setFont (titleFont);
    // With a subtitle, the model name sits at the bottom of the top 62 % of the title area and the
    // subtitle starts at 66 %.
    if (subtitle.isNotEmpty())
    {
        const auto band = titleArea.withHeight (juce::jmax (0.62f * titleArea.getHeight(), 0.0f));
        g.drawText (model.toUpperCase(), band, juce::Justification::bottomLeft, true);
        g.setColour (theme.inkDim);
        g.setFont (theme.font (7.4f, false).withExtraKerningFactor (0.3f));
        const auto subtitleTop = titleArea.getY() + 0.66f * titleArea.getHeight();
        g.drawText (subtitle.toUpperCase(), titleArea.withTop (subtitleTop), juce::Justification::topLeft, true);
    }
    else
    {
        g.drawText (model.toUpperCase(), titleArea, juce::Justification::centredLeft, true);
    }

    for (const auto& key : keys)
    {
        // Hidden or not yet laid-out keys are neither painted nor, through keyAt, clickable.
        if (key.bounds.getWidth() <= 0.0f || key.bounds.getHeight() <= 0.0f)
            continue;
        if (key.name == "PRESET")
            paintPresetField (g, key);
        else
            paintKey (g, key);
    }
}

// Outline colour goes to the banner first, then hover, then plain black.
void MenuBar::paintPresetField (juce::Graphics& g, const Key& key) const
{
    const auto& theme = lookAndFeel.theme;
    const auto bounds = key.bounds;
    const auto text = bannerText();

    g.setColour (presetFieldFill);
    g.fillRoundedRectangle (bounds, theme.corner);
    if (text.isNotEmpty())
        g.setColour (theme.learn);
    else if (hoverKey == key.name)
        g.setColour (juce::Colours::white.withAlpha (0.18f));
    else
        g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (bounds.reduced (0.5f), theme.corner, 1.0f);

    auto textArea = bounds.reduced (12.0f, 0.0f);
    // A banner replaces the chevron and preset name completely, hence the early return.
    if (text.isNotEmpty())
    {
        g.setColour (theme.learn);
        g.setFont (theme.font (9.5f, true).withExtraKerningFactor (0.06f));
        g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centred, 1, 0.7f);
        return;
    }

    const auto cy = bounds.getCentreY();
    // The chevron is centred in the rightmost o px of the text area (at most 10), which are then
    // removed so the name cannot run under it.
    const auto o = juce::jmin (textArea.getWidth(), 10.0f);
    const auto x = textArea.getX() + textArea.getWidth() - o / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (x - 3.5f, cy - 1.5f);
    chevron.lineTo (x, cy + 2.0f);
    chevron.lineTo (x + 3.5f, cy - 1.5f);
    g.setColour (theme.keyInk.withAlpha (0.7f));
    g.strokePath (chevron, iconStroke (1.3f));
    textArea.removeFromRight (o);

    const auto name = (presetName ? presetName() : juce::String()).toUpperCase();
    const auto font = theme.font (10.0f, true).withExtraKerningFactor (0.08f);
    g.setFont (font);
    // A name containing " / " is drawn as three runs so only the separator is dimmed; names
    // without it may be squeezed to 80 % width to fit one line.
    const auto join = name.indexOf (" / ");
    if (join >= 0)
    {
        juce::AttributedString parts;
        parts.setJustification (juce::Justification::centredLeft);
        parts.setWordWrap (juce::AttributedString::none);
        parts.append (name.substring (0, join), font, theme.ink);
        parts.append (" / ", font, theme.inkDim);
        parts.append (name.substring (join + 3), font, theme.ink);
        parts.draw (g, textArea);
    }
    else
    {
        g.setColour (theme.ink);
        g.drawFittedText (name, textArea.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
    }
}

void MenuBar::paintKey (juce::Graphics& g, const Key& key) const
{
    const auto& theme = lookAndFeel.theme;
    const auto bounds = key.bounds;
    const auto& name = key.name;

    // UNDO and REDO count as enabled when their callback is unset; every other key is always
    // enabled.
    const auto enabled = name == "UNDO" ? (! canUndo || canUndo()) : name == "REDO" ? (! canRedo || canRedo()) : true;
    // Without an activeSlot callback slot 0 is assumed, so A's LED is lit.
    const auto slot = activeSlot ? activeSlot() : 0;
    const auto lit =
        (name == "A" && slot == 0) || (name == "B" && slot == 1) || (name == "VIEW" && displayOpen && displayOpen());
    const auto hasLed = name == "A" || name == "B" || name == "VIEW";

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (bounds.translated (0.0f, 2.0f), theme.corner);

    // Disabled keys get no hover highlight.
    const auto c = (hoverKey == name && enabled) ? theme.keyHover : theme.key;
    g.setGradientFill (juce::ColourGradient::vertical (c, bounds.getY(), c.darker (0.3f), bounds.getBottom()));
    g.fillRoundedRectangle (bounds, theme.corner);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (bounds.reduced (0.5f), theme.corner, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.fillRect (bounds.getX() + 4.0f, bounds.getY() + 1.0f, bounds.getWidth() - 8.0f, 1.0f);

    auto ink = theme.keyInk.withMultipliedAlpha (enabled ? 1.0f : 0.3f);
    auto iconArea = bounds;
    if (hasLed)
    {
        // A 12 by 2.5 px LED bar sits centred near the key's top; the icon area loses 3 px at the
        // top so the icon sits below it, and a lit key switches to full ink.
        const auto led = juce::Rectangle<float> (12.0f, 2.5f)
                             .withCentre ({ bounds.getCentreX(), 0.0f })
                             .withY (bounds.getY() + 3.75f);
        g.setColour (lit ? theme.accent : unlitLed);
        g.fillRoundedRectangle (led, 1.2f);
        if (lit)
            ink = theme.ink;
        iconArea = iconArea.withTrimmedTop (3.0f);
    }

    if (name == "MIDI")
    {
        const auto on = learnMode && learnMode();
        const auto t = juce::Time::getMillisecondCounterHiRes();
        // While learning, the dot's alpha swings between 0.3 and 1.0 with about a 785 ms period;
        // the value is taken only when the key is painted, so the pulse moves only as repaints
        // happen.
        g.setColour (on ? theme.accent.withAlpha ((float) (0.65 + 0.35 * std::sin (0.008 * t))) : unlitLed);
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ bounds.getX() + 13.0f, bounds.getCentreY() }));
        // Shifts the label right so it clears the dot at x + 13.
        iconArea = iconArea.withTrimmedLeft (14.0f);
    }

    paintIcon (g, name, iconArea, ink);
}

// Icons use fixed pixel sizes around the area's centre, so they do not scale with the key.
void MenuBar::paintIcon (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area,
                         juce::Colour ink) const
{
    const auto& theme = lookAndFeel.theme;
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    g.setColour (ink);

    if (name == "SAVE")
    {
        juce::Path p;
        p.startNewSubPath (cx, cy - 6.9f);
        p.lineTo (cx, cy + 2.3f);
        p.startNewSubPath (cx - 4.14f, cy - 1.84f);
        p.lineTo (cx, cy + 2.3f);
        p.lineTo (cx + 4.14f, cy - 1.84f);
        p.startNewSubPath (cx - 6.9f, cy + 3.22f);
        p.lineTo (cx - 6.9f, cy + 6.44f);
        p.lineTo (cx + 6.9f, cy + 6.44f);
        p.lineTo (cx + 6.9f, cy + 3.22f);
        g.strokePath (p, iconStroke());
    }
    else if (name == "MENU")
    {
        for (const auto top : { cy - 5.86f, cy - 0.8f, cy + 4.26f })
            g.fillRoundedRectangle (cx - 6.9f, top, 13.8f, 1.6f, 0.8f);
    }
    else if (name == "PREV" || name == "NEXT")
    {
        // The sign flips the chevron: for PREV the tip is at cx - 2.53, pointing left.
        const auto d = name == "PREV" ? 2.53f : -2.53f;
        juce::Path p;
        p.startNewSubPath (cx + d, cy - 5.06f);
        p.lineTo (cx - d, cy);
        p.lineTo (cx + d, cy + 5.06f);
        g.strokePath (p, iconStroke (1.7f));
    }
    else if (name == "UNDO" || name == "REDO")
    {
        const auto undo = name == "UNDO";
        const auto pi = juce::MathConstants<float>::pi;
        juce::Path arc;
        // The arc starts at the side where the arrowhead is drawn (left for UNDO, right for REDO)
        // and sweeps over the top to a lower corner.
        arc.addCentredArc (cx, cy + 1.38f, 5.98f, 5.06f, 0.0f, undo ? -pi / 2.0f : pi / 2.0f,
                           undo ? 3.0f * pi / 4.0f : -3.0f * pi / 4.0f, true);
        g.strokePath (arc, iconStroke());
        const auto x0 = undo ? cx - 5.98f : cx + 5.98f;
        juce::Path head;
        head.addTriangle (x0 - 3.22f, cy - 0.46f, x0 + 3.22f, cy - 0.46f, x0, cy + 4.14f);
        g.fillPath (head);
    }
    else if (name == "VIEW")
    {
        const juce::Rectangle<float> screen (cx - 8.28f, cy - 6.52f, 16.56f, 11.04f);
        juce::Path monitor;
        monitor.addRoundedRectangle (screen, 1.5f);
        g.strokePath (monitor, iconStroke (1.3f));
        const auto mid = screen.getCentreY();
        juce::Path trace;
        trace.startNewSubPath (screen.getX() + 2.5f, mid + 1.5f);
        trace.lineTo (screen.getX() + 6.624f, mid - 1.5f);
        trace.lineTo (screen.getX() + 9.936f, mid + 0.5f);
        trace.lineTo (screen.getRight() - 2.5f, mid - 2.0f);
        g.strokePath (trace, iconStroke (1.1f));
        g.fillRect (juce::Rectangle<float> (6.44f, 1.2f).withCentre ({ cx, screen.getBottom() + 2.2f }));
    }
    else if (name == "SETTINGS")
    {
        juce::Path gear;
        const juce::Point<float> centre { cx, cy };
        // Sixteen points alternating between radii 7.13 and 5.29 give eight teeth; spreading each
        // point 0.18 rad either way flattens the tooth tops and roots.
        for (int j = 0; j < 16; ++j)
        {
            const auto a = (float) j * juce::MathConstants<float>::twoPi / 16.0f;
            const auto r = j % 2 == 0 ? 7.13f : 5.29f;
            const auto first = clockwiseFromTop (centre, r, a - 0.18f);
            if (j == 0)
                gear.startNewSubPath (first);
            else
                gear.lineTo (first);
            gear.lineTo (clockwiseFromTop (centre, r, a + 0.18f));
        }
        gear.closeSubPath();
        gear.addEllipse (juce::Rectangle<float> (5.06f, 5.06f).withCentre (centre));
        // Even-odd filling turns the centre circle into a hole.
        gear.setUsingNonZeroWinding (false);
        g.fillPath (gear);
    }
    else
    {
        // COPY draws its A-to-B label, HELP a question mark, and the other keys that reach here
        // (A, B, MIDI) their own name.
        const auto text = name == "COPY"   ? juce::String (juce::CharPointer_UTF8 ("A\xe2\x80\xba"
                                                                                     "B"))
                          : name == "HELP" ? juce::String ("?")
                                           : name;
        g.setFont (theme.font (name == "HELP" ? 12.0f : 9.5f, true).withExtraKerningFactor (0.1f));
        g.drawText (text, area, juce::Justification::centred, false);
    }
}

} // namespace kelderwick::hw
