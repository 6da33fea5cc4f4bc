/*
 * Prepares, resets and retargets the chorus engine. prepare derives every rate-dependent
 * coefficient, delay length and scratch size from the host spec, then snaps the smoothed values to
 * their targets and clears all running state through reset. setMode and setMix only move targets,
 * which the voice's smoothers then follow. prepare must come before any processing, because
 * updateModeTargets scales depths by oversampledRate and the voice reads the coefficients set
 * here.
 */
#include "ChorusEngine.h"

#include "VoiceMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double halfPi = 1.5707963267948966;
} // namespace

void ChorusEngine::prepare(const juce::dsp::ProcessSpec& spec)
{
    preparationComplete = false;

    sampleRate = spec.sampleRate;
    maxChunkSize = std::max(1, static_cast<int>(spec.maximumBlockSize));
    oversamplingFactor = 4;
    // This must be set before updateModeTargets runs below, because that converts each mode's
    // milliseconds into oversampled samples at this rate.
    oversampledRate = sampleRate * 4.0;

    // Everything that holds a chunk is sized for maxChunkSize rather than the block size as
    // passed: a host that prepares with 0 (or a size that reads negative) still sends blocks,
    // and those arrive as one-sample chunks that must fit without allocating.
    const auto chunkCapacity = static_cast<juce::uint32>(maxChunkSize);

    // Two 2x stages; the new oversampler is built completely before it replaces the old one.
    auto newOversampler = std::make_unique<HalfBandOversampler>();
    oversampler = std::move(newOversampler);
    oversampler->initProcessing(static_cast<size_t>(chunkCapacity));

    // The rounded value is also the dry path's delay, which keeps the dry and wet signals aligned
    // in host samples.
    latencySamples = static_cast<int>(std::lroundf(oversampler->getLatencyInSamples()));

    wetDelay.prepare({oversampledRate, chunkCapacity * static_cast<juce::uint32>(oversamplingFactor), 2});
    // At 176.4 kHz this is 3528 samples, above the largest voice delay: 882 base plus 388 of depth
    // at mode 4.
    wetDelay.setMaximumDelayInSamples(static_cast<int>(oversampledRate * 0.02)); // 20 ms

    dryDelay.prepare({sampleRate, chunkCapacity, 2});
    // The line holds at least the latency plus four samples, and never less than one sample.
    dryDelay.setMaximumDelayInSamples(std::max(latencySamples + 4, 1));
    dryDelay.setDelay(static_cast<float>(latencySamples));

    const double fs = oversampledRate;
    for (auto& f : preLowpass)
        f.coef = static_cast<float>(1.0 - std::exp(-69115.03837897544 / fs)); // 11 kHz
    for (size_t ch = 0; ch < 2; ++ch)
    {
        postLowpass1[ch].coef = static_cast<float>(1.0 - std::exp(-56548.66776461628 / fs)); // 9 kHz
        postLowpass2[ch].coef = static_cast<float>(1.0 - std::exp(-56548.66776461628 / fs));
    }
    for (auto& f : shelfLowpass)
        f.coef = static_cast<float>(1.0 - std::exp(-1570.7963267948965 / fs)); // 250 Hz
    for (auto* followers : {&compressorEnvelopes, &expanderEnvelopes})
        for (auto& e : *followers)
        {
            e.attackCoef = static_cast<float>(std::exp(-1.0 / (fs * 0.001))); // 1 ms
            e.releaseCoef = static_cast<float>(std::exp(-1.0 / (fs * 0.06))); // 60 ms
        }
    // At 176.4 kHz this gives 882 samples, so base minus the deepest mode's 388 samples of depth
    // stays above zero.
    baseDelaySamples = static_cast<float>(fs * 5.0 / 1000); // 5 ms
    smoothingCoefOversampled = static_cast<float>(1.0 - std::exp(-1.0 / (fs * 0.02)));
    smoothingCoefHost = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.02)));

    dryScratch.setSize(2, static_cast<int>(chunkCapacity), false, false, true);

    // Targets first, then the smoothed copies snap to them, so the first chunk after prepare does
    // not glide from stale values.
    updateModeTargets();
    depthSmoothed = depthTarget;
    wetGainSmoothed = wetGainTarget;
    dryGainSmoothed = dryGainTarget;
    rateSmoothed = rateTarget;

    reset();
    preparationComplete = true;
}

void ChorusEngine::reset()
{
    if (oversampler != nullptr)
        oversampler->reset();

    wetDelay.reset();
    dryDelay.reset();

    lfoPhases = {0.0, halfPi, 0.0, halfPi};

    depthSmoothed = depthTarget;
    wetGainSmoothed = wetGainTarget;
    dryGainSmoothed = dryGainTarget;
    rateSmoothed = rateTarget;

    for (auto* filters : {&preLowpass, &postLowpass1, &postLowpass2, &shelfLowpass})
        for (auto& f : *filters)
            f.state = 0.0f;
    for (auto& d : dcBlockers)
        d = DcBlocker{};
    for (auto* followers : {&compressorEnvelopes, &expanderEnvelopes})
        for (auto& e : *followers)
            e.envelope = 0.0f;
}

void ChorusEngine::setMode(int newModeNumber)
{
    // Keeps the index in updateModeTargets inside the four-entry tables.
    modeNumber = std::clamp(newModeNumber, 1, 4);
    updateModeTargets();
}

void ChorusEngine::updateModeTargets()
{
    const auto index = static_cast<size_t>(modeNumber - 1);
    // Mode 2 at 176.4 kHz: 0.8 ms × 176400 / 1000 = 141.12 oversampled samples of depth.
    depthTarget = static_cast<float>(static_cast<double>(modeDepthMs[index]) * oversampledRate / 1000);
    rateTarget = modeRateHz[index];
}

void ChorusEngine::setMix(float mixFraction)
{
    // A NaN fraction fails the first test, and std::min(1.0f, NaN) returns 1, so NaN gives a fully
    // wet mix.
    const float m = mixFraction < 0.0f ? 0.0f : std::min(1.0f, mixFraction);
    const float angle = m * 1.5707964f;
    // The dry and wet gains follow a quarter circle, so their squares always sum to 1: a mix of 0
    // is all dry and 1 is all wet.
    dryGainTarget = std::cos(angle);
    wetGainTarget = std::sin(angle);
}
