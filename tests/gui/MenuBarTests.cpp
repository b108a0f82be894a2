/*
 * Checks the editor's top menu bar at a height of 52. The tests cover where its fourteen named
 * keys land and how the preset field's width and the preset group's position follow the window
 * width. They also cover what is painted for the learn banner, slash names, a disabled undo and
 * the LEDs, and how clicks, hover and tooltips map back to key names. Each test builds a fresh
 * BarFixture, sets the bar's callbacks and fields directly, and repaints into an image to sample
 * pixels.
 */
#include "client/hw/editor/HwMenuBar.h"
#include "tests/support/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace kelderwick;

namespace
{
struct BarFixture
{
    // Width defaults to 1200 and VIEW to present. Typefaces go into the theme before the
    // look-and-feel is built from it, and the bar is sized last, after subtitle and hasView are
    // set.
    BarFixture (int width = 1200, bool hasView = true)
    {
        hw::loadBrandTypefaces (theme);
        lf = std::make_unique<hw::LookAndFeel> (theme);
        bar = std::make_unique<hw::MenuBar> (*lf, juce::Image(), "KW-T7");
        bar->subtitle = "Tube Bus Limiter";
        bar->hasView = hasView;
        bar->setBounds (0, 0, width, 52);
    }

    hw::Theme theme = hw::Theme::fromJson ({});
    std::unique_ptr<hw::LookAndFeel> lf;
    // Declared after lf, so it is destroyed before the look-and-feel it was built with.
    std::unique_ptr<hw::MenuBar> bar;
};

juce::Point<int> centreOf (juce::Rectangle<float> r)
{
    return r.getCentre().toInt();
}
} // namespace

TEST (MenuBar, KeysInOrderAtTheDefaultTheme)
{
    BarFixture f;
    const auto& bar = *f.bar;
    ASSERT_EQ (bar.keys.size(), 14u);
    EXPECT_EQ (hw::MenuBar::keyNames().joinIntoString (","),
               "MENU,SAVE,PRESET,PREV,NEXT,A,B,COPY,UNDO,REDO,VIEW,MIDI,SETTINGS,HELP");
    for (const auto& key : bar.keys)
    {
        // Every key is 28 high at y 12, leaving 12 above and 12 below in the 52-high bar.
        EXPECT_FLOAT_EQ (key.bounds.getY(), 12.0f) << key.name;
        EXPECT_FLOAT_EQ (key.bounds.getHeight(), 28.0f) << key.name;
    }

    // Right to left: width and gap.
    EXPECT_FLOAT_EQ (bar.keyArea ("HELP").getRight(), 1176.0f);
    EXPECT_FLOAT_EQ (bar.keyArea ("SETTINGS").getRight(), bar.keyArea ("HELP").getX() - 4.0f);
    EXPECT_FLOAT_EQ (bar.keyArea ("MIDI").getWidth(), 64.0f);
    EXPECT_FLOAT_EQ (bar.keyArea ("MIDI").getRight(), bar.keyArea ("SETTINGS").getX() - 20.0f);
    EXPECT_FLOAT_EQ (bar.keyArea ("VIEW").getRight(), bar.keyArea ("MIDI").getX() - 10.0f);
    EXPECT_FLOAT_EQ (bar.keyArea ("REDO").getRight(), bar.keyArea ("VIEW").getX() - 20.0f);
    EXPECT_FLOAT_EQ (bar.keyArea ("A").getRight(), bar.keyArea ("B").getX() - 4.0f);
    EXPECT_TRUE (bar.keyArea ("NOPE").isEmpty());

    // The preset group: MENU, SAVE, PRESET, PREV, NEXT at their offsets.
    const auto s = bar.keyArea ("MENU").getX();
    EXPECT_FLOAT_EQ (bar.keyArea ("SAVE").getX(), s + 38.0f);
    EXPECT_FLOAT_EQ (bar.keyArea ("PRESET").getX(), s + 82.0f);
    const auto z = bar.keyArea ("PRESET").getWidth();
    // PREV is pushed right by the field width z, so the group grows with the field while MENU to
    // PRESET stays fixed.
    EXPECT_FLOAT_EQ (bar.keyArea ("PREV").getX(), s + 82.0f + z + 10.0f);
    EXPECT_FLOAT_EQ (bar.keyArea ("NEXT").getX(), bar.keyArea ("PREV").getX() + 34.0f);
    EXPECT_FLOAT_EQ (bar.titleArea.getX(), 24.0f + 26.0f) << "no logo: the title follows the margin";
}

