/*
 * Recomputes the engine's voice one sample at a time, updating the engine's smoothing, filter,
 * envelope and phase state as the engine would, but through its own Lagrange wet delay. process
 * splits a buffer into chunks no longer than the engine's prepared size. processChunk saves the
 * dry input, upsamples, runs the wet chain per oversampled sample, downsamples, and adds the
 * latency-aligned dry signal back. It requires a prepared engine, because it uses the engine's
 * oversampler, rates and chunk size.
 */
#pragma once

#include "engine/ChorusEngine.h"
#include "engine/VoiceMath.h"

#include <cmath>

// The chorus voice written the plain way: JUCE's Lagrange delay line, the library's sin, tanhf and
// powf, every field read and written in place. It runs on an engine's state with a wet delay line
// of its own, so that the engine's optimised processChunk can be held against it sample for sample.
struct ReferenceVoice
{
    using WetLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;

    explicit ReferenceVoice(ChorusEngine& e) : engine(e)
    {
        // The delay is sized for four oversampled samples per host sample and, like the engine's
        // wet delay, holds 20 ms at the oversampled rate.
        wetDelay.prepare({engine.oversampledRate, static_cast<juce::uint32>(engine.maxChunkSize * 4), 2});
        wetDelay.setMaximumDelayInSamples(static_cast<int>(engine.oversampledRate * 0.02));
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        for (int offset = 0; offset < n; offset += engine.maxChunkSize)
        {
            const int length = std::min(n - offset, engine.maxChunkSize);
            float* const channels[2] = {buffer.getWritePointer(0, offset), buffer.getWritePointer(1, offset)};
            // Wraps the buffer's memory without copying, so processChunk writes its result into
            // the caller's buffer.
            juce::AudioBuffer<float> chunk(channels, 2, length);
            processChunk(chunk);
        }
    }

    void processChunk(juce::AudioBuffer<float>& chunk)
    {
        auto& e = engine;
        const int length = chunk.getNumSamples();
        // The dry input is saved first because downsampling writes the wet result back over the
        // chunk.
        e.dryScratch.setSize(2, length, false, false, true);
        e.dryScratch.copyFrom(0, 0, chunk, 0, 0, length);
        e.dryScratch.copyFrom(1, 0, chunk, 1, 0, length);

        juce::dsp::AudioBlock<float> block(chunk);
        auto up = e.oversampler->processSamplesUp(block);
        const double w = 6.283185307179586 / e.oversampledRate;
        for (size_t i = 0; i < up.getNumSamples(); ++i)
        {
            e.depthSmoothed = e.depthSmoothed + (e.depthTarget - e.depthSmoothed) * e.smoothingCoefOversampled;
            e.wetGainSmoothed = e.wetGainSmoothed + (e.wetGainTarget - e.wetGainSmoothed) * e.smoothingCoefOversampled;
            e.rateSmoothed = e.rateSmoothed + (e.rateTarget - e.rateSmoothed) * e.smoothingCoefOversampled;
            // The phase increment is in radians per oversampled sample: at 0.4 Hz and 176400 Hz it
            // is about 1.42e-5.
            const double inc = static_cast<double>(e.rateSmoothed) * w;
            // Each channel's delay swings around the base by the depth, times a blend of 0.85 of
            // one LFO and 0.15 of a slower one.
            const float delays[2] = {
                e.baseDelaySamples
                    + e.depthSmoothed * (0.850000024f * static_cast<float>(std::sin(e.lfoPhases[0]))
                                         + 0.150000006f * static_cast<float>(std::sin(e.lfoPhases[2]))),
                e.baseDelaySamples
                    + e.depthSmoothed * (0.850000024f * static_cast<float>(std::sin(e.lfoPhases[1]))
                                         + 0.150000006f * static_cast<float>(std::sin(e.lfoPhases[3])))};
            for (size_t ch = 0; ch < 2; ++ch)
            {
                float* samples = up.getChannelPointer(ch);
                const float x = samples[i];
                const float g = companderGain(e.compressorEnvelopes[ch].process(x), -0.5f);
                const float s = (std::tanh((x + 0.0599999987f) * 0.449999988f) - saturatorRestingValue) / 0.449999988f * g;
                const float pre = e.preLowpass[ch].process(s);
                // Pushing before popping measures the delay from the sample just written.
                wetDelay.pushSample(static_cast<int>(ch), pre);
                const float v = wetDelay.popSample(static_cast<int>(ch), delays[ch]);
                const float p2 = e.postLowpass2[ch].process(e.postLowpass1[ch].process(v));
                const float z = p2 * companderGain(e.expanderEnvelopes[ch].process(p2), 1.0f);
                const float u = z + 0.20000005f * e.shelfLowpass[ch].process(z);
                samples[i] = e.dcBlockers[ch].process(u) * e.wetGainSmoothed;
            }
            // The four LFOs run at 1, 1.17, 0.13 and 0.1417 times the rate. A single subtraction
            // of 2π keeps each phase in range as long as an increment stays below 2π.
            const double increments[4] = {inc, inc * 1.17, inc * 0.13, inc * 0.1417};
            for (size_t k = 0; k < 4; ++k)
            {
                e.lfoPhases[k] += increments[k];
                if (e.lfoPhases[k] >= 6.283185307179586)
                    e.lfoPhases[k] -= 6.283185307179586;
            }
        }
        e.oversampler->processSamplesDown(block);

        // Each channel restarts the dry ramp from the stored smoothed gain, so both channels
        // follow the same ramp, and the value stored afterwards is where that ramp ended.
        float g = e.dryGainSmoothed;
        for (int ch = 0; ch < 2; ++ch)
        {
            g = e.dryGainSmoothed;
            for (int j = 0; j < length; ++j)
            {
                g = g + (e.dryGainTarget - g) * e.smoothingCoefHost;
                e.dryDelay.pushSample(ch, e.dryScratch.getSample(ch, j));
                // Delaying the dry signal by the oversampler's latency lines it up with the wet
                // signal it is added to.
                const float d = e.dryDelay.popSample(ch, static_cast<float>(e.latencySamples));
                chunk.setSample(ch, j, d * g + chunk.getSample(ch, j));
            }
        }
        e.dryGainSmoothed = g;
    }

    ChorusEngine& engine;
    WetLine wetDelay{65536};
};
