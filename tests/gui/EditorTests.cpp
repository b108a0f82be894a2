/*
 * Builds a real processor around the limiter unit, asks it for its editor, and checks the editor
 * from the outside: layout sizes, opening and closing the strip, menus, MIDI learn, shortcuts,
 * preset choosers and the per-tick feed from the audio side to the face. Each test gets an
 * EditorFixture, whose random model name gives it a preset folder of its own; the fixture deletes
 * that folder's parent when it is destroyed. The helpers flatten a PopupMenu into plain entries,
 * find a submenu by its text, and learn a controller without a real MIDI device. The tests drive
 * the editor through its hooks rather than mouse input: setSize, setDisplayOpen, tick, the
 * choose*Item calls, keyClicked, runChooser and desktopOpener. Where a card or popup appears on
 * the message thread, a test spins the dispatch loop briefly.
 */
#include "client/hw/editor/HwEditor.h"
#include "client/hw/processor/HwPresetFile.h"
#include "client/hw/processor/HwProcessor.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RealtimeGuard.h"
#include "units/tamberlo/TamberloUnit.h"

#include <gtest/gtest.h>

using namespace kelderwick;

namespace
{
// The limiter under a model name of its own, so that its preset folder is the test's.
struct EditorFixture
{
    // The optional change runs after the model is renamed and the badges cleared, but before the
    // processor exists. Edits to the unit, such as its layoutJson, are therefore what the editor
    // is built from.
    explicit EditorFixture (std::function<void (hw::UnitSpec&)> change = {})
    {
        auto unit = tamberlo::makeUnit();
        // nextInt (1 << 30) draws from about a billion values, so concurrent runs almost never
        // share a model name or the preset folder derived from it.
        unit.product.model = "KW-T7 Editor Test " + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30));
        unit.product.badges.clear();
        if (change)
            change (unit);
        processor = std::make_unique<hw::Processor> (std::move (unit));
        // Prepared before the editor is created, at the 48 kHz and 512-sample block size that the
        // audio tests later feed through processBlock.
        processor->prepareToPlay (48000.0, 512);
        // createEditor returns the base editor type; the cast relies on this processor creating an
        // hw::Editor, and the fixture takes ownership of it.
        editor.reset (static_cast<hw::Editor*> (processor->createEditor()));
    }

    ~EditorFixture()
    {
        // The editor goes first, while the processor it refers to is still alive; the folder
        // lookup on the next line also needs the processor.
        editor.reset();
        // Deletes the parent of the default preset folder, not just the folder, so everything
        // created under this test's model name goes.
        hw::PresetFile::defaultFolder (processor->getSpec().product).getParentDirectory().deleteRecursively();
    }

    // The folder the load and save choosers start in, as ChooserRequestsForPresets checks; tests
    // write preset files here.
    juce::File presetFolder() const { return hw::PresetFile::ensureDefaultFolder (processor->getSpec().product); }

    std::unique_ptr<hw::Processor> processor;
    std::unique_ptr<hw::Editor> editor;
};

// A flat copy of the fields the tests check on a menu item; a submenu is kept only as a flag.
struct MenuEntry
{
    juce::String text;
    int id;
    bool enabled, ticked, subMenu;
};

// Walks only the top level of the menu, since the iterator is built without recursion. Separators
// are dropped, so indexes such as [0] or [2] count real items only.
std::vector<MenuEntry> entries (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> list;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        list.push_back ({ item.text, item.itemID, item.isEnabled, item.isTicked, item.subMenu != nullptr });
    }
    return list;
}

// Arms a parameter and sends it a controller, as a user learning on a hardware controller.
void learnController (hw::Processor& processor, const juce::String& id, int channel, int cc)
{
    // Arms the parameter, then delivers a controller message with value 64 at sample 0.
    auto& learn = processor.getMidiLearn();
    learn.armFor (id);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, cc, 64), 0);
    learn.processMidi (midi);
    // Called directly instead of waiting for the timer, so the learn completes before the function
    // returns; the tests then expect State::Learned.
    learn.timerCallback();
}

// Returns the first top-level item with that exact text, or nullptr. The pointer belongs to menu,
// so callers use it within the same expression as a built menu, copying it out through entries or
// texts.
const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

// Texts of the non-separator top-level items, in menu order.
juce::StringArray texts (const juce::PopupMenu& menu)
{
    juce::StringArray list;
    for (const auto& e : entries (menu))
        list.add (e.text);
    return list;
}
} // namespace

