/*
 * Handles the editor's commands: it turns menu-bar key clicks and shortcut keys into processor
 * actions, builds popup menus and decodes the chosen item IDs, runs preset load and save through
 * file choosers, shows alert cards, and answers the faceplate's MIDI-learn and tooltip requests as
 * its FaceHost. Menus are rebuilt each time they open, so ticks and enabled states follow the
 * processor's current state. The main menu's user-preset items refer to the presetFiles list taken
 * while that menu was built. Every asynchronous callback holds a weak reference to the editor and
 * does nothing once the editor is gone.
 */
#include "HwEditor.h"

#include <client/hw/core/HwValueText.h>
#include <client/hw/processor/HwPresetFile.h>
#include <client/hw/processor/HwProcessor.h>

namespace kelderwick::hw
{

namespace
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::String makerAddress { "https://kelderwick.com" };

    // Main-menu IDs fall in three ranges: factory programs are program index + 1 (below 10000),
    // user presets are 10000 + their index in presetFiles (so file 3 is 10003), and actions start
    // at resetItem; chooseMainItem decodes them in that order.
    constexpr int mainUserBase = 10000;
    enum MainItem
    {
        // The actions after resetItem take consecutive IDs (saveItem is 20002, and so on), which
        // keeps them above every user-preset ID while fewer than 10001 files are listed.
        resetItem = 20001,
        saveItem,
        loadItem,
        openFolderItem,
        learnModeItem,
        clearMappingsItem,
        updatesItem,
        manualItem
    };

    // Settings and MIDI menu IDs stay at 1 to 8 so they cannot collide with the window-size IDs,
    // which are 100 + percent (175 to 300).
    enum SettingsItem
    {
        aboutItem = 1,
        clearAllItem = 2,
        learnItem = 3,
        displaysItem = 4,
        playStandardItem = 5,
        playHighItem = 6,
        renderSameItem = 7,
        renderHighItem = 8
    };

    // Window sizes offered, in percent of the design size; 125 becomes item 225, and
    // chooseSettingsItem turns that back into a zoom of 1.25.
    constexpr int sizeItems[] = { 75, 100, 125, 150, 200 };

    // Casts away const only to reach getMidiLearn from a const reference; the result decides
    // whether the "Clear all MIDI mappings" items are enabled.
    bool anyMappings (const Processor& processor)
    {
        return ! const_cast<Processor&> (processor).getMidiLearn().getMappings().empty();
    }
} // namespace

juce::RangedAudioParameter* Editor::parameterFor (const ControlSpec& spec) const
{
    // Controls with no parameter, or bound to a "view:" property, have no automatable parameter;
    // callers must handle the null this returns.
    if (spec.param.isEmpty() || spec.param.startsWith ("view:"))
        return nullptr;
    return processor.getParameterState().getParameter (spec.param);
}

// Dispatches on the name of the menu-bar key that was clicked; a name not listed here only causes
// the repaint at the end.
void Editor::keyClicked (const juce::String& name)
{
    auto& undo = processor.getUndoHistory();
    // MENU opens the full main menu with its actions; PRESET opens the same menu with only
    // programs and user presets. The MIDI menu's results go to chooseSettingsItem because it
    // reuses the settings IDs.
    if (name == "MENU")
        showMenuAt (buildMainMenu (true), menuBar.keyArea ("MENU"), [this] (int id) { chooseMainItem (id); });
    else if (name == "PRESET")
        showMenuAt (buildMainMenu (false), menuBar.keyArea ("PRESET"), [this] (int id) { chooseMainItem (id); });
    else if (name == "PREV" || name == "NEXT")
        processor.stepPreset (name == "PREV" ? -1 : 1);
    else if (name == "A" || name == "B")
        processor.selectCompareSlot (name == "A" ? Processor::Slot::A : Processor::Slot::B);
    else if (name == "COPY")
        processor.copyAToB();
    else if (name == "UNDO")
        undo.undo();
    else if (name == "REDO")
        undo.redo();
    else if (name == "SAVE")
        launchSaveChooser();
    else if (name == "MIDI")
        showMenuAt (buildMidiMenu(), menuBar.keyArea ("MIDI"), [this] (int id) { chooseSettingsItem (id); });
    else if (name == "VIEW")
        setDisplayOpen (! isDisplayOpen());
    else if (name == "SETTINGS")
        showMenuAt (buildSettingsMenu(), menuBar.keyArea ("SETTINGS"), [this] (int id) { chooseSettingsItem (id); });
    else if (name == "HELP")
    {
        const auto& url = processor.getSpec().product.manualUrl;
        // With no manual address in the product spec, HELP does nothing.
        if (url.isNotEmpty())
            openOnDesktop (url, "The manual could not be opened",
                           "Your desktop has no web browser to open the manual with. Its address:");
    }
    // Repainted after every click so A/B, undo and preset state on the bar follow the action just
    // taken.
    menuBar.repaint();
}

