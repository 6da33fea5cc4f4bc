/*
 * Holds the engine's half-band oversampler against JUCE's oversampler, bit for bit, at prepared
 * sizes of 1, 64 and 512. Both receive identical copies of one stereo signal in chunks of varying
 * length. Each chunk is upsampled, shaped the same way and downsampled in place, and after each
 * step the outputs are compared as raw bit patterns. Both are reset partway through, so clearing
 * of filter history is covered too.
 */
#include "engine/HalfBandOversampler.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Bit patterns are compared rather than float values, so that NaN matches NaN and zeros of
// opposite sign count as different.
std::uint32_t bitsOf(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Something the voice might do to the oversampled signal, the same for both oversamplers.
void shape(const juce::dsp::AudioBlock<float>& block)
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            auto& x = block.getChannelPointer(ch)[i];
            // The tanh bends the upsampled signal, and the small offset, which varies with i
            // modulo 7, gives downsampling content that differs by sample position.
            x = std::tanh(1.5f * x) + 0.25f * static_cast<float>(i % 7) * 1.0e-3f;
        }
}
} // namespace

// Sample for sample against JUCE's own oversampler in the configuration the engine replaced:
// the latency, the upsampled signal and the downsampled one, over chunks of every kind of size
// up to the prepared one, across a reset, with silence, full-scale noise and a non-finite sample.
TEST(HalfBandOversampler, MatchesJuceOversamplingBitForBit)
{
    for (const size_t prepared : {size_t{1}, size_t{64}, size_t{512}})
    {
        // Two stages of 2× give the factor of 4, with equiripple half-band FIR filters, maximum
        // quality and integer latency.
        juce::dsp::Oversampling<float> reference(2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                                 true, true);
        HalfBandOversampler oversampler;
        reference.initProcessing(prepared);
        oversampler.initProcessing(prepared);
        ASSERT_EQ(bitsOf(oversampler.getLatencyInSamples()), bitsOf(reference.getLatencyInSamples()));

        auto signal = makeTestSignal(48000.0, 6000);
        // Seeding with the prepared size makes each configuration's noise repeatable.
        juce::Random random(static_cast<juce::int64>(prepared));
        for (int i = 3000; i < 3400; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample(ch, i, random.nextFloat() * 2.0f - 1.0f);
        for (int i = 4000; i < 4600; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample(ch, i, 0.0f);
        // A NaN on the left and an infinity on the right check that non-finite values spread
        // through both filter chains identically.
        signal.setSample(0, 5000, std::numeric_limits<float>::quiet_NaN());
        signal.setSample(1, 5100, std::numeric_limits<float>::infinity());
        auto other = signal;

        int start = 0;
        for (int round = 0; start < signal.getNumSamples(); ++round)
        {
            // Resetting both at round 40 checks that they clear their history the same way while
            // the signal keeps running.
            if (round == 40)
            {
                reference.reset();
                oversampler.reset();
            }
            // Lengths start at 1 and step by 37 modulo 512 (1, 38, 75, …), capped by the prepared
            // size and by what remains. With a prepared size of 64, the sequence is 1, 38, 64.
            const int length = std::min({static_cast<int>(prepared), 1 + (round * 37) % 512,
                                         signal.getNumSamples() - start});
            float* const a[2] = {signal.getWritePointer(0, start), signal.getWritePointer(1, start)};
            float* const b[2] = {other.getWritePointer(0, start), other.getWritePointer(1, start)};
            juce::dsp::AudioBlock<float> blockA(a, 2, static_cast<size_t>(length));
            juce::dsp::AudioBlock<float> blockB(b, 2, static_cast<size_t>(length));

            auto upA = reference.processSamplesUp(blockA);
            auto upB = oversampler.processSamplesUp(blockB);
            ASSERT_EQ(upA.getNumSamples(), upB.getNumSamples());
            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < upA.getNumSamples(); ++i)
                    ASSERT_EQ(bitsOf(upA.getSample(static_cast<int>(ch), static_cast<int>(i))),
                              bitsOf(upB.getSample(static_cast<int>(ch), static_cast<int>(i))))
                        << "up, prepared " << prepared << " at " << start << " channel " << ch << " sample " << i;
            shape(upA);
            shape(upB);
            reference.processSamplesDown(blockA);
            oversampler.processSamplesDown(blockB);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ(bitsOf(signal.getSample(ch, start + i)), bitsOf(other.getSample(ch, start + i)))
                        << "down, prepared " << prepared << " at " << start << " channel " << ch;
            start += length;
        }
    }
}
