/*
 * Checks Theme's token tables, its JSON reader and its choice of font. A default Theme must expose
 * every colour and size from the support tables, through colour and size lookups that return
 * pointers to its own members. fromJson starts from those defaults and overrides only the tokens a
 * text names with usable values. font prefers a named family, then loaded typefaces, then the
 * system sans-serif; the typeface files are read from the source tree and must be present.
 */
#include "ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kelderwick;

namespace
{
// Leaves the block empty when the file cannot be read; the font test turns that into a setup hint.
juce::MemoryBlock fontBytes (const char* name)
{
    juce::MemoryBlock bytes;
    test::sourceFile ("resources/fonts").getChildFile (name).loadFileAsData (bytes);
    return bytes;
}
} // namespace

TEST (Theme, EveryKeyNamesItsOwnTokenWithItsDefault)
{
    hw::Theme theme;
    // Collects the returned addresses. When the set's size equals the key count, no two tokens
    // share a member.
    std::set<const void*> members;

    for (const auto& [key, argb] : test::defaultColours)
    {
        SCOPED_TRACE (key);
        auto* c = theme.colour (key);
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getARGB(), argb);
        members.insert (c);
    }

    for (const auto& [key, value] : test::defaultSizes)
    {
        SCOPED_TRACE (key);
        auto* s = theme.size (key);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (*s, value);
        members.insert (s);
    }

    EXPECT_EQ (members.size(), std::size (test::defaultColours) + std::size (test::defaultSizes));

    // Keys match exactly, and each table holds only its own kind.
    EXPECT_EQ (theme.colour ("Accent"), nullptr);
    // corner is a size token, so the colour table does not find it; the lookups match keys exactly
    // and never cross tables.
    EXPECT_EQ (theme.colour ("corner"), nullptr);
    EXPECT_EQ (theme.size ("accent"), nullptr);
    EXPECT_EQ (theme.size (""), nullptr);
    // By default no family is named and bold is on.
    EXPECT_TRUE (theme.family.isEmpty());
    EXPECT_TRUE (theme.bold);
}