bool Editor::keyPressed (const juce::KeyPress& key)
{
    auto& learn = processor.getMidiLearn();
    // Escape is consumed by the first thing it can close: the notices card, then MIDI learn
    // (leaving learn mode and cancelling any armed or heard state). Returning false otherwise lets
    // the key reach other handlers.
    if (key == juce::KeyPress::escapeKey)
    {
        // Escape closes the notices card as it closes a menu, wherever the focus is.
        if (noticesOverlay.isVisible())
        {
            noticesOverlay.dismiss();
            return true;
        }
        if (learn.getState() != MidiLearn::State::Idle || learn.isLearnMode())
        {
            learn.setLearnMode (false);
            learn.cancel();
            return true;
        }
        return false;
    }

    const auto mods = key.getModifiers();
    // Only Command (Ctrl on Linux) without Alt forms a shortcut here.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;
    // The key, not the text it types: with Ctrl held, X11 delivers a control character as the
    // text (0x1A for Z) and the letter in upper case as the key code.
    auto code = (juce::juce_wchar) key.getKeyCode();
    // Maps a control code back to its letter: Ctrl+Z arrives as 26, and 26 + 'a' - 1 gives 'z'.
    if (code >= 1 && code <= 26)
        code += 'a' - 1;
    // Lower-cased so the upper-case key code X11 gives for the letter matches too.
    const auto c = juce::CharacterFunctions::toLowerCase (code);
    // Ctrl+Z undoes and Ctrl+Shift+Z redoes; Ctrl+Y redoes, while Ctrl+Shift+Y is left unhandled.
    if (c == 'z')
    {
        keyClicked (mods.isShiftDown() ? "REDO" : "UNDO");
        return true;
    }
    if (c == 'y' && ! mods.isShiftDown())
    {
        keyClicked ("REDO");
        return true;
    }
    return false;
}

void Editor::showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> area, std::function<void (int)> onResult)
{
    menu.setLookAndFeel (&lookAndFeel);
    // Item height is 28 design pixels scaled by the look and feel, so at scale 1.5 each item is 42
    // pixels tall.
    auto options = juce::PopupMenu::Options().withTargetComponent (&menuBar).withStandardItemHeight (
        juce::roundToInt (28.0f * lookAndFeel.scale));
    // An empty key area leaves the menu placed by the menu bar alone; otherwise it opens against
    // that key's screen rectangle.
    if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
        options = options.withTargetScreenArea (menuBar.localAreaToGlobal (area).getSmallestIntegerContainer());
    // The menu reports asynchronously, possibly after the editor is destroyed, hence the weak
    // reference. Dismissal reports 0, which the choose functions ignore.
    menu.showMenuAsync (options,
                        [weak = juce::WeakReference<Editor> (this), onResult] (int id)
                        {
                            if (weak != nullptr && onResult)
                                onResult (id);
                        });
}

juce::Array<juce::File> Editor::listPresetFiles (const juce::File& folder, const juce::String& extension)
{
    // Lists only the folder's own files, not subfolders, skipping hidden ones and following
    // symbolic links.
    auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*" + extension,
                                        juce::File::FollowSymlinks::yes);
    struct NaturalOrder
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            // Natural, case-ignoring comparison puts "pad 2" before "Pad 10".
            return a.getFileName().compareNatural (b.getFileName(), false);
        }
    } order;
    files.sort (order);
    return files;
}