TEST (Editor, ShippedLayoutAtTheDefaultTheme)
{
    EditorFixture f;
    auto& editor = *f.editor;
    EXPECT_EQ (editor.shape(), hw::Editor::Shape::rack);
    EXPECT_EQ (editor.designWidth, 1200);
    // With the 1200-wide design, the unit sits 24 in from each side (1200 − 2 × 24 = 1152) and 70
    // down.
    const auto unit = editor.unitArea();
    EXPECT_FLOAT_EQ (unit.getX(), 24.0f);
    EXPECT_FLOAT_EQ (unit.getY(), 70.0f);
    EXPECT_FLOAT_EQ (unit.getWidth(), 1152.0f);
    EXPECT_NEAR (unit.getHeight(), 318.24f, 1.0e-3f);
    EXPECT_EQ (editor.baseHeightFor (false), 442);
    // With the strip open, the height adds a gap, the strip's parts and the bottom margins: 70 +
    // 318.24 + 14 + 306 + 14 + 26 + 14 = 762.24, which rounds to 762.
    EXPECT_EQ (editor.baseHeightFor (true),
               juce::roundToInt (70.0f + 318.24f + 14.0f + (30.0f + 212.0f + 64.0f) + 14.0f + 26.0f + 14.0f));
    EXPECT_TRUE (editor.isDisplayOpen());
    EXPECT_EQ (editor.getWidth(), 1200);
    // A new editor opens with the strip shown, so its height is the open base height.
    EXPECT_EQ (editor.getHeight(), editor.baseHeightFor (true));
    EXPECT_EQ (editor.faceplate->getBounds(), unit.toNearestInt());
    EXPECT_TRUE (editor.menuBar.hasView);
    EXPECT_EQ (editor.menuBar.subtitle, f.processor->getSpec().product.kindName);
}

TEST (Editor, ClosingTheStripKeepsTheZoom)
{
    EditorFixture f;
    auto& editor = *f.editor;
    // 1500 wide is 1.25 × 1200, so the look and feel scale becomes 1.25; the height is scaled from
    // the open base height to match.
    editor.setSize (1500, juce::roundToInt (1.25f * (float) editor.baseHeightFor (true)));
    EXPECT_FLOAT_EQ (editor.lookAndFeel.scale, 1.25f);
    // Closing the strip has to keep the 1.25 zoom, so only the height shrinks, to 1.25 × 442, and
    // the closed state is written to the view property.
    editor.setDisplayOpen (false);
    EXPECT_EQ (editor.getWidth(), 1500);
    EXPECT_EQ (editor.getHeight(), juce::roundToInt (1.25 * 442));
    EXPECT_FALSE (editor.displayUnit->isVisible());
    EXPECT_EQ ((bool) f.processor->getViewProperty ("displayOpen", true), false);

    // Another editor on the same instance changes the view property; the next tick follows it.
    f.processor->setViewProperty ("displayOpen", true);
    // tick polls the view property, so a change made on the processor by another editor reaches
    // this one within one tick.
    editor.tick();
    EXPECT_TRUE (editor.displayShown);
    EXPECT_EQ (editor.getWidth(), 1500);
    EXPECT_EQ (editor.getHeight(), juce::roundToInt (1.25f * (float) editor.baseHeightFor (true)));
}

// The standalone window hands each size the editor takes to the window manager, whose late
// answers come back as resizes: the strip closes and opens straight to the new size, and leaves
// limits and a ratio that a host's check of that size gives back unchanged, and that turn away a
// late answer of the size before.
TEST (Editor, TogglingTheStripGoesStraightToTheNewSize)
{
    EditorFixture f;
    auto& editor = *f.editor;
    // Records every resize as a bounds string, so a toggle that passes through an intermediate
    // size would show two entries.
    struct Sizes : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
        {
            if (wasResized)
                seen.push_back (c.getBounds().toString().toStdString());
        }
        std::vector<std::string> seen;
    } sizes;

    for (const auto zoom : { 1.0f, 1.25f })
    {
        SCOPED_TRACE (zoom);
        editor.setSize (juce::roundToInt (1200.0f * zoom),
                        juce::roundToInt (zoom * (float) editor.baseHeightFor (true)));
        // Added after the setSize above, so that resize is not counted; each toggle must then
        // produce exactly one.
        editor.addComponentListener (&sizes);
        // Closing and opening twice at each zoom covers both directions, with the size left by the
        // previous toggle as the starting point.
        for (const auto open : { false, true, false, true })
        {
            sizes.seen.clear();
            editor.setDisplayOpen (open);
            const auto wanted = juce::Rectangle<int> (juce::roundToInt (1200.0f * zoom),
                                                      juce::roundToInt (zoom * (float) editor.baseHeightFor (open)));
            EXPECT_EQ (sizes.seen, std::vector<std::string> { wanted.toString().toStdString() })
                << (open ? "opened" : "closed");

            auto* limits = editor.getConstrainer();
            ASSERT_NE (limits, nullptr);
            // The constrainer's ratio follows the current layout, for example 1200 / 442 with the
            // strip closed, and its minimum height is 75 % of the base height.
            EXPECT_DOUBLE_EQ (limits->getFixedAspectRatio(), 1200.0 / editor.baseHeightFor (open));
            EXPECT_EQ (limits->getMinimumHeight(), juce::roundToInt (0.75f * (float) editor.baseHeightFor (open)));
            EXPECT_GE (limits->getMaximumHeight(), wanted.getHeight());
            auto checked = wanted;
            // Stretching the bottom and right edges with the bounds already wanted must give them
            // back unchanged, as a host checking the size would.
            limits->checkBounds (checked, wanted, {}, false, false, true, true);
            EXPECT_EQ (checked, wanted);
            EXPECT_TRUE (editor.isResizable());

            // The window manager's late answer to the resize before: the size the editor left,
            // handed back as the standalone window hands it (only the bottom edge moved).
            const auto left = wanted.withHeight (juce::roundToInt (zoom * (float) editor.baseHeightFor (! open)));
            sizes.seen.clear();
            // Handed back within lateAnswerMs of the toggle, the old height is refused outright:
            // bounds stay as wanted and no resize is reported.
            editor.setBoundsConstrained (left);
            EXPECT_EQ (editor.getBounds(), wanted) << "the late answer zoomed the editor";
            EXPECT_TRUE (sizes.seen.empty());
            // Seconds later the same size is a resize like any other, zoomed to the layout's ratio.
            editor.limits.leftAtMs -= hw::EditorLimits::lateAnswerMs;
            auto resized = left;
            // Only the bottom edge moved (the stretching-bottom flag is set and the right one
            // cleared), so the constrainer adjusts the width to keep the layout's ratio.
            limits->checkBounds (resized, wanted, {}, false, false, true, false);
            EXPECT_NE (resized, wanted);
            EXPECT_NEAR ((double) resized.getWidth() / resized.getHeight(), limits->getFixedAspectRatio(), 0.01);
        }
        editor.removeComponentListener (&sizes);
    }
}

