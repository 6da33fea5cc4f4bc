#pragma once

#include "Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// Four times oversampling of a stereo signal in two half-band stages, whose every result equals
// juce::dsp::Oversampling<float>(2, 2, filterHalfBandFIREquiripple, true, true)'s: the same
// filters from JUCE's own design, the same sums in the same order, and JUCE's own fractional
// delay for a whole-sample latency. JUCE's stages shift their whole filter state along by two
// samples for every sample and run the channels one after the other; here each stage reads its
// history from a ring, and both channels share the lanes of one vector.
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    // Allocates; never from the audio thread.
    void initProcessing(size_t maximumNumberOfSamplesBeforeOversampling);
    void reset() noexcept;

    float getLatencyInSamples() const noexcept { return uncompensatedLatency + fractionalDelay; }

    // Both take exactly two channels of at most the prepared number of samples.
    juce::dsp::AudioBlock<float> processSamplesUp(const juce::dsp::AudioBlock<const float>& inputBlock) noexcept;
    void processSamplesDown(juce::dsp::AudioBlock<float>& outputBlock) noexcept;

    // One 2x stage: the filters' taps that are not zero, and the rings that replace JUCE's
    // shifted state.
    struct Stage
    {
        Stage(float transitionWidthUp, float stopbandUp, float transitionWidthDown, float stopbandDown);

        void prepare(size_t maximumInputSamples);
        void reset() noexcept;
        float getLatencyInSamples() const noexcept;

        // From `count` samples of two input channels into this stage's buffer (2 * count samples).
        void up(const float* const* input, size_t count) noexcept;
        // From this stage's buffer (2 * count samples) into `count` samples of two channels.
        void down(float* const* output, size_t count) noexcept;

        juce::dsp::FIR::Coefficients<float> coefficientsUp, coefficientsDown;
        juce::AudioBuffer<float> buffer; // the stage's output going up, its input coming down

        // Going up: the even taps' inputs (doubled), newest first from historyUpPos, each stored
        // twice so that a window never wraps.
        std::vector<Lanes> historyUp;
        size_t historyUpSize = 0, historyUpPos = 0;
        // Coming down: the even inputs likewise, and the odd inputs in JUCE's own short ring.
        std::vector<Lanes> historyDown;
        size_t historyDownSize = 0, historyDownPos = 0;
        std::vector<Lanes> oddDown;
        size_t oddDownPos = 0;
    };

private:
    std::array<Stage, 2> stages;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> delay{8};
    float uncompensatedLatency = 0.0f;
    float fractionalDelay = 0.0f;
    bool isReady = false;
};