juce::PopupMenu Editor::buildMainMenu (bool full)
{
    const auto& spec = processor.getSpec();
    juce::PopupMenu menu;
    // With a user preset loaded, no factory program is ticked; that preset's item in the User
    // submenu is ticked instead.
    const auto userLoaded = processor.getUserPresetName().isNotEmpty();
    const auto current = processor.getCurrentProgram();

    juce::StringArray banks;
    std::vector<juce::PopupMenu> bankMenus;
    for (const auto i : processor.getProgramOrder())
    {
        const auto name = processor.getProgramName (i);
        const auto ticked = ! userLoaded && i == current;
        // A name such as "Bass / Deep" goes into submenu "Bass" as item "Deep"; join + 3 skips the
        // three characters of " / ". Names without the separator stay at the top level.
        const auto join = name.indexOf (" / ");
        if (join < 0)
        {
            // IDs are index + 1 because the menu reports 0 when dismissed.
            menu.addItem (i + 1, name, true, ticked);
            continue;
        }
        const auto bank = name.substring (0, join);
        // Banks keep the order in which their first program appears in the program order.
        auto index = banks.indexOf (bank);
        if (index < 0)
        {
            banks.add (bank);
            bankMenus.emplace_back();
            index = banks.size() - 1;
        }
        bankMenus[(size_t) index].addItem (i + 1, name.substring (join + 3), true, ticked);
    }
    if (! banks.isEmpty())
    {
        menu.addSeparator();
        for (int b = 0; b < banks.size(); ++b)
            menu.addSubMenu (banks[b], bankMenus[(size_t) b]);
    }

    // The folder is re-read each time the menu is built, and the list is kept so that
    // chooseMainItem can turn an ID back into the file shown.
    presetFiles = listPresetFiles (PresetFile::defaultFolder (spec.product), spec.product.presetExtension);
    juce::PopupMenu user;
    for (int j = 0; j < presetFiles.size(); ++j)
    {
        const auto name = presetFiles[j].getFileNameWithoutExtension();
        user.addItem (mainUserBase + j, name, true, userLoaded && name == processor.getUserPresetName());
    }
    if (presetFiles.isEmpty())
        user.addItem (-1, "No saved presets yet", false, false);
    menu.addSeparator();
    menu.addSubMenu ("User", user);

    if (full)
    {
        menu.addSeparator();
        menu.addItem (resetItem, "Reset to default");
        menu.addItem (saveItem, "Save preset" + ellipsis);
        menu.addItem (loadItem, "Load preset" + ellipsis);
        menu.addItem (openFolderItem, "Open presets folder");
        menu.addSeparator();
        menu.addItem (learnModeItem, "MIDI Learn", true, isLearnMode());
        menu.addItem (clearMappingsItem, "Clear all MIDI mappings", anyMappings (processor), false);
        menu.addSeparator();
        menu.addItem (updatesItem, "Check for updates" + ellipsis);
        menu.addItem (manualItem, "Manual", spec.product.manualUrl.isNotEmpty(), false);
    }
    return menu;
}

void Editor::chooseMainItem (int id)
{
    // Ignores dismissal (0) and the disabled placeholder items (-1).
    if (id <= 0)
        return;
    auto& learn = processor.getMidiLearn();
    if (id < mainUserBase)
        processor.setCurrentProgram (id - 1);
    else if (id < resetItem)
    {
        // Guards the index so a user-preset ID beyond presetFiles loads nothing.
        if (id - mainUserBase < presetFiles.size())
            loadPresetFile (presetFiles[id - mainUserBase]);
    }
    else if (id == resetItem)
        processor.resetToDefaults();
    else if (id == saveItem)
        launchSaveChooser();
    else if (id == loadItem)
        launchLoadChooser();
    else if (id == openFolderItem)
        openOnDesktop (PresetFile::ensureDefaultFolder (processor.getSpec().product).getFullPathName(),
                       "The presets folder could not be opened",
                       "Your desktop could not open the presets folder. Its path:");
    else if (id == learnModeItem)
        learn.setLearnMode (! learn.isLearnMode());
    else if (id == clearMappingsItem)
        learn.clearAllMappings();
    else if (id == updatesItem)
        checkForUpdates();
    else if (id == manualItem)
        keyClicked ("HELP");

    // Every choice may change learn mode or mappings, so the views showing learn state are
    // redrawn.
    repaintLearnViews();
}