TEST (Editor, UnitWithoutDisplaysNeverOpensTheStrip)
{
    // With no displays and every off-panel parameter given a knob on the face, the strip has
    // nothing to show.
    EditorFixture f (
        [] (hw::UnitSpec& unit)
        {
            unit.face.displays.clear();
            // Knobs for the four off-panel parameters, so the strip has no advanced controls either.
            auto json = juce::JSON::parse (unit.face.layoutJson);
            // getArray points into the array held by json, so the knobs added below change json
            // itself before it is written back.
            auto* controls = json.getProperty ("controls", {}).getArray();
            for (const auto* id : { "mix", "output", "scFilter", "dcThreshold" })
            {
                // The DynamicObject is handed to a var, which holds it by reference count.
                auto* knob = new juce::DynamicObject();
                knob->setProperty ("id", juce::String ("extra_") + id);
                knob->setProperty ("type", "knob");
                knob->setProperty ("param", id);
                knob->setProperty ("centre", juce::Array<juce::var> { 100, 100 });
                knob->setProperty ("radius", 20);
                controls->add (juce::var (knob));
            }
            unit.face.layoutJson = juce::JSON::toString (json);
        });
    auto& editor = *f.editor;
    // A preferred height of zero is what keeps the strip closed: setDisplayOpen (true) leaves the
    // height at 442, and the menu bar offers no VIEW key.
    EXPECT_FLOAT_EQ (editor.displayUnit->preferredHeight(), 0.0f);
    EXPECT_FALSE (editor.isDisplayOpen());
    EXPECT_FALSE (editor.menuBar.hasView);
    EXPECT_TRUE (editor.menuBar.keyArea ("VIEW").isEmpty());
    EXPECT_EQ (editor.getHeight(), 442);
    editor.setDisplayOpen (true);
    EXPECT_EQ (editor.getHeight(), 442);
}

TEST (Editor, SlimPanelsCropTheirEarsUnlessABrandZoneReachesIn)
{
    // A 1U face 482 mm wide; the shipped art's brand zones, moved in or out of the ears.
    auto slimUnit = [] (float zoneX)
    {
        return [zoneX] (hw::UnitSpec& unit)
        {
            auto json = juce::JSON::parse (unit.face.layoutJson);
            json.getDynamicObject()->setProperty ("panel_mm", juce::Array<juce::var> { 482.0, 44.0 });
            // A zone rectangle of x, y, width and height in millimetres; only x varies between the
            // two fixtures.
            juce::Array<juce::var> zone { zoneX, 10.0, 100.0, 20.0 };
            auto* zoneObject = new juce::DynamicObject();
            zoneObject->setProperty ("id", "logo");
            zoneObject->setProperty ("rect", zone);
            json.getDynamicObject()->setProperty ("brand_zones", juce::Array<juce::var> { juce::var (zoneObject) });
            unit.face.layoutJson = juce::JSON::toString (json);
        };
    };

    EditorFixture inside (slimUnit (400.0f));
    EXPECT_EQ (inside.editor->shape(), hw::Editor::Shape::slim);
    // Worked: 17 × 3200 / 482 = 112.86, rounded to 113.
    const auto e = std::round (17.0f * 3200.0f / 482.0f);
    EXPECT_FLOAT_EQ (inside.editor->earCrop(), e);
    // The faceplate moves into earHolder and is offset to a negative x, so the cropped ears are
    // clipped by the holder.
    EXPECT_EQ (inside.editor->faceplate->getParentComponent(), &inside.editor->earHolder);
    EXPECT_LT (inside.editor->faceplate->getX(), 0) << "the ears fall outside the holder";

    EditorFixture reaching (slimUnit (50.0f));
    // A zone starting at x 50 switches the crop off entirely.
    EXPECT_FLOAT_EQ (reaching.editor->earCrop(), 0.0f);
}

