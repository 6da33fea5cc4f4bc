#include "ReferenceVoice.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
void expectIdentical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ(a.getNumSamples(), b.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << "channel " << ch << " sample " << i;
}
} // namespace

struct EquivalenceCase
{
    double sampleRate;
    juce::uint32 preparedBlock;
    int hostBlock;
};

class ChorusVoiceEquivalence : public ::testing::TestWithParam<EquivalenceCase>
{
};

// The optimised voice against the plain one, sample for sample, while mode and mix change
// between blocks; a host block larger than the prepared size exercises the chunking too.
TEST_P(ChorusVoiceEquivalence, MatchesThePlainVoiceBitForBit)
{
    const auto c = GetParam();
    ChorusEngine engine, referenceState;
    prepareEngine(engine, c.sampleRate, c.preparedBlock);
    prepareEngine(referenceState, c.sampleRate, c.preparedBlock);
    ReferenceVoice reference(referenceState);

    auto fast = makeTestSignal(c.sampleRate, static_cast<int>(c.sampleRate * 0.75));
    auto plain = fast;
    int block = 0;
    for (int start = 0; start < fast.getNumSamples(); start += c.hostBlock, ++block)
    {
        for (ChorusEngine* e : {&engine, &referenceState})
        {
            e->setMode(1 + (block / 3) % 4);
            e->setMix(block % 5 == 0 ? 1.0f : 0.3f + 0.1f * static_cast<float>(block % 4));
        }
        const int length = std::min(c.hostBlock, fast.getNumSamples() - start);
        float* const fastChannels[2] = {fast.getWritePointer(0, start), fast.getWritePointer(1, start)};
        float* const plainChannels[2] = {plain.getWritePointer(0, start), plain.getWritePointer(1, start)};
        juce::AudioBuffer<float> fastBlock(fastChannels, 2, length), plainBlock(plainChannels, 2, length);
        engine.process(fastBlock);
        reference.process(plainBlock);
    }
    expectIdentical(fast, plain);
    EXPECT_EQ(engine.lfoPhases, referenceState.lfoPhases);
    EXPECT_EQ(engine.depthSmoothed, referenceState.depthSmoothed);
    EXPECT_EQ(engine.dcBlockers[1].y1, referenceState.dcBlockers[1].y1);
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, ChorusVoiceEquivalence,
                         ::testing::Values(EquivalenceCase{44100.0, 512, 512}, EquivalenceCase{48000.0, 512, 1100},
                                           EquivalenceCase{48000.0, 64, 100}, EquivalenceCase{96000.0, 256, 37}));

TEST(ChorusVoice, ZerosAfterResetGiveExactZeros)
{
    ChorusEngine engine;
    prepareEngine(engine, 44100.0, 512);
    engine.setMode(4);
    auto noise = makeTestSignal(44100.0, 4096);
    processInBlocks(engine, noise, 512);
    engine.reset();

    juce::AudioBuffer<float> zeros(2, 3000);
    zeros.clear();
    processInBlocks(engine, zeros, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < zeros.getNumSamples(); ++i)
            ASSERT_EQ(zeros.getSample(ch, i), 0.0f) << i;
}

// One host sample is four oversampled ones: each oversampled smoother and phase moves four
// times, the dry gain once, and the scratch buffer shrinks in its own storage.
TEST(ChorusVoice, OneSampleChunkAdvancesFourOversampledSteps)
{
    ChorusEngine engine;
    prepareEngine(engine, 44100.0, 512);
    engine.setMode(4);
    engine.setMix(0.9f);
    const float* scratchStorage = engine.dryScratch.getReadPointer(0);

    float depth = engine.depthSmoothed, wet = engine.wetGainSmoothed, rate = engine.rateSmoothed;
    auto phases = engine.lfoPhases;
    const float c = engine.smoothingCoefOversampled;
    const double w = 6.283185307179586 / engine.oversampledRate;
    for (int step = 0; step < 4; ++step)
    {
        depth = depth + (engine.depthTarget - depth) * c;
        wet = wet + (engine.wetGainTarget - wet) * c;
        rate = rate + (engine.rateTarget - rate) * c;
        const double inc = static_cast<double>(rate) * w;
        const double increments[4] = {inc, inc * 1.17, inc * 0.13, inc * 0.1417};
        for (size_t k = 0; k < 4; ++k)
            phases[k] += increments[k];
    }
    const float dry = engine.dryGainSmoothed
                      + (engine.dryGainTarget - engine.dryGainSmoothed) * engine.smoothingCoefHost;

    juce::AudioBuffer<float> one(2, 1);
    one.setSample(0, 0, 0.5f);
    one.setSample(1, 0, -0.25f);
    engine.process(one);

    EXPECT_EQ(engine.depthSmoothed, depth);
    EXPECT_EQ(engine.wetGainSmoothed, wet);
    EXPECT_EQ(engine.rateSmoothed, rate);
    EXPECT_EQ(engine.lfoPhases, phases);
    EXPECT_EQ(engine.dryGainSmoothed, dry);
    EXPECT_EQ(engine.dryScratch.getNumSamples(), 1);
    EXPECT_EQ(engine.dryScratch.getReadPointer(0), scratchStorage);
}

