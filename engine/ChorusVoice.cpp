#include "ChorusEngine.h"

#include "LaneFilters.h"
#include "VoiceMath.h"

#include <algorithm>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Rates of the oscillators relative to the left main one: the main pair, then the slow pair.
const DoubleLanes mainRatios{1.0, 1.17};
const DoubleLanes slowRatios{0.13, 0.1417};

constexpr float mainWeight = 0.850000024f;
constexpr float slowWeight = 0.150000006f;
constexpr float shelfAmount = 0.20000005f; // 1.2f - 1.0f: +1.58 dB at DC

inline DoubleLanes advancePhases(DoubleLanes phases, DoubleLanes increments) noexcept
{
    phases += increments;
    return selectLanes(phases >= twoPi, phases - twoPi, phases);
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

    if (upsampled.getNumChannels() >= 2 && numOversampled > 0)
    {
        float* const left = upsampled.getChannelPointer(0);
        float* const right = upsampled.getChannelPointer(1);
        const double w = twoPi / oversampledRate;

        // Held in locals for the length of the chunk: the output samples are written through a
        // float pointer, which the compiler must otherwise assume may alias any of the engine's
        // float fields and reload them all after every store.
        LaneFollower compressor(compressorEnvelopes[0], compressorEnvelopes[1]);
        LaneLowpass pre(preLowpass[0], preLowpass[1]);
        LaneLowpass post1(postLowpass1[0], postLowpass1[1]);
        LaneLowpass post2(postLowpass2[0], postLowpass2[1]);
        LaneFollower expander(expanderEnvelopes[0], expanderEnvelopes[1]);
        LaneLowpass shelf(shelfLowpass[0], shelfLowpass[1]);
        LaneDcBlocker dc(dcBlockers[0], dcBlockers[1]);

        DoubleLanes mainPhases{lfoPhases[0], lfoPhases[1]};
        DoubleLanes slowPhases{lfoPhases[2], lfoPhases[3]};
        float depth = depthSmoothed;
        float wetGain = wetGainSmoothed;
        float rate = rateSmoothed;
        const float depthGoal = depthTarget;
        const float wetGainGoal = wetGainTarget;
        const float rateGoal = rateTarget;
        const float coef = smoothingCoefOversampled;
        const Lanes baseDelay = splatLanes(baseDelaySamples);

        // The voice runs in short stretches of three passes each. The oscillators and smoothers do
        // not depend on the audio, and the compressor and saturator do not depend on the delay,
        // so each pass is a loop whose iterations the processor can overlap; one loop doing
        // everything per sample would wait on one long chain of dependent operations instead.
        // Every sample still sees exactly the operations, in the order, of a single loop.
        constexpr size_t stretch = 64;
        Lanes delays[stretch];
        float wetGains[stretch];
        Lanes delayInputs[stretch];
        // Per oscillator (main left, main right, slow left, slow right), a stretch of phases and
        // then of their sines.
        alignas(64) double phases[4 * stretch];
        alignas(64) float sines[4 * stretch];

        for (size_t start = 0; start < numOversampled; start += stretch)
        {
            const size_t count = std::min(stretch, numOversampled - start);

            for (size_t j = 0; j < count; ++j)
            {
                // Smoothing happens before use, so the first sample of a chunk already moves.
                depth = depth + (depthGoal - depth) * coef;
                wetGain = wetGain + (wetGainGoal - wetGain) * coef;
                rate = rate + (rateGoal - rate) * coef;
                wetGains[j] = wetGain;
                delays[j] = splatLanes(depth); // becomes the delay once the sines are known

                phases[j] = mainPhases[0];
                phases[stretch + j] = mainPhases[1];
                phases[2 * stretch + j] = slowPhases[0];
                phases[3 * stretch + j] = slowPhases[1];

                const double inc = static_cast<double>(rate) * w; // radians per oversampled sample
                mainPhases = advancePhases(mainPhases, inc * mainRatios);
                slowPhases = advancePhases(slowPhases, inc * slowRatios);
            }

            // The sines come in fours; a short stretch is padded with a harmless phase.
            const size_t evaluated = (count + 3) / 4 * 4;
            for (size_t oscillator = 0; oscillator < 4; ++oscillator)
            {
                double* row = phases + oscillator * stretch;
                std::fill(row + count, row + evaluated, 1.0);
                sinesAsFloat(row, sines + oscillator * stretch, evaluated);
            }

            for (size_t j = 0; j < count; ++j)
            {
                const Lanes mainSines = stereoLanes(sines[j], sines[stretch + j]);
                const Lanes slowSines = stereoLanes(sines[2 * stretch + j], sines[3 * stretch + j]);
                delays[j] = baseDelay + delays[j] * (mainWeight * mainSines + slowWeight * slowSines);
            }

            for (size_t j = 0; j < count; ++j)
            {
                const Lanes x = stereoLanes(left[start + j], right[start + j]);
                const Lanes g = compressorGain(compressor.process(x));
                const Lanes s = saturate(x) * g; // the compressor acts on the saturator's output
                delayInputs[j] = pre.process(s);
            }

            for (size_t j = 0; j < count; ++j)
            {
                const Lanes v = wetDelay.pushAndPopStereo(delayInputs[j], delays[j]);
                const Lanes p2 = post2.process(post1.process(v));
                const Lanes z = p2 * expanderGain(expander.process(p2));
                const Lanes u = z + shelfAmount * shelf.process(z);
                const Lanes out = dc.process(u) * wetGains[j];
                left[start + j] = out[0];
                right[start + j] = out[1];
            }
        }

        compressor.store(compressorEnvelopes[0], compressorEnvelopes[1]);
        pre.store(preLowpass[0], preLowpass[1]);
        post1.store(postLowpass1[0], postLowpass1[1]);
        post2.store(postLowpass2[0], postLowpass2[1]);
        expander.store(expanderEnvelopes[0], expanderEnvelopes[1]);
        shelf.store(shelfLowpass[0], shelfLowpass[1]);
        dc.store(dcBlockers[0], dcBlockers[1]);
        lfoPhases = {mainPhases[0], mainPhases[1], slowPhases[0], slowPhases[1]};
        depthSmoothed = depth;
        wetGainSmoothed = wetGain;
        rateSmoothed = rate;
    }

    oversampler->processSamplesDown(block);

    // Both channels follow the same dry-gain ramp from the stored value; the value kept is the
    // one reached at the chunk's last sample.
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
            const float d = dryDelay.popSample(ch); // the latency, set by prepare
            out[j] = d * g + out[j];
        }
    }
    dryGainSmoothed = g;
}
