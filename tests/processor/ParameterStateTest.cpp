/*
 * Checks the processor's three parameters and the state tree that holds their PARAM children
 * together with a container of preset slots. The tests reach into processor.parameters.state
 * directly, rearranging the container and its children by hand, then call getOrCreatePresetSlot or
 * getOrCreatePresetsTree. They check which existing child is returned and where a new one is
 * appended. A returned slot is compared to the expected one with ValueTree equality, which holds
 * only when both refer to the same shared node.
 */
#include "state/StateIdentifiers.h"
#include "processor/TavrolaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The slot's index property is spelled out here rather than taken from TavrolaIds, so it must
// match the name the processor writes.
const juce::Identifier indexId{"index"};

// Returns the first child of that type, or an invalid tree when there is none; edits made through
// the handle reach the processor's state.
juce::ValueTree presetsOf(TavrolaAudioProcessor& processor)
{
    return processor.parameters.state.getChildWithName(TavrolaIds::presets);
}

// A void index leaves the property out entirely, giving a slot the search must pass over; index
// comes before filled, as in the processor's own slots.
juce::ValueTree makeSlot(const juce::var& index)
{
    juce::ValueTree slot(TavrolaIds::slot);
    if (!index.isVoid())
        slot.setProperty(indexId, index, nullptr);
    slot.setProperty(TavrolaIds::filled, false, nullptr);
    return slot;
}
} // namespace

TEST(Parameters, OrderIdsNamesAndDefaults)
{
    TavrolaAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ(params.size(), 3);

    const char* ids[] = {"mode", "on", "mix"};
    const char* names[] = {"Mode", "On", "Mix"};
    for (int i = 0; i < 3; ++i)
    {
        // Each cast below relies on position, so this loop pins the order mode, on, mix before
        // their types are checked.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->getParameterID(), ids[i]);
        EXPECT_EQ(ranged->getName(100), names[i]);
        EXPECT_EQ(ranged->getLabel(), "");
        EXPECT_TRUE(ranged->isAutomatable());
        EXPECT_EQ(ranged->getVersionHint(), 1);
    }

    auto* mode = dynamic_cast<juce::AudioParameterChoice*>(params[0]);
    auto* on = dynamic_cast<juce::AudioParameterBool*>(params[1]);
    auto* mix = dynamic_cast<juce::AudioParameterFloat*>(params[2]);
    ASSERT_TRUE(mode && on && mix);
    EXPECT_EQ(mode->choices, juce::StringArray({"1", "2", "3", "4"}));
    // Index 1 reads as "2" because the choices are the strings "1" to "4".
    EXPECT_EQ(mode->getIndex(), 1);
    EXPECT_EQ(mode->getCurrentValueAsText(), "2");
    EXPECT_TRUE(on->get());
    EXPECT_EQ(mix->get(), 50.0f);
    EXPECT_EQ(mix->range.start, 1.0f);
    EXPECT_EQ(mix->range.end, 100.0f);
    EXPECT_EQ(mix->range.interval, 0.01f);
    EXPECT_EQ(mix->range.skew, 1.0f);

    // Raw values are plain values, not normalised ones: the choice gives its index 1, the bool
    // gives 1 and mix gives 50.
    EXPECT_EQ(processor.parameters.getRawParameterValue("mode")->load(), 1.0f);
    EXPECT_EQ(processor.parameters.getRawParameterValue("on")->load(), 1.0f);
    EXPECT_EQ(processor.parameters.getRawParameterValue("mix")->load(), 50.0f);
}

