/*
 * Checks XML text before handing it to juce::XmlDocument::parse. The text must be at most 1 MiB,
 * valid UTF-8 and free of zero bytes, and a byte-order mark is stripped. hasSafeStructure then
 * scans the bytes for processing instructions after a leading declaration, for "<!" forms other
 * than comments, and for element nesting deeper than 64. xmlFromBinary unpacks JUCE's binary XML
 * wrapper and sends the text through the same checks.
 */
#include "HwXml.h"

#include <cstring>

namespace kelderwick::hw
{
namespace
{
    constexpr size_t maxBytes = 1024 * 1024;
    constexpr int maxDepth = 64;
    constexpr juce::uint32 binaryMagic = 0x21324356; // JUCE's XML wrapper

    bool isNameStart (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (unsigned char) c >= 0x80;
    }

    bool hasSafeStructure (const char* text, size_t size)
    {
        size_t at = 0;
        // Only a declaration at the very start is allowed, and scanning resumes after its "?>".
        if (size >= 5 && std::memcmp (text, "<?xml", 5) == 0)
        {
            const auto* end = static_cast<const char*> (memmem (text, size, "?>", 2));
            if (end == nullptr)
                return false;
            at = (size_t) (end - text) + 2;
        }

        int depth = 0;
        for (; at < size; ++at)
        {
            // A self-closing tag undoes the depth its opening raised. "<a><b/></a>" goes to depth
            // 1, then 2, then 1, then 0.
            if (text[at] == '/' && at + 1 < size && text[at + 1] == '>')
                --depth;
            if (text[at] != '<' || at + 1 >= size)
                continue;

            const char next = text[at + 1];
            // Any "<?" after the declaration is refused.
            if (next == '?')
                return false;
            if (next == '!' && ! (at + 3 < size && text[at + 2] == '-' && text[at + 3] == '-'))
                return false; // document types and sections; comments are fine
            if (next == '/')
                --depth;
            else if (isNameStart (next) && ++depth > maxDepth)
                return false;
        }
        return true;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlGuarded (const void* utf8, size_t size)
{
    const auto* text = static_cast<const char*> (utf8);
    if (text == nullptr || size == 0 || size > maxBytes)
        return nullptr;
    // A zero byte anywhere is refused, as is any invalid UTF-8 sequence.
    if (std::memchr (text, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return nullptr;

    // Editors on some systems start a file they save with a byte-order mark.
    constexpr char byteOrderMark[] = "\xef\xbb\xbf";
    if (size >= 3 && std::memcmp (text, byteOrderMark, 3) == 0)
    {
        text += 3;
        size -= 3;
    }
    // Text that was only a byte-order mark has nothing left to parse.
    if (size == 0)
        return nullptr;
    if (! hasSafeStructure (text, size))
        return nullptr;
    return juce::XmlDocument::parse (juce::String::fromUTF8 (text, (int) size));
}

std::unique_ptr<juce::XmlElement> xmlFromBinary (const void* data, int sizeInBytes)
{
    // The header is 8 bytes, a magic number and then a length, so at least one byte of text must
    // follow it.
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryMagic)
        return nullptr;
    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (stringLength <= 0)
        return nullptr;

    // The wrapper stores the text with its terminating zero.
    const auto* text = bytes + 8;
    // Limited to the bytes actually present. strnlen then stops at the stored terminating zero,
    // which the guarded parser would otherwise refuse.
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
    return parseXmlGuarded (text, strnlen (text, available));
}

} // namespace kelderwick::hw
