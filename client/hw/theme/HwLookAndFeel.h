#pragma once

#include "HwTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelderwick::hw
{

// Fills the theme's typefaces from the embedded DM Sans files. The typefaces are made once per
// process and shared by every editor.
void loadBrandTypefaces (Theme& theme);

// One of the maker's embedded brand images by file name ("kelderwick-wordmark-white.png"), or a
// null image when there is none.
juce::Image brandImage (const juce::String& fileName);

// The editor's look and feel: the theme every component draws with, and the stock widgets
// (buttons, alerts, popup menus, tooltips) restyled to match. Menus and tooltips live outside the
// editor's zoom, so their sizes follow `scale`.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit LookAndFeel (const Theme& themeToUse);

    // The first line of a tooltip bold, the rest dim, wrapped at 300 x scale.
    juce::TextLayout tooltipLayout (const juce::String& text) const;

    static bool isPrimary (const juce::Button& button);

    juce::MouseCursor getMouseCursorFor (juce::Component&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& name) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;
    // The framework would scale a menu by its target's zoom as well: `scale` already does.
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override { return false; }
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> mousePosition,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    const Theme theme;
    float scale = 1.0f;

private:
    juce::Font sectionHeaderFont() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

// A tooltip window sized by the look and feel's `scale` alone: the framework's would also scale it
// by the zoom of the component under the mouse.
class TooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;
    float getDesktopScaleFactor() const override { return juce::Component::getDesktopScaleFactor(); }
};

} // namespace kelderwick::hw
