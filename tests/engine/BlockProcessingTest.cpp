// The engine's block loop and bypass, measured on the signal where an engineer would measure.
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return a.getNumSamples() == b.getNumSamples()
           && std::memcmp(a.getReadPointer(channel), b.getReadPointer(channel),
                          sizeof(float) * static_cast<size_t>(a.getNumSamples()))
                  == 0;
}

juce::AudioBuffer<float> impulseTrain(int numSamples, int spacing, int first)
{
    juce::AudioBuffer<float> signal(2, numSamples);
    signal.clear();
    for (int i = first; i < numSamples; i += spacing)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample(ch, i, 0.5f);
    return signal;
}
} // namespace

TEST(BlockProcessing, BuffersItCannotRenderStayAsTheyCame)
{
    const auto signal = makeTestSignal(44100.0, 300);

    ChorusEngine unprepared;
    auto buffer = signal;
    unprepared.process(buffer);
    EXPECT_TRUE(identical(buffer, signal, 0) && identical(buffer, signal, 1));

    for (bool bypassed : {false, true})
    {
        ChorusEngine engine;
        prepareEngine(engine, 44100.0, 512);
        engine.bypassed = bypassed;
        juce::AudioBuffer<float> mono(1, 300);
        mono.copyFrom(0, 0, signal, 0, 0, 300);
        engine.process(mono);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(mono.getSample(0, i), signal.getSample(0, i));
    }
}

TEST(BlockProcessing, ZeroLengthBlockMovesNothing)
{
    ChorusEngine engine;
    prepareEngine(engine, 44100.0, 512);
    auto warmUp = makeTestSignal(44100.0, 700);
    engine.process(warmUp);
    engine.setMode(4);
    engine.setMix(0.2f);
    const auto phases = engine.lfoPhases;
    const float depth = engine.depthSmoothed, dry = engine.dryGainSmoothed;

    juce::AudioBuffer<float> empty(2, 0);
    engine.process(empty);
    engine.bypassed = true;
    engine.process(empty);
    engine.bypassed = false;

    EXPECT_EQ(engine.lfoPhases, phases);
    EXPECT_EQ(engine.depthSmoothed, depth);
    EXPECT_EQ(engine.dryGainSmoothed, dry);
    // The delay lines did not move either: the next block continues as if there had been none.
    ChorusEngine twin;
    prepareEngine(twin, 44100.0, 512);
    auto warmUpTwin = makeTestSignal(44100.0, 700);
    twin.process(warmUpTwin);
    twin.setMode(4);
    twin.setMix(0.2f);
    auto a = makeTestSignal(44100.0, 512, 9), b = a;
    engine.process(a);
    twin.process(b);
    EXPECT_TRUE(identical(a, b, 0) && identical(a, b, 1));
}

TEST(BlockProcessing, ChannelsBeyondTheSecondAreLeftUntouched)
{
    ChorusEngine wide, stereo;
    prepareEngine(wide, 48000.0, 256);
    prepareEngine(stereo, 48000.0, 256);
    const auto signal = makeTestSignal(48000.0, 600);

    juce::AudioBuffer<float> four(4, 600);
    for (int ch = 0; ch < 4; ++ch)
        four.copyFrom(ch, 0, signal, ch % 2, 0, 600);
    auto two = signal;
    wide.process(four);
    stereo.process(two);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ(four.getSample(ch, i), two.getSample(ch, i));
    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ(four.getSample(ch, i), signal.getSample(ch % 2, i));
}

// Output sample k is input sample k - L, across blocks of any size, with zeros for the first L.
TEST(BlockProcessing, BypassIsTheInputDelayedByTheLatency)
{
    ChorusEngine engine;
    prepareEngine(engine, 44100.0, 512);
    auto warmUp = makeTestSignal(44100.0, 2000, 3);
    engine.process(warmUp); // the effect ran; reset must still give a clean start
    engine.reset();
    engine.bypassed = true;

    const int L = engine.latencySamples;
    ASSERT_GT(L, 0);
    const auto input = makeTestSignal(44100.0, 5000);
    auto output = input;
    const int sizes[] = {1, 7, L, 512, 1100, 3, 2000};
    for (int start = 0, n = 0; start < output.getNumSamples(); ++n)
    {
        const int size = sizes[n % 7];
        const int length = std::min(size, output.getNumSamples() - start);
        float* const channels[2] = {output.getWritePointer(0, start), output.getWritePointer(1, start)};
        juce::AudioBuffer<float> block(channels, 2, length);
        engine.process(block);
        start += length;
    }
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < input.getNumSamples(); ++k)
            ASSERT_EQ(output.getSample(ch, k), k < L ? 0.0f : input.getSample(ch, k - L)) << k;
}

