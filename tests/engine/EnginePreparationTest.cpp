/*
 * Checks the chorus engine's state before and after prepare, setMode, setMix and reset, reading
 * its fields directly and mostly comparing them exactly with fixed floats. prepare derives rates,
 * delay sizes and filter coefficients from the host rate, applies the current mode's depth and
 * rate, and snaps smoothed values to their targets. setMode and setMix move only targets. reset
 * clears running state but keeps what prepare derived. The helpers visit every one-pole lowpass
 * and every envelope follower, so one check covers all of them.
 */
#include "engine/ChorusEngine.h"

#include <gtest/gtest.h>

namespace
{
constexpr double halfPi = 1.5707963267948966;

void prepare(ChorusEngine& engine, double sampleRate, juce::uint32 blockSize)
{
    // Every engine here is prepared for two channels, and the block size becomes the engine's
    // maximum chunk size.
    engine.prepare({sampleRate, blockSize, 2});
}

template <typename Fn>
void forEachLowpass(ChorusEngine& engine, Fn&& fn)
{
    // Covers the four lowpass arrays, each indexed by channel, so adding a filter array to the
    // engine means extending this list.
    for (auto* filters : {&engine.preLowpass, &engine.postLowpass1, &engine.postLowpass2, &engine.shelfLowpass})
        for (auto& f : *filters)
            fn(f);
}

template <typename Fn>
void forEachFollower(ChorusEngine& engine, Fn&& fn)
{
    for (auto* followers : {&engine.compressorEnvelopes, &engine.expanderEnvelopes})
        for (auto& e : *followers)
            fn(e);
}
} // namespace

TEST(ChorusEngineDefaults, FreshEngineHoldsTheConstructedState)
{
    ChorusEngine engine;
    EXPECT_EQ(engine.modeNumber, 2);
    EXPECT_FALSE(engine.bypassed);
    EXPECT_EQ(engine.oversampler, nullptr);
    EXPECT_EQ(engine.sampleRate, 44100.0);
    EXPECT_EQ(engine.maxChunkSize, 512);
    // Before any prepare, the oversampled rate is four times the default host rate: 44100 × 4 =
    // 176400.
    EXPECT_EQ(engine.oversampledRate, 176400.0);
    EXPECT_EQ(engine.oversamplingFactor, 4);
    EXPECT_EQ(engine.latencySamples, 0);
    // Both gains start at the equal-power midpoint, cos(π/4) ≈ 0.70710677, the same value
    // setMix(0.5) gives.
    for (float gain : {engine.wetGainSmoothed, engine.wetGainTarget, engine.dryGainSmoothed, engine.dryGainTarget})
        EXPECT_EQ(gain, 0.70710677f);
    EXPECT_EQ(engine.rateSmoothed, 0.5f);
    EXPECT_EQ(engine.rateTarget, 0.5f);
    EXPECT_EQ(engine.depthSmoothed, 0.0f);
    EXPECT_EQ(engine.depthTarget, 0.0f);
    // Phases 0 and 2 drive the left delay and phases 1 and 3 the right one, and the right pair
    // starts a quarter cycle ahead.
    EXPECT_EQ(engine.lfoPhases[0], 0.0);
    EXPECT_EQ(engine.lfoPhases[1], halfPi);
    EXPECT_EQ(engine.lfoPhases[2], 0.0);
    EXPECT_EQ(engine.lfoPhases[3], halfPi);
    // Before prepare every coefficient is 1, since only prepare computes the real ones.
    forEachLowpass(engine, [](auto& f) { EXPECT_EQ(f.coef, 1.0f); });
    forEachFollower(engine, [](auto& e) {
        EXPECT_EQ(e.attackCoef, 0.0f);
        EXPECT_EQ(e.releaseCoef, 0.0f);
    });
    EXPECT_EQ(engine.smoothingCoefOversampled, 0.0f);
    EXPECT_EQ(engine.smoothingCoefHost, 0.0f);
    EXPECT_EQ(engine.dryScratch.getNumChannels(), 0);
    EXPECT_EQ(engine.dryScratch.getNumSamples(), 0);
}