TEST (Editor, InformationBarShowsTooltipsOnOneLine)
{
    // Each line break in a tooltip becomes three spaces, so a multi-line tooltip fits the single
    // information line.
    EXPECT_EQ (hw::Editor::infoLineFor ("Threshold: 4.0\nHow hard it limits."), "Threshold: 4.0   How hard it limits.");
    EXPECT_EQ (hw::Editor::infoLineFor ("Threshold: 4.0\nHow hard it limits.\n0 - 10."),
               "Threshold: 4.0   How hard it limits.   0 - 10.");
}

TEST (Editor, LearnBannerShowsALearnedControllerForTwoAndAHalfSeconds)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& learn = f.processor->getMidiLearn();
    // The banner is empty while learn mode is off.
    EXPECT_EQ (editor.learnBanner(), "");

    learn.setLearnMode (true);
    EXPECT_EQ (editor.learnBanner(), "MIDI Learn: click a control, then move a controller");
    learn.armFor ("threshold");
    // Once a parameter is armed, the banner names it in upper case.
    EXPECT_EQ (editor.learnBanner(), "Move a MIDI controller for THRESHOLD");

    learnController (*f.processor, "threshold", 1, 7);
    ASSERT_EQ (learn.getState(), hw::MidiLearn::State::Learned);
    EXPECT_TRUE (
        editor.learnBanner().startsWith (juce::String (juce::CharPointer_UTF8 ("THRESHOLD \xe2\x86\x90 CC "))));
    // Moves the learn time 2600 ms into the past, beyond the 2.5 s the learned message is shown.
    // Learn mode is still on, so the banner falls back to the prompt.
    editor.learnedAt -= 2600.0;
    EXPECT_EQ (editor.learnBanner(), "MIDI Learn: click a control, then move a controller");
    learn.setLearnMode (false);
    EXPECT_EQ (editor.learnBanner(), "");
}

TEST (Editor, MainMenuProgramsUserPresetsAndCommands)
{
    EditorFixture f;
    auto& editor = *f.editor;

    // Empty folder: the disabled placeholder inside "User".
    auto full = editor.buildMainMenu (true);
    const auto* user = subMenu (full, "User");
    ASSERT_NE (user, nullptr);
    ASSERT_EQ (entries (*user).size(), 1u);
    EXPECT_EQ (entries (*user)[0].text, "No saved presets yet");
    // An empty folder still gets a User submenu, holding one disabled placeholder, so the menu
    // never has an empty submenu.
    EXPECT_FALSE (entries (*user)[0].enabled);

    const auto fullTexts = texts (full);
    EXPECT_TRUE (fullTexts.contains ("Init"));
    EXPECT_TRUE (fullTexts.contains ("Reset to default"));
    EXPECT_TRUE (fullTexts.contains (juce::String (juce::CharPointer_UTF8 ("Check for updates\xe2\x80\xa6"))));
    const auto presetOnly = texts (editor.buildMainMenu (false));
    EXPECT_EQ (presetOnly, juce::StringArray ("Init", "User")) << "no command items under PRESET";
    // With no user preset loaded, the first item, Init, is ticked as the current program.
    EXPECT_TRUE (entries (full)[0].ticked) << "the current program";

    // Natural order, case ignored; the loaded user preset ticked and no program.
    const auto folder = f.presetFolder();
    // Names picked so that a plain string sort would put "take 10" before "Take 2"; the menu must
    // sort numbers by value and ignore case.
    for (const auto* name : { "take 10", "Take 2", "alpha" })
        ASSERT_TRUE (
            hw::PresetFile::save (*f.processor, folder.getChildFile (juce::String (name) + ".tamberlopreset")).ok);
    ASSERT_TRUE (editor.loadPresetFile (folder.getChildFile ("Take 2.tamberlopreset")));
    full = editor.buildMainMenu (true);
    EXPECT_EQ (texts (*subMenu (full, "User")), juce::StringArray ("alpha", "Take 2", "take 10"));
    for (const auto& e : entries (*subMenu (full, "User")))
        EXPECT_EQ (e.ticked, e.text == "Take 2") << e.text;
    // Loading a user preset moves the tick from the program to that file.
    EXPECT_FALSE (entries (full)[0].ticked);

    // Choosing a listed file loads it; an id past the list does nothing.
    editor.chooseMainItem (10000 + 2);
    EXPECT_EQ (f.processor->getUserPresetName(), "take 10");
    // 10003 lies past the three files, so nothing is loaded and the name stays.
    editor.chooseMainItem (10000 + 3);
    EXPECT_EQ (f.processor->getUserPresetName(), "take 10");
}

