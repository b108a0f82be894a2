/*
 * Checks the custom look-and-feel against its brand theme: tooltip text colours, wrapping and
 * placement, popup menu sizes and item drawing, button fills and font sizes, all at several values
 * of scale. Tooltip layouts are inspected run by run through runColours, while menu items and
 * buttons are painted into images and sampled at fixed pixels. Each test changes lf.scale directly
 * and reads the sizes that come back.
 */
#include "client/hw/theme/HwLookAndFeel.h"
#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kelderwick;

namespace
{
hw::Theme brandTheme()
{
    auto theme = hw::Theme::fromJson ({});
    hw::loadBrandTypefaces (theme);
    return theme;
}

// Skips runs with no glyphs, so only runs that draw text contribute a colour, in line order.
std::vector<juce::Colour> runColours (const juce::TextLayout& layout)
{
    std::vector<juce::Colour> colours;
    for (const auto& line : layout)
        for (const auto* run : line.runs)
            if (! run->glyphs.isEmpty())
                colours.push_back (run->colour);
    return colours;
}
} // namespace

TEST (LookAndFeel, TooltipStylesTheFirstLineBoldAndTheRestDim)
{
    const hw::LookAndFeel lf (brandTheme());
    const auto& t = lf.theme;

    const auto one = runColours (lf.tooltipLayout ("Input gain"));
    ASSERT_FALSE (one.empty());
    for (auto c : one)
        EXPECT_EQ (c, t.cardInk);

    const auto two = runColours (lf.tooltipLayout ("Input gain\nDrives the tube stage"));
    EXPECT_EQ (two.front(), t.cardInk);
    EXPECT_EQ (two.back(), t.cardInkDim);

    // A leading newline leaves the first line empty, so every run drawn is dim.
    for (auto c : runColours (lf.tooltipLayout ("\nOnly the dim part")))
        EXPECT_EQ (c, t.cardInkDim);
}

TEST (LookAndFeel, TooltipWrapsAtThreeHundredTimesScale)
{
    hw::LookAndFeel lf (brandTheme());
    const juce::String longText (
        "A long help text that goes on and on well past the width a tooltip may take on screen");
    // The width limit is 300 times scale: at most 300 px at scale 1, and between 300 and 600 px at
    // scale 2 for the same text.
    EXPECT_LE (lf.tooltipLayout (longText).getWidth(), 300.0f);
    lf.scale = 2.0f;
    const auto wide = lf.tooltipLayout (longText);
    EXPECT_GT (wide.getWidth(), 300.0f);
    EXPECT_LE (wide.getWidth(), 600.0f);
}

TEST (LookAndFeel, TooltipOpensAwayFromTheNearestCorner)
{
    hw::LookAndFeel lf (brandTheme());
    const juce::Rectangle<int> parent (0, 0, 1000, 800);
    const juce::String tip ("Threshold");
    const auto layout = lf.tooltipLayout (tip);
    // The box is the text layout plus 20 px of width and 14 px of height, each rounded up to a
    // whole pixel.
    const auto w = (int) std::ceil (layout.getWidth() + 20.0f);
    const auto h = (int) std::ceil (layout.getHeight() + 14.0f);

    struct Case
    {
        juce::Point<int> mouse;
        juce::Point<int> expected;
    };
    // The box opens 12 px to the side of the mouse and 18 px below it, or 6 px above it when it
    // opens upward. The third case, near the top-right, opens to the left but still below: y = 10
    // + 18 = 28.
    const Case cases[] = {
        { { 100, 100 }, { 112, 118 } },                  // top-left: right of and below the mouse
        { { 900, 700 }, { 900 - 12 - w, 700 - 6 - h } }, // bottom-right: above and left
        { { 995, 10 }, { 995 - 12 - w, 28 } },
    };
    for (const auto& c : cases)
    {
        const auto bounds = lf.getTooltipBounds (tip, c.mouse, parent);
        EXPECT_EQ (bounds.getPosition(), c.expected) << c.mouse.toString();
        EXPECT_EQ (bounds.getWidth(), w);
        EXPECT_EQ (bounds.getHeight(), h);
    }

    // Near an edge the box is moved inside the parent area.
    const auto clamped = lf.getTooltipBounds (tip, { 10, 790 }, { 0, 0, 1000, 40 });
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1000, 40).contains (clamped));
}

