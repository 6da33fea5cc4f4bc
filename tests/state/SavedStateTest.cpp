#include "processor/TavrolaAudioProcessor.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/state/LargeStates.h"
#include "tests/state/StateBlobs.h"
#include "tests/state/StateRestoreCheck.h"
#include "tests/state/StateSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace LargeStates;
using namespace ProcessorTestSupport;

namespace
{
const std::string newProcessorText =
    R"(<?xml version="1.0" encoding="UTF-8"?> <Tavrola>)"
    R"(<PARAM id="mix" value="50.0"/><PARAM id="mode" value="1.0"/><PARAM id="on" value="1.0"/>)"
    R"(<presets><slot index="0" filled="0"/><slot index="1" filled="0"/><slot index="2" filled="0"/>)"
    R"(<slot index="3" filled="0"/></presets></Tavrola>)";

void expectFraming(const juce::MemoryBlock& blob)
{
    ASSERT_GT(blob.getSize(), 9u);
    EXPECT_EQ(std::string(static_cast<const char*>(blob.getData()), 4), "VC2!");
    EXPECT_EQ(StateBlobs::lengthField(blob), blob.getSize() - 9);
    EXPECT_EQ(blob[blob.getSize() - 1], 0);
}
} // namespace

TEST(SavedState, NewProcessorBlobIsByteExact)
{
    TavrolaAudioProcessor processor;
    const auto blob = StateBlobs::save(processor);
    expectFraming(blob);
    EXPECT_EQ(StateBlobs::text(blob), newProcessorText);
    EXPECT_EQ(blob.getSize(), newProcessorText.size() + 9);
}

TEST(SavedState, StoredSlotIsWrittenWithItsAttributesInOrder)
{
    TavrolaAudioProcessor processor;
    set(processor, {2, false, 37.5f});
    processor.storePresetSlot(2);

    const auto blob = StateBlobs::save(processor);
    expectFraming(blob);
    EXPECT_EQ(StateBlobs::text(blob),
              R"(<?xml version="1.0" encoding="UTF-8"?> <Tavrola>)"
              R"(<PARAM id="mix" value="37.5"/><PARAM id="mode" value="2.0"/><PARAM id="on" value="0.0"/>)"
              R"(<presets><slot index="0" filled="0"/><slot index="1" filled="0"/>)"
              R"(<slot index="2" filled="1" mode="2" on="0" mix="37.5"/><slot index="3" filled="0"/>)"
              R"(</presets></Tavrola>)");
}

TEST(SavedState, SavingIntoAUsedBlockLeavesExactlyTheNewBlob)
{
    TavrolaAudioProcessor processor;
    const auto fresh = StateBlobs::save(processor);
    for (size_t heldBefore : {3u, 4096u})
    {
        juce::MemoryBlock used(heldBefore);
        used.fillWith(0xab);
        processor.getStateInformation(used);
        EXPECT_EQ(used, fresh) << heldBefore;
    }
}

TEST(SavedState, RestoreIntoANewInstanceGivesTheSameBlob)
{
    TavrolaAudioProcessor original;
    set(original, {3, true, 12.34f});
    original.storePresetSlot(0);
    set(original, {0, false, 99.99f});
    original.storePresetSlot(3);
    set(original, {2, false, 1.0f});
    const auto blob = StateBlobs::save(original);

    TavrolaAudioProcessor restored;
    StateBlobs::restore(restored, blob);
    EXPECT_EQ(raw(restored), raw(original));
    EXPECT_EQ(filledSlots(restored), (std::array<bool, 4>{true, false, false, true}));
    EXPECT_EQ(StateBlobs::save(restored), blob);
}

TEST(SavedState, LengthBeyondTheDataUsesTheTextPresent)
{
    TavrolaAudioProcessor processor;
    const auto text = StateBlobs::document(R"(<Tavrola><PARAM id="mix" value="20.0"/></Tavrola>)");
    StateBlobs::restore(processor, StateBlobs::make(text, static_cast<juce::uint32>(text.size()) + 1000));
    EXPECT_EQ(raw(processor)[2], 20.0f);

    // Without its terminating 0 byte too.
    auto unterminated = StateBlobs::make(StateBlobs::document(R"(<Tavrola><PARAM id="mix" value="30.0"/></Tavrola>)"),
                                         0x7fffffffu);
    unterminated.setSize(unterminated.getSize() - 1);
    StateBlobs::restore(processor, unterminated);
    EXPECT_EQ(raw(processor)[2], 30.0f);
}

