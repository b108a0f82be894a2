#include "HwJson.h"

#include <cmath>

namespace kelderwick::hw
{

namespace
{
    constexpr int maxNesting = 64;
    constexpr int maxExponentDigits = 9; // beyond this an int accumulator can overflow

    // The parser gathers a number's integer digits in an int64 before it looks for a fraction or
    // an exponent, so only digit runs up to this magnitude are safe to hand it.
    bool fitsInt64 (const juce::String& significantDigits)
    {
        static const juce::String largest ("9223372036854775807");
        return significantDigits.length() < largest.length() ||
               (significantDigits.length() == largest.length() && significantDigits.compare (largest) <= 0);
    }

    // Whether the character at p is one the parser reads as a digit. It decodes each character,
    // so an overlong UTF-8 form of a digit counts as one, though its first byte is not a digit.
    bool isDigitChar (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
    bool digitAt (juce::String::CharPointerType p) { return isDigitChar (*p); }

    // The digits of a run, without leading zeros.
    juce::String takeDigits (juce::String::CharPointerType& p)
    {
        auto start = p;
        while (*p == '0')
            ++p;
        start = p;
        while (digitAt (p))
            ++p;
        return juce::String (start, p);
    }

    // Why the text must not reach juce::JSON::parse (empty when it may), and in `safe` the text to
    // give it: a number the parser cannot hold (an integer part beyond 64 bits, an exponent beyond
    // an int) becomes null, so the reader sees that one value missing rather than a wrong one.
    juce::String refusal (const juce::String& text, juce::String& safe)
    {
        int depth = 0;
        juce::juce_wchar quote = 0;
        juce::String out;
        out.preallocateBytes (text.getNumBytesAsUTF8());
        auto copiedTo = text.getCharPointer();

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto here = p;
            auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == '\\' && ! p.isEmpty())
                    p.getAndAdvance();
                else if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '{' || c == '[')
            {
                if (++depth > maxNesting)
                    return "nested deeper than " + juce::String (maxNesting) + " levels";
            }
            else if (c == '}' || c == ']')
            {
                --depth;
            }
            else if (c == '-' || isDigitChar (c))
            {
                if (c == '-')
                {
                    // The parser takes whatever follows the sign as a digit: a quote, a letter or
                    // the end of the text, and then the digits of a string, unchecked.
                    p = p.findEndOfWhitespace();
                    if (! digitAt (p))
                        return "a minus sign is not followed by a digit";
                }
                else
                {
                    p = here;
                }

                bool fits = fitsInt64 (takeDigits (p));
                if (*p == '.' && digitAt (p + 1))
                {
                    ++p;
                    takeDigits (p); // fraction digits beyond double precision are skipped
                }
                if (*p == 'e' || *p == 'E')
                {
                    auto exponent = p + 1;
                    if (*exponent == '+' || *exponent == '-')
                        ++exponent;
                    if (digitAt (exponent))
                    {
                        p = exponent;
                        fits = fits && takeDigits (p).length() <= maxExponentDigits;
                    }
                }

                if (! fits)
                {
                    out.appendCharPointer (copiedTo, here);
                    out << "null";
                    copiedTo = p;
                }
            }
        }

        out.appendCharPointer (copiedTo);
        safe = out;
        return {};
    }
} // namespace

juce::Result parseJson (const juce::String& text, juce::var& result)
{
    result = juce::var();

    juce::String safe;
    if (auto why = refusal (text, safe); why.isNotEmpty())
        return juce::Result::fail (why);

    return juce::JSON::parse (safe, result);
}

std::optional<double> leadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    juce::String numeral;

    auto takeDigits = [&p, &numeral]
    {
        int significant = 0;
        while (p.isDigit())
        {
            const auto digit = p.getAndAdvance();
            if (significant > 0 || digit != '0')
                ++significant;
            numeral << juce::String::charToString (digit);
        }
        return significant;
    };

    if (*p == '+' || *p == '-')
        numeral << juce::String::charToString (p.getAndAdvance());

    const auto before = numeral.length();
    const int integerDigits = takeDigits();

    if (*p == '.')
    {
        numeral << juce::String::charToString (p.getAndAdvance());
        takeDigits();
    }

    if (! numeral.substring (before).containsAnyOf ("0123456789"))
        return std::nullopt;

    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;

        if (exponent.isDigit())
        {
            numeral << "e" << juce::String::charToString (p[1] == '-' ? '-' : '+');
            p = exponent;
            if (takeDigits() > maxExponentDigits)
                return std::nullopt;
        }
    }

    if (integerDigits > 400) // far beyond any finite double
        return std::nullopt;

    const double value = numeral.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

} // namespace kelderwick::hw
