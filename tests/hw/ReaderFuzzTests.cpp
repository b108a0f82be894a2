// Hostile and mutated texts through both readers: each must return, with no crash or hang, and
// what it returns must still hold the readers' promises.

#include "ReaderTestSupport.h"

#include <client/hw/core/HwJson.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kelderwick;

namespace
{
// Reads a layout checked against the limiter's parameter ids and bindings from the test support.
hw::FaceLayout readLayout (const juce::String& text)
{
    return hw::FaceLayout::parse (text, test::limiterParamIds(), test::limiterBindings());
}

// NaN is checked first, because any comparison with it is false and would leave is_sorted
// meaningless. Pairs compare by first value, then by second.
bool sortedWithoutNaN (const hw::ControlSpec::Points& points)
{
    return std::none_of (points.begin(), points.end(),
                         [] (auto p) { return std::isnan (p.first) || std::isnan (p.second); }) &&
           std::is_sorted (points.begin(), points.end());
}

// Checks the layout reader's promises: scale and marks sorted without NaN, a kind no greater than
// display, an art scale of at least 1 once a format is set, and no empty error text.
void expectSound (const hw::FaceLayout& layout)
{
    for (const auto& control : layout.controls)
    {
        EXPECT_TRUE (sortedWithoutNaN (control.scale)) << control.id;
        EXPECT_TRUE (sortedWithoutNaN (control.marks)) << control.id;
        EXPECT_LE ((int) control.kind, (int) hw::ControlSpec::Kind::display);
    }
    if (layout.format.isNotEmpty())
    {
        EXPECT_GE (layout.artScale, 1.0f);
    }
    for (const auto& error : layout.errors)
        EXPECT_TRUE (error.isNotEmpty());
}

void expectSound (const hw::Theme& theme)
{
    // Every size key in the defaults must come back finite, whatever the text held.
    for (const auto& [key, value] : test::defaultSizes)
        EXPECT_TRUE (std::isfinite (*theme.size (key))) << key;
}

// A few random edits: replace, insert or delete characters, repeat or cut a span. The
// characters favour JSON's own, so that edits reach past the parser into the readers.
juce::String mutate (const juce::String& source, juce::Random& random)
{
    static const juce::String alphabet =
        juce::CharPointer_UTF8 ("{}[]:,\"\"'\\-+.eE0123456789 \nabtrufnl#%x\xe2\x88\x9e\xc3\xa9");
    // Works on whole characters, so an edit never splits a multi-byte sequence.
    std::vector<juce::juce_wchar> text;
    for (auto p = source.getCharPointer(); ! p.isEmpty();)
        text.push_back (p.getAndAdvance());
    const auto pick = [&] { return alphabet[random.nextInt (alphabet.length())]; };
    // The range includes text.size(), so inserts and copies can also append at the end.
    const auto at = [&] { return (size_t) random.nextInt ((int) text.size() + 1); };

    // Makes between 1 and 8 edits.
    for (int edits = 1 + random.nextInt (8); --edits >= 0;)
    {
        const auto i = at();
        switch (random.nextInt (5))
        {
            case 0:
                if (i < text.size())
                    text[i] = pick();
                break;
            case 1:
                text.insert (text.begin() + (long) i, pick());
                break;
            case 2:
                // Deletes 1 to 8 characters, clamped at the end of the text.
                if (i < text.size())
                    text.erase (text.begin() + (long) i,
                                text.begin() + (long) std::min (text.size(), i + 1 + (size_t) random.nextInt (8)));
                break;
            case 3:
            {
                // Copies up to 199 characters into a separate vector first, then inserts them at a
                // new random position.
                const auto end = std::min (text.size(), i + (size_t) random.nextInt (200));
                std::vector<juce::juce_wchar> span (text.begin() + (long) i, text.begin() + (long) end);
                text.insert (text.begin() + (long) at(), span.begin(), span.end());
                break;
            }
            default:
                // Cuts the tail to i or to three quarters of the length, whichever is longer;
                // since i never exceeds the size, this never grows the text.
                text.resize (std::max (i, text.size() * 3 / 4));
                break;
        }
    }

    juce::String result;
    // Reserves two bytes per character as a first guess; the appends below still extend the string
    // as needed.
    result.preallocateBytes (text.size() * 2);
    for (auto c : text)
        result << juce::String::charToString (c);
    return result;
}
// Replaces, removes or repeats values inside a parsed file, so that the readers meet wrong types,
// missing keys and odd values in texts that still parse.
struct TreeMutator
{
    // A reference to the test's generator, so one seed drives both mutators and runs repeat.
    juce::Random& random;

