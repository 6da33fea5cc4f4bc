#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

// The storage of juce::dsp::DelayLine, for the delay lines that reproduce its results: per
// channel a ring of maximum delay + 2 samples written backwards, with a write and a read position
// that wrap with a compare where JUCE's line pays an integer division for every push and pop.
class DelayRing
{
public:
    explicit DelayRing(int maximumDelayInSamples) { setMaximumDelayInSamples(maximumDelayInSamples); }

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

    void pushSample(int channel, float sample) noexcept
    {
        auto& pos = writePos[static_cast<size_t>(channel)];
        buffer.getWritePointer(channel)[pos] = sample;
        pos = previous(pos);
    }

protected:
    int previous(int pos) const noexcept { return pos == 0 ? totalSize - 1 : pos - 1; }

    // pos < totalSize and offset <= totalSize - 1, so one subtraction wraps the index.
    int wrapped(int pos, int offset) const noexcept
    {
        const int index = pos + offset;
        return index >= totalSize ? index - totalSize : index;
    }

    juce::AudioBuffer<float> buffer;
    std::vector<int> writePos, readPos;
    int totalSize = 4;
};
