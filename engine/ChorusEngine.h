#pragma once

#include "FilterStructures.h"
#include "HalfBandOversampler.h"
#include "LagrangeDelayLine.h"
#include "SampleDelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

// The chorus: one modulated delay voice per channel, run at four times the host rate, mixed at
// equal power with a dry path delayed by exactly the latency the plug-in reports. A plain object
// with no knowledge of parameters, hosts or editors; its state belongs to whichever thread
// drives it (the audio thread, or activation, which never overlaps processing).
struct ChorusEngine
{
    ChorusEngine() = default;
    ChorusEngine(const ChorusEngine&) = delete;
    ChorusEngine& operator=(const ChorusEngine&) = delete;

    void prepare(const juce::dsp::ProcessSpec& spec);
    void reset();
    void setMode(int newModeNumber);
    void updateModeTargets();
    void setMix(float mixFraction);

    // Renders one host buffer in place: channels 0 and 1 only; fewer than two channels, or an
    // engine that has not been prepared, leave the buffer as it came. NaN and infinite input
    // samples are rendered as silence, and a chunk whose rendering overflowed starts the engine
    // afresh, so that no output sample is ever NaN or infinite.
    void process(juce::AudioBuffer<float>& buffer);

    // Renders one chunk of exactly two channels and at most maxChunkSize samples in place.
    void processChunk(juce::AudioBuffer<float>& chunk);

    // False when any envelope, filter state or DC blocker of the voice is NaN or infinite.
    bool voiceStateIsFinite() const noexcept;

    // Milliseconds and hertz per mode, indexed by modeNumber - 1.
    static constexpr std::array<float, 4> modeDepthMs{0.4f, 0.8f, 1.4f, 2.2f};
    static constexpr std::array<float, 4> modeRateHz{0.25f, 0.4f, 0.55f, 0.8f};

    double sampleRate = 44100.0;
    int maxChunkSize = 512; // host samples
    double oversampledRate = 176400.0;
    int oversamplingFactor = 4;
    int latencySamples = 0; // host samples; also the dry path's delay
    int modeNumber = 2;     // 1 to 4
    bool bypassed = false;

    // Results identical to juce::dsp::Oversampling<float>(2, 2, filterHalfBandFIREquiripple,
    // true, true), at a fraction of its cost.
    std::unique_ptr<HalfBandOversampler> oversampler;
    // Results identical to juce::dsp::DelayLine<float, Lagrange3rd>, at a fraction of its cost.
    LagrangeDelayLine wetDelay{65536};
    // Results identical to juce::dsp::DelayLine<float, None>.
    SampleDelayLine dryDelay{4096};

    std::array<OnePoleLowpass, 2> preLowpass;   // 11 kHz, before the delay
    std::array<OnePoleLowpass, 2> postLowpass1; // 9 kHz, after the delay
    std::array<OnePoleLowpass, 2> postLowpass2; // 9 kHz, after the first
    std::array<OnePoleLowpass, 2> shelfLowpass; // 250 Hz, feeds the low shelf
    std::array<DcBlocker, 2> dcBlockers;
    std::array<EnvelopeFollower, 2> compressorEnvelopes;
    std::array<EnvelopeFollower, 2> expanderEnvelopes;

    // Radians: main left, main right, slow left, slow right. The right oscillators start a
    // quarter turn ahead of the left ones.
    std::array<double, 4> lfoPhases{0.0, 1.5707963267948966, 0.0, 1.5707963267948966};

    // Delays and depths in oversampled samples, gains linear, rates in hertz.
    float baseDelaySamples = 0.0f;
    float depthSmoothed = 0.0f;
    float depthTarget = 0.0f;
    float wetGainSmoothed = 0.70710677f; // equal power at 50 %
    float wetGainTarget = 0.70710677f;
    float dryGainSmoothed = 0.70710677f;
    float dryGainTarget = 0.70710677f;
    float rateSmoothed = 0.5f;
    float rateTarget = 0.5f;
    float smoothingCoefOversampled = 0.0f; // 20 ms per oversampled sample
    float smoothingCoefHost = 0.0f;        // 20 ms per host sample

    juce::AudioBuffer<float> dryScratch;

    // False from the start of a prepare until it has completed, so that a prepare that failed
    // half way (an allocation inside JUCE) leaves an engine that passes audio through rather
    // than one whose buffers do not match its chunk size.
    bool preparationComplete = false;
};