TEST(SavedState, AnotherPluginsDocumentReplacesTheWholeState)
{
    TavrolaAudioProcessor processor;
    set(processor, {3, false, 50.0f});
    processor.storePresetSlot(1);
    StateBlobs::restore(processor, StateBlobs::make(StateBlobs::document(
                                       R"(<Other a="b"><PARAM id="mix" value="20"/><x/></Other>)")));

    // The parameters it does not name keep their values, and the next save holds all three.
    EXPECT_EQ(raw(processor), (std::array<float, 3>{3.0f, 0.0f, 20.0f}));
    EXPECT_EQ(filledSlots(processor), (std::array<bool, 4>{}));
    EXPECT_EQ(StateBlobs::text(StateBlobs::save(processor)),
              StateBlobs::document(R"(<Other a="b"><PARAM id="mix" value="20.0"/><x/>)"
                                   R"(<PARAM id="mode" value="3.0"/><PARAM id="on" value="0.0"/></Other>)"));
}

// A document that names only some parameters, restored into a new instance and one whose values
// have moved: the others keep their values, and every save writes all three, so that restoring
// the save gives the same state and the same text again.
TEST(SavedState, ParametersADocumentDoesNotNameKeepTheirValues)
{
    struct Case
    {
        const char* document;
        ProcessorTestSupport::Values start;
        std::array<float, 3> expected;
    };
    const Case cases[] = {
        {R"(<Tavrola><PARAM id="mix" value="20"/></Tavrola>)", {1, true, 50.0f}, {1.0f, 1.0f, 20.0f}},
        {R"(<Tavrola><PARAM id="mix" value="20"/></Tavrola>)", {3, false, 70.0f}, {3.0f, 0.0f, 20.0f}},
        {R"(<OtherPlugin><PARAM id="mix" value="12.25"/></OtherPlugin>)", {3, false, 70.0f}, {3.0f, 0.0f, 12.25f}},
        {R"(<Tavrola><PARAM id="on" value="0"/><presets/></Tavrola>)", {2, true, 33.0f}, {2.0f, 0.0f, 33.0f}},
        {R"(<Tavrola/>)", {0, false, 1.0f}, {0.0f, 0.0f, 1.0f}},
        // A child naming the parameter without a value gives it its default.
        {R"(<Tavrola><PARAM id="mode"/></Tavrola>)", {3, false, 70.0f}, {1.0f, 0.0f, 70.0f}},
    };
    for (const auto& c : cases)
    {
        TavrolaAudioProcessor processor;
        set(processor, c.start);
        StateBlobs::restore(processor, StateBlobs::make(StateBlobs::document(c.document)));
        EXPECT_EQ(raw(processor), c.expected) << c.document;

        const auto saved = StateBlobs::save(processor);
        const auto text = StateBlobs::text(saved);
        for (const char* id : {R"(id="mode" value=")", R"(id="on" value=")", R"(id="mix" value=")"})
            EXPECT_NE(text.find(id), std::string::npos) << id << " in " << text;

        TavrolaAudioProcessor reopened;
        StateBlobs::restore(reopened, saved);
        EXPECT_EQ(raw(reopened), c.expected) << c.document;
        EXPECT_EQ(StateBlobs::save(reopened), saved) << c.document;
    }
}

TEST(SavedState, ParameterValueThatIsNotANumberLoadsTheDefault)
{
    TavrolaAudioProcessor processor;
    set(processor, {0, false, 80.0f});
    StateBlobs::restore(processor, StateBlobs::make(StateBlobs::document(
                                       R"(<Tavrola><PARAM id="mix" value="nan"/><PARAM id="mode" value="NaN"/>)"
                                       R"(<PARAM id="on" value="-nan"/></Tavrola>)")));
    EXPECT_EQ(raw(processor), (std::array<float, 3>{1.0f, 1.0f, 50.0f}));
    EXPECT_EQ(StateBlobs::text(StateBlobs::save(processor)),
              StateBlobs::document(R"(<Tavrola><PARAM id="mix" value="50.0"/><PARAM id="mode" value="1.0"/>)"
                                   R"(<PARAM id="on" value="1.0"/></Tavrola>)"));

    // The parameter state takes values from any child whose "id" names the parameter.
    set(processor, {0, false, 80.0f});
    StateBlobs::restore(processor, StateBlobs::make(StateBlobs::document(
                                       R"(<Tavrola><other id="mix" value="nan"/></Tavrola>)")));
    EXPECT_EQ(raw(processor)[2], 50.0f);
}

// Exponents too long for JUCE's parser to count (which would overflow an int inside it) read as
// the infinity or zero they mean, and the parameters take their range limits.
TEST(SavedState, ParameterValuesBeyondTheParsersCountReadAsMeant)
{
    TavrolaAudioProcessor processor;
    set(processor, {1, false, 80.0f});
    StateBlobs::restore(processor, StateBlobs::make(StateBlobs::document(
                                       R"(<Tavrola><PARAM id="mix" value="1e3080163570"/>)"
                                       R"(<PARAM id="mode" value="-7e00000000012345678901"/>)"
                                       R"(<PARAM id="on" value="1e-99999999999"/></Tavrola>)")));
    EXPECT_EQ(raw(processor), (std::array<float, 3>{0.0f, 0.0f, 100.0f}));
}

// The references XML defines still read as the characters they stand for.
TEST(SavedState, WellFormedReferencesAreRead)
{
    TavrolaAudioProcessor processor;
    StateBlobs::restore(processor, StateBlobs::make(StateBlobs::document(
                                       R"(<Tavrola note="&lt;a&amp;b&gt; &quot;&apos; &#x41;&#66;">)"
                                       R"(<PARAM id="mix" value="20"/></Tavrola>)")));
    EXPECT_EQ(raw(processor)[2], 20.0f);
    EXPECT_EQ(processor.parameters.state.getProperty("note").toString(), juce::String("<a&b> \"' AB"));
}

TEST(SavedState, ActivePresetSlotIsNeitherSavedNorRestored)
{
    TavrolaAudioProcessor processor;
    processor.storePresetSlot(3);
    const auto blob = StateBlobs::save(processor);

    TavrolaAudioProcessor other;
    StateBlobs::restore(other, blob);
    EXPECT_EQ(other.activePresetSlot, -1);

    // Restoring slots that differ from the one it names leaves it alone.
    TavrolaAudioProcessor fresh;
    StateBlobs::restore(processor, StateBlobs::save(fresh));
    EXPECT_FALSE(processor.isPresetSlotFilled(3));
    EXPECT_EQ(processor.activePresetSlot, 3);
}

// Input that must change nothing at all: not the parameters, not the slots, not the active slot.
namespace
{
struct BadInput
{
    const char* name;
    std::function<juce::MemoryBlock(const juce::MemoryBlock& valid)> make;
};

void PrintTo(const BadInput& input, std::ostream* os)
{
    *os << input.name;
}

juce::MemoryBlock prefix(const juce::MemoryBlock& blob, size_t size)
{
    return juce::MemoryBlock(blob.getData(), size);
}

juce::MemoryBlock withByte(juce::MemoryBlock blob, size_t offset, juce::uint8 value)
{
    blob[offset] = static_cast<char>(value);
    return blob;
}

juce::MemoryBlock withLength(const juce::MemoryBlock& valid, juce::uint32 length)
{
    return StateBlobs::make(StateBlobs::text(valid), length);
}

class BadStateInput : public ::testing::TestWithParam<BadInput>
{
};
} // namespace

TEST_P(BadStateInput, ChangesNothing)
{
    TavrolaAudioProcessor processor;
    set(processor, {3, false, 42.0f});
    processor.storePresetSlot(1);
    set(processor, {0, true, 7.5f});
    processor.loadPresetSlot(1);
    const auto before = StateBlobs::save(processor);

    // A valid blob of a different state, which the cases spoil.
    TavrolaAudioProcessor source;
    source.storePresetSlot(2);
    const auto input = GetParam().make(StateBlobs::save(source));
    processor.setStateInformation(input.getData(), static_cast<int>(input.getSize()));

    EXPECT_EQ(StateBlobs::save(processor), before);
    EXPECT_EQ(raw(processor), (std::array<float, 3>{3.0f, 0.0f, 42.0f}));
    EXPECT_EQ(filledSlots(processor), (std::array<bool, 4>{false, true, false, false}));
    EXPECT_EQ(processor.activePresetSlot, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, BadStateInput,
    ::testing::Values(
        BadInput{"empty", [](const auto& valid) { return prefix(valid, 0); }},
        BadInput{"oneByte", [](const auto& valid) { return prefix(valid, 1); }},
        BadInput{"magicOnly", [](const auto& valid) { return prefix(valid, 4); }},
        BadInput{"sevenBytes", [](const auto& valid) { return prefix(valid, 7); }},
        BadInput{"headerOnly", [](const auto& valid) { return prefix(valid, 8); }},
        BadInput{"wrongFirstByte", [](const auto& valid) { return withByte(valid, 0, 'v'); }},
        BadInput{"wrongLastMagicByte", [](const auto& valid) { return withByte(valid, 3, '?'); }},
        BadInput{"bigEndianMagic", [](const auto& valid) {
                     auto blob = valid;
                     blob.copyFrom("!2CV", 0, 4);
                     return blob;
                 }},
        BadInput{"lengthZero", [](const auto& valid) { return withLength(valid, 0); }},
        BadInput{"lengthTopBitSet", [](const auto& valid) { return withLength(valid, 0x80000000u | 100u); }},
        BadInput{"lengthAllOnes", [](const auto& valid) { return withLength(valid, 0xffffffffu); }},
        BadInput{"lengthShortOfTheText", [](const auto& valid) { return withLength(valid, 60); }},
        BadInput{"truncatedMidDocument", [](const auto& valid) { return prefix(valid, valid.getSize() / 2); }},
        BadInput{"notXml", [](const auto&) { return StateBlobs::make("mode=3 on=1 mix=50"); }},
        BadInput{"declarationOnly",
                 [](const auto&) { return StateBlobs::make(R"(<?xml version="1.0" encoding="UTF-8"?> )"); }},
        BadInput{"unclosedElement", [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>")); }},
        BadInput{"mismatchedTags",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola><presets></Tavrola>")); }},
        BadInput{"attributeWithoutValue",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola mix/>")); }},
        // Text that is not UTF-8, in a document otherwise well-formed, and where JUCE's parser would
        // step past the end of the text.
        BadInput{"overlongSlash",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>\xc0\xaf</Tavrola>")); }},
        BadInput{"leadByteWithoutContinuation",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>\xc4z</Tavrola>")); }},
        BadInput{"leadByteEndingTheText",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>\xff")); }},
        BadInput{"truncatedSequenceEndingTheText",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>x\xe2\x82")); }},
        // A processing instruction inside an element, followed by text, on which JUCE's parser
        // would loop forever.
        BadInput{"processingInstructionInAnElement",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola><?x?>y</Tavrola>")); }},
        // References that are not well formed: after an incomplete hexadecimal one JUCE's parser
        // steps past the end of the text, and it parses what an entity stands for as markup.
        BadInput{"incompleteHexReferenceEndingTheText",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>&#x")); }},
        BadInput{"hexReferenceWithoutDigits",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document(R"(<Tavrola a="&#x"/>)")); }},
        BadInput{"referenceToCharacterZero",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>&#0;</Tavrola>")); }},
        BadInput{"undeclaredEntity",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>&x;</Tavrola>")); }},
        BadInput{"bareAmpersand",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola>a & b</Tavrola>")); }},
        // An attribute named twice: JUCE keeps both, and the parameter state would read the NaN
        // while dropping it would bring the other into force.
        BadInput{"attributeNamedTwice", [](const auto&) {
                     return StateBlobs::make(StateBlobs::document(
                         R"(<Tavrola><PARAM id="mix" value="nan" value="20"/></Tavrola>)"));
                 }},
        // Nesting deep enough to overflow the stack of JUCE's recursive parser, and one level
        // beyond the deepest taken.
        BadInput{"nestingFarBeyondAState", [](const auto&) { return StateBlobs::make(nested(30000)); }},
        BadInput{"nestingOneLevelTooDeep", [](const auto&) { return StateBlobs::make(nested(129)); }},
        // Characters XML does not allow, raw in an attribute value or by reference: JUCE would
        // keep the raw ones and save them as references that no restore takes.
        BadInput{"rawControlCharacterInAnAttribute",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola a=\"x\x01y\"/>")); }},
        BadInput{"rawEscapeInAnAttribute",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola a=\"\x1b[0m\"/>")); }},
        BadInput{"rawNonCharacterInAnAttribute",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document("<Tavrola a=\"\xef\xbf\xbe\"/>")); }},
        BadInput{"referenceToAControlCharacter",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document(R"(<Tavrola a="&#27;"/>)")); }},
        BadInput{"referenceToANonCharacter",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document(R"(<Tavrola a="&#65534;"/>)")); }},
        // Character references longer than JUCE's parser counts, which it misreads.
        BadInput{"hexadecimalReferenceOfNineDigits",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document(R"(<Tavrola a="&#x000000041;"/>)")); }},
        BadInput{"decimalReferenceOfThirteenDigits",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document(R"(<Tavrola a="&#0000000000065;"/>)")); }},
        // Markup without its end, which the parser would search for to the end of the text again
        // and again.
        BadInput{"unterminatedComment", [](const auto&) {
                     return StateBlobs::make(StateBlobs::document(R"(<Tavrola><!-- x<PARAM id="mix" value="20"/></Tavrola>)"));
                 }},
        BadInput{"unterminatedInstructionInATag",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document(R"(<Tavrola <?a="1" <?b="2"/>)")); }},
        BadInput{"endTagsWithoutEndSearchedTooOften", [](const auto&) {
                     return StateBlobs::make(StateBlobs::document(repeated("<a>", 127) + "</" + std::string(1 << 20, 'x')));
                 }},
        // Base-64 attributes: a byte count JUCE would allocate before decoding, and a name the
        // decoded property shares with a plain one.
        BadInput{"base64CountBeyondItsText", [](const auto&) {
                     return StateBlobs::make(StateBlobs::document(R"(<Tavrola base64:a="2000000000.AAAA"/>)"));
                 }},
        BadInput{"base64NegativeCount",
                 [](const auto&) { return StateBlobs::make(StateBlobs::document(R"(<Tavrola base64:a="-1.AAAA"/>)")); }},
        BadInput{"base64NameAlsoPlain", [](const auto&) {
                     return StateBlobs::make(StateBlobs::document(R"(<Tavrola><PARAM id="mix" value="20" base64:value="3.AAAA"/></Tavrola>)"));
                 }},
        // Work that would grow with the square of the text: writing an element's attributes,
        // entering names into JUCE's identifier pool, adding references to a long value.
        BadInput{"attributePairsBeyondTheBound", [](const auto&) { return StateBlobs::make(manyAttributes(6000)); }},
        BadInput{"elementsBeyondTheBound", [](const auto&) {
                     return StateBlobs::make(StateBlobs::document("<Tavrola>" + repeated("<e/>", 1 << 17) + "</Tavrola>"));
                 }},
        BadInput{"distinctNamesBeyondTheBound", [](const auto&) { return StateBlobs::make(manyNames(16384)); }},
        BadInput{"referenceWorkBeyondTheBound", [](const auto&) {
                     return StateBlobs::make(StateBlobs::document("<Tavrola a=\"" + repeated("&amp;", 40000) + "\"/>"));
                 }},
        BadInput{"onlyZeros", [](const auto& valid) {
                     juce::MemoryBlock blob(valid.getSize(), true);
                     return blob;
                 }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SavedState, NullOrNegativeSizedInputChangesNothing)
{
    TavrolaAudioProcessor processor;
    processor.storePresetSlot(0);
    const auto before = StateBlobs::save(processor);
    processor.setStateInformation(nullptr, 0);
    const char bytes[] = "VC2!";
    processor.setStateInformation(bytes, -1);
    processor.setStateInformation(bytes, std::numeric_limits<int>::min());
    EXPECT_EQ(StateBlobs::save(processor), before);
}

// Documents that JUCE's parser reads without fault are taken, whatever our own saves would
// write, and each restores, saves and restores again to the same state and the same text.
namespace
{
struct AcceptedInput
{
    const char* name;
    std::function<std::string()> document;
};

void PrintTo(const AcceptedInput& input, std::ostream* os)
{
    *os << input.name;
}

class AcceptedStateInput : public ::testing::TestWithParam<AcceptedInput>
{
};

std::string withMix(const std::string& inside)
{
    return StateBlobs::document("<Tavrola>" + inside + R"(<PARAM id="mix" value="20"/></Tavrola>)");
}
} // namespace

TEST_P(AcceptedStateInput, RestoresAndRoundTrips)
{
    TavrolaAudioProcessor processor;
    StateSeeds::fillEverySlot(processor);
    const auto blob = StateBlobs::make(GetParam().document());
    const auto outcome = StateRestoreCheck::restoreAndCheck(
        processor, static_cast<const juce::uint8*>(blob.getData()), blob.getSize());
    EXPECT_EQ(outcome.problem, "");
    EXPECT_TRUE(outcome.restored);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, AcceptedStateInput,
    ::testing::Values(
        AcceptedInput{"ampersandInAComment", [] { return withMix("<!-- R&D -->"); }},
        AcceptedInput{"instructionStartInAComment", [] { return withMix("<!-- <? -->"); }},
        AcceptedInput{"instructionBeforeAnElement", [] { return withMix("<?pi?>"); }},
        AcceptedInput{"instructionBeforeTheEndTag", [] { return withMix("<a><?pi?></a>"); }},
        AcceptedInput{"ampersandInCdata", [] { return withMix("<![CDATA[a & b <? c]]>"); }},
        AcceptedInput{"doctype", [] {
                          return std::string(R"(<?xml version="1.0"?><!DOCTYPE Tavrola [<!ENTITY e "x">]>)")
                                 + R"(<Tavrola><PARAM id="mix" value="20"/></Tavrola>)";
                      }},
        AcceptedInput{"decimalReferenceWithLeadingZeros", [] { return withMix(R"(<a b="&#00000000051;"/>)"); }},
        AcceptedInput{"referencesToAllowedControls", [] { return withMix(R"(<a b="&#9;&#10;&#13;&#x85;"/>)"); }},
        AcceptedInput{"rawTabNewlineReturnInAValue", [] { return withMix("<a b=\"\t\n\r\"/>"); }},
        AcceptedInput{"nonAsciiRawAndByReference",
                      [] { return withMix("<a b=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb8 &#233;&#x1F3B8;\"/>"); }},
        AcceptedInput{"base64Value", [] { return withMix(R"(<a base64:b="4.ABCDEF" base64:c="no dot"/>)"); }},
        AcceptedInput{"emptyBase64Values",
                      [] { return withMix(R"(<PARAM id="on" base64:value="0."/><d base64:b="0."/><e base64:b="0."/>)"); }},
        AcceptedInput{"endTagWithoutItsEnd",
                      [] { return StateBlobs::document(R"(<Tavrola><PARAM id="mix" value="20"/><a><b></Tavrola)"); }},
        AcceptedInput{"valueOpenedAtTheEnd", [] { return StateBlobs::document("<Tavrola a=\""); }},
        AcceptedInput{"nestingAsDeepAsTaken", [] { return nested(128); }},
        AcceptedInput{"thousandsOfAttributes", [] { return manyAttributes(4000); }},
        AcceptedInput{"thousandsOfNames", [] { return manyNames(16000); }},
        AcceptedInput{"aHundredThousandElements",
                      [] { return withMix(repeated("<e/>", 100000)); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Documents that a save writes larger than they came, at each bound of a restore: the largest one
// taken saves into a document that is taken again, and one step beyond is refused whole, because
// its save would be.
namespace
{
struct ExpandingInput
{
    const char* name;
    std::function<std::string()> document;
    bool taken;
};

void PrintTo(const ExpandingInput& input, std::ostream* os)
{
    *os << input.name;
}

class ExpandingStateInput : public ::testing::TestWithParam<ExpandingInput>
{
};
} // namespace

TEST_P(ExpandingStateInput, IsTakenOnlyWhenItsSaveIsTaken)
{
    TavrolaAudioProcessor processor;
    StateSeeds::fillEverySlot(processor);
    const auto blob = StateBlobs::make(GetParam().document());
    const auto outcome = StateRestoreCheck::restoreAndCheck(
        processor, static_cast<const juce::uint8*>(blob.getData()), blob.getSize());
    EXPECT_EQ(outcome.problem, "");
    EXPECT_EQ(outcome.restored, GetParam().taken);
}

// References times the bytes of the value holding them may reach 2^32: a raw '>' is saved as four
// bytes, an e-acute as six, a four-byte character as nine. Elements and attributes may number
// 2^17, the restore adding three of each for a parameter it adds; names 16,384, the restore adding
// "PARAM", "id" and "value"; pairs of attributes within an element 2^24.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ExpandingStateInput,
    ::testing::Values(
        ExpandingInput{"rawGreaterThanSignsToTheBound", [] { return valueOf(">", 32768); }, true},
        ExpandingInput{"rawGreaterThanSignsBeyondIt", [] { return valueOf(">", 32769); }, false},
        ExpandingInput{"rawGreaterThanSignsOfTheIssue", [] { return valueOf(">", 1 << 20); }, false},
        ExpandingInput{"rawEAcutesToTheBound", [] { return valueOf("\xc3\xa9", 26754); }, true},
        ExpandingInput{"rawEAcutesBeyondIt", [] { return valueOf("\xc3\xa9", 26755); }, false},
        ExpandingInput{"rawEAcutesOfTheIssue", [] { return valueOf("\xc3\xa9", 1 << 19); }, false},
        ExpandingInput{"rawFourByteCharactersToTheBound", [] { return valueOf("\xf0\x9f\x8e\xb8", 21845); }, true},
        ExpandingInput{"rawFourByteCharactersBeyondIt", [] { return valueOf("\xf0\x9f\x8e\xb8", 21846); }, false},
        ExpandingInput{"elementsToTheBound", [] { return elementsBesideTheMix(131062); }, true},
        ExpandingInput{"elementsBeyondIt", [] { return elementsBesideTheMix(131063); }, false},
        ExpandingInput{"elementsOfTheIssue", [] { return elementsBesideTheMix(131064); }, false},
        ExpandingInput{"namesToTheBound", [] { return namesWithoutParameters(16380); }, true},
        ExpandingInput{"namesBeyondIt", [] { return namesWithoutParameters(16381); }, false},
        ExpandingInput{"attributePairsToTheBound", [] { return mixWithoutValue(5792); }, true},
        ExpandingInput{"attributePairsBeyondIt", [] { return mixWithoutValue(5793); }, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Every input that once made a restore go wrong, kept as its bytes, passes the check now.
TEST(SavedState, InputsThatOnceFailedPassTheCheck)
{
    const auto folder = juce::File(TAVROLA_STATE_REGRESSIONS_DIR);
    const auto files = folder.findChildFiles(juce::File::findFiles, false);
    ASSERT_FALSE(files.isEmpty()) << folder.getFullPathName();
    for (const auto& file : files)
    {
        juce::MemoryBlock input;
        ASSERT_TRUE(file.loadFileAsData(input));
        TavrolaAudioProcessor processor;
        StateSeeds::fillEverySlot(processor);
        const auto outcome = StateRestoreCheck::restoreAndCheck(
            processor, static_cast<const juce::uint8*>(input.getData()), input.getSize());
        EXPECT_EQ(outcome.problem, "") << file.getFileName();
    }
}
