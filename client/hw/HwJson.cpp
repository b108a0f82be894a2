/*
 * Screens text before JUCE's JSON parser and reads a number from the start of a text. parseJson
 * clears the result and runs refusal over the text first. That scan tracks quotes, bracket depth,
 * minus signs and digit runs without building anything, and the parser runs only when no limit is
 * hit. leadingNumber rebuilds the numeral at the start of a text character by character, with
 * limits on exponent and integer digits. It converts the numeral only when the result is finite.
 */
#include "HwJson.h"

#include <cmath>

namespace kelderwick::hw
{

namespace
{
    constexpr int maxNesting = 64;
    constexpr int maxIntegerDigits = 18; // beyond this an int64 accumulator can overflow
    constexpr int maxExponentDigits = 9; // beyond this an int accumulator can overflow

    bool isExponentStart (juce::juce_wchar before, juce::juce_wchar beforeThat)
    {
        auto isE = [] (juce::juce_wchar c) { return c == 'e' || c == 'E'; };
        // True when the digit run that follows is an exponent: "1e5" has 'e' before the run, and
        // "1e-5" has '-' before it with 'e' before that.
        return isE (before) || ((before == '+' || before == '-') && isE (beforeThat));
    }

    // Why the text must not reach juce::JSON::parse, or an empty string.
    juce::String refusal (const juce::String& text)
    {
        int depth = 0;
        juce::juce_wchar quote = 0, before = 0, beforeThat = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            auto c = p.getAndAdvance();

            if (quote != 0)
            {
                // Inside a string, a backslash consumes the next character, so an escaped quote
                // does not end the string. Both quote kinds are tracked.
                if (c == '\\' && ! p.isEmpty())
                    c = p.getAndAdvance();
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
                // Depth only bounds nesting. Unbalanced closers just lower it, and the scan does
                // not refuse them.
                --depth;
            }
            else if (c == '-' && ! p.findEndOfWhitespace().isDigit())
            {
                // The parser takes whatever follows the sign as a digit: a quote, a letter or the
                // end of the text, and then the digits of a string, unchecked.
                return "a minus sign is not followed by a digit";
            }
            else if (juce::CharacterFunctions::isDigit (c))
            {
                const bool exponent = isExponentStart (before, beforeThat);
                // Digits count only from the first non-zero one, so "000123" has 3 significant
                // digits.
                int significant = c != '0' ? 1 : 0;

                while (p.isDigit())
                {
                    const auto digit = p.getAndAdvance();
                    if (significant > 0 || digit != '0')
                        ++significant;
                    c = digit;
                }

                // Fraction digits beyond double precision are skipped by the parser; the others count.
                if (before != '.' && significant > (exponent ? maxExponentDigits : maxIntegerDigits))
                    return "a number has too many digits";
            }

            // c now holds the run's last digit, so before and beforeThat describe the characters
            // just ahead of the next one.
            beforeThat = before;
            before = c;
        }

        return {};
    }
} // namespace

juce::Result parseJson (const juce::String& text, juce::var& result)
{
    result = juce::var();

    if (auto why = refusal (text); why.isNotEmpty())
        return juce::Result::fail (why);

    return juce::JSON::parse (text, result);
}

// Reads only the leading numeral: "12dB" gives 12 and the rest is ignored. The sign is normalised,
// and an exponent is taken only when digits follow the 'e'.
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

    // At least one digit is needed before or after the point. ".5" reads 0.5, while "-", "." or
    // "-." give nullopt.
    if (! numeral.substring (before).containsAnyOf ("0123456789"))
        return std::nullopt;

    if (*p == 'e' || *p == 'E')
    {
        auto exponent = p + 1;
        if (*exponent == '+' || *exponent == '-')
            ++exponent;

        // "3e" or "3e+" keeps just 3, and the dangling part is ignored.
        if (exponent.isDigit())
        {
            numeral << "e" << juce::String::charToString (p[1] == '-' ? '-' : '+');
            p = exponent;
            // More than 9 significant exponent digits gives nullopt rather than a value.
            if (takeDigits() > maxExponentDigits)
                return std::nullopt;
        }
    }

    // Counts significant integer digits only. A 401-digit integer part is refused whatever
    // exponent follows.
    if (integerDigits > 400) // far beyond any finite double
        return std::nullopt;

    const double value = numeral.getDoubleValue();
    // An overflow such as "1e400" comes back infinite and gives nullopt.
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

} // namespace kelderwick::hw
