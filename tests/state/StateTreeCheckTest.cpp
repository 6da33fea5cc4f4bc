// The measure of a save against the restore's bounds, held against the save JUCE actually writes
// and the check that text meets when it is restored.
#include "state/StateDocumentCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
juce::ValueTree treeWithValue(juce::juce_wchar character, int count)
{
    juce::ValueTree tree("Tavrola");
    tree.setProperty("a", juce::String::repeatedString(juce::String::charToString(character), count), nullptr);
    return tree;
}

std::string savedText(const juce::ValueTree& tree)
{
    return tree.createXml()->toString(juce::XmlElement::TextFormat().singleLine()).toStdString();
}

// The bytes JUCE writes for one character of an attribute value, and whether they are a reference.
std::pair<size_t, bool> writtenForm(juce::juce_wchar character)
{
    const auto text = savedText(treeWithValue(character, 1));
    const auto open = text.find("a=\"") + 3;
    const auto written = text.substr(open, text.rfind('"') - open);
    return {written.size(), written[0] == '&'};
}
} // namespace

// For every character XML allows below U+0100 and one of each longer reference, a value of them
// as long as the bound on reference work lets a save hold is taken, and one character more is
// not, exactly as the check of the restored text decides on the text JUCE writes; a long value of
// characters JUCE writes as they are is taken.
TEST(StateTreeCheck, SaveMeasureAgreesWithTheCheckOfTheSavedText)
{
    std::vector<juce::juce_wchar> characters = {0x9, 0xa, 0xd, 0x100, 0x7ff, 0xfffd, 0x10000, 0x10ffff};
    for (juce::juce_wchar c = 0x20; c < 0x100; ++c)
        characters.push_back(c);

    for (const auto character : characters)
    {
        const auto [bytes, isReference] = writtenForm(character);
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(character));
        // A reference costs its count times the value's bytes: n * (n * bytes) <= 2^32. Characters
        // written as they are cost nothing, however many.
        const auto largest = static_cast<int>(std::floor(std::sqrt(4294967296.0 / static_cast<double>(bytes))));
        const auto counts = isReference ? std::vector<int>{largest, largest + 1} : std::vector<int>{65536};
        for (const int count : counts)
        {
            const auto tree = treeWithValue(character, count);
            const bool taken = StateDocumentCheck::parserCanTake(savedText(tree));
            EXPECT_EQ(taken, !isReference || count == largest) << count;
            EXPECT_EQ(StateDocumentCheck::saveIsTaken(tree), taken) << count;
        }
    }
}
