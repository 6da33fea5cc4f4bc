#pragma once

#include "Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A delay line whose every result equals juce::dsp::DelayLine<float, Lagrange3rd>'s: the same
// ring buffer of maximum delay + 2 samples written backwards, the same clamping and splitting of the
// delay and the same third-order Lagrange arithmetic. It exists because the voice pops a freshly
// modulated delay four times per host sample and channel, and JUCE's line pays an integer division
// for every push and pop; here the positions wrap with a compare instead, and the channel's samples
// are addressed directly.
class LagrangeDelayLine
{
public:
    explicit LagrangeDelayLine(int maximumDelayInSamples) { setMaximumDelayInSamples(maximumDelayInSamples); }

    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        buffer.setSize(static_cast<int>(spec.numChannels), totalSize, false, false, true);
        writePos.resize(spec.numChannels);
        readPos.resize(spec.numChannels);
        reset();
    }

    // May allocate; never from the audio thread.
    void setMaximumDelayInSamples(int maxDelayInSamples)
    {
        totalSize = std::max(4, maxDelayInSamples + 2);
        buffer.setSize(buffer.getNumChannels(), totalSize, false, false, true);
        reset();
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 2; }

    void reset()
    {
        std::fill(writePos.begin(), writePos.end(), 0);
        std::fill(readPos.begin(), readPos.end(), 0);
        buffer.clear();
    }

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

    void pushSample(int channel, float sample) noexcept
    {
        auto& pos = writePos[static_cast<size_t>(channel)];
        buffer.getWritePointer(channel)[pos] = sample;
        pos = pos == 0 ? totalSize - 1 : pos - 1;
    }

    // A negative delay keeps the previous one (a NaN delay too, as it compares false).
    float popSample(int channel, float delayInSamples) noexcept
    {
        if (delayInSamples >= 0)
            setDelay(delayInSamples);

        auto& pos = readPos[static_cast<size_t>(channel)];
        // pos < totalSize and delayInt <= totalSize - 3, so one subtraction wraps every index.
        int index1 = pos + delayInt;
        if (index1 >= totalSize)
            index1 -= totalSize;
        const int index2 = index1 + 1 < totalSize ? index1 + 1 : index1 + 1 - totalSize;
        const int index3 = index2 + 1 < totalSize ? index2 + 1 : index2 + 1 - totalSize;
        const int index4 = index3 + 1 < totalSize ? index3 + 1 : index3 + 1 - totalSize;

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

        pos = pos == 0 ? totalSize - 1 : pos - 1;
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
            writePos[c] = writePos[c] == 0 ? totalSize - 1 : writePos[c] - 1;

            int index = readPos[c] + whole[ch];
            if (index >= totalSize)
                index -= totalSize;
            for (auto& value : values)
            {
                value[ch] = value[ch + 2] = samplesOfChannel[index];
                index = index + 1 < totalSize ? index + 1 : index + 1 - totalSize;
            }
            readPos[c] = readPos[c] == 0 ? totalSize - 1 : readPos[c] - 1;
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
    juce::AudioBuffer<float> buffer;
    std::vector<int> writePos, readPos;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
};