TEST (LookAndFeel, MenuSizesFollowScale)
{
    hw::LookAndFeel lf (brandTheme());
    struct Case
    {
        float scale;
        int itemHeight, separatorHeight, border, headerHeight;
    };
    // At scale 1 an item is 28 px high, a separator 9 and the border 6, and all three scale with
    // lf.scale. A separator's width stays 50 px at every scale.
    for (const auto& c : { Case { 1.0f, 28, 9, 6, 16 }, Case { 2.0f, 56, 18, 12, 32 }, Case { 0.5f, 14, 4, 3, 8 } })
    {
        lf.scale = c.scale;
        int w = 0, h = 0;
        lf.getIdealPopupMenuItemSize ("Init", false, 0, w, h);
        EXPECT_EQ (h, c.itemHeight);
        EXPECT_EQ (
            w, juce::roundToInt (lf.theme.font (15.0f * c.scale, true).getStringWidthFloat ("Init") + 71.0f * c.scale));
        lf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
        EXPECT_EQ (h, c.separatorHeight);
        EXPECT_EQ (w, 50);
        lf.getIdealPopupMenuItemSize ("Banks", false, -1, w, h);
        // A header item is reported at two-thirds of its final height, so h + h / 2 must come to
        // 24 × scale.
        EXPECT_EQ (h + h / 2, juce::roundToInt (24.0f * c.scale)) << "header, as the menu enlarges it";
        EXPECT_EQ (lf.getPopupMenuBorderSize(), c.border);
    }
    lf.scale = 1.0f;
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize ("Init", false, 40, w, h);
    // A standard item height passed in by the menu replaces the scaled height.
    EXPECT_EQ (h, 40) << "a standard height wins";
}

TEST (LookAndFeel, TickedInactiveItemShowsAnAccentDotAndDimText)
{
    hw::LookAndFeel lf (brandTheme());
    const auto& t = lf.theme;
    juce::Image image (juce::Image::ARGB, 200, 28, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (t.card);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 28 }, false, false, true, true, false, "Init", {}, nullptr, nullptr);
    }
    // The tick column is 22 wide, from x = 3; its dot is centred there.
    EXPECT_TRUE (test::near (image.getPixelAt (14, 14), t.accent));
    // An inactive item gets no highlight row even though the highlighted flag is passed as true,
    // so the far corner keeps the card colour.
    EXPECT_TRUE (test::near (image.getPixelAt (180, 3), t.card)) << "no highlight row for an inactive item";
    EXPECT_GT (test::countNear (image, { 25, 0, 100, 28 }, t.cardInkDim, 8), 0);
    EXPECT_EQ (test::countNear (image, { 25, 0, 100, 28 }, t.cardInk, 8), 0);

    // Active and highlighted: accent row, dot and text in the on-accent colour.
    image.clear (image.getBounds(), t.card);
    {
        juce::Graphics g (image);
        lf.drawPopupMenuItem (g, { 0, 0, 200, 28 }, false, true, true, true, true, "Init", "Ctrl+Z", nullptr, nullptr);
    }
    EXPECT_TRUE (test::near (image.getPixelAt (180, 3), t.accent));
    EXPECT_TRUE (test::near (image.getPixelAt (14, 14), t.onAccent));
}

TEST (LookAndFeel, PrimaryButtonsUseTheAccent)
{
    hw::LookAndFeel lf (brandTheme());
    const auto& t = lf.theme;
    struct Case
    {
        const char* id;
        const char* text;
        bool primary;
    };
    // Whether a button counts as primary depends on its component ID "primary" or on the text "OK"
    // or "Save". Cancel, and Close with another ID, use the key colour.
    for (const auto& c : { Case { "primary", "Download", true }, Case { "", "OK", true }, Case { "", "Save", true },
                           Case { "", "Cancel", false }, Case { "other", "Close", false } })
    {
        juce::TextButton button (c.text);
        button.setComponentID (c.id);
        button.setLookAndFeel (&lf);
        button.setBounds (0, 0, 120, 32);
        const auto image = test::paintToImage (button);
        EXPECT_TRUE (test::near (image.getPixelAt (8, 16), c.primary ? t.accent : t.key)) << c.text;
        EXPECT_EQ (test::countNear (image, { 6, 2, 108, 28 }, c.primary ? t.onAccent : t.cardInk, 10) > 0, true)
            << c.text;
        // The look-and-feel is detached before the button is destroyed at the end of the
        // iteration.
        button.setLookAndFeel (nullptr);
    }
}

TEST (LookAndFeel, FontsFollowScale)
{
    hw::LookAndFeel lf (brandTheme());
    lf.scale = 2.0f;
    juce::TextButton button;
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 100).getHeight(), 30.0f);
    // A 20 px button gets an 11 px font instead of 30, so the button font is limited by the
    // button's height as well as by scale.
    EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 20).getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (lf.getAlertWindowTitleFont().getHeight(), 34.0f);
    EXPECT_TRUE (lf.getAlertWindowTitleFont().isBold());
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 30.0f);
    EXPECT_FALSE (lf.getPopupMenuFont().isBold());
}
