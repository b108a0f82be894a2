/*
 * Tests parseXmlGuarded, which refuses risky XML text before it reaches JUCE's parser, and
 * xmlFromBinary, which unwraps a binary state blob and passes its text through the same guard. The
 * wrapped helper builds such a blob, so good, broken and truncated blobs can all be tried. A
 * leading byte-order mark is allowed once, and the guard still applies to the text after it.
 */
#include <client/hw/core/HwXml.h>

#include <gtest/gtest.h>

using kelderwick::hw::parseXmlGuarded;
using kelderwick::hw::xmlFromBinary;

namespace
{
bool parses (const juce::String& text)
{
    return parseXmlGuarded (text.toRawUTF8(), text.getNumBytesAsUTF8()) != nullptr;
}

// Writes a fixed header word, then the text length counting a terminating zero byte, then the text
// and that zero.
juce::MemoryBlock wrapped (const char* bytes, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) size + 1);
    out.write (bytes, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

// JUCE's parser recurses per element, loops on some malformed processing instructions and reads
// past the end of broken UTF-8: such texts are refused before they reach it.
TEST (XmlGuard, RefusesWhatTheParserCannotTakeSafely)
{
    EXPECT_TRUE (parses (R"(<?xml version="1.0" encoding="UTF-8"?><A x="1"><!-- note --><B/></A>)"));
    // 64 nested elements is the deepest the guard accepts, and 65 is refused below.
    EXPECT_TRUE (parses (juce::String::repeatedString ("<A>", 64) + juce::String::repeatedString ("</A>", 64)));

    EXPECT_FALSE (parses (juce::String::repeatedString ("<A>", 65) + juce::String::repeatedString ("</A>", 65)));
    EXPECT_FALSE (parses (R"(<?xml version="1.0"?><A><?x; cm?></A>)"));
    EXPECT_FALSE (parses (R"(<!DOCTYPE A [<!ENTITY e "x">]><A>&e;</A>)"));

    // An attribute value with a multibyte UTF-8 sequence cut short before its closing quote.
    const char broken[] = { '<', 'A', ' ', 'b', '=', '"', (char) 0xe2, (char) 0x82, '"', '/', '>' };
    EXPECT_EQ (parseXmlGuarded (broken, sizeof broken), nullptr);
    const auto blob = wrapped (broken, sizeof broken);
    EXPECT_EQ (xmlFromBinary (blob.getData(), (int) blob.getSize()), nullptr);

    const char good[] = "<Tamberlo program=\"1\"/>";
    const auto goodBlob = wrapped (good, sizeof good - 1);
    const auto xml = xmlFromBinary (goodBlob.getData(), (int) goodBlob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("program"), 1);
    // Eight bytes hold only the header and length, so the blob is refused rather than read past
    // its end.
    EXPECT_EQ (xmlFromBinary (goodBlob.getData(), 8), nullptr);
}

// A byte-order mark before the document is accepted, in files and in state blobs alike; what
// follows it is guarded as before.
TEST (XmlGuard, AcceptsALeadingByteOrderMark)
{
    const juce::String bom (juce::CharPointer_UTF8 ("\xef\xbb\xbf"));
    EXPECT_TRUE (parses (bom + R"(<?xml version="1.0" encoding="UTF-8"?>)" + "\n<Tamberlo program=\"2\"/>"));
    EXPECT_TRUE (parses (bom + "<A/>"));

    // A byte-order mark with no document after it is refused, and so is a second mark.
    EXPECT_FALSE (parses (bom));
    EXPECT_FALSE (parses (bom + bom + "<A/>"));
    EXPECT_FALSE (parses (bom + R"(<?xml version="1.0"?><A><?x; cm?></A>)"));
    EXPECT_FALSE (parses (bom + juce::String::repeatedString ("<A>", 65) + juce::String::repeatedString ("</A>", 65)));

    const char marked[] = "\xef\xbb\xbf<Tamberlo program=\"1\"/>";
    const auto blob = wrapped (marked, sizeof marked - 1);
    const auto xml = xmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("program"), 1);
}
