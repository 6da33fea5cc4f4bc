#include "state/StoredNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Wherever JUCE's own conversion of a text is defined, the stored-number reader gives the same.
TEST(StoredNumbers, ReadTextsAsJuceDoes)
{
    for (const char* text : {"0", "7", " 12 ", "-3", "+5", "12abc", "abc", "", "1e5", "2.5e1", "1.5E+3", "1e400",
                             "-1e-400", "0e5", "1e0000000000002", "inf", "-inf", "true", "yes", " TRUE ", "no",
                             "4294967298", "2147483648", "-2147483647", ".5", "1.2.3"})
    {
        const juce::var stored{juce::String(text)};
        EXPECT_EQ(StoredNumbers::readDouble(stored), static_cast<double>(stored)) << text;
        EXPECT_EQ(StoredNumbers::withCountableExponent(text), juce::String(text)) << text;
    }
    EXPECT_TRUE(std::isnan(StoredNumbers::readDouble(juce::String("nan"))));
    for (const juce::var& typed : {juce::var(3), juce::var(2.75), juce::var(true), juce::var()})
        EXPECT_EQ(StoredNumbers::readDouble(typed), static_cast<double>(typed));
}

// Where JUCE's parser would overflow an int, the reader gives what the text means.
TEST(StoredNumbers, ReadTextsBeyondJucesCountAsMeant)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(StoredNumbers::readDouble(juce::String("1e3080163570")), infinity);
    EXPECT_EQ(StoredNumbers::readDouble(juce::String(" -2.5E+00012345678901 ")), -infinity);
    EXPECT_EQ(StoredNumbers::readDouble(juce::String("1e-3080163570")), 0.0);
    EXPECT_EQ(StoredNumbers::withCountableExponent("1.5e+0012345678901x"), juce::String("1.5e+00999999999x"));
}
