#pragma once

#include "HwDesktopOpener.h"
#include "HwEditorLimits.h"
#include "HwMenuBar.h"

#include <client/hw/displays/HwDisplayUnit.h>
#include <client/hw/face/HwFaceplate.h>
#include <client/notices/NoticesOverlay.h>
#include <client/update/UpdateChecker.h>

namespace kelderwick::hw
{

class Processor;

// The plug-in's window: the menu bar, the hardware face, the display strip and the information
// bar, laid out at a design size and zoomed as a whole to the window. A 30 Hz tick moves the
// meters from the audio side to the face and displays. Its commands and menus live in
// HwEditorCommands.cpp.
class Editor : public juce::AudioProcessorEditor, public FaceHost
{
public:
    enum class Shape
    {
        rack = 0,
        small = 1,
        slim = 2,
        upright = 3
    };

    // One file chooser, as the command layer asks for it (flags are the framework's).
    struct ChooserRequest
    {
        juce::String title;
        int flags = 0;
        juce::String pattern;
        juce::File start;
    };

    explicit Editor (Processor& processor);
    ~Editor() override;

    // Layout, in design pixels.
    Shape shape() const;
    float earCrop() const;
    juce::Rectangle<float> unitArea() const;
    juce::Rectangle<float> trayArea() const;
    float faceHeight() const;
    juce::Rectangle<float> displayArea() const;
    int baseHeightFor (bool displayOpen) const;
    bool isDisplayOpen() const;
    void setDisplayOpen (bool open);
    void applyDisplayState();
    void layoutContent();
    void shrinkToFit();
    juce::String barSignature() const;
    juce::String learnBanner() const;
    float zoom() const;
    // The largest zoom at which the window, with room for a host's or the system's frame, fits
    // the user area of the display it is on (or the main display before it is shown). Below the
    // smallest size offered only where that does not fit either.
    float zoomThatFits() const;
    static float zoomThatFits (int designWidth, int designHeight, juce::Rectangle<int> userArea);
    static constexpr float tinyZoom = 0.5f, smallestZoom = 0.75f, largestZoom = 2.0f;

    // A tooltip as the information bar shows it: one line, three spaces at each break.
    static juce::String infoLineFor (const juce::String& tooltip);

    // Commands.
    void keyClicked (const juce::String& name);
    bool keyPressed (const juce::KeyPress& key) override;
    void showMenuAt (juce::PopupMenu menu, juce::Rectangle<float> area, std::function<void (int)> onResult);
    juce::PopupMenu buildMainMenu (bool full);
    juce::PopupMenu buildSettingsMenu();
    juce::PopupMenu buildMidiMenu();
    void chooseMainItem (int id);
    void chooseSettingsItem (int id);
    ChooserRequest loadChooserRequest() const;
    ChooserRequest saveChooserRequest() const;
    void launchLoadChooser();
    void launchSaveChooser();
    void launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> onChosen);
    bool loadPresetFile (const juce::File& file);
    bool savePresetFile (const juce::File& file);
    void saveAskingFirst (const juce::File& chosen);
    void showAbout();
    juce::AlertWindow* newCard (const juce::String& title, const juce::String& text);
    void showMessage (const juce::String& title, const juce::String& text);
    // A card saying the desktop could not open something, with its address or path to copy.
    void showOpenFailure (const juce::String& title, const juce::String& text, const juce::String& address);
    void openOnDesktop (const juce::String& target, const juce::String& failureTitle, const juce::String& failureText);
    void checkForUpdates();

    // FaceHost.
    void showLearnMenu (const ControlSpec& spec) override;
    bool isLearnMode() const override;
    void learnClicked (const ControlSpec& spec) override;
    juce::String armedParam() const override;
    juce::String tooltipFor (const ControlSpec& spec) const override;

    juce::String labelFor (const ControlSpec& spec) const;
    juce::PopupMenu learnMenuFor (const ControlSpec& spec) const;
    void chooseLearnItem (const ControlSpec& spec, int id);
    void learnStateChanged();

    // User preset files in the preset folder, natural order, case ignored.
    static juce::Array<juce::File> listPresetFiles (const juce::File& folder, const juce::String& extension);

    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    struct Content : juce::Component
    {
        explicit Content (Editor& e) : editor (e) {}
        void paint (juce::Graphics&) override;
        // The window's gradient, its top at top in g's coordinates.
        void paintGradient (juce::Graphics& g, int top) const;
        Editor& editor;
        paint::LayerCache background;
    };

    struct InfoBar : juce::Component
    {
        explicit InfoBar (Editor& e) : editor (e) { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
        Editor& editor;
    };

    struct Tray : juce::Component
    {
        Tray() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
        float earWidth = 40.0f;
        bool vertical = false;
    };

    Processor& processor;
    Theme theme;
    LookAndFeel lookAndFeel;
    FaceLayout layout;
    int designWidth = 1200, designHeight = 442;
    Content content { *this };
    MenuBar menuBar;
    InfoBar infoBar { *this };
    Tray tray;
    juce::Component earHolder;
    std::unique_ptr<Faceplate> faceplate;
    std::unique_ptr<DisplayUnit> displayUnit;
    bool displayShown = false;
    EditorLimits limits;
    // Only while the mouse is over the window: a tooltip window has the framework ask the X server
    // where the mouse is ten times a second, fifty while it moves, wherever it is on the screen.
    std::unique_ptr<TooltipWindow> tooltipWindow;
    juce::Rectangle<int> tipArea; // where the tip showed at the last tick, in the editor
    keldnotices::Overlay noticesOverlay;
    update::UpdateChecker updateChecker;
    DesktopOpener desktopOpener;
    UiFeedCollector feedCollector;
    juce::String lastBarSignature;
    juce::String infoText;
    double learnedAt = -1.0e9;
    juce::Array<juce::File> presetFiles;
    std::unique_ptr<juce::FileChooser> chooser;
    // When set, takes the place of the system's file dialog (tests answer the request themselves).
    std::function<void (const ChooserRequest&, std::function<void (const juce::File&)>)> runChooser;

    static constexpr double learnedBannerMs = 2500.0;
    static constexpr int tickHz = 30;

    // The 30 Hz tick; public so that tests can step it.
    void tick();

private:
    // The least and greatest size of the layout shown, from the smallest listed zoom (or less,
    // where that does not fit) to the zoom that fits the screen.
    void setZoomLimits (float fits);
    void repaintLearnViews();
    juce::RangedAudioParameter* parameterFor (const ControlSpec& spec) const;
    void onVBlank();
    bool windowShown();
    void keepTooltipsWhile (bool mouseInside);

    // The tick rides on the window's own refresh, which the framework runs anyway: every other
    // refresh at 60 Hz, and 30 a second on average at other rates. The tick's repaints are then
    // painted in the same wake-up.
    double nextTickMs = 0.0;
    // Whether the window is minimised, as last asked of the window system, and when to ask again.
    bool minimised = false;
    double nextMinimisedCheckMs = 0.0;
    juce::VBlankAttachment vblank { this, [this] { onVBlank(); } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Editor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace kelderwick::hw
