#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kelderwick::hw
{

// The editor's colours, layout sizes and typefaces. Drawing code names them by key ("accent",
// "corner"); a unit overrides any of them through its theme file.
struct Theme
{
    // An empty or unreadable text gives the defaults; keys that name no token are ignored.
    static Theme fromJson (const juce::String& text);

    // The token a key names (case-sensitive), or null.
    juce::Colour* colour (const juce::String& name) noexcept;
    const juce::Colour* colour (const juce::String& name) const noexcept;
    float* size (const juce::String& name) noexcept;
    const float* size (const juce::String& name) const noexcept;

    // Fills regularTypeface and boldTypeface from TrueType data; data that does not load leaves
    // that typeface empty, so font() falls back to the platform's sans-serif.
    void loadTypefaces (const void* regularData, size_t regularSize, const void* boldData, size_t boldSize);

    // The font of all editor text: the theme's family, else the loaded typefaces, else the
    // platform's sans-serif.
    juce::Font font (float height, bool makeBold) const;

    juce::Colour window { 0xFF16181B };
    juce::Colour menuBar { 0xFF191B1F };
    juce::Colour menuBarEdge { 0xFF0B0C0E };
    juce::Colour ink { 0xFFF4F6F8 };
    juce::Colour inkDim { 0xFF8A929C };
    juce::Colour keyInk { 0xFFCDD3D9 };
    juce::Colour key { 0xFF26292E };
    juce::Colour keyHover { 0xFF30343A };
    juce::Colour accent { 0xFFE9B44C };
    juce::Colour onAccent { 0xFF15171A };
    juce::Colour card { 0xFF1D1F23 };
    juce::Colour cardEdge { 0xFF3A3D44 };
    juce::Colour cardInk { 0xFFECEAE4 };
    juce::Colour cardInkDim { 0xFF8F8C85 };
    juce::Colour rule { 0xFF34363C };
    juce::Colour displayBezel { 0xFF050607 };
    juce::Colour displayGlass { 0xFF0D1013 };
    juce::Colour displayGrid { 0x21FFFFFF };
    juce::Colour displayInk { 0xFF7D8690 };
    juce::Colour displayValue { 0xFFE8ECEF };
    juce::Colour traceA { 0xFFE9B44C };
    juce::Colour traceB { 0xFF7E93A8 };
    juce::Colour traceC { 0xFFE8ECEF };
    juce::Colour overRed { 0xFFFF5A4F };
    juce::Colour learn { 0xFFFFA726 };
    juce::Colour panel { 0xFFB9BCBF };
    juce::Colour panelInk { 0xFF1D1E20 };
    juce::Colour knobCap { 0xFF1B1B1C };
    juce::Colour knobPointer { 0xFFF2F0EA };

    // Logical pixels; the two font sizes are points.
    float windowWidth = 1200.0f;
    float sideMargin = 24.0f;
    float menuBarHeight = 52.0f;
    float gapBarUnit = 18.0f;
    float gapUnitDisplay = 14.0f;
    float displayHeight = 212.0f;
    float advancedHeight = 64.0f;
    float unitHeader = 30.0f;
    float earWidth = 40.0f;
    float infoBarHeight = 26.0f;
    float infoBarGap = 14.0f;
    float gutter = 10.0f;
    float corner = 6.0f;
    float keyHeight = 28.0f;
    float fontSize = 13.0f;
    float smallFontSize = 9.5f;

    // An empty family means the loaded typefaces. bold is kept for callers; font() takes its
    // weight per call.
    juce::String family;
    bool bold = true;

    juce::Typeface::Ptr regularTypeface;
    juce::Typeface::Ptr boldTypeface;
};

} // namespace kelderwick::hw
