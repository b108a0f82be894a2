/*
 * Builds a Theme from JSON and resolves token names to its fields. Two constexpr tables map key
 * strings to pointers-to-member, one for colours and one for sizes, and each lookup walks its
 * table linearly, so a new Theme field needs a table row before JSON can set it. fromJson starts
 * from a default Theme and overwrites only the fields whose keys it recognises and whose values it
 * can read. Typeface loading first checks that the data opens as a font (through FreeType on Linux
 * and BSD), and font() picks the family, the loaded typefaces or the platform sans-serif.
 */
#include "HwTheme.h"

#include <client/hw/core/HwJson.h>

#include <cmath>
#include <limits>

#if JUCE_LINUX || JUCE_BSD
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace kelderwick::hw
{

namespace
{
    // Pairs a key with a pointer-to-member of Theme, so one table row can read or write that field
    // on any Theme instance.
    template <typename Member>
    struct Token
    {
        const char* key;
        Member Theme::*member;
    };

    constexpr Token<juce::Colour> colourTokens[] = {
        { "window", &Theme::window },
        { "menuBar", &Theme::menuBar },
        { "menuBarEdge", &Theme::menuBarEdge },
        { "ink", &Theme::ink },
        { "inkDim", &Theme::inkDim },
        { "keyInk", &Theme::keyInk },
        { "key", &Theme::key },
        { "keyHover", &Theme::keyHover },
        { "accent", &Theme::accent },
        { "onAccent", &Theme::onAccent },
        { "card", &Theme::card },
        { "cardEdge", &Theme::cardEdge },
        { "cardInk", &Theme::cardInk },
        { "cardInkDim", &Theme::cardInkDim },
        { "rule", &Theme::rule },
        { "displayBezel", &Theme::displayBezel },
        { "displayGlass", &Theme::displayGlass },
        { "displayGrid", &Theme::displayGrid },
        { "displayInk", &Theme::displayInk },
        { "displayValue", &Theme::displayValue },
        { "traceA", &Theme::traceA },
        { "traceB", &Theme::traceB },
        { "traceC", &Theme::traceC },
        { "overRed", &Theme::overRed },
        { "learn", &Theme::learn },
        { "panel", &Theme::panel },
        { "panelInk", &Theme::panelInk },
        { "knobCap", &Theme::knobCap },
        { "knobPointer", &Theme::knobPointer },
    };

    constexpr Token<float> sizeTokens[] = {
        { "windowWidth", &Theme::windowWidth },
        { "sideMargin", &Theme::sideMargin },
        { "menuBarHeight", &Theme::menuBarHeight },
        { "gapBarUnit", &Theme::gapBarUnit },
        { "gapUnitDisplay", &Theme::gapUnitDisplay },
        { "displayHeight", &Theme::displayHeight },
        { "advancedHeight", &Theme::advancedHeight },
        { "unitHeader", &Theme::unitHeader },
        { "earWidth", &Theme::earWidth },
        { "infoBarHeight", &Theme::infoBarHeight },
        { "infoBarGap", &Theme::infoBarGap },
        { "gutter", &Theme::gutter },
        { "corner", &Theme::corner },
        { "keyHeight", &Theme::keyHeight },
        { "fontSize", &Theme::fontSize },
        { "smallFontSize", &Theme::smallFontSize },
    };

    // Returns the member for an exact, case-sensitive key match, or null when no row has that key;
    // the first matching row wins.
    template <typename Member, size_t n>
    Member Theme::*find (const Token<Member> (&tokens)[n], const juce::String& key) noexcept
    {
        for (const auto& token : tokens)
            if (key == token.key)
                return token.member;

        return nullptr;
    }

    // Null when the root has no such property or it is not an object, so a missing or malformed
    // section is skipped.
    juce::DynamicObject* section (const juce::var& root, const char* name)
    {
        return root[name].getDynamicObject();
    }

    // A size value as a number (strings give their leading number, like var's own conversion),
    // or nothing when a float cannot hold it or it is null (a number too long to read).
    std::optional<float> sizeValue (const juce::var& value)
    {
        // A missing value leaves the default in place.
        if (value.isVoid())
            return std::nullopt;

        const auto number =
            value.isString() ? leadingNumber (value.toString()) : std::optional<double> ((double) value);

        // The negated <= also rejects NaN, for which every comparison is false, as well as
        // anything beyond float's range, so infinities and huge doubles keep the default.
        if (! number || ! (std::abs (*number) <= std::numeric_limits<float>::max()))
            return std::nullopt;

        return (float) *number;
    }

    // JUCE's FreeType typeface reads through the face and its first character map without
    // checking that FreeType could open them, so what FreeType cannot open must not reach it.
    bool opensAsFont (const void* data, size_t size)
    {
#if JUCE_LINUX || JUCE_BSD
        // A FreeType library local to this call is set up for the check and torn down at the end.
        FT_Library library = nullptr;
        if (FT_Init_FreeType (&library) != 0)
            return false;

        FT_Face face = nullptr;
        bool opens = false;
        if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0)
        {
            // A face that opens but has no character map is rejected, since the framework reads
            // the first one.
            opens = face->num_charmaps > 0;
            FT_Done_Face (face);
        }

        FT_Done_FreeType (library);
        return opens;
#else
        // On other platforms nothing is checked, and every non-empty buffer goes on to the
        // framework.
        juce::ignoreUnused (data, size);
        return true;
#endif
    }

    juce::Typeface::Ptr loadTypeface (const void* data, size_t size)
    {
        // Null or empty data, or data that fails the open check, gives a null typeface.
        if (data == nullptr || size == 0 || ! opensAsFont (data, size))
            return nullptr;

        auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
        // A typeface that comes back with an empty name is treated as a failure too.
        return typeface != nullptr && typeface->getName().isNotEmpty() ? typeface : nullptr;
    }
} // namespace