// A host that prepares with a block size of 0 and then sends single samples gets exactly what a
// host preparing 512 and sending whole blocks gets.
TEST(BlockProcessing, PreparedWithZeroThenOneSampleBlocks)
{
    ChorusEngine single, whole;
    prepareEngine(single, 48000.0, 0);
    prepareEngine(whole, 48000.0, 512);
    ASSERT_EQ(single.maxChunkSize, 1);
    ASSERT_EQ(single.latencySamples, whole.latencySamples);

    auto a = makeTestSignal(48000.0, 3000);
    auto b = a;
    processInBlocks(single, a, 1);
    processInBlocks(whole, b, 512);
    EXPECT_TRUE(identical(a, b, 0) && identical(a, b, 1));
}

// An impulse at full wet has no dry copy at L; at 1 % it is almost all there, at the dry gain.
TEST(BlockProcessing, DryPathIsAlignedToTheLatency)
{
    for (bool fullWet : {true, false})
    {
        const float mix = fullWet ? 1.0f : 0.01f;
        ChorusEngine engine;
        prepareEngine(engine, 44100.0, 512);
        engine.setMix(mix);
        engine.reset();
        const int L = engine.latencySamples;
        juce::AudioBuffer<float> impulse(2, 1024);
        impulse.clear();
        impulse.setSample(0, 0, 1.0f);
        impulse.setSample(1, 0, 1.0f);
        engine.process(impulse);

        // The wet copy arrives no earlier than 2.8 ms after L.
        for (int ch = 0; ch < 2; ++ch)
        {
            if (fullWet)
                EXPECT_NEAR(impulse.getSample(ch, L), 0.0f, 1.0e-6f);
            else
                EXPECT_NEAR(impulse.getSample(ch, L), 0.9998766f, 1.0e-5f);
            for (int i = 0; i < L; ++i)
                ASSERT_NEAR(impulse.getSample(ch, i), 0.0f, 1.0e-6f) << i;
        }
    }
}

struct ModeSwing
{
    int mode;
    float depthMs;
};

class BlockProcessingWetDelay : public ::testing::TestWithParam<ModeSwing>
{
};

// The wet delay, read off an impulse train's echoes: it stays within 5 ms +- the mode's depth,
// uses a good part of that swing, and its main oscillator crosses the centre about twice per
// period of the mode's rate.
TEST_P(BlockProcessingWetDelay, SwingsWithinDepthAtTheModesRate)
{
    const auto c = GetParam();
    constexpr double rate = 44100.0;
    ChorusEngine engine;
    prepareEngine(engine, rate, 512);
    engine.setMode(c.mode);
    engine.setMix(1.0f);
    engine.reset();
    const int L = engine.latencySamples;
    const float modeRate = ChorusEngine::modeRateHz[static_cast<size_t>(c.mode - 1)];

    constexpr int spacing = 441; // 10 ms
    const double seconds = 2.5 / modeRate;
    auto signal = impulseTrain(static_cast<int>(rate * seconds), spacing, 0);
    processInBlocks(engine, signal, 512);

    float lowest = 100.0f, highest = 0.0f;
    int crossings = 0;
    float previous = 0.0f;
    for (int start = 0; start + L + spacing < signal.getNumSamples(); start += spacing)
    {
        int peak = start + L + 100;
        for (int i = peak; i < start + L + spacing - 10; ++i)
            if (std::abs(signal.getSample(0, i)) > std::abs(signal.getSample(0, peak)))
                peak = i;
        const float ym = std::abs(signal.getSample(0, peak - 1)), y0 = std::abs(signal.getSample(0, peak)),
                    yp = std::abs(signal.getSample(0, peak + 1));
        const float offset = 0.5f * (ym - yp) / (ym - 2.0f * y0 + yp);
        const float delayMs = static_cast<float>((peak + offset - start - L) / rate * 1000.0);
        lowest = std::min(lowest, delayMs);
        highest = std::max(highest, delayMs);
        const float centred = delayMs - 5.0f;
        if (start > 0 && (centred > 0.0f) != (previous > 0.0f))
            ++crossings;
        previous = centred;
    }
    constexpr float filterDelayMs = 0.06f; // group delay of the low-passes around the delay
    EXPECT_GE(lowest, 5.0f - c.depthMs - 0.02f);
    EXPECT_LE(highest, 5.0f + c.depthMs + filterDelayMs);
    EXPECT_GT(highest - lowest, 1.2f * c.depthMs);
    EXPECT_GE(crossings, 4);
    EXPECT_LE(crossings, 6);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlockProcessingWetDelay,
                         ::testing::Values(ModeSwing{1, 0.4f}, ModeSwing{2, 0.8f}, ModeSwing{3, 1.4f},
                                           ModeSwing{4, 2.2f}));

