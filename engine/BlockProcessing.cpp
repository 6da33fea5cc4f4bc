#include "ChorusEngine.h"

#include <algorithm>

void ChorusEngine::process(juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return;
    if (oversampler == nullptr || !preparationComplete)
        return;

    const int n = buffer.getNumSamples();

    if (bypassed)
    {
        // The latency-compensated bypass: the input delayed by exactly the reported latency, at
        // unity gain. The wet chain is not touched, so it resumes from where it stood.
        for (int ch = 0; ch < 2; ++ch)
        {
            float* samples = buffer.getWritePointer(ch);
            for (int i = 0; i < n; ++i)
            {
                dryDelay.pushSample(ch, samples[i]);
                samples[i] = dryDelay.popSample(ch); // the latency, set by prepare
            }
        }
        return;
    }

    for (int offset = 0; offset < n; offset += maxChunkSize)
    {
        const int length = std::min(n - offset, maxChunkSize);
        float* const channels[2] = {buffer.getWritePointer(0, offset), buffer.getWritePointer(1, offset)};
        // Refers to the host's memory; two channel pointers fit inside the buffer object.
        juce::AudioBuffer<float> chunk(channels, 2, length);
        processChunk(chunk);
    }
}