// Chunking is inaudible by design, so it shows in what the last chunk leaves behind and in the
// result being that of explicit chunks of 512, 512 and 76.
TEST(ChorusVoice, LongBlockRunsInChunksOfTheMaximumSize)
{
    ChorusEngine engine, manual;
    prepareEngine(engine, 44100.0, 512);
    prepareEngine(manual, 44100.0, 512);
    const float* scratchStorage = engine.dryScratch.getReadPointer(0);

    auto whole = makeTestSignal(44100.0, 1100);
    auto pieces = whole;
    engine.process(whole);
    EXPECT_EQ(engine.dryScratch.getNumSamples(), 76);
    EXPECT_EQ(engine.dryScratch.getReadPointer(0), scratchStorage);

    int start = 0;
    for (int length : {512, 512, 76})
    {
        float* const channels[2] = {pieces.getWritePointer(0, start), pieces.getWritePointer(1, start)};
        juce::AudioBuffer<float> chunk(channels, 2, length);
        manual.processChunk(chunk);
        start += length;
    }
    expectIdentical(whole, pieces);
}

// Silent wet path, identical input in both ears: the output is the delayed input times the dry
// ramp, the same ramp for both channels, and the stored gain is its last value.
TEST(ChorusVoice, DryGainRampIsSharedAndItsLastValueKept)
{
    ChorusEngine engine;
    prepareEngine(engine, 44100.0, 256);
    engine.setMix(0.0f);
    engine.reset();
    engine.setMix(0.6f);
    engine.wetGainTarget = 0.0f; // keep the wet path silent while the dry gain glides

    const int L = engine.latencySamples;
    juce::AudioBuffer<float> signal(2, 256);
    for (int i = 0; i < 256; ++i)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample(ch, i, 0.001f * static_cast<float>(i + 1));
    const auto input = signal;
    engine.process(signal);

    float g = 1.0f;
    for (int i = 0; i < 256; ++i)
    {
        g = g + (engine.dryGainTarget - g) * engine.smoothingCoefHost;
        const float delayed = i >= L ? input.getSample(0, i - L) : 0.0f;
        ASSERT_EQ(signal.getSample(0, i), delayed * g) << i;
        ASSERT_EQ(signal.getSample(1, i), signal.getSample(0, i)) << i;
    }
    EXPECT_EQ(engine.dryGainSmoothed, g);
    EXPECT_LT(g, 1.0f);
    EXPECT_GT(g, engine.dryGainTarget);
}

// The voice itself does not filter non-finite input (process keeps it out, and starts afresh
// when the voice overflows): the channel may stay NaN until reset, but nothing crashes or reads
// outside its buffers (the sanitizer build runs this too), the other channel is unharmed, and a
// reset brings the engine back.
TEST(ChorusVoice, NonFiniteInputIsContainedUntilReset)
{
    struct VoiceAlone
    {
        ChorusEngine& engine;
        void process(juce::AudioBuffer<float>& chunk) { engine.processChunk(chunk); }
    };

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        ChorusEngine engine;
        prepareEngine(engine, 48000.0, 128);
        auto signal = makeTestSignal(48000.0, 2048);
        for (int i = 100; i < 400; i += 7)
            signal.setSample(0, i, bad);
        VoiceAlone voice{engine};
        processInBlocks(voice, signal, 128);
        EXPECT_FALSE(engine.voiceStateIsFinite());
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_TRUE(std::isfinite(signal.getSample(1, i))) << i;
        EXPECT_TRUE(std::isfinite(engine.depthSmoothed));
        EXPECT_GE(engine.lfoPhases[0], 0.0);

        engine.reset();
        juce::AudioBuffer<float> zeros(2, 1024);
        zeros.clear();
        processInBlocks(engine, zeros, 128);
        for (int i = 0; i < zeros.getNumSamples(); ++i)
            ASSERT_EQ(zeros.getSample(0, i), 0.0f) << i;
    }
}
