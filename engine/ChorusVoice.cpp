#include "ChorusEngine.h"

#include "VoiceMath.h"

namespace
{
constexpr double twoPi = 6.283185307179586;

// Rates of the other oscillators relative to the left main one.
constexpr double rightMainRatio = 1.17;
constexpr double leftSlowRatio = 0.13;
constexpr double rightSlowRatio = 0.1417;

constexpr float mainWeight = 0.850000024f;
constexpr float slowWeight = 0.150000006f;
constexpr float shelfAmount = 0.20000005f; // 1.2f - 1.0f: +1.58 dB at DC

inline void advancePhase(double& phase, double increment) noexcept
{
    phase += increment;
    if (phase >= twoPi)
        phase -= twoPi;
}

// One channel's filters and followers, held in locals for the length of a chunk: the output
// samples are written through a float pointer, which the compiler must otherwise assume may
// alias any of the engine's float fields and reload them all after every store.
struct ChannelState
{
    EnvelopeFollower compressor;
    OnePoleLowpass pre;
    OnePoleLowpass post1;
    OnePoleLowpass post2;
    EnvelopeFollower expander;
    OnePoleLowpass shelf;
    DcBlocker dc;
};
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

    if (upsampled.getNumChannels() >= 2 && numOversampled > 0)
    {
        float* const samples[2] = {upsampled.getChannelPointer(0), upsampled.getChannelPointer(1)};
        const double w = twoPi / oversampledRate;

        ChannelState channels[2];
        for (size_t ch = 0; ch < 2; ++ch)
            channels[ch] = {compressorEnvelopes[ch], preLowpass[ch],        postLowpass1[ch], postLowpass2[ch],
                            expanderEnvelopes[ch],   shelfLowpass[ch],      dcBlockers[ch]};

        auto phases = lfoPhases;
        float depth = depthSmoothed;
        float wetGain = wetGainSmoothed;
        float rate = rateSmoothed;
        const float depthGoal = depthTarget;
        const float wetGainGoal = wetGainTarget;
        const float rateGoal = rateTarget;
        const float coef = smoothingCoefOversampled;
        const float baseDelay = baseDelaySamples;

        for (size_t i = 0; i < numOversampled; ++i)
        {
            // Smoothing happens before use, so the first sample of a chunk already moves.
            depth = depth + (depthGoal - depth) * coef;
            wetGain = wetGain + (wetGainGoal - wetGain) * coef;
            rate = rate + (rateGoal - rate) * coef;

            const double inc = static_cast<double>(rate) * w; // radians per oversampled sample

            const float delays[2] = {
                baseDelay + depth * (mainWeight * sinAsFloat(phases[0]) + slowWeight * sinAsFloat(phases[2])),
                baseDelay + depth * (mainWeight * sinAsFloat(phases[1]) + slowWeight * sinAsFloat(phases[3])),
            };

            // Unrolled, so that each channel's states live in registers and the two channels'
            // independent chains interleave.
#pragma GCC unroll 2
            for (size_t ch = 0; ch < 2; ++ch)
            {
                auto& state = channels[ch];
                const float x = samples[ch][i];

                const float g = compressorGain(state.compressor.process(x));
                const float s = saturate(x) * g; // the compressor acts on the saturator's output
                const float pre = state.pre.process(s);

                wetDelay.pushSample(static_cast<int>(ch), pre);
                const float v = wetDelay.popSample(static_cast<int>(ch), delays[ch]);

                const float p2 = state.post2.process(state.post1.process(v));
                const float z = p2 * expanderGain(state.expander.process(p2));

                const float sh = state.shelf.process(z);
                const float u = z + shelfAmount * sh;

                samples[ch][i] = state.dc.process(u) * wetGain;
            }

            advancePhase(phases[0], inc);
            advancePhase(phases[1], inc * rightMainRatio);
            advancePhase(phases[2], inc * leftSlowRatio);
            advancePhase(phases[3], inc * rightSlowRatio);
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            compressorEnvelopes[ch] = channels[ch].compressor;
            preLowpass[ch] = channels[ch].pre;
            postLowpass1[ch] = channels[ch].post1;
            postLowpass2[ch] = channels[ch].post2;
            expanderEnvelopes[ch] = channels[ch].expander;
            shelfLowpass[ch] = channels[ch].shelf;
            dcBlockers[ch] = channels[ch].dc;
        }
        lfoPhases = phases;
        depthSmoothed = depth;
        wetGainSmoothed = wetGain;
        rateSmoothed = rate;
    }

    oversampler->processSamplesDown(block);

    // Both channels follow the same dry-gain ramp from the stored value; the value kept is the
    // one reached at the chunk's last sample.
    const auto dryDelaySamples = static_cast<float>(latencySamples);
    const float dryGainGoal = dryGainTarget;
    const float hostCoef = smoothingCoefHost;
    float g = dryGainSmoothed;
    for (int ch = 0; ch < 2; ++ch)
    {
        g = dryGainSmoothed;
        const float* dry = dryScratch.getReadPointer(ch);
        float* out = chunk.getWritePointer(ch);
        for (int j = 0; j < length; ++j)
        {
            g = g + (dryGainGoal - g) * hostCoef;
            dryDelay.pushSample(ch, dry[j]);
            const float d = dryDelay.popSample(ch, dryDelaySamples);
            out[j] = d * g + out[j];
        }
    }
    dryGainSmoothed = g;
}
