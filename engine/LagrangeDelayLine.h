#pragma once

#include "DelayRing.h"
#include "Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

// A delay line whose every result equals juce::dsp::DelayLine<float, Lagrange3rd>'s: JUCE's ring,
// the same clamping and splitting of the delay and the same third-order Lagrange arithmetic. It
// exists because the voice pops a freshly modulated delay four times per host sample and channel:
// the ring wraps without dividing, and the channel's samples are addressed directly.
class LagrangeDelayLine : public DelayRing
{
public:
    using DelayRing::DelayRing;

    void setDelay(float newDelayInSamples) noexcept
    {
        delay = juce::jlimit(0.0f, static_cast<float>(getMaximumDelayInSamples()), newDelayInSamples);
        delayInt = static_cast<int>(std::floor(delay));
        delayFrac = delay - static_cast<float>(delayInt);
        if (delayFrac < 2.0f && delayInt >= 1)
        {
            delayFrac++;
            delayInt--;
        }
    }

    float getDelay() const noexcept { return delay; }

    // A negative delay keeps the previous one (a NaN delay too, as it compares false).
    float popSample(int channel, float delayInSamples) noexcept
    {
        if (delayInSamples >= 0)
            setDelay(delayInSamples);

        auto& pos = readPos[static_cast<size_t>(channel)];
        const int index1 = wrapped(pos, delayInt);
        const int index2 = wrapped(index1, 1);
        const int index3 = wrapped(index2, 1);
        const int index4 = wrapped(index3, 1);

        const float* samples = buffer.getReadPointer(channel);
        const float value1 = samples[index1];
        const float value2 = samples[index2];
        const float value3 = samples[index3];
        const float value4 = samples[index4];

        const float d1 = delayFrac - 1.f;
        const float d2 = delayFrac - 2.f;
        const float d3 = delayFrac - 3.f;

        const float c1 = -d1 * d2 * d3 / 6.f;
        const float c2 = d2 * d3 * 0.5f;
        const float c3 = -d1 * d3 * 0.5f;
        const float c4 = d1 * d2 / 6.f;

        pos = previous(pos);
        return value1 * c1 + delayFrac * (value2 * c2 + value3 * c3 + value4 * c4);
    }

    // pushSample then popSample for channel 0, then for channel 1, with lane 0 and lane 1 of the
    // samples and delays, and the same results; the Lagrange arithmetic runs in both lanes at once.
    // Needs two prepared channels.
    Lanes pushAndPopStereo(Lanes samples, Lanes delays) noexcept
    {
        const LaneMask usable = delays >= 0.0f;
        if (!(usable[0] && usable[1]))
        {
            // A delay that keeps the previous one depends on the order of the channels.
            pushSample(0, samples[0]);
            const float left = popSample(0, delays[0]);
            pushSample(1, samples[1]);
            const float right = popSample(1, delays[1]);
            return stereoLanes(left, right);
        }

        const Lanes maximum = splatLanes(static_cast<float>(getMaximumDelayInSamples()));
        const Lanes clamped = selectLanes(maximum < delays, maximum, delays);
        // Truncation is the floor here: the delays are not negative.
        LaneMask whole = __builtin_convertvector(clamped, LaneMask);
        Lanes frac = clamped - __builtin_convertvector(whole, Lanes);
        const LaneMask borrow = whole >= 1;
        frac = selectLanes(borrow, frac + 1.0f, frac);
        whole += borrow; // a true lane is -1

        Lanes values[4]{};
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto c = static_cast<size_t>(ch);
            float* samplesOfChannel = buffer.getWritePointer(ch);
            samplesOfChannel[writePos[c]] = samples[ch];
            writePos[c] = previous(writePos[c]);

            int index = wrapped(readPos[c], whole[ch]);
            for (auto& value : values)
            {
                value[ch] = value[ch + 2] = samplesOfChannel[index];
                index = wrapped(index, 1);
            }
            readPos[c] = previous(readPos[c]);
        }

        const Lanes d1 = frac - 1.f;
        const Lanes d2 = frac - 2.f;
        const Lanes d3 = frac - 3.f;

        const Lanes c1 = -d1 * d2 * d3 / 6.f;
        const Lanes c2 = d2 * d3 * 0.5f;
        const Lanes c3 = -d1 * d3 * 0.5f;
        const Lanes c4 = d1 * d2 / 6.f;

        delay = clamped[1];
        delayInt = whole[1];
        delayFrac = frac[1];
        return values[0] * c1 + frac * (values[1] * c2 + values[2] * c3 + values[3] * c4);
    }

private:
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0;
};