TEST (Editor, SettingsMenuSizesAndMidiMenu)
{
    EditorFixture f;
    auto& editor = *f.editor;
    editor.setDisplayOpen (false);
    // With the strip closed, id 250 gives a window of 1800 × 663, which is 1.5 × 1200 by 1.5 ×
    // 442.
    editor.chooseSettingsItem (250);
    EXPECT_EQ (editor.getWidth(), 1800);
    EXPECT_EQ (editor.getHeight(), 663);

    const auto settings = editor.buildSettingsMenu();
    const auto* sizes = subMenu (settings, "Window size");
    ASSERT_NE (sizes, nullptr);
    for (const auto& e : entries (*sizes))
        EXPECT_EQ (e.ticked, e.id == 250) << e.text;
    EXPECT_TRUE (texts (settings).contains (juce::String (juce::CharPointer_UTF8 ("Third-party notices\xe2\x80\xa6"))));
    EXPECT_TRUE (texts (settings).contains ("Version 1.0.2"));

    // 1770 × 652 matches no offered size, so no entry may be ticked.
    editor.setSize (1770, 652); // a hand-resized window ticks no size
    for (const auto& e : entries (*subMenu (editor.buildSettingsMenu(), "Window size")))
        EXPECT_FALSE (e.ticked) << e.text;

    const auto midi = entries (editor.buildMidiMenu());
    ASSERT_EQ (midi.size(), 3u);
    EXPECT_EQ (midi[1].text, "Or right-click any control");
    // The third MIDI entry, which clears mappings, is disabled while nothing is mapped.
    EXPECT_FALSE (midi[2].enabled) << "no mappings to clear";
}

// The quality settings sit in SETTINGS with ticks; choosing one changes the processor's setting
// and records no undo step.
TEST (Editor, QualityMenusTickTheSettingAndChooseIt)
{
    EditorFixture f;
    auto& editor = *f.editor;
    // Rebuilds the settings menu on each call and returns the ticked texts of one submenu, so
    // every check sees the current state.
    const auto ticks = [&] (const char* menu)
    {
        juce::StringArray ticked;
        for (const auto& e : entries (*subMenu (editor.buildSettingsMenu(), menu)))
            if (e.ticked)
                ticked.add (e.text);
        return ticked;
    };

    EXPECT_EQ (texts (*subMenu (editor.buildSettingsMenu(), "Quality while playing")),
               juce::StringArray ("Standard", "High"));
    EXPECT_EQ (texts (*subMenu (editor.buildSettingsMenu(), "Quality when rendering")),
               juce::StringArray ("Same as playing", "High"));
    EXPECT_EQ (ticks ("Quality while playing"), juce::StringArray ("Standard"));
    EXPECT_EQ (ticks ("Quality when rendering"), juce::StringArray ("Same as playing"));

    // Entries are found by text and chosen by their own ids, so the test does not depend on the id
    // values.
    for (const auto& e : entries (*subMenu (editor.buildSettingsMenu(), "Quality while playing")))
        if (e.text == "High")
            editor.chooseSettingsItem (e.id);
    for (const auto& e : entries (*subMenu (editor.buildSettingsMenu(), "Quality when rendering")))
        if (e.text == "High")
            editor.chooseSettingsItem (e.id);
    EXPECT_EQ (f.processor->getPlayingQuality(), hw::Quality::high);
    EXPECT_TRUE (f.processor->getRenderHigh());
    EXPECT_EQ (ticks ("Quality while playing"), juce::StringArray ("High"));
    EXPECT_EQ (ticks ("Quality when rendering"), juce::StringArray ("High"));
    // Quality choices change the processor's settings without adding an undo step.
    EXPECT_FALSE (f.processor->getUndoHistory().canUndo());
}

// A menu grows with the window exactly once: the framework's scaling by the target's zoom is off,
// the look and feel's scale does it.
TEST (Editor, MenusGrowOnceWithTheZoom)
{
    EditorFixture f;
    auto& editor = *f.editor;
    editor.setDisplayOpen (false);
    // Sets the editor to its design size at the given zoom and clicks SETTINGS. The newest desktop
    // component is taken as the popup, and its height is scaled by its desktop scale factor. If no
    // popup appears, the height is 0.
    const auto menuHeightAt = [&] (float zoom)
    {
        editor.setSize (juce::roundToInt ((float) editor.designWidth * zoom),
                        juce::roundToInt ((float) editor.designHeight * zoom));
        auto& desktop = juce::Desktop::getInstance();
        const int before = desktop.getNumComponents();
        editor.keyClicked ("SETTINGS");
        float height = 0.0f;
        if (desktop.getNumComponents() > before)
        {
            const auto* menu = desktop.getComponent (desktop.getNumComponents() - 1);
            height = (float) menu->getHeight() * menu->getDesktopScaleFactor();
        }
        // The menu is dismissed and the loop run for 20 ms, so it is gone before the next zoom
        // counts desktop components.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return height;
    };

    const float atOne = menuHeightAt (1.0f);
    ASSERT_GT (atOne, 100.0f);
    for (const float zoom : { 0.75f, 1.25f, 1.5f, 2.0f })
        EXPECT_NEAR (menuHeightAt (zoom) / atOne, zoom, 0.04f * zoom) << zoom;
}

