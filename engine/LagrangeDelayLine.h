#pragma once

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

private:
    juce::AudioBuffer<float> buffer;
    std::vector<int> writePos, readPos;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
};