juce::PopupMenu Editor::buildSettingsMenu()
{
    const auto& product = processor.getSpec().product;
    juce::PopupMenu sizes;
    const auto z = zoom();
    const auto fits = zoomThatFits();
    // A size is enabled only if it fits the screen, with 0.001 of slack for rounding, and ticked
    // when within 0.01 of the current zoom; with zoomThatFits at 1.3, the 150 % and 200 % items
    // are disabled.
    for (const auto percent : sizeItems)
        sizes.addItem (100 + percent, juce::String (percent) + " %", (float) percent / 100.0f <= fits + 0.001f,
                       std::abs (z - (float) percent / 100.0f) <= 0.01f);

    juce::PopupMenu menu;
    menu.addSubMenu ("Window size", sizes);
    // Enabled only when the display unit has something to show, that is, a preferred height above
    // zero.
    menu.addItem (displaysItem, "Show displays and advanced", displayUnit->preferredHeight() > 0.0f, isDisplayOpen());

    const bool playingHigh = processor.getPlayingQuality() == Quality::high;
    juce::PopupMenu playing, rendering;
    playing.addItem (playStandardItem, "Standard", true, ! playingHigh);
    playing.addItem (playHighItem, "High", true, playingHigh);
    rendering.addItem (renderSameItem, "Same as playing", true, ! processor.getRenderHigh());
    rendering.addItem (renderHighItem, "High", true, processor.getRenderHigh());
    menu.addSubMenu ("Quality while playing", playing);
    menu.addSubMenu ("Quality when rendering", rendering);
    menu.addSeparator();
    menu.addSectionHeader ("MIDI");
    menu.addItem (learnItem, "MIDI Learn", true, isLearnMode());
    menu.addItem (clearAllItem, "Clear all MIDI mappings", anyMappings (processor), false);
    menu.addSeparator();
    keldnotices::addMenuItem (menu, noticesOverlay);
    menu.addSeparator();
    menu.addItem (aboutItem, "About " + product.model + ellipsis);
    // The version line is a disabled item with ID -1, shown for information only.
    menu.addItem (-1, "Version " + product.version, false, false);
    return menu;
}

juce::PopupMenu Editor::buildMidiMenu()
{
    juce::PopupMenu menu;
    menu.addItem (learnItem, "MIDI Learn", true, isLearnMode());
    menu.addItem (-1, "Or right-click any control", false, false);
    menu.addSeparator();
    menu.addItem (clearAllItem, "Clear all MIDI mappings", anyMappings (processor), false);
    return menu;
}

void Editor::chooseSettingsItem (int id)
{
    auto& learn = processor.getMidiLearn();
    // IDs 9 to 100 are not used by these menus and are ignored, so only the window-size IDs above
    // 100 reach the final branch.
    if (id <= 0 || (id > renderHighItem && id <= 100))
        return;
    if (id == playStandardItem || id == playHighItem)
        processor.setPlayingQuality (id == playHighItem ? Quality::high : Quality::standard);
    else if (id == renderSameItem || id == renderHighItem)
        processor.setRenderHigh (id == renderHighItem);
    else if (id == aboutItem)
        showAbout();
    else if (id == clearAllItem)
    {
        learn.clearAllMappings();
        repaintLearnViews();
    }
    else if (id == learnItem)
    {
        learn.setLearnMode (! learn.isLearnMode());
        repaintLearnViews();
    }
    else if (id == displaysItem)
        setDisplayOpen (! isDisplayOpen());
    else
    {
        // Size ID 250 gives 1.5, so the window becomes 1800 by 663 for the 1200 by 442 design
        // size.
        const auto f = (float) (id - 100) / 100.0f;
        setSize (juce::roundToInt ((float) designWidth * f), juce::roundToInt ((float) designHeight * f));
    }
}