TEST(ChorusEnginePrepare, At44100WithBlocksOf512)
{
    ChorusEngine engine;
    prepare(engine, 44100.0, 512);

    EXPECT_EQ(engine.oversampledRate, 176400.0);
    EXPECT_EQ(engine.maxChunkSize, 512);
    ASSERT_NE(engine.oversampler, nullptr);
    EXPECT_EQ(engine.latencySamples, static_cast<int>(std::lroundf(engine.oversampler->getLatencyInSamples())));
    EXPECT_GT(engine.latencySamples, 0);
    // The wet delay holds 20 ms at the oversampled rate: 176400 × 0.02 = 3528 samples.
    EXPECT_EQ(engine.wetDelay.getMaximumDelayInSamples(), 3528);
    // The dry path is delayed by the oversampler's rounded latency so that it lines up with the
    // wet path, and its maximum allows four samples beyond that.
    EXPECT_EQ(engine.dryDelay.getMaximumDelayInSamples(), engine.latencySamples + 4);
    EXPECT_EQ(engine.dryDelay.getDelay(), static_cast<float>(engine.latencySamples));
    // The base delay is 5 ms at 176.4 samples per ms, which gives 882. prepare also applies the
    // default mode 2, a depth of 0.8 ms (176.4 × 0.8 = 141.12) and a rate of 0.4, and snaps the
    // smoothed values to them.
    EXPECT_EQ(engine.baseDelaySamples, 882.0f);
    EXPECT_EQ(engine.depthTarget, 141.12f);
    EXPECT_EQ(engine.depthSmoothed, 141.12f);
    EXPECT_EQ(engine.rateTarget, 0.4f);
    EXPECT_EQ(engine.rateSmoothed, 0.4f);
    EXPECT_EQ(engine.dryScratch.getNumChannels(), 2);
    EXPECT_EQ(engine.dryScratch.getNumSamples(), 512);

    // Coefficients as stored floats, compared exactly.
    for (auto& f : engine.preLowpass)
        EXPECT_EQ(f.coef, 0.32416654f);
    for (auto* filters : {&engine.postLowpass1, &engine.postLowpass2})
        for (auto& f : *filters)
            EXPECT_EQ(f.coef, 0.27426523f);
    for (auto& f : engine.shelfLowpass)
        EXPECT_EQ(f.coef, 0.008865211f);
    // The compressor and expander followers share one attack and release setting, which the next
    // test ties to 1 ms and 60 ms.
    forEachFollower(engine, [](auto& e) {
        EXPECT_EQ(e.attackCoef, 0.9943471f);
        EXPECT_EQ(e.releaseCoef, 0.9999055f);
    });
    EXPECT_EQ(engine.smoothingCoefOversampled, 0.00028340655f);
    EXPECT_EQ(engine.smoothingCoefHost, 0.0011331444f);
}

// Ties the stored coefficients to the filter setters at the oversampled rate: 11 kHz for the pre
// lowpass, 9 kHz for the second post lowpass and 250 Hz for the shelf lowpass. A change in a
// setter or in the engine's cutoffs then shows up here, not only as a mismatch of bare floats
// above.
TEST(ChorusEnginePrepare, CoefficientsMatchTheFilterSetters)
{
    ChorusEngine engine;
    prepare(engine, 44100.0, 512);
    const double fs = engine.oversampledRate;

    OnePoleLowpass lp;
    for (auto [cutoff, expected] : {std::pair{11000.0, engine.preLowpass[1].coef},
                                    std::pair{9000.0, engine.postLowpass2[1].coef},
                                    std::pair{250.0, engine.shelfLowpass[0].coef}})
    {
        lp.setCutoff(cutoff, fs);
        EXPECT_EQ(lp.coef, expected) << cutoff << " Hz";
    }

    EnvelopeFollower follower;
    follower.setTimes(0.001, 0.06, fs);
    EXPECT_EQ(follower.attackCoef, engine.expanderEnvelopes[1].attackCoef);
    EXPECT_EQ(follower.releaseCoef, engine.expanderEnvelopes[1].releaseCoef);
}

// At 48000 every derived size scales with the fourfold rate of 192000, so 20 ms is 3840 samples
// and 5 ms is 960.
TEST(ChorusEnginePrepare, At48000)
{
    ChorusEngine engine;
    prepare(engine, 48000.0, 512);
    EXPECT_EQ(engine.oversampledRate, 192000.0);
    EXPECT_EQ(engine.wetDelay.getMaximumDelayInSamples(), 3840);
    EXPECT_EQ(engine.baseDelaySamples, 960.0f);
}