TEST (MenuBar, WithoutViewTheKeyIsGoneAndRedoFollowsMidi)
{
    BarFixture f (1200, false);
    auto& bar = *f.bar;
    EXPECT_TRUE (bar.keyArea ("VIEW").isEmpty());
    // Without VIEW, REDO takes the 10 gap that VIEW had to MIDI instead of the 20 it keeps before
    // VIEW.
    EXPECT_FLOAT_EQ (bar.keyArea ("REDO").getRight(), bar.keyArea ("MIDI").getX() - 10.0f);

    bool clicked = false;
    bar.onKey = [&] (const juce::String&) { clicked = true; };
    // (0, 0) lies above every key, since keys start at y 12, so the press must not call onKey.
    bar.mouseDown (test::mouseEvent (bar, { 0.0f, 0.0f }));
    EXPECT_FALSE (clicked);
}

TEST (MenuBar, PresetFieldBetweenOneFiftyAndTwoThirtySixAndCentred)
{
    struct Case
    {
        int width;
        float expectedZ;
    };
    for (const auto& c : { Case { 800, 150.0f }, Case { 1200, -1.0f }, Case { 2400, 236.0f } })
    {
        BarFixture f (c.width);
        const auto& bar = *f.bar;
        const auto z = bar.keyArea ("PRESET").getWidth();
        const auto t = bar.titleArea.getRight();
        const auto a = bar.keyArea ("A").getX();
        if (c.expectedZ > 0.0f)
            EXPECT_FLOAT_EQ (z, c.expectedZ) << c.width;
        else
            EXPECT_FLOAT_EQ (z, juce::jlimit (150.0f, 236.0f, a - t - 206.0f));
        const auto s = bar.keyArea ("MENU").getX();
        // The group is treated as z + 156 wide and centred between the title's right and A, but
        // MENU never starts closer than 24 to the title.
        EXPECT_FLOAT_EQ (s, juce::jmax ((t + a) / 2.0f - (z + 156.0f) / 2.0f, t + 24.0f)) << c.width;
        EXPECT_GE (s, t + 24.0f);
        // At 2400 the centred position wins over the 24 floor, so the gaps on either side of the
        // group come out equal.
        if (c.width == 2400)
            EXPECT_NEAR (s - t, a - bar.keyArea ("NEXT").getRight(), 0.01f) << "centred between title and A";
    }
}

TEST (MenuBar, LearnBannerReplacesThePresetName)
{
    BarFixture f;
    auto& bar = *f.bar;
    juce::String banner = "MIDI Learn: click a control, then move a controller";
    bar.banner = [&] { return banner; };
    bar.presetName = [] { return juce::String ("Init"); };

    const auto field = bar.keyArea ("PRESET").toNearestInt();
    // Red must be over 90 and more than twice blue plus 40: red 200 with blue 50 passes, since 200
    // > 140.
    auto orange = [] (juce::Colour c) { return c.getRed() > 90 && c.getRed() > 2 * c.getBlue() + 40; };
    auto image = test::paintToImage (bar);
    // A 3 by 6 strip straddling the field's left edge at its vertical centre, where the outline is
    // drawn.
    const auto edge = juce::Rectangle<int> (field.getX() - 1, field.getCentreY() - 3, 3, 6);
    EXPECT_GT (test::countWhere (image, edge, orange), 0) << "learn-coloured outline";
    // The banner text is drawn in the learn colour inside the field, inset 12 across and 4 down to
    // skip the outline.
    EXPECT_GT (test::countNear (image, field.reduced (12, 4), f.theme.learn, 20), 0);

    banner.clear();
    image = test::paintToImage (bar);
    // With an empty banner there is no outline, even one pixel outside the field, and the preset
    // name is drawn in ink.
    EXPECT_EQ (test::countWhere (image, field.expanded (1), orange), 0);
    EXPECT_GT (test::countNear (image, field.reduced (12, 4), f.theme.ink, 20), 0);
}