//==============================================================================
Editor::ChooserRequest Editor::loadChooserRequest() const
{
    const auto& product = processor.getSpec().product;
    // Opens in the folder given by PresetFile::ensureDefaultFolder and shows only files with the
    // product's preset extension.
    return { "Load preset", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
             "*" + product.presetExtension, PresetFile::ensureDefaultFolder (product) };
}

Editor::ChooserRequest Editor::saveChooserRequest() const
{
    const auto& product = processor.getSpec().product;
    // Suggests a file named after the preset now showing, with the product's extension, inside the
    // preset folder.
    const auto name = PresetFile::suggestedFileName (processor.presetDisplayName()) + product.presetExtension;
    return { "Save preset",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                 juce::FileBrowserComponent::warnAboutOverwriting,
             "*" + product.presetExtension, PresetFile::ensureDefaultFolder (product).getChildFile (name) };
}

void Editor::launchLoadChooser()
{
    launchChooser (loadChooserRequest(), [this] (const juce::File& file) { loadPresetFile (file); });
}

void Editor::launchSaveChooser()
{
    launchChooser (saveChooserRequest(), [this] (const juce::File& file) { saveAskingFirst (file); });
}

void Editor::launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> onChosen)
{
    // A test-supplied runChooser answers the request in place of the system dialog.
    if (runChooser)
    {
        runChooser (request, std::move (onChosen));
        return;
    }
    // Held in a member so the dialog stays alive while it runs asynchronously; launching another
    // replaces it.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.pattern, true, false, this);
    chooser->launchAsync (request.flags,
                          [weak = juce::WeakReference<Editor> (this), onChosen] (const juce::FileChooser& fc)
                          {
                              const auto result = fc.getResult();
                              // A cancelled dialog yields an empty File, which is ignored.
                              if (weak != nullptr && result != juce::File() && onChosen)
                                  onChosen (result);
                          });
}

bool Editor::loadPresetFile (const juce::File& file)
{
    const auto outcome = PresetFile::load (processor, file);
    // A failed load shows the loader's message; the menu bar is repainted either way so the preset
    // name it shows follows the outcome.
    if (! outcome.ok)
        showMessage ("The preset was not loaded", outcome.message);
    menuBar.repaint();
    return outcome.ok;
}

// The chooser asks before replacing the name typed; a name typed without the extension gets it
// added afterwards, so that file is asked about here.
void Editor::saveAskingFirst (const juce::File& chosen)
{
    // Typing "Warm" gives a target of "Warm" plus the extension; only when that differs from the
    // chosen file and already exists is the user asked here.
    const auto target = PresetFile::withExtension (processor.getSpec().product, chosen);
    if (target == chosen || ! target.existsAsFile())
    {
        savePresetFile (chosen);
        return;
    }

    auto* alert = newCard ("Replace the preset?", "You already have a preset named \"" +
                                                      target.getFileNameWithoutExtension() +
                                                      "\". Do you want to replace it?");
    alert->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // Shown modally and deleted when dismissed; result 1 is Replace, and the original choice is
    // saved so the extension is added during the save.
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [weak = juce::WeakReference<Editor> (this), chosen] (int result)
                                {
                                    if (weak != nullptr && result == 1)
                                        weak->savePresetFile (chosen);
                                }),
                            true);
}

bool Editor::savePresetFile (const juce::File& file)
{
    const auto outcome = PresetFile::save (processor, file);
    if (! outcome.ok)
        showMessage ("The preset was not saved", outcome.message);
    menuBar.repaint();
    return outcome.ok;
}