TEST(StateTree, NewProcessorHoldsFourEmptySlots)
{
    TavrolaAudioProcessor processor;
    const auto& state = processor.parameters.state;
    EXPECT_TRUE(state.hasType(juce::Identifier("Tavrola")));
    EXPECT_EQ(state.getNumProperties(), 0);
    // Three PARAM children come first and the presets container is the fourth and last.
    ASSERT_EQ(state.getNumChildren(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(state.getChild(i).hasType(juce::Identifier("PARAM")));

    const auto presets = state.getChild(3);
    EXPECT_TRUE(presets.hasType(TavrolaIds::presets));
    EXPECT_EQ(presets.getNumProperties(), 0);
    ASSERT_EQ(presets.getNumChildren(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const auto slot = presets.getChild(i);
        EXPECT_TRUE(slot.hasType(TavrolaIds::slot));
        // Properties are compared by position, so a slot must hold index first and filled second.
        ASSERT_EQ(slot.getNumProperties(), 2);
        EXPECT_EQ(slot.getPropertyName(0), indexId);
        EXPECT_EQ(slot.getPropertyName(1), TavrolaIds::filled);
        EXPECT_TRUE(slot.getProperty(indexId).isInt());
        EXPECT_EQ(static_cast<int>(slot.getProperty(indexId)), i);
        EXPECT_TRUE(slot.getProperty(TavrolaIds::filled).isBool());
        EXPECT_FALSE(static_cast<bool>(slot.getProperty(TavrolaIds::filled)));
    }
    // A fresh processor starts at -1, outside the slot indices 0 to 3.
    EXPECT_EQ(processor.activePresetSlot, -1);
}

TEST(StateTree, FindingASlotTwiceAppendsNothing)
{
    TavrolaAudioProcessor processor;
    auto first = processor.getOrCreatePresetSlot(2);
    auto second = processor.getOrCreatePresetSlot(2);
    // Both calls return one shared node, so the second call appends nothing and the count stays 4.
    EXPECT_EQ(first, second);
    EXPECT_EQ(presetsOf(processor).getNumChildren(), 4);
}

TEST(StateTree, SlotSearchSkipsWhatDoesNotMatch)
{
    TavrolaAudioProcessor processor;
    auto presets = presetsOf(processor);
    // The container is emptied so the test can set its own order: the search must return firstTwo,
    // which comes before secondTwo.
    presets.removeAllChildren(nullptr);

    auto noIndex = makeSlot({});
    auto other = juce::ValueTree(juce::Identifier("note"));
    other.setProperty(indexId, 0, nullptr);
    auto firstTwo = makeSlot(2);
    auto secondTwo = makeSlot(2);
    // An index stored as the text "3" still has to match a request for the integer 3.
    auto textThree = makeSlot("3"); // as a restored state holds it
    for (auto child : {noIndex, other, firstTwo, secondTwo, textThree})
        presets.appendChild(child, nullptr);
    auto strayUnderRoot = makeSlot(1);
    // This slot sits directly under the root rather than inside the container, so the search must
    // not find it.
    processor.parameters.state.appendChild(strayUnderRoot, nullptr);

    EXPECT_EQ(processor.getOrCreatePresetSlot(2), firstTwo);
    EXPECT_EQ(processor.getOrCreatePresetSlot(3), textThree);
    EXPECT_EQ(presets.getNumChildren(), 5);

    // Neither the slot without an index nor the other child type nor the slot under the root
    // answers for 0 or 1: both are created, at the end of the container.
    auto zero = processor.getOrCreatePresetSlot(0);
    EXPECT_NE(zero, noIndex);
    EXPECT_NE(zero, other);
    EXPECT_EQ(presets.getNumChildren(), 6);
    EXPECT_EQ(presets.getChild(5), zero);
    auto one = processor.getOrCreatePresetSlot(1);
    EXPECT_NE(one, strayUnderRoot);
    EXPECT_EQ(presets.getChild(6), one);
    EXPECT_EQ(static_cast<int>(one.getProperty(indexId)), 1);
    EXPECT_FALSE(static_cast<bool>(one.getProperty(TavrolaIds::filled)));
}

TEST(StateTree, MissingContainerIsAppendedWhenAskedFor)
{
    TavrolaAudioProcessor processor;
    auto& state = processor.parameters.state;
    state.removeChild(presetsOf(processor), nullptr);
    ASSERT_FALSE(presetsOf(processor).isValid());

    // With no container, one is appended as the root's last child, holding only the requested slot
    // and not four.
    auto slot = processor.getOrCreatePresetSlot(0);
    const auto presets = presetsOf(processor);
    ASSERT_TRUE(presets.isValid());
    EXPECT_EQ(state.getChild(state.getNumChildren() - 1), presets);
    EXPECT_EQ(presets.getNumChildren(), 1);
    EXPECT_EQ(presets.getChild(0), slot);
}

TEST(StateTree, OnlyTheFirstContainerIsUsed)
{
    TavrolaAudioProcessor processor;
    auto& state = processor.parameters.state;
    juce::ValueTree second(TavrolaIds::presets);
    // The second container comes after the first; the slot for index 7 goes into the first, so the
    // second stays empty.
    state.appendChild(second, nullptr);
    EXPECT_EQ(processor.getOrCreatePresetsTree(), presetsOf(processor));
    processor.getOrCreatePresetSlot(7);
    EXPECT_EQ(second.getNumChildren(), 0);
}
