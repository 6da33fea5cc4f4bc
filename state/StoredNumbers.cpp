#include "StoredNumbers.h"

namespace StoredNumbers
{
juce::String withCountableExponent(const juce::String& text)
{
    // Walks the text as the parser does: blanks, a sign, digits and one point, then 'e' or 'E',
    // a sign and the exponent's digits, whose leading zeros it skips.
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;
    for (bool pointSeen = false;; ++p)
    {
        if (p.isDigit())
            continue;
        if (*p == '.' && !pointSeen)
        {
            pointSeen = true;
            continue;
        }
        break;
    }
    if (*p != 'e' && *p != 'E')
        return text;
    ++p;
    if (*p == '-' || *p == '+')
        ++p;
    while (*p == '0')
        ++p;
    const auto digitsStart = p;
    int digits = 0;
    while (p.isDigit())
    {
        ++p;
        ++digits;
    }
    if (digits <= 9)
        return text;
    return juce::String(text.getCharPointer(), digitsStart) + "999999999" + juce::String(p);
}

double readDouble(const juce::var& stored)
{
    if (stored.isString())
        return withCountableExponent(stored.toString()).getDoubleValue();
    return static_cast<double>(stored);
}
} // namespace StoredNumbers
