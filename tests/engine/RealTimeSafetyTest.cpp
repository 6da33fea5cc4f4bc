// After prepareToPlay the audio callback must neither allocate nor free. Every global operator
// new and delete of this test program is replaced by one that counts while this thread has armed
// the count; anything the callback allocates, directly or inside JUCE, shows up here.
#include "processor/TavrolaAudioProcessor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace
{
thread_local bool countingArmed = false;
thread_local long allocations = 0;
thread_local long deallocations = 0;

void* countedAllocation(std::size_t size)
{
    if (countingArmed)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void countedRelease(void* p) noexcept
{
    if (countingArmed && p != nullptr)
        ++deallocations;
    std::free(p);
}

struct AllocationCount
{
    AllocationCount()
    {
        allocations = deallocations = 0;
        countingArmed = true;
    }
    ~AllocationCount() { countingArmed = false; }
};
} // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocation(size); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { countedRelease(p); }
void operator delete[](void* p) noexcept { countedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { countedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { countedRelease(p); }

namespace
{
struct Scenario
{
    const char* name;
    double sampleRate;
    int preparedBlock;
    std::vector<int> blocks;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class RealTimeSafety : public ::testing::TestWithParam<Scenario>
{
};
} // namespace

TEST_P(RealTimeSafety, CallbackNeitherAllocatesNorFrees)
{
    const auto& s = GetParam();
    TavrolaAudioProcessor processor;
    processor.prepareToPlay(s.sampleRate, s.preparedBlock);
    auto& raw = processor.parameters;

    int largest = 1;
    for (int size : s.blocks)
        largest = std::max(largest, size);
    auto signal = makeTestSignal(s.sampleRate, largest);
    juce::AudioBuffer<float> buffer(2, largest);
    juce::MidiBuffer midi;

    // Both "on" states, every mode, and a mix that moves, for each block of the sequence.
    for (float on : {1.0f, 0.0f, 1.0f})
    {
        raw.getRawParameterValue("on")->store(on);
        int index = 0;
        for (int size : s.blocks)
        {
            raw.getRawParameterValue("mode")->store(static_cast<float>(index % 4));
            raw.getRawParameterValue("mix")->store(static_cast<float>(1 + (index * 37) % 100));
            buffer.setSize(2, size, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom(ch, 0, signal, ch, 0, size);

            AllocationCount count;
            processor.processBlock(buffer, midi);
            ASSERT_EQ(allocations, 0) << "block " << index << " of " << size << " samples, on " << on;
            ASSERT_EQ(deallocations, 0) << "block " << index << " of " << size << " samples, on " << on;
            ++index;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, RealTimeSafety,
    ::testing::Values(Scenario{"UpToThePreparedSize", 48000.0, 512, {512, 1, 100, 511, 512}},
                      Scenario{"LongerBlocksInChunks", 44100.0, 512, {1100, 2048, 513}},
                      Scenario{"SmallThenLargeChunks", 48000.0, 256, {76, 256, 3, 700, 1, 256}},
                      Scenario{"PreparedWithZeroThenSingleSamples", 44100.0, 0, {1, 1, 1, 2, 1}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Bad samples are silenced in place, and an overflow inside the voice starts the engine afresh
// within the callback: neither may allocate.
TEST(RealTimeSafetyBadAudio, BurstsNeitherAllocateNorFree)
{
    TavrolaAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    const auto signal = makeTestSignal(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;

    for (float on : {1.0f, 0.0f})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          3.0e38f})
        {
            processor.parameters.getRawParameterValue("on")->store(on);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom(ch, 0, signal, ch, 0, 512);
            for (int i = 200; i < 210; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample(ch, i, (i + ch) % 2 == 0 ? bad : -bad);

            AllocationCount count;
            processor.processBlock(buffer, midi);
            ASSERT_EQ(allocations, 0) << bad << ", on " << on;
            ASSERT_EQ(deallocations, 0) << bad << ", on " << on;
        }
    // The overflow, the last block with the effect on, did start the engine afresh: its block is
    // one chunk, and the bypassed blocks after it leave the oscillators where they are.
    EXPECT_EQ(processor.engine.lfoPhases[0], 0.0);
}

// The counter itself works: without this the test above would prove nothing.
TEST(RealTimeSafetyCounter, SeesAnAllocation)
{
    AllocationCount count;
    auto* p = new int(3);
    delete p;
    EXPECT_EQ(allocations, 1);
    EXPECT_EQ(deallocations, 1);
}
