/*
 * Tests the processor's numbered preset slots, which live as children of a presets child in the
 * parameter state tree. A store copies the three parameter values into a slot child with the
 * properties index, filled, mode, on and mix. A load writes those values back through host-visible
 * gestures and sets activePresetSlot. Restores bring slots in from saved documents. HostLog
 * records every parameter callback so the tests can assert exactly what the host hears, and
 * stateXml snapshots the whole tree so a test can prove that a call added or changed nothing.
 */
#include "state/StateIdentifiers.h"
#include "processor/TavrolaAudioProcessor.h"
#include "tests/processor/ProcessorTestSupport.h"
#include "tests/state/StateBlobs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace ProcessorTestSupport;

namespace
{
// Property under which each slot child carries its slot number; slotTree matches on it, and the
// store test expects it as the first property.
const juce::Identifier indexId{"index"};

// What the host hears of the processor's parameters, in order: "begin 0", "value 0", "end 0", ...
// with the parameter's index (0 mode, 1 on, 2 mix).
class HostLog : public juce::AudioProcessorListener
{
public:
    explicit HostLog(juce::AudioProcessor& processorToWatch) : processor(processorToWatch)
    {
        // Registering here means only callbacks after construction are logged, so tests create the
        // HostLog after their set() calls to keep setup out of the log.
        processor.addListener(this);
    }
    // The processor must never call a destroyed listener. Each test declares its HostLog after the
    // processor, so it is destroyed first and unregisters in time.
    ~HostLog() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        events.push_back("value " + std::to_string(index));
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        events.push_back("begin " + std::to_string(index));
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        events.push_back("end " + std::to_string(index));
    }
    // Other processor changes are ignored, so events holds only parameter traffic.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    // Appended in callback order; tests compare the whole vector, so order and count both matter.
    std::vector<std::string> events;

private:
    juce::AudioProcessor& processor;
};

// Serialises the whole state tree. Comparing two snapshots catches any added property or child,
// for example an empty presets child created by a failed load.
std::string stateXml(TavrolaAudioProcessor& processor)
{
    return processor.parameters.state.toXmlString().toStdString();
}

// Returns the first slot child whose index property equals index, or an invalid tree. A child
// without an index reads as -1, so only a request for -1 could match it.
juce::ValueTree slotTree(TavrolaAudioProcessor& processor, int index)
{
    const auto presets = processor.parameters.state.getChildWithName(TavrolaIds::presets);
    for (const auto& child : presets)
        if (static_cast<int>(child.getProperty(indexId, -1)) == index)
            return child;
    return {};
}

// Sets up slot trees that a store never produces, such as duplicate indices or slots without
// values, by restoring hand-written XML.
void restoreDocument(TavrolaAudioProcessor& processor, const std::string& root)
{
    StateBlobs::restore(processor, StateBlobs::make(StateBlobs::document(root)));
}
} // namespace

TEST(PresetSlots, EmptySlotsDoNotLoadAndChangeNothing)
{
    TavrolaAudioProcessor processor;
    set(processor, {0, false, 80.0f});
    const auto before = stateXml(processor);
    HostLog log(processor);

    // Covers 4, one past the four slots that filledSlots checks, and -1, the value
    // activePresetSlot holds when no slot is active.
    for (int slot : {0, 1, 2, 3, 4, -1})
    {
        EXPECT_FALSE(processor.isPresetSlotFilled(slot)) << slot;
        EXPECT_FALSE(processor.loadPresetSlot(slot)) << slot;
    }
    // Neither the checks nor the failed loads may create the presets child or any slot.
    EXPECT_EQ(stateXml(processor), before);
    // set() wrote on as false, which the audio thread reads as 0.0.
    EXPECT_EQ(raw(processor), (std::array<float, 3>{0.0f, 0.0f, 80.0f}));
    // A failed load opens no gesture at all.
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(processor.activePresetSlot, -1);
}