// A card in the editor's look and feel, deleted when dismissed once shown modally.
juce::AlertWindow* Editor::newCard (const juce::String& title, const juce::String& text)
{
    auto* card = new juce::AlertWindow (title, text, juce::MessageBoxIconType::NoIcon, this);
    // Uses the editor's look and feel so cards match the menus.
    card->setLookAndFeel (&lookAndFeel);
    return card;
}

void Editor::showMessage (const juce::String& title, const juce::String& text)
{
    auto* alert = newCard (title, text);
    // Return and Escape both dismiss the card.
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    alert->enterModalState (true, nullptr, true);
}

void Editor::showAbout()
{
    const auto& product = processor.getSpec().product;
    showMessage (product.model, "Version " + product.version + "\nKelderwick\n" + makerAddress);
}

void Editor::checkForUpdates()
{
    updateChecker.checkNow();
}

void Editor::openOnDesktop (const juce::String& target, const juce::String& failureTitle,
                            const juce::String& failureText)
{
    // The failure callback may run later, so it carries its own copies of the strings and checks
    // that the editor still exists.
    desktopOpener.open (target,
                        [weak = juce::WeakReference<Editor> (this), target, failureTitle, failureText]
                        {
                            if (weak != nullptr)
                                weak->showOpenFailure (failureTitle, failureText, target);
                        });
}

void Editor::showOpenFailure (const juce::String& title, const juce::String& text, const juce::String& address)
{
    auto* alert = newCard (title, text);
    // The address sits in a read-only field, already selected, so it can be copied at once.
    alert->addTextEditor ("address", address);
    if (auto* field = alert->getTextEditor ("address"))
    {
        field->setReadOnly (true);
        field->selectAll();
    }
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    alert->enterModalState (true, nullptr, true);
}

//==============================================================================
bool Editor::isLearnMode() const
{
    return processor.getMidiLearn().isLearnMode();
}

juce::String Editor::armedParam() const
{
    const auto& learn = processor.getMidiLearn();
    // Reports a parameter only while MIDI learn is listening; in any other state no control shows
    // as armed.
    return learn.getState() == MidiLearn::State::Listening ? learn.getArmedParam() : juce::String();
}

void Editor::learnClicked (const ControlSpec& spec)
{
    // Clicks in learn mode on controls without a parameter do nothing.
    if (auto* parameter = parameterFor (spec))
        processor.getMidiLearn().armFor (parameter->getParameterID());
}

juce::String Editor::labelFor (const ControlSpec& spec) const
{
    // The label comes from the control spec first, then the parameter's name cut to 64 characters,
    // then the control's ID.
    if (spec.label.isNotEmpty())
        return spec.label;
    if (auto* parameter = parameterFor (spec))
        return parameter->getName (64);
    return spec.id;
}

juce::PopupMenu Editor::learnMenuFor (const ControlSpec& spec) const
{
    juce::PopupMenu menu;
    auto* parameter = parameterFor (spec);
    // An empty menu tells showLearnMenu not to open one at all.
    if (parameter == nullptr)
        return menu;

    const auto& learn = processor.getMidiLearn();
    const auto id = parameter->getParameterID();
    menu.addSectionHeader (labelFor (spec));
    // IDs 1 to 4 are local to this menu and decoded by chooseLearnItem: 1 arms, 2 forgets, 3
    // clears all, 4 cancels. The first item arms this control, or cancels if it is the one armed.
    if (armedParam() == id)
        menu.addItem (4, "Cancel MIDI Learn");
    else
        menu.addItem (1, "MIDI Learn");
    int cc = 0, channel = 0;
    // getMappingFor fills cc and channel only when it reports a mapping.
    if (learn.getMappingFor (id, cc, channel))
        menu.addItem (2, "Forget CC " + juce::String (cc) + " (channel " + juce::String (channel) + ")");
    else
        menu.addItem (2, "No MIDI controller mapped", false, false);
    menu.addSeparator();
    menu.addItem (3, "Clear all MIDI mappings", anyMappings (processor), false);
    return menu;
}