    juce::var value (int depth)
    {
        // Includes values past float range and near double's limits, to test conversions in the
        // readers.
        static const double numbers[] = { 0, -1, 1, 2, 2.9, -0.6, 100.4, 3200, 1e30, -3.4e38, 1e300, -1e300 };
        static const char* texts[] = { "",      "knob",          "switch",  "lamp",   "meter", "rotate",
                                       "lever", "power",         "meter",   "gr",     "mix",   "view:x",
                                       "+3",    "50%",           "-20",     "VU",     "auto",  "0.5x",
                                       "nan",   "1e99999999999", "#f69050", "##80ff", "knob",  "strips/knob.png" };
        static const char* keys[] = { "id",     "type",   "param",  "centre",  "bounds",     "radius",     "rect",
                                      "frames", "states", "angles", "default", "scale",      "marks",      "label",
                                      "value",  "angle",  "image",  "count",   "frame_size", "strip_kind", "mech" };

        // Below depth 2, arrays and objects are possible too; deeper, only scalars are drawn,
        // which bounds the nesting.
        switch (random.nextInt (depth > 2 ? 4 : 6))
        {
            case 0:
                return numbers[random.nextInt ((int) std::size (numbers))];
            case 1:
                return texts[random.nextInt ((int) std::size (texts))];
            case 2:
                return random.nextBool();
            case 3:
                return {};
            case 4:
            {
                juce::Array<juce::var> array;
                for (int n = random.nextInt (5); --n >= 0;)
                    array.add (value (depth + 1));
                return array;
            }
            default:
            {
                // Handed to the returned var, which keeps it alive by reference count.
                auto* object = new juce::DynamicObject();
                for (int n = random.nextInt (4); --n >= 0;)
                    object->setProperty (keys[random.nextInt ((int) std::size (keys))], value (depth + 1));
                return object;
            }
        }
    }

    // Every place in the tree that holds a value: its container and its name or index.
    static void collect (const juce::var& node, std::vector<std::pair<juce::var, juce::var>>& places)
    {
        if (auto* object = node.getDynamicObject())
            for (const auto& property : object->getProperties())
            {
                places.push_back ({ node, property.name.toString() });
                collect (property.value, places);
            }
        else if (auto* array = node.getArray())
            for (int i = 0; i < array->size(); ++i)
            {
                places.push_back ({ node, i });
                collect (array->getReference (i), places);
            }
    }

    juce::String mutate (const juce::String& source)
    {
        // Text that does not parse is returned unchanged; the character mutator handles that case.
        juce::var root;
        if (juce::JSON::parse (source, root).failed())
            return source;

        for (int edits = 1 + random.nextInt (4); --edits >= 0;)
        {
            // Places are collected again on each edit, because the previous edit may have removed
            // or replaced whole containers.
            std::vector<std::pair<juce::var, juce::var>> places;
            collect (root, places);
            if (places.empty())
                break;

            // The container var refers to the same object or array as the tree, so editing through
            // it changes root.
            auto& [container, at] = places[(size_t) random.nextInt ((int) places.size())];
            const bool remove = random.nextInt (4) == 0;

            if (auto* object = container.getDynamicObject())
            {
                const juce::Identifier name (at.toString());
                if (remove)
                    object->removeProperty (name);
                else
                    object->setProperty (name, value (0));
            }
            else if (auto* array = container.getArray())
            {
                if (remove)
                    array->remove ((int) at);
                else if (random.nextBool())
                    array->insert ((int) at, juce::var (array->getReference ((int) at))); // a copy: insert may move it
                else
                    array->set ((int) at, value (0));
            }
        }

        // Written back on one line.
        return juce::JSON::toString (root, true);
    }
};
} // namespace