TEST (Theme, ThemeTextsOverrideOnlyTheTokensTheyName)
{
    struct Case
    {
        const char* name;
        juce::String text;
        std::map<juce::String, juce::uint32> colours;
        std::map<juce::String, float> sizes;
    };

    // Each case lists only the tokens it should change, and every other token must keep its
    // default. Leading hashes are stripped; six digits get full alpha, while eight keep their own.
    // A value with no hex digits gives 0x00000000 rather than the default. A size written as 12px
    // reads as 12, while sizes out of float range are skipped. Invalid JSON, a top-level array and
    // white space change nothing.
    const Case cases[] = {
        { "hash", R"({"colours": {"accent": "#EDD6AC"}})", { { "accent", 0xFFEDD6AC } }, {} },
        { "no hash", R"({"colours": {"accent": "EDD6AC"}})", { { "accent", 0xFFEDD6AC } }, {} },
        { "every leading hash", R"({"colours": {"accent": "##EDD6AC"}})", { { "accent", 0xFFEDD6AC } }, {} },
        { "eight digits keep their alpha",
          R"({"colours": {"traceB": "#80EDD6AC"}})",
          { { "traceB", 0x80EDD6AC } },
          {} },
        { "no hex digits", R"({"colours": {"ink": "#zz"}})", { { "ink", 0x00000000 } }, {} },
        { "key in the wrong case",
          R"({"colours": {"Accent": "#000000", "ink": "#010203"}})",
          { { "ink", 0xFF010203 } },
          {} },
        { "only the corner", R"({"sizes": {"corner": 3}})", {}, { { "corner", 3.0f } } },
        { "sizes as text or out of range",
          R"({"sizes": {"gutter": "12px", "corner": 1e999, "keyHeight": -1e300, "fontSize": 14.5}})",
          {},
          { { "gutter", 12.0f }, { "fontSize", 14.5f } } },
        { "sections that are not objects",
          R"({"colours": "#000000", "sizes": [1, 2], "font": "Arial", "note": "x"})",
          {},
          {} },
        { "a 19-digit integer beside them",
          R"({"colours": {"accent": "#000000"}, "revision": 9223372036854775807})",
          { { "accent", 0xFF000000 } },
          {} },
        { "a size beyond 64 bits",
          R"({"sizes": {"corner": 3, "gutter": 92233720368547758080}})",
          {},
          { { "corner", 3.0f } } },
        { "not JSON", R"({"colours": {"accent": "#000000"})", {}, {} },
        { "an array", R"([{"colours": {"accent": "#000000"}}])", {}, {} },
        { "white space", " \n\t ", {}, {} },
        { "the limiter's theme file",
          test::sourceFile ("units/tamberlo/data/theme.json").loadFileAsString(),
          { { "accent", 0xFFEDD6AC }, { "traceA", 0xFFEDD6AC } },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // fromJson returns a theme for any text; a text it cannot use yields all the defaults.
        const auto theme = hw::Theme::fromJson (c.text);

        for (const auto& [key, argb] : test::defaultColours)
        {
            const auto changed = c.colours.find (key);
            // colour is dereferenced without a check, so every default key must still resolve
            // after parsing.
            EXPECT_EQ (theme.colour (key)->getARGB(), changed != c.colours.end() ? changed->second : argb) << key;
        }

        for (const auto& [key, value] : test::defaultSizes)
        {
            const auto changed = c.sizes.find (key);
            EXPECT_EQ (*theme.size (key), changed != c.sizes.end() ? changed->second : value) << key;
        }
    }
}

TEST (Theme, FontSectionSetsFamilyAndBold)
{
    struct Case
    {
        const char* text;
        const char* family;
        bool bold;
    };

    // A font section without a family leaves family empty, and one without bold leaves bold true.
    const Case cases[] = {
        { R"({"font": {"family": "Liberation Sans", "bold": false}})", "Liberation Sans", false },
        { R"({"font": {"bold": false}})", "", false },
        { R"({"font": {}})", "", true },
        { R"({"colours": {}})", "", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto theme = hw::Theme::fromJson (c.text);
        EXPECT_EQ (theme.family, c.family);
        EXPECT_EQ (theme.bold, c.bold);
    }
}

TEST (Theme, FontPrefersTheFamilyThenTheLoadedTypefacesThenTheSystemSans)
{
    const auto regular = fontBytes ("DMSans-Regular.ttf"), bold = fontBytes ("DMSans-Bold.ttf");
    ASSERT_GT (regular.getSize(), 0u) << "run ./dev setup to fetch the typeface files";
    ASSERT_GT (bold.getSize(), 0u);

    hw::Theme theme;
    const auto systemSans = juce::Font::getDefaultSansSerifFontName();
    // With nothing loaded, font uses the system sans-serif and still honours the bold flag.
    EXPECT_EQ (theme.font (13.0f, false).getTypefaceName(), systemSans);
    EXPECT_TRUE (theme.font (13.0f, true).isBold());

    // Loading both weights sets both typefaces; font then returns the one that matches the weight,
    // at the requested height.
    theme.loadTypefaces (regular.getData(), regular.getSize(), bold.getData(), bold.getSize());
    ASSERT_NE (theme.regularTypeface, nullptr);
    ASSERT_NE (theme.boldTypeface, nullptr);
    EXPECT_EQ (theme.regularTypeface->getName(), "DM Sans");
    EXPECT_EQ (theme.font (9.5f, false).getTypefacePtr(), theme.regularTypeface);
    EXPECT_EQ (theme.font (13.0f, true).getTypefacePtr(), theme.boldTypeface);
    EXPECT_FLOAT_EQ (theme.font (13.0f, true).getHeight(), 13.0f);

    // A named family wins over the loaded typefaces; each call picks its own weight.
    auto named = theme;
    named.family = "Liberation Sans";
    EXPECT_EQ (named.font (12.0f, true).getTypefaceName(), "Liberation Sans");
    EXPECT_TRUE (named.font (12.0f, true).isBold());
    EXPECT_FALSE (named.font (12.0f, false).isBold());
    EXPECT_FLOAT_EQ (named.font (12.0f, false).getHeight(), 12.0f);

    // Bytes that are not a font, or only one weight loaded, fall back to the system sans.
    const char junk[] = "not a font";
    auto broken = hw::Theme();
    // sizeof includes the terminating null, so 11 bytes are passed. The regular weight fails while
    // the bold one loads.
    broken.loadTypefaces (junk, sizeof (junk), bold.getData(), bold.getSize());
    EXPECT_EQ (broken.regularTypeface, nullptr);
    EXPECT_NE (broken.boldTypeface, nullptr);
    EXPECT_EQ (broken.font (13.0f, true).getTypefaceName(), systemSans);
}