void Editor::showLearnMenu (const ControlSpec& spec)
{
    auto menu = learnMenuFor (spec);
    if (menu.getNumItems() == 0)
        return;
    menu.setLookAndFeel (&lookAndFeel);
    // The menu opens at the mouse pointer, against a one-pixel area.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withStandardItemHeight (juce::roundToInt (28.0f * lookAndFeel.scale))
                             .withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 });
    menu.showMenuAsync (options,
                        [weak = juce::WeakReference<Editor> (this), spec] (int id)
                        {
                            // The control spec is copied into the callback, and dismissal (0) is
                            // ignored.
                            if (weak != nullptr && id > 0)
                                weak->chooseLearnItem (spec, id);
                        });
}

void Editor::chooseLearnItem (const ControlSpec& spec, int id)
{
    auto& learn = processor.getMidiLearn();
    auto* parameter = parameterFor (spec);
    // Arming and forgetting need the parameter; cancel and clear-all act on MIDI learn as a whole.
    if (id == 1 && parameter != nullptr)
        learn.armFor (parameter->getParameterID());
    else if (id == 4)
        learn.cancel();
    else if (id == 2 && parameter != nullptr)
        learn.removeMapping (parameter->getParameterID());
    else if (id == 3)
        learn.clearAllMappings();
    repaintLearnViews();
}

void Editor::learnStateChanged()
{
    auto& learn = processor.getMidiLearn();
    // A controller heard with nothing armed and learn mode off is cancelled at once.
    if (learn.getState() == MidiLearn::State::Heard && learn.getArmedParam().isEmpty() && ! learn.isLearnMode())
        learn.cancel();
    // learnedAt records when the latest mapping was made.
    if (learn.getState() == MidiLearn::State::Learned)
        learnedAt = juce::Time::getMillisecondCounterHiRes();
    repaintLearnViews();
}

void Editor::repaintLearnViews()
{
    // Assumes the faceplate and display unit have both been created.
    faceplate->repaint();
    displayUnit->repaint();
    menuBar.repaint();
}

juce::String Editor::tooltipFor (const ControlSpec& spec) const
{
    if (spec.param.startsWith ("view:"))
    {
        // A view property is read as an integer, 0 when unset, and names its entry in the spec's
        // labels when in range; v = 1 with labels "Off", "On" gives "Label: On".
        const auto v = (int) processor.getViewProperty (spec.param.fromFirstOccurrenceOf ("view:", false, false), 0);
        return labelFor (spec) +
               (juce::isPositiveAndBelow (v, spec.labels.size()) ? ": " + spec.labels[v] : juce::String());
    }

    auto* parameter = parameterFor (spec);
    if (parameter == nullptr)
        return labelFor (spec);

    // For bypass, a value of 0.5 or more means bypassed, so the tooltip says Off.
    if (parameter->getParameterID() == bypassId)
        return labelFor (spec) + ": " + (parameter->getValue() >= 0.5f ? "Off (bypassed)" : "On") +
               "\nSwitches the unit in and out.";

    auto text = labelFor (spec) + ": " + parameter->getCurrentValueAsText();
    if (const auto paramSpec = processor.paramSpec (parameter->getParameterID()))
    {
        if (paramSpec->help.isNotEmpty())
            text << "\n" << paramSpec->help;
        // Continuous parameters add their range from minimum to maximum and the default that a
        // double-click restores, each formatted as the parameter shows values.
        if (paramSpec->kind == ParamSpec::continuous)
            text << "\n"
                 << formatValue (*paramSpec, paramSpec->minValue)
                 << juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 "))
                 << formatValue (*paramSpec, paramSpec->maxValue) << ". Double-click for "
                 << formatValue (*paramSpec, paramSpec->defaultValue) << ".";
        else if (paramSpec->kind == ParamSpec::choice)
        {
            text << "\n" << paramSpec->choices.joinIntoString (" / ") << ".";
            // Only selectors with more than two choices get the hint about stepping, dragging and
            // the wheel.
            if (spec.kind == ControlSpec::Kind::selector && paramSpec->choices.size() > 2)
                text << " Click left or right of it to step, or drag it or turn the wheel.";
        }
    }
    return text;
}

} // namespace kelderwick::hw