TEST (ReaderFuzz, TextsBeyondTheJsonParsersLimitsAreRefused)
{
    const juce::String hostile[] = {
        juce::String::repeatedString ("[", 200000),
        juce::String::repeatedString (R"({"a": )", 100000),
        "[-",
        "{\"a\": -  \n",
        "{\"corner\": -x5}",
        "{\"corner\": -\"" + juce::String::repeatedString ("9", 30) + "\"}",
        "[123456789012345678901234567890]",
        "[1e12345678901]",
        "[1.5E-99999999999]",
    };

    for (const auto& text : hostile)
    {
        // Only the first 40 characters are traced, because some texts are hundreds of thousands
        // long.
        SCOPED_TRACE (text.substring (0, 40).toStdString());
        const auto layout = readLayout (text);
        // Each text must give exactly one error, with the fixed prefix.
        ASSERT_EQ (layout.errors.size(), 1);
        EXPECT_TRUE (layout.errors[0].startsWith ("controls.json is not a JSON object: "));
        expectSound (hw::Theme::fromJson (text));
        // Used as the sizes value inside a valid object, the text must leave corner at its
        // default, 6.
        EXPECT_EQ (hw::Theme::fromJson ("{\"sizes\": " + text + "}").corner, 6.0f);
    }

    // Texts near those limits are still ordinary JSON.
    for (const auto* text :
         { "[[[[[[[[[[1]]]]]]]]]]", "[-123456789012345678, 1e-308, 1e+308, 0.12345678901234567890123]", "[\"-\"]",
           "{\"a\": \"[[[[\", \"b\": -1}", "[007]" })
    {
        juce::var result;
        // Deep but short nesting, long digit strings within range, a lone minus inside a string,
        // and leading zeros must all parse.
        EXPECT_TRUE (hw::parseJson (text, result).wasOk()) << text;
    }
}

// Every integer a 64-bit integer holds is read exactly; a number beyond what the parser can hold
// is read as null, and the rest of the document as usual.
TEST (ReaderFuzz, NumbersAreReadUpTo64BitsAndBeyondThatAsNull)
{
    juce::var result;
    ASSERT_TRUE (hw::parseJson ("[9223372036854775807, -9223372036854775807, 0001234567890123456789, "
                                "-  9223372036854775808, 18446744073709551617.5, 2e1234567890, 7]",
                                result)
                     .wasOk());
    // Seven entries, so the unreadable numbers keep their place as void instead of being dropped.
    ASSERT_EQ (result.size(), 7);
    EXPECT_EQ ((juce::int64) result[0], std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64) result[1], -std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64) result[2], 1234567890123456789);
    // A minus before 2^63, a value past 2^64, and an exponent too large to hold are each read as
    // null.
    for (int i : { 3, 4, 5 })
        EXPECT_TRUE (result[i].isVoid()) << i;
    EXPECT_EQ ((int) result[6], 7);

    ASSERT_TRUE (
        hw::parseJson ("{\"size\": 123456789012345678901234567890, \"name\": \"a 99999999999999999999\"}", result)
            .wasOk());
    // Only the oversized number becomes void; digits inside a string are left as text.
    EXPECT_TRUE (result["size"].isVoid());
    EXPECT_EQ (result["name"].toString(), "a 99999999999999999999");
}