// The oscillators' phases after whole seconds at a steady rate follow the rate table.
TEST(BlockProcessing, PhasesAdvanceAtTheModesRates)
{
    ChorusEngine engine;
    prepareEngine(engine, 48000.0, 480);
    engine.setMode(3);
    engine.reset();
    juce::AudioBuffer<float> silence(2, 48000);
    silence.clear();
    processInBlocks(engine, silence, 480);
    const double turns[4] = {0.55, 0.55 * 1.17, 0.55 * 0.13, 0.55 * 0.1417};
    const double start[4] = {0.0, 1.5707963267948966, 0.0, 1.5707963267948966};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(std::remainder(engine.lfoPhases[k] - start[k] - 6.283185307179586 * turns[k], 6.283185307179586),
                    0.0, 1.0e-6)
            << k;
}

// A change of mix between blocks glides: with a steady input the wet path settles to nothing
// (the DC blocker), so the output is the dry level, which may move by no more than one
// smoothing step per sample.
TEST(BlockProcessing, MixAndModeChangesGlide)
{
    ChorusEngine engine;
    prepareEngine(engine, 44100.0, 512);
    engine.setMix(1.0f);
    engine.reset();
    juce::AudioBuffer<float> steady(2, 44100);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(steady.getWritePointer(ch), 0.5f, steady.getNumSamples());
    processInBlocks(engine, steady, 512);

    engine.setMix(0.01f);
    engine.setMode(4);
    const float depthBefore = engine.depthSmoothed;
    juce::AudioBuffer<float> next(2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(next.getWritePointer(ch), 0.5f, 512);
    float previous = steady.getSample(0, steady.getNumSamples() - 1);
    engine.process(next);
    const float maxStep = 0.5f * engine.smoothingCoefHost * (0.9998766f + 4.4e-8f);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_LE(std::abs(next.getSample(0, i) - previous), maxStep * 1.01f + 1.0e-4f) << i;
        previous = next.getSample(0, i);
    }
    EXPECT_LT(next.getSample(0, 511), 0.5f * 0.9998766f * 0.5f); // still far from the new level
    // The depth glides too: one block covers 1 - (1 - c)^2048 of the way.
    const float covered = (engine.depthSmoothed - depthBefore) / (engine.depthTarget - depthBefore);
    EXPECT_NEAR(covered, 1.0 - std::pow(1.0 - engine.smoothingCoefOversampled, 2048.0), 1.0e-3);
}

// Off and on again: the voice resumes from where it froze, as if the bypassed blocks had not
// happened to it (only the tiny dry copy at full wet tells the two apart), with no crossfade.
TEST(BlockProcessing, SwitchingOnResumesFromTheFrozenWetState)
{
    ChorusEngine interrupted, continuous;
    for (auto* e : {&interrupted, &continuous})
    {
        prepareEngine(*e, 48000.0, 512);
        e->setMode(3);
        e->setMix(1.0f);
        e->reset();
    }
    auto before = makeTestSignal(48000.0, 3 * 512, 4);
    auto beforeTwin = before;
    processInBlocks(interrupted, before, 512);
    processInBlocks(continuous, beforeTwin, 512);

    interrupted.bypassed = true;
    const auto phases = interrupted.lfoPhases;
    const float wet = interrupted.wetGainSmoothed;
    const float envelope = interrupted.compressorEnvelopes[0].envelope;
    auto during = makeTestSignal(48000.0, 2 * 512, 5);
    processInBlocks(interrupted, during, 512);
    EXPECT_EQ(interrupted.lfoPhases, phases);
    EXPECT_EQ(interrupted.wetGainSmoothed, wet);
    EXPECT_EQ(interrupted.compressorEnvelopes[0].envelope, envelope);

    interrupted.bypassed = false;
    auto after = makeTestSignal(48000.0, 2 * 512, 6);
    auto afterTwin = after;
    processInBlocks(interrupted, after, 512);
    processInBlocks(continuous, afterTwin, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < after.getNumSamples(); ++i)
            ASSERT_NEAR(after.getSample(ch, i), afterTwin.getSample(ch, i), 1.0e-6f) << i;
    EXPECT_GT(std::abs(after.getSample(0, 0)), 1.0e-4f); // the frozen wet material plays at once
}
