/*
 * Shared test data for the reader tests: a path helper rooted at the source tree, the limiter's
 * parameter ids and face bindings that are handed to the layout parser, and separate tables of
 * every theme colour and size with its default. The face tests read shipped files through
 * sourceFile and parse them with limiterParamIds and limiterBindings. The theme tests compare each
 * Theme lookup against defaultColours and defaultSizes, key by key.
 */
#pragma once

#include <client/hw/face/HwFaceLayout.h>
#include <client/hw/theme/HwTheme.h>

#include <utility>

namespace kelderwick::test
{

// Resolves a path against KWT7_SOURCE_DIR, so tests read the shipped data files in the source tree
// rather than copies; the macro has to be defined when the tests are built.
inline juce::File sourceFile (const char* path)
{
    return juce::File (KWT7_SOURCE_DIR).getChildFile (path);
}

// The unit's own parameter ids followed by the framework's "bypass", and its face bindings.
inline juce::StringArray limiterParamIds()
{
    return { "inputGain", "threshold", "timeConstant", "mix", "output", "scFilter", "dcThreshold", "bypass" };
}

// Maps face control ids to parameter names. power drives bypass with invert set, so the control
// shows the opposite of the bypass value, and meter reads gr, which is not one of limiterParamIds.
inline hw::FaceBindings limiterBindings()
{
    hw::FaceBindings bindings;
    bindings["input_gain"].param = "inputGain";
    bindings["threshold"].param = "threshold";
    bindings["time_constant"].param = "timeConstant";
    bindings["power"].param = "bypass";
    bindings["power"].invert = true;
    bindings["meter"].param = "gr";
    return bindings;
}

// Every theme token with its default, written out independently of the theme's own table.
inline const std::pair<const char*, juce::uint32> defaultColours[] = {
    { "window", 0xFF16181B },       { "menuBar", 0xFF191B1F },      { "menuBarEdge", 0xFF0B0C0E },
    { "ink", 0xFFF4F6F8 },          { "inkDim", 0xFF8A929C },       { "keyInk", 0xFFCDD3D9 },
    { "key", 0xFF26292E },          { "keyHover", 0xFF30343A },     { "accent", 0xFFE9B44C },
    { "onAccent", 0xFF15171A },     { "card", 0xFF1D1F23 },         { "cardEdge", 0xFF3A3D44 },
    { "cardInk", 0xFFECEAE4 },      { "cardInkDim", 0xFF8F8C85 },   { "rule", 0xFF34363C },
    { "displayBezel", 0xFF050607 }, { "displayGlass", 0xFF0D1013 }, { "displayGrid", 0x21FFFFFF },
    { "displayInk", 0xFF7D8690 },   { "displayValue", 0xFFE8ECEF }, { "traceA", 0xFFE9B44C },
    { "traceB", 0xFF7E93A8 },       { "traceC", 0xFFE8ECEF },       { "overRed", 0xFFFF5A4F },
    { "learn", 0xFFFFA726 },        { "panel", 0xFFB9BCBF },        { "panelInk", 0xFF1D1E20 },
    { "knobCap", 0xFF1B1B1C },      { "knobPointer", 0xFFF2F0EA },
};

// Every size token with its default. ThemeTests requires each key to resolve to its own member,
// and requires a theme text to leave any size it does not name at exactly this value.
inline const std::pair<const char*, float> defaultSizes[] = {
    { "windowWidth", 1200.0f },  { "sideMargin", 24.0f },     { "menuBarHeight", 52.0f },  { "gapBarUnit", 18.0f },
    { "gapUnitDisplay", 14.0f }, { "displayHeight", 212.0f }, { "advancedHeight", 64.0f }, { "unitHeader", 30.0f },
    { "earWidth", 40.0f },       { "infoBarHeight", 26.0f },  { "infoBarGap", 14.0f },     { "gutter", 10.0f },
    { "corner", 6.0f },          { "keyHeight", 28.0f },      { "fontSize", 13.0f },       { "smallFontSize", 9.5f },
};

} // namespace kelderwick::test