struct DepthCase
{
    int mode;
    float depth;
    float rate;
};

class ChorusEngineModeDepths : public ::testing::TestWithParam<DepthCase>
{
};

// Each mode turns a depth in milliseconds into oversampled samples at 176.4 per ms: modes 1 to 4
// give 0.4, 0.8, 1.4 and 2.2 ms, with rates from 0.25 to 0.8.
TEST_P(ChorusEngineModeDepths, At44100)
{
    ChorusEngine engine;
    prepare(engine, 44100.0, 512);
    const auto c = GetParam();
    engine.setMode(c.mode);
    EXPECT_EQ(engine.depthTarget, c.depth);
    EXPECT_EQ(engine.rateTarget, c.rate);
}

// Mode 3 is not 246.96: 1.4 is stored as the float 1.39999998.
INSTANTIATE_TEST_SUITE_P(Modes, ChorusEngineModeDepths,
                         ::testing::Values(DepthCase{1, 70.56f, 0.25f}, DepthCase{2, 141.12f, 0.4f},
                                           DepthCase{3, 246.95999f, 0.55f}, DepthCase{4, 388.08002f, 0.8f}));

// A block size of zero, or one that turns negative as an int, is raised to a one-sample chunk, and
// the oversampler is still built.
TEST(ChorusEnginePrepare, BlockSizeBelowOneGivesOneSampleChunks)
{
    for (juce::uint32 blockSize : {0u, 0xffffffffu}) // 0, and a size that reads as -1
    {
        ChorusEngine engine;
        prepare(engine, 44100.0, blockSize);
        EXPECT_EQ(engine.maxChunkSize, 1);
        EXPECT_EQ(engine.dryScratch.getNumSamples(), 1);
        ASSERT_NE(engine.oversampler, nullptr);
    }
}

// A second prepare keeps mode 4 and mix 0.01 but recomputes the depth for the new rate and snaps
// the smoothed values. It also clears the phases, filter state and envelopes that were set before
// it.
TEST(ChorusEnginePrepare, SecondPrepareAtAnotherRateKeepsModeAndMix)
{
    ChorusEngine engine;
    prepare(engine, 44100.0, 512);
    engine.setMode(4);
    engine.setMix(0.01f);
    engine.lfoPhases[0] = 1.0;
    engine.preLowpass[0].state = 0.5f;
    engine.compressorEnvelopes[1].envelope = 0.25f;

    prepare(engine, 48000.0, 256);
    EXPECT_EQ(engine.modeNumber, 4);
    EXPECT_EQ(engine.dryGainTarget, 0.9998766f);
    EXPECT_EQ(engine.wetGainTarget, 0.015707318f);
    EXPECT_EQ(engine.dryGainSmoothed, engine.dryGainTarget);
    // At the new rate, 2.2 ms at 192 samples per ms is 422.4 samples.
    EXPECT_EQ(engine.depthTarget, static_cast<float>(2.2f * 192000.0 / 1000));
    EXPECT_EQ(engine.depthSmoothed, engine.depthTarget);
    EXPECT_EQ(engine.baseDelaySamples, 960.0f);
    EXPECT_EQ(engine.maxChunkSize, 256);
    EXPECT_EQ(engine.lfoPhases[0], 0.0);
    EXPECT_EQ(engine.preLowpass[0].state, 0.0f);
    EXPECT_EQ(engine.compressorEnvelopes[1].envelope, 0.0f);
}

// Modes are clamped to 1 through 4, so 0 and -7 become 1 and 5 becomes 4. The smoothed depth and
// rate stay where they were, and processing then moves them toward the new targets.
TEST(ChorusEngineSetMode, ClampsAndMovesOnlyTheTargets)
{
    ChorusEngine engine;
    prepare(engine, 44100.0, 512);
    for (auto [requested, expected] : {std::pair{0, 1}, std::pair{5, 4}, std::pair{-7, 1}, std::pair{3, 3}})
    {
        const float depthBefore = engine.depthSmoothed;
        const float rateBefore = engine.rateSmoothed;
        engine.setMode(requested);
        EXPECT_EQ(engine.modeNumber, expected) << requested;
        EXPECT_EQ(engine.depthSmoothed, depthBefore);
        EXPECT_EQ(engine.rateSmoothed, rateBefore);
    }
}

struct MixCase
{
    float mix;
    float dry;
    float wet;
};

