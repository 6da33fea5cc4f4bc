#pragma once

#include "engine/ChorusEngine.h"

#include <cmath>

// Deterministic stereo test material: two detuned tones with a little noise, different per ear.
inline juce::AudioBuffer<float> makeTestSignal(double sampleRate, int numSamples, int seed = 1)
{
    juce::AudioBuffer<float> signal(2, numSamples);
    juce::Random random(seed);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / sampleRate;
            const double tone = 0.3 * std::sin(6.283185307179586 * (330.0 + 7.0 * ch) * t)
                                + 0.2 * std::sin(6.283185307179586 * 2210.0 * t);
            signal.setSample(ch, i, static_cast<float>(tone) + 0.05f * (random.nextFloat() - 0.5f));
        }
    return signal;
}

inline void prepareEngine(ChorusEngine& engine, double sampleRate, juce::uint32 blockSize)
{
    engine.prepare({sampleRate, blockSize, 2});
}

// Runs signal through the engine in blocks of blockSize (the last one shorter), in place.
template <typename Processor>
void processInBlocks(Processor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int length = std::min(blockSize, signal.getNumSamples() - start);
        float* const channels[2] = {signal.getWritePointer(0, start), signal.getWritePointer(1, start)};
        juce::AudioBuffer<float> block(channels, 2, length);
        processor.process(block);
    }
}
