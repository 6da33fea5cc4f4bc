#include "ChorusEngine.h"

#include "VoiceMath.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Rates of the other oscillators relative to the left main one.
constexpr double rightMainRatio = 1.17;
constexpr double leftSlowRatio = 0.13;
constexpr double rightSlowRatio = 0.1417;

constexpr float mainWeight = 0.850000024f;
constexpr float slowWeight = 0.150000006f;
constexpr float compressorExponent = -0.5f;
constexpr float expanderExponent = 1.0f;
constexpr float shelfAmount = 0.20000005f; // 1.2f - 1.0f: +1.58 dB at DC

inline void advancePhase(double& phase, double increment) noexcept
{
    phase += increment;
    if (phase >= twoPi)
        phase -= twoPi;
}
} // namespace

void ChorusEngine::processChunk(juce::AudioBuffer<float>& chunk)
{
    const int length = chunk.getNumSamples();

    // The last chunk of a block is often shorter; the storage reserved by prepare covers every
    // chunk, so this re-lays the buffer out without allocating.
    if (dryScratch.getNumChannels() != 2 || dryScratch.getNumSamples() != length)
        dryScratch.setSize(2, length, false, false, true);
    dryScratch.copyFrom(0, 0, chunk, 0, 0, length);
    dryScratch.copyFrom(1, 0, chunk, 1, 0, length);

    juce::dsp::AudioBlock<float> block(chunk);
    auto upsampled = oversampler->processSamplesUp(block);
    const auto numOversampled = upsampled.getNumSamples();

    if (upsampled.getNumChannels() >= 2)
    {
        float* const samples[2] = {upsampled.getChannelPointer(0), upsampled.getChannelPointer(1)};
        const double w = twoPi / oversampledRate;

        for (size_t i = 0; i < numOversampled; ++i)
        {
            // Smoothing happens before use, so the first sample of a chunk already moves.
            depthSmoothed = depthSmoothed + (depthTarget - depthSmoothed) * smoothingCoefOversampled;
            wetGainSmoothed = wetGainSmoothed + (wetGainTarget - wetGainSmoothed) * smoothingCoefOversampled;
            rateSmoothed = rateSmoothed + (rateTarget - rateSmoothed) * smoothingCoefOversampled;

            const double inc = static_cast<double>(rateSmoothed) * w; // radians per oversampled sample

            const float delays[2] = {
                baseDelaySamples + depthSmoothed * (mainWeight * static_cast<float>(std::sin(lfoPhases[0]))
                                                    + slowWeight * static_cast<float>(std::sin(lfoPhases[2]))),
                baseDelaySamples + depthSmoothed * (mainWeight * static_cast<float>(std::sin(lfoPhases[1]))
                                                    + slowWeight * static_cast<float>(std::sin(lfoPhases[3]))),
            };

            for (size_t ch = 0; ch < 2; ++ch)
            {
                const auto channel = static_cast<int>(ch);
                const float x = samples[ch][i];

                const float g = companderGain(compressorEnvelopes[ch].process(x), compressorExponent);
                const float s = saturate(x) * g; // the compressor acts on the saturator's output
                const float pre = preLowpass[ch].process(s);

                wetDelay.pushSample(channel, pre);
                const float v = wetDelay.popSample(channel, delays[ch]);

                const float p2 = postLowpass2[ch].process(postLowpass1[ch].process(v));
                const float h = companderGain(expanderEnvelopes[ch].process(p2), expanderExponent);
                const float z = p2 * h;

                const float sh = shelfLowpass[ch].process(z);
                const float u = z + shelfAmount * sh;

                samples[ch][i] = dcBlockers[ch].process(u) * wetGainSmoothed;
            }

            advancePhase(lfoPhases[0], inc);
            advancePhase(lfoPhases[1], inc * rightMainRatio);
            advancePhase(lfoPhases[2], inc * leftSlowRatio);
            advancePhase(lfoPhases[3], inc * rightSlowRatio);
        }
    }

    oversampler->processSamplesDown(block);

    // Both channels follow the same dry-gain ramp from the stored value; the value kept is the
    // one reached at the chunk's last sample.
    const auto dryDelaySamples = static_cast<float>(latencySamples);
    float g = dryGainSmoothed;
    for (int ch = 0; ch < 2; ++ch)
    {
        g = dryGainSmoothed;
        const float* dry = dryScratch.getReadPointer(ch);
        float* out = chunk.getWritePointer(ch);
        for (int j = 0; j < length; ++j)
        {
            g = g + (dryGainTarget - g) * smoothingCoefHost;
            dryDelay.pushSample(ch, dry[j]);
            const float d = dryDelay.popSample(ch, dryDelaySamples);
            out[j] = d * g + out[j];
        }
    }
    dryGainSmoothed = g;
}