// The window fits the display it opens on: the largest zoom whose window, with room for a frame,
// fits the user area, never below the smallest size offered.
TEST (Editor, ZoomThatFitsTheDisplay)
{
    struct Case
    {
        juce::Rectangle<int> userArea;
        float zoom;
    };
    // A window of 1200 x 663 at 100 %; a 2x desktop of 1800 x 1200 pixels is 900 x 600 to it, where
    // even 75 % would not fit.
    for (const auto& c : { Case { { 0, 0, 900, 600 }, 0.7233f }, Case { { 0, 0, 1920, 1200 }, 1.5733f },
                           Case { { 0, 0, 1280, 800 }, 1.04f }, Case { { 0, 0, 3840, 2160 }, 2.0f },
                           Case { { 0, 0, 400, 300 }, 0.5f } })
        EXPECT_NEAR (hw::Editor::zoomThatFits (1200, 663, c.userArea), c.zoom, 0.001f) << c.userArea.toString();
}

TEST (Editor, EscapeAndUndoShortcuts)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& learn = f.processor->getMidiLearn();
    const auto cmd = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    // With nothing to close or cancel, Escape returns false, so the host receives the key.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "idle: goes to the host";
    editor.noticesOverlay.open();
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor.noticesOverlay.isVisible()) << "Escape closes the notices wherever the focus is";
    learn.setLearnMode (true);
    learn.armFor ("threshold");
    // In learn mode with a parameter armed, Escape leaves learn mode and returns the state to
    // Idle.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (learn.isLearnMode());
    EXPECT_EQ (learn.getState(), hw::MidiLearn::State::Idle);
    learnController (*f.processor, "threshold", 1, 7);
    // Right after a learn, Escape is still used and the state returns to Idle.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "right after a learn";
    EXPECT_EQ (learn.getState(), hw::MidiLearn::State::Idle);

    // As X11 delivers them with Ctrl held: the key code is the letter, the text a control
    // character (0x1A for Z); hand-made presses carry the letter as both.
    struct Case
    {
        int mods;
        juce::juce_wchar keyCode, text;
        bool used;
    };
    // Undo and redo are Command+Z, Command+Shift+Z and Command+Y. Command+Shift+Y, Command+Alt+Z
    // and a plain Z are not used. The control-character forms must count as the letters they come
    // from, and Command+A is left alone.
    for (const auto& c : { Case { cmd, 'z', 'z', true }, Case { cmd | shift, 'Z', 'Z', true }, Case { cmd, 'y', 'y', true },
                           Case { cmd | shift, 'Y', 'Y', false }, Case { cmd | alt, 'z', 'z', false },
                           Case { 0, 'z', 'z', false }, Case { cmd, 'z', 0x1a, true }, Case { cmd | shift, 'Z', 0x1a, true },
                           Case { cmd, 'y', 0x19, true }, Case { cmd, 'Z', 0x1a, true }, Case { cmd, 'a', 0x01, false } })
        EXPECT_EQ (editor.keyPressed (juce::KeyPress ((int) c.keyCode, juce::ModifierKeys (c.mods), c.text)), c.used)
            << (int) c.keyCode << " " << (int) c.text << " " << c.mods;

    // Command+Z undoes a change.
    auto& threshold = *f.processor->getParameterState().getParameter ("threshold");
    const auto before = threshold.getValue();
    // A begin and end gesture around the change makes one undo step, which Command+Z then reverts.
    threshold.beginChangeGesture();
    threshold.setValueNotifyingHost (0.9f);
    threshold.endChangeGesture();
    editor.keyPressed (juce::KeyPress ('z', juce::ModifierKeys (cmd), 'z'));
    EXPECT_FLOAT_EQ (threshold.getValue(), before);
}