TEST (MenuBar, SlashNamesShowADimJoin)
{
    BarFixture f;
    auto& bar = *f.bar;
    juce::String name = "Drums / Glue";
    bar.presetName = [&] { return name; };
    const auto field = bar.keyArea ("PRESET").toNearestInt().reduced (12, 6);

    // Painted large, so that the thin slash has solid pixels: the words reach full ink, the join
    // never gets brighter than the dim ink.
    const auto large = test::paintToImage (bar, 4.0f);
    // The theme font at 10 with 0.08 extra kerning. The upper-case word is measured, so the name
    // is expected to be drawn in capitals.
    const auto font = f.theme.font (10.0f, true).withExtraKerningFactor (0.08f);
    const auto left = bar.keyArea ("PRESET").getX() + 12.0f;
    const auto w1 = font.getStringWidthFloat ("DRUMS"), w2 = font.getStringWidthFloat (" / ");
    auto brightest = [&] (float x0, float x1)
    {
        auto most = 0.0f;
        // Component x is scaled by 4 to reach the image's pixel columns, and every row is scanned.
        for (auto x = (int) (x0 * 4.0f); x < (int) (x1 * 4.0f); ++x)
            for (int y = 0; y < large.getHeight(); ++y)
                most = juce::jmax (most, large.getPixelAt (x, y).getPerceivedBrightness());
        return most;
    };
    EXPECT_NEAR (brightest (left, left + w1), f.theme.ink.getPerceivedBrightness(), 0.03f);
    // The join's span is shrunk by 1 at each end, so the anti-aliased edges of the words do not
    // count.
    EXPECT_NEAR (brightest (left + w1 + 1.0f, left + w1 + w2 - 1.0f), f.theme.inkDim.getPerceivedBrightness(), 0.03f);
    EXPECT_NEAR (brightest (left + w1 + w2, left + 2.0f * w1), f.theme.ink.getPerceivedBrightness(), 0.03f);

    auto image = test::paintToImage (bar);

    name = "A very long preset name that cannot possibly fit into the field";
    image = test::paintToImage (bar);
    // A 6-high band 8 below the field's bottom: any ink there would be a wrapped second line.
    const auto below = juce::Rectangle<int> (field.getX(), field.getBottom() + 8, field.getWidth(), 6);
    EXPECT_EQ (test::countNear (image, below, f.theme.ink, 40), 0) << "one line, never wrapped";
}

TEST (MenuBar, DisabledUndoIsDimAndNeverHovers)
{
    BarFixture f;
    auto& bar = *f.bar;
    bool undoable = false;
    bar.canUndo = [&] { return undoable; };
    juce::StringArray clicked;
    bar.onKey = [&] (const juce::String& k) { clicked.add (k); };

    const auto undo = bar.keyArea ("UNDO");
    bar.mouseMove (test::mouseEvent (bar, undo.getCentre()));
    EXPECT_EQ (bar.hoverKey, "UNDO");
    auto image = test::paintToImage (bar);
    const auto top = juce::Point<int> ((int) undo.getX() + 3, (int) undo.getY() + 3);
    // The pixel 3 in from the key's top-left corner keeps the key's base colour, not keyHover.
    EXPECT_TRUE (test::near (image.getPixelAt (top.x, top.y), f.theme.key, 4)) << "not the hover colour";
    EXPECT_EQ (test::countNear (image, undo.toNearestInt(), f.theme.keyInk, 12), 0) << "ink at alpha 0.3";

    // canUndo is asked at paint time, so enabling it repaints the same hovered key in the hover
    // colour with full ink.
    undoable = true;
    image = test::paintToImage (bar);
    EXPECT_TRUE (test::near (image.getPixelAt (top.x, top.y), f.theme.keyHover, 4));
    EXPECT_GT (test::countNear (image, undo.toNearestInt(), f.theme.keyInk, 12), 0);

    undoable = false;
    // Clicks go to onKey whatever canUndo says; acting on a disabled key is left to the callback.
    bar.mouseDown (test::mouseEvent (bar, undo.getCentre()));
    EXPECT_EQ (clicked, juce::StringArray ("UNDO")) << "still reported";
}

