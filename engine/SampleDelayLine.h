#pragma once

#include "DelayRing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A delay by whole samples whose every result equals juce::dsp::DelayLine<float, None>'s: JUCE's
// ring and the same clamping and flooring of the delay. The dry path and the bypass run one
// through it per host sample and channel.
class SampleDelayLine : public DelayRing
{
public:
    using DelayRing::DelayRing;

    void setDelay(float newDelayInSamples) noexcept
    {
        delay = juce::jlimit(0.0f, static_cast<float>(getMaximumDelayInSamples()), newDelayInSamples);
        delayInt = static_cast<int>(std::floor(delay));
    }

    float getDelay() const noexcept { return delay; }

    // A negative delay keeps the previous one (a NaN delay too, as it compares false).
    float popSample(int channel, float delayInSamples) noexcept
    {
        if (delayInSamples >= 0)
            setDelay(delayInSamples);
        return popSample(channel);
    }

    // At the delay last set: the dry path's never changes after preparation, so it is not
    // clamped and split again for every sample.
    float popSample(int channel) noexcept
    {
        auto& pos = readPos[static_cast<size_t>(channel)];
        const int index = wrapped(pos, delayInt);
        pos = previous(pos);
        return buffer.getSample(channel, index);
    }

private:
    float delay = 0.0f;
    int delayInt = 0;
};
