#include "StateDocumentCheck.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace StateDocumentCheck
{
namespace
{
// The characters JUCE's writer puts into an attribute value as they are; it writes every other
// character as a reference.
struct WrittenAsItIs
{
    constexpr WrittenAsItIs()
    {
        for (char c = 'a'; c <= 'z'; ++c)
            table[static_cast<unsigned char>(c)] = true;
        for (char c = 'A'; c <= 'Z'; ++c)
            table[static_cast<unsigned char>(c)] = true;
        for (char c = '0'; c <= '9'; ++c)
            table[static_cast<unsigned char>(c)] = true;
        for (const char c : std::string_view(" .,;:-()_+=?!$#@[]/|*%~{}'\\"))
            table[static_cast<unsigned char>(c)] = true;
    }

    bool operator()(juce::juce_wchar c) const { return c < 0x80 && table[static_cast<size_t>(c)]; }

    bool table[0x80] = {};
};

constexpr WrittenAsItIs isWrittenAsItIs;

// Bytes of the reference JUCE's writer puts in place of a character it does not write as it is.
size_t referenceBytes(juce::juce_wchar c)
{
    switch (c)
    {
    case '&':
        return 5; // &amp;
    case '"':
        return 6; // &quot;
    case '<':
    case '>':
        return 4; // &lt; &gt;
    default:
        break;
    }
    size_t digits = 1;
    for (auto rest = static_cast<std::uint32_t>(c); rest >= 10; rest /= 10)
        ++digits;
    return digits + 3; // &#...;
}

// Counts what a save of the tree writes, as the text check counts it when that save is restored.
class SaveMeasure
{
public:
    bool measure(const juce::ValueTree& tree)
    {
        if (!addNode(tree.getType().toString()))
            return false;
        const int count = tree.getNumProperties();
        attributePairs += static_cast<size_t>(count) * static_cast<size_t>(std::max(count - 1, 0)) / 2;
        if (attributePairs > maxAttributePairs)
            return false;
        for (int i = 0; i < count; ++i)
        {
            const auto name = tree.getPropertyName(i);
            const auto& value = tree.getProperty(name);
            if (value.isBinaryData())
            {
                // Written as base 64, which needs no references.
                if (!addNode("base64:" + name.toString()))
                    return false;
                continue;
            }
            if (!addNode(name.toString()) || !addValue(value.toString()))
                return false;
        }
        for (const auto& child : tree)
            if (!measure(child))
                return false;
        return true;
    }

private:
    bool addNode(const juce::String& name)
    {
        names.insert(name);
        return ++nodes <= maxNodes && names.size() <= maxDistinctNames;
    }

    bool addValue(const juce::String& value)
    {
        size_t references = 0, bytes = 0;
        for (auto p = value.getCharPointer(); !p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (isWrittenAsItIs(c))
            {
                ++bytes;
                continue;
            }
            ++references;
            bytes += referenceBytes(c);
        }
        referenceWork += references * bytes;
        return referenceWork <= maxReferenceWork;
    }

    std::unordered_set<juce::String> names;
    size_t nodes = 0, attributePairs = 0, referenceWork = 0;
};
} // namespace

bool repeatsAProperty(const juce::ValueTree& tree)
{
    // Identifiers are pooled: one name, one address. The depth is bounded, so recursion is safe.
    const int count = tree.getNumProperties();
    if (count > 1)
    {
        std::vector<const void*> names(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            names[static_cast<size_t>(i)] = tree.getPropertyName(i).getCharPointer().getAddress();
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end())
            return true;
    }
    for (const auto& child : tree)
        if (repeatsAProperty(child))
            return true;
    return false;
}

bool saveIsTaken(const juce::ValueTree& tree)
{
    return SaveMeasure().measure(tree);
}
} // namespace StateDocumentCheck