TEST(PresetSlots, StoreWritesTheCurrentValuesIntoThatSlotOnly)
{
    TavrolaAudioProcessor processor;
    set(processor, {2, false, 37.5f});
    HostLog log(processor);
    processor.storePresetSlot(2);

    const auto slot = slotTree(processor, 2);
    // Exactly five properties, in this order: index, filled, then the three values in parameter
    // order.
    ASSERT_EQ(slot.getNumProperties(), 5);
    const juce::Identifier order[] = {indexId, TavrolaIds::filled, TavrolaIds::mode, TavrolaIds::on, TavrolaIds::mix};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(slot.getPropertyName(i), order[i]);
    // Typed values: mode is an int, on is a bool and mix is a double. The restore test below shows
    // that they come back as text after a save.
    EXPECT_TRUE(slot.getProperty(TavrolaIds::filled).isBool());
    EXPECT_TRUE(slot.getProperty(TavrolaIds::mode).isInt());
    EXPECT_TRUE(slot.getProperty(TavrolaIds::on).isBool());
    EXPECT_TRUE(slot.getProperty(TavrolaIds::mix).isDouble());
    EXPECT_EQ(static_cast<int>(slot.getProperty(TavrolaIds::mode)), 2);
    EXPECT_FALSE(static_cast<bool>(slot.getProperty(TavrolaIds::on)));
    // 37.5 is exact in both float and double, so exact equality holds.
    EXPECT_EQ(static_cast<double>(slot.getProperty(TavrolaIds::mix)), 37.5);

    EXPECT_EQ(processor.activePresetSlot, 2);
    EXPECT_EQ(filledSlots(processor), (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(raw(processor), (std::array<float, 3>{2.0f, 0.0f, 37.5f}));
    EXPECT_TRUE(log.events.empty()); // a store tells the host nothing

    // A number the editor never passes still gets its own slot, at the end.
    processor.storePresetSlot(7);
    EXPECT_TRUE(processor.isPresetSlotFilled(7));
    // The tree held four slot children before this store, so slot 7 is appended as a fifth rather
    // than replacing one.
    EXPECT_EQ(processor.getOrCreatePresetsTree().getNumChildren(), 5);
}

TEST(PresetSlots, LoadWritesModeOnMixEachInItsOwnGesture)
{
    TavrolaAudioProcessor processor;
    set(processor, {2, false, 37.5f});
    processor.storePresetSlot(1);
    set(processor, {0, true, 80.0f});
    processor.storePresetSlot(3);

    // Created only after both stores and the set() calls, so the log holds just the load's
    // callbacks.
    HostLog log(processor);
    ASSERT_TRUE(processor.loadPresetSlot(1));
    EXPECT_EQ(raw(processor), (std::array<float, 3>{2.0f, 0.0f, 37.5f}));
    EXPECT_EQ(processor.activePresetSlot, 1);
    // One gesture per parameter, in the order mode, on, mix, each enclosing its value change.
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin 0", "value 0", "end 0", "begin 1", "value 1", "end 1",
                                                    "begin 2", "value 2", "end 2"}));

    // Writing the current value sends the gesture but no value.
    log.events.clear();
    ASSERT_TRUE(processor.loadPresetSlot(1));
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin 0", "end 0", "begin 1", "end 1", "begin 2", "end 2"}));

    log.events.clear();
    set(processor, {0, false, 80.0f}); // only "on" differs from slot 3
    // set() itself notifies the host, so the log is cleared after it to keep only the load's
    // events.
    log.events.clear();
    ASSERT_TRUE(processor.loadPresetSlot(3));
    // Slot 3 holds {0, true, 80} and the current values are {0, false, 80}, so only parameter 1
    // sends a value.
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"begin 0", "end 0", "begin 1", "value 1", "end 1", "begin 2", "end 2"}));
    EXPECT_EQ(processor.activePresetSlot, 3);
}

