#include "ChorusEngine.h"

#include "NonFiniteSamples.h"

#include <algorithm>
#include <cmath>

void ChorusEngine::process(juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return;
    if (oversampler == nullptr || !preparationComplete)
        return;

    const int n = buffer.getNumSamples();

    // A NaN or an infinity from upstream (an unstable filter, a misread file) would settle in the
    // delay lines, filters and followers and be heard for good; it is heard as silence instead.
    // Both paths below take their input from the buffer, so neither the bypass nor the dry path
    // ever stores one.
    silenceNonFinite(buffer.getWritePointer(0), n);
    silenceNonFinite(buffer.getWritePointer(1), n);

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

        // Finite input near the float's limit can still overflow inside the voice, where the
        // oversampler doubles and sums it. Checked once per chunk, not per sample inside the
        // voice, and per chunk rather than per block so that the rest of a long block is heard.
        // The state is checked as well as the output, because a NaN can sit in the delay line or
        // a follower for a while before it reaches the output.
        if (containsNonFinite(channels[0], length) || containsNonFinite(channels[1], length)
            || !voiceStateIsFinite())
        {
            reset();
            silenceNonFinite(channels[0], length);
            silenceNonFinite(channels[1], length);
        }
    }
}

// Each of these keeps a NaN or an infinity for good once it has taken one in, and every sample
// passes through them: what the oversampler hands the voice through a compressor envelope, what
// enters the wet delay through a pre-delay low-pass, and what the voice hands back to the
// oversampler through a DC blocker. So after a chunk they tell whether any of the voice's memory,
// the oversampler's and the delay line's included, has gone non-finite.
bool ChorusEngine::voiceStateIsFinite() const noexcept
{
    bool finite = true;
    for (const auto* filters : {&preLowpass, &postLowpass1, &postLowpass2, &shelfLowpass})
        for (const auto& f : *filters)
            finite &= std::isfinite(f.state);
    for (const auto* followers : {&compressorEnvelopes, &expanderEnvelopes})
        for (const auto& e : *followers)
            finite &= std::isfinite(e.envelope);
    for (const auto& d : dcBlockers)
        finite &= std::isfinite(d.x1) && std::isfinite(d.y1);
    return finite;
}
