// Deterministic mutations of valid saved states (bit flips, truncations, length-field edits and
// edits of the XML text), each restored into one processor and checked for all-or-nothing.
#include "processor/TavrolaAudioProcessor.h"
#include "tests/state/StateRestoreCheck.h"
#include "tests/state/StateSeeds.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
// Each input cycles through the seeds by i modulo their count, and the final checks need between
// 300 and 2700 of the 3000 restores to have changed the state.
constexpr int inputCount = 3000;

const char* const tokens[] = {"nan", "-nan", "inf", "-inf", "abc", "", "1e308", "-1e308", "9", "-4", "250",
                              "0.2", "2147483647", "<", ">", "/>", "</presets>", "<presets>", "<slot index=\"1\" filled=\"1\"/>",
                              "<PARAM id=\"mix\" value=\"nan\"/>", "<PARAM id=\"mode\"/>", "&amp;", "&#0;",
                              "&#xFFFFFFFF;", "\xff\xfe", "\xc3", "<!-- x -->", "<![CDATA[x]]>",
                              "<!DOCTYPE a [<!ENTITY e \"x\">]>", "&e;", "\"", "'", "=", " ", "\n"};

// A fixed seed makes the sequence of mutations the same on every run, so a failing input number
// can be reproduced.
class Mutator
{
public:
    explicit Mutator(std::uint32_t seed) : random(seed) {}

    std::string mutate(std::string blob)
    {
        // One to three mutations are stacked, each applied to the result of the last.
        const auto rounds = 1 + below(3);
        for (std::uint32_t round = 0; round < rounds; ++round)
        {
            // Cases 0, 1 and 2 each take a sixth of the rounds; values 3 to 5 fall to the default,
            // so half the rounds edit the text.
            switch (below(6))
            {
            case 0:
                flipBits(blob);
                break;
            case 1:
                // Cuts to any length from 0 to the whole blob, so the magic or length field can be
                // lost too.
                blob.resize(below(static_cast<std::uint32_t>(blob.size()) + 1));
                break;
            case 2:
                setLength(blob, pickLength(blob));
                break;
            default:
                editText(blob);
                // Half the time the length field is set to the new text size plus its 0 byte (size
                // minus the 8 header bytes and the terminator), so the edit reaches the parser
                // instead of being cut off by a stale length.
                if (below(2) == 0 && blob.size() >= 9)
                    setLength(blob, static_cast<std::uint32_t>(blob.size() - 9));
                break;
            }
        }
        return blob;
    }

private:
    // A bound of 0 returns 0 rather than taking a modulo by zero.
    std::uint32_t below(std::uint32_t bound) { return bound == 0 ? 0 : static_cast<std::uint32_t>(random() % bound); }

    void flipBits(std::string& blob)
    {
        if (blob.empty())
            return;
        // One to four single-bit flips, each at any byte: magic, length field, text or terminator.
        for (std::uint32_t i = 0, n = 1 + below(4); i < n; ++i)
            blob[below(static_cast<std::uint32_t>(blob.size()))] ^= static_cast<char>(1u << below(8));
    }

    std::uint32_t pickLength(const std::string& blob)
    {
        const auto exact = static_cast<std::uint32_t>(blob.size() >= 9 ? blob.size() - 9 : 0);
        switch (below(6))
        {
        case 0:
            return 0;
        case 1:
            // The high bit makes the field negative once read as a signed 32-bit number.
            return 0x80000000u | static_cast<std::uint32_t>(random());
        case 2:
            return 0xffffffffu;
        case 3:
            // Unsigned arithmetic wraps: with exact 5 and a draw of 0 the result is 0xFFFFFFF5,
            // again negative as signed.
            return exact + below(32) - 16;
        case 4:
            return exact * 2;
        default:
            return static_cast<std::uint32_t>(random());
        }
    }

    static void setLength(std::string& blob, std::uint32_t length)
    {
        // Truncation can leave fewer than 8 bytes, where there is no whole length field to write.
        if (blob.size() < 8)
            return;
        for (int i = 0; i < 4; ++i)
            blob[static_cast<size_t>(4 + i)] = static_cast<char>((length >> (8 * i)) & 0xffu);
    }

    void editText(std::string& blob)
    {
        if (blob.size() <= 9)
            return;
        const auto textSize = static_cast<std::uint32_t>(blob.size() - 9);
        // The edit position lies within the text, from byte 8 to the last byte before the
        // terminator.
        const auto at = 8 + below(textSize);
        const std::string token = tokens[below(std::size(tokens))];
        switch (below(4))
        {
        case 0: // replace an attribute value
        {
            const auto open = blob.find('"', at);
            const auto close = open == std::string::npos ? open : blob.find('"', open + 1);
            if (close != std::string::npos)
                blob.replace(open + 1, close - open - 1, token);
            break;
        }
        case 1:
            // Erases up to 63 bytes; erase stops at the end of the string.
            blob.erase(at, below(std::min<std::uint32_t>(64, textSize)));
            break;
        case 2: // duplicate a stretch, such as a whole element
            // The copied stretch and the place it is inserted are drawn separately.
            blob.insert(8 + below(textSize), blob.substr(at, below(std::min<std::uint32_t>(80, textSize))));
            break;
        default:
            blob.insert(at, token);
            break;
        }
    }

    std::mt19937 random;
};
} // namespace

TEST(StateMutation, EveryRestoreIsAllOrNothing)
{
    const auto seeds = StateSeeds::all();

    TavrolaAudioProcessor processor;
    Mutator mutator(20240611u);
    int restored = 0;
    for (int i = 0; i < inputCount; ++i)
    {
        const auto input = mutator.mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
        const auto* bytes = reinterpret_cast<const juce::uint8*>(input.data());
        // One processor serves every input, so each restore starts from whatever state the inputs
        // before it left.
        const auto [problem, changed] = StateRestoreCheck::restoreAndCheck(processor, bytes, input.size());
        restored += changed ? 1 : 0;
        // The hex dump of the input lets a failure be rerun without the mutator.
        ASSERT_TRUE(problem.empty()) << "input " << i << ": " << problem << "\n"
                                     << juce::String::toHexString(input.data(), static_cast<int>(input.size()));
    }
    // Both outcomes must have been exercised for the loop to mean anything.
    EXPECT_GT(restored, inputCount / 10);
    EXPECT_LT(restored, inputCount - inputCount / 10);
}