// A filled slot's stored properties, as a store or a restore leaves them, and what a load makes
// of them.
namespace
{
// One way a filled slot's properties can look, and the parameter values a load must produce from
// it.
struct StoredCase
{
    const char* name;
    // Held as var so that a case can store an int, double, bool, text or array.
    juce::var mode, on, mix; // void: the property is missing
    Values loaded;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const StoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadedValues : public ::testing::TestWithParam<StoredCase>
{
};

// A default var is void, which the test reads as "do not write this property".
const juce::var missing;
} // namespace

TEST_P(LoadedValues, AreLimitedToTheParametersRanges)
{
    TavrolaAudioProcessor processor;
    set(processor, {3, false, 80.0f});
    // The slot is marked filled by hand instead of through a store, so each case controls exactly
    // which properties exist and what types they have.
    auto slot = processor.getOrCreatePresetSlot(1);
    slot.setProperty(TavrolaIds::filled, true, nullptr);
    const auto& stored = GetParam();
    if (!stored.mode.isVoid())
        slot.setProperty(TavrolaIds::mode, stored.mode, nullptr);
    if (!stored.on.isVoid())
        slot.setProperty(TavrolaIds::on, stored.on, nullptr);
    if (!stored.mix.isVoid())
        slot.setProperty(TavrolaIds::mix, stored.mix, nullptr);

    // A load succeeds whenever filled is true, even if every value property is missing.
    ASSERT_TRUE(processor.loadPresetSlot(1));
    const auto& loaded = stored.loaded;
    // Mode is compared as a choice index and on as 0 or 1.
    EXPECT_EQ(raw(processor), (std::array<float, 3>{static_cast<float>(loaded.mode), loaded.on ? 1.0f : 0.0f,
                                                    loaded.mix}));
}

// The starting values {3, off, 80} differ from what a missing or unreadable property loads as, {1,
// on, 50}, so allMissing shows that the current values are not kept. Mode clamps to 0..3 (9 to 3,
// -4 to 0) and mix clamps to 1..100 (0.2 to 1, 250 to 100). Text is parsed as a number, so in
// textsOutOfRange "-4" gives mode 0, "1" turns on and "250" gives mix 100. NaN, empty text,
// trailing letters and arrays all fall back to 50, while infinities clamp to the range ends.
INSTANTIATE_TEST_SUITE_P(
    Slots, LoadedValues,
    ::testing::Values(
        StoredCase{"inRange", 2, false, 37.5, {2, false, 37.5f}},
        StoredCase{"allMissing", missing, missing, missing, {1, true, 50.0f}},
        StoredCase{"modeAbove", 9, true, 50.0, {3, true, 50.0f}},
        StoredCase{"modeBelow", -4, true, 50.0, {0, true, 50.0f}},
        StoredCase{"mixBelow", 1, true, 0.2, {1, true, 1.0f}},
        StoredCase{"mixAbove", 1, true, 250.0, {1, true, 100.0f}},
        StoredCase{"mixHuge", 1, true, 1.0e300, {1, true, 100.0f}},
        StoredCase{"mixInt", 1, true, 7, {1, true, 7.0f}},
        StoredCase{"texts", "9", "0", "37.5", {3, false, 37.5f}},
        StoredCase{"textsOutOfRange", "-4", "1", "250", {0, true, 100.0f}},
        StoredCase{"mixTextWithSpaces", 1, true, " 12.5 ", {1, true, 12.5f}},
        StoredCase{"mixTextExponent", 1, true, "2.5e1", {1, true, 25.0f}},
        StoredCase{"mixTextInfinite", 1, true, "inf", {1, true, 100.0f}},
        StoredCase{"mixTextMinusInfinite", 1, true, "-inf", {1, true, 1.0f}},
        StoredCase{"mixNotANumberText", 1, true, "abc", {1, true, 50.0f}},
        StoredCase{"mixNaNText", 1, true, "nan", {1, true, 50.0f}},
        StoredCase{"mixNaN", 1, true, std::numeric_limits<double>::quiet_NaN(), {1, true, 50.0f}},
        StoredCase{"mixEmptyText", 1, true, "", {1, true, 50.0f}},
        StoredCase{"mixTrailingText", 1, true, "12abc", {1, true, 50.0f}},
        // Texts on which JUCE's own parsers overflow an int read as what they mean.
        StoredCase{"textsBeyondTheParsersCount", "-2147483648", "-2147483648", "1e3080163570", {0, true, 100.0f}},
        StoredCase{"mixTextExponentBeyondTheParsersCount", 1, true, "5e-99999999999", {1, true, 1.0f}},
        StoredCase{"mixArray", 1, true, juce::var(juce::Array<juce::var>{1, 2}), {1, true, 50.0f}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PresetSlots, OnlyTheFirstOfDuplicateSlotsCounts)
{
    TavrolaAudioProcessor processor;
    // Two slots share index 2; only the first, which is unfilled, is consulted.
    restoreDocument(processor, R"(<Tavrola><presets><slot index="2" filled="0"/>)"
                               R"(<slot index="2" filled="1" mode="3" on="0" mix="10"/></presets></Tavrola>)");
    EXPECT_FALSE(processor.isPresetSlotFilled(2));
    EXPECT_FALSE(processor.loadPresetSlot(2));

    set(processor, {0, true, 60.0f});
    // The store writes into the first duplicate and adds no child, so the count stays at 2.
    processor.storePresetSlot(2);
    const auto presets = processor.getOrCreatePresetsTree();
    ASSERT_EQ(presets.getNumChildren(), 2);
    // The stored double 60 reads back as "60.0", while the second duplicate still holds the
    // document's text "10".
    EXPECT_EQ(presets.getChild(0).getProperty(TavrolaIds::mix).toString(), "60.0");
    EXPECT_EQ(presets.getChild(1).getProperty(TavrolaIds::mix).toString(), "10");

    restoreDocument(processor, R"(<Tavrola><presets><slot index="2" filled="1" mode="3" on="0" mix="10"/>)"
                               R"(<slot index="2" filled="1" mode="0" on="1" mix="90"/></presets></Tavrola>)");
    // With both duplicates filled, the first one's values {3, off, 10} win.
    ASSERT_TRUE(processor.loadPresetSlot(2));
    EXPECT_EQ(raw(processor), (std::array<float, 3>{3.0f, 0.0f, 10.0f}));
}

TEST(PresetSlots, ARestoreWithoutPresetsHasNoSlotsUntilAStore)
{
    TavrolaAudioProcessor processor;
    // Filling slot 0 before the restore shows that the restore discards slots absent from the
    // document.
    processor.storePresetSlot(0);
    restoreDocument(processor, R"(<Tavrola><PARAM id="mix" value="20"/></Tavrola>)");
    const auto before = stateXml(processor);

    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_FALSE(processor.isPresetSlotFilled(slot));
        EXPECT_FALSE(processor.loadPresetSlot(slot));
    }
    // Checks and failed loads do not create the presets child or any slot.
    EXPECT_EQ(stateXml(processor), before); // nothing was created

    // This store creates the presets child holding just slot 1, not slots 0 to 3.
    processor.storePresetSlot(1);
    const auto presets = processor.parameters.state.getChildWithName(TavrolaIds::presets);
    ASSERT_TRUE(presets.isValid());
    ASSERT_EQ(presets.getNumChildren(), 1);
    EXPECT_EQ(static_cast<int>(presets.getChild(0).getProperty(indexId)), 1);
    EXPECT_EQ(filledSlots(processor), (std::array<bool, 4>{false, true, false, false}));
}

TEST(PresetSlots, RestoredTextPropertiesReadLikeTypedOnes)
{
    TavrolaAudioProcessor original;
    // Includes both ends of the mix range, 1 and 100, and a value with two decimals, so text
    // parsing is compared at the edges.
    const Values stored[] = {{3, false, 1.0f}, {0, true, 100.0f}, {2, false, 33.33f}};
    for (int slot = 0; slot < 3; ++slot)
    {
        set(original, stored[slot]);
        original.storePresetSlot(slot);
    }
    TavrolaAudioProcessor restored;
    StateBlobs::restore(restored, StateBlobs::save(original));
    // After the save and restore round trip, values are text rather than the typed values that a
    // store writes.
    ASSERT_TRUE(slotTree(restored, 2).getProperty(TavrolaIds::mix).isString());

    EXPECT_EQ(filledSlots(restored), filledSlots(original));
    // Slot 3 was never stored, so both loads return false and both processors keep the values just
    // set.
    for (int slot = 0; slot < 4; ++slot)
    {
        set(original, {1, true, 50.0f});
        set(restored, {1, true, 50.0f});
        EXPECT_EQ(restored.loadPresetSlot(slot), original.loadPresetSlot(slot)) << slot;
        EXPECT_EQ(raw(restored), raw(original)) << slot;
    }
}

// activePresetSlot is not part of the saved state: restores leave it unchanged, and only a
// successful load changes it.
TEST(PresetSlots, ActiveSlotSurvivesRestoresAndFailedLoads)
{
    TavrolaAudioProcessor processor;
    processor.storePresetSlot(2);
    const auto withSlotTwo = StateBlobs::save(processor);
    EXPECT_EQ(processor.activePresetSlot, 2);

    restoreDocument(processor, R"(<Tavrola><presets><slot index="1" filled="1"/></presets></Tavrola>)");
    EXPECT_EQ(processor.activePresetSlot, 2);
    // Slot 1 has filled set but no values, and it still loads.
    ASSERT_TRUE(processor.loadPresetSlot(1));
    EXPECT_EQ(processor.activePresetSlot, 1);
    // The restored document has no slot 2, so this load fails and slot 1 stays active.
    EXPECT_FALSE(processor.loadPresetSlot(2));
    EXPECT_EQ(processor.activePresetSlot, 1);
    StateBlobs::restore(processor, withSlotTwo);
    EXPECT_EQ(processor.activePresetSlot, 1);
}
