#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A delay by whole samples whose every result equals juce::dsp::DelayLine<float, None>'s: the
// same ring buffer of maximum delay + 2 samples written backwards and the same clamping and
// flooring of the delay. The dry path and the bypass run one through it per host sample and
// channel; JUCE's line pays two integer divisions for that, here the positions wrap with a
// compare.
class SampleDelayLine
{
public:
    explicit SampleDelayLine(int maximumDelayInSamples) { setMaximumDelayInSamples(maximumDelayInSamples); }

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
        // pos < totalSize and delayInt <= totalSize - 2, so one subtraction wraps the index.
        int index = pos + delayInt;
        if (index >= totalSize)
            index -= totalSize;
        pos = pos == 0 ? totalSize - 1 : pos - 1;
        return buffer.getSample(channel, index);
    }

private:
    juce::AudioBuffer<float> buffer;
    std::vector<int> writePos, readPos;
    float delay = 0.0f;
    int delayInt = 0, totalSize = 4;
};