// The parser decodes each character, so an overlong UTF-8 form of a digit (0xC0 0xB7 for "7"),
// which the framework's validity check lets through, is a digit to it: the checks before it must
// see the same digits (they once looped forever on such a text) and bound them the same way.
TEST (ReaderFuzz, OverlongDigitsAreDigitsToTheChecksToo)
{
    // fromUTF8 keeps these bytes, and the parser then decodes each pair as a digit.
    const auto overlong = [] (const char* bytes) { return juce::String::fromUTF8 (bytes); };
    const auto seven = overlong ("\xc0\xb7");
    juce::var result;
    ASSERT_TRUE (hw::parseJson (overlong ("[\t\xc0\xb7" "2]"), result).wasOk());
    // A tab, an overlong 7, then an ASCII 2 read as 72.
    EXPECT_EQ ((int) result[0], 72);
    ASSERT_TRUE (hw::parseJson ("[" + juce::String::repeatedString (seven, 30) + ", -" + seven + "]", result).wasOk());
    ASSERT_EQ (result.size(), 2);
    // Thirty overlong sevens exceed the digit bound and read as null, as plain digits would; a
    // single one after a minus reads as -7.
    EXPECT_TRUE (result[0].isVoid());
    EXPECT_EQ ((int) result[1], -7);
    // An overlong 7 in the integer part, the fraction and the exponent must still give a finite
    // size.
    expectSound (hw::Theme::fromJson ("{\"sizes\": {\"corner\": " + seven + "." + seven + "e" + seven + "}}"));
}

TEST (ReaderFuzz, StrayNumbersInStringsDoNotOverflow)
{
    // Reads the number at the start of a label, skipping a leading space and any trailing text.
    EXPECT_EQ (hw::leadingNumber ("+3"), 3.0);
    EXPECT_EQ (hw::leadingNumber (" -20 dB"), -20.0);
    EXPECT_EQ (hw::leadingNumber ("0.5x"), 0.5);
    EXPECT_EQ (hw::leadingNumber ("2e1x"), 20.0);
    // Returns nullopt when there is no digit, for NaN, for values beyond double range, and for
    // 5000 digits.
    EXPECT_EQ (hw::leadingNumber ("VU"), std::nullopt);
    EXPECT_EQ (hw::leadingNumber ("-.x"), std::nullopt);
    EXPECT_EQ (hw::leadingNumber ("1e99999999999999"), std::nullopt);
    EXPECT_EQ (hw::leadingNumber ("nan"), std::nullopt);
    EXPECT_EQ (hw::leadingNumber ("1e400"), std::nullopt);
    EXPECT_EQ (hw::leadingNumber (juce::String::repeatedString ("9", 5000)), std::nullopt);
}

TEST (ReaderFuzz, MutatedFilesNeverBreakEitherReader)
{
    const juce::String seeds[] = {
        test::sourceFile ("units/tamberlo/data/controls.json").loadFileAsString(),
        test::sourceFile ("units/tamberlo/data/theme.json").loadFileAsString(),
        R"({"version": 1, "art": {"file": "a.png", "width": 200, "height": 100, "scale": 2}, "controls": [
            {"id": "vu", "type": "vu", "source": "gr", "x": 10, "y": 10, "w": 40, "h": 20, "modes": ["vu", "ppm"]},
            {"id": "sel", "type": "selector", "param": "mix", "cx": 60, "cy": 50, "r": 20, "angles": [-45, 0, 45]}]})",
    };

    // A fixed seed makes every run meet the same mutants.
    juce::Random random (0x6b77);
    TreeMutator tree { random };

    for (const auto& seed : seeds)
    {
        // A seed file that fails to load would only fuzz empty text, so the test stops there.
        ASSERT_TRUE (seed.isNotEmpty());
        auto text = seed;

        for (int i = 0; i < 1500; ++i)
        {
            // Edits of the parsed file reach the readers; edits of the text reach the parser. Now and
            // then a mutant is mutated further.
            const auto& from = random.nextInt (4) == 0 ? text : seed;
            // Half the time the parsed tree is edited, half the time the raw text.
            text = random.nextBool() ? tree.mutate (from) : mutate (from, random);
            expectSound (readLayout (text));
            expectSound (hw::Theme::fromJson (text));

            // Stops at the first failing mutant and prints it, so that case can be rerun by hand.
            if (HasFailure())
            {
                ADD_FAILURE() << "text:\n" << text;
                return;
            }
        }
    }
}