class ChorusEngineSetMix : public ::testing::TestWithParam<MixCase>
{
};

// setMix needs no prepare. After clamping mix to 0..1, dry is cos(mix·π/2) and wet is
// sin(mix·π/2). For example, mix 0.01 gives an angle of about 0.0157, so wet is 0.015707 and dry
// 0.99988, while -0.2 and 3 clamp to the ends.
TEST_P(ChorusEngineSetMix, EqualPowerTargets)
{
    ChorusEngine engine;
    const auto c = GetParam();
    engine.setMix(c.mix);
    EXPECT_EQ(engine.dryGainTarget, c.dry) << c.mix;
    EXPECT_EQ(engine.wetGainTarget, c.wet) << c.mix;
    EXPECT_EQ(engine.dryGainSmoothed, 0.70710677f); // only the targets move
}

// At full mix the dry gain is the cosine of the float nearest pi/2: tiny and negative, not 0.
INSTANTIATE_TEST_SUITE_P(Mixes, ChorusEngineSetMix,
                         ::testing::Values(MixCase{0.5f, 0.70710677f, 0.70710677f}, MixCase{0.0f, 1.0f, 0.0f},
                                           MixCase{1.0f, std::cos(1.5707964f), 1.0f},
                                           MixCase{-0.2f, 1.0f, 0.0f}, MixCase{3.0f, std::cos(1.5707964f), 1.0f},
                                           MixCase{0.01f, 0.9998766f, 0.015707318f}));

// Full mix leaves about -4.37e-8 of inverted dry signal, so a check for exactly zero would fail.
TEST(ChorusEngineSetMix, FullMixDryGainIsTinyNegative)
{
    ChorusEngine engine;
    engine.setMix(1.0f);
    EXPECT_LT(engine.dryGainTarget, 0.0f);
    EXPECT_NEAR(engine.dryGainTarget, -4.371139e-8f, 1e-13f);
}

// reset restores the starting phases and zeroes filter, envelope and DC blocker state. It also
// snaps every smoothed value to its target, but leaves the latency and coefficients computed by
// prepare untouched.
TEST(ChorusEngineReset, ClearsRunningStateOnly)
{
    ChorusEngine engine;
    prepare(engine, 44100.0, 512);
    const int latency = engine.latencySamples;
    const float preCoef = engine.preLowpass[0].coef;
    engine.lfoPhases = {1.0, 2.0, 3.0, 4.0};
    forEachLowpass(engine, [](auto& f) { f.state = 0.3f; });
    forEachFollower(engine, [](auto& e) { e.envelope = 0.3f; });
    for (auto& d : engine.dcBlockers)
        d = {0.1f, 0.2f};
    engine.depthSmoothed = 5.0f;
    engine.wetGainSmoothed = 0.1f;
    engine.dryGainSmoothed = 0.1f;
    engine.rateSmoothed = 3.0f;

    engine.reset();

    EXPECT_EQ(engine.lfoPhases[0], 0.0);
    EXPECT_EQ(engine.lfoPhases[1], halfPi);
    EXPECT_EQ(engine.lfoPhases[2], 0.0);
    EXPECT_EQ(engine.lfoPhases[3], halfPi);
    forEachLowpass(engine, [](auto& f) { EXPECT_EQ(f.state, 0.0f); });
    forEachFollower(engine, [](auto& e) { EXPECT_EQ(e.envelope, 0.0f); });
    for (auto& d : engine.dcBlockers)
    {
        EXPECT_EQ(d.x1, 0.0f);
        EXPECT_EQ(d.y1, 0.0f);
    }
    EXPECT_EQ(engine.depthSmoothed, engine.depthTarget);
    EXPECT_EQ(engine.wetGainSmoothed, engine.wetGainTarget);
    EXPECT_EQ(engine.dryGainSmoothed, engine.dryGainTarget);
    EXPECT_EQ(engine.rateSmoothed, engine.rateTarget);
    EXPECT_EQ(engine.latencySamples, latency);
    EXPECT_EQ(engine.preLowpass[0].coef, preCoef);
}

// reset has to cope with there being no oversampler yet.
TEST(ChorusEngineReset, BeforeAnyPrepareDoesNotFail)
{
    ChorusEngine engine;
    engine.reset();
    EXPECT_EQ(engine.oversampler, nullptr);
    EXPECT_EQ(engine.lfoPhases[1], halfPi);
}
