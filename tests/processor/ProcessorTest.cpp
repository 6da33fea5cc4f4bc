/*
 * Tests the processor's fixed answers to the host, its bus layout rules, what prepareToPlay and
 * releaseResources do to the engine, that instances do not share state, and the plugin factory.
 * Layout checks are table-driven: each LayoutCase gives input and output buses and whether
 * isBusesLayoutSupported must accept them.
 */
#include "processor/TavrolaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// A bus layout offered to the processor and the answer it must give.
struct LayoutCase
{
    const char* name;
    juce::Array<Set> inputs;
    juce::Array<Set> outputs;
    bool accepted;
};

// Lets gtest print the case name in failure messages.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProcessorLayout : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

// Despite the name, extraSidechain shows that an extra input bus after a stereo first input does
// not cause a rejection.
TEST_P(ProcessorLayout, OnlyStereoInAndOutIsAccepted)
{
    TavrolaAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = GetParam().inputs;
    layout.outputBuses = GetParam().outputs;
    EXPECT_EQ(processor.isBusesLayoutSupported(layout), GetParam().accepted);
}

// discrete2 has two channels but is rejected, so the check compares channel sets, not channel
// counts. Disabled buses and missing buses are rejected as well.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ProcessorLayout,
    ::testing::Values(LayoutCase{"stereo", {Set::stereo()}, {Set::stereo()}, true},
                      LayoutCase{"monoIn", {Set::mono()}, {Set::stereo()}, false},
                      LayoutCase{"monoOut", {Set::stereo()}, {Set::mono()}, false},
                      LayoutCase{"mono", {Set::mono()}, {Set::mono()}, false},
                      LayoutCase{"disabledIn", {Set::disabled()}, {Set::stereo()}, false},
                      LayoutCase{"disabledOut", {Set::stereo()}, {Set::disabled()}, false},
                      LayoutCase{"surround", {Set::create5point1()}, {Set::create5point1()}, false},
                      LayoutCase{"discrete2", {Set::discreteChannels(2)}, {Set::discreteChannels(2)}, false},
                      LayoutCase{"noBuses", {}, {}, false},
                      LayoutCase{"noOutput", {Set::stereo()}, {}, false},
                      LayoutCase{"extraSidechain", {Set::stereo(), Set::mono()}, {Set::stereo()}, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Processor, ConstantAnswers)
{
    TavrolaAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Tavrola");
    // The tail is reported as one tenth of a second.
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.1);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_TRUE(processor.hasEditor());
    // A single program: selecting program 3 is ignored, every index reads an empty name, including
    // the out-of-range 7, and renaming has no effect.
    EXPECT_EQ(processor.getNumPrograms(), 1);
    processor.setCurrentProgram(3);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_EQ(processor.getProgramName(7), "");
    processor.changeProgramName(0, "renamed");
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_FALSE(processor.supportsDoublePrecisionProcessing());
}

TEST(Processor, BusesAreOneStereoInputAndOutput)
{
    TavrolaAudioProcessor processor;
    ASSERT_EQ(processor.getBusCount(true), 1);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getBus(true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ(processor.getBus(false, 0)->getCurrentLayout(), Set::stereo());
    // Input and output each have one bus, which starts stereo and enabled.
    EXPECT_TRUE(processor.getBus(true, 0)->isEnabled());
}

TEST(Processor, PrepareReportsTheEngineLatency)
{
    TavrolaAudioProcessor processor;
    // Latency is reported only from prepareToPlay.
    EXPECT_EQ(processor.getLatencySamples(), 0); // nothing is reported before activation
    processor.prepareToPlay(44100.0, 512);
    EXPECT_GT(processor.engine.latencySamples, 0);
    EXPECT_EQ(processor.getLatencySamples(), processor.engine.latencySamples);
    EXPECT_EQ(processor.engine.maxChunkSize, 512);
    // A block size of 0 still leaves the engine a chunk size of 1, and a second prepare at a new
    // rate reports the latency again.
    processor.prepareToPlay(48000.0, 0);
    EXPECT_EQ(processor.getLatencySamples(), processor.engine.latencySamples);
    EXPECT_EQ(processor.engine.maxChunkSize, 1);
}

TEST(Processor, ReleaseResourcesOnlyResets)
{
    TavrolaAudioProcessor processor;
    // Before any prepare the oversampler is null, and releasing must cope with that.
    processor.releaseResources(); // before any prepare: nothing to reset, nothing fails
    EXPECT_EQ(processor.engine.oversampler, nullptr);

    processor.prepareToPlay(44100.0, 512);
    auto* oversampler = processor.engine.oversampler.get();
    // A nonzero phase makes the reset visible.
    processor.engine.lfoPhases[0] = 2.0;
    processor.releaseResources();
    // Release keeps the oversampler object and the scratch buffer size from prepare, so the next
    // block can run without allocating them again.
    EXPECT_EQ(processor.engine.oversampler.get(), oversampler);
    EXPECT_EQ(processor.engine.lfoPhases[0], 0.0);
    EXPECT_EQ(processor.engine.dryScratch.getNumSamples(), 512);
}

TEST(Processor, InstancesKeepSeparateStateTrees)
{
    auto first = std::make_unique<TavrolaAudioProcessor>();
    TavrolaAudioProcessor second;
    first->storePresetSlot(1);
    EXPECT_TRUE(first->isPresetSlotFilled(1));
    EXPECT_FALSE(second.isPresetSlotFilled(1));
    // Destroying the first instance before the second stores shows that the second's tree does not
    // depend on the first's.
    first.reset();
    second.storePresetSlot(2);
    EXPECT_TRUE(second.isPresetSlotFilled(2));
}

TEST(Processor, FactoryFunctionMakesAProcessor)
{
    // The factory hands over ownership, which the unique_ptr takes.
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    ASSERT_NE(dynamic_cast<TavrolaAudioProcessor*>(processor.get()), nullptr);
}