TEST (MenuBar, ClicksAndHoverByKeyName)
{
    BarFixture f;
    auto& bar = *f.bar;
    juce::StringArray clicked;
    bar.onKey = [&] (const juce::String& k) { clicked.add (k); };

    for (const auto& name : hw::MenuBar::keyNames())
    {
        const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        bar.mouseDown (test::mouseEvent (bar, bar.keyArea (name).getCentre(), right));
    }
    EXPECT_EQ (clicked, hw::MenuBar::keyNames()) << "a right click reports the key like a left click";

    // Edges: left and top inside, right and bottom outside.
    const auto a = bar.keyArea ("A");
    // keyAt treats a key's area as half-open, like juce::Rectangle::contains: the top-left corner
    // hits, while the right and bottom edges miss and give an empty name.
    EXPECT_EQ (bar.keyAt (a.getTopLeft()), "A");
    EXPECT_EQ (bar.keyAt ({ a.getRight(), a.getCentreY() }), "");
    EXPECT_EQ (bar.keyAt ({ a.getCentreX(), a.getBottom() }), "");

    bar.mouseMove (test::mouseEvent (bar, bar.keyArea ("SAVE").getCentre()));
    EXPECT_EQ (bar.getTooltip(), "Save preset");
    bar.mouseMove (test::mouseEvent (bar, bar.keyArea ("COPY").getCentre()));
    EXPECT_EQ (bar.getTooltip(), "A>B: copy setting A over setting B");
    bar.mouseExit (test::mouseEvent (bar, { -5.0f, -5.0f }));
    EXPECT_EQ (bar.hoverKey, "");
    EXPECT_EQ (bar.getTooltip(), "");
}

TEST (MenuBar, LedsFollowSlotAndDisplay)
{
    BarFixture f;
    auto& bar = *f.bar;
    int slot = 1;
    bool open = true;
    bar.activeSlot = [&] { return slot; };
    bar.displayOpen = [&] { return open; };

    auto ledAt = [&] (const juce::Image& image, const juce::String& key)
    {
        const auto area = bar.keyArea (key);
        // The LED is sampled on the key's centre line, 4.9 below its top; the int casts truncate.
        return image.getPixelAt ((int) area.getCentreX(), (int) (area.getY() + 4.9f));
    };
    auto image = test::paintToImage (bar);
    // activeSlot 1 lights B and leaves A unlit; an open display lights VIEW.
    EXPECT_TRUE (test::near (ledAt (image, "B"), f.theme.accent, 6));
    EXPECT_TRUE (test::near (ledAt (image, "A"), juce::Colour (0xFF3A3E44), 6));
    EXPECT_TRUE (test::near (ledAt (image, "VIEW"), f.theme.accent, 6));

    slot = 0;
    open = false;
    image = test::paintToImage (bar);
    // The LEDs follow the callbacks on the next paint: slot 0 moves the light to A, and a closed
    // display darkens VIEW.
    EXPECT_TRUE (test::near (ledAt (image, "A"), f.theme.accent, 6));
    EXPECT_TRUE (test::near (ledAt (image, "VIEW"), juce::Colour (0xFF3A3E44), 6));
}
