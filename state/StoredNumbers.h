#pragma once

#include <juce_core/juce_core.h>

// Numbers read out of a saved state. After a restore every property holds text, and JUCE's
// text-to-double parser counts an exponent in a signed int, which overflows (undefined behaviour)
// on an exponent of ten or more digits that a damaged or hostile state can hold. These give the
// values JUCE's conversion of a juce::var gives wherever that is defined, and the values the text
// means where it is not. (Texts read as integers go through the C library's atoi, which has no
// such fault.)
namespace StoredNumbers
{
// The text with an exponent of more digits than JUCE's parser can count shortened to nine nines,
// which reads as the same infinity or zero; any other text comes back as it is.
juce::String withCountableExponent(const juce::String& text);

double readDouble(const juce::var& stored);
} // namespace StoredNumbers