TEST (Editor, LearnMenuAndTooltips)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& learn = f.processor->getMidiLearn();
    const auto& layout = editor.layout;
    const auto threshold = *layout.find ("threshold");

    // For an unmapped control, item 1 offers MIDI Learn and item 2 is a disabled note that nothing
    // is mapped.
    auto items = entries (editor.learnMenuFor (threshold));
    ASSERT_GE (items.size(), 3u);
    EXPECT_EQ (items[1].text, "MIDI Learn");
    EXPECT_EQ (items[2].text, "No MIDI controller mapped");
    EXPECT_FALSE (items[2].enabled);

    learnController (*f.processor, "threshold", 1, 7);
    int cc = 0, channel = 0;
    ASSERT_TRUE (learn.getMappingFor ("threshold", cc, channel));
    EXPECT_EQ (cc, 7);
    EXPECT_EQ (channel, 1);
    learn.armFor ("threshold");
    // With a mapping and the control armed, item 1 offers to cancel, and item 2 names the
    // controller and channel so they can be forgotten.
    items = entries (editor.learnMenuFor (threshold));
    EXPECT_EQ (items[1].text, "Cancel MIDI Learn");
    EXPECT_EQ (items[2].text, "Forget CC " + juce::String (cc) + " (channel " + juce::String (channel) + ")");
    // Choosing 2 forgets the mapping, which getMappingFor then reports as missing.
    editor.chooseLearnItem (threshold, 2);
    EXPECT_FALSE (learn.getMappingFor ("threshold", cc, channel));

    hw::ControlSpec decorative;
    decorative.id = "zero";
    // A control made only of an id, "zero", gets an empty menu.
    EXPECT_EQ (editor.learnMenuFor (decorative).getNumItems(), 0);

    const auto power = *layout.find ("power");
    // The power switch's tooltip reads the inverse of bypass: 0 shows On and 1 shows Off
    // (bypassed).
    f.processor->getParameterState().getParameter ("bypass")->setValueNotifyingHost (0.0f);
    EXPECT_EQ (editor.tooltipFor (power), editor.labelFor (power) + ": On\nSwitches the unit in and out.");
    f.processor->getParameterState().getParameter ("bypass")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (editor.tooltipFor (power), editor.labelFor (power) + ": Off (bypassed)\nSwitches the unit in and out.");

    const auto tip = editor.tooltipFor (threshold);
    EXPECT_TRUE (tip.startsWith (editor.labelFor (threshold) + ": "));
    EXPECT_TRUE (tip.contains (". Double-click for ")) << tip;
}

TEST (Editor, ChooserRequestsForPresets)
{
    EditorFixture f;
    const auto load = f.editor->loadChooserRequest();
    EXPECT_EQ (load.title, "Load preset");
    // The flags are checked as raw values, so any change to how the chooser is opened shows up
    // here.
    EXPECT_EQ (load.flags, 5);
    EXPECT_EQ (load.pattern, "*.tamberlopreset");
    EXPECT_EQ (load.start, f.presetFolder());

    const auto save = f.editor->saveChooserRequest();
    EXPECT_EQ (save.title, "Save preset");
    EXPECT_EQ (save.flags, 134);
    // Saving starts on a file name inside the preset folder that already carries the preset
    // extension.
    EXPECT_EQ (save.start.getParentDirectory(), f.presetFolder());
    EXPECT_TRUE (save.start.getFileName().endsWith (".tamberlopreset"));
}

TEST (Editor, SaveAndLoadThroughTheChoosers)
{
    EditorFixture f;
    auto& editor = *f.editor;
    juce::File answer;
    juce::StringArray titles;
    // Replaces the platform chooser: it records each request's title and answers at once with
    // answer. A default File stands for a cancel, and onChosen is then not called.
    editor.runChooser =
        [&] (const hw::Editor::ChooserRequest& request, std::function<void (const juce::File&)> onChosen)
    {
        titles.add (request.title);
        if (answer != juce::File())
            onChosen (answer);
    };

    auto& threshold = *f.processor->getParameterState().getParameter ("threshold");
    threshold.setValueNotifyingHost (0.7f);
    answer = f.presetFolder().getChildFile ("Glue");
    // The answer lacks the extension, so the save adds it, and the saved file becomes the user
    // preset name.
    editor.keyClicked ("SAVE");
    const auto saved = f.presetFolder().getChildFile ("Glue.tamberlopreset");
    EXPECT_TRUE (saved.existsAsFile()) << "the preset extension added";
    EXPECT_EQ (f.processor->getUserPresetName(), "Glue");

    threshold.setValueNotifyingHost (0.1f);
    answer = saved;
    // 20003 opens the load chooser; loading the saved file brings threshold back from 0.1 to 0.7.
    editor.chooseMainItem (20003);
    EXPECT_NEAR (threshold.getValue(), 0.7f, 1.0e-6f);

    answer = juce::File(); // cancelled: nothing happens
    editor.chooseMainItem (20003);
    // The cancelled load is still recorded, so three titles show that the chooser was opened each
    // time.
    EXPECT_EQ (titles, juce::StringArray ("Save preset", "Load preset", "Load preset"));
}