// Each section is optional and read on its own, so an unreadable colour does not stop sizes or the
// font from being read.
Theme Theme::fromJson (const juce::String& text)
{
    Theme theme;

    // Whitespace-only text counts as empty and gives the defaults without parsing; a parse failure
    // also returns the defaults untouched.
    if (text.trim().isEmpty())
        return theme;

    juce::var root;
    if (parseJson (text, root).failed())
        return theme;

    if (auto* colours = section (root, "colours"))
    {
        for (const auto& property : colours->getProperties())
        {
            // Unknown colour keys are skipped.
            if (auto* c = theme.colour (property.name.toString()))
            {
                // Leading '#' characters are stripped, and six digits get an opaque "ff" alpha in
                // front, so "#102030" becomes ff102030; eight digits are read as alpha then RGB,
                // and any other length is read as it stands.
                auto digits = property.value.toString().trimCharactersAtStart ("#");
                if (digits.length() == 6)
                    digits = "ff" + digits;
                *c = juce::Colour ((juce::uint32) digits.getHexValue32());
            }
        }
    }

    if (auto* sizes = section (root, "sizes"))
    {
        // Unknown size keys, and values that sizeValue rejects, leave the field unchanged.
        for (const auto& property : sizes->getProperties())
            if (auto* s = theme.size (property.name.toString()))
                if (auto value = sizeValue (property.value))
                    *s = *value;
    }

    if (auto* font = section (root, "font"))
    {
        // The family is overwritten whenever a font section exists, so a section without "family"
        // clears it to empty, which selects the loaded typefaces.
        theme.family = font->getProperty ("family").toString();
        // bold changes only when the key is present.
        if (font->hasProperty ("bold"))
            theme.bold = (bool) font->getProperty ("bold");
    }

    return theme;
}

juce::Colour* Theme::colour (const juce::String& name) noexcept
{
    auto member = find (colourTokens, name);
    return member != nullptr ? &(this->*member) : nullptr;
}

const juce::Colour* Theme::colour (const juce::String& name) const noexcept
{
    // The const overloads reuse the non-const lookup; the cast is used only to find the address
    // and nothing is written.
    return const_cast<Theme*> (this)->colour (name);
}

float* Theme::size (const juce::String& name) noexcept
{
    auto member = find (sizeTokens, name);
    return member != nullptr ? &(this->*member) : nullptr;
}

const float* Theme::size (const juce::String& name) const noexcept
{
    return const_cast<Theme*> (this)->size (name);
}

// Each typeface loads on its own, so one can end up null while the other is set.
void Theme::loadTypefaces (const void* regularData, size_t regularSize, const void* boldData, size_t boldSize)
{
    regularTypeface = loadTypeface (regularData, regularSize);
    boldTypeface = loadTypeface (boldData, boldSize);
}

juce::Font Theme::font (float height, bool makeBold) const
{
    const auto style = makeBold ? juce::Font::bold : juce::Font::plain;

    // A named family wins over the loaded typefaces, even when those loaded.
    if (family.isNotEmpty())
        return juce::Font (family, height, style);

    // Both typefaces must be present; with only one loaded, neither is used, so regular and bold
    // text never mix brand and platform faces.
    if (regularTypeface != nullptr && boldTypeface != nullptr)
        return juce::Font (makeBold ? boldTypeface : regularTypeface).withHeight (height);

    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, style);
}

} // namespace kelderwick::hw