// A name typed without the extension that names an existing preset is asked about on a card
// before it is replaced.
TEST (Editor, SavingOverAnExistingPresetAsksFirst)
{
    EditorFixture f;
    auto& editor = *f.editor;
    editor.runChooser = [&] (const hw::Editor::ChooserRequest&, std::function<void (const juce::File&)> onChosen)
    { onChosen (f.presetFolder().getChildFile ("Glue")); };
    const auto saved = f.presetFolder().getChildFile ("Glue.tamberlopreset");
    saved.replaceWithText ("precious");

    // Finds the modal AlertWindow, closes it with result, and runs the loop for 50 ms so its
    // callback acts. It returns the card's name, or an empty string if no card is up.
    const auto answerCard = [] (int result)
    {
        auto* card = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (card == nullptr)
            return juce::String();
        const auto text = card->getName();
        card->exitModalState (result);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return text;
    };

    editor.keyClicked ("SAVE");
    EXPECT_EQ (saved.loadFileAsString(), "precious") << "nothing replaced before the answer";
    // Result 0 cancels and leaves the existing file untouched.
    EXPECT_EQ (answerCard (0), "Replace the preset?");
    EXPECT_EQ (saved.loadFileAsString(), "precious") << "cancelled";

    editor.keyClicked ("SAVE");
    // Result 1 replaces it, and the new content is XML.
    answerCard (1);
    EXPECT_TRUE (saved.loadFileAsString().startsWith ("<?xml")) << "replaced";
}

// When the desktop cannot open the manual or the presets folder, a card says so with the address
// to copy; when it can, nothing is said.
TEST (Editor, OpeningOutsideThatFailsSaysSo)
{
    EditorFixture f;
    auto& editor = *f.editor;
    // Polls the message loop until waitMs runs out, because the card can arrive after an
    // asynchronous launch. It reads the card's "address" text box, closes the card, and returns an
    // empty string if no card appeared.
    const auto cardAddress = [] (juce::uint32 waitMs = 5000) -> juce::String
    {
        const auto until = juce::Time::getMillisecondCounter() + waitMs;
        while (juce::Time::getMillisecondCounter() < until)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            if (auto* card = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            {
                const auto address = card->getTextEditorContents ("address");
                card->exitModalState (0);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
                return address;
            }
        }
        return {};
    };

    // "false" exits with failure, so each open fails and a card shows the address to copy.
    editor.desktopOpener.command = { "false" };
    editor.keyClicked ("HELP");
    EXPECT_EQ (cardAddress(), f.processor->getSpec().product.manualUrl);
    // 20004 opens the presets folder, so that card shows the folder's full path.
    editor.chooseMainItem (20004);
    EXPECT_EQ (cardAddress(), f.presetFolder().getFullPathName());

    editor.desktopOpener.command = { "true" };
    editor.keyClicked ("HELP");
    // "true" succeeds, so no card may appear; a shorter wait is enough to confirm that.
    EXPECT_EQ (cardAddress (1000), juce::String());
}

TEST (Editor, TickDrainsTheTapsIntoFaceAndDisplays)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& processor = *f.processor;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Threshold at its top normalised value, with a 0.9-amplitude sine, drives the limiter into
    // gain reduction.
    processor.getParameterState().getParameter ("threshold")->setValueNotifyingHost (1.0f);
    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.9f * std::sin (0.0654f * (float) (block * 512 + i)));
        processor.processBlock (buffer, midi);
        // A tick after every fourth block, ten in all, drains what the taps gathered in those four
        // blocks.
        if (block % 4 == 3)
            editor.tick();
    }
    const auto grDb = processor.getTaps().latestGrDb.load();
    ASSERT_LT (grDb, -3.0f) << "the limiter is working";

    auto* vu = editor.faceplate->control ("vu");
    ASSERT_NE (vu, nullptr);
    // The VU needle must have moved away from its rest value.
    EXPECT_NE (vu->needlePosition, vu->restValue()) << "the needle moved";
}

// What the tick moves from the audio side to the face and the displays: nothing allocated once
// the arrays have their size.
TEST (Editor, FeedingTheFaceAndDisplaysAllocatesNothing)
{
    EditorFixture f;
    auto& editor = *f.editor;
    auto& processor = *f.processor;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    auto run = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.9f * std::sin (0.05f * (float) (b * 512 + i)));
            processor.processBlock (buffer, midi);
        }
    };
    // Waits up to 20000 ms for the display curve, so the display's arrays are sized before
    // anything is measured.
    editor.displayUnit->waitForCurve (20000);
    // Twenty warm-up ticks, each after three blocks, let the collector and displays reach their
    // working sizes.
    for (int tick = 0; tick < 20; ++tick)
    {
        run (3);
        editor.tick();
    }

    run (3);
    // Starts at -1, so a count that is never read cannot pass as zero.
    int allocations = -1;
    {
        // The guard counts allocations only within this block: the collect and the two feeds that
        // a tick performs.
        kwt7::test::RealtimeGuard guard;
        const auto& feed = editor.feedCollector.collect (true, processor.getSampleRate());
        editor.faceplate->feed (feed);
        editor.displayUnit->feed (feed);
        allocations = guard.allocations();
    }
    EXPECT_EQ (allocations, 0);
}
